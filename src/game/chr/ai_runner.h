// The enemy-AI byte-code runner that every character carries. The combat and
// character code read its flags (the two-bit mode picks an animation suffix),
// ask it to run its hit entry on a struck character, and the ACT commands write
// the action a spawned character plays first. The interpreter, the operand
// values and the navigation behind these fields live in game/ai.
#pragma once

#include <array>
#include <cstdint>

#include "alchemy/vec3.h"

namespace zimbrel::game {

struct Chr;

struct AiSeqRunner {
    // flags
    static constexpr uint32_t kFlag = 1u << 0;  // the byte code's flag (operand 0x1000007)
    static constexpr uint32_t kModeShift = 1;   // bits 1-2: the byte code's mode (operand 0x1000008)
    static constexpr uint32_t kModeMask = 3u << kModeShift;
    static constexpr uint32_t kSignal = 1u << 3;  // set by op 6; the hit entry reports it
    static constexpr uint32_t kLineVisible = 1u << 4;
    static constexpr uint32_t kSpawnedBySpawner = 1u << 8;
    static constexpr uint32_t kFarRoam = 1u << 28;
    static constexpr uint32_t kRoaming = 1u << 29;
    static constexpr uint32_t kCorridorStep = 1u << 30;
    static constexpr uint32_t kNextPointSet = 1u << 31;

    // Operand ids of the runner's own storage and of the derived values.
    static constexpr uint32_t kVar0 = 0xFFFFFF;
    static constexpr uint32_t kVarCount = 8;
    static constexpr uint32_t kIdFlag = 0x1000007;
    static constexpr uint32_t kIdMode = 0x1000008;

    // Indices of `cached`; the matching cacheBits bit is given with each.
    enum Cached : uint32_t {
        HpPercent = 0,       // bit 0x01
        OwnRoomType = 1,     // bit 0x02
        Distance = 2,        // bit 0x04, with FlatDistance
        FlatDistance = 3,    // bit 0x04
        HeightDiff = 4,      // bit 0x10
        Facing = 5,          // bit 0x20
        PlayerRoomType = 6,  // bit 0x40
        LineOfSight = 7,     // bit 0x80
    };

    // No target point: y at or below this.
    static constexpr float kNoTarget = -1000.0f;
    // A cleared next point has this x.
    static constexpr float kClearedX = 0.5f;

    Chr* chr = nullptr;  // the character that holds this runner; null: the runner does nothing
    uint32_t sequenceBase = 0;
    uint32_t entry = 0;  // where each tick's run starts; 0 = stopped
    uint32_t flags = 0;
    uint32_t randomValue = 0;
    std::array<uint32_t, kVarCount> vars{};
    uint32_t cacheBits = 0;
    std::array<uint32_t, 8> cached{};
    uint32_t losCountdown = 0;
    int32_t targetChrId = 0;  // the target character's id (the player), 0 none; see targetChr()
    alchemy::Vec3 targetPoint{0.0f, kNoTarget, 0.0f};
    alchemy::Vec3 nextPoint{kClearedX, 0.0f, 0.0f};
    alchemy::Vec3 routeGoal;
    std::array<char, 8> pendingAction{};  // not zero-terminated when 8 long
    bool faulted = false;                 // stopped for good: bad byte code (logged once) or the end of the data
    uint32_t steps = 0;                   // per-tick calls received, for traces and tests

    // Binds the runner to its character, draws its random value and picks the
    // character's sequence entry by tag (null: the runner stays stopped).
    void start(Chr* holder);
    // One run of the interpreter from `entry`; 1 when it ended at op 0 and did its after-step work.
    int32_t step(bool tick);
    // Runs the hit entry; true when the sequence handled the hit (it raised the signal).
    bool runHitEntry();
    // The value of an operand id (the entry for other code).
    uint32_t value(uint32_t id);
    uint32_t computeValue(uint32_t id);
    // Whether the segment from `from` along `v` is blocked, with a ray-cast answer kept for 16 ticks.
    bool lineBlocked(const alchemy::Vec3& from, const alchemy::Vec3& v);

    Chr* targetChr() const;
    void setTargetChr(const Chr* target);
    uint32_t mode() const { return (flags & kModeMask) >> kModeShift; }
    bool hasTarget() const { return targetChrId != 0 || targetPoint.y > kNoTarget; }
    void clearNextPoint() {
        nextPoint.x = kClearedX;
        flags &= ~kNextPointSet;
    }
    void setPendingAction(const char* name, size_t length);
};

}  // namespace zimbrel::game
