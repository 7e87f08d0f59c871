/*
 * Keeps the game's flags as a bit array and its counters as words, and lets each drive the other.
 * Setting a flag can raise a counter, call a hook or mark a run result; raising a counter can set
 * milestone flags and mark a run result at its maximum. Run results are flags too, stored at a
 * fixed offset and written without those side effects. The group resets take a mask and clear or
 * derive flags in a fixed order, since later steps set flags that earlier ones clear.
 */
#include "game/shell/game_flags.h"

#include <algorithm>
#include <initializer_list>

#include "platform/log.h"

namespace zimbrel::game {

namespace {

// Inclusive id ranges; a single id is a range of one.
struct IdRange {
    uint32_t low;
    uint32_t high;
};

constexpr uint32_t kNewGameFlags[] = {926, 927, 928, 950, 951, 655, 678, 88, 728, 3083};
constexpr uint32_t kResetSet[] = {91, 92, 93, 100, 94, 95};
// For these a set flag r + 64 blocks the mark. Those flags lie in 1171 to 1215, inside the kept
// range 1155 to 1218, so the block outlives clearExceptKept.
constexpr uint32_t kGuardedRunResults[] = {1107, 1108, 1109, 1110, 1112, 1121, 1146, 1147, 1150, 1151};
// Flags 2645..2946 count into counter 17.
constexpr IdRange kCounted17Flags{2645, 2946};
// The completion mark: all five set marks run result 1117.
constexpr uint32_t kCompletionFlags[] = {5, 1270, 813, 760, 814};
constexpr uint32_t kCompletionRunResult = 1117;
// Flags whose any-set opens the progress gate (and marks flag 3665 from counter 22).
constexpr IdRange kProgressGateFlags[] = {{757, 759}, {919, 925}};

struct ValueFlag {
    uint32_t value;
    uint32_t flag;
};
constexpr ValueFlag kCounter1Milestones[] = {{2, 976}, {3, 977}, {4, 978}, {5, 979}, {8, 980}};
constexpr ValueFlag kCounter17Milestones[] = {{20, 1236},  {40, 1237},  {60, 1238},  {80, 1239},  {100, 1240},
                                              {120, 1241}, {140, 1242}, {160, 1243}, {180, 1244}, {200, 1245},
                                              {220, 1246}, {250, 1247}, {295, 1248}};
// One value may appear twice: level 310 sets both 287 and 747. Flags 280 to 287 are also the
// sources the ranks are picked from.
constexpr ValueFlag kLevelExact[] = {{10, 280},  {25, 281},  {50, 282},  {100, 283}, {150, 284},
                                     {175, 285}, {200, 286}, {310, 287}, {7, 742},   {300, 743},
                                     {305, 744}, {308, 745}, {309, 746}, {310, 747}, {40, 749}};
struct RangeFlag {
    uint32_t low;
    uint32_t high;
    uint32_t flag;
};
// Ranges overlap on purpose of the lookup, which sets every match: level 50 sets 741 and 752.
constexpr RangeFlag kLevelRanges[] = {
    {1, 19, 737},  {20, 29, 738},   {30, 39, 739},   {40, 49, 740},   {50, 50, 741},   {10, 10, 750},  {25, 25, 751},
    {50, 50, 752}, {100, 100, 753}, {150, 150, 754}, {175, 175, 755}, {200, 200, 756}, {9, 9, 830},    {24, 24, 831},
    {49, 49, 832}, {99, 99, 833},   {149, 149, 834}, {174, 174, 835}, {199, 199, 836}, {309, 309, 837}};
// Exactly the flags that kLevelRanges can set; the flags of kLevelExact are not among them and
// stay set when the level changes.
constexpr IdRange kLevelClearedFlags[] = {{737, 741}, {750, 756}, {830, 837}};
constexpr IdRange kRankFlags{729, 736};
// {source, rank}; the group reset adds {0, 728}, where source 0 always matches.
struct RankPair {
    uint32_t source;
    uint32_t rank;
};
// Ordered from the highest source down, because the first match wins.
constexpr RankPair kRankPairs[] = {{287, 736}, {286, 735}, {285, 734}, {284, 733}, {283, 732},
                                   {282, 731}, {281, 730}, {280, 729}, {0, 728}};
// Leaves out the last pair, so a level without any source flag gets no rank at all.
constexpr size_t kRankPairsOfLevel = 8;

// Holds the level flags of counter 16 and the milestones of counter 17, whose counters are in
// kCounterKeepList, so flags and counts survive together.
constexpr IdRange kFlagKeepList[] = {{280, 287},   {300, 361},   {365, 365},   {369, 387},   {391, 403},   {407, 409},
                                     {413, 416},   {420, 446},   {450, 474},   {478, 499},   {503, 530},   {534, 559},
                                     {563, 585},   {589, 611},   {615, 648},   {655, 678},   {725, 727},   {729, 747},
                                     {749, 756},   {830, 837},   {926, 952},   {1155, 1218}, {1236, 1248}, {2645, 2651},
                                     {2654, 2661}, {2664, 2946}, {3083, 3115}, {3186, 3500}, {3800, 3830}};
constexpr uint32_t kCounterKeepList[] = {16, 17, 18};

// Flag lists of the group reset.
constexpr IdRange kListA[] = {{728, 736}};
constexpr IdRange kListB[] = {
    {43, 43},     {46, 46},     {48, 48},     {58, 58},     {72, 72},     {83, 83},     {101, 101},   {103, 113},
    {117, 118},   {122, 122},   {168, 170},   {195, 195},   {198, 200},   {207, 207},   {211, 212},   {214, 214},
    {216, 216},   {218, 218},   {225, 225},   {227, 227},   {234, 234},   {240, 240},   {247, 247},   {256, 256},
    {258, 258},   {269, 269},   {271, 271},   {274, 274},   {276, 276},   {288, 288},   {297, 298},   {651, 654},
    {708, 724},   {748, 748},   {757, 759},   {786, 789},   {813, 828},   {919, 925},   {971, 974},   {1011, 1011},
    {1014, 1014}, {1027, 1030}, {1033, 1033}, {1039, 1039}, {1270, 1270}, {3082, 3082}, {3184, 3184}, {3501, 3696}};
constexpr IdRange kFullResetBank[] = {{3700, 3760}};
constexpr IdRange kListC[] = {{84, 84}, {231, 231}, {262, 263}, {765, 785}, {790, 797}, {982, 1005}, {1007, 1008}};
constexpr IdRange kListD[] = {{96, 96}, {294, 294}, {1015, 1017}};
constexpr IdRange kListE[] = {{1035, 1038}};
constexpr IdRange kListF[] = {{292, 293}, {1034, 1034}};
constexpr IdRange kListG[] = {{39, 42}};
constexpr IdRange kListH[] = {{52, 57}, {60, 60}, {63, 63}, {66, 66}, {69, 69}, {1010, 1010}, {1013, 1013}};

// The counter table: kind, maximum and the run result marked at the maximum.
struct CounterRow {
    uint8_t kind;
    uint32_t maximum;
    uint32_t runResult;
};
constexpr CounterRow kCounterTable[GameCounters::kCounterCount] = {
    {0, 0, 0},       {1, 9999, 0},   {0, 100, 0},    {0, 20, 1115},  {0, 9999, 0},   {2, 20, 1113},  {0, 6, 1148},
    {2, 100, 1105},  {4, 300, 1118}, {2, 100, 1104}, {2, 100, 1124}, {4, 100, 1116}, {0, 50, 1106},  {0, 5, 1098},
    {4, 5000, 1103}, {0, 50, 1100},  {0, 312, 0},    {0, 295, 0},    {0, 64, 0},     {0, 13, 0},     {0, 5, 0},
    {0, 5, 0},       {3, 999, 0},    {4, 10, 1123},  {4, 30, 1122},  {0, 10, 0},     {1, 100, 1108}, {0, 10, 1142}};

// Counter groups of the reset: the mask bits that select them, and their counters.
struct CounterGroup {
    uint32_t mask;
    std::initializer_list<uint32_t> counters;
};
// A group is selected when it shares any bit with the mask, so several can match. Mask 0x80 zeroes
// counters 7, 8, 9, 14, 21, 22, 24 and 25.
const CounterGroup kCounterGroups[] = {
    {0x7000, {2, 3, 4, 5, 10, 11, 12, 13, 15, 20, 23, 27}},
    {0x17000, {6}},
    {0x7080, {7, 8, 9, 14}},
    {0x5000, {19}},
    {0x7081, {21}},
    {0x10081, {22, 24}},
    {0x81, {25}},
};
constexpr uint32_t kProbeGroupMask = 0x10081;
constexpr uint32_t kProbeRunResult = 1114;

constexpr uint32_t kNoFloor = 0xFFFFFFFFu;

bool inRanges(const IdRange* ranges, size_t count, uint32_t id) {
    for (size_t i = 0; i < count; ++i) {
        if (id >= ranges[i].low && id <= ranges[i].high) return true;
    }
    return false;
}

template <size_t N>
bool inRanges(const IdRange (&ranges)[N], uint32_t id) {
    return inRanges(ranges, N, id);
}

template <size_t N>
void clearRanges(GameFlags& flags, const IdRange (&ranges)[N]) {
    for (const IdRange& range : ranges) {
        for (uint32_t id = range.low; id <= range.high; ++id) flags.clear(id);
    }
}

template <size_t N>
bool anySet(const GameFlags& flags, const IdRange (&ranges)[N]) {
    for (const IdRange& range : ranges) {
        for (uint32_t id = range.low; id <= range.high; ++id) {
            if (flags.test(id)) return true;
        }
    }
    return false;
}

// The current floor as the counter kinds see it: unsigned, all ones without a hook.
uint32_t currentFloorWord() {
    GameFlagHooks& hooks = GameFlagHooks::instance();
    return hooks.currentFloor ? static_cast<uint32_t>(hooks.currentFloor()) : kNoFloor;
}

// Decides whether a counter of this kind may count now; kinds 0 and 1 do not ask for the floor.
// Without a floor hook the word is all ones, which is outside 99 to 299, so kinds 2 and 4 refuse
// while kind 3 counts.
bool kindCounts(uint8_t kind) {
    bool inDungeon = false;
    uint32_t floor = 0;
    if (kind >= 2) {
        floor = currentFloorWord();
        inDungeon = floor >= 99 && floor <= 299;
    }
    const bool story = GameFlags::instance().test(5);
    switch (kind) {
        case 0: return true;
        case 1: return story;
        case 2: return inDungeon;
        case 3: return !(floor >= 91 && floor <= 96) && floor != 99;
        case 4: return story && inDungeon;
        default: return false;
    }
}

// The copy goes through set, so the side effects of the target id run when the source is set.
void copyBit(GameFlags& flags, uint32_t to, uint32_t from) {
    flags.clear(to);
    if (flags.test(from)) flags.set(to);
}

void setFirstRank(GameFlags& flags, size_t pairCount) {
    for (size_t i = 0; i < pairCount; ++i) {
        const RankPair& pair = kRankPairs[i];
        if (pair.source == 0 || flags.test(pair.source)) {
            flags.set(pair.rank);
            return;
        }
    }
}

// Derives the flags that carry over before clearing the lists. The rank group is emptied first, so
// that exactly one of 728 to 736 is set afterwards, with 728 as the fallback.
void fullReset(GameFlags& flags) {
    copyBit(flags, 1031, 1828);
    copyBit(flags, 1032, 2155);
    if (flags.test(7) || flags.test(967)) flags.set(8);
    // Advances one stage per full reset while flag 10 is clear: with flag 11 set, the first reset
    // sets 238, the second 239 and the third 12.
    if (!flags.test(10)) {
        if (flags.test(239)) {
            flags.set(12);
        } else if (flags.test(11)) {
            flags.set(flags.test(238) ? 239 : 238);
        }
    }
    if (flags.test(13)) flags.set(14);
    if (flags.test(210)) {
        flags.set(650);
    } else if (flags.test(209)) {
        flags.set(649);
    }
    if (flags.test(244)) flags.set(245);
    if (flags.test(253)) flags.set(254);
    clearRanges(flags, kListA);
    setFirstRank(flags, std::size(kRankPairs));
    if (flags.test(30)) {
        for (uint32_t id : {1255u, 1256u, 1257u, 1258u, 1259u, 1260u, 1269u}) flags.set(id);
    }
    clearRanges(flags, kListB);
    clearRanges(flags, kFullResetBank);
}

}  // namespace

// --- Flags ---------------------------------------------------------------------

bool GameFlags::test(uint32_t id) const { return id < kFlagCount && (words[id / 32] >> (id % 32)) & 1u; }

// The bare write. Run results use it so that marking one does not start the side effects of set.
void GameFlags::setBit(uint32_t id) {
    if (id < kFlagCount) words[id / 32] |= 1u << (id % 32);
}

// Writes the bit first, because the checks that follow read the flags with this one included. It
// can call itself through counter milestones, but those flags lie outside the counted range, so
// the chain ends.
void GameFlags::set(uint32_t id) {
    setBit(id);
    if (id == 2061 || id == 2063 || id == 2064) {
        GameFlagHooks& hooks = GameFlagHooks::instance();
        const int32_t bit = id == 2061 ? 4 : id == 2063 ? 32 : 16;
        if (hooks.playerStatus) {
            hooks.playerStatus(bit);
        } else if (!hooks.playerStatusMissingLogged) {
            hooks.playerStatusMissingLogged = true;
            logLine("flags: FUN_00138850 player status hook not installed");
        }
    } else if ((id == 966 || id == 6) && test(6) && test(966)) {
        set(967);
    }
    if (id >= kCounted17Flags.low && id <= kCounted17Flags.high) GameCounters::instance().add(17, 1);
    // Tested after every set, whatever the id, so the order in which the five flags arrive does
    // not matter.
    if (std::all_of(std::begin(kCompletionFlags), std::end(kCompletionFlags), [this](uint32_t f) { return test(f); })) {
        setRunResult(kCompletionRunResult);
    }
}

// Undoes only the bit: counters raised and flags derived by set stay as they are.
void GameFlags::clear(uint32_t id) {
    if (id < kFlagCount) words[id / 32] &= ~(1u << (id % 32));
}

void GameFlags::clearAll() { words.fill(0); }

void GameFlags::newGameDefaults() {
    clearAll();
    // Goes through set after the wipe, so the side effects see only the defaults set so far.
    for (uint32_t id : kNewGameFlags) set(id);
}

void GameFlags::clearResetSet() {
    for (uint32_t id : kResetSet) clear(id);
}

void GameFlags::setRunResult(uint32_t r) {
    const bool guarded =
        std::find(std::begin(kGuardedRunResults), std::end(kGuardedRunResults), r) != std::end(kGuardedRunResults);
    if (guarded && test(r + 64)) return;
    // Ids near the top of the unsigned range wrap below 4000 when offset: refuse them.
    if (r < kFlagCount) setBit(r + kRunResultBankOffset);
}

void GameFlags::clearRunResult(uint32_t r) {
    if (r < kFlagCount) clear(r + kRunResultBankOffset);
}

// Returns the lowest marked id, not the one marked first in time; 0 means none.
uint32_t GameFlags::firstRunResult() const {
    for (uint32_t r = kRunResultFirst; r <= kRunResultLast; ++r) {
        if (test(r + kRunResultBankOffset)) return r;
    }
    return 0;
}

void GameFlags::clearRunResults() {
    for (uint32_t r = kRunResultFirst; r <= kRunResultLast; ++r) {
        // Both the plain flag of the same id and the mark in the offset bank go.
        clear(r);
        clear(r + kRunResultBankOffset);
    }
}

// Each step runs when the mask shares any bit with its own. The sets of 43, 48, 58, 1011 and 1014
// must follow the full reset, because kListB clears all of them.
void GameFlags::resetGroups(uint32_t mask) {
    // Step 9 looks at flags 919..925 as they were on entry: the full reset clears them.
    const uint32_t enteredWord28 = words[28];
    // Valid only for ids 896 to 927, the bits of word 28: flag 919 is bit 23.
    auto entered = [enteredWord28](uint32_t id) { return (enteredWord28 >> (id - 28 * 32)) & 1u; };

    if (mask & 0x1) fullReset(*this);
    if (mask & 0x10001) clearRanges(*this, kListC);
    if (mask & 0x7001) clearRanges(*this, kListD);
    if (mask & 0x3001) clearRanges(*this, kListE);
    if (mask & 0x5001) clearRanges(*this, kListF);
    if (mask & 0x80) clearResetSet();
    if ((mask & 0x2) && test(86)) set(43);
    if (mask & 0x8) set(48);
    if (mask & 0x10) {
        // The lowest flag decides: 919 sets 58, any of 920 to 923 sets nothing, and only then do
        // 924 and 925 pick 1011 or 1014.
        if (entered(919)) {
            set(58);
        } else if (!entered(920) && !entered(921) && !entered(922) && !entered(923)) {
            if (entered(924)) {
                set(1011);
            } else if (entered(925)) {
                set(1014);
            }
        }
    }
    if (mask & 0x7002) clearRanges(*this, kListG);
    if (mask & 0x5002) clearRanges(*this, kListH);
    if (mask & 0x100a) clear(89);
    if (mask & 0x5000) clear(1006);
    if (mask & 0x7000) {
        clear(799);
        clear(800);
    }
}

void GameFlags::clearExceptKept() {
    for (uint32_t id = 0; id < kFlagCount; ++id) {
        if (!inRanges(kFlagKeepList, id)) clear(id);
    }
}

bool flagsProgressGate() {
    // Floor 91 keeps the gate shut whatever the flags say.
    if (currentFloorWord() == 91) return false;
    return anySet(GameFlags::instance(), kProgressGateFlags);
}

// --- Counters --------------------------------------------------------------------

uint32_t GameCounters::maximum(uint32_t id) { return id < kCounterCount ? kCounterTable[id].maximum : 0; }

bool GameCounters::isAtMax(uint32_t id) const { return id < kCounterCount && words[id] == kCounterTable[id].maximum; }

// A refused id or kind changes nothing. Otherwise the count is clamped first and the id's own rule
// then sees the clamped value.
void GameCounters::add(uint32_t id, uint32_t amount) {
    if (id >= kCounterCount) {
        logLine("counters: id outside table 0x496b50 ignored");
        return;
    }
    const CounterRow& row = kCounterTable[id];
    if (!kindCounts(row.kind)) return;
    uint32_t& counter = words[id];
    counter += amount;  // wraps modulo 2^32 before the clamp, as the game's arithmetic does
    GameFlags& flags = GameFlags::instance();
    // Counter 3 at 19 plus 3 gives 22, is cut to 20 and marks run result 1115. Further adds at the
    // maximum ask for the mark again.
    if (counter >= row.maximum) {
        counter = row.maximum;
        if (row.runResult != 0) flags.setRunResult(row.runResult);
    }
    switch (id) {
        case 1:
            for (const ValueFlag& m : kCounter1Milestones) {
                if (counter == m.value) flags.set(m.flag);
            }
            break;
        case 2:
            if (!flags.test(5) && counter == 100) flags.set(224);
            break;
        case 4:
            if (flags.test(5)) flags.set(981);
            break;
        case 6:
            // Marked at 3 already, while the table's own result 1148 waits for the maximum of 6.
            if (counter >= 3) flags.setRunResult(1149);
            break;
        case 16: recomputeLevel(); break;
        case 17:
            for (const ValueFlag& m : kCounter17Milestones) {
                // Only an exact value counts. GameFlags::set adds one at a time and so meets each
                // milestone on the way up.
                if (counter == m.value) flags.set(m.flag);
            }
            break;
        case 19:
            if (flags.test(5) && counter == 5) flags.set(1006);
            break;
        case 21:
            if (counter == 4) flags.set(294);
            break;
        case 22:
            // Counts 1 to 8 select flags 790 to 797, the same range that kListC clears.
            if (counter < 9) flags.set(789 + counter);
            if (flagsProgressGate()) flags.set(3665);
            break;
        default: break;
    }
}

// The item-kind level of counter 16 picks its exact, range and rank flags.
void GameCounters::recomputeLevel() {
    // The exact flags come first because the rank is read from them. Level 50 sets 282, then 741
    // and 752 from the ranges, and rank 731 unless a source above 282 was set earlier.
    const uint32_t v = words[16];
    GameFlags& flags = GameFlags::instance();
    for (const ValueFlag& exact : kLevelExact) {
        if (v == exact.value) flags.set(exact.flag);
    }
    clearRanges(flags, kLevelClearedFlags);
    for (const RangeFlag& range : kLevelRanges) {
        if (v >= range.low && v <= range.high) flags.set(range.flag);
    }
    for (uint32_t id = kRankFlags.low; id <= kRankFlags.high; ++id) flags.clear(id);
    setFirstRank(flags, kRankPairsOfLevel);
}

void GameCounters::resetGroups(uint32_t mask) {
    for (const CounterGroup& group : kCounterGroups) {
        if (!(mask & group.mask)) continue;
        // Written directly, so no milestone, level or run result is worked out again.
        for (uint32_t id : group.counters) words[id] = 0;
    }
    if (!(mask & kProbeGroupMask)) return;
    GameFlagHooks& hooks = GameFlagHooks::instance();
    if (!hooks.probe) return;
    int32_t count = 0;
    bool found = false;
    hooks.probe(&count, &found);
    // Needs both a non-zero count and a find from the probe; with either missing, result 1114
    // keeps its state.
    if (count != 0 && found) GameFlags::instance().clearRunResult(kProbeRunResult);
}

void GameCounters::clearExceptKept() {
    for (uint32_t i = 0; i < kWordCount; ++i) {
        if (std::find(std::begin(kCounterKeepList), std::end(kCounterKeepList), i) == std::end(kCounterKeepList)) {
            words[i] = 0;
        }
    }
}

void GameCounters::copy(GameCounters& dst, const GameCounters& src) {
    dst.words = src.words;
    // Caps the table's counters after the whole array is copied; no flags or run results are
    // touched, even for a counter at its maximum.
    for (uint32_t id = 0; id < kCounterCount; ++id) dst.words[id] = std::min(dst.words[id], kCounterTable[id].maximum);
}

}  // namespace zimbrel::game
