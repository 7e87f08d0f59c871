// The talk conditions: the item tests by code, one row's evaluation per
// trigger kind, the search for a speaker's first passing entry, and the
// repository's rows with their documented default.
#include "game/talk/talk_conditions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/shell/game_flags.h"
#include "talk_test_support.h"

namespace zimbrel::game {
namespace {

using test::TalkTest;

// Fields other than the code and the state bits keep their defaults, so a case that depends on
// attack, defence or category sets them itself.
TalkItemInfo item(const char* code, uint32_t bits = 0) {
    TalkItemInfo info;
    info.code = talkCodeOf(code);
    info.stateBits = bits;
    return info;
}

// One question to the item test: the number of the test, the item shown to it, and whether it
// should pass.
struct ItemCase {
    int32_t test;
    TalkItemInfo info;
    bool expected;
};

TEST(TalkItemTest, ByCodePrefixAndState) {
    TalkItemInfo sword = item("SD03");
    sword.attackBase = 25;
    sword.attackModifier = 5;
    TalkItemInfo weakSword = sword;
    // Test 59 adds base and modifier. 25 + 5 = 30 passes and 25 + 4 = 29 does not, so the two
    // swords sit on either side of the limit.
    weakSword.attackModifier = 4;
    TalkItemInfo coat = item("CT05");
    coat.defenceBase = 28;
    coat.defenceModifier = 2;
    TalkItemInfo thinCoat = coat;
    // The same limit holds for defence: 28 + 2 = 30 passes, 28 + 1 = 29 fails.
    thinCoat.defenceModifier = 1;
    TalkItemInfo cursedArmour = item("CT01");
    cursedArmour.category = 1;
    // Test 50 takes an item for its state bit 4 whatever its code, or armour with a negative
    // defence modifier. The plain armour below has a modifier of 0 and no state bit, and is
    // refused.
    cursedArmour.defenceModifier = -1;
    TalkItemInfo plainArmour = cursedArmour;
    plainArmour.defenceModifier = 0;
    // clang-format off
    const std::vector<ItemCase> cases = {
        {0,  item("IS01"), true},       {0,  item("IS02"), false},
        {1,  item("GN00"), true},       {1,  item("IX00"), false},      {1,  item("AS00"), false},
        {2,  item("HT03", 4), true},    {2,  item("HT03"), false},      {2,  item("SD03", 4), false},
        {7,  item("ZZ99"), true},       {8,  item("GN00"), true},       {8,  item("GN01"), false},
        {12, item("MT00"), true},       {13, item("SD07"), true},       {23, item("IS30"), true},
        {22, item("IS30"), false},      {35, item("IS11"), true},       {35, item("IS10"), false},
        {37, item("MT02"), true},       {38, item("MT02"), false},      {39, item("HT02", 4), false},
        {40, item("HT02", 4), true},    {50, item("ZZ00", 4), true},    {50, cursedArmour, true},
        {50, item("CT01"), false},      {53, item("HT02"), false},      {53, item("HT05"), true},
        {53, item("MT03"), false},      {57, item("IS00", 0x10000), true},
        {59, sword, true},              {59, weakSword, false},
        {59, coat, true},               {59, thinCoat, false},          {24, item("IS30"), false},
        {57, item("IS00"), false},      {58, item("IS00"), false},      {50, plainArmour, false},
        {64, item("IS11"), true},       {90, item("IS37"), true},       {86, item("IS33"), true},
        {86, item("IS34"), false},      {91, item("IS05"), true},       {91, item("IS04"), false},
        {4,  item("IS01"), false},      {93, item("GN00"), false},      {-1, item("IS01"), false},
        {3,  item("ST06"), true},       {6,  item("IS04"), true},       {9,  item("LQ22"), true},
        {14, item("CT02"), true},       {15, item("WG03"), true},       {16, item("BX04"), true},
        {17, item("LQ05"), true},       {18, item("ST06"), true},       {19, item("TL07"), true},
        {20, item("TP08"), true},       {21, item("BN09"), true},       {22, item("WM10"), true},
        {25, item("BN11"), true},       {27, item("BN14"), true},       {28, item("WM20"), true},
        {29, item("IS00"), true},       {31, item("IS02"), true},       {32, item("IS03"), true},
        {33, item("IS05"), true},       {34, item("IS06"), true},       {36, item("ST05"), true},
        {41, item("WM21"), true},       {43, item("LQ12"), true},       {44, item("LQ21"), true},
        {45, item("HT00"), true},       {46, item("HT01"), true},       {47, item("MT04"), true},
        {48, item("HT04"), true},       {51, item("BN19"), true},       {52, item("BN20"), true},
        {54, item("TL26"), true},       {55, item("LQ06"), true},       {61, item("BX21"), true},
    };
    // clang-format on
    const TalkConditionContext context;
    const GameFlags flags;
    // Many tests want a code and a state together: test 2 takes HT03 with bit 4 set, but neither
    // HT03 without it nor SD03 with it. Numbers such as -1 and 93 are expected to refuse the item
    // instead of failing.
    for (const ItemCase& c : cases) {
        // The code is four characters packed into an integer, so its bytes are read back as text
        // to name the case in a failure.
        EXPECT_EQ(talkItemTest(context, c.info, c.test, flags), c.expected)
            << "test " << c.test << " code " << std::string(reinterpret_cast<const char*>(&c.info.code), 4);
    }
}

TEST(TalkItemTest, ContextValuesAndStorageCapacity) {
    TalkConditionContext context;
    const GameFlags flags;
    // Test 92 passes when this value is 0, whatever item is shown.
    context.item1Value = 1;
    EXPECT_FALSE(talkItemTest(context, item("GN00"), 92, flags));
    context.item1Value = 0;
    EXPECT_TRUE(talkItemTest(context, item("GN00"), 92, flags));
    EXPECT_FALSE(talkItemTest(context, item("GN00"), 60, flags));
    context.item2Value = 3;
    EXPECT_TRUE(talkItemTest(context, item("GN00"), 60, flags));
    GameFlags flag1248;
    // Test 58 needs this flag as well as a fitting code: IS02 passes with it, SD02 does not.
    flag1248.set(1248);
    EXPECT_TRUE(talkItemTest(context, item("IS02"), 58, flag1248));
    EXPECT_FALSE(talkItemTest(context, item("SD02"), 58, flag1248));

    // Without the storage-count hook the count is 0, never the capacity (5 at least).
    context.storageFullNote = 0;
    EXPECT_FALSE(talkItemTest(context, item("GN00"), 62, flags));
    gameSessionReset();
    // With no flags set the capacity is 5, so a count of 5 means full. The hook is shared state,
    // hence the session reset on either side of its use.
    talkConditionHooks().storageCount = [] { return 5; };
    EXPECT_TRUE(talkItemTest(context, item("GN00"), 62, flags));
    // Tests 62 and 63 ask about the same full storage but differ in the note: at 0 the first
    // passes and the second does not, and at 1 the second passes.
    EXPECT_FALSE(talkItemTest(context, item("GN00"), 63, flags));
    context.storageFullNote = 1;
    EXPECT_TRUE(talkItemTest(context, item("GN00"), 63, flags));
    gameSessionReset();
}

TEST(TalkItemTest, ItemFlagRangesNeedEveryFlag) {
    const TalkConditionContext context;
    GameFlags flags;
    // This sets 27 of the 28 flags of IS33, so the test must fail until 2738 is added.
    for (uint32_t f = 2711; f <= 2737; ++f) flags.set(f);
    EXPECT_FALSE(talkItemTest(context, item("IS33"), 56, flags));
    flags.set(2738);
    EXPECT_TRUE(talkItemTest(context, item("IS33"), 56, flags));
    // IS00 reads flag 2654 in place of 2652.
    for (uint32_t f = 2645; f <= 2652; ++f) flags.set(f);
    EXPECT_FALSE(talkItemTest(context, item("IS00"), 56, flags));
    // Flag 2652 was set by the loop and did not help; replacing it with 2654 completes the range.
    flags.clear(2652);
    flags.set(2654);
    EXPECT_TRUE(talkItemTest(context, item("IS00"), 56, flags));
    EXPECT_FALSE(talkItemTest(context, item("IS07"), 56, flags));  // no range

    // Each code's own range: all of it is needed, its first and its last flag too.
    // clang-format off
    const struct { const char* code; uint32_t first, last; } ranges[] = {
        {"IS00", 2645, 2652}, {"IS01", 2700, 2707}, {"IS02", 2665, 2675}, {"IS03", 2692, 2699},
        {"IS04", 2676, 2683}, {"IS05", 2655, 2662}, {"IS06", 2684, 2691}, {"IS11", 2819, 2826},
        {"IS12", 2787, 2794}, {"IS13", 2779, 2786}, {"IS14", 2867, 2874}, {"IS15", 2835, 2842},
        {"IS16", 2851, 2858}, {"IS17", 2899, 2906}, {"IS18", 2827, 2834}, {"IS19", 2803, 2810},
        {"IS20", 2739, 2746}, {"IS21", 2891, 2898}, {"IS22", 2763, 2770}, {"IS23", 2771, 2778},
        {"IS24", 2811, 2818}, {"IS25", 2843, 2850}, {"IS26", 2907, 2914}, {"IS27", 2755, 2762},
        {"IS28", 2795, 2802}, {"IS29", 2859, 2866}, {"IS30", 2875, 2882}, {"IS31", 2747, 2754},
        {"IS32", 2883, 2890}, {"IS33", 2711, 2738}, {"IS34", 2931, 2938}, {"IS35", 2923, 2930},
        {"IS36", 2939, 2946}, {"IS37", 2915, 2922},
    };
    // clang-format on
    // Flags 2652 and 2662 are read as 2654 and 2664.
    const auto readAs = [](uint32_t f) { return f == 2652 ? 2654u : f == 2662 ? 2664u : f; };
    for (const auto& r : ranges) {
        // Zero lies in no range, so it stands for nothing missing. The other two passes leave out
        // the first or the last flag, which catches a range that is one too short at either end.
        for (const uint32_t missing : {0u, r.first, r.last}) {
            // A new set for each try, so that flags of an earlier range or pass cannot complete
            // this one.
            GameFlags only;
            // For IS05 the loop runs from 2655 to 2662 and sets 2664 in place of the last one.
            for (uint32_t f = r.first; f <= r.last; ++f)
                if (f != missing) only.set(readAs(f));
            EXPECT_EQ(talkItemTest(context, item(r.code), 56, only), missing == 0) << r.code << " without " << missing;
        }
    }
}

// The row is what the table holds for an entry. The kind, type and c after it are the situation
// that the caller asks about.
struct RowCase {
    TalkConditionRow row;
    int32_t kind;
    int32_t type;
    int32_t c;
    bool expected;
};

// A row is written as kind, a, b, c, and -1 in a accepts any type. For kind 1, a of 3 accepts
// types 0 and 1 but not 2, and b of 9 accepts c values 4 and 6 but not 2 or 3. The row {3, 0, 50,
// 9} is refused when asked as kind 3 and passes as kind 5, so a row's own kind is not always the
// one it answers to.
TEST_F(TalkTest, ARowPassesForItsKindAndSituation) {
    // clang-format off
    const std::vector<RowCase> cases = {
        {{0, -1, -1, -1},  0,  -1, -1, true},   {{0, -1, -1, -1},  1, -1, -1, false},
        {{1, 0, -1, -1},   1,  0,  3,  true},   {{1, 0, -1, -1},   1, 1,  3,  false},
        {{1, 3, -1, -1},   1,  1,  0,  true},   {{1, 3, -1, -1},   1, 2,  0,  false},
        {{1, 4, -1, -1},   1,  2,  0,  true},   {{1, 1, 0, -1},    1, 1,  0,  true},
        {{1, 1, 0, -1},    1,  1,  2,  false},  {{1, 3, 2, -1},    1, 0,  2,  true},
        {{1, 3, 8, -1},    1,  0,  6,  true},   {{1, 3, 9, -1},    1, 0,  6,  true},
        {{1, 3, 9, -1},    1,  0,  2,  false},  {{1, 3, 7, -1},    1, 0,  9,  true},
        {{1, 3, 9, -1},    1,  0,  4,  true},   {{1, 3, 9, -1},    1, 0,  3,  false},
        {{1, 3, 8, -1},    1,  0,  1,  true},   {{1, 3, 8, -1},    1, 0,  7,  true},
        {{3, 0, 50, 9},    3,  0,  50, false},  {{3, 0, 0, -1},    3, 0,  0,  true},
        {{3, 0, 0, -1},    3,  1,  0,  false},  {{3, 0, 0, -1},    3, 0,  7,  false},
        {{3, -1, 5, -1},   3,  4,  9,  true},   {{3, 0, 50, 9},    5, -1, -1, true},
        {{4, 2, -1, -1},   4,  2,  -1, true},   {{4, 2, -1, -1},   4, 3,  -1, false},
        {{15, 14, 1800, -1}, 15, 14, -1, true}, {{15, -1, 1800, -1}, 15, 9, -1, true},
        {{12, 8, -1, -1},  12, -1, -1, false},  {{13, -1, -1, -1}, 13, -1, -1, true},
        {{16, 0, 0, 0},    16, -1, -1, true},
    };
    // clang-format on
    const TalkConditionContext context;
    const GameFlags flags;
    for (const RowCase& c : cases) {
        // Entry 40 is overwritten for each case. The last argument is the answer the story gives
        // for it, true here so that the row alone decides.
        entries.put(40, "C03A", "X", c.row, true);
        EXPECT_EQ(talkConditionPasses(context, 40, c.kind, c.type, c.c, flags), c.expected)
            << "row kind " << c.row.kind << " (" << c.row.a << ", " << c.row.b << ", " << c.row.c << ") asked kind "
            << c.kind << " type " << c.type << " c " << c.c;
        // The story has the last word.
        entries.put(40, "C03A", "X", c.row, false);
        // The same question with only the story's answer changed: rows that passed a moment ago
        // must now fail.
        EXPECT_FALSE(talkConditionPasses(context, 40, c.kind, c.type, c.c, flags));
    }
}

TEST_F(TalkTest, ItemRowsAskThePresentHookAndTheNotedItems) {
    const GameFlags flags;
    TalkConditionContext context;
    // Rows of kind 2 pass only if the present hook confirms this character; with no hook installed
    // it counts as absent.
    context.hookCharacter = talkCode("C03A");
    entries.put(40, "C03A", "X", {2, 8, -1, -1});
    EXPECT_FALSE(talkConditionPasses(context, 40, 2, -1, -1, flags));  // no present hook
    talkConditionHooks().characterPresent = [](uint32_t code) { return code == talkCode("C03A"); };
    EXPECT_TRUE(talkConditionPasses(context, 40, 2, -1, -1, flags));  // no item 2: the story alone
    // The context keeps plain pointers to the items, so both must stay alive as long as it is
    // asked.
    const TalkItemInfo gun = item("GN00");
    const TalkItemInfo hat = item("HT00");
    context.item2 = &hat;
    // The 8 in the row is an item test, which takes GN00 and refuses the hat.
    EXPECT_FALSE(talkConditionPasses(context, 40, 2, -1, -1, flags));
    context.item2 = &gun;
    EXPECT_TRUE(talkConditionPasses(context, 40, 2, -1, -1, flags));
    // The gun still fits, but the hook does not know this character, so the row is refused.
    context.hookCharacter = talkCode("C04A");
    EXPECT_FALSE(talkConditionPasses(context, 40, 2, -1, -1, flags));

    // Kind 12 looks at item 1 instead of item 2, and a missing item fails it, where kind 2 lets a
    // missing item pass. It does not ask the hook either: the absent C04A is still noted when this
    // row passes.
    entries.put(41, "C03A", "Y", {12, 8, -1, -1});
    EXPECT_FALSE(talkConditionPasses(context, 41, 12, -1, -1, flags));
    context.item1 = &gun;
    EXPECT_TRUE(talkConditionPasses(context, 41, 12, -1, -1, flags));
}

TEST_F(TalkTest, FirstPassingEntrySearchesTheSpeakersEntries) {
    const GameFlags flags;
    const TalkConditionContext context;
    // Thirty entries of one speaker of which the story allows only entry 7, so a search from entry
    // 0 has to pass over seven refusals first.
    for (int32_t e = 0; e < 30; ++e) entries.put(e, "C25B", "B", {0, -1, -1, -1}, e == 7);
    entries.put(78, "C03A", "a", {0, -1, -1, -1}, false);
    entries.put(79, "C03A", "b", {0, -1, -1, -1}, true);
    entries.put(80, "C03B", "c", {0, -1, -1, -1}, true);  // the next speaker ends the search
    for (int32_t e = 1100; e < 1104; ++e) entries.put(e, "C23A", "d", {0, -1, -1, -1}, e == 1102);

    auto ref = [](const char* code) { return TalkCharacterRef{1, talkCodeOf(code)}; };
    // Entry 78 is refused by the story, 79 passes, and 80 belongs to another speaker.
    EXPECT_EQ(talkFirstPassingEntry(context, ref("C03A"), 0, -1, -1, false, flags), 79);
    // C23D is answered from the entries of C23A, which the two share, while C23E below is not part
    // of that group and finds nothing.
    EXPECT_EQ(talkFirstPassingEntry(context, ref("C23D"), 0, -1, -1, false, flags), 1102);
    EXPECT_EQ(talkFirstPassingEntry(context, ref("C23E"), 0, -1, -1, false, flags), -1);
    // A speaker that is not in the table starts at entry 0, which is C25B's.
    EXPECT_EQ(talkFirstPassingEntry(context, ref("C25B"), 0, -1, -1, false, flags), 7);
    // This search also starts at entry 0, but the entries there belong to another speaker, so it
    // ends without a result.
    EXPECT_EQ(talkFirstPassingEntry(context, ref("C99Z"), 0, -1, -1, false, flags), -1);
    EXPECT_EQ(talkFirstPassingEntry(context, std::nullopt, 0, -1, -1, false, flags), -1);
    // With no speaker given, the flag decides: false gives -1 at once, true searches from entry 0
    // and finds 7.
    EXPECT_EQ(talkFirstPassingEntry(context, std::nullopt, 0, -1, -1, true, flags), 7);

    TalkConditionContext muted;
    // Muting wins over the table: entry 79 would pass for this speaker, as shown above.
    muted.mutedCharacter = talkCode("C03A");
    EXPECT_EQ(talkFirstPassingEntry(muted, ref("C03A"), 0, -1, -1, false, flags), -1);
}

// A speaker's search starts at the first entry of its row of the speaker
// table: an entry placed there is found, and the entry before it (another
// speaker's) is never looked at.
TEST_F(TalkTest, EachSpeakersSearchStartsAtItsFirstEntry) {
    // clang-format off
    const struct { const char* speaker; int32_t first; } rows[] = {
        {"C02A", 30},   {"C03A", 78},   {"C04A", 161},  {"C04B", 223},  {"C04E", 155},  {"C05A", 262},
        {"C05B", 268},  {"C05C", 304},  {"C05D", 322},  {"C05E", 286},  {"C05F", 274},  {"C05G", 298},
        {"C05H", 310},  {"C05I", 292},  {"C05J", 316},  {"C05K", 280},  {"C06A", 328},  {"C07A", 361},
        {"C08A", 376},  {"C08B", 422},  {"C08C", 428},  {"C09A", 436},  {"C10A", 486},  {"C10B", 522},
        {"C11A", 526},  {"C12A", 736},  {"C13A", 786},  {"C13B", 827},  {"C13C", 836},  {"C14A", 841},
        {"C14B", 876},  {"C15A", 905},  {"C15B", 956},  {"C17A", 995},  {"C18A", 1003}, {"C19A", 1020},
        {"C20A", 1040}, {"C21A", 1061}, {"C22B", 1069}, {"C23A", 1100}, {"C24A", 1159}, {"C25B", 0},
        {"C27A", 1582},
    };
    // clang-format on
    const GameFlags flags;
    const TalkConditionContext context;
    for (const auto& row : rows) {
        // Entries left from the previous speaker could answer for this one, so the table starts
        // empty each time.
        entries.clear();
        entries.put(row.first, row.speaker, "X", {0, -1, -1, -1}, true);
        // The neighbour has the same speaker and would pass, so a search that began one entry
        // early would return it: 77 instead of 78 for C03A. C25B starts at 0 and has no entry
        // before it.
        if (row.first > 0) entries.put(row.first - 1, row.speaker, "Y", {0, -1, -1, -1}, true);
        const TalkCharacterRef ref{1, talkCodeOf(row.speaker)};
        EXPECT_EQ(talkFirstPassingEntry(context, ref, 0, -1, -1, false, flags), row.first) << row.speaker;
    }
}

TEST(TalkConditionTable, KnownRowsAndTheDefault) {
    gameSessionReset();
    // clang-format off
    const std::vector<std::pair<int32_t, TalkConditionRow>> rows = {
        {0,    {3, 0, 0, -1}},   {29,   {3, 0, 0, -1}},    {33, {2, 7, -1, -1}}, {34, {1, 1, -1, -1}},
        {154,  {4, 2, -1, -1}},  {238,  {12, 8, -1, -1}},  {585, {13, -1, -1, -1}}, {596, {13, -1, -1, -1}},
        {1092, {15, 14, 1800, -1}}, {30, {0, -1, -1, -1}}, {-1, {0, 0, 0, 0}},   {1590, {0, 0, 0, 0}},
    };
    // clang-format on
    for (const auto& [entry, expected] : rows) {
        // Ids -1 and 1590 lie just outside the table and give a row of zeros, which differs from
        // the default row of entry 30 with its -1 fields.
        const TalkConditionRow row = talkConditionRow(entry);
        EXPECT_EQ(row.kind, expected.kind) << entry;
        EXPECT_EQ(row.a, expected.a) << entry;
        EXPECT_EQ(row.b, expected.b) << entry;
        EXPECT_EQ(row.c, expected.c) << entry;
    }
    // An id outside the table gives an empty speaker name, which can be compared like any other.
    EXPECT_EQ(std::string(talkEntrySpeaker(-1)), "");
    EXPECT_EQ(std::string(talkEntrySpeaker(1590)), "");
    // The floor talk of level 2 is entry 154's alone (the other floor row is for level 20).
    std::vector<int32_t> level2;
    // Scanning the whole table shows that no second row claims level 2, which a look at entry 154
    // alone would miss.
    for (int32_t entry = 0; entry < kTalkEntryCount; ++entry) {
        const TalkConditionRow row = talkConditionRow(entry);
        if (row.kind == 4 && row.a == 2) level2.push_back(entry);
    }
    EXPECT_EQ(level2, std::vector<int32_t>{154});
}

TEST(TalkConditionTable, ARowOfTheDefaultIsLoggedOnceWhenItDecides) {
    // That a row was already logged is remembered between calls, so the session is reset first;
    // otherwise an earlier test could have used up the one message.
    gameSessionReset();
    testing::internal::CaptureStderr();
    const TalkConditionContext context;
    const GameFlags flags;
    talkConditionPasses(context, 30, 0, -1, -1, flags);
    // The same question again must stay silent.
    talkConditionPasses(context, 30, 0, -1, -1, flags);
    talkConditionPasses(context, 30, 3, -1, -1, flags);  // another kind: the default does not decide
    talkConditionPasses(context, 29, 3, 0, 0, flags);    // a known row
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(test::countLines(log, "talk: condition row of entry 30 is not known; it takes the default (kind 0)"), 1);
    // This shorter prefix matches the message for any entry, so a total of 1 also shows that the
    // known row of entry 29 logged nothing.
    EXPECT_EQ(test::countLines(log, "talk: condition row"), 1);
    // Entry 29 is a room talk whose story always allows it.
    EXPECT_TRUE(talkConditionPasses(context, 29, 3, 0, 0, flags));
    // Later tests should get their own first message for entry 30.
    gameSessionReset();
}

}  // namespace
}  // namespace zimbrel::game
