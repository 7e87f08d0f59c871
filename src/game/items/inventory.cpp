// The bag: adding and removing, the equipment slots with their seals and take-off
// effects, the ratings the player's status reads, and the possession flags.
#include <algorithm>

#include "game/items/character_access.h"
#include "game/items/game_access.h"
#include "game/items/inventory.h"
#include "game/items/item_codes.h"

namespace zimbrel::game {

namespace {

// An item carrying this seal code cannot be taken off or displaced while worn; see isSealed.
constexpr uint32_t kInventorySealedInSlot = itemCode("ST10");
constexpr uint32_t kGripOffset = 156;
constexpr uint32_t kNoGunFlag = 30;
constexpr uint32_t kCoatWornFlag = 787;
constexpr uint32_t kBx24 = itemCode("BX24");
constexpr int32_t kBx24Counter = 5;
constexpr int32_t kInventoryIdentifiedCounter = 12;

// clang-format off
constexpr int32_t kObtainedFlag[kItemCategoryCount] = {680, 683, 685, 687, 689, 691, 693, 695, 697, 699, 701, 703,
                                                       -1, 706, -1};
// The collection flag of a category and how many different numbers it takes (more than).
struct CollectionFlag { int32_t category; uint32_t flag; int32_t over; };
// The limit itself is not enough: 14 needs 15 different numbers in the bag at once, and 9 needs
// 10.
constexpr CollectionFlag kCollectionFlags[] = {
    {kCatSD, 822, 14}, {kCatCT, 823, 14}, {kCatWG, 824, 9}, {kCatBX, 821, 14}, {kCatLQ, 826, 14}, {kCatST, 820, 14},
    {kCatTL, 825, 14}, {kCatTP, 819, 14}, {kCatBN, 827, 14}, {kCatWM, 818, 14}, {kCatIS, 817, 14},
};
// clang-format on

CharacterAccess* playerAccessOf(const ItemContext& ctx) {
    return ctx.game != nullptr ? ctx.game->playerAccess() : nullptr;
}

// Null counts as not sealed, so callers can pass an empty slot without a check of their own.
bool isSealed(const ItemInstance* item) {
    return item != nullptr && (item->sealCode == kInventorySealedInSlot || item->hasState(item_state::kLocked));
}

int32_t gripOf(const ItemContext& ctx, const ItemInstance& item) {
    return static_cast<int32_t>(ctx.itemRawParam(item, kGripOffset));
}

// Grip 2 covers two kinds of sword, split by number: up to 28 two equal swords fill the two sword
// slots, from 29 a single sword fills both.
bool isPairedSword(const ItemContext& ctx, const ItemInstance& item) {
    return item.category == kCatSD && gripOf(ctx, item) == 2 && item.number <= 28;
}

bool isTwoHanded(const ItemContext& ctx, const ItemInstance& item) {
    return item.category == kCatSD && gripOf(ctx, item) == 2 && item.number >= 29;
}

// Swords and guns compete for the same slot. The -1 is what makes canSetEquipped refuse every
// other category.
int32_t targetSlotOf(const ItemInstance& item) {
    switch (item.category) {
        case kCatWG: return Inventory::kSlotWing;
        case kCatCT: return Inventory::kSlotCoat;
        case kCatSD:
        case kCatGN: return Inventory::kSlotSword;
        default: return -1;
    }
}

int32_t attackTotal(const ItemInstance* item) { return item != nullptr ? item->attackBase + item->attackMod : 0; }
int32_t defenseTotal(const ItemInstance* item) { return item != nullptr ? item->defenseBase + item->defenseMod : 0; }

bool isSetItem(uint32_t code) {
    return code == itemCode("SD25") || code == itemCode("CT17") || code == itemCode("WG12");
}

}  // namespace

// The worn item's number names the stat it raises and its counter the amount. One linked item is
// checked the same way: for stat 6, a worn item with number 6 and counter 3 linked to one with
// number 6 and counter 2 gives 5. The link still counts when the worn item itself raises another
// stat.
int32_t wornItemBonus(const ItemContext& ctx, int32_t stat) {
    const CharacterAccess* player = playerAccessOf(ctx);
    const ItemInstance* worn = player != nullptr ? player->wornItem() : nullptr;
    if (worn == nullptr) return 0;
    int32_t bonus = worn->number == stat ? worn->counter : 0;
    if (worn->linkB != nullptr && worn->linkB->number == stat) bonus += worn->linkB->counter;
    return bonus;
}

// On false (null item or full bag) nothing has changed and the item stays with the caller. The
// state bits are settled before itemSave, so the record in lastAdded reflects them.
bool Inventory::add(ItemContext& ctx, ItemInstance* item) {
    if (item == nullptr || count >= kCapacity) return false;
    items[size_t(count)] = item;
    slotTicks[size_t(count)] = 0;
    ++count;
    item->state &= ~(item_state::kThrown | item_state::kThrownByObject);
    CharacterAccess* player = playerAccessOf(ctx);
    if (item->category == kCatGN && player != nullptr) player->setGunModels(true, false);
    // Identified this way, the item does not raise the identified counter, which setEquipped does
    // only for items it identifies itself.
    if (player != nullptr && player->wornSealCode() == itemCode("ST04")) item->state |= item_state::kIdentified;
    itemSave(item, lastAdded);
    // The range test must come before the table lookup; a -1 entry marks a category without an
    // obtained flag.
    if (item->category >= 0 && item->category < kItemCategoryCount && kObtainedFlag[item->category] >= 0 &&
        ctx.game != nullptr)
        ctx.game->setFlag(static_cast<uint32_t>(kObtainedFlag[item->category]));
    refreshFlags(ctx);
    return true;
}

// A worn item first comes off through setEquipped, so a sealed one makes the removal fail. Null
// therefore means a bad index, a sealed item or a set item destroyed on the way; otherwise the
// caller receives the item.
ItemInstance* Inventory::removeAt(ItemContext& ctx, int32_t index) {
    ItemInstance* item = at(index);
    if (item == nullptr) return nullptr;
    if (equipSlotOf(index) >= 0) {
        if (!setEquipped(ctx, index, false)) return nullptr;
        // Taking off a set item removes and destroys it inside setEquipped, so the old index may
        // now belong to another item and has to be looked up again.
        index = indexOf(item);
        if (index < 0) return nullptr;  // a set item that vanished as it came off
    }
    CharacterAccess* player = playerAccessOf(ctx);
    if (item->category == kCatGN && player != nullptr) player->setGunModels(false, false);
    if (item->code == kBx24) {
        item->counter = 0;
        if (ctx.game != nullptr) ctx.game->addCounter(kBx24Counter, -ctx.game->counter(kBx24Counter));
    }
    // Closing the gap keeps entries 0 to count - 1 filled, which the searches below rely on when
    // they dereference without a null check.
    std::move(items.begin() + index + 1, items.begin() + count, items.begin() + index);
    items[size_t(--count)] = nullptr;
    refreshFlags(ctx);
    return item;
}

// The new item also inherits every equipment slot of the old one, with no seal check and no
// take-off effects. The old item goes back to the caller.
ItemInstance* Inventory::replaceAt(ItemContext& ctx, int32_t index, ItemInstance* item) {
    ItemInstance* old = at(index);
    if (old == nullptr || item == nullptr) return nullptr;
    items[size_t(index)] = item;
    for (ItemInstance*& slot : equipment)
        if (slot == old) slot = item;
    refreshFlags(ctx);
    return old;
}

int32_t Inventory::equipSlotOf(int32_t index) const {
    const ItemInstance* item = at(index);
    if (item == nullptr) return -1;
    for (int32_t slot = 0; slot < kEquipSlots; ++slot)
        if (equipment[size_t(slot)] == item) return slot;
    return -1;
}

// A seal holds an item only while it is worn; the same item lying loose in the bag is not held.
bool Inventory::isSealedEquipped(int32_t index) const { return equipSlotOf(index) >= 0 && isSealed(at(index)); }

bool Inventory::canSetEquipped(ItemContext& ctx, int32_t index, bool equip) const {
    const ItemInstance* item = at(index);
    if (item == nullptr) return false;
    if (!equip) return equipSlotOf(index) >= 0 && !isSealed(item);
    if (item->category == kCatGN && ctx.game != nullptr && ctx.game->testFlag(kNoGunFlag)) return false;
    const int32_t slot = targetSlotOf(*item);
    if (slot < 0) return false;
    const ItemInstance* worn = equipment[size_t(slot)];
    if (worn == nullptr) return true;
    if (slot != kSlotSword) return !isSealed(worn);
    const ItemInstance* second = equipment[kSlotSecondSword];
    // A twin needs only one hand that can give way. With the second hand empty it fits even if the
    // first sword is sealed.
    if (isPairedSword(ctx, *item) && item->code == worn->code)
        return second == nullptr || !isSealed(second) || !isSealed(worn);
    // Any other weapon displaces both hands, so a seal on either one blocks it.
    return !isSealed(worn) && !isSealed(second);
}

// Equips or takes off the item at a bag index and keeps slots, flags and the player's visuals in
// step. canSetEquipped decides first, so a refusal changes nothing. The item pointer is fetched
// before the take-off effects run, because those can remove a set item from the bag and shift the
// indices.
bool Inventory::setEquipped(ItemContext& ctx, int32_t index, bool equip) {
    if (!canSetEquipped(ctx, index, equip)) return false;
    ItemInstance* item = items[size_t(index)];
    GameAccess* game = ctx.game;
    if (equip) {
        // The counter rises once per item, since the bit set here skips this block the next time.
        if (!item->identified()) {
            item->state |= item_state::kIdentified;
            if (game != nullptr) game->addCounter(kInventoryIdentifiedCounter, 1);
        }
        if (game != nullptr) {
            if (item->category == kCatWG) game->setFlag(686);
            if (item->category == kCatCT) game->setFlag(684), game->setFlag(kCoatWornFlag);
            if (item->category == kCatSD) game->setFlag(681);
        }
        const int32_t slot = targetSlotOf(*item);
        if (slot < 0) return false;  // canSetEquipped refused it already
        const bool twoHanded = isTwoHanded(ctx, *item);
        if (equipment[size_t(slot)] == nullptr || slot != kSlotSword) {
            takeOffEffects(ctx, slot, true);
            equipment[size_t(slot)] = item;
            // The same pointer in both slots is how clearSlot and weaponStance recognise a
            // two-handed sword.
            if (twoHanded) equipment[kSlotSecondSword] = item;
        } else if (twoHanded) {
            takeOffEffects(ctx, kSlotSword, true);
            equipment[kSlotSword] = equipment[kSlotSecondSword] = item;
        } else if (isPairedSword(ctx, *item) && item->code == equipment[kSlotSword]->code) {
            const ItemInstance* second = equipment[kSlotSecondSword];
            // The second hand gives way first; the first sword is replaced only when the second is
            // sealed.
            if (second == nullptr || !isSealed(second))
                equipment[kSlotSecondSword] = item;
            else if (!isSealed(equipment[kSlotSword]))
                equipment[kSlotSword] = item;
        } else {
            takeOffEffects(ctx, kSlotSword, true);
            equipment[kSlotSword] = item;
            equipment[kSlotSecondSword] = nullptr;
        }
    } else {
        const int32_t slot = equipSlotOf(index);
        // The effects read the item from its slot, so they must run before clearSlot empties it.
        takeOffEffects(ctx, slot, true);
        clearSlot(ctx, slot);
        if (equipment[kSlotCoat] == nullptr && game != nullptr) game->clearFlag(kCoatWornFlag);
    }
    if (CharacterAccess* player = playerAccessOf(ctx)) {
        // Equipment carries HP and VT bonuses, so the current values may exceed the new maxima
        // after a change.
        player->clampHpVt();
        player->refreshEquipVisuals();
    }
    afterEquipmentChange(ctx);
    return true;
}

// Rebuilds the worn-equipment flags from the slots: 720 for a sword, 722 for a gun, 721 for a
// wing. Flag 816, for the full set of three, is only ever set here, so it outlasts taking the set
// off.
void Inventory::afterEquipmentChange(ItemContext& ctx) {
    GameAccess* game = ctx.game;
    if (game == nullptr) return;
    const ItemInstance* sword = equipment[kSlotSword];
    game->clearFlag(720);
    game->clearFlag(722);
    game->clearFlag(721);
    if (sword != nullptr) game->setFlag(sword->category == kCatSD ? 720 : 722);
    if (equipment[kSlotWing] != nullptr) game->setFlag(721);
    auto holds = [&](int32_t slot, const char(&code)[5]) {
        return equipment[size_t(slot)] != nullptr && equipment[size_t(slot)]->code == itemCode(code);
    };
    if (holds(kSlotSword, "SD25") && holds(kSlotCoat, "CT17") && holds(kSlotWing, "WG12")) game->setFlag(816);
}

// Resets the modifier that SD24 or CT14 built up, and makes a set item vanish for good. With
// announce, the effect, sound and message come first, because the message still needs the item's
// name; destroyItem comes last.
void Inventory::takeOffEffects(ItemContext& ctx, int32_t slot, bool announce) {
    if (slot < 0 || slot >= kEquipSlots) return;
    ItemInstance* item = equipment[size_t(slot)];
    if (item == nullptr) return;
    if (item->code == itemCode("SD24")) item->attackMod = 0;
    if (item->code == itemCode("CT14")) item->defenseMod = 0;
    if (!isSetItem(item->code)) return;
    GameAccess* game = ctx.game;
    if (announce && game != nullptr) {
        CharacterAccess* player = playerAccessOf(ctx);
        alchemy::Vec3 at;
        const char* joint = item->code == itemCode("SD25")   ? "Right_WEAPON00_Attach"
                            : item->code == itemCode("WG12") ? "Center_ImWing_Attach"
                                                             : nullptr;
        // A coat has no joint of its own, so its effect appears at half the body height: a height
        // of 18 puts it 9 above the position. The same fallback serves when a joint is not found.
        if (player != nullptr && (joint == nullptr || !player->jointPosition(joint, at))) {
            at = player->position();
            at.y = at.y + player->paramHeight() * 0.5f;
        }
        game->spawnEffect(103, at, nullptr, 100.0f, 0.0f);
        game->playSe(90);
        const std::string name = itemDisplayName(ctx, *item);
        game->messageWithText(592, MessageArg{MessageArg::kText, 0, name.c_str()}, {}, {});
        game->closeItemMenu();
    }
    // All slots are emptied before removeAt, which would otherwise find the item still worn and
    // come back here through setEquipped.
    for (ItemInstance*& worn : equipment)
        if (worn == item) worn = nullptr;
    const int32_t index = indexOf(item);
    if (index >= 0) removeAt(ctx, index);
    if (game != nullptr) game->destroyItem(item);
}

// Clearing the first sword slot moves the second sword up, so a remaining sword is always found in
// the first slot. A two-handed sword leaves both slots at once. Seals and take-off effects are not
// considered here.
bool Inventory::clearSlot(ItemContext&, int32_t slot) {
    if (slot < 0 || slot >= kEquipSlots) return false;
    if (slot == kSlotSword) {
        const bool twoHanded = equipment[kSlotSword] != nullptr && equipment[kSlotSword] == equipment[kSlotSecondSword];
        equipment[kSlotSword] = twoHanded ? nullptr : equipment[kSlotSecondSword];
        equipment[kSlotSecondSword] = nullptr;
    } else {
        equipment[size_t(slot)] = nullptr;
    }
    return true;
}

// Works on sealed items too, as it goes straight to clearSlot. An already empty slot also returns
// true; only a slot out of range fails.
bool Inventory::unequipSlot(ItemContext& ctx, int32_t slot) {
    if (!clearSlot(ctx, slot)) return false;
    if (CharacterAccess* player = playerAccessOf(ctx)) {
        player->clampHpVt();
        player->refreshEquipVisuals();
        // An attack still running would go on with the weapon gone, so the character is sent to
        // idle.
        if (player->actionStartsWith("AT")) player->linkIdle();
    }
    return true;
}

void Inventory::unequipAll(ItemContext& ctx) {
    // The sword slot is listed twice because the second sword moves up when the first comes off.
    // Sealed items stay on.
    for (int32_t slot : {kSlotSword, kSlotSword, kSlotCoat, kSlotWing}) {
        const int32_t index = indexOf(equipment[size_t(slot)]);
        if (index >= 0) setEquipped(ctx, index, false);
    }
}

// Of two swords only the stronger counts, which also keeps a two-handed sword from counting twice.
// Swords of 30 and 24, a coat of 2 and a worn bonus of 3 give 35.
int32_t Inventory::attackRating(const ItemContext& ctx) const {
    return std::max(attackTotal(equipment[0]), attackTotal(equipment[1])) + attackTotal(equipment[kSlotCoat]) +
           attackTotal(equipment[kSlotWing]) + wornItemBonus(ctx, 6);
}

int32_t Inventory::attackForHand(const ItemContext& ctx, int32_t hand) const {
    const ItemInstance* weapon = equipment[kSlotSword];
    // With the second slot empty the hand does not matter. With swords of 30 and 24, hand 1 uses
    // the 24 and any other value the 30.
    if (equipment[kSlotSecondSword] != nullptr) weapon = equipment[hand == 1 ? 1 : 0];
    return attackTotal(weapon) + attackTotal(equipment[kSlotCoat]) + attackTotal(equipment[kSlotWing]) +
           wornItemBonus(ctx, 6);
}

int32_t Inventory::defenseRating(const ItemContext& ctx) const {
    const ItemInstance* coat = equipment[kSlotCoat];
    const ItemInstance* wing = equipment[kSlotWing];
    // CT15 worn together with WG11 doubles the coat's whole defense, modifier included: 12 counts
    // as 24.
    const bool coatTwice =
        coat != nullptr && coat->code == itemCode("CT15") && wing != nullptr && wing->code == itemCode("WG11");
    return defenseTotal(equipment[0]) + defenseTotal(equipment[1]) + defenseTotal(coat) * (coatTwice ? 2 : 1) +
           defenseTotal(wing) + wornItemBonus(ctx, 7);
}

int32_t Inventory::maxHpBonus(const ItemContext& ctx) const {
    int32_t sum = wornItemBonus(ctx, 4);
    for (const ItemInstance* item : equipment) sum += item != nullptr ? item->maxHpBonus : 0;
    return sum;
}

int32_t Inventory::maxVtBonus(const ItemContext& ctx) const {
    int32_t sum = wornItemBonus(ctx, 5);
    for (const ItemInstance* item : equipment) sum += item != nullptr ? item->maxVtBonus : 0;
    return sum;
}

int32_t Inventory::extraRating(const ItemContext& ctx) const {
    int32_t sum = wornItemBonus(ctx, 8);
    for (const ItemInstance* item : equipment) {
        if (item == nullptr) continue;
        sum += item->extraRating + (item->code == itemCode("SD25") ? 99 : 0);
    }
    return sum;
}

// Returns -1 for no weapon, 3 for a gun, and otherwise a stance from the sword's grip. A sword of
// grip 2 alone in the first slot is handled like grip 0; it takes both slots filled to get 2.
int32_t Inventory::weaponStance(const ItemContext& ctx) const {
    const ItemInstance* weapon = equipment[kSlotSword];
    if (weapon == nullptr) return -1;
    if (weapon->category != kCatSD) return 3;
    switch (gripOf(ctx, *weapon)) {
        case 0: return 0;
        case 1: return 1;
        case 2: return equipment[kSlotSecondSword] != nullptr ? 2 : 0;
        default: return -1;
    }
}

int32_t Inventory::countCode(uint32_t code) const {
    return static_cast<int32_t>(
        std::count_if(items.begin(), items.begin() + count, [&](const ItemInstance* i) { return i->code == code; }));
}

ItemInstance* Inventory::findCode(uint32_t code) const {
    for (int32_t i = 0; i < count; ++i)
        if (items[size_t(i)]->code == code) return items[size_t(i)];
    return nullptr;
}

// Compares addresses without reading the item, so removeAt can ask about one that has just been
// destroyed.
int32_t Inventory::indexOf(const ItemInstance* item) const {
    if (item == nullptr) return -1;
    for (int32_t i = 0; i < count; ++i)
        if (items[size_t(i)] == item) return i;
    return -1;
}

// Derives the possession flags anew from the whole bag, so it has to run after each change to the
// contents; add, removeAt and replaceAt end with it.
void Inventory::refreshFlags(ItemContext& ctx) {
    GameAccess* game = ctx.game;
    if (game == nullptr) return;
    auto hasCategory = [&](int32_t c) {
        return std::any_of(items.begin(), items.begin() + count,
                           [&](const ItemInstance* i) { return i->category == c; });
    };
    auto has = [&](const char(&code)[5]) { return countCode(itemCode(code)) > 0; };
    // clang-format off
    const std::pair<uint32_t, bool> possession[] = {
        {715, hasCategory(kCatSD)}, {786, hasCategory(kCatCT)}, {788, hasCategory(kCatWG)},
        {716, hasCategory(kCatHT)}, {719, hasCategory(kCatWM)}, {710, hasCategory(kCatIS)},
        {717, has("HT00")}, {723, has("LQ22")}, {724, has("LQ16")}, {718, has("ST06")}, {798, has("BN22")},
        {714, has("GN00")}, {711, has("IS00")}, {712, has("IS01")}, {713, has("IS04")},
        {708, count > 1}, {709, count == kCapacity}, {789, count >= 1},
    };
    // clang-format on
    for (const auto& [flag, on] : possession) game->assignFlag(flag, on);
    if (game->testFlag(kNoGunFlag)) {
        const bool food = hasCategory(kCatHT) || hasCategory(kCatMT);
        // These flags report what is lacking, hence the inverted assignment. Without kNoGunFlag
        // they keep their last values.
        game->assignFlagInverted(1261, hasCategory(kCatSD) || hasCategory(kCatCT) || hasCategory(kCatWG));
        game->assignFlagInverted(1262, food);
        game->assignFlagInverted(1263, food);
        game->assignFlagInverted(1264, count > 0);
    }
    // A full bag of one single code sets this flag, and nothing here clears it. Testing count
    // first guarantees that items[0] exists.
    if (count == kCapacity && countCode(items[0]->code) == kCapacity) game->setFlag(815);
    for (const CollectionFlag& c : kCollectionFlags) {
        int32_t different = 0;
        // Duplicates count once: 16 items of a category with two sharing a number make 15
        // different ones, just over a limit of 14. The flag goes off again when the number drops.
        for (int32_t n = 0; n < ctx.rowCount(c.category); ++n)
            if (countCode(itemMakeCode(c.category, n)) > 0) ++different;
        game->assignFlag(c.flag, different > c.over);
    }
}

int32_t Inventory::randomLooseIndex(ItemContext& ctx) const {
    if (count == 0) return -1;
    // Scales a 32-bit draw to 0 .. count - 1: with 5 items, 0x80000000 gives 2. An empty bag
    // returns earlier and uses up no draw.
    const int32_t start = static_cast<int32_t>((uint64_t{ctx.draw()} * uint64_t(count)) >> 32);
    for (int32_t k = 0; k < count; ++k) {
        const int32_t i = (start + k) % count;
        // Only items both worn and sealed are passed over, so a worn item without a seal can be
        // chosen. The walk wraps around once and gives -1 if nothing qualifies.
        if (!isSealedEquipped(i)) return i;
    }
    return -1;
}

}  // namespace zimbrel::game
