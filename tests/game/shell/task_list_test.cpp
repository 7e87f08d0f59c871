/*
 * Checks a linked task list whose run pass visits tasks in the order they were added, even while
 * tasks add, remove or mark themselves and others during the pass. The tasks write their runs and
 * their deletion into a journal that the tests compare. Most tasks are locals of the test, and
 * only the one marked as owned is deleted by the list.
 */
#include "game/shell/task_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zimbrel::game {
namespace {

// Local tasks die at the end of the test body, after its checks, so their "deleted" entries
// disturb nothing. TearDown clears the pointer before the journal itself goes.
std::vector<std::string>* gJournal = nullptr;
int gDeleted = 0;

class NamedTask : public Task {
public:
    explicit NamedTask(std::string name) : name(std::move(name)) {}
    ~NamedTask() override {
        ++gDeleted;
        if (gJournal) gJournal->push_back(name + " deleted");
    }
    void run() override {
        if (gJournal) gJournal->push_back(name);
        if (onRun) onRun();
    }
    std::string name;
    std::function<void()> onRun;
};

struct TaskListTest : testing::Test {
    TaskList list;
    std::vector<std::string> journal;
    void SetUp() override {
        gJournal = &journal;
        gDeleted = 0;
    }
    void TearDown() override { gJournal = nullptr; }
};

TEST_F(TaskListTest, RunsInOrderOfAddingAndKeepsOrderValue) {
    NamedTask a("a"), b("b"), c("c");
    // Order values 7, 1 and 3 still run as b, a, c: the value is stored but does not sort.
    list.add(&b, 7);
    list.add(&a, 1);
    list.add(&c, 3);
    list.run();
    EXPECT_EQ(journal, (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(a.order, 1);
    EXPECT_TRUE(a.isLinked());
    EXPECT_EQ(list.listFlags & TaskList::kRunning, 0u);
}

TEST_F(TaskListTest, TaskAddedDuringThePassRunsInTheSamePass) {
    NamedTask a("a"), b("b");
    // b is linked behind the running a, so the pass still reaches it.
    a.onRun = [&] { list.add(&b, 0); };
    list.add(&a, 0);
    list.run();
    EXPECT_EQ(journal, (std::vector<std::string>{"a", "b"}));
}

TEST_F(TaskListTest, RemovingTheRunningTaskKeepsThePassGoing) {
    NamedTask a("a"), b("b"), c("c");
    // b unlinks itself while its own run is active, yet the pass must still find c.
    b.onRun = [&] { list.remove(&b); };
    list.add(&a, 0);
    list.add(&b, 5);
    list.add(&c, 0);
    list.run();
    EXPECT_EQ(journal, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(b.isLinked());
    EXPECT_EQ(b.order, 0);
    journal.clear();
    list.run();
    EXPECT_EQ(journal, (std::vector<std::string>{"a", "c"}));
}

TEST_F(TaskListTest, MarkedLaterTaskIsSkippedAndUnlinkedInThisPass) {
    NamedTask a("a"), b("b"), c("c");
    // False asks for unlinking without deletion, which a local task needs.
    a.onRun = [&] { c.markForRemoval(false); };
    list.add(&a, 0);
    list.add(&b, 0);
    list.add(&c, 3);
    list.run();
    EXPECT_EQ(journal, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(c.isLinked());
    EXPECT_EQ(c.order, 0);
    EXPECT_EQ(list.tail, &b);
    EXPECT_EQ(c.taskFlags & Task::kRemove, 0u);
}

TEST_F(TaskListTest, OwnedTaskIsDeletedAndCountedDown) {
    NamedTask a("a");
    auto* owned = new NamedTask("owned");
    NamedTask c("c");
    list.add(&a, 0);
    list.add(owned, 0);
    // The test counts the owned task by hand; its deletion takes the count back to 0.
    list.ownedCount += 1;
    list.add(&c, 0);
    list.run();
    owned->markForRemoval(true);
    journal.clear();
    list.run();
    EXPECT_EQ(journal, (std::vector<std::string>{"a", "owned deleted", "c"}));
    EXPECT_EQ(list.ownedCount, 0);
    EXPECT_EQ(gDeleted, 1);
    EXPECT_EQ(a.next, &c);
    EXPECT_EQ(c.prev, &a);
}

TEST_F(TaskListTest, AddingAMarkedTaskOnlyCancelsTheMark) {
    NamedTask a("a"), b("b"), c("c");
    list.add(&a, 0);
    list.add(&b, 4);
    list.add(&c, 0);
    b.markForRemoval(true);
    // Place and order 4 stay, and the 9 is ignored. Had the mark survived, the pass would have
    // deleted a local object.
    list.add(&b, 9);
    list.run();
    EXPECT_EQ(journal, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(b.order, 4);
    EXPECT_EQ(b.taskFlags, Task::kLinked);
}

TEST_F(TaskListTest, RemovingHeadAndTailFixesTheEnds) {
    NamedTask a("a"), b("b"), c("c");
    list.add(&a, 0);
    list.add(&b, 0);
    list.add(&c, 0);
    list.remove(&a);
    list.remove(&c);
    EXPECT_EQ(list.head, &b);
    EXPECT_EQ(list.tail, &b);
    list.remove(&b);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    // A second remove of an unlinked task must not follow its stale links.
    list.add(&a, 0);
    list.remove(&b);
    list.run();
    EXPECT_EQ(journal, (std::vector<std::string>{"a"}));
}

}  // namespace
}  // namespace zimbrel::game
