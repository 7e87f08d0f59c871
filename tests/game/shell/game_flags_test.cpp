/*
 * Checks the game's flag bits and counters, and the effects that run between them. Setting a flag
 * can raise a counter, set a further flag or call a hook, while adding to a counter clamps it and
 * can set milestone flags or mark a run result. Whether a counter moves at all can depend on flag
 * 5 and on the current floor, which comes from a hook. A table of small cases covers single rules,
 * and the later tests walk whole id ranges against complete lists. Most tests work on the shared
 * flags, counters and hooks, so the session is reset around them.
 */
#include "game/shell/game_flags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/app/session_control.h"

namespace zimbrel::game {
namespace {

// The hook functions take no context argument, so the floor and probe answers they give, and the
// status bits they receive, travel through these globals. A test has to set or clear them itself
// before it relies on them.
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

// One row of the table: the state before, one action, and the flags and counters to check
// afterwards. Only the ids listed in the last three fields are checked, so a side effect on
// another id goes unnoticed unless the row names it.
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

// Writes the bit directly, so that preparing a case does not start what set would start, such as
// the addition to counter 17 for flag 2700. Flag 757 is bit 21 of word 23, since 23 x 32 + 21 =
// 757. The id is not checked against the size of the array.
void setBare(GameFlags& flags, uint32_t id) { flags.words[id / 32] |= 1u << (id % 32); }

// clang-format off
const std::vector<FlagCase>& flagCases() {
    // A run result r is marked by flag r + 2809, and its completion flag is r + 64: result 1115
    // appears here as 3924, and flag 1171 guards result 1107. Additions wrap at 32 bits before the
    // clamp, so 10 + 0xFFFFFFFF becomes 9 and stays below counter 12's maximum of 50, while 0 +
    // 0xFFFFFFFF is clamped to 50. In the rank case at 100, flags 280 and 283 are both set; the
    // higher source wins, so 732 is set and 729 stays clear.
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
        {"flag 919 alone opens the gate for 3665", 150, {919}, {},
         [](GameFlags&, GameCounters& c) { c.add(22, 1); }, {790, 3665}, {}, {{22, 1}}},
        {"the flags around the gate's two ranges leave 3665 clear", 150, {756, 760, 918, 926}, {},
         [](GameFlags&, GameCounters& c) { c.add(22, 1); }, {790}, {3665}, {{22, 1}}},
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
             // 28 is the first id past the governed counters, and -1 becomes 0xFFFFFFFF, the
             // largest id that can be passed.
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
        {"resetGroups full reset: 239 moves on to 12, 244 and 253 carry", 150, {239, 244, 253}, {},
         [](GameFlags& f, GameCounters&) { f.resetGroups(0x1); }, {12, 245, 254}, {238}, {}},
        {"resetGroups full reset: 210 sets 650 and wins over 209", 150, {209, 210}, {},
         [](GameFlags& f, GameCounters&) { f.resetGroups(0x1); }, {650}, {649}, {}},
        {"resetGroups full reset: 209 alone sets 649", 150, {209}, {},
         [](GameFlags& f, GameCounters&) { f.resetGroups(0x1); }, {649}, {650}, {}},
        {"flags 2645 to 2946 count into counter 17, their neighbours not", 150, {}, {},
         [](GameFlags& f, GameCounters&) {
             // The two outer ids lie just outside the counting range and the two inner ones are
             // its ends, so the counter reaches exactly 2.
             for (uint32_t id : {2644u, 2645u, 2946u, 2947u}) f.set(id);
         },
         {}, {}, {{17, 2}}},
        {"counter 21 short of 4 sets nothing", 150, {}, {{21, 2}},
         [](GameFlags&, GameCounters& c) { c.add(21, 1); }, {}, {294}, {{21, 3}}},
        {"counter 21 at 4 sets 294", 150, {}, {{21, 3}},
         [](GameFlags&, GameCounters& c) { c.add(21, 1); }, {294}, {}, {{21, 4}}},
        {"counter 19 short of 5 sets nothing", 150, {5}, {{19, 3}},
         [](GameFlags&, GameCounters& c) { c.add(19, 1); }, {}, {1006}, {{19, 4}}},
        {"counter 19 at 5 sets 1006", 150, {5}, {{19, 4}},
         [](GameFlags&, GameCounters& c) { c.add(19, 1); }, {1006}, {}, {{19, 5}}},
        {"resetGroups 0x11 reads flags 919..925 as they were on entry", 150, {919}, {},
         [](GameFlags& f, GameCounters&) { f.resetGroups(0x11); }, {58}, {919}, {}},
        {"resetGroups 0x10 with 924 alone sets 1011", 150, {924}, {},
         [](GameFlags& f, GameCounters&) { f.resetGroups(0x10); }, {1011}, {58, 1014}, {}},
        {"resetGroups 0x10 with 925 alone sets 1014", 150, {925}, {},
         [](GameFlags& f, GameCounters&) { f.resetGroups(0x10); }, {1014}, {58, 1011, 1015}, {}},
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
             // The probe answer is set inside the action because the runner zeroes both globals
             // just before calling it.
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
        // The floor hook is installed only for rows that name a floor, and after the reset, so
        // that a row without one runs with no floor hook even when the row before it had one.
        if (c.floor) {
            g_floor = *c.floor;
            hooks.currentFloor = &floorHook;
        }
        hooks.probe = &probeHook;
        g_probeCount = 0;
        g_probeFound = false;
        GameFlags& flags = GameFlags::instance();
        GameCounters& counters = GameCounters::instance();
        // Both loops write the stored words directly. Going through set or add could trigger
        // milestones, or be refused by the floor rules, before the action under test runs.
        for (uint32_t id : c.flagsBefore) setBare(flags, id);
        for (auto [id, value] : c.countersBefore) counters.words[id] = value;
        // The capture keeps messages logged by the action out of the test output; the text is not
        // examined here.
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
    // Two status flags are set with no hook installed, yet the comparison is with exactly one
    // line, so a second message would fail it. The flag itself is stored all the same.
    flags.set(2061);
    flags.set(2063);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "flags: FUN_00138850 player status hook not installed\n");
    EXPECT_TRUE(flags.test(2061));

    g_statusCalls.clear();
    GameFlagHooks::instance().playerStatus = &statusHook;
    // Four ids give three calls, in the order in which the flags are set, so one of the four has
    // no status bit. Flags 2061 and 2063 are already set by now, and the three calls show that
    // setting a flag again still reaches the hook.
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
    // Flag 3905 stands for run result 1096 and 3950 for 1141, each being the flag less 2809. The
    // lowest marked result is reported first, and clearing it uncovers the next. Flag 3963 is the
    // last of the block, result 1154. With nothing marked the answer is 0.
    flags.set(3905);
    flags.set(3950);
    EXPECT_EQ(flags.firstRunResult(), 1096u);
    flags.clearRunResult(1096);
    EXPECT_EQ(flags.firstRunResult(), 1141u);
    flags.clearRunResult(1141);
    flags.set(3963);
    EXPECT_EQ(flags.firstRunResult(), 1154u);

    // The gate needs one of its flags and a suitable floor. Flag 925 opens it while no floor hook
    // is installed, and floor 91 closes it again although the flag is still set.
    EXPECT_FALSE(flagsProgressGate());
    flags.set(925);
    EXPECT_TRUE(flagsProgressGate());
    g_floor = 91;
    GameFlagHooks::instance().currentFloor = &floorHook;
    EXPECT_FALSE(flagsProgressGate());
    gameSessionReset();
}

TEST(GameFlags, CopiedCountersAreClampedToTheirMaxima) {
    // Plain local objects are used, so the shared counters are not touched. Counter 0 has a
    // maximum of 0 and therefore loses its 7, counter 3 drops from 21 to 20, and counter 16 drops
    // to 312. Words from 28 up have no maximum, which is also why isAtMax is false for 28.
    GameCounters saved;
    saved.words[0] = 7;
    saved.words[3] = 21;
    saved.words[16] = 0xFFFFFFFFu;
    saved.words[28] = 1234;  // outside the governed counters: kept as is
    saved.words[40] = 1234;
    GameCounters live;
    GameCounters::copy(live, saved);
    EXPECT_EQ(live.words[0], 0u);
    EXPECT_EQ(live.words[3], 20u);
    EXPECT_EQ(live.words[16], 312u);
    EXPECT_EQ(live.words[28], 1234u);
    EXPECT_EQ(live.words[40], 1234u);
    EXPECT_TRUE(live.isAtMax(3));
    EXPECT_FALSE(live.isAtMax(28));
}

// The flag lists in full, as ranges; each test below walks every flag.
struct FlagIdList {
    // Both ends of a range belong to it, so a single flag is written as a pair of equal ids.
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    bool has(uint32_t id) const {
        for (auto [low, high] : ranges) {
            if (id >= low && id <= high) return true;
        }
        return false;
    }
};

TEST(GameFlags, ClearExceptKeptKeepsExactlyTheKeepList) {
    const FlagIdList keep{{{280, 287},   {300, 361},   {365, 365},   {369, 387},   {391, 403},   {407, 409},
                           {413, 416},   {420, 446},   {450, 474},   {478, 499},   {503, 530},   {534, 559},
                           {563, 585},   {589, 611},   {615, 648},   {655, 678},   {725, 727},   {729, 747},
                           {749, 756},   {830, 837},   {926, 952},   {1155, 1218}, {1236, 1248}, {2645, 2651},
                           {2654, 2661}, {2664, 2946}, {3083, 3115}, {3186, 3500}, {3800, 3830}}};
    GameFlags flags;
    // Starting with all bits set makes the comparison work both ways: a kept flag that was cleared
    // fails, and so does a flag outside the list that survived.
    flags.words.fill(0xFFFFFFFFu);
    flags.clearExceptKept();
    for (uint32_t id = 0; id < 4000; ++id) EXPECT_EQ(flags.test(id), keep.has(id)) << "flag " << id;
}

// Masks whose steps only clear flags (bit 0x1 also sets some; its own check follows).
TEST(GameFlags, GroupResetClearsExactlyItsLists) {
    const FlagIdList listA{{{728, 736}}};
    const FlagIdList listB{
        {{43, 43},     {46, 46},     {48, 48},     {58, 58},     {72, 72},     {83, 83},     {101, 101},
         {103, 113},   {117, 118},   {122, 122},   {168, 170},   {195, 195},   {198, 200},   {207, 207},
         {211, 212},   {214, 214},   {216, 216},   {218, 218},   {225, 225},   {227, 227},   {234, 234},
         {240, 240},   {247, 247},   {256, 256},   {258, 258},   {269, 269},   {271, 271},   {274, 274},
         {276, 276},   {288, 288},   {297, 298},   {651, 654},   {708, 724},   {748, 748},   {757, 759},
         {786, 789},   {813, 828},   {919, 925},   {971, 974},   {1011, 1011}, {1014, 1014}, {1027, 1030},
         {1033, 1033}, {1039, 1039}, {1270, 1270}, {3082, 3082}, {3184, 3184}, {3501, 3696}, {3700, 3760}}};
    const FlagIdList listC{{{84, 84}, {231, 231}, {262, 263}, {765, 785}, {790, 797}, {982, 1005}, {1007, 1008}}};
    const FlagIdList listD{{{96, 96}, {294, 294}, {1015, 1017}}};
    const FlagIdList listE{{{1035, 1038}}};
    const FlagIdList listF{{{292, 293}, {1034, 1034}}};
    const FlagIdList listG{{{39, 42}}};
    const FlagIdList listH{{{52, 57}, {60, 60}, {63, 63}, {66, 66}, {69, 69}, {1010, 1010}, {1013, 1013}}};
    const FlagIdList resetSet{{{91, 95}, {100, 100}}};
    // A list is cleared when the mask shares at least one bit with the step's mask. Mask 0x2000,
    // for example, meets 0x7001, 0x3001 and 0x7002, so lists D, E and G go, and flags 799 and 800
    // with them through 0x7000. It shares nothing with 0x5001 or 0x5002, so lists F and H stay.
    // Mask 0x4 meets no step and must leave all flags set.
    const std::vector<std::pair<uint32_t, const FlagIdList*>> steps = {
        {0x10001, &listC}, {0x7001, &listD}, {0x3001, &listE}, {0x5001, &listF},
        {0x80, &resetSet}, {0x7002, &listG}, {0x5002, &listH},
    };
    const std::vector<std::pair<uint32_t, uint32_t>> single = {
        {0x100a, 89}, {0x5000, 1006}, {0x7000, 799}, {0x7000, 800}};
    // A bit such as 0x10 has no place in this loop: in the case table it sets flags 58, 1011 or
    // 1014, which a comparison against cleared lists cannot express.
    for (uint32_t mask : {0x1u, 0x4u, 0x80u, 0x1000u, 0x2000u, 0x4000u, 0x10000u}) {
        SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << mask);
        gameSessionReset();
        GameFlags& flags = GameFlags::instance();
        flags.words.fill(0xFFFFFFFFu);
        flags.resetGroups(mask);
        for (uint32_t id = 0; id < 4000; ++id) {
            // The expected result is worked out afresh for each flag from the lists, so clearing
            // too much fails just as clearing too little does.
            bool cleared = false;
            for (auto [stepMask, list] : steps) cleared = cleared || ((mask & stepMask) && list->has(id));
            for (auto [stepMask, flag] : single) cleared = cleared || ((mask & stepMask) && id == flag);
            // The full reset clears lists A and B, then ranks: source 287 is set, so 736 is set again.
            if (mask & 0x1) cleared = cleared || listB.has(id) || (listA.has(id) && id != 736);
            EXPECT_EQ(flags.test(id), !cleared) << "flag " << id;
        }
    }
    gameSessionReset();
}

// The counter table: kind, maximum and run result of every governed counter.
TEST(GameFlags, EveryCounterHasItsKindMaximumAndRunResult) {
    struct CounterTableRow {
        int kind;
        uint32_t maximum;
        uint32_t runResult;
    };
    // Row n belongs to counter n. Row 0 only keeps the numbering, since both loops below start at
    // 1, and a run result of 0 means that the counter marks none.
    const CounterTableRow table[28] = {
        {0, 0, 0},       {1, 9999, 0},   {0, 100, 0},    {0, 20, 1115},  {0, 9999, 0},   {2, 20, 1113},  {0, 6, 1148},
        {2, 100, 1105},  {4, 300, 1118}, {2, 100, 1104}, {2, 100, 1124}, {4, 100, 1116}, {0, 50, 1106},  {0, 5, 1098},
        {4, 5000, 1103}, {0, 50, 1100},  {0, 312, 0},    {0, 295, 0},    {0, 64, 0},     {0, 13, 0},     {0, 5, 0},
        {0, 5, 0},       {3, 999, 0},    {4, 10, 1123},  {4, 30, 1122},  {0, 10, 0},     {1, 100, 1108}, {0, 10, 1142}};
    // Which kinds count where: {floor, flag 5 set, counts for kinds 0..4}.
    struct CountingPlace {
        int32_t floor;
        bool flag5;
        bool counts[5];
    };
    // Kind 0 counts everywhere and kind 1 wherever flag 5 is set. Kind 2 counts on floors 99 and
    // 299 but not on 98 or 300, which pins the two ends of its range. Kind 3 counts on 90, 97, 98,
    // 299 and 300 but not on 91, 96 or 99. Kind 4 needs what kinds 1 and 2 need together: floor 99
    // without flag 5 fails, and so does floor 97 with it.
    const CountingPlace places[] = {
        {91, false, {true, false, false, false, false}}, {97, true, {true, true, false, true, false}},
        {98, false, {true, false, false, true, false}},  {99, false, {true, false, true, false, false}},
        {299, true, {true, true, true, true, true}},     {300, true, {true, true, false, true, false}},
        {96, true, {true, true, false, false, false}},   {90, false, {true, false, false, true, false}},
    };
    GameFlagHooks::instance().currentFloor = &floorHook;
    for (uint32_t id = 1; id < 28; ++id) {
        const CounterTableRow& row = table[id];
        for (const CountingPlace& place : places) {
            SCOPED_TRACE(testing::Message() << "counter " << id << " on floor " << place.floor);
            gameSessionReset();
            // The hook is installed again after each reset, so the floor rule is in force for each
            // combination of counter and place.
            GameFlagHooks::instance().currentFloor = &floorHook;
            g_floor = place.floor;
            if (place.flag5) setBare(GameFlags::instance(), 5);
            testing::internal::CaptureStderr();
            GameCounters::instance().add(id, 1);
            testing::internal::GetCapturedStderr();
            EXPECT_EQ(GameCounters::instance().words[id], place.counts[row.kind] ? 1u : 0u);
        }
        SCOPED_TRACE(testing::Message() << "counter " << id << " at its maximum");
        gameSessionReset();
        GameFlagHooks::instance().currentFloor = &floorHook;
        // Floor 150 together with flag 5 lets all five kinds count, so the maximum can be reached
        // whatever the counter's kind.
        g_floor = 150;
        setBare(GameFlags::instance(), 5);
        testing::internal::CaptureStderr();
        // The counter stops one short of its maximum first, which shows that the run result is not
        // marked early. The last single step then has to mark it. Counter 3 goes to 19 and then to
        // 20, where flag 1115 + 2809 = 3924 appears.
        GameCounters::instance().add(id, row.maximum - 1);
        if (row.runResult != 0) EXPECT_FALSE(GameFlags::instance().test(row.runResult + 2809)) << "before the maximum";
        GameCounters::instance().add(id, 1);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(GameCounters::instance().words[id], row.maximum);
        EXPECT_TRUE(GameCounters::instance().isAtMax(id));
        for (uint32_t r = 1091; r <= 1154; ++r) {
            if (r == row.runResult) EXPECT_TRUE(GameFlags::instance().test(r + 2809)) << "run result " << r;
        }
        if (row.runResult == 0) {
            GameFlags::instance().clearRunResult(1149);  // counter 6 marks 1149 at 3 on its own
            EXPECT_EQ(GameFlags::instance().firstRunResult(), 0u);
            // Flags 2810 to 3899 are where results 1 to 1090 would land. A counter without a run
            // result must not mark one there either, and firstRunResult has already covered the
            // block from 3900 up.
            for (uint32_t flag = 2810; flag < 3900; ++flag) EXPECT_FALSE(GameFlags::instance().test(flag)) << flag;
        }
    }
    gameSessionReset();
}

TEST(GameFlags, CounterGroupResetZeroesExactlyItsGroups) {
    // The same matching as for the flags: one shared bit zeroes the whole group. Mask 0x1 meets
    // 0x7081, 0x10081 and 0x81 and so zeroes counters 21, 22, 24 and 25. Counters 0, 1, 16, 17, 18
    // and 26 are in no group and outlive all the masks.
    const std::vector<std::pair<uint32_t, std::vector<uint32_t>>> groups = {
        {0x7000, {2, 3, 4, 5, 10, 11, 12, 13, 15, 20, 23, 27}},
        {0x17000, {6}},
        {0x7080, {7, 8, 9, 14}},
        {0x5000, {19}},
        {0x7081, {21}},
        {0x10081, {22, 24}},
        {0x81, {25}},
    };
    // Mask 0x0800 meets no group, so it checks that an unrelated bit leaves all the counters
    // alone.
    for (uint32_t mask : {0x1u, 0x80u, 0x1000u, 0x2000u, 0x4000u, 0x10000u, 0x0800u}) {
        SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << mask);
        GameCounters counters;
        counters.words.fill(1);
        counters.resetGroups(mask);
        for (uint32_t id = 0; id < 51; ++id) {
            bool zeroed = false;
            for (const auto& [groupMask, ids] : groups) {
                zeroed = zeroed || ((mask & groupMask) && std::find(ids.begin(), ids.end(), id) != ids.end());
            }
            EXPECT_EQ(counters.words[id], zeroed ? 0u : 1u) << "counter " << id;
        }
    }
}

TEST(GameFlags, MilestonesLevelFlagsAndGuardsOverTheirWholeRange) {
    gameSessionReset();
    GameFlagHooks::instance().currentFloor = &floorHook;
    g_floor = 150;
    GameFlags& flags = GameFlags::instance();
    GameCounters& counters = GameCounters::instance();
    const std::vector<std::pair<uint32_t, uint32_t>> milestones1 = {{2, 976}, {3, 977}, {4, 978}, {5, 979}, {8, 980}};
    const std::vector<std::pair<uint32_t, uint32_t>> milestones17 = {
        {20, 1236},  {40, 1237},  {60, 1238},  {80, 1239},  {100, 1240}, {120, 1241}, {140, 1242},
        {160, 1243}, {180, 1244}, {200, 1245}, {220, 1246}, {250, 1247}, {295, 1248}};
    // Counter 1 counts only while flag 5 is set; counter 17 does not need it. Both rise by one per
    // step up to 295, the maximum of counter 17.
    setBare(flags, 5);
    for (uint32_t v = 1; v <= 295; ++v) {
        counters.add(1, 1);
        counters.add(17, 1);
        // Nothing clears the flags in this loop, so a milestone has to stay set from its value
        // onwards, not just at it.
        for (auto [value, flag] : milestones1) EXPECT_EQ(flags.test(flag), v >= value) << "counter 1 at " << v;
        for (auto [value, flag] : milestones17) EXPECT_EQ(flags.test(flag), v >= value) << "counter 17 at " << v;
    }

    // These flags belong to one value each. A value may set two of them: 310 sets both 287 and
    // 747.
    const std::vector<std::pair<uint32_t, uint32_t>> exact = {
        {10, 280}, {25, 281},  {50, 282},  {100, 283}, {150, 284}, {175, 285}, {200, 286}, {310, 287},
        {7, 742},  {300, 743}, {305, 744}, {308, 745}, {309, 746}, {310, 747}, {40, 749}};
    struct LevelRange {
        uint32_t low, high, flag;
    };
    // Both ends belong to a range. Flags 830 to 837 mark the value just before a level, 9 before
    // 10 and so on up to 309 before 310. At 50 both 741 and 752 are set, while 51 falls in no
    // range at all.
    const LevelRange ranges[] = {{1, 19, 737},    {20, 29, 738},   {30, 39, 739},   {40, 49, 740},   {50, 50, 741},
                                 {10, 10, 750},   {25, 25, 751},   {50, 50, 752},   {100, 100, 753}, {150, 150, 754},
                                 {175, 175, 755}, {200, 200, 756}, {9, 9, 830},     {24, 24, 831},   {49, 49, 832},
                                 {99, 99, 833},   {149, 149, 834}, {174, 174, 835}, {199, 199, 836}, {309, 309, 837}};
    // With no source flag set beforehand, the rank flag follows the exact flag of this very value.
    const std::vector<std::pair<uint32_t, uint32_t>> ranks = {{287, 736}, {286, 735}, {285, 734}, {284, 733},
                                                              {283, 732}, {282, 731}, {281, 730}, {280, 729}};
    for (uint32_t v = 1; v <= 312; ++v) {
        SCOPED_TRACE(testing::Message() << "counter 16 reaching " << v);
        flags.clearAll();
        // Writing v - 1 directly and adding 1 makes the counter arrive at v through the code under
        // test, without the flags of earlier values. Clearing flag 5 along with the rest does no
        // harm, as counter 16 counts without it.
        counters.words[16] = v - 1;
        counters.add(16, 1);
        for (auto [value, flag] : exact) EXPECT_EQ(flags.test(flag), v == value) << "flag " << flag;
        for (const LevelRange& r : ranges)
            EXPECT_EQ(flags.test(r.flag), v >= r.low && v <= r.high) << "flag " << r.flag;
        // Sources are tried from the highest down, and once one has given its rank the remaining
        // rank flags must be clear. At 100 source 283 is set, so only 732 is expected; at 11 no
        // source is set and no rank flag may be.
        bool ranked = false;
        for (auto [source, rank] : ranks) {
            const bool expected = !ranked && flags.test(source);
            EXPECT_EQ(flags.test(rank), expected) << "rank flag " << rank;
            ranked = ranked || expected;
        }
    }

    // Only these ten results are refused once their completion flag is set; the others are marked
    // again regardless. The completion flags run from 1091 + 64 = 1155 to 1154 + 64 = 1218, a
    // block that lies in the keep list checked earlier.
    const std::vector<uint32_t> guarded = {1107, 1108, 1109, 1110, 1112, 1121, 1146, 1147, 1150, 1151};
    for (uint32_t r = 1091; r <= 1154; ++r) {
        flags.clearAll();
        // The completion flag is set for unguarded results too, which shows that it has no effect
        // on them.
        setBare(flags, r + 64);
        flags.setRunResult(r);
        const bool refused = std::find(guarded.begin(), guarded.end(), r) != guarded.end();
        EXPECT_EQ(flags.test(r + 2809), !refused) << "run result " << r;
    }
    gameSessionReset();
}

}  // namespace
}  // namespace zimbrel::game
