/*
 * Reads item parameters out of the loaded tables for the item rules. Lookups pass through tableOf
 * and paramRow, which turn missing tables, a bad category or a bad number into null, and the value
 * and text readers turn that null into 0 or an empty text. Values come either from the decoded
 * record or straight from the table's raw bytes at the record's file offset.
 */
#include "game/items/items.h"

#include <cstring>

#include "data/byte_reader.h"
#include "game/items/game_access.h"
#include "game/items/item_codes.h"
#include "game/shell/game_random.h"

namespace zimbrel::game {

namespace {

// A zero-terminated text at the offset of the table's raw bytes, or "".
const char* rawText(const data::PrmItemTable& table, uint32_t offset) {
    const std::vector<uint8_t>& bytes = table.bytes;
    if (offset >= bytes.size()) return "";
    // A text that runs to the end of the bytes without a zero is refused, because a caller using
    // it as a C string would read past the vector. The returned pointer aims into the table and
    // lives only as long as its bytes.
    if (std::memchr(bytes.data() + offset, 0, bytes.size() - offset) == nullptr) return "";
    return reinterpret_cast<const char*>(bytes.data() + offset);
}

const data::PrmItemTable* tableOf(const ItemTables* tables, int32_t category) {
    if (tables == nullptr || category < 0 || category >= kItemTableCount) return nullptr;
    return &tables->items[size_t(category)];
}

}  // namespace

uint32_t ItemContext::draw() const { return randomNext(random != nullptr ? *random : unsetRandom_); }

const data::PrmItemRecord* ItemContext::paramRow(int32_t category, int32_t number) const {
    const data::PrmItemTable* table = tableOf(tables, category);
    if (table == nullptr || number < 0 || size_t(number) >= table->records.size()) return nullptr;
    return &table->records[size_t(number)];
}

const data::PrmItemRecord* itemParamsOf(const ItemContext& ctx, const ItemInstance& item) {
    return ctx.paramRow(item.category, item.number);
}

int32_t ItemContext::rowCount(int32_t category) const {
    const data::PrmItemTable* table = tableOf(tables, category);
    return table != nullptr ? static_cast<int32_t>(table->records.size()) : 0;
}

uint32_t ItemContext::rawParam(int32_t category, int32_t number, uint32_t offset) const {
    const data::PrmItemRecord* row = paramRow(category, number);
    if (row == nullptr) return 0;
    const uint64_t recordSize = data::prmItemClasses()[size_t(category)].recordSize;
    const std::vector<uint8_t>& bytes = tables->items[size_t(category)].bytes;
    // The sums are 64-bit so that a huge offset cannot wrap round and pass the checks. All four
    // bytes must lie inside the record: offset 112 needs a record of at least 116 bytes.
    const uint64_t at = row->fileOffset + uint64_t{offset};
    if (uint64_t{offset} + 4 > recordSize || at + 4 > bytes.size()) return 0;
    return data::loadLe32(bytes.data() + at);
}

uint32_t ItemContext::itemRawParam(const ItemInstance& item, uint32_t offset) const {
    return rawParam(item.category, item.number, offset);
}

const char* ItemContext::itemName(int32_t category, int32_t number) const {
    const data::PrmItemRecord* row = paramRow(category, number);
    return row != nullptr ? rawText(tables->items[size_t(category)], row->nameOffset) : "";
}

const char* ItemContext::itemInfoText(int32_t category, int32_t number) const {
    const data::PrmItemRecord* row = paramRow(category, number);
    return row != nullptr ? rawText(tables->items[size_t(category)], row->descOffset) : "";
}

int32_t ItemContext::floorBand() const {
    // The unsigned cast sends a negative level index to band 3. Index 4 is still band 0, 12 is
    // band 1 and 21 is band 2.
    const uint32_t level = game != nullptr ? static_cast<uint32_t>(game->floorLevelIndex()) : 0;
    if (level < 5) return 0;
    if (level <= 12) return 1;
    if (level <= 21) return 2;
    return 3;
}

int32_t ItemContext::dropWeight(const data::PrmItemRecord& row) const { return row.params1[size_t(floorBand())]; }

uint32_t ItemContext::traitBits(const ItemInstance& item) const {
    constexpr uint32_t kTraitOffset = 112;
    uint32_t bits = itemRawParam(item, kTraitOffset);
    // Linked parts are looked up as "WM" rows by number alone, and the chain is followed for two
    // links at most.
    if (const ItemInstance* b = item.linkB) {
        bits |= rawParam(kCatWM, b->number, kTraitOffset);
        if (b->linkB != nullptr) bits |= rawParam(kCatWM, b->linkB->number, kTraitOffset);
    }
    return bits;
}

}  // namespace zimbrel::game
