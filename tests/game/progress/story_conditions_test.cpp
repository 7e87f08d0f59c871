/*
 * Checks the yes-or-no answer that progressTalkCondition gives for a talk entry id under a chosen
 * set of game flags. Small helpers build the flags, and a table of ids, flags and expected answers
 * drives the main test. Further tests look beneath that call, at the kind storyCondition reports
 * for an id and at the dispatch table that splits the ids into blocks of 20. The memory of which
 * unknown entries were logged outlives a call and is cleared by gameSessionReset, so the test that
 * compares log text resets it first.
 */
#include "game/progress/story_conditions.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "game/app/session_control.h"
#include "game/shell/game_flags.h"

namespace zimbrel::game {
namespace {

// Packs flag ids into 32-bit words: id 1289 sets bit 9 of word 40, since 40 * 32 + 9 = 1289. Ids
// are not range-checked here, so a row must stay within the words GameFlags has.
GameFlags flagsWith(const std::vector<uint32_t>& ids) {
    GameFlags flags;
    for (uint32_t id : ids) flags.words[id / 32] |= 1u << (id % 32);
    return flags;
}

GameFlags allFlags() {
    GameFlags flags;
    flags.words.fill(0xFFFFFFFFu);
    return flags;
}

// Flags missing from set are clear, so a row states the whole flag state. Adding one id to a row
// that answers true shows that the entry needs that flag clear.
struct ConditionCase {
    int32_t id;
    std::vector<uint32_t> set;
    bool expected;
};

// clang-format off
const std::vector<ConditionCase> kConditionCases = {
    {0,    {5, 18},                true},
    {0,    {5, 18, 1289},          false},
    {0,    {5, 18, 3716},          false},
    {0,    {5, 18, 88},            false},
    {2,    {5, 1808},              true},
    {425,  {0, 5, 649},            true},   // flag 0 is not among its tests
    {6,    {5},                    false},  // none of the group 19/20/21/31
    {6,    {5, 31},                true},
    {6,    {5, 31, 1295},          false},
    {7,    {5, 19, 1282},          false},
    {7,    {5, 19, 1281},          true},
    {13,   {5, 20, 1303},          false},
    {13,   {5, 20, 1288},          false},
    {14,   {88},                   true},
    {14,   {88, 5},                false},
    {15,   {5, 18, 88},            true},   // as 0, with flag 88 set instead of clear
    {15,   {5, 18},                false},
    {28,   {5, 88, 21, 1302},      true},
    {28,   {5, 88, 21, 1303},      false},
    {86,   {988, 21, 93},          true},
    {86,   {988, 31, 100},         true},
    {86,   {988, 21},              false},  // second group unmet
    {86,   {988, 100},             false},  // first group unmet
    {86,   {988, 21, 93, 15},      false},
    {172,  {5},                    true},
    {172,  {5, 1438},              false},
    {187,  {5, 1453},              false},
    {188,  {5, 1454},              true},   // no entry needs flag 1454
    {188,  {5, 1455},              false},
    {199,  {5, 1466},              false},
    {199,  {5, 3711},              false},
    {400,  {},                     true},
    {421,  {},                     true},
    {400,  {649},                  false},
    {421,  {649},                  false},
    {422,  {5, 649},               true},
    {422,  {5, 649, 1704},         false},
    {423,  {5, 649, 1705},         false},
    {424,  {5, 649, 3730},         false},
    {427,  {5, 649, 3730},         true},
    {428,  {5, 650},               true},
    {431,  {5, 650, 1697},         false},
    {432,  {5, 650, 3730},         false},
    {435,  {5},                    false},
    {439,  {976},                  false},
    {439,  {},                     true},
    // 655: five set, 3576..3580 clear, one of 763/764/1025 set, one of 720/721/787 clear.
    {655,  {715, 758, 772, 786, 788, 1025, 720, 721, 787}, false},
    {655,  {715, 758, 772, 786, 788, 1025, 720, 721},      true},
    {655,  {715, 758, 772, 786, 788, 1025, 720, 787},      true},
    {655,  {715, 758, 772, 786, 788, 720},                 false},
    {655,  {715, 758, 772, 786, 788, 764, 3578},           false},
};
// clang-format on

TEST(StoryConditions, AnswerByTheirRow) {
    for (const ConditionCase& c : kConditionCases) {
        // A failed EXPECT does not end the loop, so the label ties each failure to its entry.
        const std::string row = "entry " + std::to_string(c.id) + " with " + std::to_string(c.set.size()) + " flags";
        EXPECT_EQ(progressTalkCondition(flagsWith(c.set), c.id), c.expected) << row;
    }
}

// 1600 is the first id past the entries and 1620 the bound of the last table row. A plain division
// by 20 would round -1 to block 0, so negative ids need their own rejection.
TEST(StoryConditions, IdsOutsideTheEntriesAnswerFalse) {
    const GameFlags all = allFlags();
    for (int32_t id : {1600, 1610, 1619, 1620, 5000, INT_MAX, -1, -20, INT_MIN}) {
        EXPECT_FALSE(progressTalkCondition(all, id)) << id;
        EXPECT_FALSE(progressTalkCondition(GameFlags{}, id)) << id;
    }
}

// A true answer with no flags and with all flags rules out a simple need for a set or a clear
// flag. False at both ends proves less: entry 6 also fails both, first for want of 19/20/21/31,
// then because 1295 is set. The test of the kinds below settles those.
TEST(StoryConditions, ConstantsIgnoreTheFlags) {
    for (const GameFlags& flags : {GameFlags{}, allFlags()}) {
        for (int32_t id : {29, 33, 436, 1019, 1584}) EXPECT_TRUE(progressTalkCondition(flags, id)) << id;
        for (int32_t id : {563, 1108, 1590, 1599}) EXPECT_FALSE(progressTalkCondition(flags, id)) << id;
    }
}

// The constants the data gives are exactly the always-true and always-false entries.
TEST(StoryConditions, DataHoldsTheConstantEntries) {
    // Pairs are inclusive at both ends and ascend, so {371, 375} expands to five ids in the order
    // the scan below finds them.
    const std::vector<std::pair<int32_t, int32_t>> alwaysTrue = {
        {29, 29},     {33, 33},     {371, 375},   {436, 438},   {440, 442},   {485, 485},
        {540, 547},   {552, 552},   {584, 584},   {1000, 1002}, {1006, 1010}, {1013, 1015},
        {1017, 1017}, {1019, 1019}, {1021, 1021}, {1049, 1062}, {1582, 1584}};
    const std::vector<std::pair<int32_t, int32_t>> alwaysFalse = {
        {563, 563}, {599, 599}, {614, 614}, {617, 617},   {619, 619},   {662, 662},
        {665, 665}, {667, 668}, {670, 670}, {672, 672},   {677, 677},   {679, 679},
        {697, 697}, {709, 709}, {711, 711}, {1108, 1108}, {1515, 1517}, {1590, 1599}};
    auto expand = [](const std::vector<std::pair<int32_t, int32_t>>& ranges) {
        std::vector<int32_t> ids;
        for (auto [low, high] : ranges) {
            for (int32_t id = low; id <= high; ++id) ids.push_back(id);
        }
        return ids;
    };
    std::vector<int32_t> foundTrue;
    std::vector<int32_t> foundFalse;
    // Scanning by rising id matters, because the vectors are compared element by element without
    // sorting.
    for (int32_t id = 0; id < kStoryEntryCount; ++id) {
        const StoryCondition::Kind kind = storyCondition(id).kind;
        if (kind == StoryCondition::Kind::Always) foundTrue.push_back(id);
        if (kind == StoryCondition::Kind::Never) foundFalse.push_back(id);
    }
    EXPECT_EQ(foundTrue, expand(alwaysTrue));
    EXPECT_EQ(foundFalse, expand(alwaysFalse));
    // The totals are a second check, which still fails if a range and the data are changed alike
    // by mistake.
    EXPECT_EQ(foundTrue.size(), 55u);
    EXPECT_EQ(foundFalse.size(), 30u);
}

// Block k holds the ids from 20 * k up to, but not including, its bound. The bound is exclusive:
// row 0 has 20 and row 79 has 1600.
TEST(StoryConditions, DispatchTableHandsEachBlockToItsRoutine) {
    const ProgressConditionTable& table = progressConditionTable();
    for (size_t k = 0; k < 80; ++k) EXPECT_EQ(table[k].bound, static_cast<int32_t>(20 * (k + 1)));
    EXPECT_EQ(table[80].bound, 1620);
    const GameFlags all = allFlags();
    // A routine answers false outside its own block: 29 is always true, but not for block 0.
    EXPECT_TRUE(table[1].routine(all, 29));
    // 29 / 20 = 1, so the id belongs to row 1 and its neighbours on both sides must refuse it.
    EXPECT_FALSE(table[0].routine(all, 29));
    EXPECT_FALSE(table[2].routine(all, 29));
    // The conditions by id: 0 is the first, ids outside 0..1599 have none.
    EXPECT_EQ(storyCondition(0).kind, StoryCondition::Kind::Flags);
    EXPECT_EQ(storyCondition(-1).kind, StoryCondition::Kind::Unknown);
    EXPECT_EQ(storyCondition(1600).kind, StoryCondition::Kind::Unknown);
    // 440 (always true) opens block 22: the routine of block 21 ends just below it.
    EXPECT_TRUE(table[22].routine(all, 440));
    EXPECT_FALSE(table[21].routine(all, 440));
    // Row 80 spans 1600 to 1619, where no entry exists, so its routine answers false even with all
    // flags set.
    EXPECT_FALSE(table[80].routine(all, 1600));
}

TEST(StoryConditions, UnknownEntryAnswersTheDefaultAndIsLoggedOnce) {
    // Earlier tests in the same process may have logged unknown entries already, which would leave
    // lines out of the exact text compared below.
    gameSessionReset();
    ASSERT_EQ(storyCondition(30).kind, StoryCondition::Kind::Unknown);
    const GameFlags all = allFlags();
    testing::internal::CaptureStderr();
    const bool first = progressTalkCondition(all, 30);
    // Different flags do not make this a new case: the log remembers the entry id, so this call
    // adds no line.
    const bool again = progressTalkCondition(GameFlags{}, 30);
    progressTalkCondition(all, 1589);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(first, storyUnknownAnswer());
    EXPECT_EQ(again, storyUnknownAnswer());
    EXPECT_FALSE(storyUnknownAnswer());
    EXPECT_EQ(log,
              "progress: story condition of talk entry 30 is not known; it answers false\n"
              "progress: story condition of talk entry 1589 is not known; it answers false\n");

    // A reset forgets the logged ids, so entry 30 is reported anew.
    gameSessionReset();
    testing::internal::CaptureStderr();
    progressTalkCondition(all, 30);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("entry 30 "), std::string::npos);
}

}  // namespace
}  // namespace zimbrel::game
