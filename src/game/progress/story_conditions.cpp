/*
 * Turns the story condition text into a table with one entry per talk id while the program is
 * compiled, then answers queries from it. StoryParser reads the text line by line and kStoryData
 * holds the result, so malformed text stops the build and no parsing is left for run time. A query
 * enters at progressTalkCondition, which finds the row for the id, and that row's block routine
 * evaluates the entry against the game flags. The only state written at run time is the log of
 * unknown ids already reported.
 */
#include "game/progress/story_conditions.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "game/shell/game_flags.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

// clang-format off
constexpr std::string_view kStoryText =
#include "game/progress/story_conditions.inc"
    ;
// clang-format on

constexpr int32_t kBlockSize = 20;
// 1600 / 20 gives 80 blocks, which with the closing row fills the 81 rows of
// ProgressConditionTable. The entry count must stay a multiple of twenty, or the ids left over
// would belong to no block.
constexpr int32_t kBlockCount = kStoryEntryCount / kBlockSize;
constexpr int32_t kLastBound = 1620;  // ids 1600..1619 reach a routine that answers false

// Entries that no line of the data names keep the kind Unknown and answer with unknownAnswer.
struct StoryData {
    std::array<StoryCondition, kStoryEntryCount> entries{};
    bool unknownAnswer = false;
};

// Not constexpr on purpose: reaching it while the data is compiled stops the build,
// and the compiler's message shows the text.
void storyDataError(const char* what) { logLine(what); }

// The carriage return counts as a blank, so text with CRLF line ends parses the same.
constexpr bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the data one line at a time; every malformed line is an error.
class StoryParser {
public:
    explicit constexpr StoryParser(std::string_view text) : text_(text) {}

    // A line "20..22 +5 (-7/-9)" gives ids 20, 21 and 22 the same condition: flag 5 set, and flag
    // 7 or flag 9 clear. The default line may stand anywhere, because its answer is kept apart
    // from the entries.
    constexpr StoryData parse() {
        StoryData data;
        bool haveDefault = false;
        while (pos_ < text_.size()) {
            // Without a further newline find returns npos, and min brings it back to the end of
            // the text. pos_ may then pass the end by one, which the loop condition catches before
            // the next substr.
            const size_t end = std::min(text_.find('\n', pos_), text_.size());
            std::string_view line = text_.substr(pos_, end - pos_);
            pos_ = end + 1;
            line = line.substr(0, std::min(line.find('#'), line.size()));
            std::string_view first = token(line);
            if (first.empty()) continue;
            if (first == "default") {
                const std::string_view answer = token(line);
                if (answer != "T" && answer != "F") storyDataError("story data: default is not T or F");
                if (!token(line).empty()) storyDataError("story data: text after the default");
                data.unknownAnswer = answer == "T";
                haveDefault = true;
                continue;
            }
            const auto [low, high] = idRange(first);
            const StoryCondition condition = conditionOf(line);
            for (int32_t id = low; id <= high; ++id) {
                // This finds overlaps because conditionOf never returns the kind Unknown, so an
                // entry of another kind was already filled by an earlier line or range.
                if (data.entries[id].kind != StoryCondition::Kind::Unknown)
                    storyDataError("story data: id given twice");
                data.entries[id] = condition;
            }
        }
        if (!haveDefault) storyDataError("story data: no default");
        return data;
    }

private:
    // Takes the next blank-separated word off the front of the line.
    static constexpr std::string_view token(std::string_view& line) {
        // A line with nothing but blanks left yields an empty word, which the callers take as the
        // end of the line.
        size_t i = 0;
        while (i < line.size() && isSpace(line[i])) ++i;
        size_t j = i;
        while (j < line.size() && !isSpace(line[j])) ++j;
        const std::string_view word = line.substr(i, j - i);
        line = line.substr(j);
        return word;
    }

    static constexpr int32_t number(std::string_view digits, int32_t limit) {
        // Five digits at most keep the value at 99999 or below, so the sum cannot overflow.
        if (digits.empty() || digits.size() > 5) storyDataError("story data: bad number");
        int32_t value = 0;
        for (char c : digits) {
            if (!isDigit(c)) storyDataError("story data: bad number");
            value = value * 10 + (c - '0');
        }
        // The limit is exclusive: with 1600 entries, id 1599 passes and 1600 is an error.
        if (value >= limit) storyDataError("story data: number out of range");
        return value;
    }

    // Both ends belong to the range: "40..59" gives 40 and 59, and a single "40" gives 40 twice.
    static constexpr std::pair<int32_t, int32_t> idRange(std::string_view word) {
        const size_t dots = word.find("..");
        if (dots == std::string_view::npos) {
            const int32_t id = number(word, kStoryEntryCount);
            return {id, id};
        }
        const int32_t low = number(word.substr(0, dots), kStoryEntryCount);
        const int32_t high = number(word.substr(dots + 2), kStoryEntryCount);
        if (high < low) storyDataError("story data: empty id range");
        return {low, high};
    }

    // "+n" or "-n".
    static constexpr StoryCondition::Test flagTest(std::string_view word) {
        if (word.size() < 2 || (word[0] != '+' && word[0] != '-')) storyDataError("story data: bad term");
        return {static_cast<uint16_t>(number(word.substr(1), static_cast<int32_t>(GameFlags::kFlagCount))),
                word[0] == '+'};
    }

    // "(+a/+b/...)", all of one sign.
    static constexpr StoryCondition::Group group(std::string_view word) {
        if (word.size() < 2 || word.back() != ')') storyDataError("story data: bad group");
        // For "(+3/+8)" the inner text is "+3/+8". The first round takes flag 3 and cuts the text
        // to "+8"; the second takes flag 8, finds no slash and ends. An empty piece, as in
        // "(+3/)", fails in flagTest.
        std::string_view inner = word.substr(1, word.size() - 2);
        StoryCondition::Group result;
        while (true) {
            const size_t slash = std::min(inner.find('/'), inner.size());
            const StoryCondition::Test test = flagTest(inner.substr(0, slash));
            // The first flag decides the sign of the group, and later ones must match it.
            if (result.count == 0) result.set = test.set;
            if (test.set != result.set) storyDataError("story data: group of mixed signs");
            if (result.count == StoryCondition::kMaxGroupFlags) storyDataError("story data: group too long");
            result.flags[result.count++] = test.flag;
            if (slash == inner.size()) break;
            inner = inner.substr(slash + 1);
        }
        if (result.count < 2) storyDataError("story data: group of one flag");
        return result;
    }

    static constexpr StoryCondition conditionOf(std::string_view line) {
        StoryCondition condition;
        condition.kind = StoryCondition::Kind::Flags;
        bool constant = false;
        for (std::string_view word = token(line); !word.empty(); word = token(line)) {
            if (word == "T" || word == "F") {
                constant = true;
                condition.kind = word == "T" ? StoryCondition::Kind::Always : StoryCondition::Kind::Never;
            } else if (word[0] == '(') {
                if (condition.groupCount == StoryCondition::kMaxGroups) storyDataError("story data: too many groups");
                condition.groups[condition.groupCount++] = group(word);
            } else {
                if (condition.testCount == StoryCondition::kMaxTests) storyDataError("story data: too many tests");
                condition.tests[condition.testCount++] = flagTest(word);
            }
        }
        const int terms = condition.testCount + condition.groupCount;
        if (constant && terms != 0) storyDataError("story data: T or F with other terms");
        // Without this check a bare id would become a Flags condition with no terms, which holds
        // for any state of the flags.
        if (!constant && terms == 0) storyDataError("story data: id without a condition");
        return condition;
    }

    std::string_view text_;
    size_t pos_ = 0;
};

// Being constexpr, this forces the whole parse into the build.
constexpr StoryData kStoryData = StoryParser(kStoryText).parse();

// The id must lie within 0..1599, since bitset::test throws beyond its size. The block routine
// checks the range before it calls this.
void logUnknownOnce(int32_t id) {
    auto& logged = storyConditionLog().logged;
    if (logged.test(static_cast<size_t>(id))) return;
    logged.set(static_cast<size_t>(id));
    logLine("progress: story condition of talk entry " + std::to_string(id) + " is not known; it answers " +
            (kStoryData.unknownAnswer ? "true" : "false"));
}

// One routine per block, so block 3 answers for ids 60..79 only. The range check also keeps the
// index inside the table when a routine is reached with an id from elsewhere.
template <int32_t Block>
bool storyBlockCondition(const GameFlags& flags, int32_t id) {
    if (id < Block * kBlockSize || id >= (Block + 1) * kBlockSize) return false;
    const StoryCondition& condition = kStoryData.entries[static_cast<size_t>(id)];
    // Unknown entries must be caught before holds, which would answer false whatever the default
    // says.
    if (condition.kind != StoryCondition::Kind::Unknown) return condition.holds(flags);
    logUnknownOnce(id);
    return kStoryData.unknownAnswer;
}

bool storyNever(const GameFlags&, int32_t) { return false; }

// The bounds come out as 20, 40 and so on to 1600, then 1620. They must stay ascending for the
// binary search in progressTalkCondition.
template <int32_t... Block>
constexpr ProgressConditionTable makeConditionTable(std::integer_sequence<int32_t, Block...>) {
    return {{{kBlockSize * (Block + 1), &storyBlockCondition<Block>}..., {kLastBound, &storyNever}}};
}

constexpr ProgressConditionTable kConditionTable =
    makeConditionTable(std::make_integer_sequence<int32_t, kBlockCount>{});

}  // namespace

bool StoryCondition::holds(const GameFlags& flags) const {
    switch (kind) {
        case Kind::Always: return true;
        case Kind::Never:
        case Kind::Unknown: return false;
        case Kind::Flags: break;
    }
    for (int i = 0; i < testCount; ++i) {
        // A test holds when the flag's state equals the wanted one, so "-7" fails as soon as flag
        // 7 is set.
        if (flags.test(tests[i].flag) != tests[i].set) return false;
    }
    for (int g = 0; g < groupCount; ++g) {
        const Group& group = groups[g];
        const auto* first = group.flags.begin();
        // One flag in the wanted state is enough for a group, but each group has to pass.
        const bool any =
            std::any_of(first, first + group.count, [&](uint16_t f) { return flags.test(f) == group.set; });
        if (!any) return false;
    }
    return true;
}

const ProgressConditionTable& progressConditionTable() { return kConditionTable; }

const StoryCondition& storyCondition(int32_t id) {
    // Static, because the function returns a reference that must outlive the call.
    static constexpr StoryCondition kUnknown{};
    if (id < 0 || id >= kStoryEntryCount) return kUnknown;
    return kStoryData.entries[static_cast<size_t>(id)];
}

bool storyUnknownAnswer() { return kStoryData.unknownAnswer; }

bool progressTalkCondition(const GameFlags& flags, int32_t id) {
    // The first row whose bound lies above the id.
    const auto row = std::upper_bound(kConditionTable.begin(), kConditionTable.end(), id,
                                      [](int32_t value, const ProgressConditionRow& r) { return value < r.bound; });
    // Id 19 finds the row with bound 20, and id 20 the one with bound 40. Negative ids land in the
    // first row, whose range check answers false; from 1620 on there is no row left.
    return row != kConditionTable.end() && row->routine(flags, id);
}

}  // namespace zimbrel::game
