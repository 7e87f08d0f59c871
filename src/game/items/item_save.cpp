// The item save record (408 bytes: an item with its two chains of linked
// items), and the bag and storage blocks of a save slot built from it.
#include <array>

#include "data/byte_reader.h"
#include "game/items/character_access.h"
#include "game/items/game_access.h"
#include "game/items/inventory.h"

namespace zimbrel::game {

namespace {

// Writes the low byte first whatever the machine's own order: 0x01020304 becomes 04 03 02 01. It
// is the counterpart of loadLe32.
void putU32(uint8_t* at, uint32_t value) {
    for (int k = 0; k < 4; ++k) at[k] = static_cast<uint8_t>(value >> (8 * k));
}

// The fields of an entry in file order.
template <typename Entry>
auto entryWords(Entry& e) {
    // Views a signed field as its raw 32 bits, so -1 is stored as 0xFFFFFFFF and comes back as -1.
    auto word = [](auto& field) { return reinterpret_cast<uint32_t*>(&field); };
    auto& v = e.values;
    // Seventeen words of 4 bytes make 68 bytes, and six entries make the 408 of a record. Reading
    // and writing both go by position in this array, so changing the order changes the file
    // format.
    return std::array{&e.code,
                      word(e.category),
                      word(e.number),
                      &v.hiddenCode,
                      &v.sealCode,
                      &v.skillCode,
                      &v.skillState,
                      word(v.maxHpBonus),
                      word(v.maxVtBonus),
                      word(v.attackBase),
                      word(v.defenseBase),
                      word(v.extraRating),
                      word(v.attackMod),
                      word(v.defenseMod),
                      word(v.growthPoints),
                      word(v.counter),
                      &v.state};
}

// Entry k of the record is the item `item` reaches by the chain of the table.
const ItemInstance* chainItem(const ItemInstance* item, int k) {
    // Entries 1, 2, 3 are linkA, its linkB and the linkB after that; 4 and 5 are linkB and its
    // linkB. A missing item ends its chain, because each step first asks for the one before it.
    if (item == nullptr) return nullptr;
    switch (k) {
        case 0: return item;
        case 1: return item->linkA;
        case 2: return chainItem(item, 1) != nullptr ? chainItem(item, 1)->linkB : nullptr;
        case 3: return chainItem(item, 2) != nullptr ? chainItem(item, 2)->linkB : nullptr;
        case 4: return item->linkB;
        case 5: return chainItem(item, 4) != nullptr ? chainItem(item, 4)->linkB : nullptr;
        default: return nullptr;
    }
}

// Creates the item of one entry (with the draws of any new item) and gives it the saved values.
ItemInstance* restoreEntry(ItemContext& ctx, const ItemSaveEntry& entry) {
    // Code 0 marks an empty entry.
    if (entry.code == 0 || ctx.game == nullptr) return nullptr;
    ItemInstance* item = ctx.game->createItem(entry.code, false);
    if (item != nullptr) itemLoadSaveEntry(*item, entry);
    return item;
}

}  // namespace

void ItemSaveEntry::read(const uint8_t* bytes) {
    auto words = entryWords(*this);
    for (size_t i = 0; i < words.size(); ++i) *words[i] = data::loadLe32(bytes + 4 * i);
}

void ItemSaveEntry::write(uint8_t* bytes) const {
    // entryWords hands out writable pointers, so a const entry has to be copied first.
    ItemSaveEntry copy = *this;
    auto words = entryWords(copy);
    for (size_t i = 0; i < words.size(); ++i) putU32(bytes + 4 * i, *words[i]);
}

void ItemSaveRecord::read(const uint8_t* bytes) {
    for (size_t k = 0; k < entries.size(); ++k) entries[k].read(bytes + k * ItemSaveEntry::kBytes);
}

void ItemSaveRecord::write(uint8_t* bytes) const {
    for (size_t k = 0; k < entries.size(); ++k) entries[k].write(bytes + k * ItemSaveEntry::kBytes);
}

// The values member takes the ItemValueWords part of the item. Links are not stored here; the
// position of the entry in the record stands for them.
void itemStoreSaveEntry(const ItemInstance& item, ItemSaveEntry& e) {
    e = ItemSaveEntry{.code = item.code, .category = item.category, .number = item.number, .values = item};
}

// Code is not copied, so the item must have been created with e.code. The values include
// hiddenCode, state and counter, so whatever was drawn at creation gives way to the saved ones.
void itemLoadSaveEntry(ItemInstance& item, const ItemSaveEntry& e) {
    item.category = e.category;
    item.number = e.number;
    static_cast<ItemValueWords&>(item) = e.values;
}

// Callers reuse one record for many items. Starting from a fresh one keeps linked entries of the
// previous item out of this one. A null item leaves the record in that fresh state.
void itemSave(const ItemInstance* item, ItemSaveRecord& record) {
    record = ItemSaveRecord{};
    for (int k = 0; k < ItemSaveRecord::kEntries; ++k)
        if (const ItemInstance* linked = chainItem(item, k)) itemStoreSaveEntry(*linked, record.entries[size_t(k)]);
}

// Returns null when the first entry is empty or cannot be created, and then no linked item is
// created either.
ItemInstance* ItemSaveRecord::restore(ItemContext& ctx) const {
    ItemInstance* item = restoreEntry(ctx, entries[0]);
    if (item == nullptr) return nullptr;
    // The linkA chain (entries 1..3), then the linkB chain (4..5); each link only after the one before it.
    ItemInstance* previous = item;
    // The first link hangs on linkA, the later ones on the linkB of the item before. If entry 2
    // fails, entry 3 is not created, as it would have nothing to hang on.
    for (size_t k = 1; k <= 3 && previous != nullptr; ++k) {
        ItemInstance* linked = restoreEntry(ctx, entries[k]);
        (k == 1 ? previous->linkA : previous->linkB) = linked;
        previous = linked;
    }
    // The second chain starts again from the main item.
    previous = item;
    for (size_t k = 4; k <= 5 && previous != nullptr; ++k) {
        ItemInstance* linked = restoreEntry(ctx, entries[k]);
        previous->linkB = linked;
        previous = linked;
    }
    return item;
}

// Equipment is written as bag positions, since pointers mean nothing in a later run. Load turns
// the positions back into items.
void Inventory::save(uint8_t* slot) const {
    ItemSaveRecord record;
    for (int32_t i = 0; i < kCapacity; ++i) {
        itemSave(at(i), record);
        record.write(slot + kBagRecordsAt + size_t(i) * ItemSaveRecord::kBytes);
        putU32(slot + kSlotTicksAt + 4 * size_t(i), static_cast<uint32_t>(slotTicks[size_t(i)]));
    }
    for (int32_t s = 0; s < kEquipSlots; ++s)
        putU32(slot + kEquipmentAt + 4 * size_t(s), static_cast<uint32_t>(indexOf(equipment[size_t(s)])));
    lastAdded.write(slot + kLastAddedAt);
}

void Inventory::load(ItemContext& ctx, const uint8_t* slot) {
    // Saved position -> the item restored from it, so that equipment never lands on another item
    // when a record fails to restore and the later items move up.
    std::array<ItemInstance*, kCapacity> restoredAt{};
    // One record is enough for the whole bag, because read overwrites all of its entries each
    // time.
    ItemSaveRecord record;
    for (int32_t i = 0; i < kCapacity; ++i) {
        record.read(slot + kBagRecordsAt + size_t(i) * ItemSaveRecord::kBytes);
        ItemInstance* item = record.restore(ctx);
        // A position is noted only when the bag took the item. If record 3 fails, the item from
        // record 4 may sit further forward, yet equipment saved with position 4 still finds it.
        if (item != nullptr && add(ctx, item)) restoredAt[size_t(i)] = item;
    }
    // Read after the items have been added, so the saved ticks are the ones that remain.
    for (int32_t i = 0; i < kCapacity; ++i)
        slotTicks[size_t(i)] = static_cast<int32_t>(data::loadLe32(slot + kSlotTicksAt + 4 * size_t(i)));
    for (int32_t s = 0; s < kEquipSlots; ++s) {
        const int32_t index = static_cast<int32_t>(data::loadLe32(slot + kEquipmentAt + 4 * size_t(s)));
        // A position outside the bag, such as -1, leaves the equipment slot empty.
        equipment[size_t(s)] = index >= 0 && index < kCapacity ? restoredAt[size_t(index)] : nullptr;
    }
    lastAdded.read(slot + kLastAddedAt);
    // The player is brought up to date last, when the equipment pointers are in place.
    if (ctx.game != nullptr) {
        if (CharacterAccess* player = ctx.game->playerAccess()) {
            player->clampHpVt();
            player->refreshEquipVisuals();
        }
    }
}

// A record is written for each slot, empty ones included. The count is not stored; load builds it
// up again as it places items.
void itemStorageSave(const ItemStorage& storage, uint8_t* block) {
    ItemSaveRecord record;
    for (int32_t i = 0; i < ItemStorage::kSlots; ++i) {
        itemSave(storage.at(i), record);
        record.write(block + size_t(i) * ItemSaveRecord::kBytes);
    }
}

// Place appends at count, so the storage should be empty beforehand, and gaps between saved items
// close up. Capacity depends on game flags, which must therefore be restored before this runs.
// Place also marks codes as seen and updates the storage flags.
void ItemStorage::load(ItemContext& ctx, const uint8_t* block) {
    ItemSaveRecord record;
    for (int32_t i = 0; i < kSlots; ++i) {
        record.read(block + size_t(i) * ItemSaveRecord::kBytes);
        ItemInstance* item = record.restore(ctx);
        if (item != nullptr && !isFull(ctx) && count < kSlots) place(ctx, item);
    }
}

}  // namespace zimbrel::game
