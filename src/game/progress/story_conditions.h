// Whether the story allows a talk entry now: one fixed condition over the game
// flags per entry id 0..1599, the last test the talk system makes of an entry.
// The conditions are data (story_conditions.inc); a dispatch table of 81 rows
// hands each id to the routine of its block of twenty ids. Entries without a
// known condition answer the data's default and are logged once each.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

namespace zimbrel::game {

class GameFlags;

inline constexpr int32_t kStoryEntryCount = 1600;

// Single flag tests that must all hold, and up to two groups of one sign of
// which at least one flag each must hold; or a constant answer.
struct StoryCondition {
    enum class Kind : uint8_t { Unknown, Always, Never, Flags };
    static constexpr int kMaxTests = 14;
    static constexpr int kMaxGroups = 2;
    static constexpr int kMaxGroupFlags = 8;

    struct Test {
        uint16_t flag = 0;
        bool set = false;
    };
    struct Group {
        bool set = false;
        uint8_t count = 0;
        std::array<uint16_t, kMaxGroupFlags> flags{};
    };

    Kind kind = Kind::Unknown;
    uint8_t testCount = 0;
    uint8_t groupCount = 0;
    std::array<Test, kMaxTests> tests{};
    std::array<Group, kMaxGroups> groups{};

    // Unknown answers false here; the dispatch gives such entries the default.
    bool holds(const GameFlags& flags) const;
};

struct ProgressConditionRow {
    int32_t bound;  // exclusive upper id
    bool (*routine)(const GameFlags& flags, int32_t id);
};
using ProgressConditionTable = std::array<ProgressConditionRow, 81>;

const ProgressConditionTable& progressConditionTable();

// The condition the data gives entry id; Unknown outside 0..1599 or without a line.
const StoryCondition& storyCondition(int32_t id);
// What entries without a known condition answer.
bool storyUnknownAnswer();

// The entries whose unknown condition was already logged.
struct StoryConditionLog {
    std::bitset<kStoryEntryCount> logged;
};

// True when the story allows entry id; ids outside 0..1599 answer false.
bool progressTalkCondition(const GameFlags& flags, int32_t id);

StoryConditionLog& storyConditionLog();

}  // namespace zimbrel::game
