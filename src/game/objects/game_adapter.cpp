/*
 * Implements the calls the item rules make into the rest of the game: item lifetime, traps, flags,
 * floor queries, messages, sound, effects and character lookups. An item moves through an owning
 * list, a registry of raw pointers and a list of registered items in the world, and its entity
 * flags tell the per-frame sync whether to destroy it or keep it. Most of the remaining methods
 * forward to session-wide managers, with fallbacks for hooks or windows that are not installed.
 * The item context has to be set before items can be created or traps placed, and installing
 * entity hooks changes both who creates items and when destroyed ones are freed.
 */
#include "game/objects/game_adapter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "alchemy/portable_math.h"
#include "audio/game_sound_manager.h"
#include "audio/sound_manager.h"
#include "audio/sound_system.h"
#include "game/chr/chr_reaction.h"
#include "game/combat/move_hooks.h"
#include "game/effects/effects_world.h"
#include "game/floor/dungeon.h"
#include "game/floor/floor_info.h"
#include "game/floor/floor_rules.h"
#include "game/items/item_codes.h"
#include "game/items/item_menu.h"
#include "game/items/item_trap.h"
#include "game/items/items.h"
#include "game/objects/chr_adapter.h"
#include "game/objects/obj_data.h"
#include "game/objects/obj_spawn.h"
#include "game/shell/game_flags.h"
#include "game/shell/game_random.h"
#include "game/shell/text_language.h"
#include "game/talk/talk_manager.h"
#include "game/ui2d/message_window.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

using alchemy::Vec3;

constexpr uint32_t kBank2Offset = 2809;
constexpr uint32_t kSeenCounter = 16;
// A cell word, as used here, carries the room index in its low four bits, a height marker in bits
// 8 to 11, the cell kind in bits 12 to 15 and the used and blocked marks in bits 20 and 24.
constexpr int32_t kCellRoomMask = 0xF;
constexpr uint32_t kGameAdapterCellKindMask = 0xF000;
constexpr uint32_t kGameAdapterCellRoomKind = 0x1000;
constexpr uint32_t kCellUsed = 1u << 20;
constexpr uint32_t kCellBlocked = 1u << 24;
constexpr float kCellSize = 200.0f;

// The seen flags: runs of consecutive codes of one category with consecutive flags.
struct SeenRun {
    int32_t category;
    int32_t first;
    int32_t last;
    int32_t firstFlag;
    std::array<int32_t, 4> skipped;  // numbers without a flag (-1 unused)
};
// clang-format off
constexpr std::array<SeenRun, 14> kSeenRuns = {{
    {kCatSD, 0, 63, 300, {31, 34, -1, -1}},
    {kCatGN, 0, 0, 365, {-1, -1, -1, -1}},
    {kCatCT, 0, 18, 369, {-1, -1, -1, -1}},
    {kCatWG, 0, 12, 391, {-1, -1, -1, -1}},
    {kCatHT, 0, 2, 407, {-1, -1, -1, -1}},
    {kCatMT, 0, 3, 413, {-1, -1, -1, -1}},
    {kCatBX, 0, 26, 420, {-1, -1, -1, -1}},
    {kCatLQ, 0, 24, 450, {-1, -1, -1, -1}},
    {kCatST, 0, 21, 478, {-1, -1, -1, -1}},
    {kCatTL, 0, 27, 503, {-1, -1, -1, -1}},
    {kCatTP, 0, 25, 534, {-1, -1, -1, -1}},
    {kCatBN, 0, 22, 563, {-1, -1, -1, -1}},
    {kCatWM, 0, 22, 589, {-1, -1, -1, -1}},
    {kCatIS, 0, 37, 615, {7, 8, 9, 10}},
}};
// clang-format on

audio::SoundSystem* gameSoundSystem() { return audio::currentSoundSystem(); }

// Shared by the live count, the indexed lookup and the nearest search, so all three agree on which
// characters exist. Characters linked to an item or standing for an object are left out.
bool hitsCharacterFilter(const Chr& chr) { return chr.kind <= Chr::Enemy && chr.itemLink == nullptr && !chr.object; }

}  // namespace

// Finds the run that holds the number, then counts up from the run's first flag, passing over
// numbers without a flag because they take up no slot. In the kCatSD run, which skips 31 and 34,
// number 32 gives 331 (31 counted numbers before it), number 35 gives 333, and 31 itself gives -1.
int32_t itemSeenFlag(uint32_t code) {
    // The code must read back exactly as "%s%02d" of its category and number.
    const int32_t category = itemCategoryOf(code);
    const int32_t number = itemNumberOf(code);
    if (itemMakeCode(category, number) != code) return -1;
    for (const SeenRun& run : kSeenRuns) {
        if (run.category != category || number < run.first || number > run.last) continue;
        int32_t flag = run.firstFlag;
        for (int32_t n = run.first; n < number; ++n)
            if (std::find(run.skipped.begin(), run.skipped.end(), n) == run.skipped.end()) ++flag;
        // A skipped number lies inside the run, so without this test it would return the flag that
        // belongs to the next number.
        if (std::find(run.skipped.begin(), run.skipped.end(), number) != run.skipped.end()) return -1;
        return flag;
    }
    return -1;
}

GameAdapter::~GameAdapter() {
    queuedTraps.clear();
    deferred_.clear();
    owned_.clear();
}

// Item ownership and the registry.

ItemInstance* GameAdapter::newOwnedItem() {
    owned_.push_back(std::make_unique<ItemInstance>());
    ItemInstance* item = owned_.back().get();
    ownedSet_.insert(item);
    return item;
}

// Adding the same item twice has no effect: the set insert fails and the vector stays as it was.
// The world list is rebuilt only for an item already lying in the world, since others do not
// appear in it.
void GameAdapter::registryAdd(ItemInstance* item) {
    if (item == nullptr || !registrySet_.insert(item).second) return;
    registry_.push_back(item);
    if (item->inWorld != 0) refreshWorldItems();
}

void GameAdapter::registryRemove(const ItemInstance* item) {
    if (registrySet_.erase(item) == 0) return;
    // The set and the vector hold the same items, so once the set erase has succeeded the find
    // cannot miss. The order of the remaining items is kept.
    registry_.erase(std::find(registry_.begin(), registry_.end(), item));
    if (item->inWorld != 0) refreshWorldItems();
}

void GameAdapter::refreshWorldItems() {
    worldItems_.clear();
    for (ItemInstance* item : registry_)
        if (item->inWorld != 0) worldItems_.push_back(item);
}

// Hands the record's ownership to the caller without freeing it. The raw pointer stays valid for
// as long as the caller keeps the result; null means the item was not owned here.
std::unique_ptr<ItemInstance> GameAdapter::releaseOwned(ItemInstance* item) {
    auto it = std::find_if(owned_.begin(), owned_.end(), [&](const auto& p) { return p.get() == item; });
    if (it == owned_.end()) return nullptr;
    std::unique_ptr<ItemInstance> out = std::move(*it);
    owned_.erase(it);
    ownedSet_.erase(item);
    return out;
}

ItemInstance* GameAdapter::createItem(uint32_t code, bool present) {
    if (!itemCodeValid(code) || itemContext == nullptr) return nullptr;
    // With entity hooks installed, creation is handed over whole, so the registry limit and the
    // setup below apply just to sessions without them.
    if (entityHooks != nullptr) return entityHooks->createItem(code, present);
    // Makes room before the new item is added, so the newcomer cannot be the one evicted.
    if (static_cast<int32_t>(registry_.size()) >= kRegistryLimit) evictFarthestItem();
    ItemInstance* item = newOwnedItem();
    item->entityFlags = present ? item_entity::kPresent : 0u;
    item->recordKind = 3;
    item->code = code;
    item->setup(*itemContext);
    registryAdd(item);
    return item;
}

// Picks the registered item farthest from the player, comparing squared distances since only their
// order matters. Without a player, or with no item present in the world, nothing is evicted. The
// record itself is not freed here: it leaves the registry but stays owned, and syncItemEntities
// destroys it once no entity carries it.
void GameAdapter::evictFarthestItem() {
    const Chr* player = characterList().player;
    if (player == nullptr) return;
    const Vec3 from = player->frame.position;
    ItemInstance* farthest = nullptr;
    float best = -1.0f;
    for (ItemInstance* item : registry_) {
        if (!item->presentInWorld()) continue;
        const Vec3 d = item->position - from;
        const float distance = alchemy::vec3Dot(d, d);
        // The strict comparison keeps the earliest registered item when two are equally far away.
        if (farthest == nullptr || distance > best) {
            farthest = item;
            best = distance;
        }
    }
    if (farthest == nullptr) return;
    registryRemove(farthest);
    if ((farthest->entityFlags & item_entity::kPresent) != 0) {
        farthest->entityFlags |= item_entity::kGone | item_entity::kDestroyed;
        if (entityHooks != nullptr) entityHooks->syncGone(farthest);
    }
}

// Does nothing for null or for an item not owned here, so a second call on a record still held in
// memory is harmless. Motion, contact and effect state is reset first, then links, registry entry
// and ownership are undone in that order.
void GameAdapter::destroyItem(ItemInstance* item) {
    if (item == nullptr || !owns(item)) return;
    item->worldState = item->nextWorldState = item->enteredWorldState = 0;
    item->worldStateHold = item->nextWorldStateHold = item->previousWorldState = 0;
    item->restEntryY = 0.0f;
    item->touchFlags = 0;
    item->contact = nullptr;
    item->effectA = item->effectB = -1;
    item->bobTargetY = 0.0f;
    item->vanishCountdown = 0;
    item->flightSpeed = item->flightDrag = item->hitValue = 0.0f;
    item->flightDir = {};
    if (itemContext != nullptr) item->releaseLinks(*itemContext);
    registryRemove(item);
    objPullForget(item);
    item->entityFlags |= item_entity::kGone | item_entity::kDestroyed;
    // The local pointer keeps the record alive through the hook call below. Without entity hooks
    // it goes out of scope at the end and the item is freed at once; with them it moves to the
    // deferred list, stamped with the current scene generation.
    std::unique_ptr<ItemInstance> record = releaseOwned(item);
    if (entityHooks != nullptr) {
        entityHooks->destroy(item);
        deferred_.emplace_back(std::move(record), sceneGeneration);
    }
}

// Sets the destroyed flag along with the gone flag, which makes the next syncItemEntities destroy
// the item unless an entity still carries it. The record and the registry are not touched here, so
// the caller's pointer survives the call.
void GameAdapter::markItemGone(ItemInstance* item) {
    if (item == nullptr || (item->entityFlags & item_entity::kPresent) == 0) return;
    item->entityFlags |= item_entity::kGone | item_entity::kDestroyed;
    if (entityHooks != nullptr) entityHooks->syncGone(item);
}

void GameAdapter::placeItemInWorld(ItemInstance* item) {
    if (item == nullptr) return;
    // The destroyed flag alone is not enough to refuse. An item that was evicted or marked gone is
    // still owned and may come back, whereas one that went through destroyItem has lost its owner
    // and must stay out.
    if ((item->entityFlags & item_entity::kDestroyed) != 0 && !owns(item)) {
        logLine("item: destroyed item " + std::to_string(item->code) + " refused re-entering the world");
        return;
    }
    // Entity flags and the inWorld mark are separate states, so an item whose entity was gone is
    // revived here even if it still counts as lying in the world.
    if ((item->entityFlags & item_entity::kPresent) == 0 || (item->entityFlags & item_entity::kGone) != 0) {
        item->entityFlags &= ~(item_entity::kGone | item_entity::kDestroyed);
        item->entityFlags |= item_entity::kPresent;
        if (entityHooks != nullptr) entityHooks->enterWorld(item);
    }
    // Keeps a repeated call from counting the item twice.
    if (item->inWorld != 0) return;
    item->inWorld = 1;
    refreshWorldItems();
    if (entityHooks != nullptr) entityHooks->place(item);
    // The count goes up before the test, so the 51st item triggers the eviction. The new item is
    // already in the world list by then and can itself be the one chosen.
    if (++worldItemCount > kWorldItemLimit) evictFarthestItem();
}

void GameAdapter::removeItemFromWorld(ItemInstance* item) {
    if (item == nullptr) return;
    if ((item->entityFlags & item_entity::kPresent) != 0) {
        // Sets the gone flag without the destroyed flag. The item is leaving the world but lives
        // on, for example to be carried, and syncItemEntities tells the two cases apart by exactly
        // this difference.
        item->entityFlags |= item_entity::kGone;
        if (entityHooks != nullptr) entityHooks->syncGone(item);
    }
    if (item->inWorld != 0) {
        // The hook runs while the item still counts as being in the world; the mark, the list and
        // the count follow.
        if (entityHooks != nullptr) entityHooks->leaveWorld(item);
        item->inWorld = 0;
        refreshWorldItems();
        --worldItemCount;
    }
}

// Settles items that no entity carries any more. One flagged destroyed, or present and not gone,
// has lost its entity and is destroyed; one that is merely gone, or was never present, stays
// registered with its entity flags cleared. Without entity hooks nothing is reconciled.
void GameAdapter::syncItemEntities() {
    if (entityHooks == nullptr) return;
    std::vector<ItemInstance*> carriedList;
    entityHooks->collectItems(carriedList);
    const std::unordered_set<const ItemInstance*> carried(carriedList.begin(), carriedList.end());
    // Destroying an item erases it from the registry, so the walk runs over a copy. The
    // registration test in the loop skips items that an earlier step has already taken out.
    const std::vector<ItemInstance*> snapshot = registry_;
    for (ItemInstance* item : snapshot) {
        if (!isRegistered(item) || carried.count(item) != 0) continue;
        const uint32_t flags = item->entityFlags;
        const bool present = (flags & item_entity::kPresent) != 0;
        if ((flags & item_entity::kDestroyed) != 0 || (present && (flags & item_entity::kGone) == 0)) {
            destroyItem(item);
        } else {
            item->entityFlags &= ~(item_entity::kGone | item_entity::kPresent);
        }
    }
    // An evicted item left the registry when it was marked gone; once no entity carries it, it goes too.
    std::vector<ItemInstance*> evicted;
    for (const auto& item : owned_)
        if ((item->entityFlags & item_entity::kDestroyed) != 0 && !isRegistered(item.get()) &&
            carried.count(item.get()) == 0)
            evicted.push_back(item.get());
    for (ItemInstance* item : evicted) destroyItem(item);
    std::erase_if(deferred_, [&](const auto& entry) {
        return entry.second != sceneGeneration && carried.count(entry.first.get()) == 0;
    });
}

void GameAdapter::forgetCharacters() {
    for (const auto& item : owned_) item->contact = item->thrower = nullptr;
    // Deferred records are cleared too, since entities may still point at them after the
    // characters are gone.
    for (const auto& entry : deferred_) entry.first->contact = entry.first->thrower = nullptr;
    if (itemContext != nullptr && itemContext->bag != nullptr) itemContext->bag->handOverTarget = nullptr;
}

// Traps and markers.

void GameAdapter::placeTrap(const Vec3& position, int32_t kind, uint32_t elementBits, uint32_t trapStatus,
                            uint32_t reactionBits, int32_t strength, CharacterAccess* source, uint32_t sourceCode) {
    // The trap is fully initialised before it is handed on. Ownership then goes to the task hooks,
    // or to the queue that runQueuedTraps empties.
    if (itemContext == nullptr) return;
    auto trap = std::make_shared<TrapObject>();
    TrapObject::init(*trap, position, kind, elementBits, trapStatus, reactionBits, strength, source, sourceCode,
                     *itemContext);
    if (taskHooks != nullptr)
        taskHooks->placeTrap(std::move(trap));
    else
        queuedTraps.push_back(std::move(trap));
}

void GameAdapter::runQueuedTraps(bool run) {
    if (!run || queuedTraps.empty() || itemContext == nullptr) return;
    std::vector<std::shared_ptr<TrapObject>> traps;
    // Swapping the queue out first means that a trap placed while these are applied lands in the
    // fresh queue and waits for the next run, rather than invalidating this loop. With run false
    // the queue is left as it is.
    traps.swap(queuedTraps);
    for (const auto& trap : traps) TrapObject::apply(*trap, *itemContext);
}

bool GameAdapter::placeMarker(const Vec3& position) { return taskHooks != nullptr && taskHooks->placeMarker(position); }

int32_t GameAdapter::itemCount() const { return static_cast<int32_t>(registry_.size()); }

// Indices follow registration order, and removing an item shifts the later ones down by one, so a
// caller that removes items while counting upwards would skip some. Out of range gives null.
ItemInstance* GameAdapter::itemAt(int32_t index) const {
    return index >= 0 && size_t(index) < registry_.size() ? registry_[size_t(index)] : nullptr;
}

// Flags and counters.

bool GameAdapter::testFlag(uint32_t flag) const { return GameFlags::instance().test(flag); }
void GameAdapter::setFlag(uint32_t flag) { GameFlags::instance().set(flag); }
void GameAdapter::clearFlag(uint32_t flag) { GameFlags::instance().clear(flag); }
void GameAdapter::assignFlag(uint32_t flag, bool on) { on ? setFlag(flag) : clearFlag(flag); }
// The argument tells whether the flag should be off: true clears it, false sets it.
void GameAdapter::assignFlagInverted(uint32_t flag, bool off) { off ? clearFlag(flag) : setFlag(flag); }
void GameAdapter::setBank2Flag(uint32_t id) { GameFlags::instance().setRunResult(id); }
// The id is relative to the second bank, so id 5 clears flag 2814.
void GameAdapter::clearBank2Flag(uint32_t id) { GameFlags::instance().clear(id + kBank2Offset); }

void GameAdapter::addCounter(int32_t counter, int32_t amount) {
    GameCounters::instance().add(static_cast<uint32_t>(counter), static_cast<uint32_t>(amount));
}

// An index outside the counter table reads as 0.
int32_t GameAdapter::counter(int32_t index) const {
    const auto& words = GameCounters::instance().words;
    return index >= 0 && size_t(index) < words.size() ? static_cast<int32_t>(words[size_t(index)]) : 0;
}

// The floor.

bool GameAdapter::floorInBranchRange() const { return floorIsSideDungeon(floorNumber()); }
bool GameAdapter::floorInMainRange() const { return floorIsMainDungeon(floorNumber()); }
bool GameAdapter::floorIn400Range() const { return floorIsDeepDungeon(floorNumber()); }
bool GameAdapter::floorIs99() const { return game::floorIs99(floorNumber()); }
int32_t GameAdapter::floorLevelIndex() const { return floorLevel(floorNumber()); }
int32_t GameAdapter::floorNumber() const { return floorInfo().floor; }
int32_t GameAdapter::floorAttrByte() const { return floorInfo().floorKind; }
uint32_t GameAdapter::floorFlags() const { return floorCurrentFlags(); }

// Bits are only added here; a bit forced on earlier stays on.
void GameAdapter::forceFloorFlags(uint32_t bits) {
    floorInfo().forcedOn |= bits;  // the effective flags follow (floorCurrentFlags)
}

int32_t GameAdapter::floorAttrWord() const { return floorInfo().floorWord; }

// Picks a random free room cell and writes its centre to out. The room's cells are walked row by
// row, wrapping round, and n eligible cells are passed over before one is taken. With three
// eligible cells and n = 7, two whole passes use up six and the second eligible cell of the third
// pass is chosen.
bool GameAdapter::randomRoomSpot(int32_t room, Vec3& out) {
    Dungeon* dungeon = currentDungeon();
    if (room < 0 || dungeon == nullptr || room >= dungeon->roomCount) return false;
    DungeonRoom& r = dungeon->rooms[size_t(room)];
    const int64_t w = r.widthBlocks;
    const int64_t h = r.heightBlocks;
    // The cell array must cover 8 by 8 cells for each block, or the indexing below would run past
    // its end.
    if (w == 0 || h == 0 || int64_t(r.cells.size()) < 64 * w * h) return false;
    const int64_t columns = 8 * w;
    const int64_t rows = 8 * h;
    const int64_t cellCount = 64 * w * h;
    int64_t n = static_cast<int64_t>((uint64_t{randomNext(gameRandomState())} * uint64_t(cellCount + 1)) >> 32);
    // Allows n + 1 full passes. Each pass uses up at least one step of n if there is any eligible
    // cell, so the budget runs out only when the room has none, and false then means no free spot.
    int64_t budget = (n + 1) * cellCount;
    for (int64_t visit = 0;; ++visit) {
        const int64_t j = (visit / columns) % rows;
        const int64_t i = visit % columns;
        uint32_t& word = r.cells[size_t(j * columns + i)];
        const bool eligible = word != 0 && (word & (kCellUsed | kCellBlocked)) == 0 &&
                              (word & kGameAdapterCellKindMask) == kGameAdapterCellRoomKind;
        if (eligible && n == 0) {
            const float bx = static_cast<float>(r.column);
            const float bz = static_cast<float>(r.row);
            // A block is 8 cells of 200 units, and the final 100 moves from the cell's corner to
            // its centre. Room column 2 with i = 3 gives 3200 + 600 + 100 = 3900.
            out.x = bx * 8.0f * kCellSize + static_cast<float>(i) * kCellSize + 100.0f;
            out.z = bz * 8.0f * kCellSize + static_cast<float>(j) * kCellSize + 100.0f;
            out.y = (word & 0xF00) != 0 ? 300.0f : 0.0f;
            // Marks the cell so that a later call does not pick it again; with bit 0 of the
            // dungeon flags set, the cell stays available.
            if ((dungeon->flags & 1u) == 0) word |= kCellUsed;
            return true;
        }
        if (eligible) --n;
        if (--budget == 0) return false;
    }
}

// Returns the room index stored in the cell under the point, or -1 when there is no dungeon, no
// cell there, or the cell is not of the room kind.
int32_t GameAdapter::roomAt(const Vec3& point) const {
    Dungeon* dungeon = currentDungeon();
    if (dungeon == nullptr) return -1;
    const float p[3] = {point.x, point.y, point.z};
    int32_t cx = 0;
    int32_t cz = 0;
    const uint32_t* word = dungeon->cellAt(p, cx, cz);
    if (word == nullptr || (*word & kGameAdapterCellKindMask) != kGameAdapterCellRoomKind) return -1;
    return static_cast<int32_t>(*word & kCellRoomMask);
}

bool GameAdapter::roomFlag0(int32_t room) const {
    const Dungeon* dungeon = currentDungeon();
    if (dungeon == nullptr || room < 0 || room >= dungeon->roomCount) return false;
    return (dungeon->rooms[size_t(room)].roomFlags & 1u) != 0;
}

bool GameAdapter::wdFloorActive(const CollisionTriangle* polygon) const {
    return entityHooks != nullptr && entityHooks->wdFloorActive(polygon);
}

// Not const because each call makes a fresh roll on the dungeon, so two calls may differ. Without
// a dungeon it gives -1.
int32_t GameAdapter::floorValue() {
    Dungeon* dungeon = currentDungeon();
    return dungeon != nullptr ? dungeon->rollItemCategory() : -1;
}

// Seen items, texts and messages.

bool GameAdapter::isItemSeen(uint32_t code) const {
    const int32_t flag = itemSeenFlag(code);
    return flag >= 0 && testFlag(static_cast<uint32_t>(flag));
}

bool GameAdapter::isItemSeenFor(const ItemInstance* item) const { return item != nullptr && isItemSeen(item->code); }

// Returns true if the item counts as new, and then raises the seen counter. A code without a flag
// has nothing to remember it by, so it counts as new on each call, while isItemSeen keeps
// answering false for it.
bool GameAdapter::markItemSeen(uint32_t code) {
    const int32_t flag = itemSeenFlag(code);
    if (flag >= 0 && testFlag(static_cast<uint32_t>(flag))) return false;
    if (flag >= 0) setFlag(static_cast<uint32_t>(flag));
    addCounter(kSeenCounter, 1);
    return true;
}

int32_t GameAdapter::language() const { return stringsLanguage() == TextLanguage::Japanese ? 1 : 0; }

void GameAdapter::messageWithText(int32_t textId, const MessageArg& a, const MessageArg& b, const MessageArg& c) {
    if (messageWindow == nullptr) return;
    const std::array<MessageArg, 3> args{a, b, c};
    char buffer[512];
    messageFormat(buffer, sizeof buffer, stringsGet(textId), args.data(), args.size());
    messageWindow->puts(buffer);
}

void GameAdapter::message(const char* format, const MessageArg& a, const MessageArg& b) {
    if (messageWindow == nullptr || format == nullptr) return;
    const std::array<MessageArg, 2> args{a, b};
    char buffer[512];
    messageFormat(buffer, sizeof buffer, format, args.data(), args.size());
    messageWindow->puts(buffer);
}

const char* GameAdapter::text(int32_t textId) const { return stringsGet(textId); }

// Sounds and effects.

void GameAdapter::playSe(int32_t id) { soundManager().playSe(1.0f, id); }

void GameAdapter::playSeAt(int32_t id, const Vec3& position) {
    const float p[3] = {position.x, position.y, position.z};
    soundManager().playSe3D(1.0f, id, p);
}

void GameAdapter::playVoice(int32_t id) {
    audio::SoundSystem* system = gameSoundSystem();
    if (system != nullptr) {
        // A muted sound system swallows the request; it does not fall through to the sound
        // manager, which serves only when no system exists.
        if (system->muted) return;
        // The running voice is stopped first, so the new one replaces it.
        system->stopVoice();
        system->playVoice(1.0f, id, false);
        return;
    }
    soundManager().playVoice(1.0f, id);
}

int32_t GameAdapter::spawnEffect(int32_t number, const Vec3& position, const Vec3* rotation, float scale,
                                 float forwardOffset) {
    const Vec3 scales{scale, scale, scale};
    return effectsWorld().spawn(forwardOffset, number, &position, rotation, &scales);
}

void GameAdapter::killEffect(int32_t id) { effectsWorld().kill(id); }
bool GameAdapter::effectEndLoop(int32_t id) { return effectsWorld().setLoop(id, 0, -1, 0); }
void GameAdapter::moveEffect(int32_t id, const Vec3& position) { effectsWorld().setPosition(id, position); }

int32_t GameAdapter::spawnEffectMatrix(int32_t number, const Mat4* matrix) {
    const int32_t id = effectsWorld().spawn(0.0f, number);
    if (matrix != nullptr) effectsWorld().setMatrix(id, *matrix);
    return id;
}

// Characters.

void GameAdapter::markCharacterGone(CharacterAccess* chr) {
    for (Chr* c : characterList().live)
        if (chrAccessFor(c) == chr) c->flags |= Chr::kFlagRemoved;
}

int32_t GameAdapter::liveCharacterCount() const {
    const auto& live = characterList().live;
    return static_cast<int32_t>(
        std::count_if(live.begin(), live.end(), [](const Chr* c) { return c != nullptr && hitsCharacterFilter(*c); }));
}

// Returns the nth character that passes the shared filter, so valid indices run from 0 to
// liveCharacterCount() - 1. The order of the conditions matters: n goes down only for characters
// that pass.
CharacterAccess* GameAdapter::liveCharacter(int32_t n) const {
    if (n < 0) return nullptr;
    for (Chr* c : characterList().live)
        if (c != nullptr && hitsCharacterFilter(*c) && n-- == 0) return chrAccessFor(c);
    return nullptr;
}

CharacterAccess* GameAdapter::playerAccess() const { return chrAccessFor(characterList().player); }

// Finds the character of one kind with the smallest gap to the start point inside a cone around
// the direction. The start is the position of from when given, which overrides origin; the
// direction defaults to its facing. The angle is measured from the axis to the edge, so it is half
// the cone's full width, and the test assumes a direction of unit length.
CharacterAccess* GameAdapter::nearestCharacter(float maxDistance, float coneAngle, const CharacterAccess* from,
                                               int32_t kind, const Vec3* direction, const Vec3* origin) const {
    const float cosLimit = alchemy::portableCos(coneAngle);
    Vec3 start;
    Vec3 dir;
    bool reduceByFrom = false;
    if (from != nullptr) {
        start = from->position();
        dir = direction != nullptr ? *direction : from->facing();
        reduceByFrom = from->kind() >= 0 && from->kind() <= 2;
    } else {
        start = origin != nullptr ? *origin : Vec3{};
        // With neither from nor a direction, the axis is the zero vector and each dot product is
        // 0, so a candidate passes only if the cosine limit is negative, that is for an angle
        // beyond a quarter turn.
        dir = direction != nullptr ? *direction : Vec3{};
    }
    float best = -1.0f;
    CharacterAccess* result = nullptr;
    for (Chr* c : characterList().live) {
        if (c == nullptr || !hitsCharacterFilter(*c) || int32_t(c->kind) != kind || c->removed()) continue;
        // A player or enemy without hit points is passed over; other kinds are not tested for
        // them.
        if ((c->kind == Chr::Player || c->kind == Chr::Enemy) && c->status.hp == 0) continue;
        Vec3 d = c->frame.position - start;
        const float dist = alchemy::vec3Length(d);
        // Guards the division when the character stands exactly on the start point. The direction
        // then stays zero, and its dot product with the axis is 0.
        if (dist != 0.0f) d = d * (1.0f / dist);
        // Measures from surface to surface rather than between centres: a distance of 500 with a
        // radius of 60 and a body value of 40 leaves 400. Overlapping bodies count as 0, which
        // also keeps best from going negative, the mark for nothing found yet.
        float gap = dist - c->collider.radius;
        if (reduceByFrom) gap -= from->bodyValueA();
        const float g = gap < 0.0f ? 0.0f : gap;
        if ((best < 0.0f || best > g) && alchemy::vec3Dot(d, dir) > cosLimit) {
            best = g;
            result = chrAccessFor(c);
        }
    }
    // A negative maximum means no limit. Testing only the winner is enough, since if the nearest
    // is too far, so are the others.
    if (maxDistance >= 0.0f && best > maxDistance) return nullptr;
    return result;
}

void GameAdapter::transmuteWorldItems(uint32_t newCode) {
    if (itemContext == nullptr) return;
    // Works on a copy and checks registration again for each item, so changes to the registry
    // during a transmutation cannot upset the loop.
    const std::vector<ItemInstance*> snapshot = registry_;
    bool any = false;
    for (ItemInstance* item : snapshot) {
        if (!isRegistered(item) || !item->presentInWorld() || item->category == kCatIS || item->category == kCatCC)
            continue;
        spawnEffect(108, item->position, nullptr, 100.0f, 0.0f);
        item->transmute(*itemContext, newCode);
        any = true;
    }
    // The effect plays once per changed item, but the sound and the two messages come once for the
    // whole call, and not at all when nothing changed.
    if (!any) return;
    playSe(85);
    if (messageWindow == nullptr) return;
    for (int32_t textId : {663, 751}) messageWindow->puts(stringsGet(textId));
}

void GameAdapter::closeItemMenu() {
    if (itemMenu != nullptr && itemContext != nullptr) itemMenu->beginClose(*itemContext);
}

bool GameAdapter::requestThrowAction(uint32_t actionCode) {
    // The string is local, so the pointer passed on is valid only for the duration of the call.
    const std::string code = tagToTrimmedString(actionCode);
    return playerThrowReaction(code.c_str());
}

// Talks, the mini-map, the HUD and sound control.

void GameAdapter::talkItemUsed(const ItemInstance* item) { talkMarkItemMemory(talkItemHandle(item)); }
void GameAdapter::talkMemoryYesNo(bool yes) { talkMarkMemoryYesNo(yes); }
void GameAdapter::talkMemoryA() { talkMarkMemoryA(); }
void GameAdapter::talkMemoryB() { talkMarkMemoryB(); }
void GameAdapter::setTalkItem(const ItemInstance* item, uint8_t value) {
    talkNoteGivenItem(talkItemHandle(item), value);
}
void GameAdapter::talkItemCondition(int32_t rank) { talkNoteItemRank(rank); }
// The mini-map hooks may be unset: the query then answers false, and showing or hiding does
// nothing.
bool GameAdapter::miniMapIsShown() const {
    const auto& shown = moveHooks().miniMapShown;
    return shown && shown();
}
void GameAdapter::miniMapShow() {
    if (const auto& show = moveHooks().showMiniMap) show();
}
void GameAdapter::miniMapHide() {
    if (const auto& hide = moveHooks().hideMiniMap) hide();
}

void GameAdapter::messageClear() {
    if (messageWindow != nullptr) messageWindow->reset();
}

void GameAdapter::setSoundMuteExempt(bool on) { soundManager().setMuteBypass(on ? 1 : 0); }
void GameAdapter::statusHudCommit(uint32_t mask) { objWorldHooks().statusHudCommit(mask); }
void GameAdapter::statusHudLayout(bool on) { objWorldHooks().statusHudLayout(on); }
void GameAdapter::stopSounds() { soundManager().stopSe(0xFFFE, 2); }

void GameAdapter::stopVoice() {
    if (audio::SoundSystem* system = gameSoundSystem()) system->stopVoice();
}

void GameAdapter::resumeVoice() {
    if (audio::SoundSystem* system = gameSoundSystem()) system->pauseVoice(false);
}

}  // namespace zimbrel::game
