// The game rules' shared state: 4000 numbered yes/no flags and 28 governed
// counters that saturate at a maximum and may mark a run result there. Some flag
// and counter changes have side effects (milestones, the item-kind level, the
// completion mark); the group resets run between runs and floors.
//
// Ids are unsigned: flag ids of 4000 and above and counter ids above 27 (a
// negative id converted included) lie outside the tables and change nothing.
#pragma once

#include <array>
#include <cstdint>

namespace zimbrel::game {

class GameFlags {
public:
    static constexpr uint32_t kFlagCount = 4000;
    static constexpr uint32_t kWordCount = kFlagCount / 32;
    // Run results 1091..1154 live in the bank of flags 3900..3963.
    static constexpr uint32_t kRunResultFirst = 1091;
    static constexpr uint32_t kRunResultLast = 1154;
    static constexpr uint32_t kRunResultBankOffset = 2809;

    static GameFlags& instance();

    bool test(uint32_t id) const;
    // Sets the flag, then runs the side effects of particular ids.
    void set(uint32_t id);
    void clear(uint32_t id);
    void clearAll();
    // All clear, then the ten flags a new game starts with (with their side effects).
    void newGameDefaults();
    void clearResetSet();
    // Marks run result r, unless r is guarded and its completion flag r + 64 is set.
    void setRunResult(uint32_t r);
    void clearRunResult(uint32_t r);
    // The lowest marked run result, 0 when none is.
    uint32_t firstRunResult() const;
    void clearRunResults();
    void resetGroups(uint32_t mask);
    // Clears every flag that is not kept across a new game from a cleared save.
    void clearExceptKept();
    static void copy(GameFlags& dst, const GameFlags& src) { dst.words = src.words; }

    std::array<uint32_t, kWordCount> words{};

private:
    void setBit(uint32_t id);
};

class GameCounters {
public:
    static constexpr uint32_t kCounterCount = 28;
    static constexpr uint32_t kWordCount = 51;

    static GameCounters& instance();

    // The counter's maximum, 0 for ids outside the table.
    static uint32_t maximum(uint32_t id);

    // Adds under the counter's kind rule, clamps at the maximum, marks the
    // counter's run result there and runs the counter's follow-ups.
    void add(uint32_t id, uint32_t amount);
    bool isAtMax(uint32_t id) const;
    void clearAll() { words.fill(0); }
    void resetGroups(uint32_t mask);
    // Clears every word but counters 16, 17 and 18.
    void clearExceptKept();
    // Copies all 51 words; a governed counter above its maximum (a block read from
    // a save file) comes in clamped to the maximum.
    static void copy(GameCounters& dst, const GameCounters& src);

    std::array<uint32_t, kWordCount> words{};

private:
    void recomputeLevel();
};

// What the flag and counter code asks of the game; each slot may be empty.
struct GameFlagHooks {
    static GameFlagHooks& instance();

    int32_t (*currentFloor)() = nullptr;
    // Told the status bit (4, 32 or 16) of a player-status flag that was set.
    void (*playerStatus)(int32_t bit) = nullptr;
    // The counter group reset's question about live characters of one class.
    void (*probe)(int32_t* count, bool* found) = nullptr;

    // The missing player-status hook is reported once per process.
    bool playerStatusMissingLogged = false;
};

// False on floor 91; otherwise true when one of flags 757..759 or 919..925 is set.
bool flagsProgressGate();

}  // namespace zimbrel::game
