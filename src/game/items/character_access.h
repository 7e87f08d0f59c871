// How the item rules see one character. The item rules never touch a Chr:
// everything they need of one (who it is, where it stands, its status values,
// its equipment models, damage and reactions) goes through CharacterAccess,
// implemented by one ChrAdapter per character (chr_adapter.h). An adapter
// without a character answers every question with the neutral value given
// beside each operation and changes nothing.
#pragma once

#include <cstdint>

#include "alchemy/mat4.h"
#include "alchemy/vec3.h"

namespace zimbrel::game {

struct Chr;
struct ItemInstance;

class CharacterAccess {
public:
    using Vec3 = alchemy::Vec3;
    using Mat4 = alchemy::Mat4;

    virtual ~CharacterAccess() = default;

    // Who it is. Defaults: false, -1, 0, true (gone), false.
    virtual bool isPlayer() const = 0;
    // 0 player, 1 non-player character, 2 enemy, 3 item entity, 4 world object, 5 trap or marker.
    virtual int32_t kind() const = 0;
    virtual uint32_t tag() const = 0;
    virtual bool isGone() const = 0;
    // HP is not 0.
    virtual bool isAlive() const = 0;

    // Where it stands. Defaults: (0, 0, 0), -, (0, 0, 1), 0, 0, 0, 0, -1, false.
    virtual Vec3 position() const = 0;
    virtual void setPosition(const Vec3& position) = 0;
    virtual Vec3 facing() const = 0;
    // The height the item rules use for effects on the character: its PRMCHAR body height.
    virtual float paramValueA() const = 0;
    // Used the same way; the same body height.
    virtual float paramHeight() const = 0;
    // Radius of the hit volume.
    virtual float bodyValueA() const = 0;
    // Height of the hit volume.
    virtual float headOffset() const = 0;
    virtual int32_t roomIndex() const = 0;
    virtual bool hasRoomCell() const = 0;
    // A named joint of the main skeleton in world space; false when not found.
    virtual bool jointPosition(const char* name, Vec3& out) const = 0;
    virtual bool jointMatrix(const char* name, Mat4& out) const = 0;

    // Status values. Defaults: 0.
    virtual int32_t hp() const = 0;
    virtual int32_t maxHpBase() const = 0;
    virtual int32_t maxHp() const = 0;
    virtual int32_t vt() const = 0;
    virtual int32_t maxVtBase() const = 0;
    virtual int32_t maxVt() const = 0;
    virtual int32_t attackMax() const = 0;
    virtual int32_t attack() const = 0;
    virtual int32_t defenseMax() const = 0;
    virtual int32_t defense() const = 0;
    virtual uint32_t statusBits() const = 0;
    virtual int32_t level() const = 0;
    virtual int32_t experience() const = 0;
    virtual int32_t nextLevelExperience() const = 0;
    virtual uint32_t wornSealCode() const = 0;
    // Run bonus sum 0..4; 0 for any other index.
    virtual int32_t flagBonus(int32_t index) const = 0;
    virtual int32_t attackBonus() const = 0;
    virtual int32_t attackTotal() const = 0;
    // The character cannot receive an item now (its catch word's bit 0).
    virtual bool catchBlocked() const = 0;
    virtual ItemInstance* wornItem() const = 0;
    virtual ItemInstance* heldItem() const = 0;

    // Status changes. addHp: true when HP is above 0 afterwards.
    virtual bool addHp(int32_t delta) = 0;
    virtual void addVt(int32_t delta) = 0;
    virtual void addMaxHp(int32_t delta) = 0;
    virtual void addMaxVt(int32_t delta) = 0;
    virtual void addAttack(int32_t delta) = 0;
    virtual void addAttackMax(int32_t delta) = 0;
    virtual void addDefense(int32_t delta) = 0;
    virtual void addDefenseMax(int32_t delta) = 0;
    // The applied bits.
    virtual uint32_t applyStatus(uint32_t bits) = 0;
    // The cleared bits.
    virtual uint32_t cureStatus(uint32_t bits) = 0;
    virtual void cureAllStatus() = 0;
    virtual void applyStatus80() = 0;
    virtual void levelUp() = 0;
    virtual void levelDown() = 0;
    virtual void addExperience(int32_t amount) = 0;
    virtual void setWornSealCode(uint32_t code) = 0;
    virtual void setWornItem(ItemInstance* item) = 0;
    virtual bool roomAllowsAction() const = 0;
    virtual void clampHpVt() = 0;

    // Equipment models (the player).
    virtual void refreshEquipVisuals() = 0;
    virtual void setGunModels(bool show, bool keep) = 0;
    virtual void spawnHeadEffect() = 0;

    // Damage and reactions.
    virtual int32_t damageFrom(const CharacterAccess* attacker, int32_t power, uint32_t elementBits) const = 0;
    // True when the character died.
    virtual bool takeDamage(const CharacterAccess* attacker, int32_t damage, uint32_t hitFlags) = 0;
    virtual void hitReaction(uint32_t hitFlags) = 0;
    // The held item, now no longer held.
    virtual ItemInstance* releaseHeld() = 0;
    virtual void kill() = 0;
    virtual void reactAtPoint(uint32_t hitFlags, const Vec3& point, int32_t mode) = 0;
    virtual void linkIdle() = 0;
    // The running action's name begins with the two letters.
    virtual bool actionStartsWith(const char* letters) const = 0;
    virtual bool isHolding() const = 0;
    // Holds the item when nothing is held.
    virtual bool tryHold(ItemInstance* item) = 0;

    // The AI runner.
    virtual void setAiFlag(uint32_t operandId) = 0;
    virtual bool aiValue(uint32_t operandId) const = 0;
    virtual bool isActive() const = 0;
    virtual bool aiFlag0() const = 0;
};

// The session's access to a character (filled in by the adapters): the same
// character always yields the same access until the adapters are cleared; null
// gives the neutral access.
CharacterAccess* chrAccessFor(Chr* chr);
// The character behind an access, or null (not an adapter, or its character is gone).
Chr* chrOfAccess(const CharacterAccess* access);

}  // namespace zimbrel::game
