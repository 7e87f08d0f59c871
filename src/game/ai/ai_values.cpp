// The operand values of the AI byte code: the runner's own storage and what it
// knows of itself, the player and the floor. The costly ones are computed once
// per tick and kept in the runner's cache.
#include <cmath>

#include "game/ai/ai_seq.h"
#include "game/chr/chr.h"
#include "game/chr/enemy_kinds.h"
#include "game/floor/dungeon.h"

namespace zimbrel::game {

namespace {

using alchemy::Vec3;

// Stands in for a distance, height or facing that cannot be computed, and for the room type of a
// character outside a room. As a large unsigned number it makes "farther than" tests pass.
constexpr uint32_t kNoPlayer = 0xFFFF;
// Differs from kNoPlayer so that comparing the two room types does not report a match when neither
// character is in a room.
constexpr uint32_t kNoPlayerRoom = 0xFFFE;

// The two status groups must stay consecutive, nine ids each, because computeValue turns an id
// into a table index by subtracting the first of its group.
enum Id : uint32_t {
    RandomValue = 0x1000009,
    HpPercentId = 0x100000A,
    OwnRoomTypeId = 0x100000B,
    DistanceId = 0x100000C,
    FlatDistanceId = 0x100000D,
    HeightDiffId = 0x100000E,
    PlayerAboveId = 0x100000F,
    FacingId = 0x1000010,
    PlayerRoomTypeId = 0x1000011,
    LineOfSightId = 0x1000012,
    PlayerInAt05Id = 0x1000013,
    TickCountId = 0x1000014,
    HoldsItemId = 0x1000015,
    TargetKindId = 0x1000016,
    RoamingEnemiesId = 0x100001B,
    LiveKindsId = 0x100001C,
    SelfStatus0 = 0x100001D,
    SelfStatus16 = 0x1000023,
    SelfStatus18 = 0x1000024,
    SelfStatus13 = 0x1000025,
    PlayerStatus0 = 0x1000026,
    PlayerStatus16 = 0x100002C,
    PlayerStatus18 = 0x100002D,
    PlayerStatus13 = 0x100002E,
};

// The half is added before the sign is dropped: 7.2 gives 7, and -7.2 gives 6.
uint32_t round(float x) { return floatToUint(std::fabs(x + 0.5f)); }

// Byte 0 of the record of the room the character stands in, or `none`.
uint32_t roomType(const Chr* chr, uint32_t none) {
    const Dungeon* dungeon = currentDungeon();
    if (chr == nullptr || chr->cell == nullptr || dungeon == nullptr) return none;
    const uint32_t word = *chr->cell;
    // Corridors and other cells outside rooms report the fallback, as does a missing character,
    // cell or dungeon.
    if (aicell::cellClass(word) != aicell::kClassRoom) return none;
    const uint32_t room = aicell::cellRoom(word);
    return static_cast<int32_t>(room) < dungeon->roomCount ? dungeon->rooms[room].id : none;
}

uint32_t statusBit(const Chr* chr, uint32_t bit) {
    return chr != nullptr && (chr->status.statusBits & (1u << bit)) != 0 ? 1 : 0;
}

// The status bits ids 0..8 of one character name: bits 0..5, 16, 18, 13.
uint32_t statusOf(const Chr* chr, uint32_t index) {
    static constexpr uint32_t kBits[] = {0, 1, 2, 3, 4, 5, 16, 18, 13};
    return statusBit(chr, kBits[index]);
}

uint32_t hpPercent(const Chr& self) {
    const int32_t hp = self.status.hp;
    const int32_t maxHp = self.status.maxHp;
    // The product is 64 bits wide so that large HP values do not overflow. A living character does
    // not read as 0: 3 of 1000 HP divides to 0 and is reported as 1.
    const int32_t quotient = maxHp != 0 ? static_cast<int32_t>(int64_t{hp} * 100 / maxHp) : 0;
    if (quotient == 0) return hp != 0 ? 1 : 0;
    return static_cast<uint32_t>(quotient);
}

uint32_t lineOfSight(AiSeqRunner& r, const Chr& self, const Chr* player) {
    if (player == nullptr) return 0;
    const Vec3 from = self.frame.position + Vec3{0.0f, 50.0f, 0.0f};
    const Vec3 to = player->frame.position + Vec3{0.0f, 50.0f, 0.0f};
    Vec3 v = to - from;
    const float m = alchemy::vec3Length(v);
    // Within 90 units the player counts as seen without testing the floor, and the subtraction
    // below stays positive. At distance 200 the tested segment is 110 long. Both ends are raised
    // by 50 above the characters' positions.
    if (m <= 90.0f) return 1;
    // The segment stops 90 short of the player.
    alchemy::vec3Normalize(v);
    v *= m - 90.0f;
    return r.lineBlocked(from, v) ? 0 : 1;
}

}  // namespace

// Converting a float outside the integer range is undefined in C++, so the limits are handled
// before the casts. NaN gives 0, 3221225472 gives 0xC0000000, and -1 wraps to 0xFFFFFFFF.
uint32_t floatToUint(float x) {
    constexpr float kTop = 2147483648.0f;
    if (!(x == x)) return 0;
    if (x >= 4294967296.0f) return 0xFFFFFFFF;
    if (x >= kTop) return static_cast<uint32_t>(static_cast<int32_t>(x - kTop)) | 0x80000000u;
    if (x <= -kTop) return 0x80000000u;
    return static_cast<uint32_t>(static_cast<int32_t>(x));
}

uint32_t AiSeqRunner::value(uint32_t id) { return computeValue(id); }

uint32_t AiSeqRunner::computeValue(uint32_t id) {
    // The runner's own storage is answered before the cache, because the byte code can change it
    // in the middle of a run.
    if (id >= kVar0 && id < kVar0 + kVarCount) return vars[id - kVar0];
    if (id == kIdFlag) return flags & kFlag;
    if (id == kIdMode) return mode();
    if (id == RandomValue) return randomValue;
    const Chr* self = chr;
    const Chr* player = characterList().player;
    // Cached values: computed on first use in a tick.
    auto cachedValue = [this](Cached index, uint32_t bit, auto compute) {
        if ((cacheBits & bit) == 0) {
            cached[index] = compute();
            cacheBits |= bit;
        }
        return cached[index];
    };
    switch (id) {
        case HpPercentId: return self == nullptr ? 0 : cachedValue(HpPercent, 0x01, [&] { return hpPercent(*self); });
        case OwnRoomTypeId: return cachedValue(OwnRoomType, 0x02, [&] { return roomType(self, kNoPlayer); });
        case DistanceId:
        case FlatDistanceId:
            // Both distances are filled together under one bit, so asking for either makes the
            // other ready.
            if ((cacheBits & 0x04) == 0) {
                cached[Distance] = cached[FlatDistance] = kNoPlayer;
                if (player != nullptr && self != nullptr) {
                    const Vec3 d = player->frame.position - self->frame.position;
                    cached[Distance] = round(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
                    cached[FlatDistance] = round(std::sqrt(d.x * d.x + d.z * d.z));
                }
                cacheBits |= 0x04;
            }
            return cached[id == DistanceId ? Distance : FlatDistance];
        case HeightDiffId:
            return cachedValue(HeightDiff, 0x10, [&] {
                if (player == nullptr || self == nullptr) return kNoPlayer;
                return round(player->frame.position.y - self->frame.position.y);
            });
        // HeightDiff carries no sign; this id tells the direction, and equal heights read as 0.
        case PlayerAboveId:
            return player != nullptr && self != nullptr && player->frame.position.y > self->frame.position.y ? 1 : 0;
        case FacingId:
            return cachedValue(Facing, 0x20, [&] {
                if (player == nullptr || self == nullptr) return kNoPlayer;
                Vec3 d = player->frame.position - self->frame.position;
                d.y = 0.0f;
                alchemy::vec3Normalize(d);
                // Grows with the cosine, not with the angle: 0 when the player is straight ahead,
                // 90 at the side, 180 behind, but 45 at 60 degrees. The height was zeroed above so
                // that only the flat direction counts.
                return floatToUint((alchemy::vec3Dot(d, self->frame.forward) - 1.0f) * -90.0f);
            });
        case PlayerRoomTypeId:
            return cachedValue(PlayerRoomType, 0x40, [&] { return roomType(player, kNoPlayerRoom); });
        case LineOfSightId:
            if (self == nullptr) return 0;
            return cachedValue(LineOfSight, 0x80, [&] { return lineOfSight(*this, *self, player); });
        case PlayerInAt05Id: return aiState().tick.playerInAt05 ? 16 : 0;
        case TickCountId: return aiState().tick.aiTickCount;
        case HoldsItemId: return self != nullptr && self->heldItem != nullptr ? 1 : 0;
        case TargetKindId:
            // The far flag is tested first because a far roamer normally has the roaming flag as
            // well. The results 3 and 2 equal the ChooseTarget kinds that set these states, 0
            // means the player, and 100 any other target or none.
            if (flags & kFarRoam) return 3;
            if (flags & kRoaming) return 2;
            return player != nullptr && targetChrId == player->id ? 0 : 100;
        case RoamingEnemiesId: return aiState().tick.roamingEnemies;
        case LiveKindsId: return enemyKindsLiveCount();
        default: break;
    }
    // Ids that match nothing read as 0, so an unknown id in the byte code does not stop the run.
    if (id >= SelfStatus0 && id <= SelfStatus13) return statusOf(self, id - SelfStatus0);
    if (id >= PlayerStatus0 && id <= PlayerStatus13) return statusOf(player, id - PlayerStatus0);
    return 0;
}

}  // namespace zimbrel::game
