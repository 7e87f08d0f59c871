// One CharacterAccess per character, and the player-only rules that live
// behind it: the equipment's stat modifiers, the effective maximum HP and VT,
// the attack total with its low-HP sword factor, the status immunity of the
// equipment, and the equipment models shown on the player.
//
// An adapter refers to its character by id and finds it again in the list on
// every use, so an adapter that outlives its character answers like the
// neutral default adapter instead of reading freed memory. Adapters live until
// chrAccessClear, which the game scene's exit calls when the game is left.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "data/prm.h"
#include "game/chr/chr.h"
#include "game/items/character_access.h"

namespace zimbrel::game {

struct StatusBlock;

class ChrAdapter : public CharacterAccess {
public:
    // An adapter without a character: every operation gives its neutral answer.
    ChrAdapter() = default;
    explicit ChrAdapter(Chr* chr) : chr_(chr) {}

    // The character while the list still owns it, else null.
    Chr* chr() const { return chr_.get(); }

    // Codes whose models are shown for the sword, second sword, coat and wing slots.
    std::array<uint32_t, 4> shownEquip{};
    uint32_t coatModelCode = 0;  // "CTXX" after a coat was taken off
    const char* coatShadowPath = nullptr;

    bool isPlayer() const override;
    int32_t kind() const override;
    uint32_t tag() const override;
    bool isGone() const override;
    bool isAlive() const override;
    Vec3 position() const override;
    void setPosition(const Vec3& position) override;
    Vec3 facing() const override;
    float paramValueA() const override;
    float paramHeight() const override;
    float bodyValueA() const override;
    float headOffset() const override;
    int32_t roomIndex() const override;
    bool hasRoomCell() const override;
    bool jointPosition(const char* name, Vec3& out) const override;
    bool jointMatrix(const char* name, Mat4& out) const override;
    int32_t hp() const override;
    int32_t maxHpBase() const override;
    int32_t maxHp() const override;
    int32_t vt() const override;
    int32_t maxVtBase() const override;
    int32_t maxVt() const override;
    int32_t attackMax() const override;
    int32_t attack() const override;
    int32_t defenseMax() const override;
    int32_t defense() const override;
    uint32_t statusBits() const override;
    int32_t level() const override;
    int32_t experience() const override;
    int32_t nextLevelExperience() const override;
    uint32_t wornSealCode() const override;
    int32_t flagBonus(int32_t index) const override;
    int32_t attackBonus() const override;
    int32_t attackTotal() const override;
    bool catchBlocked() const override;
    ItemInstance* wornItem() const override;
    ItemInstance* heldItem() const override;
    bool addHp(int32_t delta) override;
    void addVt(int32_t delta) override;
    void addMaxHp(int32_t delta) override;
    void addMaxVt(int32_t delta) override;
    void addAttack(int32_t delta) override;
    void addAttackMax(int32_t delta) override;
    void addDefense(int32_t delta) override;
    void addDefenseMax(int32_t delta) override;
    uint32_t applyStatus(uint32_t bits) override;
    uint32_t cureStatus(uint32_t bits) override;
    void cureAllStatus() override;
    void applyStatus80() override;
    void levelUp() override;
    void levelDown() override;
    void addExperience(int32_t amount) override;
    void setWornSealCode(uint32_t code) override;
    void setWornItem(ItemInstance* item) override;
    bool roomAllowsAction() const override;
    void clampHpVt() override;
    void refreshEquipVisuals() override;
    void setGunModels(bool show, bool keep) override;
    void spawnHeadEffect() override;
    int32_t damageFrom(const CharacterAccess* attacker, int32_t power, uint32_t elementBits) const override;
    bool takeDamage(const CharacterAccess* attacker, int32_t damage, uint32_t hitFlags) override;
    void hitReaction(uint32_t hitFlags) override;
    ItemInstance* releaseHeld() override;
    void kill() override;
    void reactAtPoint(uint32_t hitFlags, const Vec3& point, int32_t mode) override;
    void linkIdle() override;
    bool actionStartsWith(const char* letters) const override;
    bool isHolding() const override;
    bool tryHold(ItemInstance* item) override;
    void setAiFlag(uint32_t operandId) override;
    bool aiValue(uint32_t operandId) const override;
    bool isActive() const override;
    bool aiFlag0() const override;

private:
    void attachCoat(uint32_t code);
    void detachCoat(Chr& chr, bool putBodyBack);
    void equipAttachWeapon(Chr& chr, uint32_t code, bool dual);
    void equipTakeOffWeapon(Chr& chr, uint32_t code, int32_t slot);

    ChrHandle chr_;
};

// The adapters of the session, keyed by character id, and the neutral one.
struct ChrAccessCache {
    std::map<int32_t, std::unique_ptr<ChrAdapter>> adapters;
    ChrAdapter neutral;
};

// The same character always yields the same adapter until chrAccessClear; null gives the neutral adapter
// (chrAccessFor and chrOfAccess, character_access.h, answer through these adapters).
ChrAdapter* chrAdapterFor(Chr* chr);
// Deletes every adapter (after clearing what items still hold of them) and empties the equipment model store.
void chrAccessClear();

// One modifier entry of an equipped item.
struct EquipModifier {
    const data::PrmItemGroup* entry = nullptr;
    const ItemInstance* item = nullptr;
};
// Both entries of every equipped "SD", "CT" or "WG" that has a parameter row, in slot order.
void equipCollectModifiers(std::vector<EquipModifier>& list);
// base plus the amount of every equipped entry of mode 1 for the stat.
int32_t equipApplyModifiers(int32_t base, int32_t stat);
// Status bits the player's equipment protects against.
uint32_t equipStatusImmunity();
// Whether the room rules may act on the character: never on the E16 and E19
// families, nor on the floor of the rooms that the floor's map number shuts off
// (12 and 13 on map 4, 20 and 21 on map 2, 21 to 24 on map 0); always without
// a status owner, off the room floors or without a floor.
bool chrRoomAllowsAction(const Chr& chr);
// The effective maxima of a status block (the player's with the equipment, at most 999).
int32_t statusMaxHpEffective(const StatusBlock& status);
int32_t statusMaxVtEffective(const StatusBlock& status);

ChrAccessCache& chrAccessCache();

}  // namespace zimbrel::game
