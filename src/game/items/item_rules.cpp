// The rules that give an item its identity: set-up and classification (the
// order of the random draws is part of the game's behaviour), the hidden code
// of "WM22", transmutation, attack and defence adjustment, display names and
// the choice of an unseen code.
#include <algorithm>
#include <vector>

#include "game/items/game_access.h"
#include "game/items/item_codes.h"
#include "game/items/items.h"

namespace zimbrel::game {

namespace {

constexpr uint32_t kSealedInSlot = itemCode("ST10");
constexpr uint32_t kWm22 = itemCode("WM22");
constexpr uint32_t kGenericNameText = 440;
constexpr uint32_t kRottenFoodFlag = 923;
constexpr uint32_t kStrongTransmuteFlag = 800;
constexpr uint32_t kStrongTransmuteResult = 1102;
constexpr uint32_t kBaseValueOffset = 136;
constexpr size_t kNameLimit = 63;

// The index comes from the top four bits of the draw, so it runs from 0 to 15 and params2 must
// have sixteen entries. A draw of 0x30000000 picks entry 3.
int32_t rollEntry(const data::PrmItemRecord& row, uint32_t r) { return row.params2[r >> 28]; }

// Without a game this is false, and callers go on as they would on an ordinary floor.
bool onBranchFloor(const ItemContext& ctx) { return ctx.game != nullptr && ctx.game->floorInBranchRange(); }

// The third 16-bit value of the first modifier entry (byte 126 of the record).
int32_t firstEntryAmount(const data::PrmItemRecord& row) { return row.groupCount > 0 ? row.groups[0].values[2] : 0; }

// The draw comes before the exception test, so the excepted code uses up as many draws as its
// neighbours and later draws do not shift. An exception of 0 means there is none.
void rollCounter(ItemInstance& item, const ItemContext& ctx, const data::PrmItemRecord& row, uint32_t exception) {
    item.counter = rollEntry(row, ctx.draw());
    if (exception != 0 && item.code == exception) item.counter = 0;
}

// Whether a draw is made depends on the path. The early returns and attribute 4 make none, since
// attribute 4 marks the item before the || reaches the draw. The flag test stands before the
// exception test, so with the flag set even the excepted code is marked.
void rollMarked(ItemInstance& item, const ItemContext& ctx, const data::PrmItemRecord& row, uint32_t exception) {
    const GameAccess* game = ctx.game;
    if (onBranchFloor(ctx) || (game != nullptr && game->floorNumber() == 91)) return;
    if (game != nullptr && game->testFlag(kRottenFoodFlag)) {
        item.state |= item_state::kMarked;
        return;
    }
    if (item.code == exception) return;
    const int32_t attr = game != nullptr ? game->floorAttrByte() : 0;
    if (attr < 0 || attr == 5) return;
    if (attr == 4 || rollEntry(row, ctx.draw()) < 0) item.state |= item_state::kMarked;
}

// Needs category, number and code to be set already. Each draw below belongs to the fixed
// sequence: moving one, or skipping it when its result is unused, changes the later rolls.
void classifyValues(ItemInstance& item, const ItemContext& ctx, const data::PrmItemRecord& row) {
    const int32_t c = item.category;
    if (c == kCatSD || c == kCatCT || c == kCatWG) {
        // The top byte of the draw, 0..255, is compared with word116, which makes that a chance
        // out of 256: 64 seals one item in four and 0 seals none.
        if ((ctx.draw() >> 24) < static_cast<uint32_t>(row.word116)) item.sealCode = kSealedInSlot;
        // At most the first two modifier entries are examined, and fewer when the record has
        // fewer.
        for (int32_t j = 0; j < std::min(2, row.groupCount); ++j)
            if (row.groups[size_t(j)].byte0 == '!') item.state |= item_state::kLocked;
    }
    switch (c) {
        case kCatSD:
            item.attackBase = static_cast<int32_t>(ctx.itemRawParam(item, kBaseValueOffset));
            item.attackMod = rollEntry(row, ctx.draw());
            // The second value of this code is a fixed amount from the record, so it costs no
            // draw.
            if (item.code == itemCode("SD09")) {
                item.defenseMod = firstEntryAmount(row);
            } else if (item.number >= 30) {
                item.skillCode = swordSkillCode(item.code);
                item.skillState = 1;
            }
            break;
        case kCatCT:
            item.defenseBase = static_cast<int32_t>(ctx.itemRawParam(item, kBaseValueOffset));
            item.defenseMod = rollEntry(row, ctx.draw());
            if (item.code == itemCode("CT08")) item.attackMod = firstEntryAmount(row);
            break;
        case kCatWG: {
            // Drawn before the code is looked at, so a WG item with none of the four codes below
            // still uses one draw.
            const int32_t v = rollEntry(row, ctx.draw());
            if (item.code == itemCode("WG01")) item.attackBase = v;
            if (item.code == itemCode("WG02")) item.defenseBase = v;
            if (item.code == itemCode("WG03")) item.extraRating = v;
            if (item.code == itemCode("WG04"))
                item.maxHpBonus = item.maxVtBonus = item.attackBase = item.defenseBase = v;
            break;
        }
        case kCatHT: rollMarked(item, ctx, row, itemCode("HT02")); break;
        case kCatMT: rollMarked(item, ctx, row, itemCode("MT03")); break;
        case kCatBX: rollCounter(item, ctx, row, itemCode("BX24")); break;
        case kCatWM: rollCounter(item, ctx, row, itemCode("WM19")); break;
        case kCatLQ:
        case kCatTP:
        case kCatBN:
        case kCatGN: rollCounter(item, ctx, row, 0); break;
        default: break;
    }
}

// Assigns just the base part of the item. Code, category, number, links and position stay, but
// state is among the words and is cleared with them.
void clearValueWords(ItemInstance& item) { static_cast<ItemValueWords&>(item) = ItemValueWords{}; }

// Adds delta to mod so that base + mod stays within -99..99; false when nothing may change.
bool adjustWithin(int32_t base, int32_t& mod, int32_t delta, bool isProtected) {
    // Protection blocks decreases; increases still pass.
    if (delta < 0 && isProtected) return false;
    // Refuses when the sum already stands at the limit in the direction of delta. A change that
    // only partly fits is cut and still counts: base 90, mod 5, delta 10 gives mod 9 and true, and
    // the next increase returns false.
    if ((delta > 0 && base + mod == 99) || (delta < 0 && base + mod == -99)) return false;
    mod = std::clamp(mod + delta, -99 - base, 99 - base);
    return true;
}

}  // namespace

// A WM22 is first classified as the item it hides, so its counter and state are rolled by that
// item's record; then the codes are swapped. The top three bits of the draw plus 1 give number
// 1..8: 0x40000000 gives 2 + 1 = 3. The category stays kCatWM throughout.
void ItemInstance::setup(ItemContext& ctx) {
    if (code == kWm22) {
        code = itemMakeCode(kCatWM, static_cast<int32_t>(ctx.draw() >> 29) + 1);
        classify(ctx);
        hiddenCode = code;
        code = kWm22;
        number = 22;
    } else {
        classify(ctx);
    }
    // Placing comes last because classify resets the motion and floor fields.
    if ((entityFlags & item_entity::kPresent) != 0 && ctx.game != nullptr) ctx.game->placeItemInWorld(this);
}

// Derives category and number from code, rolls identification and then the values. Category kCatCC
// skips all of that and makes no draws; it just gets the motion reset at the end.
void ItemInstance::classify(ItemContext& ctx) {
    category = itemCategoryOf(code);
    if (category != kCatCC) {
        number = itemNumberOf(code);
        const data::PrmItemRecord* row = ctx.paramRow(category, number);
        if (onBranchFloor(ctx)) {
            state |= item_state::kIdentified;
        } else {
            // Drawn even when there is no row, so a missing record does not take this draw out of
            // the sequence. On a branch floor the item is identified without a draw.
            const uint32_t r = ctx.draw();
            // The chance is out of 256 and depends on the floor band: an entry of 128 identifies
            // half of the items.
            if (row != nullptr && (r >> 24) < static_cast<uint32_t>(row->params1[4 + size_t(ctx.floorBand())]))
                state |= item_state::kIdentified;
        }
        if (row != nullptr) classifyValues(*this, ctx, *row);
    }
    gravityScale = 1.0f;
    velocity = {};
    physFlags = 0;
    fallSpeed = 0.0f;
    onFloor = 0;
    floorPolygon = nullptr;
    hasSurfaceNormal = 0;
}

// Without a game nothing happens and the links stay as they are. Transmute calls this before it
// clears the value words, because the test below still needs the old modifiers.
void ItemInstance::releaseLinks(ItemContext& ctx) {
    GameAccess* game = ctx.game;
    if (game == nullptr) return;
    // The modifier alone counts, not base plus modifier: base 40 with modifier 5 does not qualify,
    // base 0 with modifier 30 does.
    if ((category == kCatSD || category == kCatCT) && (attackMod >= 30 || defenseMod >= 30)) {
        game->setFlag(kStrongTransmuteFlag);
        game->setBank2Flag(kStrongTransmuteResult);
    }
    // The link is emptied before the destroy call, so this item does not point at a destroyed one.
    ItemInstance* a = linkA;
    linkA = nullptr;
    game->destroyItem(a);
    ItemInstance* b = linkB;
    linkB = nullptr;
    game->destroyItem(b);
    if (inWorld != 0) game->removeItemFromWorld(this);
}

// Turns the item into another one in place, so pointers to it remain valid. State and world
// presence are read first, since the steps that follow wipe both.
void ItemInstance::transmute(ItemContext& ctx, uint32_t newCode) {
    const uint32_t oldState = state;
    const bool wasInWorld = inWorld != 0;
    releaseLinks(ctx);
    inWorld = 0;
    linkA = linkB = nullptr;
    clearValueWords(*this);
    thrower = nullptr;
    code = newCode;
    classify(ctx);
    // Classify has rolled identification afresh. That result is dropped in favour of the old bit,
    // though its draw is still used up; the other state bits are the new ones.
    state = (state & ~item_state::kIdentified) | (oldState & item_state::kIdentified);
    if (wasInWorld && ctx.game != nullptr) ctx.game->placeItemInWorld(this);
}

bool ItemInstance::adjustAttack(int32_t delta) {
    return adjustWithin(attackBase, attackMod, delta, hasState(item_state::kProtected));
}

bool ItemInstance::adjustDefense(int32_t delta) {
    return adjustWithin(defenseBase, defenseMod, delta, hasState(item_state::kProtected));
}

// Counts up by 1, or by 2 when the applied item has a linkB, and changes the item once the count
// passes 10. At 9, a single one gives 10 and false, a combined one gives 11 and the change.
bool ItemInstance::feedWm19(ItemContext& ctx, const ItemInstance& applied) {
    counter += applied.linkB != nullptr ? 2 : 1;
    if (counter <= 10) return false;
    transmute(ctx, itemCode("WM06"));
    // Transmute has already rolled a counter while classifying; this further draw replaces it. It
    // is made before the row is looked up, so a missing row uses it too.
    const uint32_t r = ctx.draw();
    const data::PrmItemRecord* row = itemParamsOf(ctx, *this);
    counter = row != nullptr ? rollEntry(*row, r) : 0;
    if (ctx.game != nullptr) {
        if (ItemInstance* part = ctx.game->createItem(itemCode("WM07"), false)) {
            // The two counters add up to 11: a counter of 4 here leaves 7 for the part. linkB is
            // free to take the part because transmute emptied it.
            part->counter = 11 - counter;
            linkB = part;
        }
    }
    return true;
}

void ItemInstance::disguiseAsWm22() {
    hiddenCode = code;
    code = kWm22;
    number = 22;
}

// Expects hiddenCode to be set, as setup and disguiseAsWm22 do; with 0 the item would be left with
// code 0. Number is worked out again, category is not.
void ItemInstance::revealHiddenCode() {
    code = hiddenCode;
    hiddenCode = 0;
    number = itemNumberOf(code);
}

bool ItemInstance::hasCombinedName() const { return category == kCatWM && code != kWm22 && linkB != nullptr; }

// Sizes are in bytes. Language 1 drops the last two bytes of the first name and appends the
// second: "abcde" and "xyz" give "abcxyz". Otherwise the second name loses its first two bytes:
// "abc" and "xyzw" give "abc/zw".
std::string ItemInstance::combinedName(const ItemContext& ctx) const {
    const std::string first = ctx.itemName(category, number);
    const std::string second = linkB != nullptr ? ctx.itemName(linkB->category, linkB->number) : "";
    std::string out;
    if (ctx.game != nullptr && ctx.game->language() == 1) {
        if (first.size() >= 3) out = first.substr(0, first.size() - 2);
        out += second;
    } else {
        out = first + "/" + (second.size() >= 2 ? second.substr(2) : second);
    }
    if (out.size() > kNameLimit) out.resize(kNameLimit);
    return out;
}

// An unidentified item shows the text for its category alone, so category 3 uses text 443 whatever
// the number.
std::string itemDisplayName(const ItemContext& ctx, const ItemInstance& item) {
    if (!item.identified()) {
        return ctx.game != nullptr ? ctx.game->text(static_cast<int32_t>(kGenericNameText) + item.category) : "";
    }
    if (item.hasCombinedName()) return item.combinedName(ctx);
    return ctx.itemName(item.category, item.number);
}

// Picks one unseen code per category, then one of those picks, so a category with two unseen items
// is as likely as one with twenty. Returns 0 when nothing is left. Without a game no code counts
// as seen.
uint32_t ItemContext::pickUnseenCode() const {
    auto excluded = [](int32_t category, int32_t number) {
        return (category == kCatSD && (number == 31 || number == 34)) ||
               (category == kCatIS && number >= 7 && number <= 10);
    };
    std::vector<uint32_t> choices;  // one per category that has a candidate, in category order
    std::vector<uint32_t> candidates;
    for (int32_t category = 0; category < kItemTableCount; ++category) {
        candidates.clear();
        for (int32_t number = 0; number < rowCount(category); ++number) {
            const uint32_t code = itemMakeCode(category, number);
            if (excluded(category, number) || (game != nullptr && game->isItemSeen(code))) continue;
            candidates.push_back(code);
        }
        if (candidates.empty()) continue;
        // Scales the draw to an index below the size. The product needs 64 bits: 0x80000000 times
        // 5, shifted down by 32, gives 2.
        const uint64_t pick = (uint64_t{draw()} * candidates.size()) >> 32;
        choices.push_back(candidates[size_t(pick)]);
    }
    if (choices.empty()) return 0;
    return choices[size_t((uint64_t{draw()} * choices.size()) >> 32)];
}

}  // namespace zimbrel::game
