#include "game/shell/game_flags.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/app/session_control.h"

namespace zimbrel::game {
namespace {

int32_t g_floor = 0;
std::vector<int32_t> g_statusCalls;
int32_t g_probeCount = 0;
bool g_probeFound = false;

int32_t floorHook() { return g_floor; }
void statusHook(int32_t bit) { g_statusCalls.push_back(bit); }
void probeHook(int32_t* count, bool* found) {
    *count = g_probeCount;
    *found = g_probeFound;
}

struct FlagCase {
    const char* name;
    std::optional<int32_t> floor;       // none: no current-floor hook
    std::vector<uint32_t> flagsBefore;  // set as bare bits, without side effects
    std::vector<std::pair<uint32_t, uint32_t>> countersBefore;
    std::function<void(GameFlags&, GameCounters&)> act;
    std::vector<uint32_t> setAfter;
    std::vector<uint32_t> clearAfter;
    std::vector<std::pair<uint32_t, uint32_t>> countersAfter;
};

void setBare(GameFlags& flags, uint32_t id) { flags.words[id / 32] |= 1u << (id % 32); }

// clang-format off
const std::vector<FlagCase>& flagCases() {
    static const std::vector<FlagCase> cases = {
        {"add clamps at the maximum and marks the run result", 150, {}, {},
         [](GameFlags&, GameCounters& c) { c.add(3, 25); }, {3924}, {}, {{3, 20}}},
        {"kind 2 does not count on floor 91", 91, {}, {},
         [](GameFlags&, GameCounters& c) { c.add(5, 1); }, {}, {}, {{5, 0}}},
        {"kind 2 counts on floor 150", 150, {}, {},
         [](GameFlags&, GameCounters& c) { c.add(5, 1); }, {}, {}, {{5, 1}}},
        {"kind 2 never counts without a floor hook", std::nullopt, {}, {},
         [](GameFlags&, GameCounters& c) { c.add(7, 1); }, {}, {}, {{7, 0}}},
        {"kind 3 always counts without a floor hook", std::nullopt, {}, {},
         [](GameFlags&, GameCounters& c) { c.add(22, 1); }, {790}, {}, {{22, 1}}},
        {"kind 4 needs flag 5 and a dungeon floor", 150, {}, {},
         [](GameFlags&, GameCounters& c) { c.add(8, 1); }, {}, {}, {{8, 0}}},
        {"an overflowing addition wraps before the clamp", 150, {}, {{12, 10}},
         [](GameFlags&, GameCounters& c) { c.add(12, 0xFFFFFFFFu); }, {}, {3915}, {{12, 9}}},
        {"a huge addition from 0 clamps", 150, {}, {},
         [](GameFlags&, GameCounters& c) { c.add(12, 0xFFFFFFFFu); }, {3915}, {}, {{12, 50}}},
        {"counter 1 counts only while flag 5 is set", 150, {}, {{1, 1}},
         [](GameFlags&, GameCounters& c) { c.add(1, 1); }, {}, {976}, {{1, 1}}},
        {"counter 1 milestone", 150, {5}, {{1, 1}},
         [](GameFlags&, GameCounters& c) { c.add(1, 1); }, {976}, {}, {{1, 2}}},
        {"counter 6 at 3 marks run result 1149", 150, {}, {{6, 2}},
         [](GameFlags&, GameCounters& c) { c.add(6, 1); }, {3958}, {}, {{6, 3}}},
        {"counter 22 marks its flag and 3665 behind the progress gate", 150, {757}, {},
         [](GameFlags&, GameCounters& c) { c.add(22, 1); }, {790, 3665}, {}, {{22, 1}}},
        {"kind 3 does not count on floors 91..96", 95, {757}, {},
         [](GameFlags&, GameCounters& c) { c.add(22, 1); }, {}, {790, 3665}, {{22, 0}}},
        {"kind 3 does not count on floor 99", 99, {}, {},
         [](GameFlags&, GameCounters& c) { c.add(22, 1); }, {}, {790}, {{22, 0}}},
        {"counter 16 level: exact, range and rank flags", 150, {736, 741}, {{16, 9}},
         [](GameFlags&, GameCounters& c) { c.add(16, 1); }, {280, 737, 750, 729}, {736, 741, 830}, {{16, 10}}},
        {"counter 16 rank goes to the highest source", 150, {280, 283}, {{16, 99}},
         [](GameFlags&, GameCounters& c) { c.add(16, 1); }, {283, 753, 732}, {729, 833}, {{16, 100}}},
        {"ids above 27 change nothing", 150, {}, {},
         [](GameFlags&, GameCounters& c) {
             c.add(28, 1);
             c.add(static_cast<uint32_t>(-1), 1);
         },
         {}, {}, {{27, 0}}},
        {"set 2700 adds to counter 17, reaching milestone 20", 150, {}, {{17, 19}},
         [](GameFlags& f, GameCounters&) { f.set(2700); }, {2700, 1236}, {}, {{17, 20}}},
        {"flags 6 and 966 together set 967", 150, {6}, {},
         [](GameFlags& f, GameCounters&) { f.set(966); }, {966, 967}, {}, {}},
        {"the last completion flag marks run result 1117", 150, {5, 1270, 813, 760}, {},
         [](GameFlags& f, GameCounters&) { f.set(814); }, {814, 3926}, {}, {}},
        {"a guarded run result is refused once completed", 150, {1171}, {},
         [](GameFlags& f, GameCounters&) { f.setRunResult(1107); }, {}, {3916}, {}},
        {"an unguarded run result is marked", 150, {}, {},
         [](GameFlags& f, GameCounters&) { f.setRunResult(1111); }, {3920}, {}, {}},
        {"ids of 4000 and more are ignored", 150, {}, {},
         [](GameFlags& f, GameCounters&) {
             f.set(4000);
             f.set(static_cast<uint32_t>(-1));
             f.setRunResult(static_cast<uint32_t>(-100));
         },
         {}, {}, {}},
        {"resetGroups 0x9 clears flag 48 in the full reset and sets it again", 150, {48, 43, 3700, 3760}, {},
         [](GameFlags& f, GameCounters&) { f.resetGroups(0x9); }, {48, 728}, {43, 3700, 3760}, {}},
        {"resetGroups full reset carries and ranks", 150, {1828, 7, 11, 238, 30, 285}, {},
         [](GameFlags& f, GameCounters&) { f.resetGroups(0x1); },
         {1031, 8, 239, 734, 1255, 1260, 1269}, {1032, 728}, {}},
        {"resetGroups 0x11 reads flags 919..925 as they were on entry", 150, {919}, {},
         [](GameFlags& f, GameCounters&) { f.resetGroups(0x11); }, {58}, {919}, {}},
        {"resetGroups 0x10 with 924 alone sets 1011", 150, {924}, {},
         [](GameFlags& f, GameCounters&) { f.resetGroups(0x10); }, {1011}, {58, 1014}, {}},
        {"resetGroups 0x10 with 921 sets nothing", 150, {921, 924}, {},
         [](GameFlags& f, GameCounters&) { f.resetGroups(0x10); }, {}, {58, 1011, 1014}, {}},
        {"resetGroups 0x80 clears the reset set and lists", 150, {91, 95, 1006, 799, 84, 39}, {},
         [](GameFlags& f, GameCounters&) { f.resetGroups(0x80); }, {1006, 799, 84, 39}, {91, 95}, {}},
        {"resetGroups 0x5002 clears lists G and H and 1006", 150, {39, 52, 1013, 1006, 86}, {},
         [](GameFlags& f, GameCounters&) { f.resetGroups(0x5002); }, {43}, {39, 52, 1013, 1006}, {}},
        {"newGameDefaults", 150, {1, 3999}, {},
         [](GameFlags& f, GameCounters&) { f.newGameDefaults(); },
         {926, 927, 928, 950, 951, 655, 678, 88, 728, 3083}, {1, 3999}, {}},
        {"clearExceptKept", 150, {279, 280, 287, 3500, 3501, 3830, 3831}, {},
         [](GameFlags& f, GameCounters&) { f.clearExceptKept(); }, {280, 287, 3500, 3830}, {279, 3501, 3831}, {}},
        {"clearRunResults", 150, {1091, 1154, 3900, 3963, 1155}, {},
         [](GameFlags& f, GameCounters&) { f.clearRunResults(); }, {1155}, {1091, 1154, 3900, 3963}, {}},
        {"counter groups 0x81 with the probe reporting", 150, {3923}, {{16, 5}, {21, 3}, {22, 4}, {24, 2}, {25, 1}},
         [](GameFlags&, GameCounters& c) {
             g_probeCount = 1;
             g_probeFound = true;
             c.resetGroups(0x81);
         },
         {}, {3923}, {{16, 5}, {21, 0}, {22, 0}, {24, 0}, {25, 0}}},
        {"counter groups 0x7000 keep counters 0, 1, 16..18 and 26", 150, {}, {{1, 4}, {2, 5}, {6, 1}, {26, 3}},
         [](GameFlags&, GameCounters& c) { c.resetGroups(0x7000); }, {}, {}, {{1, 4}, {2, 0}, {6, 0}, {26, 3}}},
        {"counters clearExceptKept", 150, {}, {{2, 5}, {16, 6}, {17, 7}, {18, 8}, {50, 9}},
         [](GameFlags&, GameCounters& c) { c.clearExceptKept(); }, {}, {},
         {{2, 0}, {16, 6}, {17, 7}, {18, 8}, {50, 0}}},
    };
    // clang-format on
    return cases;
}

TEST(GameFlags, TableOfCases) {
    for (const FlagCase& c : flagCases()) {
        SCOPED_TRACE(c.name);
        gameSessionReset();
        GameFlagHooks& hooks = GameFlagHooks::instance();
        if (c.floor) {
            g_floor = *c.floor;
            hooks.currentFloor = &floorHook;
        }
        hooks.probe = &probeHook;
        g_probeCount = 0;
        g_probeFound = false;
        GameFlags& flags = GameFlags::instance();
        GameCounters& counters = GameCounters::instance();
        for (uint32_t id : c.flagsBefore) setBare(flags, id);
        for (auto [id, value] : c.countersBefore) counters.words[id] = value;
        testing::internal::CaptureStderr();
        c.act(flags, counters);
        testing::internal::GetCapturedStderr();
        for (uint32_t id : c.setAfter) EXPECT_TRUE(flags.test(id)) << "flag " << id;
        for (uint32_t id : c.clearAfter) EXPECT_FALSE(flags.test(id)) << "flag " << id;
        for (auto [id, value] : c.countersAfter) EXPECT_EQ(counters.words[id], value) << "counter " << id;
    }
    gameSessionReset();
}

TEST(GameFlags, PlayerStatusFlagsReachTheHookOrAreLoggedOnce) {
    gameSessionReset();
    GameFlagHooks::instance().playerStatus = nullptr;
    GameFlags& flags = GameFlags::instance();
    testing::internal::CaptureStderr();
    flags.set(2061);
    flags.set(2063);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "flags: FUN_00138850 player status hook not installed\n");
    EXPECT_TRUE(flags.test(2061));

    g_statusCalls.clear();
    GameFlagHooks::instance().playerStatus = &statusHook;
    for (uint32_t id : {2061u, 2062u, 2063u, 2064u}) flags.set(id);
    EXPECT_EQ(g_statusCalls, (std::vector<int32_t>{4, 32, 16}));
    gameSessionReset();
}

TEST(GameFlags, CounterOutsideTableIsLogged) {
    gameSessionReset();
    testing::internal::CaptureStderr();
    GameCounters::instance().add(28, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "counters: id outside table 0x496b50 ignored\n");
}

TEST(GameFlags, RunResultsAndProgressGate) {
    gameSessionReset();
    GameFlags& flags = GameFlags::instance();
    EXPECT_EQ(flags.firstRunResult(), 0u);
    flags.set(3905);
    flags.set(3950);
    EXPECT_EQ(flags.firstRunResult(), 1096u);
    flags.clearRunResult(1096);
    EXPECT_EQ(flags.firstRunResult(), 1141u);

    EXPECT_FALSE(flagsProgressGate());
    flags.set(925);
    EXPECT_TRUE(flagsProgressGate());
    g_floor = 91;
    GameFlagHooks::instance().currentFloor = &floorHook;
    EXPECT_FALSE(flagsProgressGate());
    gameSessionReset();
}

TEST(GameFlags, CopiedCountersAreClampedToTheirMaxima) {
    GameCounters saved;
    saved.words[0] = 7;
    saved.words[3] = 21;
    saved.words[16] = 0xFFFFFFFFu;
    saved.words[40] = 1234;  // outside the governed counters: kept as is
    GameCounters live;
    GameCounters::copy(live, saved);
    EXPECT_EQ(live.words[0], 0u);
    EXPECT_EQ(live.words[3], 20u);
    EXPECT_EQ(live.words[16], 312u);
    EXPECT_EQ(live.words[40], 1234u);
    EXPECT_TRUE(live.isAtMax(3));
    EXPECT_FALSE(live.isAtMax(28));
}

}  // namespace
}  // namespace zimbrel::game
