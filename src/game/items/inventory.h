// The player's bag (20 items, four of them worn in the equipment slots), the
// storage (50 slots, usable as progress flags allow), and the 408-byte save
// record through which both go into the save file. The containers hold items
// that GameAccess owns; an item taken out is handed to the caller, neither
// destroyed nor placed.
#pragma once

#include <array>
#include <cstdint>

#include "game/items/items.h"

namespace zimbrel::game {

struct PendingItemAction;

// One item of a save record: 17 little-endian words (code, category, number, the value words).
struct ItemSaveEntry {
    static constexpr size_t kBytes = 68;
    uint32_t code = 0;  // 0: no item
    int32_t category = 0;
    int32_t number = 0;
    ItemValueWords values;

    void read(const uint8_t* bytes);
    void write(uint8_t* bytes) const;
};

// An item with its two chains: entry 0 the item, 1..3 its linkA and that
// item's linkB chain, 4..5 its own linkB chain.
struct ItemSaveRecord {
    static constexpr size_t kBytes = 408;
    static constexpr int kEntries = 6;
    std::array<ItemSaveEntry, kEntries> entries{};

    void read(const uint8_t* bytes);
    void write(uint8_t* bytes) const;
    // A new item (created through GameAccess, with its draws) carrying the saved values; null for an empty record.
    ItemInstance* restore(ItemContext& ctx) const;
};

// Fills the record from the item and its chains (a zero record for null).
void itemSave(const ItemInstance* item, ItemSaveRecord& record);
void itemStoreSaveEntry(const ItemInstance& item, ItemSaveEntry& entry);
void itemLoadSaveEntry(ItemInstance& item, const ItemSaveEntry& entry);

class Inventory {
public:
    static constexpr int kCapacity = 20;
    static constexpr int kEquipSlots = 4;
    // Equipment slots.
    static constexpr int kSlotSword = 0;
    static constexpr int kSlotSecondSword = 1;
    static constexpr int kSlotCoat = 2;
    static constexpr int kSlotWing = 3;
    // The bag block in a save slot.
    static constexpr size_t kBagRecordsAt = 33180;
    static constexpr size_t kSlotTicksAt = 41340;
    static constexpr size_t kEquipmentAt = 41420;
    static constexpr size_t kLastAddedAt = 41436;

    int32_t count = 0;
    std::array<ItemInstance*, kCapacity> items{};
    std::array<int32_t, kCapacity> slotTicks{};
    std::array<ItemInstance*, kEquipSlots> equipment{};
    ItemInstance* pendingThrow = nullptr;
    CharacterAccess* handOverTarget = nullptr;
    std::array<ItemInstance*, kCapacity> kept{};
    ItemSaveRecord lastAdded;
    std::array<ItemInstance*, kEquipSlots> savedEquipment{};
    int32_t stripDepth = 0;

    ItemInstance* at(int32_t index) const { return index >= 0 && index < count ? items[size_t(index)] : nullptr; }

    bool add(ItemContext& ctx, ItemInstance* item);
    ItemInstance* removeAt(ItemContext& ctx, int32_t index);
    ItemInstance* replaceAt(ItemContext& ctx, int32_t index, ItemInstance* item);

    bool canSetEquipped(ItemContext& ctx, int32_t index, bool equip) const;
    bool setEquipped(ItemContext& ctx, int32_t index, bool equip);
    int32_t equipSlotOf(int32_t index) const;
    bool clearSlot(ItemContext& ctx, int32_t slot);
    bool unequipSlot(ItemContext& ctx, int32_t slot);
    void unequipAll(ItemContext& ctx);
    void takeOffEffects(ItemContext& ctx, int32_t slot, bool announce);

    int32_t attackRating(const ItemContext& ctx) const;
    int32_t attackForHand(const ItemContext& ctx, int32_t hand) const;
    int32_t defenseRating(const ItemContext& ctx) const;
    int32_t maxHpBonus(const ItemContext& ctx) const;
    int32_t maxVtBonus(const ItemContext& ctx) const;
    int32_t extraRating(const ItemContext& ctx) const;
    // -1 no weapon, 0..2 the sword's grip stance, 3 the gun.
    int32_t weaponStance(const ItemContext& ctx) const;

    void refreshFlags(ItemContext& ctx);
    int32_t countCode(uint32_t code) const;
    ItemInstance* findCode(uint32_t code) const;
    int32_t indexOf(const ItemInstance* item) const;
    int32_t randomLooseIndex(ItemContext& ctx) const;

    void tickCounters();
    void markCategory(int32_t category);
    void identifyAll(ItemContext& ctx);
    bool openContainer(ItemContext& ctx, int32_t index);
    void transmuteAt(ItemContext& ctx, int32_t index, uint32_t code);
    void applyFloorEffects(ItemContext& ctx);
    void sort(ItemContext& ctx);

    // Carries out the item menu's pending action when the player's throw
    // reaction releases the item (item_world.cpp).
    void finishPendingThrow(ItemContext& ctx, PendingItemAction& pending, bool release, const alchemy::Vec3& position);

    void resetForRun(ItemContext& ctx);
    void clear(ItemContext& ctx);
    void clearKept(ItemContext& ctx);
    void strip(ItemContext& ctx);
    void restoreStripped(ItemContext& ctx);

    // The bag block: `slot` is the start of a save slot.
    void save(uint8_t* slot) const;
    void load(ItemContext& ctx, const uint8_t* slot);

private:
    bool isSealedEquipped(int32_t index) const;
    void afterEquipmentChange(ItemContext& ctx);
};

class ItemStorage {
public:
    static constexpr int kSlots = 50;
    static constexpr size_t kBlockBytes = kSlots * ItemSaveRecord::kBytes;  // 20400

    std::array<ItemInstance*, kSlots> slots{};
    int32_t count = 0;

    ItemInstance* at(int32_t index) const { return index >= 0 && index < kSlots ? slots[size_t(index)] : nullptr; }
    int32_t indexOf(const ItemInstance* item) const;
    bool deposit(ItemContext& ctx, ItemInstance* item, bool force);
    ItemInstance* takeAt(ItemContext& ctx, int32_t index);
    int32_t capacity(const ItemContext& ctx) const;
    bool isFull(const ItemContext& ctx) const;
    void sort(ItemContext& ctx);
    void clear(ItemContext& ctx);
    // The storage block (20400 bytes).
    void load(ItemContext& ctx, const uint8_t* block);

private:
    void place(ItemContext& ctx, ItemInstance* item);
};
void itemStorageSave(const ItemStorage& storage, uint8_t* block);

// The worn item's bonus for a stat number (4 max HP, 5 max VT, 6 attack, 7 defence, 8 extra rating).
int32_t wornItemBonus(const ItemContext& ctx, int32_t stat);
// True when a sorts before b.
bool itemCompare(const ItemContext& ctx, const Inventory* bag, const ItemInstance& a, const ItemInstance& b);

// The session's bag and storage.
Inventory& itemsInventory();
ItemStorage& itemsStorage();
// Clears the bag, the kept-item list and the storage.
void itemsResetAll();

}  // namespace zimbrel::game
