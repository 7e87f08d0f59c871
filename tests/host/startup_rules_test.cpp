/*
 * Checks the rules that turn monitor, clock and command line into the window's place, the random
 * seed and the first game flags. Placement and seed are plain calculations. The command line flags
 * work through shared state: installing keeps the edits and bits and sets the onGameEntered hook,
 * and calling that hook applies them and empties what was kept. The tests call the hook by hand
 * and put it back to null at the end, so that none is left for the next test.
 */
#include <gtest/gtest.h>

#include "game/chr/chr_runtime.h"
#include "game/progress/progress_hooks.h"
#include "game/shell/game_flags.h"
#include "host/command_line_flags.h"
#include "host/start_seed.h"
#include "host/window_placement.h"

namespace zimbrel {
namespace {

struct PlacementCase {
    const char* name;
    int monitorWidth, monitorHeight, monitorX, monitorY;
    float windowAspect, maxAspect;
    // Width and height, then the left and top edge on the whole desktop, so the monitor's own
    // offset is included.
    WindowPlacement expected;
};

TEST(WindowPlacement, SizedAndCentredOnTheMonitor) {
    // The height is 85 % of the monitor's, at most 1080, and the width follows from the aspect:
    // 1080 gives 918, 918 x 16/9 = 1632, and (1920 - 1632) / 2 = 144 is the left edge. A width
    // above 90 % of the monitor shrinks both: 1280 allows 1152, hence 648. If the greatest aspect
    // is below 4:3, 4:3 wins.
    const PlacementCase cases[] = {
        {"full_hd_default", 1920, 1080, 0, 0, 16.0f / 9.0f, 2.3333f, {1632, 918, 144, 81}},
        {"second_monitor_offset", 1920, 1080, 1920, -200, 16.0f / 9.0f, 2.3333f, {1632, 918, 2064, -119}},
        {"narrower_than_4_3_is_4_3", 1920, 1080, 0, 0, 1.0f, 2.3333f, {1224, 918, 348, 81}},
        {"wider_than_max_is_max", 3440, 1440, 0, 0, 3.0f, 2.3333f, {2520, 1080, 460, 180}},
        {"max_below_4_3_gives_4_3", 1920, 1080, 0, 0, 16.0f / 9.0f, 1.0f, {1224, 918, 348, 81}},
        {"narrowed_to_90_percent_width", 1280, 1024, 0, 0, 16.0f / 9.0f, 2.3333f, {1152, 648, 64, 188}},
        {"tall_monitor_capped_at_1080", 2560, 1600, 0, 0, 16.0f / 10.0f, 2.3333f, {1728, 1080, 416, 260}},
        // 918 x 1.86 = 1707.48: below the half, the width rounds down.
        {"width_rounds_to_nearest", 1920, 1080, 0, 0, 1.86f, 2.3333f, {1707, 918, 106, 81}},
    };
    for (const PlacementCase& c : cases) {
        EXPECT_EQ(windowPlacementOnMonitor(c.monitorWidth, c.monitorHeight, c.monitorX, c.monitorY, c.windowAspect,
                                           c.maxAspect),
                  c.expected)
            << c.name;
    }
}

TEST(StartSeed, LocalTimeAsBcdFromTheTopByteDown) {
    std::tm time{};
    time.tm_sec = 56;
    time.tm_min = 34;
    time.tm_hour = 12;
    time.tm_mday = 7;
    EXPECT_EQ(seedFromLocalTime(time), 0x56341207u);
    // A negative number means that no seed was given, so the clock decides; 0 is a seed like
    // others.
    EXPECT_EQ(startSeed(time, -1), 0x56341207u);
    EXPECT_EQ(startSeed(time, -12345), 0x56341207u);
    EXPECT_EQ(startSeed(time, 0), 0u);
    EXPECT_EQ(startSeed(time, 0x12345678), 0x12345678u);
    // A number wider than 32 bits keeps its low 32.
    EXPECT_EQ(startSeed(time, 0x1aabbccdd), 0xaabbccddu);
    // Each value's tens digit in the high nibble, the units in the low one.
    time.tm_sec = 10;
    time.tm_min = 59;
    time.tm_hour = 23;
    time.tm_mday = 31;
    EXPECT_EQ(seedFromLocalTime(time), 0x10592331u);
}

TEST(CommandLineFlags, EditsApplyInOrderAtStartAndAgainOnceOnEntry) {
    game::GameFlags& flags = game::GameFlags::instance();
    flags.clearAll();
    game::progressHooks().onGameEntered = nullptr;
    // Flag 5 is set and then cleared, so it ends clear; in the reverse order it would stay set.
    installCommandLineFlags({5, 5 | kFlagEditClear, 7, 4000}, 0);
    EXPECT_FALSE(flags.test(5));
    EXPECT_TRUE(flags.test(7));
    ASSERT_EQ(game::progressHooks().onGameEntered, &applyCommandLineFlags);
    flags.clearAll();
    // The opposite of what the edits leave behind, so the checks after entry can pass only if they
    // were applied again.
    flags.set(5);
    game::progressHooks().onGameEntered();
    EXPECT_FALSE(flags.test(5));
    EXPECT_TRUE(flags.test(7));
    // The kept list was emptied: a second floor entry changes nothing.
    flags.clearAll();
    game::progressHooks().onGameEntered();
    EXPECT_FALSE(flags.test(7));
    flags.clearAll();
    game::progressHooks().onGameEntered = nullptr;
}

TEST(CommandLineFlags, NothingInstalledWithoutEditsOrBits) {
    game::progressHooks().onGameEntered = nullptr;
    installCommandLineFlags({}, 0);
    EXPECT_EQ(game::progressHooks().onGameEntered, nullptr);
    installCommandLineFlags({}, 0x20);
    EXPECT_EQ(game::progressHooks().onGameEntered, &applyCommandLineFlags);
    game::progressHooks().onGameEntered = nullptr;
}

TEST(CommandLineFlags, ControlBitsReachTheRunFlagsOnceOnEntry) {
    // Starts with a bit set: 0x1 becoming 0x21 shows that the bits are added, not written over the
    // old value.
    game::ChrGameRuntime runtime{0x1, nullptr};
    game::setChrGameRuntime(&runtime);
    installCommandLineFlags({}, 0x20);
    EXPECT_EQ(runtime.runFlags, 0x1u) << "not at start-up";
    game::progressHooks().onGameEntered();
    EXPECT_EQ(runtime.runFlags, 0x21u);
    runtime.runFlags = 0;
    game::progressHooks().onGameEntered();
    EXPECT_EQ(runtime.runFlags, 0u) << "the kept bits were used up";
    // Without the runtime view the bits are dropped all the same.
    installCommandLineFlags({}, 0x40);
    game::setChrGameRuntime(nullptr);
    game::progressHooks().onGameEntered();
    game::setChrGameRuntime(&runtime);
    // With the runtime back in place, a 0x40 that had been kept would show up now.
    game::progressHooks().onGameEntered();
    EXPECT_EQ(runtime.runFlags, 0u);
    // The runtime is a local variable, so the global pointer must let go of it before the test
    // ends.
    game::setChrGameRuntime(nullptr);
    game::progressHooks().onGameEntered = nullptr;
}

}  // namespace
}  // namespace zimbrel
