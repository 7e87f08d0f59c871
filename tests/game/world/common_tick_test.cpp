/*
 * Checks what one call of commonTick does to the shell's shared state. The hooks, the pad source
 * and the tasks note what they see in a journal or in locals, so the order of the steps shows in
 * the values read at each point. The frame state, the fade, the task list and the animation clock
 * outlive a test: the fixture resets the first two before and after, a test takes its own task off
 * the list, and clock readings are compared as differences.
 */
#include "game/shell/frame_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alchemy/anim_clock.h"
#include "game/shell/task_list.h"
#include "game/ui2d/screen_fade.h"
#include "game/world/common_tick.h"
#include "pad_state.h"

namespace zimbrel::game {
namespace {

// Lets a test put a lambda on the task list. The list is given the task's address, so the test
// removes the task before the local goes out of scope.
class CallbackTask : public Task {
public:
    explicit CallbackTask(std::function<void()> fn) : fn_(std::move(fn)) {}
    void run() override { fn_(); }

private:
    std::function<void()> fn_;
};

struct FrameStateTest : testing::Test {
    FrameState& state = FrameState::instance();
    std::vector<std::string> journal;

    void SetUp() override {
        state.reset();
        ScreenFade::instance().reset();
    }
    void TearDown() override {
        state.reset();
        ScreenFade::instance().reset();
    }
};

// The common tick's steps as far as this shell can see them: tasks, then the
// fade, then the frame hook, then the animation clock, then the pad, then the
// end-of-tick hook, then the counter.
TEST_F(FrameStateTest, CommonTickRunsItsStepsInOrder) {
    ScreenFade::instance().start(0x80000000u, 10, 0);
    uint64_t clockBefore = alchemy::animClockNow();
    CallbackTask task([&] { journal.push_back("task fade=" + std::to_string(ScreenFade::instance().framesLeft)); });
    TaskList::instance().add(&task, 0);
    state.frameHook = [&](bool paused) {
        // A fade of 9 here against the task's 10 puts the fade's step between the two; clock=0 and
        // cross=0 show that neither the clock nor the pad has moved on yet.
        journal.push_back("frame fade=" + std::to_string(ScreenFade::instance().framesLeft) + " paused=" +
                          std::to_string(paused) + " clock=" + std::to_string(alchemy::animClockNow() - clockBefore) +
                          " cross=" + std::to_string((padState().held & kPadCross) != 0));
    };
    state.endOfTickHook = [&] {
        journal.push_back("end clock=" + std::to_string(alchemy::animClockNow() - clockBefore) +
                          " cross=" + std::to_string((padState().held & kPadCross) != 0) +
                          " counter=" + std::to_string(state.tickCounter));
    };
    // The pad record built in this tick carries Cross, the next one nothing.
    std::vector<PadRecord> records{PadRecord{kPadCross}, PadRecord{}};
    // Each call uses up one record, so the two records serve exactly the two ticks below.
    state.padSource = [&] {
        PadRecord next = records.front();
        records.erase(records.begin());
        return next;
    };
    commonTick();
    TaskList::instance().remove(&task);
    EXPECT_EQ(journal, (std::vector<std::string>{"task fade=10", "frame fade=9 paused=0 clock=0 cross=0",
                                                 "end clock=33333333 cross=1 counter=0"}));
    EXPECT_EQ(state.tickCounter, 1u);
    // The next tick's pad no longer holds Cross.
    state.frameHook = nullptr;
    state.endOfTickHook = nullptr;
    commonTick();
    EXPECT_EQ(padState().held & kPadCross, 0u);
}

TEST_F(FrameStateTest, PauseStopsOnlyTheAnimationClock) {
    state.flags |= FrameState::kFlagPause;
    ScreenFade::instance().start(0x80000000u, 10, 0);
    int taskRuns = 0;
    CallbackTask task([&] { ++taskRuns; });
    TaskList::instance().add(&task, 0);
    bool hookPaused = false;
    state.frameHook = [&](bool paused) { hookPaused = paused; };
    uint64_t clockBefore = alchemy::animClockNow();
    commonTick();
    commonTick();
    TaskList::instance().remove(&task);
    EXPECT_EQ(alchemy::animClockNow(), clockBefore);
    EXPECT_TRUE(hookPaused);
    EXPECT_EQ(taskRuns, 2);
    // Ten frames less two ticks: the fade goes on under the pause, as do the tasks and the
    // counter.
    EXPECT_EQ(ScreenFade::instance().framesLeft, 8);
    EXPECT_EQ(state.tickCounter, 2u);
}

TEST_F(FrameStateTest, EmptyHooksAreSkipped) {
    uint64_t clockBefore = alchemy::animClockNow();
    commonTick();
    EXPECT_EQ(state.tickCounter, 1u);
    EXPECT_EQ(alchemy::animClockNow() - clockBefore, FrameState::kAnimStepNs);
}

}  // namespace
}  // namespace zimbrel::game
