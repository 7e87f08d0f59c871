// Small helpers the item use, consumable, thrown-item and trap rules share:
// messages by string-table id, the random draws in their documented forms,
// parameter words read as signed values, and taking an item out of the bag.
#pragma once

#include <cstdint>
#include <string>

#include "game/items/character_access.h"
#include "game/items/game_access.h"
#include "game/items/inventory.h"
#include "game/items/item_codes.h"
#include "game/items/items.h"

namespace zimbrel::game::item_rules {

inline MessageArg textArg(const std::string& text) { return MessageArg{MessageArg::kText, 0, text.c_str()}; }
inline MessageArg numberArg(int32_t value) { return MessageArg{0, value, nullptr}; }

inline void say(ItemContext& ctx, int32_t id) { ctx.game->messageWithText(id, {}, {}, {}); }
inline void sayText(ItemContext& ctx, int32_t id, const std::string& text) {
    ctx.game->messageWithText(id, textArg(text), {}, {});
}
inline void sayNumber(ItemContext& ctx, int32_t id, int32_t value) {
    ctx.game->messageWithText(id, numberArg(value), {}, {});
}
inline void sayNumbers(ItemContext& ctx, int32_t id, int32_t a, int32_t b) {
    ctx.game->messageWithText(id, numberArg(a), numberArg(b), {});
}

// A percentage roll 0..99.
inline int32_t roll(const ItemContext& ctx) { return static_cast<int32_t>((uint64_t{ctx.draw()} * 100u) >> 32); }
// A choice among n (0..n-1).
inline int32_t drawBelow(const ItemContext& ctx, uint32_t n) {
    return static_cast<int32_t>((uint64_t{ctx.draw()} * n) >> 32);
}
// A chance in sixteenths: the top four bits of one draw.
inline uint32_t drawSixteenth(const ItemContext& ctx) { return ctx.draw() >> 28; }

inline int32_t word(const ItemContext& ctx, const ItemInstance& item, uint32_t offset) {
    return static_cast<int32_t>(ctx.itemRawParam(item, offset));
}
inline int32_t wordOf(const ItemContext& ctx, int32_t category, int32_t number, uint32_t offset) {
    return static_cast<int32_t>(ctx.rawParam(category, number, offset));
}

inline std::string tableName(const ItemContext& ctx, const ItemInstance& item) {
    return ctx.itemName(item.category, item.number);
}
inline std::string shownName(const ItemContext& ctx, const ItemInstance& item) { return itemDisplayName(ctx, item); }
// The table name of the "ST" item whose number a seal code carries.
inline std::string sealName(const ItemContext& ctx, uint32_t seal) { return ctx.itemName(kCatST, itemNumberOf(seal)); }

// The item leaves the bag (when it is in it).
inline void takeOut(ItemContext& ctx, ItemInstance* item) {
    const int32_t index = ctx.bag->indexOf(item);
    if (index >= 0) ctx.bag->removeAt(ctx, index);
}
// The item leaves the bag and is destroyed.
inline void useUp(ItemContext& ctx, ItemInstance* item) {
    takeOut(ctx, item);
    ctx.game->destroyItem(item);
}

// The status bits took.
inline bool statusTakes(CharacterAccess& chr, uint32_t bits) { return (chr.applyStatus(bits) & bits) != 0; }
// Healed up to the effective maximum HP.
inline void healFull(CharacterAccess& chr) { chr.addHp(chr.maxHp() - chr.hp()); }
// The position raised by half a height.
inline alchemy::Vec3 raised(const alchemy::Vec3& p, float height) { return {p.x, p.y + height * 0.5f, p.z}; }
inline void effectAt(ItemContext& ctx, int32_t number, const alchemy::Vec3& p) {
    ctx.game->spawnEffect(number, p, nullptr, 100.0f, 0.0f);
}

// Poisoning by food or a box: status 0x40, with the messages for each outcome.
void poisonWithMessages(ItemContext& ctx, CharacterAccess& chr, int32_t tookMessage);

// A trap kind for "BX10": a roll right after the chance draw picks 0 (up to 24), 1 (25..64) or 2.
int32_t boxTrapKind(const ItemContext& ctx, const ItemInstance& box);

}  // namespace zimbrel::game::item_rules
