/*
 * Keeps tasks in an intrusive doubly linked list and runs them from head to tail. A removal mark
 * takes effect only when a pass of run reaches the task, while remove unlinks at once. Both clear
 * the linked bit, which guards against unlinking a task twice.
 */
#include "game/shell/task_list.h"

namespace zimbrel::game {

void TaskList::add(Task* task, int32_t order) {
    if ((task->taskFlags & Task::kRemove) == 0) {
        task->prev = tail;
        task->next = nullptr;
        if (tail) {
            tail->next = task;
        } else {
            head = task;
        }
        tail = task;
        task->order = order;
    }
    task->taskFlags = (task->taskFlags & ~(Task::kRemove | Task::kDelete)) | Task::kLinked;
}

void TaskList::unlink(Task* task) {
    if (task->prev) {
        task->prev->next = task->next;
    } else if (head == task) {
        head = task->next;
    }
    if (task->next) {
        task->next->prev = task->prev;
    } else if (tail == task) {
        tail = task->prev;
    }
}

void TaskList::remove(Task* task) {
    // An unlinked task's own links are stale; following them would corrupt the list.
    if (!task->isLinked()) return;
    unlink(task);
    task->taskFlags &= ~(Task::kLinked | Task::kRemove);
    task->order = 0;
}

void TaskList::run() {
    listFlags |= kRunning;
    Task* task = head;
    while (task) {
        if ((task->taskFlags & Task::kRemove) == 0) {
            task->run();
            // Read after the task has run, so a task it appended is still reached in this pass.
            task = task->next;
            continue;
        }
        // Saved first, because the delete below frees the task that holds the link.
        Task* following = task->next;
        unlink(task);
        task->taskFlags &= ~(Task::kRemove | Task::kLinked);
        task->order = 0;
        if (task->taskFlags & Task::kDelete) {
            delete task;
            --ownedCount;
        }
        task = following;
    }
    listFlags &= ~kRunning;
}

}  // namespace zimbrel::game
