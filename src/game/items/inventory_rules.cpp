// What happens to the bag over time: the per-tick effects of worn and carried
// items on a hostile floor, boxes and transformations, identification, and the
// run reset. Loops that can remove or transmute the items they walk go by index
// and check the item again at each step.
#include <algorithm>
#include <utility>

#include "game/items/character_access.h"
#include "game/items/game_access.h"
#include "game/items/inventory.h"
#include "game/items/item_codes.h"
#include "game/items/item_rule_support.h"

namespace zimbrel::game {

namespace {

constexpr uint32_t kHostileFloorBit = 1u << 3;
constexpr int32_t kRuleBx24Counter = 5;
constexpr int32_t kRuleIdentifiedCounter = 12;
constexpr int32_t kWmTransformCounter = 23;
constexpr uint32_t kAlertOperand = 0x1000006;

CharacterAccess* rulePlayerOf(const ItemContext& ctx) {
    return ctx.game != nullptr ? ctx.game->playerAccess() : nullptr;
}

using item_rules::textArg;

void announce(ItemContext& ctx, int32_t textId, const std::string& name) {
    if (ctx.game != nullptr) ctx.game->messageWithText(textId, textArg(name), {}, {});
}

// A start drawn in 0..count-1; positions are then tried from it onward, wrapping, once each.
int32_t drawStart(const ItemContext& ctx, int32_t count) {
    // The high half of a 32-bit draw times count scales the draw to the range: 0x80000000 with
    // count 7 gives 3. A count of 0 gives 0, which is then no valid position.
    return static_cast<int32_t>((uint64_t{ctx.draw()} * uint64_t(count)) >> 32);
}

// Meant for the moment after a worn item has left its slot: its bonus to the maxima is gone, so HP
// and VT are clamped again. With idleWhenAttacking, an action whose name starts with "AT" is also
// broken off into idle.
void refreshPlayer(ItemContext& ctx, bool idleWhenAttacking) {
    CharacterAccess* player = rulePlayerOf(ctx);
    if (player == nullptr) return;
    player->clampHpVt();
    player->refreshEquipVisuals();
    if (idleWhenAttacking && player->actionStartsWith("AT")) player->linkIdle();
}

}  // namespace

// The sound plays even when no character qualifies. Characters whose aiFlag0 is already set are
// passed over, as are the player, inactive ones and those of kind 1.
void ItemContext::alertCharacters() const {
    if (game == nullptr) return;
    game->playSe(30);
    for (int32_t n = 0; n < game->liveCharacterCount(); ++n) {
        CharacterAccess* chr = game->liveCharacter(n);
        if (chr == nullptr || chr->isPlayer() || chr->kind() == 1 || !chr->isActive() || chr->aiFlag0()) continue;
        chr->setAiFlag(kAlertOperand);
    }
}

void Inventory::tickCounters() {
    for (int32_t i = 0; i < count; ++i) {
        ItemInstance* item = items[size_t(i)];
        // The counter stops at 999. It is stored on the item, whereas slotTicks belongs to a bag
        // position and restarts when openContainer or transmuteAt changes what lies there.
        if (item->code == itemCode("BX24")) item->counter = std::min(item->counter + 1, 999);
    }
}

void Inventory::markCategory(int32_t category) {
    for (int32_t i = 0; i < count; ++i) {
        ItemInstance* item = items[size_t(i)];
        if (item->category != category || item->code == itemCode("HT02") || item->code == itemCode("MT03")) continue;
        if (item->hasState(item_state::kProtected) || item->hasState(item_state::kMarked)) continue;
        item->state |= item_state::kMarked;
    }
}

void Inventory::identifyAll(ItemContext& ctx) {
    bool any = false;
    for (int32_t i = 0; i < count; ++i) {
        ItemInstance* item = items[size_t(i)];
        if (item->identified()) continue;
        item->state |= item_state::kIdentified;
        any = true;
        announce(ctx, 598, ctx.itemName(item->category, item->number));
        if (ctx.game != nullptr) ctx.game->addCounter(kRuleIdentifiedCounter, 1);
    }
    // Reached with `any` still false when every item was identified already, and also for an empty
    // bag.
    if (!any && ctx.game != nullptr) ctx.game->messageWithText(740, {}, {}, {});
}

bool Inventory::openContainer(ItemContext& ctx, int32_t index) {
    ItemInstance* box = at(index);
    if (box == nullptr || box->linkA == nullptr) return false;
    ItemInstance* inner = box->linkA;
    // The content is detached first, so the box no longer refers to it when it is destroyed.
    box->linkA = nullptr;
    // A worn box must leave its slot, or the slot would point at a destroyed item. The content
    // does not take over the slot.
    for (ItemInstance*& worn : equipment)
        if (worn == box) worn = nullptr;
    // The content takes the box's own position, so count and the other positions stay as they are.
    items[size_t(index)] = inner;
    slotTicks[size_t(index)] = 0;
    if (ctx.game != nullptr) ctx.game->destroyItem(box);
    refreshFlags(ctx);
    return true;
}

void Inventory::transmuteAt(ItemContext& ctx, int32_t index, uint32_t code) {
    ItemInstance* item = at(index);
    if (item == nullptr) return;
    const int32_t slot = equipSlotOf(index);
    if (slot >= 0) {
        // The slot is freed while the item still has its old code; afterwards the transmuted item
        // lies unworn in the bag.
        clearSlot(ctx, slot);
        refreshPlayer(ctx, true);
    }
    slotTicks[size_t(index)] = 0;
    // Tested before the transmute, because the old code is lost after it.
    if (item->code == itemCode("GN00")) {
        if (CharacterAccess* player = rulePlayerOf(ctx)) player->setGunModels(false, false);
    }
    // The item changes in place, so the caller's pointer and index still refer to it.
    item->transmute(ctx, code);
    refreshFlags(ctx);
}

// Does nothing without a game. Steps 2 and 4 need the hostile bit; step 1 also handles "CT13" on
// other floors, and step 3 runs its ticks and boxes on every floor.
void Inventory::applyFloorEffects(ItemContext& ctx) {
    GameAccess* game = ctx.game;
    if (game == nullptr) return;
    const bool hostile = (game->floorFlags() & kHostileFloorBit) != 0;
    CharacterAccess* player = game->playerAccess();

    // 1. Worn items. Taking one off can remove it from the bag, so each slot is looked up again.
    for (int32_t slot = 0; slot < kEquipSlots; ++slot) {
        ItemInstance* item = equipment[size_t(slot)];
        if (item == nullptr) continue;
        const uint32_t code = item->code;
        if (hostile && (code == itemCode("SD25") || code == itemCode("CT17") || code == itemCode("WG12"))) {
            item->sealCode = 0;
            setEquipped(ctx, indexOf(item), false);
        } else if (hostile && (code == itemCode("SD24") || code == itemCode("CT14"))) {
            const bool sword = code == itemCode("SD24");
            // A modifier of 98 still gets its step; from 99 on there is no change, sound or
            // message. Nothing grows at floor level index 0 either.
            if (game->floorLevelIndex() != 0 && (sword ? item->attackMod : item->defenseMod) < 99) {
                game->playSe(144);
                if (sword)
                    item->adjustAttack(1);
                else
                    item->adjustDefense(1);
                announce(ctx, 594, itemDisplayName(ctx, *item));
            }
        } else if (code == itemCode("CT13")) {
            // The order of the two conditions matters: the coat is taken off only once a character
            // has been found, and the message and sound follow only if setEquipped succeeded.
            if (game->nearestCharacter(100.0f, -1.0f, player, 2, nullptr, nullptr) != nullptr &&
                setEquipped(ctx, indexOf(item), false)) {
                announce(ctx, 606, itemDisplayName(ctx, *item));
                game->playSe(88);
            }
        }
    }

    // 2. The worn seal and the carried "BX24".
    if (hostile && player != nullptr) {
        const uint32_t seal = player->wornSealCode();
        if (seal == itemCode("ST20")) {
            player->applyStatus(0x10000);
            player->spawnHeadEffect();
        } else if (seal == itemCode("ST08") && count >= 1 && count <= 19) {
            const ItemInstance* model = items[size_t(drawStart(ctx, count))];
            if (ItemInstance* copy = game->createItem(model->code, false)) add(ctx, copy);
            player->spawnHeadEffect();
            game->playSe(81);
        }
    }
    // Adds 1 per call, however many "BX24" are carried.
    if (hostile && countCode(itemCode("BX24")) > 0) game->addCounter(kRuleBx24Counter, 1);

    // 3. Boxes that act on the bag, by position.
    bool alerted = false;
    bool wmCarried = false;
    for (int32_t i = 0; i < count; ++i) {
        ItemInstance* item = items[size_t(i)];
        int32_t& ticks = slotTicks[size_t(i)];
        // Each position visited ages, whatever lies there. The tick is raised before the test, so
        // counting from 0, `> 30` first holds on the 31st call.
        ++ticks;
        if (item->code == itemCode("BX20") && ticks > 30) {
            ticks = 0;
            const bool lastPosition = item->linkA == nullptr;
            const int32_t start = drawStart(ctx, count);
            // Ends as soon as linkA is filled, so the box swallows one item at most. The box
            // itself, worn items and items with a linkA of their own are spared.
            for (int32_t k = 0; k < count && item->linkA == nullptr; ++k) {
                const int32_t j = (start + k) % count;
                ItemInstance* other = items[size_t(j)];
                if (j == i || equipSlotOf(j) >= 0 || other->linkA != nullptr) continue;
                announce(ctx, 695, itemDisplayName(ctx, *other));
                game->playSe(99);
                item->linkA = removeAt(ctx, j);
            }
            // A box that was empty before the search ends the walk, since removeAt may have
            // changed the array being walked; later positions get no tick in this call. A box that
            // was already full removed nothing, and the walk goes on.
            if (lastPosition) break;
        } else if (item->code == itemCode("BX21") && ticks > 150) {
            ticks = 0;
            // Several "BX21" due in the same call restart their ticks one by one but raise a
            // single alert.
            if (!alerted) ctx.alertCharacters();
            alerted = true;
        } else if (item->code == itemCode("BX22") && ticks > 450) {
            ticks = 0;
            const int32_t start = drawStart(ctx, count);
            for (int32_t k = 0; k < count; ++k) {
                const int32_t j = (start + k) % count;
                ItemInstance* other = items[size_t(j)];
                // Unlike with "BX20", worn items can be hit; transmuteAt frees their slot. If the
                // bag holds only "BX22", nothing changes.
                if (j == i || other->code == itemCode("BX22")) continue;
                announce(ctx, 590, itemDisplayName(ctx, *other));
                game->playSe(119);
                transmuteAt(ctx, j, itemCode("BX22"));
                break;
            }
        } else if (item->code == itemCode("WM00")) {
            wmCarried = true;
        }
    }

    // 4. A carried "WM00" may turn into the code it holds.
    if (!hostile || !wmCarried) return;
    // The scaled draw lies in 0..99 and 0..32 go on, a chance of 33 in 100. A draw of 0x80000000
    // gives 50 and ends here.
    if (((uint64_t{ctx.draw()} * 100) >> 32) >= 33 || count == 0) return;
    const int32_t start = drawStart(ctx, count);
    for (int32_t k = 0; k < count; ++k) {
        const int32_t j = (start + k) % count;
        ItemInstance* item = items[size_t(j)];
        if (item->code != itemCode("WM00")) continue;
        // The counter holds the new code. It is passed by value, so it is read before the
        // transmute alters the item.
        transmuteAt(ctx, j, static_cast<uint32_t>(item->counter));
        game->addCounter(kWmTransformCounter, 1);
        announce(ctx, 756, ctx.itemName(item->category, item->number));
        break;
    }
}

void Inventory::resetForRun(ItemContext& ctx) {
    // Items still held from an earlier reset are destroyed here, before the list is filled again.
    clearKept(ctx);
    for (int32_t slot = 0; slot < kEquipSlots; ++slot) {
        // The effects are taken off while the slot still points at its item, and all slots are
        // empty before the items leave the bag.
        takeOffEffects(ctx, slot, false);
        equipment[size_t(slot)] = nullptr;
    }
    int32_t keptCount = 0;
    while (count > 0) {
        ItemInstance* item = removeAt(ctx, 0);
        if (item == nullptr) break;
        // The seal saves an item for one reset: "ST06" becomes "ST09", which this test no longer
        // matches. Everything else is destroyed.
        if (item->sealCode == itemCode("ST06") && keptCount < kCapacity) {
            item->sealCode = itemCode("ST09");
            kept[size_t(keptCount++)] = item;
        } else if (ctx.game != nullptr) {
            ctx.game->destroyItem(item);
        }
    }
}

// Unlike resetForRun, this spares no sealed item and leaves the kept list alone.
void Inventory::clear(ItemContext& ctx) {
    equipment.fill(nullptr);
    // Equipment put aside refers to bag items, which are destroyed below.
    savedEquipment.fill(nullptr);
    stripDepth = 0;
    while (count > 0) {
        ItemInstance* item = removeAt(ctx, 0);
        if (item == nullptr) break;
        if (ctx.game != nullptr) ctx.game->destroyItem(item);
    }
    pendingThrow = nullptr;
    lastAdded = ItemSaveRecord{};
    if (CharacterAccess* player = rulePlayerOf(ctx)) {
        player->clampHpVt();
        player->refreshEquipVisuals();
    }
}

void Inventory::clearKept(ItemContext& ctx) {
    for (ItemInstance*& item : kept) {
        // The entry is emptied before the item is destroyed, so the list never points at a
        // destroyed item.
        ItemInstance* gone = std::exchange(item, nullptr);
        if (gone != nullptr && ctx.game != nullptr) ctx.game->destroyItem(gone);
    }
}

void Inventory::strip(ItemContext& ctx) {
    // Calls nest, and only the outermost one saves the equipment; a second save would overwrite it
    // with the emptied slots.
    if (stripDepth++ != 0) return;
    savedEquipment = equipment;
    equipment.fill(nullptr);
    if (CharacterAccess* player = rulePlayerOf(ctx)) player->refreshEquipVisuals();
}

void Inventory::restoreStripped(ItemContext& ctx) {
    // Only the call matching the first strip restores: after two strips the depth goes 2, 1, 0 and
    // the equipment returns at 0. A call without a strip does nothing.
    if (stripDepth == 0 || --stripDepth != 0) return;
    equipment = savedEquipment;
    savedEquipment.fill(nullptr);
    if (CharacterAccess* player = rulePlayerOf(ctx)) player->refreshEquipVisuals();
}

}  // namespace zimbrel::game
