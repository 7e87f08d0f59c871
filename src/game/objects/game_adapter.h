// The game as the item rules see it: the session's one GameAccess. It owns
// every ItemInstance (from createItem or newOwnedItem to destroyItem), keeps
// the registry of items the game knows (at most 500) and counts the items
// lying in the world (at most 50, the farthest from the player evicted beyond),
// queues item traps while no trap hooks are installed, and reconciles its items
// with the item entities once per frame.
//
// A destroyed item stays in memory while entity hooks are installed, until a
// later scene generation in which no entity carries it, so an entity that still
// points at it this frame never reads freed memory.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_set>
#include <utility>
#include <vector>

#include "game/items/game_access.h"

namespace zimbrel::game {

class ItemContext;
class MessageWindow;
struct ItemMenu;

class GameAdapter final : public GameAccess {
public:
    static constexpr int kRegistryLimit = 500;
    static constexpr int kWorldItemLimit = 50;

    GameAdapter() = default;
    ~GameAdapter() override;
    GameAdapter(const GameAdapter&) = delete;
    GameAdapter& operator=(const GameAdapter&) = delete;

    ItemContext* itemContext = nullptr;
    MessageWindow* messageWindow = nullptr;
    ItemMenu* itemMenu = nullptr;
    std::vector<std::shared_ptr<TrapObject>> queuedTraps;
    int32_t sceneGeneration = 0;
    int32_t worldItemCount = 0;
    // The hook slots, filled by the session's assembly (itemEntityInstall).
    ItemEntityHooks* entityHooks = nullptr;
    ItemTaskHooks* taskHooks = nullptr;

    ItemInstance* newOwnedItem() override;
    bool owns(const ItemInstance* item) const { return ownedSet_.count(item) != 0; }
    bool isRegistered(const ItemInstance* item) const { return registrySet_.count(item) != 0; }
    void registryAdd(ItemInstance* item) override;
    const std::vector<ItemInstance*>& registry() const { return registry_; }
    size_t ownedCount() const { return owned_.size(); }
    size_t deferredCount() const { return deferred_.size(); }
    void syncItemEntities() override;
    void runQueuedTraps(bool run);
    void evictFarthestItem() override;
    // Clears every stored character reference of the owned items and the bag (the adapters are going away).
    void forgetCharacters();

    bool testFlag(uint32_t flag) const override;
    void setFlag(uint32_t flag) override;
    void clearFlag(uint32_t flag) override;
    void assignFlag(uint32_t flag, bool on) override;
    void assignFlagInverted(uint32_t flag, bool off) override;
    void setBank2Flag(uint32_t id) override;
    void clearBank2Flag(uint32_t id) override;
    void addCounter(int32_t counter, int32_t amount) override;
    int32_t counter(int32_t index) const override;

    bool floorInBranchRange() const override;
    bool floorInMainRange() const override;
    bool floorIn400Range() const override;
    bool floorIs99() const override;
    int32_t floorLevelIndex() const override;
    int32_t floorNumber() const override;
    int32_t floorAttrByte() const override;
    uint32_t floorFlags() const override;
    void forceFloorFlags(uint32_t bits) override;
    int32_t floorAttrWord() const override;
    bool randomRoomSpot(int32_t room, Vec3& out) override;
    int32_t roomAt(const Vec3& point) const override;
    bool roomFlag0(int32_t room) const override;
    bool wdFloorActive(const CollisionTriangle* polygon) const override;
    int32_t floorValue() override;

    bool isItemSeen(uint32_t code) const override;
    bool isItemSeenFor(const ItemInstance* item) const override;
    bool markItemSeen(uint32_t code) override;
    int32_t language() const override;
    void messageWithText(int32_t textId, const MessageArg& a, const MessageArg& b, const MessageArg& c) override;
    void message(const char* format, const MessageArg& a, const MessageArg& b) override;
    const char* text(int32_t textId) const override;

    void playSe(int32_t id) override;
    void playSeAt(int32_t id, const Vec3& position) override;
    void playVoice(int32_t id) override;
    int32_t spawnEffect(int32_t number, const Vec3& position, const Vec3* rotation, float scale,
                        float forwardOffset) override;
    void killEffect(int32_t id) override;
    bool effectEndLoop(int32_t id) override;
    void moveEffect(int32_t id, const Vec3& position) override;
    int32_t spawnEffectMatrix(int32_t number, const Mat4* matrix) override;

    ItemInstance* createItem(uint32_t code, bool present) override;
    void destroyItem(ItemInstance* item) override;
    void markItemGone(ItemInstance* item) override;
    void placeItemInWorld(ItemInstance* item) override;
    void removeItemFromWorld(ItemInstance* item) override;
    void markCharacterGone(CharacterAccess* chr) override;
    void placeTrap(const Vec3& position, int32_t kind, uint32_t elementBits, uint32_t trapStatus, uint32_t reactionBits,
                   int32_t strength, CharacterAccess* source, uint32_t sourceCode) override;
    bool placeMarker(const Vec3& position) override;
    int32_t itemCount() const override;
    ItemInstance* itemAt(int32_t index) const override;
    std::span<ItemInstance* const> worldItems() const override { return worldItems_; }

    int32_t liveCharacterCount() const override;
    CharacterAccess* liveCharacter(int32_t n) const override;
    CharacterAccess* playerAccess() const override;
    CharacterAccess* nearestCharacter(float maxDistance, float coneAngle, const CharacterAccess* from, int32_t kind,
                                      const Vec3* direction, const Vec3* origin) const override;
    void transmuteWorldItems(uint32_t newCode) override;
    void closeItemMenu() override;
    bool requestThrowAction(uint32_t actionCode) override;

    void talkItemUsed(const ItemInstance* item) override;
    void talkMemoryYesNo(bool yes) override;
    void talkMemoryA() override;
    void setTalkItem(const ItemInstance* item, uint8_t value) override;
    bool miniMapIsShown() const override;
    void miniMapShow() override;
    void miniMapHide() override;
    void messageClear() override;
    void setSoundMuteExempt(bool on) override;
    void statusHudCommit(uint32_t mask) override;
    void statusHudLayout(bool on) override;
    void stopSounds() override;
    void stopVoice() override;
    void resumeVoice() override;
    void talkMemoryB() override;
    void talkItemCondition(int32_t rank) override;

private:
    void registryRemove(const ItemInstance* item);
    // Rebuilt whenever an item enters or leaves the world or the registry, rare
    // next to the per-tick walks over it.
    void refreshWorldItems();
    std::unique_ptr<ItemInstance> releaseOwned(ItemInstance* item);

    std::vector<std::unique_ptr<ItemInstance>> owned_;
    std::unordered_set<const ItemInstance*> ownedSet_;
    std::vector<std::pair<std::unique_ptr<ItemInstance>, int32_t>> deferred_;
    std::vector<ItemInstance*> registry_;
    std::unordered_set<const ItemInstance*> registrySet_;
    std::vector<ItemInstance*> worldItems_;
};

// The session's adapter.
GameAdapter& itemsGame();

// The seen flag of an item code, -1 when the code has none.
int32_t itemSeenFlag(uint32_t code);

}  // namespace zimbrel::game
