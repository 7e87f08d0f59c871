// The storage, and what bag and storage share: stacking and sorting.
#include <algorithm>
#include <utility>

#include "game/items/game_access.h"
#include "game/items/inventory.h"
#include "game/items/item_codes.h"

namespace zimbrel::game {

namespace {

// The most one stack can count; mergeStack leaves the excess in the other stack.
constexpr int32_t kStackLimit = 99;

// The first of the capacity flags that is set gives the capacity; none gives 5.
// clang-format off
constexpr std::pair<uint32_t, int32_t> kCapacityFlags[] = {
    {736, 50}, {735, 40}, {734, 35}, {733, 30}, {732, 25}, {731, 20}, {730, 15}, {729, 10},
};
// clang-format on

bool stacksWith(const ItemInstance& a, const ItemInstance& b) {
    // Both stacks must be identified and agree in seal and number, so merging neither reveals an
    // item nor loses a seal.
    return a.category == kCatBN && b.category == kCatBN && a.identified() && b.identified() &&
           a.sealCode == b.sealCode && a.number == b.number;
}

// Merges the identified "BN" stacks of a container, front to back.
template <typename Container>
void stackAll(ItemContext& ctx, Container& items, int32_t& count, Inventory* bag, ItemStorage* storage) {
    // count refers to the container's own count, which drops as merged items are taken out, so
    // both loops end at the current size. The first count positions must hold items, as they are
    // dereferenced without a test.
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t j = i + 1; j < count; ++j) {
            ItemInstance* first = items[size_t(i)];
            ItemInstance* other = items[size_t(j)];
            if (!stacksWith(*first, *other)) continue;
            if (!first->mergeStack(ctx, *other, bag, storage)) break;  // overflowed: on to the next position
            j = i;  // merged completely: search again from just after i
        }
    }
}

}  // namespace

// Moves the other counter into this one. 60 and 50 give 99 here, 11 left in other, and false. 60
// and 39 give 99 and true; other is then taken out of the container given and destroyed, so the
// caller must not use it again.
bool ItemInstance::mergeStack(ItemContext& ctx, ItemInstance& other, Inventory* bag, ItemStorage* storage) {
    counter += other.counter;
    if (counter > kStackLimit) {
        other.counter = counter - kStackLimit;
        counter = kStackLimit;
        return false;
    }
    // Taken out before it is destroyed, so the container does not keep a pointer to a destroyed
    // item.
    if (bag != nullptr) bag->removeAt(ctx, bag->indexOf(&other));
    if (storage != nullptr) storage->takeAt(ctx, storage->indexOf(&other));
    if (ctx.game != nullptr) ctx.game->destroyItem(&other);
    return true;
}

// An ordering for std::sort: it must return false for items that rank equal, and swapping a and b
// must never give true both times. Storage passes no bag, which makes every item count as
// unequipped.
bool itemCompare(const ItemContext&, const Inventory* bag, const ItemInstance& a, const ItemInstance& b) {
    auto slotOf = [&](const ItemInstance& item) {
        if (bag == nullptr) return -1;
        for (int32_t s = 0; s < Inventory::kEquipSlots; ++s)
            if (bag->equipment[size_t(s)] == &item) return s;
        return -1;
    };
    const int32_t sa = slotOf(a);
    const int32_t sb = slotOf(b);
    // Equipped items come first, in slot order, whatever their category.
    if (sa >= 0 || sb >= 0) {
        if (sa >= 0 && sb >= 0) return sa < sb;
        return sa >= 0;
    }
    if (a.category != b.category) return a.category < b.category;
    // Identified items come before unidentified ones of the same category, ahead of any look at
    // the number.
    if (a.identified() != b.identified()) return a.identified();
    if (a.number != b.number) return a.number < b.number;
    // The total decides, highest first: 20 + 5 goes before 22 + 1.
    if (a.category == kCatSD && a.attackBase + a.attackMod != b.attackBase + b.attackMod)
        return a.attackBase + a.attackMod > b.attackBase + b.attackMod;
    if (a.category == kCatCT && a.defenseBase + a.defenseMod != b.defenseBase + b.defenseMod)
        return a.defenseBase + a.defenseMod > b.defenseBase + b.defenseMod;
    const bool markedA = a.hasState(item_state::kMarked);
    // Between items still equal, the unmarked one goes first.
    if (markedA != b.hasState(item_state::kMarked)) return !markedA;
    if ((a.category == kCatBN || a.category == kCatGN) && a.counter != b.counter) return a.counter > b.counter;
    return false;
}

// Stacks are merged before sorting, because merging changes both the counters that are compared
// and the count that ends the sorted range.
void Inventory::sort(ItemContext& ctx) {
    if (ctx.game != nullptr) ctx.game->setFlag(98);
    stackAll(ctx, items, count, this, nullptr);
    std::sort(items.begin(), items.begin() + count,
              [&](const ItemInstance* a, const ItemInstance* b) { return itemCompare(ctx, this, *a, *b); });
}

void ItemStorage::sort(ItemContext& ctx) {
    stackAll(ctx, slots, count, nullptr, this);
    std::sort(slots.begin(), slots.begin() + count,
              [&](const ItemInstance* a, const ItemInstance* b) { return itemCompare(ctx, nullptr, *a, *b); });
}

// Null is turned away first; otherwise it would match the first empty slot.
int32_t ItemStorage::indexOf(const ItemInstance* item) const {
    if (item == nullptr) return -1;
    for (int32_t i = 0; i < kSlots; ++i)
        if (slots[size_t(i)] == item) return i;
    return -1;
}

// The flags are tested from the largest capacity down, so with 729 and 731 both set the result is
// 20, not 10.
int32_t ItemStorage::capacity(const ItemContext& ctx) const {
    if (ctx.game == nullptr) return 5;
    for (const auto& [flag, slotsUsable] : kCapacityFlags)
        if (ctx.game->testFlag(flag)) return slotsUsable;
    return 5;
}

bool ItemStorage::isFull(const ItemContext& ctx) const { return count >= capacity(ctx); }

// Does not check for room or for a null item; deposit and load do that before calling.
void ItemStorage::place(ItemContext& ctx, ItemInstance* item) {
    GameAccess* game = ctx.game;
    if (game != nullptr) {
        const bool newCode = game->markItemSeen(item->code);
        game->talkItemCondition(newCode ? 1 : 0);
    }
    slots[size_t(count++)] = item;
    if (game == nullptr) return;
    game->setFlag(725);
    // With capacity 5, the fourth item leaves one free place and sets 726, and the fifth sets 727.
    // Flag 726 stays set when the storage becomes full.
    if (capacity(ctx) - count == 1) game->setFlag(726);
    if (isFull(ctx)) game->setFlag(727);
}

// Force skips the test of flag 5 but not the limits. On false the storage has not taken the item
// and it remains with the caller.
bool ItemStorage::deposit(ItemContext& ctx, ItemInstance* item, bool force) {
    if (item == nullptr) return false;
    if (!force && (ctx.game == nullptr || !ctx.game->testFlag(5))) return false;
    if (isFull(ctx) || count >= kSlots) return false;
    place(ctx, item);
    return true;
}

// Hands the item back without destroying it. An index out of range, including the -1 of indexOf,
// gives null and changes nothing.
ItemInstance* ItemStorage::takeAt(ItemContext& ctx, int32_t index) {
    ItemInstance* item = index >= 0 && index < count ? slots[size_t(index)] : nullptr;
    if (item == nullptr) return nullptr;
    // Closes the gap so that the items stay packed at the front in their order; the last position,
    // now a duplicate, is emptied next.
    std::move(slots.begin() + index + 1, slots.begin() + count, slots.begin() + index);
    slots[size_t(--count)] = nullptr;
    if (GameAccess* game = ctx.game) {
        if (count == 0) game->clearFlag(725);
        // The reverse of place: from full at capacity 5, the first item taken clears 727, and 726
        // is cleared by the second, when two places are free.
        if (capacity(ctx) - count > 1) game->clearFlag(726);
        if (!isFull(ctx)) game->clearFlag(727);
    }
    return item;
}

void ItemStorage::clear(ItemContext& ctx) {
    // Walks all slots rather than the first count, and empties each one before its item is
    // destroyed.
    for (ItemInstance*& item : slots) {
        ItemInstance* gone = std::exchange(item, nullptr);
        if (gone != nullptr && ctx.game != nullptr) ctx.game->destroyItem(gone);
    }
    count = 0;
}

void itemsResetAll() {
    ItemContext& ctx = itemsContext();
    if (ctx.game == nullptr) return;  // the item rules never ran: nothing to clear
    itemsInventory().clear(ctx);
    itemsInventory().clearKept(ctx);
    itemsStorage().clear(ctx);
}

}  // namespace zimbrel::game
