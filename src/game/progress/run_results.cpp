/*
 * Decides which results a finished run has earned and turns the lowest marked one into lasting
 * flags. Marking reads the flags, the counters and the recorded kind of run end, and adds to the
 * marks already made during the run. The commit then picks one mark, empties the bank and recounts
 * the completions. Code that needs the marks, such as the ranking entry, has to run between the
 * two steps.
 */
#include "game/progress/run_results.h"

#include <algorithm>
#include <initializer_list>

#include "game/shell/game_flags.h"

namespace zimbrel::game {

namespace {

struct ResultFlag {
    uint32_t result;
    uint32_t flag;
};

// Results earned by their own flag alone.
constexpr ResultFlag kFlagResults[] = {{1126, 815}, {1129, 817}, {1130, 818}, {1131, 819}, {1132, 820}, {1133, 821},
                                       {1134, 822}, {1135, 823}, {1136, 824}, {1137, 825}, {1138, 826}, {1139, 827}};

constexpr uint32_t kCompletionOffset = 64;
constexpr uint32_t kCompletionFirst = 1155;
constexpr uint32_t kCompletionLast = 1218;
constexpr uint32_t kAllCompletedFlag = 1220;
constexpr uint32_t kNoResultFlag = 1254;
constexpr uint32_t kCompletionCounter = 18;
constexpr uint32_t kChallengeFlag = 1270;

bool allSet(const GameFlags& flags, std::initializer_list<uint32_t> ids) {
    return std::all_of(ids.begin(), ids.end(), [&](uint32_t id) { return flags.test(id); });
}

bool anySet(const GameFlags& flags, std::initializer_list<uint32_t> ids) {
    return std::any_of(ids.begin(), ids.end(), [&](uint32_t id) { return flags.test(id); });
}

// Both ends are included: 615 to 648 tests 34 flags.
bool allSetInRange(const GameFlags& flags, uint32_t first, uint32_t last) {
    for (uint32_t id = first; id <= last; ++id) {
        if (!flags.test(id)) return false;
    }
    return true;
}

void markEndOfRunKind(GameFlags& flags, const GameCounters& counters, const RunEndState& end) {
    if (end.died) {
        // A death takes back these marks if the run had gained them earlier, and the return below
        // skips the rules for survived runs.
        for (uint32_t r : {1103u, 1119u, 1114u, 1127u}) flags.clearRunResult(r);
        if (allSet(flags, {kChallengeFlag, 1005, 28})) flags.setRunResult(1125);
        if (flags.test(109)) flags.setRunResult(1140);
        return;
    }
    // Uses the value of flag 5 recorded at the run end, not its present one. Without it, or
    // without the challenge flag, a survived run earns nothing in this function.
    const bool challengeAfterFlag5 = flags.test(kChallengeFlag) && end.flag5AtEnd == 1;
    if (end.triggerEnding && challengeAfterFlag5 && allSet(flags, {104, 111})) flags.setRunResult(1144);
    if (!challengeAfterFlag5) return;
    if (counters.words[4] == 0) flags.setRunResult(1111);
    if (flags.test(816)) flags.setRunResult(1128);
    if (flags.test(113)) flags.setRunResult(1143);
    if (flags.test(105)) flags.setRunResult(1145);
}

}  // namespace

void progressMarkRunResults() {
    GameFlags& flags = GameFlags::instance();
    const GameCounters& counters = GameCounters::instance();
    markEndOfRunKind(flags, counters, runEndState());
    for (const ResultFlag& pair : kFlagResults) {
        if (flags.test(pair.flag)) flags.setRunResult(pair.result);
    }
    if (allSet(flags, {kChallengeFlag, 958, 959, 962, 964})) flags.setRunResult(1107);
    if (counters.isAtMax(26)) flags.setRunResult(1108);
    if (flags.test(1245)) flags.setRunResult(1109);
    if (flags.test(71)) flags.setRunResult(1110);
    if (flags.test(812)) flags.setRunResult(1112);
    if (allSetInRange(flags, 615, 648)) flags.setRunResult(1121);
    if (allSet(flags, {1678, 1615, 1632}) && anySet(flags, {1790, 1794, 1812, 1834, 1835})) {
        flags.setRunResult(1146);
    }
    if (flags.test(51)) flags.setRunResult(1147);
    if (allSet(flags, {3012, 3019}) && anySet(flags, {2177, 3028})) flags.setRunResult(1150);
    if (anySet(flags, {1276, 1291})) flags.setRunResult(1151);
    // Marked unconditionally: as the highest id it is chosen when the run has no other mark.
    flags.setRunResult(GameFlags::kRunResultLast);
    flags.set(1219);
}

void progressCommitRunResult() {
    GameFlags& flags = GameFlags::instance();
    GameCounters& counters = GameCounters::instance();
    // Read before the bank is cleared; 0 means that nothing was marked.
    const uint32_t result = flags.firstRunResult();
    flags.clearRunResults();
    if (result != 0) {
        flags.clear(kNoResultFlag);
        flags.set(result);
        // Result 1120 also sets completion flag 1184; the 64 results map onto 1155..1218.
        flags.set(result + kCompletionOffset);
    } else {
        flags.set(kNoResultFlag);
    }
    // Counted afresh from the flags, so earning the same result twice does not raise the number.
    counters.words[kCompletionCounter] = 0;
    for (uint32_t id = kCompletionFirst; id <= kCompletionLast; ++id) {
        if (flags.test(id)) counters.add(kCompletionCounter, 1);
    }
    if (allSetInRange(flags, kCompletionFirst, kCompletionLast)) flags.set(kAllCompletedFlag);
}

}  // namespace zimbrel::game
