/*
 * Turns a contact between an attack and a body into damage, status, effects, knockback and death.
 * combatApplyHit runs the hit: it gathers the player's equipment bits or asks the attacker's own
 * rule for a fixed damage, lets objects and non-player characters answer in their own way, and
 * otherwise calls combatComputeDamage before it applies the result. A damage of -1 means that no
 * rule has fixed it yet. The bits rolled by playerAttackRoll are read again in
 * combatComputeDamage, so the roll has to come first. playerAttackStartRoll stands apart from this
 * path and changes the reach of an attack.
 */
#include "game/combat/damage.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>

#include "alchemy/ps2_float.h"
#include "game/chr/chr.h"
#include "game/chr/chr_ground_effect.h"
#include "game/chr/chr_random.h"
#include "game/chr/chr_reaction.h"
#include "game/chr/chr_runtime_hooks.h"
#include "game/chr/player_control_record.h"
#include "game/combat/combat_services.h"
#include "game/combat/hit_effects.h"
#include "game/combat/knockback.h"
#include "game/combat/prm_char_fields.h"
#include "game/combat/status_rules.h"
#include "game/floor/dungeon.h"
#include "game/floor/floor_rules.h"
#include "game/shell/four_cc.h"
#include "game/shell/game_flags.h"

namespace zimbrel::game {

namespace {

// Damage bits.
constexpr uint32_t kElementBits = 0x7;
// playerAttackRoll sets these two when a stat 30 row fires, one for each row position;
// combatComputeDamage then looks up the matching row and takes its factor.
constexpr uint32_t kEquipFactorFirst = 0x10000;
constexpr uint32_t kEquipFactorSecond = 0x20000;
// Set by combatApplyHit for hits between enemies and read at the end of combatComputeDamage.
constexpr uint32_t kTenthDamage = 0x80000;
// Effect bits.
constexpr uint32_t kDrainVt = 0x80;
constexpr uint32_t kDrainHp = 0x100;
constexpr uint32_t kHealVt = 0x200;
constexpr uint32_t kHealHp = 0x400;
constexpr uint32_t kSparesEnemies = 0x4000;
constexpr uint32_t kNpcThud = 0x8000000;

constexpr uint32_t kRunnerInvincible = 0x1000000;
constexpr uint32_t kRunnerReachExtended = 0x400000;
constexpr uint32_t kControlKilledByC10A = 0x100000;
constexpr uint32_t kChargeReleased = 1u << 29;
constexpr int32_t kTrapCategory = 9;
constexpr float kPowerCap = 999.0f;
constexpr int32_t kDefenceCap = 999;

enum Counter : uint32_t {
    kCounterKills = 4,
    kCounterItemKills = 7,
    kCounterSwordKills = 8,
    kCounterSwordCriticals = 13,
    kCounterDamageTaken = 14,
    kCounterPlayerKills = 22,
};
enum Message : int32_t {
    kMsgItemDamage = 582,
    kMsgMissed = 657,
    kMsgEvaded = 690,
};
constexpr uint32_t kSkipC10AFlag = 5;
constexpr uint32_t kFloor91DeathFlag = 828;
constexpr uint32_t kFloor91DeathResult = 1153;

// clang-format off
// Rows n = 1..27 of the tag's number, columns A..D of its fourth letter.
constexpr std::array<std::array<uint16_t, 4>, 27> kDefeatFlags = {{
    {3186, 3187, 3188, 0},    {3189, 3190, 3191, 0},    {3192, 3114, 3193, 3194}, {3195, 3196, 3197, 0},
    {3198, 3199, 3200, 0},    {3201, 3202, 3203, 0},    {3204, 3205, 3206, 0},    {3207, 3208, 3209, 0},
    {3210, 3210, 3211, 3212}, {3213, 3214, 3215, 0},    {3216, 3217, 3218, 0},    {3219, 3220, 3221, 0},
    {3222, 3223, 3224, 0},    {3225, 3226, 3227, 0},    {3228, 3229, 3230, 0},    {3231, 3232, 3233, 0},
    {3234, 3235, 3236, 0},    {3237, 3115, 3238, 3239}, {3240, 3241, 3242, 0},    {3243, 3244, 3245, 0},
    {3246, 3247, 3248, 0},    {3249, 3250, 3251, 0},    {3252, 3253, 3254, 0},    {3255, 3256, 3257, 0},
    {3258, 3259, 3260, 0},    {3261, 3262, 3263, 0},    {3264, 3265, 3266, 0},
}};
// clang-format on

char tagChar(uint32_t tag, int k) { return fourCcChar(tag, k); }

// The array type accepts a three-letter literal with its closing zero, so a prefix of another
// length does not compile.
bool tagBegins3(uint32_t tag, const char (&prefix)[4]) {
    return tagChar(tag, 0) == prefix[0] && tagChar(tag, 1) == prefix[1] && tagChar(tag, 2) == prefix[2];
}

int32_t weaponStance() {
    const ChrRuntimeHooks& hooks = chrRuntimeHooks();
    return hooks.weaponType ? hooks.weaponType() : -1;
}

// The cast turns the -1 of a missing hook into the largest unsigned value, so one comparison
// accepts 0, 1 and 2 and rejects "no weapon type".
bool swordStance() { return static_cast<uint32_t>(weaponStance()) < 3; }

// Outside a dungeon the level is 0, so the level terms in the formulas vanish.
int32_t dungeonLevel() {
    const Dungeon* dungeon = currentDungeon();
    return dungeon != nullptr ? floorLevel(dungeon->floor) : 0;
}

void addCounter(uint32_t counter, uint32_t amount) { GameCounters::instance().add(counter, amount); }

// Ends the hit with a result.
void end(bool& finished, int32_t& result, int32_t value) {
    finished = true;
    result = value;
}

// The fixed rules of 'O' sources (hazards of the floor) by the tag's fourth
// letter; -1 when the letter has no rule.
int32_t objectSourceDamage(uint32_t tag, StatusBlock& s, const Chr& victim, uint32_t damageBits, bool& refused) {
    // The fractions below are of the maximum HP or of the current HP, depending on the letter.
    // Defence plays no part in them.
    const float lvl = static_cast<float>(dungeonLevel());
    switch (tagChar(tag, 3)) {
        case 'D':
        case 'F':
        case 'G':
        case 'H':
        case 'I':
        case 'L': {
            // A tenth of the maximum HP plus the floor level, at least 10. With 200 maximum HP on
            // level 5 and no bonuses the base is 20 + 5 = 25; with 40 maximum HP on level 1 it is
            // 5, which is raised to 10.
            const float element = 1.0f + s.elementDamageBonus(damageBits);
            const float scale = s.incomingDamageScale(nullptr);
            const float base = static_cast<float>(s.maxHpValue()) * 0.1f + lvl;
            return std::max(10, saturate(element * scale * base));
        }
        case 'J':
        case 'K': {
            // One percent of the maximum HP, and a tenth of that for enemies: with 500 maximum HP
            // the player loses 5, while an enemy's 0.5 truncates to 0 and is raised to 1.
            float v = static_cast<float>(s.maxHpValue()) * 0.01f * s.incomingDamageScale(nullptr);
            if (victim.kind == Chr::Enemy) v = v / 10.0f;
            return std::max(1, saturate(v));
        }
        // Measured on the HP that is left, so repeated hits shrink: at 100 HP and scale 1 the loss
        // is 20, then 16 of the remaining 80.
        case 'E': return std::max(1, saturate(static_cast<float>(s.hp) * 0.2f * s.incomingDamageScale(nullptr)));
        case 'O': return std::max(1, saturate(static_cast<float>(s.hp) * 0.3f * s.incomingDamageScale(nullptr)));
        // With the block status the hit is refused and ends with 0; otherwise -1 sends it on to
        // the ordinary computation.
        default: refused = s.hasStatus(kStatusIdBlock); return -1;
    }
}

// The rules of attackers other than the player and item entities. Returns the
// fixed damage or -1; result is set (and returned through finished) when the
// rule ends the hit.
int32_t sourceRule(float power, Chr& victim, Chr& attacker, StatusBlock* s, uint32_t& damageBits, uint32_t& statusBits,
                   uint32_t& effectBits, uint32_t sourceTag, bool& finished, int32_t& result) {
    // Non-player characters and victims without a status block cannot take these rules. Testing
    // this first also protects the uses of s below.
    const bool refusable = victim.kind == Chr::Npc || s == nullptr;
    if (tagChar(attacker.tag, 0) == 'O') {
        bool refused = refusable;
        const int32_t damage = refusable ? -1 : objectSourceDamage(attacker.tag, *s, victim, damageBits, refused);
        if (refused) end(finished, result, 0);
        return damage;
    }
    // "J030" is left out here because combatApplyHit ends its hit in shotKill.
    if (tagChar(attacker.tag, 0) == 'J' && attacker.tag != fourCc("J030")) {
        if (refusable) {
            end(finished, result, 0);
            return -1;
        }
        const int32_t lvl = dungeonLevel();
        // Half the level, rounded down, plus the source record's attack, less the defence: level
        // 9, attack 30 and defence 10 give 4 + 30 - 10 = 24. Power multiplies the difference, not
        // the attack alone, and a negative base still ends as 1 damage.
        const int32_t base = (lvl >> 1) + prmAttack(prmRecordForTag(sourceTag)) - s->defensePower();
        const float element = 1.0f + s->elementDamageBonus(damageBits);
        const float scale = s->incomingDamageScale(&attacker);
        return std::max(1, saturate(static_cast<float>(base) * (element * scale * power)));
    }
    if (attacker.kind == Chr::PlacedObject) {
        if (refusable) {
            end(finished, result, 0);
            return -1;
        }
        // These two placed traps hurt as the victim's own rules say it takes damage from them.
        if (attacker.tag != fourCc("FBLW") && attacker.tag != fourCc("DTNT")) return -1;
        // Without the hook the hit is not refused: -1 leaves the damage to combatComputeDamage.
        const ChrRuntimeHooks& hooks = chrRuntimeHooks();
        if (!hooks.trapDamage) return -1;
        return std::max(1, hooks.trapDamage(victim, attacker, saturate(power), damageBits));
    }
    if (attacker.tag == fourCc("C10A")) {
        if (!chrIsPlayer(&victim)) {
            end(finished, result, 0);
            return -1;
        }
        // Kills the player at once, whatever the defence, by taking off the full maximum HP. The
        // hit finishes here, so combatApplyHit neither applies damage nor calls recordKill. With
        // the flag set or no power, the hit goes on as an ordinary one.
        if (!GameFlags::instance().test(kSkipC10AFlag) && power > 0.0f) {
            if (PlayerControl* control = playerControl()) control->flags |= kControlKilledByC10A;
            combatHitEffects(0.0f, victim, &attacker, damageBits, statusBits, effectBits, 0);
            victim.status.addHp(-victim.status.maxHpValue());
            chrStartDying(victim, 0);
            end(finished, result, 1);
        }
    }
    return -1;
}

// An item entity's hit by its source tag; -1 or the damage, finished with
// result when the rule ends the hit.
int32_t itemEntityRule(float power, Chr& victim, Chr& attacker, StatusBlock* s, uint32_t damageBits, uint32_t sourceTag,
                       Chr* other, bool& finished, int32_t& result) {
    int32_t damage = -1;
    Chr* player = characterList().player;
    const char first = tagChar(sourceTag, 0);
    // Such a source does no damage: contact counts on the player and is ignored on others.
    if (sourceTag != 0 && first == 'O' && tagChar(sourceTag, 3) == 'A') {
        end(finished, result, &victim == player ? 1 : 0);
        return -1;
    }
    if (sourceTag != 0 && first == 'C') {
        // The contact counts as a hit on these victims but ends without damage.
        if (&victim == player || victim.kind == Chr::Npc) {
            end(finished, result, 1);
            return -1;
        }
        // Enemies are struck only when the player is behind the item, except by "C09A". The null
        // test has to stay ahead of the uses of s below.
        if ((victim.kind == Chr::Enemy && other != player && sourceTag != fourCc("C09A")) || s == nullptr) {
            end(finished, result, 0);
            return -1;
        }
        const float sc = s->incomingDamageScale(&attacker);
        const float eb = 1.0f + s->elementDamageBonus(damageBits);
        int32_t ring = 0;
        int32_t lv = 0;
        float f1 = 1.0f;
        float f2 = 1.0f;
        // The ring, level and bonuses count only when the player is behind the item. The attack
        // bonus enters at half weight, as it does in combatComputeDamage.
        if (other != nullptr && other == player) {
            const StatusBlock& ps = player->status;
            if (ps.wornItem == fourCc("ST07") && ringStrengthInstalled()) ring = ringStrength(7);
            lv = ps.level;
            f1 = 1.0f + flagBonusFraction(ps, kThrowBonus);
            f2 = 1.0f + flagBonusFraction(ps, kAttackBonus) * 0.5f;
        }
        // Level counts twice: power 20, level 10, no ring and defence 12 give 20 + 20 - 12 = 28
        // before the factors. Without positive power the damage is 0, not the usual minimum of 1.
        const float base = power + static_cast<float>(ring + 0 + lv * 2 - s->defensePower());
        damage = power > 0.0f ? std::max(1, saturate(base * eb * f1 * f2 * sc)) : 0;
    }
    const ChrItemHooks& items = chrItemHooks();
    // Tested last, so a trap item ends the hit even when a damage was worked out above; that
    // damage is dropped.
    if (items.category && attacker.itemLink != nullptr && items.category(attacker.itemLink) == kTrapCategory) {
        end(finished, result, 1);
        return -1;
    }
    return damage;
}

// Modifier stat 31: status bits the player's hit inflicts, from the row's
// flags; with 0x1000 and 0x2000 one time in three they strike the player.
uint32_t equipStatusRoll(uint16_t flags, StatusBlock& player) {
    // The low seven flags are status bits as they stand, while 0x100 and 0x200 are moved to bits
    // 0x80 and 0x1000.
    uint32_t bits = flags & 0x7fu;
    if (flags & 0x100) bits |= 0x80;
    if (flags & 0x200) bits |= 0x1000;
    // Flag 0x800 keeps just one of the bits, each with the same chance. Flags 0x905 give bits
    // 0x85, three in number; a pick of 1 passes over bit 0 and leaves 0x04. An empty set is kept
    // out, as there would be nothing to pick from.
    if ((flags & 0x800) && bits != 0) {
        const uint32_t count = static_cast<uint32_t>(std::popcount(bits));
        uint32_t pick = chrRandomBelow(count);
        for (uint32_t k = 0; k < 32; ++k) {
            if (!(bits & (1u << k))) continue;
            if (pick-- == 0) {
                bits = 1u << k;
                break;
            }
        }
    }
    // When the bits strike the player they are cleared, so the victim gets none of them.
    if ((flags & 0x1000) && (flags & 0x2000) && chrRandomBelow(3) == 0) {
        player.inflictStatus(bits);
        bits = 0;
    }
    return bits;
}

// Kinds 3 and above answer through their own hit reaction.
int32_t objectVictimHit(Chr& victim, Chr* attacker, uint32_t damageBits, uint32_t effectBits) {
    // Only the low eight damage bits reach the reaction. The effects play only when the object
    // answers, so an ignored hit shows nothing.
    const int32_t r = chrHitAnswer(&victim, attacker, static_cast<int32_t>(damageBits & 0xff)) ? 1 : 0;
    if (r == 1) combatHitEffects(0.0f, victim, attacker, 0, 0, effectBits, 0);
    return r;
}

int32_t npcVictimHit(float power, Chr& victim, Chr* attacker, uint32_t damageBits, uint32_t statusBits,
                     uint32_t effectBits) {
    // A hit that drains or heals shows no effects here. For others the attack's effect bits are
    // replaced by the thud alone.
    if (!(effectBits & (kDrainVt | kDrainHp | kHealVt | kHealHp)))
        combatHitEffects(power, victim, attacker, damageBits, statusBits, kNpcThud, 0);
    // These characters are not pushed back, but they still answer the hit below.
    const bool steady = tagBegins3(victim.tag, "C19") || victim.tag == fourCc("C08B") || victim.tag == fourCc("C08C");
    if (!steady && attacker != nullptr) chrApplyKnockback(victim, kKnockFlinchBack, attacker->frame.position, false);
    return chrHitAnswer(&victim, attacker, static_cast<int32_t>(damageBits & 0xff)) ? 1 : 0;
}

// A "J030" shot kills outright.
void shotKill(Chr& victim) {
    // The effect appears at half the body's height, turned by a random angle about z.
    alchemy::Vec3 at = victim.frame.position;
    at.y = at.y + prmBodyHeight(victim.status.prm) * 0.5f;
    const alchemy::Vec3 rotation{0.0f, 0.0f, rollFraction() * 360.0f};
    spawnEffectAt(6, at, &rotation, 100.0f);
    chrGroundEffect(victim, 220);
    // Both kill counters are raised here because combatApplyHit returns right after this call and
    // does not reach recordKill.
    addCounter(kCounterKills, 1);
    addCounter(kCounterPlayerKills, 1);
    victim.status.addHp(-victim.status.maxHpValue());
    chrStartDying(victim, 1);
}

// What a kill changes in the counters and flags.
void recordKill(Chr& victim, Chr* attacker, Chr* other) {
    Chr* player = characterList().player;
    // An item's kill belongs to the player only when the player is given as the other character.
    const bool byItem = attacker != nullptr && attacker->kind == Chr::Item && other != nullptr && other == player;
    // The defeat flag and the general kill count are shared by direct and item kills. The player's
    // own and sword counters need a direct kill.
    if (attacker != nullptr && (attacker == player || byItem)) {
        if (attacker == player) {
            addCounter(kCounterPlayerKills, 1);
            if (swordStance()) addCounter(kCounterSwordKills, 1);
        }
        const ChrRuntimeHooks& hooks = chrRuntimeHooks();
        if (hooks.tickCounters) hooks.tickCounters();
        addCounter(kCounterKills, 1);
        if (const int32_t flag = defeatedEnemyFlag(victim.tag); flag >= 0)
            GameFlags::instance().set(static_cast<uint32_t>(flag));
    }
    if (byItem && victim.kind == Chr::Enemy) addCounter(kCounterItemKills, 1);
    const GameFlags& flags = GameFlags::instance();
    const Dungeon* dungeon = currentDungeon();
    // Applies only when an enemy kills the player on floor 91 with both flags set; it changes the
    // run's result, not the counters.
    if (flags.test(kSkipC10AFlag) && &victim == player && attacker != nullptr && attacker->kind == Chr::Enemy &&
        flags.test(kFloor91DeathFlag) && dungeon != nullptr && dungeon->floor == 91)
        GameFlags::instance().setRunResult(kFloor91DeathResult);
}

}  // namespace

int32_t combatApplyHit(float power, Chr& victim, Chr* attacker, uint32_t& damageBits, uint32_t& statusBits,
                       uint32_t& effectBits, uint32_t sourceTag, int32_t attackId, Chr* other) {
    // Declared first so that it covers the float steps of the rules called below.
    // combatComputeDamage opens no scope of its own.
    alchemy::Ps2FloatScope floatMode;
    StatusBlock* s = chrStatus(&victim);
    Chr* player = characterList().player;
    int32_t damage = -1;
    ItemInstance* onHitItem = nullptr;
    bool finished = false;
    int32_t result = 1;

    if (attacker != nullptr && attacker == player) {
        // playerAttackRoll clears its outputs before it rolls. With the caller's bits passed
        // directly, the attack's own bits would be lost, so the rolled ones are collected here and
        // added.
        uint32_t a = 0;
        uint32_t b = 0;
        uint32_t c = 0;
        onHitItem = playerAttackRoll(a, b, c, attackId);
        damageBits |= a;
        statusBits |= b;
        effectBits |= c;
    } else if (attacker != nullptr && attacker->kind != Chr::Item) {
        damage =
            sourceRule(power, victim, *attacker, s, damageBits, statusBits, effectBits, sourceTag, finished, result);
        if (finished) return result;
    }
    if (attacker != nullptr && attacker->kind == Chr::Item) {
        const int32_t fixed =
            itemEntityRule(power, victim, *attacker, s, damageBits, sourceTag, other, finished, result);
        if (finished) return result;
        if (fixed != -1) damage = fixed;
    }

    // From here on the order of the kinds matters: items and later kinds leave first, then
    // non-player characters, so the HP rules below see only the player and enemies.
    if (victim.kind >= Chr::Item) return objectVictimHit(victim, attacker, damageBits, effectBits);
    if (victim.kind == Chr::Npc) return npcVictimHit(power, victim, attacker, damageBits, statusBits, effectBits);

    StatusBlock& status = victim.status;
    // A body without HP takes no further hit, which keeps it from dying and being counted twice.
    if (status.hp < 1) return 0;
    // Either of these two tests ends the hit as landed, before any damage or status.
    if (victim.ai.runHitEntry()) return 1;
    if (victim.runner.flags & kRunnerInvincible) return 1;
    // A hit between enemies with no player behind it either does nothing, when the attack spares
    // enemies, or is cut to a tenth. An object of the world counts as an enemy's attack when the
    // other character is an enemy.
    if (attacker != nullptr && attacker != player && attacker->kind != Chr::Item && other != player) {
        if ((effectBits & kSparesEnemies) && attacker->kind == Chr::Enemy && victim.kind == Chr::Enemy) return 0;
        const bool enemyOther = other != nullptr && other->kind == Chr::Enemy;
        if (victim.kind == Chr::Enemy &&
            (attacker->kind == Chr::Enemy || (attacker->kind == Chr::WorldObject && enemyOther)))
            damageBits |= kTenthDamage;
    }
    // The block still goes through applyDamage, but with 0 damage and no effect bits. It comes
    // before combatComputeDamage, so no miss, critical or evasion is rolled for a blocked hit.
    if (status.hasStatus(kStatusIdBlock)) {
        status.applyDamage(attacker, 0, 0, nullptr, nullptr);
        return 1;
    }
    uint32_t outFlags = 0;
    float outPower = power;
    // A fixed damage skips the computation, so outFlags stays 0 and outPower stays the plain
    // power: such hits cannot miss, be evaded or be critical.
    if (damage == -1)
        damage = combatComputeDamage(power, status, attacker, damageBits, sourceTag, outFlags, attackId, outPower);
    if (outFlags & kHitMissedByEquipment) {
        showCountMessage(kMsgMissed, 0);
        return 0;
    }
    if (outFlags & kHitEvadedByEquipment) {
        showCountMessage(kMsgEvaded, 0);
        return 0;
    }
    if (attacker != nullptr && attacker == player && (outFlags & kHitCritical) && swordStance())
        addCounter(kCounterSwordCriticals, 1);
    if (&victim == player && attacker != nullptr && attacker->kind == Chr::Enemy)
        addCounter(kCounterDamageTaken, static_cast<uint32_t>(damage));
    // What inflictStatus returns replaces the requested bits, so the effects below work from its
    // answer. Misses and evasions have already returned and inflict nothing.
    statusBits = status.inflictStatus(statusBits);
    combatHitEffects(outPower, victim, attacker, damageBits, statusBits, effectBits, outFlags);
    if (attacker != nullptr && attacker->kind == Chr::Item && victim.kind == Chr::Enemy && damage != 0)
        showCountMessage(kMsgItemDamage, std::abs(damage));
    if (attacker != nullptr && attacker->tag == fourCc("J030")) {
        shotKill(victim);
        return 1;
    }
    // A true result means the victim died. Survivors are pushed away from the attacker, or from
    // their own position when there is none, while a dying victim gets no push here and is
    // recorded as a kill.
    if (!status.applyDamage(attacker, damage, effectBits, onHitItem, other)) {
        chrApplyKnockback(victim, effectBits, attacker != nullptr ? attacker->frame.position : victim.frame.position,
                          false);
        return 1;
    }
    chrStartDying(victim, 0);
    recordKill(victim, attacker, other);
    return 1;
}

int32_t combatComputeDamage(float power, StatusBlock& victim, Chr* attacker, uint32_t damageBits, uint32_t sourceTag,
                            uint32_t& outFlags, int32_t attackId, float& outPower) {
    const ChrRuntimeHooks& hooks = chrRuntimeHooks();
    const bool victimIsPlayer = victim.isPlayer();
    // damageBits is a copy here, so the coat's traits lower only this computation; the caller's
    // effects still see the full bits.
    if (victimIsPlayer && hooks.coatTraits) damageBits &= ~hooks.coatTraits();
    outPower = 0.0f;
    // Returns before outFlags is cleared, so callers have to set it to 0 themselves.
    if (power == 0.0f) return 0;
    outFlags = 0;
    float e = 1.0f;
    bool raw = false;
    float op = 0.0f;
    if (attacker != nullptr && attacker->kind <= Chr::Enemy) {
        const bool byPlayer = chrIsPlayer(attacker);
        if (byPlayer) {
            // One roll serves all miss rows. A miss returns with outPower still 0.
            const uint32_t roll = rollPercent();
            for (const EquipModifierRow& row : equipModifierRows()) {
                if (row.mode != static_cast<uint8_t>(EquipMode::OutgoingHit)) continue;
                if (row.stat == 21 && static_cast<int32_t>(roll) < row.chance) {
                    outFlags |= kHitMissedByEquipment;
                    return 0;
                }
                // The bit says that a row of this position fired in playerAttackRoll, so its
                // chance is not rolled again. A value of 150 gives a factor of 1.5.
                const bool first = row.position == 0 && (damageBits & kEquipFactorFirst);
                const bool second = row.position == 1 && (damageBits & kEquipFactorSecond);
                if (row.stat == 30 && (first || second)) {
                    e = static_cast<float>(row.value) / 100.0f;
                    break;
                }
            }
        }
        const StatusBlock& as = attacker->status;
        const int32_t atk = as.attackPower(attackId);
        // An attack of 0 from anyone but the player does nothing, instead of the minimum of 1.
        if (!byPlayer && atk == 0) return 0;
        op = static_cast<float>(atk) * power;
        if (byPlayer) {
            const PlayerControl* control = playerControl();
            if (control != nullptr && (control->charge & kChargeReleased)) {
                // The release bit is removed to get the charge itself. Up to 30 it adds nothing,
                // 31 to 60 gives 1.1, and each further 30 adds a tenth up to 1.5 above 150.
                const uint32_t v = control->charge & ~kChargeReleased;
                if (v > 30) op = op * (v <= 60 ? 1.1f : v <= 90 ? 1.2f : v <= 120 ? 1.3f : v <= 150 ? 1.4f : 1.5f);
            }
        } else if (attacker->kind == Chr::Enemy) {
            op = op + static_cast<float>(dungeonLevel() >> 1);
        }
        int32_t crit = as.criticalRate();
        if (as.hasStatus(kStatusIdCriticalUp) && as.wornItem == fourCc("ST19")) crit += 50;
        // The critical rate is in parts of 256: a rate of 32 without bonuses wins on rolls 0 to
        // 31, which is 12.5 percent. The victim's own critical bonus lowers the rate at half
        // weight.
        const uint32_t roll = rollByte();
        const float guardOff = 1.0f - flagBonusFraction(victim, kCriticalBonus) * 0.5f;
        const float rate = (flagBonusFraction(as, kCriticalBonus) + 1.0f) * static_cast<float>(crit);
        if (static_cast<int32_t>(roll) < saturate(guardOff * rate)) outFlags |= kHitCritical;
        if (victim.owner != nullptr && victim.prm != nullptr) {
            // The direction runs from the attacker to the victim, so a dot product below -0.7
            // means the victim faces the attacker, and one above 0.7 means a hit from behind. The
            // limits lie about 45 degrees off the axis.
            alchemy::Vec3 d = victim.owner->frame.position - attacker->frame.position;
            alchemy::vec3Normalize(d);
            const float f = alchemy::vec3Dot(d, victim.owner->frame.forward);
            const int32_t m = f < -0.7f  ? prmFrontModifier(victim.prm)
                              : f > 0.7f ? prmBackModifier(victim.prm)
                                         : prmSideModifier(victim.prm);
            // 128 is neutral and smaller values hurt more: 64 gives a factor of 1.5, 192 gives
            // 0.5.
            if (m != 128) op = op * (static_cast<float>(128 - m) / 128.0f + 1.0f);
        }
        op = op * (1.0f + flagBonusFraction(as, kAttackBonus) * 0.5f);
    } else if (sourceTag == 0) {
        // Without a character or a source tag, power is itself the attack value. Such damage also
        // skips the player's equipment below, though defence still counts.
        op = power;
        raw = true;
    } else {
        op = static_cast<float>(prmAttack(prmRecordForTag(sourceTag))) * power;
    }

    const int32_t def = victim.defensePower();
    op = std::min(op, kPowerCap);
    // Handed out before defence is taken off, so the effects follow the strength of the blow and
    // not the HP lost.
    outPower = op;
    // The minimum of 1 is set before the factor and the critical. Attack 40 against defence 15
    // leaves 25, a critical makes it 37.5, and an element bonus of 0.2 makes it 45.
    float base = std::max(op - static_cast<float>(std::min(def, kDefenceCap)), 1.0f) * e;
    if (outFlags & kHitCritical) base = base * 1.5f;
    if (damageBits & kElementBits) {
        const float bonus = victim.elementDamageBonus(damageBits);
        base = bonus * base + base;
    }
    if (!raw && victimIsPlayer) {
        float f = 1.0f;
        // One roll serves all rows and the ring and is not reduced between them, so several can
        // fire at once: a roll of 15 fires both a 20 and a 30 percent row. An evasion ends the
        // scan, and rows after it have no effect.
        const uint32_t roll = rollPercent();
        for (const EquipModifierRow& row : equipModifierRows()) {
            if (row.mode != static_cast<uint8_t>(EquipMode::HitTaken)) continue;
            const bool fires = static_cast<int32_t>(roll) < row.chance;
            if (row.stat == 30 && fires) f = static_cast<float>(row.value) / 100.0f;
            if (row.stat == 23 && fires) {
                outFlags |= kHitEvadedByEquipment;
                return 0;
            }
            // Runs for each such row that is reached, whatever the roll.
            if (row.stat == 25 && hooks.adjustDefense) hooks.adjustDefense(row.item, row.chance);
        }
        if (victim.wornItem == fourCc("ST17") && hooks.ringStrength &&
            static_cast<int32_t>(roll) < hooks.ringStrength(17) && hooks.ringSt17 && victim.owner != nullptr)
            hooks.ringSt17(*victim.owner);
        base = base * f;
    }
    const float scale = victim.difficultyDamageScale(attacker);
    // A guard bonus fraction of 1 takes off a quarter.
    float product = scale * ((1.0f - flagBonusFraction(victim, kGuardBonus) * 0.25f) * base);
    if (damageBits & kTenthDamage) product = product * 0.1f;
    // Applied after the tenth as well: 45 becomes 4, and 5 still costs 1.
    return std::max(1, saturate(product));
}

ItemInstance* playerAttackRoll(uint32_t& outA, uint32_t& outB, uint32_t& outC, int32_t hand) {
    outA = outB = outC = 0;
    Chr* player = characterList().player;
    if (player == nullptr) return nullptr;
    const ChrRuntimeHooks& hooks = chrRuntimeHooks();
    if (hooks.activeItemTraits) outA |= hooks.activeItemTraits();
    StatusBlock& ps = player->status;
    // The ring has its own roll, and firing sets the same bit as a stat 14 row.
    if (ps.wornItem == fourCc("ST12") && hooks.ringStrength) {
        if (static_cast<int32_t>(rollPercent()) < hooks.ringStrength(12)) outC |= 0x800;
    }
    ItemInstance* drainItem = nullptr;
    // The rows share this one roll, each taking its own slice of it. With chances 30 and 20, a
    // roll of 45 fails the first, drops to 15 and fires the second. Order therefore decides which
    // row wins, and the chances add up instead of overlapping.
    uint32_t r = rollPercent();
    // r is unsigned: once a row fires it wraps below zero and no later row fires.
    auto fires = [&r](const EquipModifierRow& row) {
        const bool hit = static_cast<int64_t>(r) < row.chance;
        r -= static_cast<uint32_t>(static_cast<int32_t>(row.chance));
        return hit;
    };
    for (const EquipModifierRow& row : equipModifierRows()) {
        // Slots 0 and 1 count only for the hand that strikes; rows of other slots count for both.
        if (row.slot <= 1 && static_cast<int32_t>(row.slot) != hand) continue;
        // Comes before the mode test because the sword's traits apply whatever the mode of its
        // row.
        if (row.position == 0 && hooks.swordTraits) outA |= hooks.swordTraits(row.item);
        if (row.mode != static_cast<uint8_t>(EquipMode::OutgoingHit)) continue;
        switch (row.stat) {
            case 10:
                // Here chance is an amount of HP, not a probability: it is added on every call
                // without using up the roll, and a negative one costs HP with a sound.
                ps.addHp(row.chance);
                if (row.chance < 0) soundAt(141, player->frame.position);
                break;
            case 12:
                if (fires(row)) {
                    outC |= kDrainHp;
                    // Only this item is returned; combatApplyHit hands it on to applyDamage.
                    if (row.itemCode == fourCc("SD23")) drainItem = row.item;
                }
                break;
            case 13:
                if (fires(row)) outC |= kDrainVt;
                break;
            case 14:
                if (fires(row)) outC |= 0x800;
                break;
            case 20:
                if (fires(row)) outC |= 0x1;
                break;
            case 22:
                if (fires(row)) outC |= 0x40;
                break;
            case 30:
                if (fires(row)) {
                    outA |= row.position == 0 ? kEquipFactorFirst : kEquipFactorSecond;
                    soundAt(177, player->frame.position);
                }
                break;
            case 31:
                if (fires(row)) outB = equipStatusRoll(static_cast<uint16_t>(row.value), ps);
                break;
            default: break;
        }
    }
    return drainItem;
}

void playerAttackStartRoll(ActRunner& runner, Chr& chr, alchemy::Vec3* offset) {
    if (!chrIsPlayer(&chr)) return;
    alchemy::Ps2FloatScope floatMode;
    // One roll serves both rings, as only one of them can be worn.
    const uint32_t r1 = rollPercent();
    const uint32_t worn = chr.status.wornItem;
    if (worn == fourCc("ST14") && swordStance() && static_cast<int32_t>(r1) < ringStrength(14)) return;
    if (worn == fourCc("ST15") && offset != nullptr && static_cast<int32_t>(r1) < ringStrength(15)) {
        // The new length is worked out before attackExtendReach changes the offset: a length of 2
        // becomes 3.
        attackExtendReach(runner, chr, *offset, 1.5f * alchemy::vec3Length(*offset));
        return;
    }
    // Rows of stat 16 to 19 compare with the roll but leave it as it is; only a failed stat 29 row
    // takes its chance off, which gives the next row its own slice.
    uint32_t r2 = rollPercent();
    for (const EquipModifierRow& row : equipModifierRows()) {
        if (row.mode != static_cast<uint8_t>(EquipMode::AttackStart)) continue;
        const bool hit = static_cast<int64_t>(r2) < row.chance;
        if (row.stat >= 16 && row.stat <= 19 && hit) return;
        if (row.stat != 29) continue;
        if (hit) {
            // Here the row's value is the new length itself, not a factor.
            if (offset != nullptr) attackExtendReach(runner, chr, *offset, static_cast<float>(row.value));
            return;
        }
        r2 -= static_cast<uint32_t>(static_cast<int32_t>(row.chance));
    }
}

void attackExtendReach(ActRunner& runner, Chr& chr, alchemy::Vec3& offset, float length) {
    // Normalizing first keeps the direction and makes length the full new reach. The caller's
    // offset is changed in place.
    alchemy::vec3Normalize(offset);
    offset = offset * length;
    soundAt(176, chr.frame.position);
    runner.flags |= kRunnerReachExtended;
}

// The first letter is not tested, so callers must pass the tag of a defeated enemy. "C03B" gives n
// = 3 and column B, which is flag 3114; a number outside 1 to 27 or a letter outside A to D gives
// -1.
int32_t defeatedEnemyFlag(uint32_t tag) {
    const char tens = tagChar(tag, 1);
    const char ones = tagChar(tag, 2);
    const char letter = tagChar(tag, 3);
    if (tens < '0' || tens > '9' || ones < '0' || ones > '9' || letter < 'A' || letter > 'D') return -1;
    const int32_t n = (tens - '0') * 10 + (ones - '0');
    if (n < 1 || n > 27) return -1;
    return kDefeatFlags[static_cast<size_t>(n - 1)][static_cast<size_t>(letter - 'A')];
}

}  // namespace zimbrel::game
