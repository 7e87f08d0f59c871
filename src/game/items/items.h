// The item model: one ItemInstance per item of the game (in the bag, in the
// storage, lying or flying in the world, or shut inside another item), the
// parameter tables read from the PRMITEM files, and the ItemContext that every
// item rule receives. The rules reach the game only through GameAccess and
// characters only through CharacterAccess; GameAccess::createItem and
// GameAccess::destroyItem own every record's lifetime.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "alchemy/vec3.h"
#include "data/prm.h"

namespace zimbrel::game {

class CharacterAccess;
class CollisionQuery;
class GameAccess;
class Inventory;
class ItemContext;
class ItemStorage;
struct CollisionTriangle;
struct StatusHud;

// The index of an item code's two-letter prefix; None for any other prefix.
enum ItemCategory : int32_t {
    kCatSD = 0,   // swords
    kCatCT = 1,   // coats
    kCatWG = 2,   // wings
    kCatHT = 3,   // food
    kCatMT = 4,   // food
    kCatBX = 5,   // boxes
    kCatLQ = 6,   // liquids
    kCatST = 7,   // stones and seals
    kCatTL = 8,   // tools
    kCatTP = 9,   // traps
    kCatBN = 10,  // stackables
    kCatWM = 11,
    kCatGN = 12,  // the gun
    kCatIS = 13,  // sword skills
    kCatCC = 14,  // a character carried as an item (no table)
    kCatNone = 15,
};
inline constexpr int kItemCategoryCount = 15;
inline constexpr int kItemTableCount = 14;

// The bits of ItemInstance::state.
namespace item_state {
inline constexpr uint32_t kIdentified = 1u << 0;
inline constexpr uint32_t kProtected = 1u << 1;  // attack and defence never decrease
inline constexpr uint32_t kMarked = 1u << 2;     // rotten food
inline constexpr uint32_t kLocked = 1u << 3;     // cannot leave its equipment slot
inline constexpr uint32_t kUpsideDown = 1u << 4;
inline constexpr uint32_t kWmRule = 1u << 5;
inline constexpr uint32_t kThrown = 1u << 24;
inline constexpr uint32_t kThrownByObject = 1u << 25;
inline constexpr uint32_t kClaimedByHole = 1u << 26;
inline constexpr uint32_t kFrozenByEvent = 1u << 28;
inline constexpr uint32_t kDroppedTp91 = 1u << 30;
inline constexpr uint32_t kDroppedInPlace = 1u << 31;
}  // namespace item_state

// The bits of ItemInstance::entityFlags.
namespace item_entity {
inline constexpr uint32_t kPresent = 1u << 0;     // carried by an item entity in the world
inline constexpr uint32_t kGone = 1u << 28;       // that entity is gone
inline constexpr uint32_t kDestroyed = 1u << 29;  // the item was destroyed
}  // namespace item_entity

// The 14 value words of an item, in the order of its save entry (ItemSaveEntry).
struct ItemValueWords {
    uint32_t hiddenCode = 0;
    uint32_t sealCode = 0;
    uint32_t skillCode = 0;
    uint32_t skillState = 0;
    int32_t maxHpBonus = 0;
    int32_t maxVtBonus = 0;
    int32_t attackBase = 0;
    int32_t defenseBase = 0;
    int32_t extraRating = 0;
    int32_t attackMod = 0;
    int32_t defenseMod = 0;
    int32_t growthPoints = 0;
    int32_t counter = 0;  // uses left, stack size, charge or age
    uint32_t state = 0;   // item_state bits
};

// The value words are a base so the rules name them directly (item.counter); a
// designated initialiser of ItemInstance cannot set them (none is used).
struct ItemInstance : ItemValueWords {
    uint32_t entityFlags = 0;
    uint32_t recordKind = 3;
    uint32_t code = 0;  // four characters, first in the low byte
    alchemy::Vec3 position;
    alchemy::Vec3 right{1.0f, 0.0f, 0.0f};
    alchemy::Vec3 up{0.0f, 1.0f, 0.0f};
    alchemy::Vec3 forward{0.0f, 0.0f, 1.0f};
    float scale = 1.0f;
    int32_t category = kCatNone;
    int32_t number = 0;  // for "CC" a character tag
    uint8_t inWorld = 0;
    // Items linked here belong to this item: destroyed and saved with it.
    ItemInstance* linkA = nullptr;  // an item shut inside this one
    ItemInstance* linkB = nullptr;  // the next part of a combined "WM" chain

    // The world block (the world-item rules). State ids are opaque routine ids, 0 none.
    int32_t worldState = 0;
    int32_t nextWorldState = 0;
    int32_t enteredWorldState = 0;
    int32_t worldStateHold = 0;
    int32_t nextWorldStateHold = 0;
    int32_t previousWorldState = 0;
    float restEntryY = 0.0f;
    uint32_t touchFlags = 0;
    CharacterAccess* contact = nullptr;
    int32_t effectA = -1;
    float bobTargetY = 0.0f;
    int32_t effectB = -1;
    int32_t vanishCountdown = 0;
    float flightSpeed = 0.0f;
    float flightDrag = 0.0f;
    float hitValue = 0.0f;
    alchemy::Vec3 flightDir;
    alchemy::Vec3 throwVector;
    CharacterAccess* thrower = nullptr;
    uint32_t throwerTag = 0;
    int32_t entityId = 0;
    alchemy::Vec3 velocity;  // y doubles as the bob speed of "IS" and "CC" items
    float gravityScale = 1.0f;
    uint32_t physFlags = 0;  // bit 0 airborne
    float fallSpeed = 0.0f;
    uint8_t onFloor = 0;
    // The collision face under the item; valid only for the floor it was found on.
    const CollisionTriangle* floorPolygon = nullptr;
    alchemy::Vec3 floorNormal{0.0f, 1.0f, 0.0f};
    uint8_t hasSurfaceNormal = 0;
    alchemy::Vec3 surfaceNormal{0.0f, 1.0f, 0.0f};

    // The presentation snapshot the item entity draws from.
    alchemy::Vec3 shownPosition;
    std::array<alchemy::Vec3, 3> shownAxes{alchemy::Vec3{1.0f, 0.0f, 0.0f}, alchemy::Vec3{0.0f, 1.0f, 0.0f},
                                           alchemy::Vec3{0.0f, 0.0f, 1.0f}};
    float shownScale = 1.0f;
    uint8_t shownValid = 0;
    int32_t shownCount = 0;

    bool hasState(uint32_t bit) const { return (state & bit) != 0; }
    bool identified() const { return hasState(item_state::kIdentified); }
    // Carried by an entity whose entity is not gone.
    bool presentInWorld() const {
        return (entityFlags & item_entity::kPresent) != 0 && (entityFlags & item_entity::kGone) == 0;
    }
    bool isUpperSword() const { return category == kCatSD && number >= 29; }

    // The rules below take the ItemContext; see item_rules.cpp.
    void setup(ItemContext& ctx);
    void classify(ItemContext& ctx);
    void transmute(ItemContext& ctx, uint32_t newCode);
    // The first half of a transmutation: linked items destroyed, the item out of the world.
    void releaseLinks(ItemContext& ctx);
    bool adjustAttack(int32_t delta);
    bool adjustDefense(int32_t delta);
    // On a "WM19": true when feeding turned it into a "WM06" with a "WM07" linked.
    bool feedWm19(ItemContext& ctx, const ItemInstance& applied);
    void disguiseAsWm22();
    void revealHiddenCode();
    // A "WM" other than "WM22" with a linkB.
    bool hasCombinedName() const;
    // The names of the item and its linkB joined as the game shows them (at most 63 characters).
    std::string combinedName(const ItemContext& ctx) const;
    // Merges another stack into this one (see item_storage.cpp).
    bool mergeStack(ItemContext& ctx, ItemInstance& other, Inventory* bag, ItemStorage* storage);

    // In the world (item_world.cpp): the world state machine, entry and
    // pick-up, hand-over, the throw preview and the orientation helpers.
    void requestWorldState(int32_t id);
    void tickWorld(ItemContext& ctx, CollisionQuery& query);
    void dropInPlace(ItemContext& ctx);
    // Touching the player: true; the item went into the bag, or the bag was full.
    bool checkPickUp(ItemContext& ctx, bool touchedLastTick);
    void pickedUp(ItemContext& ctx);
    bool handOver(ItemContext& ctx, CharacterAccess& chr);
    void throwArc(ItemContext& ctx, const alchemy::Vec3& start, const alchemy::Vec3& direction,
                  const alchemy::Vec3& side, alchemy::Vec3* vertices, uint32_t* colours, float& phase);
    // Turns by radians about the up, right or forward axis.
    void yaw(float angle);
    void pitch(float angle);
    void roll(float angle);
    void alignUpTo(const alchemy::Vec3& n);
    void resetOrientation();
    void updateTiltFlag();
    void tpRandomFlip(ItemContext& ctx);
    void settle(ItemContext& ctx);
    void landingSound(ItemContext& ctx);
    void snapshot();
    void snapshotLifted();

private:
    void enterWorldState(ItemContext& ctx, CollisionQuery& query);
    void beginThrownFlight(ItemContext& ctx);
    bool fellOut(ItemContext& ctx);
    void tickFalling(ItemContext& ctx, CollisionQuery& query);
    void tickThrown(ItemContext& ctx, CollisionQuery& query);
    void tickPutDown(ItemContext& ctx, CollisionQuery& query);
    void tickScattered(ItemContext& ctx, CollisionQuery& query);
    void tickResting(ItemContext& ctx, CollisionQuery& query);
    void keepApart(ItemContext& ctx, CollisionQuery& query);
    void sparkle(ItemContext& ctx);
    void tickTrap(ItemContext& ctx);
};

// The parameter tables: PRMCHAR for "CC" items, then PRMITEM 0..13.
struct ItemTables {
    data::PrmCharTable chars;
    std::array<data::PrmItemTable, kItemTableCount> items;
};

// The per-run rule environment handed to every item rule.
class ItemContext {
public:
    ItemTables* tables = nullptr;
    uint32_t* random = nullptr;
    GameAccess* game = nullptr;
    Inventory* bag = nullptr;
    ItemStorage* storage = nullptr;

    // One step of the game's generator; the new state.
    uint32_t draw() const;

    const data::PrmItemRecord* paramRow(int32_t category, int32_t number) const;
    int32_t rowCount(int32_t category) const;
    // The u32 at the byte offset inside the record; 0 past the record or the file.
    uint32_t rawParam(int32_t category, int32_t number, uint32_t offset) const;
    uint32_t itemRawParam(const ItemInstance& item, uint32_t offset) const;
    const char* itemName(int32_t category, int32_t number) const;
    const char* itemInfoText(int32_t category, int32_t number) const;
    // The row's appearance weight for the current floor band.
    int32_t dropWeight(const data::PrmItemRecord& row) const;
    // The floor band 0..3 of the current floor.
    int32_t floorBand() const;
    uint32_t traitBits(const ItemInstance& item) const;
    // A random code not seen yet, or 0.
    uint32_t pickUnseenCode() const;
    // Sound 30 and every hostile active character's AI alerted.
    void alertCharacters() const;
    // The speed of a throw by the character (item_world.cpp).
    float throwSpeed(CharacterAccess* chr) const;
    // The "BN22" reading of the current floor, as a message (item_world.cpp).
    void bn22Reading() const;

    // Using a bag item, alone or on a second bag item (target < 0: none), and
    // the helpers every category shares (item_use.cpp).
    bool canUseItem(int32_t index, int32_t target);
    bool useItem(int32_t index, int32_t target);
    void identifyOnUse(ItemInstance& item);
    void showItemLine(const std::string& text);
    void announceObtained(const std::string& text);
    void eatRotten(CharacterAccess& chr);
    // A code drawn by the current floor's drop weights; 0 for category -1 or when the weights run out.
    uint32_t randomCodeOfCategory(int32_t category);
    // The code of the category's row whose drop weight the roll (0..255) falls in, the rows
    // taken in order; 0 when the roll passes them all.
    uint32_t codeForRoll(int32_t category, uint32_t roll) const;
    void useHT(int32_t index);
    void useMT(int32_t index);
    void useST(int32_t index, int32_t target);
    void useIS(int32_t index, int32_t target);
    void useWM(int32_t index, int32_t target);

    // The consumables chosen by number (item_consumables.cpp).
    void useBN(int32_t index);
    void useBX(int32_t index, bool pairedCall);
    void useLQ(int32_t index);
    bool temperSword(ItemInstance* item, int32_t step);
    bool temperCoat(ItemInstance* item, int32_t step);
    void temperDone(bool changed, int32_t step);
    bool reportStatus(uint32_t bits, int32_t messageId);

    // Thrown items and tools striking (item_effects.cpp).
    void toolStrikes(CharacterAccess* thrower, CharacterAccess* target, ItemInstance& item);
    void toolEffect(int32_t number, CharacterAccess* thrower, CharacterAccess* target);
    void toolGatherRoom(CharacterAccess* thrower, CharacterAccess* target);
    void toolCullRoom(CharacterAccess* thrower, CharacterAccess* target);
    void toolHealRoom(CharacterAccess* thrower, CharacterAccess* target);

    // Traps stepped on (item_trap_effects.cpp).
    void trapStrike(ItemInstance& trap, CharacterAccess& chr);
    void trapRotFood(ItemInstance& trap, CharacterAccess& chr);
    void trapTemperEquipment(ItemInstance& trap, CharacterAccess& chr);
    void trapTransmuteBagItem(ItemInstance& trap, CharacterAccess& chr);
    void trapScatterBag(ItemInstance& trap, CharacterAccess& chr);
    void trapTakeOrGive(ItemInstance& trap, CharacterAccess& chr);
    void trapUnseal(ItemInstance& trap, CharacterAccess& chr);
    void trapRaiseMax(ItemInstance& trap, CharacterAccess& chr);

    // Calls of the "TP00" trap until its next sound; shared by every such trap.
    int32_t trapSoundCountdown = 0;

private:
    mutable uint32_t unsetRandom_ = 0;  // drawn from only by a context that was never filled
};

const data::PrmItemRecord* itemParamsOf(const ItemContext& ctx, const ItemInstance& item);

// The three pointers the adapters read.
struct ItemRulesEnv {
    Inventory* bag = nullptr;
    ItemContext* context = nullptr;
    StatusHud* hud = nullptr;
};
ItemRulesEnv& itemRulesEnv();

// The session's records.
ItemContext& itemsContext();
ItemTables& itemTables();

// Fills the ItemContext, the adapter's partners and the rule environment once per session.
void itemRulesInit();
// Loads every PRMITEM table and PRMCHAR; false when any failed (each failure is logged).
bool itemTablesLoad();
bool itemTablesLoaded();

// The text shown for an item: its name, its category's generic name or a combined name.
std::string itemDisplayName(const ItemContext& ctx, const ItemInstance& item);

void setItemTablesLoaded(bool loaded);

}  // namespace zimbrel::game

#include "game/items/inventory.h"  // IWYU pragma: export
