// The status rules of a StatusBlock: HP and VT with their HUD values and game
// flags, the combat values with the player's equipment, the 19 status effects,
// the per-tick upkeep, the damage of a hit and experience with level-ups.
#include "game/combat/status_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "alchemy/portable_math.h"
#include "data/prm.h"
#include "game/chr/chr.h"
#include "game/chr/chr_random.h"
#include "game/chr/chr_runtime_hooks.h"
#include "game/chr/player_control_record.h"
#include "game/chr/status_block.h"
#include "game/combat/combat_services.h"
#include "game/combat/move_hooks.h"
#include "game/combat/prm_char_fields.h"
#include "game/combat/status_effects.h"
#include "game/floor/dungeon.h"
#include "game/shell/four_cc.h"
#include "game/shell/game_flags.h"

namespace zimbrel::game {

namespace {

// Nineteen ones, 0x7ffff, which keeps the modifier bits 20 and 21 out of a cure.
constexpr uint32_t kAllStatuses = (1u << StatusBlock::kStatusCount) - 1;
// While status 16 blocks, only these statuses can be inflicted.
constexpr uint32_t kAllowedWhileBlocking = 0x3d000;
// Bits 20 and 21 are not statuses but qualify the inversion, so inflictStatus() passes them on
// beside the statuses that took hold.
constexpr uint32_t kInstantModifiers = 0x300000;
constexpr uint32_t kInvertHpOnly = 1u << 20;
constexpr uint32_t kInvertKeepHp = 1u << 21;
constexpr int32_t kStatCap = 999;
constexpr int32_t kMaxLevel = 99;

// clang-format off
constexpr std::array<int32_t, StatusBlock::kStatusCount> kDurations = {
    300, 450, 900, 1500, 2550, 600, -1, 0, 0, 0, 0, 0, 0, 900, 2400, 1800, 450, 450, 1800};
// By status index; 0 means that the status starts silently.
constexpr std::array<int16_t, StatusBlock::kStatusCount> kStartSounds = {
    127, 128, 129, 130, 131, 132, 137, 0, 0, 0, 0, 0, 0, 0, 133, 134, 135, 136, 0};
// The index is drawn at random, so a repeated value comes up more often: 5 fills seven of the 21
// places, 2 and 8 one each.
constexpr std::array<int8_t, 21> kLevelUpHp = {2, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 8};
// clang-format on

// Game flags of the player's HP and VT bands, lowest band first.
constexpr int32_t kHpFlags[3] = {1025, 763, 764};
constexpr int32_t kVtEmptyFlag = 760;
constexpr int32_t kVtFlags[3] = {1026, 762, 761};
constexpr int32_t kDifficultyEasy = 1265;
constexpr int32_t kDifficultyNormal = 1266;
constexpr int32_t kDifficultyMedium = 1267;
constexpr int32_t kDifficultyHard = 1268;
constexpr int32_t kLevel15Flag = 974;
constexpr int32_t kLevelledFlag = 828;

enum Sound : int32_t {
    kSoundNearDeath = 102,
    kSoundBlock = 135,
    kSoundCure = 139,
    kSoundLevelUp = 142,
    kSoundInvert = 147,
};
enum Effect : int32_t {
    kEffectInstant0 = 13,
    kEffectBlock = 102,
    kEffectInvert = 123,
};
enum StatusMessage : int32_t {
    kMsgHpGain = 635,
    kMsgHpLoss = 636,
    kMsgVtGain = 643,
    kMsgVtLoss = 644,
    kMsgHpDrain = 677,
    kMsgVtDrain = 678,
    kMsgPoison = 735,
};

bool wears(const StatusBlock& s, const char (&code)[5]) { return s.wornItem == fourCc(code); }

// The owner must not be null. A factor of 0.5 gives the middle of the body and 1.0 its top;
// without a record the height is 0 and the point is the frame position itself.
alchemy::Vec3 ownerMid(const StatusBlock& s, float heightFactor) {
    alchemy::Vec3 p = s.owner->frame.position;
    p.y = p.y + prmBodyHeight(s.prm) * heightFactor + 0.0f;
    return p;
}

void soundAtOwner(const StatusBlock& s, int32_t id) {
    if (s.owner != nullptr) soundAt(id, s.owner->frame.position);
}

bool floorPlaysStatusSounds() {
    const Dungeon* dungeon = currentDungeon();
    return dungeon != nullptr && (dungeon->flags & 1u) != 0;
}

ItemInstance* equipped(const char (&code)[5]) {
    const ChrRuntimeHooks& hooks = chrRuntimeHooks();
    return hooks.equippedItem ? hooks.equippedItem(fourCc(code)) : nullptr;
}

// x *= 100 / divisor; a zero divisor leaves x.
void scaleByHundredOver(float& x, int32_t divisor) {
    // A divisor of 150 turns 90 into 60, one of 50 turns it into 180.
    if (divisor != 0) x = x * (100.0f / static_cast<float>(divisor));
}

// Clears all three flags first, so at most one band is set afterwards. The limits must rise and
// are exclusive: with {11, 21, 31} a value of 10 sets the first flag, 11 the second, and 31 none.
void setBandFlags(const int32_t (&flags)[3], int32_t value, const int32_t (&limits)[3]) {
    GameFlags& f = GameFlags::instance();
    for (int32_t flag : flags) f.clear(static_cast<uint32_t>(flag));
    for (size_t i = 0; i < 3; ++i) {
        if (value < limits[i]) {
            f.set(static_cast<uint32_t>(flags[i]));
            return;
        }
    }
}

}  // namespace

float flagBonusFraction(const StatusBlock& s, FlagBonus which) {
    return static_cast<float>(s.flagBonus[static_cast<size_t>(which)]) / 255.0f;
}

// Counted in ticks. The -1 of status 6 means no countdown, since tick() skips timers at or below
// 0, so it lasts until it is cured. A 0 belongs to statuses that do not stay.
int32_t statusDuration(int32_t index) {
    if (index < 0 || index >= StatusBlock::kStatusCount) return 0;
    return kDurations[static_cast<size_t>(index)];
}

int32_t levelUpHpGain() { return kLevelUpHp[chrRandomBelow(static_cast<uint32_t>(kLevelUpHp.size()))]; }

bool StatusBlock::isPlayer() const { return owner != nullptr && chrIsPlayer(owner); }

bool StatusBlock::addHp(int32_t delta) {
    // The 64-bit sum cannot overflow, and a negative maximum counts as 0. The return value looks
    // at the sum before the cap: 5 HP minus 20 leaves 0 and returns false, which applyDamage()
    // takes as a death. A delta of 0 still applies a changed maximum and refreshes the player's
    // HUD and flags.
    const int64_t sum = static_cast<int64_t>(hp) + delta;
    hp = sum <= 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(sum, std::max(0, maxHpValue())));
    if (isPlayer()) {
        const ChrRuntimeHooks& hooks = chrRuntimeHooks();
        if (hooks.hudSetHp) hooks.hudSetHp(hp);
        setBandFlags(kHpFlags, hp, {11, 21, 31});
    }
    return sum > 0;
}

void StatusBlock::addVt(int32_t delta) {
    const int64_t sum = static_cast<int64_t>(vt) + delta;
    vt = sum < 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(sum, std::max(0, effectiveMaxVt())));
    if (!isPlayer()) return;
    const ChrRuntimeHooks& hooks = chrRuntimeHooks();
    if (hooks.hudSetVt) hooks.hudSetVt(vt);
    GameFlags::instance().clear(kVtEmptyFlag);
    // setBandFlags() would put 0 into the lowest band, so empty VT is handled apart and leaves
    // only its own flag set.
    if (vt == 0) {
        for (int32_t flag : kVtFlags) GameFlags::instance().clear(static_cast<uint32_t>(flag));
        GameFlags::instance().set(kVtEmptyFlag);
    } else {
        setBandFlags(kVtFlags, vt, {11, 16, 31});
    }
    // Restarts the drain count of tick() whenever this is called for the player, so a gain of VT
    // also postpones the next loss.
    playerStatusTimers().vt = 0;
}

int32_t StatusBlock::maxHpValue() const {
    const ChrRuntimeHooks& hooks = chrRuntimeHooks();
    return hooks.maxHp ? hooks.maxHp(*this) : effectiveMaxHp();
}

// StatusBlock::maxHpEffective and maxVtEffective, the maxima with the player's
// equipment, are defined with the character access (objects/chr_adapter.cpp).

int32_t StatusBlock::attackPower(int32_t hand) const {
    if (!isPlayer()) return attack;
    const ChrRuntimeHooks& hooks = chrRuntimeHooks();
    int32_t power = (hooks.attackRating ? hooks.attackRating(hand) : 0) + attackLevelBonus + attack;
    const EquipModifierRow* first = nullptr;
    const EquipModifierRow* second = nullptr;
    // Held in a named vector because first and second point into it until the end of the method.
    const std::vector<EquipModifierRow> rows = equipModifierRows();
    for (const EquipModifierRow& row : rows) {
        if (row.slot != 0 || row.itemCode != fourCc("SD19")) continue;
        if (row.position == 0 && first == nullptr) first = &row;
        if (row.position == 1 && second == nullptr) second = &row;
    }
    if (first == nullptr || second == nullptr) return power;
    const float max = static_cast<float>(maxHpValue());
    const float current = static_cast<float>(hp);
    // The second row is tested first and wins when both limits hold. With maximum HP 200 and
    // value2 10 it applies from 20 HP down, and a chance of 150 turns power 40 into 60. Both rows
    // must be present, or power stays as it is.
    if (current <= static_cast<float>(second->value2) / 100.0f * max)
        power = saturate(static_cast<float>(second->chance) / 100.0f * static_cast<float>(power));
    else if (current <= static_cast<float>(first->value2) / 100.0f * max)
        power = saturate(static_cast<float>(first->chance) / 100.0f * static_cast<float>(power));
    return power;
}

int32_t StatusBlock::defensePower() const {
    if (!isPlayer()) return defence;
    const ChrRuntimeHooks& hooks = chrRuntimeHooks();
    return defenceLevelBonus + defence + (hooks.defenseRating ? hooks.defenseRating() : 0);
}

// Other characters have only their base value. For the player each matching equipment row adds its
// chance, and the extraRating hook comes on top.
int32_t StatusBlock::criticalRate() const {
    if (!isPlayer()) return critical;
    int32_t rate = critical;
    for (const EquipModifierRow& row : equipModifierRows())
        if (row.mode == static_cast<uint8_t>(EquipMode::CriticalRate) && row.stat == 5) rate += row.chance;
    const ChrRuntimeHooks& hooks = chrRuntimeHooks();
    return rate + (hooks.extraRating ? hooks.extraRating() : 0);
}

// Sets the timer of a status from the table; status 6 lowers the bases again.
void StatusBlock::restartStatusTimer(int32_t index) {
    if (index < 0 || index >= kStatusCount) return;
    statusTimer[static_cast<size_t>(index)] = kDurations[static_cast<size_t>(index)];
    // Each restart takes one more point off both values, down to 0 at the lowest, so two in a row
    // bring attack 5 to 3. clearTimer() undoes the whole loss at once by copying the bases back.
    if (index == kStatusIdWeaken) {
        attack = std::max(0, attack - 1);
        defence = std::max(0, defence - 1);
    }
    const int32_t sound = kStartSounds[static_cast<size_t>(index)];
    if (sound != 0 && floorPlaysStatusSounds()) {
        if (owner != nullptr)
            soundAt(sound, owner->frame.position);
        else
            soundPlain(sound);
    }
}

// Narrows the request by the block status, the player's immunity and the hook for freezing, then
// rolls against the resistance to each status that is left. Returns the statuses that took hold,
// including those that act at once and do not stay.
uint32_t StatusBlock::inflictStatus(uint32_t requested) {
    uint32_t b = requested;
    // The mask leaves bits 12 and 14 to 17, so the modifier bits 20 and 21 are dropped as well.
    if (hasStatus(kStatusIdBlock)) b &= kAllowedWhileBlocking;
    const ChrRuntimeHooks& hooks = chrRuntimeHooks();
    const bool player = isPlayer();
    if (player && hooks.statusImmunity) b &= ~hooks.statusImmunity(b);
    if ((b & (1u << kStatusIdFreeze)) && hooks.mayInflictStatus12 && !hooks.mayInflictStatus12(*this))
        b &= ~(1u << kStatusIdFreeze);
    if (b == 0) return 0;
    uint32_t result = 0;
    for (int32_t i = 0; i < kStatusCount; ++i) {
        const uint32_t bit = 1u << i;
        if (!(b & bit)) continue;
        // A resistance of 3 turns away the rolls 7, 8 and 9, which is three in ten. At 10 or more
        // every roll is turned away, at 0 or less none.
        const int32_t resist = std::min(statusResist[static_cast<size_t>(i)], 10);
        if (static_cast<int32_t>(chrRandomBelow(10)) >= 10 - resist) continue;
        if (player) statusFlagSet(i);
        restartStatusTimer(i);
        startEffect(i);
        statusStartMessage(i, player);
        // A status with duration 0 gets no bit here but still goes into result, because
        // applyInstantStatus() below works from result.
        if (statusTimer[static_cast<size_t>(i)] != 0) statusBits |= bit;
        result |= bit;
    }
    applyInstantStatus(result | (b & kInstantModifiers));
    return result;
}

// Carries out what happens at once rather than over time. Inversion runs before near death, so
// with both bits set near death has the last word on HP. Without an owner nothing happens, not
// even the changes of HP and VT.
void StatusBlock::applyInstantStatus(uint32_t bits) {
    if (owner == nullptr) return;
    const alchemy::Vec3 p = ownerMid(*this, 0.5f);
    const bool menu = runtimeItemMenuOpen();
    const ChrRuntimeHooks& hooks = chrRuntimeHooks();
    const bool player = isPlayer();
    if ((bits & 1u) && !menu) spawnEffectAt(kEffectInstant0, p, nullptr, 100.0f);
    if (bits & (1u << kStatusIdInvert)) {
        const int32_t oldHp = hp;
        const int32_t oldVt = vt;
        // Without a modifier both values are inverted. Bit 20 limits it to HP, bit 21 to VT, and
        // with both set bit 20 wins.
        const bool invertHp = (bits & kInvertHpOnly) || !(bits & kInvertKeepHp);
        const bool invertVt = !(bits & kInvertHpOnly);
        if (invertHp) {
            // With a maximum of 100, 30 HP becomes 70. Full HP would become 0, which the other
            // rules treat as dead, so it is raised to 1.
            hp = maxHpValue() - hp;
            if (hp == 0) hp = 1;
            if (player && hooks.hudSetHp) hooks.hudSetHp(hp);
        }
        if (invertVt) {
            vt = effectiveMaxVt() - vt;
            if (vt == 0) vt = 1;
            if (player && hooks.hudSetVt) hooks.hudSetVt(vt);
        }
        if (hp != oldHp) showCountMessage(hp > oldHp ? kMsgHpGain : kMsgHpLoss, std::abs(hp - oldHp));
        if (vt != oldVt) showCountMessage(vt > oldVt ? kMsgVtGain : kMsgVtLoss, std::abs(vt - oldVt));
        if (!menu) {
            const alchemy::Vec3 rotation{0.0f, static_cast<float>(chrRandomBelow(360)), 0.0f};
            spawnEffectAt(kEffectInvert, p, &rotation, 100.0f);
        }
        soundAtOwner(*this, kSoundInvert);
    }
    if (bits & (1u << kStatusIdNearDeath)) {
        // The delta is chosen to land on 1: from 40 HP it is -39. Going through addHp() keeps the
        // HUD and the band flags in step.
        addHp(1 - hp);
        soundAtOwner(*this, kSoundNearDeath);
    }
}

uint32_t StatusBlock::cure(uint32_t mask) {
    // Only statuses that are running count, so curing an absent one returns 0 and plays no sound.
    // The set is fixed before the loop because the loop changes statusBits.
    const uint32_t cleared = statusBits & mask & kAllStatuses;
    for (int32_t i = 0; i < kStatusCount; ++i) {
        if (!(cleared & (1u << i))) continue;
        statusBits &= ~(1u << i);
        endStatus(i);
    }
    if (cleared != 0 && hp > 0) soundAtOwner(*this, kSoundCure);
    return cleared;
}

uint32_t StatusBlock::cureAll() { return cure(kAllStatuses); }

// Undoes the flag, the timer and the visible part of a status, but not its bit in statusBits,
// which the callers clear beforehand. Only a living player gets the end message.
void StatusBlock::endStatus(int32_t index) {
    if (index < 0 || index >= kStatusCount) return;
    const bool player = isPlayer();
    if (player) statusFlagClear(index);
    clearTimer(index);
    setStatusVisual(index, false);
    statusEndMessage(index, player && hp > 0);
}

void StatusBlock::setStatusVisual(int32_t index, bool show) {
    if (index < 0 || index >= kStatusCount) return;
    if (show) {
        startEffect(index);
        return;
    }
    const ChrRuntimeHooks& hooks = chrRuntimeHooks();
    if (index == kStatusIdMute) {
        if (hooks.muteSeAndVoice) hooks.muteSeAndVoice(false);
    } else if (index == kStatusIdSlow) {
        if (owner != nullptr) owner->model.anim.setSpeedFactor(1.0f, 0);
    } else if (index >= 2 && index <= 4) {
        int32_t& instance = statusEffect[static_cast<size_t>(index)];
        // Setting the id back to -1 is what lets startOwnerEffect() spawn the effect again the
        // next time.
        if (instance != -1) {
            if (hooks.endEffect) hooks.endEffect(instance);
            instance = -1;
        }
    }
}

// Counts down the status timers of any character, then moves the player's HP and VT by the
// counters in playerStatusTimers(). While HP is 0, an event runs, the hook asks for a skip or the
// player is locked, nothing advances, and the timers later go on from where they stood.
void StatusBlock::tick() {
    const ChrRuntimeHooks& hooks = chrRuntimeHooks();
    const bool player = isPlayer();
    if (hp == 0 || playerEventRunning() || (hooks.skipStatusUpkeep && hooks.skipStatusUpkeep())) return;
    if (player) {
        const PlayerControl* control = playerControl();
        if (control != nullptr && (control->flags & PlayerControl::kLocked)) return;
    }
    // Wearing ST21 doubles the countdown, so a timer of 900 ends after 450 ticks.
    const int32_t step = wears(*this, "ST21") ? 2 : 1;
    for (int32_t i = 0; i < kStatusCount; ++i) {
        int32_t& timer = statusTimer[static_cast<size_t>(i)];
        if (timer <= 0) continue;
        timer -= step;
        // Tests for 0 or below because a step of 2 can go from 1 to -1, and a -1 left in place
        // would read as a status without end.
        if (timer <= 0) {
            statusBits &= ~(1u << i);
            endStatus(i);
            if (hp > 0) soundAtOwner(*this, kSoundCure);
            continue;
        }
        // True at multiples of 64, so with a step of 1 the loss comes every 64 ticks, as at 192,
        // 128 and 64. Zero is not among them, since an ended timer has already left through
        // continue.
        if (i == kStatusIdPoison && (timer & 63) == 0) {
            addHp(-3);
            if (player) showCountMessage(kMsgPoison, 0);
        }
        const int32_t instance = statusEffect[static_cast<size_t>(i)];
        if (i >= 2 && i <= 4 && instance != -1 && owner != nullptr && hooks.moveEffect)
            hooks.moveEffect(instance, ownerMid(*this, 1.0f));
    }
    if (!player) return;

    PlayerStatusTimers& timers = playerStatusTimers();
    timers.regeneration += 1;
    timers.vt += 1;
    if (equipped("WG12") != nullptr) {
        timers.wg12 += 1;
        if (timers.wg12 > 45) {
            timers.wg12 = 0;
            addVt(1);
        }
    }
    // Without VT the regeneration counter times a loss instead: 1 HP once it passes 60. The return
    // leaves out both the recovery and the VT drain below.
    if (vt == 0) {
        if (timers.regeneration > 60) {
            timers.regeneration = 0;
            addHp(-1);
        }
        return;
    }
    const float guard = flagBonusFraction(*this, kGuardBonus);
    int32_t b = wears(*this, "ST00") ? 45 : 60;
    if (hooks.bagHasCode && hooks.bagHasCode(fourCc("BX24"))) b *= 2;
    // The comparison is strict, so a limit of 60 heals when the counter reaches 61. ST00 starts
    // from 45, BX24 in the bag doubles the wait, and a full guard bonus halves it, as from 60 to
    // 30.
    if (saturate((1.0f - guard * 0.5f) * static_cast<float>(b)) < timers.regeneration) {
        timers.regeneration = 0;
        addHp(1);
    }
    // The count that timers.vt must pass before 1 VT is lost, so a larger e means a slower drain.
    // A coat rate of 150 cuts 90 to 60, a rate of 0 leaves it, and a full guard bonus doubles it.
    float e = 90.0f;
    if (hooks.equippedItem && hooks.vtDrainRate) {
        if (const ItemInstance* coat = equipped("CT11")) {
            const int32_t rate = hooks.vtDrainRate(coat);
            if (rate != 0) e = 100.0f / static_cast<float>(rate) * 90.0f;
        }
        if (const ItemInstance* wing = equipped("WG00")) scaleByHundredOver(e, hooks.vtDrainRate(wing));
    }
    if (wears(*this, "ST01") && hooks.ringSt01Strength) scaleByHundredOver(e, hooks.ringSt01Strength());
    e = e * (1.0f + guard);
    const GameFlags& flags = GameFlags::instance();
    // The easy flag is tested first and outranks the others; the hard flag counts only when normal
    // and medium are both clear. From 90 this gives 112.5 on easy and 67.5 on hard.
    if (flags.test(kDifficultyEasy))
        e = e * 1.25f;
    else if (!flags.test(kDifficultyNormal) && !flags.test(kDifficultyMedium) && flags.test(kDifficultyHard))
        e = e * 0.75f;
    // No reset is needed here, unlike for the regeneration counter, because addVt() sets timers.vt
    // back to 0.
    if (saturate(e) < timers.vt) addVt(-1);
}

// Returns true only when the hit leaves no HP; by then the player's reward has been paid and
// dropScale set. A blocked hit, the restoring bits 0x200 and 0x400 and a drain of VT alone return
// false.
bool StatusBlock::applyDamage(Chr* attacker, int32_t amount, uint32_t bits, ItemInstance* drainItem, Chr* other) {
    if (hasStatus(kStatusIdBlock)) {
        if (owner == nullptr) return false;
        alchemy::Vec3 rotation{};
        if (attacker != nullptr) {
            alchemy::Vec3 d = attacker->frame.position - owner->frame.position;
            d.y = 0.0f;
            alchemy::vec3Normalize(d);
            // The angle runs from the z axis towards x: an attacker at +z gives 0, one at +x gives
            // 90. The height difference was removed above, so the effect turns only about the
            // vertical.
            rotation.y = static_cast<float>(alchemy::portableAtan2(d.x, d.z) * 180.0 / std::numbers::pi);
        }
        spawnEffectAt(kEffectBlock, ownerMid(*this, 0.5f), &rotation, 100.0f);
        soundAtOwner(*this, kSoundBlock);
        return false;
    }
    // With these bits amount is a gain, to VT for 0x200 and to HP for 0x400, and both may be set
    // together.
    if (bits & 0x600) {
        if (bits & 0x200) addVt(amount);
        if (bits & 0x400) addHp(amount);
        return false;
    }
    StatusBlock* drainer = chrStatus(attacker);
    // Bit 0x80 alone moves only VT. With 0x100 set as well, the same amount goes on to be taken
    // from HP below.
    if (bits & 0x80) {
        addVt(-amount);
        if (drainer != nullptr) drainer->addVt(amount);
        if (chrIsPlayer(attacker)) showCountMessage(kMsgVtDrain, amount);
        if (!(bits & 0x100)) return false;
    }
    const int32_t before = hp;
    const bool alive = addHp(-amount);
    if ((bits & 0x100) && drainer != nullptr) {
        // The drainer cannot gain more than the victim had: 5 HP hit for 20 gives 5. That is why
        // before is read ahead of addHp().
        const int32_t gain = std::min(before, amount);
        drainer->addHp(gain);
        if (chrIsPlayer(attacker)) {
            showCountMessage(kMsgHpDrain, gain);
            const ChrRuntimeHooks& hooks = chrRuntimeHooks();
            if (drainItem != nullptr && hooks.drainGrowth) hooks.drainGrowth(drainItem, gain);
        }
    }
    if (alive) return false;

    float dropFactor = 1.0f;
    Chr* player = characterList().player;
    // The kill also counts as the player's when an item or a placed object struck and other is the
    // player.
    const bool byPlayer = chrIsPlayer(attacker) ||
                          (attacker != nullptr &&
                           (attacker->kind == Chr::Item || attacker->kind == Chr::PlacedObject) && chrIsPlayer(other));
    if (byPlayer && player != nullptr) {
        float factor = 1.0f;
        int32_t extra = 0;
        const ChrRuntimeHooks& hooks = chrRuntimeHooks();
        for (const EquipModifierRow& row : equipModifierRows()) {
            if (row.mode != static_cast<uint8_t>(EquipMode::Kill)) continue;
            if (row.stat == 24 && hooks.adjustAttack) hooks.adjustAttack(row.item, row.chance);
            if (row.stat == 27) {
                // WG05 adds flat points after the percentages. A record value of 40, a row with
                // chance 150 and WG05 with chance 5 give 40 * 1.5 + 5 = 65.
                if (row.itemCode == fourCc("WG05"))
                    extra = row.chance;
                else
                    factor = factor * (static_cast<float>(row.chance) / 100.0f);
            }
            if (row.stat == 26) dropFactor = static_cast<float>(row.chance) / 100.0f;
        }
        StatusBlock& ps = player->status;
        if (ps.level < kMaxLevel) {
            int32_t gain = saturate(static_cast<float>(prmExperience(prm)) * factor) + extra;
            if (ps.hasStatus(kStatusIdExperienceUp)) gain *= 2;
            // The minimum comes after the doubling, so a gain of 0 ends as 1, not 2. A null record
            // or an unknown experience offset reads as 0 and so still pays this 1 when no extra
            // applies.
            if (gain == 0) gain = 1;
            ps.addExperience(gain);
        }
    }
    // Written on every death, with 1.0 unless a stat 26 row changed it; of several such rows the
    // last one counts.
    dropScale = dropFactor;
    return true;
}

// Experience is a running total compared with the total for the next level, so nothing is
// subtracted on a level-up and one large amount can pass several levels in the loop. Returns true
// when at least one level was gained.
bool StatusBlock::addExperience(int32_t amount) {
    if (level >= kMaxLevel) return false;
    experience += amount;
    if (experience < nextLevelExp) return false;
    do {
        maxHp = std::min(kStatCap, maxHp + levelUpHpGain());
        addHp(0);
        attackLevelBonus = std::min(kStatCap, attackLevelBonus + 1);
        defenceLevelBonus = std::min(kStatCap, defenceLevelBonus + 1);
        level += 1;
        nextLevelExp = levelExpTotal(level + 1);
        if (level >= kMaxLevel) {
            // At the top level the total is pinned to the threshold, and the first line of the
            // method refuses further experience.
            experience = nextLevelExp;
            break;
        }
    } while (experience >= nextLevelExp);
    // Goes through inflictStatus(), so immunity or the resistance roll can still turn the status
    // away.
    if (wears(*this, "ST18")) inflictStatus(1u << 17);
    GameFlags& flags = GameFlags::instance();
    if (level >= 15) flags.set(kLevel15Flag);
    if (level > 1) flags.set(kLevelledFlag);
    soundPlain(kSoundLevelUp);
    return true;
}

// The lowest resistance among the elements in bits 0 to 2 decides. A resistance of 2 gives 0.5 and
// one of 7 or more gives 0; the guard status adds 3, which turns that 0.5 into 0.2. The player's
// coat can take elements out beforehand, and with none left the bonus is 0.
float StatusBlock::elementDamageBonus(uint32_t bits) const {
    const ChrRuntimeHooks& hooks = chrRuntimeHooks();
    if (isPlayer() && hooks.coatTraits) bits &= ~hooks.coatTraits();
    if (!(bits & 7u)) return 0.0f;
    int32_t r = 0;
    bool any = false;
    for (size_t k = 0; k < 3; ++k) {
        if (!(bits & (1u << k))) continue;
        r = any ? std::min(r, resist[k]) : resist[k];
        any = true;
    }
    if (hasStatus(kStatusIdElementGuard)) r += 3;
    return r < 7 ? static_cast<float>(7 - r) / 10.0f : 0.0f;
}

// Applies only when the player is on one side, and the victim's side is asked first: on hard the
// player takes 1.5 times the damage and deals half. The flags are tested from easy to hard and the
// first one set decides; with none set the scale is 1.
float StatusBlock::difficultyDamageScale(const Chr* attacker) const {
    const bool victimIsPlayer = isPlayer();
    const bool attackerIsPlayer = chrIsPlayer(attacker);
    if (!victimIsPlayer && !attackerIsPlayer) return 1.0f;
    const GameFlags& flags = GameFlags::instance();
    if (flags.test(kDifficultyEasy)) return victimIsPlayer ? 0.5f : 1.5f;
    if (flags.test(kDifficultyNormal)) return 1.0f;
    if (flags.test(kDifficultyMedium)) return victimIsPlayer ? 1.25f : 0.75f;
    if (flags.test(kDifficultyHard)) return victimIsPlayer ? 1.5f : 0.5f;
    return 1.0f;
}

// A full guard bonus takes off a quarter. One roll serves all rows, so a roll of 20 passes chances
// of 30 and 50 alike, and two such rows with value 50 leave a quarter of the scale. Each call for
// the player rolls anew and may run adjustDefense on equipment, so it is not a plain query to
// repeat at will.
float StatusBlock::incomingDamageScale(const Chr* attacker) const {
    float x = 1.0f - flagBonusFraction(*this, kGuardBonus) * 0.25f;
    if (isPlayer()) {
        const uint32_t roll = rollPercent();
        const ChrRuntimeHooks& hooks = chrRuntimeHooks();
        for (const EquipModifierRow& row : equipModifierRows()) {
            if (row.mode != static_cast<uint8_t>(EquipMode::HitTaken)) continue;
            if (row.stat == 30 && static_cast<int32_t>(roll) < row.chance)
                x = x * (static_cast<float>(row.value) / 100.0f);
            if (row.stat == 25 && hooks.adjustDefense) hooks.adjustDefense(row.item, row.chance);
        }
    }
    return difficultyDamageScale(attacker) * x;
}

}  // namespace zimbrel::game
