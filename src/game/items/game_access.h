// The item rules' whole view of the game: flags and counters, the current
// floor and its rooms, texts and the message window, sounds and effects, the
// characters, talk triggers, the HUD, and the lifetime of every ItemInstance.
// Its one implementation is the session's GameAdapter (game_adapter.h).
//
// The item entities and the placed traps and markers answer the adapter
// through two hook interfaces, ItemEntityHooks and ItemTaskHooks, whose slots
// stay empty until the world-item code installs its objects.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "alchemy/mat4.h"
#include "alchemy/vec3.h"
#include "game/ui2d/message_window.h"  // MessageArg

namespace zimbrel::game {

class CharacterAccess;
struct CollisionTriangle;
struct ItemInstance;
struct TrapObject;

class GameAccess {
public:
    using Vec3 = alchemy::Vec3;
    using Mat4 = alchemy::Mat4;

    virtual ~GameAccess() = default;

    // Game flags and counters.
    virtual bool testFlag(uint32_t flag) const = 0;
    virtual void setFlag(uint32_t flag) = 0;
    virtual void clearFlag(uint32_t flag) = 0;
    virtual void assignFlag(uint32_t flag, bool on) = 0;
    virtual void assignFlagInverted(uint32_t flag, bool off) = 0;
    // Run results: game flag id + 2809 (with its guard).
    virtual void setBank2Flag(uint32_t id) = 0;
    virtual void clearBank2Flag(uint32_t id) = 0;
    virtual void addCounter(int32_t counter, int32_t amount) = 0;
    // Counter word 0..63, else 0.
    virtual int32_t counter(int32_t index) const = 0;

    // The current floor.
    virtual bool floorInBranchRange() const = 0;
    virtual bool floorInMainRange() const = 0;
    virtual bool floorIn400Range() const = 0;
    virtual bool floorIs99() const = 0;
    virtual int32_t floorLevelIndex() const = 0;
    virtual int32_t floorNumber() const = 0;
    virtual int32_t floorAttrByte() const = 0;
    virtual uint32_t floorFlags() const = 0;
    virtual void forceFloorFlags(uint32_t bits) = 0;
    virtual int32_t floorAttrWord() const = 0;
    virtual bool randomRoomSpot(int32_t room, Vec3& out) = 0;
    virtual int32_t roomAt(const Vec3& point) const = 0;
    virtual bool roomFlag0(int32_t room) const = 0;
    virtual bool wdFloorActive(const CollisionTriangle* polygon) const = 0;
    // A category 0..11 drawn for the floor, -1 without a floor.
    virtual int32_t floorValue() = 0;

    // Items seen, texts, messages.
    virtual bool isItemSeen(uint32_t code) const = 0;
    virtual bool isItemSeenFor(const ItemInstance* item) const = 0;
    // True when the code was not seen before (or has no seen flag).
    virtual bool markItemSeen(uint32_t code) = 0;
    // 1 Japanese, 0 English.
    virtual int32_t language() const = 0;
    virtual void messageWithText(int32_t textId, const MessageArg& a, const MessageArg& b, const MessageArg& c) = 0;
    virtual void message(const char* format, const MessageArg& a, const MessageArg& b) = 0;
    virtual const char* text(int32_t textId) const = 0;

    // Sounds and effects.
    virtual void playSe(int32_t id) = 0;
    virtual void playSeAt(int32_t id, const Vec3& position) = 0;
    virtual void playVoice(int32_t id) = 0;
    virtual int32_t spawnEffect(int32_t number, const Vec3& position, const Vec3* rotation, float scale,
                                float forwardOffset) = 0;
    virtual void killEffect(int32_t id) = 0;
    virtual bool effectEndLoop(int32_t id) = 0;
    virtual void moveEffect(int32_t id, const Vec3& position) = 0;
    virtual int32_t spawnEffectMatrix(int32_t number, const Mat4* matrix) = 0;

    // Item lifetime.
    virtual ItemInstance* createItem(uint32_t code, bool present) = 0;
    virtual void destroyItem(ItemInstance* item) = 0;
    virtual void markItemGone(ItemInstance* item) = 0;
    virtual void placeItemInWorld(ItemInstance* item) = 0;
    virtual void removeItemFromWorld(ItemInstance* item) = 0;
    virtual void markCharacterGone(CharacterAccess* chr) = 0;
    virtual void placeTrap(const Vec3& position, int32_t kind, uint32_t elementBits, uint32_t trapStatus,
                           uint32_t reactionBits, int32_t strength, CharacterAccess* source, uint32_t sourceCode) = 0;
    virtual bool placeMarker(const Vec3& position) = 0;
    // A new owned item with the record's defaults, not registered (an item entity's spawn).
    virtual ItemInstance* newOwnedItem() = 0;
    virtual void registryAdd(ItemInstance* item) = 0;
    // Reconciles the registry with the items the entities carry.
    virtual void syncItemEntities() = 0;
    virtual void evictFarthestItem() = 0;
    // The registry of items the game knows.
    virtual int32_t itemCount() const = 0;
    virtual ItemInstance* itemAt(int32_t index) const = 0;
    // The registered items placed in the world, in registry order: a few dozen
    // where the registry holds hundreds.
    virtual std::span<ItemInstance* const> worldItems() const = 0;

    // Characters.
    virtual int32_t liveCharacterCount() const = 0;
    virtual CharacterAccess* liveCharacter(int32_t n) const = 0;
    virtual CharacterAccess* playerAccess() const = 0;
    // coneAngle in radians; a negative maxDistance takes the best at any distance.
    virtual CharacterAccess* nearestCharacter(float maxDistance, float coneAngle, const CharacterAccess* from,
                                              int32_t kind, const Vec3* direction, const Vec3* origin) const = 0;
    virtual void transmuteWorldItems(uint32_t newCode) = 0;
    virtual void closeItemMenu() = 0;
    virtual bool requestThrowAction(uint32_t actionCode) = 0;

    // Talks, the mini-map, the HUD, sound control.
    virtual void talkItemUsed(const ItemInstance* item) = 0;
    virtual void talkMemoryYesNo(bool yes) = 0;
    virtual void talkMemoryA() = 0;
    virtual void setTalkItem(const ItemInstance* item, uint8_t value) = 0;
    virtual bool miniMapIsShown() const = 0;
    virtual void miniMapShow() = 0;
    virtual void miniMapHide() = 0;
    virtual void messageClear() = 0;
    virtual void setSoundMuteExempt(bool on) = 0;
    virtual void statusHudCommit(uint32_t mask) = 0;
    virtual void statusHudLayout(bool on) = 0;
    virtual void stopSounds() = 0;
    virtual void stopVoice() = 0;
    virtual void resumeVoice() = 0;
    virtual void talkMemoryB() = 0;
    // Tells the talks whether a stored item's code was new (1) or already seen (0).
    virtual void talkItemCondition(int32_t rank) = 0;
};

// What the item entities do for the adapter. "The entity of an item" is the
// first live character whose item link is that item.
class ItemEntityHooks {
public:
    virtual ~ItemEntityHooks() = default;
    // Makes the item together with its entity.
    virtual ItemInstance* createItem(uint32_t code, bool present) = 0;
    virtual void enterWorld(ItemInstance* item) = 0;
    virtual void syncGone(ItemInstance* item) = 0;
    virtual void place(ItemInstance* item) = 0;
    virtual void leaveWorld(ItemInstance* item) = 0;
    virtual void destroy(ItemInstance* item) = 0;
    // Every item an entity carries (and the gone bits of removed carriers copied into their items).
    virtual void collectItems(std::vector<ItemInstance*>& out) = 0;
    virtual bool wdFloorActive(const CollisionTriangle* polygon) = 0;
};

// The session's adapter as the item rules see it. (Not itemsContext().game:
// that stays null until the item rules first run.)
GameAccess& itemsGameAccess();

// What the placed traps and ground markers do for the adapter.
class ItemTaskHooks {
public:
    virtual ~ItemTaskHooks() = default;
    // The trap is owned by the hooks from here on.
    virtual bool placeTrap(std::shared_ptr<TrapObject> trap) = 0;
    virtual bool placeMarker(const alchemy::Vec3& position) = 0;
};

}  // namespace zimbrel::game
