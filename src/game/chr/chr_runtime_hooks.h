// The table of callable slots through which the characters and the combat and
// status rules reach what lies above them: the player's equipment and bag, the
// status display, the message window, effects, sound, the camera, the talk and
// the event player's actor sets. The combat code never includes those areas; it
// calls a slot only when the slot is set and does without it otherwise. Slot
// numbers count the members in declaration order from 0; the table lives in the
// game session, whose assembly fills it (runtime_hooks, item_hooks, item_steal).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "alchemy/actor_anim.h"
#include "alchemy/vec3.h"

namespace zimbrel::game {

struct Chr;
struct ItemInstance;
struct StatusBlock;

// One stat modifier of an equipped item, as the equipment lists it.
struct EquipModifierRow {
    uint8_t stat = 0;  // the modifier's effect code
    uint8_t mode = 0;  // when it applies
    int16_t value = 0;
    int16_t value2 = 0;
    int16_t chance = 0;  // a percentage or, for some stats, an amount
    ItemInstance* item = nullptr;
    uint32_t itemCode = 0;
    uint8_t slot = 0;      // 1 second sword, 2 coat, 3 wing, 0 anything else
    uint8_t position = 0;  // 0 the item's first modifier, 1 its second
};

// When a modifier row applies.
enum class EquipMode : uint8_t {
    CriticalRate = 1,
    AttackStart = 2,
    OutgoingHit = 3,
    HitTaken = 5,
    Kill = 10,
};

struct ChrRuntimeHooks {
    static constexpr int kSlotCount = 41;

    // 0: fills the list with the modifier rows of the equipped sword, coat and wing.
    std::function<void(std::vector<EquipModifierRow>&)> equipModifiers;
    // 1: wears an item's defence by delta.
    std::function<void(ItemInstance*, int delta)> adjustDefense;
    // 2: changes an item's attack by delta.
    std::function<void(ItemInstance*, int delta)> adjustAttack;
    // 3: the strength of the ring "ST" n.
    std::function<int(int n)> ringStrength;
    // 4: whether the item menu is open.
    std::function<bool()> itemMenuOpen;
    // 5: whether status 12 may be inflicted on the block's owner.
    std::function<bool(const StatusBlock&)> mayInflictStatus12;
    // 6: the trait word of the player's active item and the item linked to it.
    std::function<uint32_t()> activeItemTraits;
    // 7: the trait bits of a sword, 0 for anything else.
    std::function<uint32_t(const ItemInstance*)> swordTraits;
    // 8: the HP an "SD23" drained, toward its growth.
    std::function<void(ItemInstance*, int hp)> drainGrowth;
    // 9: the bag's per-kill counters.
    std::function<void()> tickCounters;
    // 10: the ring "ST17" acting on the player.
    std::function<void(Chr&)> ringSt17;
    // 11: ends an effect instance softly.
    std::function<void(int instance)> endEffect;
    // 12: moves an effect instance.
    std::function<void(int instance, const alchemy::Vec3& position)> moveEffect;
    // 13: true mutes sound effects and voices, false brings them back.
    std::function<void(bool on)> muteSeAndVoice;
    // 14: the player's weapon stance (-1 none, 3 no sword, else the grip 0..2).
    std::function<int()> weaponType;
    // 15: the equipment's attack rating (hand < 0 both hands).
    std::function<int(int hand)> attackRating;
    // 16: the equipment's defence rating.
    std::function<int()> defenseRating;
    // 17: the equipment's extra (critical) rating.
    std::function<int()> extraRating;
    // 18: element bits the player's coat makes the player immune to.
    std::function<uint32_t()> coatTraits;
    // 19: status bits the player's equipment makes the player immune to.
    std::function<uint32_t(uint32_t bits)> statusImmunity;
    // 20: the effective maximum HP of a status block.
    std::function<int(const StatusBlock&)> maxHp;
    // 21: a character's death drop.
    std::function<void(Chr&)> defeat;
    // 22: spawns an effect (rotation in degrees, null for none).
    std::function<void(int effect, const alchemy::Vec3& position, const alchemy::Vec3* rotation, float scale)>
        spawnEffect;
    // 23: the power of a hit with effect bit 0x1 (attacker may be null).
    std::function<void(Chr* attacker, int power, const alchemy::Vec3& point)> hitPower;
    // 24: shows a message of the string table with one number.
    std::function<void(int text, int number)> showMessage;
    // 25: the status display's HP.
    std::function<void(int hp)> hudSetHp;
    // 26: the status display's VT.
    std::function<void(int vt)> hudSetVt;
    // 27: the steal rule; true when the thief took something.
    std::function<bool(StatusBlock& thief, StatusBlock& victim)> steal;
    // 28: the game camera's eye.
    std::function<alchemy::Vec3()> cameraEye;
    // 29: the equipped item with the code, or null.
    std::function<ItemInstance*(uint32_t code)> equippedItem;
    // 30: an item's VT drain value.
    std::function<int(const ItemInstance*)> vtDrainRate;
    // 31: whether the bag holds an item with the code.
    std::function<bool(uint32_t code)> bagHasCode;
    // 32: the strength of the ring "ST01".
    std::function<int()> ringSt01Strength;
    // 33: true skips the status upkeep.
    std::function<bool()> skipStatusUpkeep;
    // 34: the attack rate inputs of a status block.
    std::function<void(const StatusBlock&, alchemy::AttackRateInputs&)> attackRate;
    // 35: starts a character's leave routine (the gun shot hit "C19A" or "C19D" on its approach).
    std::function<void(Chr&)> startLeaveRoutine;
    // 36: the damage a trap placed by an item does as the victim's own rules take it.
    std::function<int(Chr& victim, Chr& trap, int power, uint32_t elementBits)> trapDamage;
    // 37: an item's four-character code.
    std::function<uint32_t(const ItemInstance&)> itemCode;
    // 38: whether the character speaks in the talk that runs.
    std::function<bool(const Chr&)> talkSpeaker;
    // 39: appends the clips of an actor set ("C00A_" + letters) to the character (set 0..3).
    std::function<void(Chr&, int set, const char* letters)> loadActorSet;
    // 40: releases the character's actor set.
    std::function<void(Chr&, int set)> releaseActorSet;
};

ChrRuntimeHooks& chrRuntimeHooks();

}  // namespace zimbrel::game
