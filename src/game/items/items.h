// Items as the weapon trails read them. For now only the record of one item,
// the bag's equipment slots and the raw parameter records; the item rules and
// the bag itself come with the items' issue.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <tuple>

namespace zimbrel::game {

struct ItemInstance {
    int32_t code = 0;  // four characters, little-endian
    ItemInstance* attached = nullptr;
};

class Inventory {
public:
    static constexpr int kEquipSlots = 4;
    std::array<ItemInstance*, kEquipSlots> equipment{};
};

Inventory& itemsInventory();
// Clears the bag, the kept-item list and the storage (none of them exists yet).
void itemsResetAll();

class ItemContext {
public:
    // The unsigned 32-bit value at the byte offset of the item's raw parameter
    // record in the category; 0 when the record has none.
    uint32_t rawParam(int32_t category, int32_t code, uint32_t offset) const;
    void setRawParam(int32_t category, int32_t code, uint32_t offset, uint32_t value);
    void clear() { values_.clear(); }

private:
    struct Key {
        int32_t category;
        int32_t code;
        uint32_t offset;
        bool operator<(const Key& o) const {
            return std::tie(category, code, offset) < std::tie(o.category, o.code, o.offset);
        }
    };
    std::map<Key, uint32_t> values_;
};

ItemContext& itemsContext();

}  // namespace zimbrel::game
