// The ordered list of per-tick tasks (the game scene's world and camera tasks,
// an event's camera task). Tasks run in the order they were added; removal is
// deferred through flag bits that the list honours while it runs.
#pragma once

#include <cstdint>

namespace zimbrel::game {

class Task {
public:
    static constexpr uint32_t kLinked = 0x1;
    static constexpr uint32_t kRemove = 0x10000000;
    static constexpr uint32_t kDelete = 0x20000000;

    virtual ~Task() = default;
    virtual void run() = 0;

    bool isLinked() const { return (taskFlags & kLinked) != 0; }
    // Asks the list to unlink the task at its next pass, and to delete it too.
    void markForRemoval(bool deleteIt) { taskFlags |= kRemove | (deleteIt ? kDelete : 0u); }

    Task* prev = nullptr;
    Task* next = nullptr;
    int32_t order = 0;  // stored only; the list is not sorted by it
    uint32_t taskFlags = 0;
};

class TaskList {
public:
    static constexpr uint32_t kRunning = 0x1;

    static TaskList& instance();

    TaskList() = default;
    TaskList(const TaskList&) = delete;
    TaskList& operator=(const TaskList&) = delete;

    // Appends the task, or, when it is marked for removal, only cancels the mark
    // (it keeps its place and its old order).
    void add(Task* task, int32_t order);
    // Unlinks at once; the task keeps its own links, so it may remove itself
    // from inside run and the pass goes on with its old successor.
    void remove(Task* task);
    // Runs every task once; unlinks (and deletes) the marked ones it meets.
    void run();

    Task* head = nullptr;
    Task* tail = nullptr;
    int32_t ownedCount = 0;  // linked tasks the list will delete
    uint32_t listFlags = 0;

private:
    void unlink(Task* task);
};

}  // namespace zimbrel::game
