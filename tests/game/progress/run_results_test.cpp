/*
 * Checks the two steps that turn the outcome of a run into result flags. Marking reads the run-end
 * state, the flags and the counters and sets marks in a bank of their own; committing then picks
 * the lowest mark, sets its flags, clears the marks and updates the completion count in counter
 * 18. All of this state is shared by the whole process, so each case begins with gameSessionReset.
 */
#include "game/progress/run_results.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/app/session_control.h"
#include "game/shell/game_flags.h"

namespace zimbrel::game {
namespace {

void setResultsFlag(uint32_t id) { GameFlags::instance().words[id / 32] |= 1u << (id % 32); }
// Results 1091..1154 are marked in the flag bank 3900..3963.
bool resultMarked(uint32_t result) { return GameFlags::instance().test(result + 2809); }

// One run end and what marking must make of it. Rows often come in pairs that differ in one
// condition, such as counter 26 at 100 and at 99, to pin down what result 1108 needs.
struct MarkCase {
    const char* name;
    uint8_t died;
    uint8_t triggerEnding;
    // Flag 5 as it was when the run ended. Marking goes by this stored value, which is why the
    // rows set it here and not in flags.
    uint8_t flag5AtEnd;
    std::vector<uint32_t> flags;
    std::vector<std::pair<uint32_t, uint32_t>> counters;
    // Marks already present before the call. A death takes back 1103, 1119, 1114 and 1127 but
    // leaves 1101, while a survived run keeps 1103.
    std::vector<uint32_t> premarked;
    std::vector<uint32_t> marked;
    // Results that must not be marked. The last row uses this for 1147: flag 51 would earn it, but
    // its completion flag 1211 (1147 + 64) is already set.
    std::vector<uint32_t> unmarked;
};

// clang-format off
const std::vector<MarkCase> kMarkCases = {
    {"a death unmarks four results", 1, 0, 0, {}, {}, {1103, 1119, 1114, 1127, 1101},
     {1101, 1154}, {1103, 1119, 1114, 1127, 1125, 1140}},
    {"a death with 1270, 1005 and 28", 1, 0, 0, {1270, 1005, 28, 109}, {}, {},
     {1125, 1140}, {1111}},
    {"a death without 28", 1, 0, 0, {1270, 1005}, {}, {}, {}, {1125}},
    {"the ending with 1270, flag 5, 104 and 111", 0, 1, 1, {1270, 104, 111, 816, 113, 105}, {{4, 0}}, {},
     {1144, 1111, 1128, 1143, 1145}, {}},
    {"an exit earns no 1144", 0, 0, 1, {1270, 104, 111}, {}, {}, {1111}, {1144}},
    {"1144 needs flag 104", 0, 1, 1, {1270, 105, 111}, {}, {}, {1145}, {1144}},
    {"counter 4 above 0", 0, 0, 1, {1270}, {{4, 3}}, {}, {}, {1111}},
    {"flag 5 clear at the end", 0, 1, 0, {1270, 104, 111, 816}, {}, {}, {}, {1144, 1111, 1128}},
    {"a survived run keeps earlier marks", 0, 0, 0, {}, {}, {1103}, {1103}, {}},
    {"flag table", 0, 0, 0, {815, 817, 827}, {}, {}, {1126, 1129, 1139}, {1130, 1138}},
    {"1107 needs all five", 0, 0, 0, {1270, 958, 959, 962, 964}, {}, {}, {1107}, {}},
    {"1107 with one missing", 0, 0, 0, {1270, 958, 959, 962}, {}, {}, {}, {1107}},
    {"1107 without 958", 0, 0, 0, {1270, 959, 962, 964}, {}, {}, {}, {1107}},
    {"counter 26 at its maximum", 0, 0, 0, {}, {{26, 100}}, {}, {1108}, {}},
    {"counter 26 below it", 0, 0, 0, {}, {{26, 99}}, {}, {}, {1108}},
    {"single flags", 0, 0, 0, {1245, 71, 812, 51}, {}, {}, {1109, 1110, 1112, 1147}, {}},
    {"1146 needs one of the alternatives", 0, 0, 0, {1678, 1615, 1632, 1835}, {}, {}, {1146}, {}},
    {"1146 without one", 0, 0, 0, {1678, 1615, 1632}, {}, {}, {}, {1146}},
    {"1146 by 1790", 0, 0, 0, {1678, 1615, 1632, 1790}, {}, {}, {1146}, {}},
    {"1146 by 1794", 0, 0, 0, {1678, 1615, 1632, 1794}, {}, {}, {1146}, {}},
    {"1146 by 1812", 0, 0, 0, {1678, 1615, 1632, 1812}, {}, {}, {1146}, {}},
    {"1146 by 1834", 0, 0, 0, {1678, 1615, 1632, 1834}, {}, {}, {1146}, {}},
    {"1150 with 2177", 0, 0, 0, {3012, 3019, 2177}, {}, {}, {1150}, {}},
    {"1150 without 2177 or 3028", 0, 0, 0, {3012, 3019}, {}, {}, {}, {1150}},
    {"1150 with 3028", 0, 0, 0, {3012, 3019, 3028}, {}, {}, {1150}, {}},
    {"1151 by 1291", 0, 0, 0, {1291}, {}, {}, {1151}, {}},
    {"1151 by 1276", 0, 0, 0, {1276}, {}, {}, {1151}, {}},
    {"guarded 1147 once completed", 0, 0, 0, {51, 1211}, {}, {}, {}, {1147}},
};
// clang-format on

TEST(RunResults, MarkRunResultsByTheRunEnd) {
    for (const MarkCase& c : kMarkCases) {
        gameSessionReset();
        runEndState().died = c.died;
        runEndState().triggerEnding = c.triggerEnding;
        runEndState().flag5AtEnd = c.flag5AtEnd;
        for (uint32_t id : c.flags) setResultsFlag(id);
        for (auto [id, value] : c.counters) GameCounters::instance().words[id] = value;
        for (uint32_t r : c.premarked) GameFlags::instance().setRunResult(r);
        progressMarkRunResults();
        for (uint32_t r : c.marked) EXPECT_TRUE(resultMarked(r)) << c.name << ": " << r;
        for (uint32_t r : c.unmarked) EXPECT_FALSE(resultMarked(r)) << c.name << ": " << r;
        // Result 1154 is marked whatever the run was like. As the highest number it is the
        // fallback that is committed only when nothing lower was earned.
        EXPECT_TRUE(resultMarked(1154)) << c.name;
        EXPECT_TRUE(GameFlags::instance().test(1219)) << c.name;
    }
}

// Each pair of the fixed run-result table: its flag alone marks its result
// and no other result of the table.
TEST(RunResults, EachPairOfTheFlagTable) {
    // clang-format off
    const std::vector<std::pair<uint32_t, uint32_t>> pairs = {
        {1126, 815}, {1129, 817}, {1130, 818}, {1131, 819}, {1132, 820}, {1133, 821},
        {1134, 822}, {1135, 823}, {1136, 824}, {1137, 825}, {1138, 826}, {1139, 827},
    };
    // clang-format on
    for (const auto& [result, flag] : pairs) {
        gameSessionReset();
        setResultsFlag(flag);
        progressMarkRunResults();
        // Looks only at results of this table, because 1154 is marked as well on each call.
        for (const auto& [other, otherFlag] : pairs)
            EXPECT_EQ(resultMarked(other), other == result) << "flag " << flag << ": result " << other;
    }
}

TEST(RunResults, MarkAllOf615To648For1121) {
    gameSessionReset();
    // Leaves out the first flag of the range, and the second pass leaves out the last, so both
    // ends of 615 to 648 are shown to count.
    for (uint32_t id = 616; id <= 648; ++id) setResultsFlag(id);
    progressMarkRunResults();
    EXPECT_FALSE(resultMarked(1121)) << "without 615";
    gameSessionReset();
    for (uint32_t id = 615; id <= 647; ++id) setResultsFlag(id);
    progressMarkRunResults();
    EXPECT_FALSE(resultMarked(1121));
    // There is no reset before this, so the one missing flag completes the set, and marking a
    // second time in the same session picks it up.
    setResultsFlag(648);
    progressMarkRunResults();
    EXPECT_TRUE(resultMarked(1121));
}

TEST(RunResults, CommitTurnsTheLowestMarkIntoFlags) {
    gameSessionReset();
    GameFlags& flags = GameFlags::instance();
    setResultsFlag(1254);
    // The completion flag of result 1091, set as if earned by an earlier run.
    setResultsFlag(1155);
    flags.setRunResult(1154);
    flags.setRunResult(1125);
    progressCommitRunResult();
    EXPECT_TRUE(flags.test(1125));
    EXPECT_TRUE(flags.test(1125 + 64));
    // Only the lowest mark, 1125, becomes a flag. 1154 was marked too, but it is dropped with the
    // rest of the bank.
    EXPECT_FALSE(flags.test(1154));
    EXPECT_FALSE(flags.test(1254));
    EXPECT_FALSE(resultMarked(1125));
    EXPECT_FALSE(resultMarked(1154));
    EXPECT_EQ(flags.firstRunResult(), 0u);
    // Counts completion flags: 1155 from above and 1189, which the commit has just set (1125 +
    // 64).
    EXPECT_EQ(GameCounters::instance().words[18], 2u);
    EXPECT_FALSE(flags.test(1220));
}

TEST(RunResults, CommitWithoutAMarkSets1254) {
    gameSessionReset();
    // A wrong count on purpose: the commit has to count the flags afresh, which gives 0 here, and
    // not build on the stored number.
    GameCounters::instance().words[18] = 7;
    progressCommitRunResult();
    EXPECT_TRUE(GameFlags::instance().test(1254));
    EXPECT_EQ(GameCounters::instance().words[18], 0u);
}

TEST(RunResults, AllCompletionFlagsSet1220) {
    gameSessionReset();
    // Sets 63 of the 64 completion flags. The commit adds the last one itself, so the count and
    // flag 1220 must be worked out after the new flag is set.
    for (uint32_t id = 1155; id <= 1217; ++id) setResultsFlag(id);
    GameFlags::instance().setRunResult(1154);  // its completion flag 1218 is the last one
    progressCommitRunResult();
    EXPECT_EQ(GameCounters::instance().words[18], 64u);
    EXPECT_TRUE(GameFlags::instance().test(1220));
}

}  // namespace
}  // namespace zimbrel::game
