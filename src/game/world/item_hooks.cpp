/*
 * Answers what the combat, character, save and progress code asks about items, by filling hook
 * tables with functions that forward to the shared bag, the storage and the item rules. Installing
 * runs none of those functions; the work happens when a hook is called. Hooks that need the rules
 * reach them through context(), which initialises them first. Nothing is kept here between calls:
 * changes land in the items, the bag and the storage themselves.
 */
#include "game/world/item_hooks.h"

#include "game/chr/chr.h"
#include "game/chr/chr_runtime_hooks.h"
#include "game/items/character_access.h"
#include "game/items/game_access.h"
#include "game/items/inventory.h"
#include "game/items/item_codes.h"
#include "game/items/item_entity.h"
#include "game/items/item_world.h"
#include "game/objects/chr_adapter.h"
#include "game/objects/game_adapter.h"
#include "game/objects/obj_item_tasks.h"
#include "game/progress/progress_hooks.h"
#include "game/shell/save_record.h"

namespace zimbrel::game {

namespace {

// Runs the rules' initialisation on each call, so a hook may be the first item code to run.
// Fetching itemsContext() directly in a hook would lose that.
ItemContext& context() {
    itemRulesInit();
    return itemsContext();
}

void packStorage(uint8_t* block) { itemStorageSave(itemsStorage(), block); }
// Loading needs the item context while saving does not, so of these four just the two unpack
// functions go through context().
void unpackStorage(const uint8_t* block) { itemsStorage().load(context(), block); }
void packBag(uint8_t* slot) { itemsInventory().save(slot); }
void unpackBag(const uint8_t* slot) { itemsInventory().load(context(), slot); }

Inventory& bag() { return itemsInventory(); }

void announceName(int32_t text, const ItemInstance& item) {
    ItemContext& ctx = context();
    const std::string name = itemDisplayName(ctx, item);
    ctx.game->messageWithText(text, MessageArg{MessageArg::kText, 0, name.c_str()}, {}, {});
}

// Rebuilds the rows from scratch, one per collected modifier. Each row carries a bare item
// pointer, so it is good only as long as that item exists.
void fillModifierRows(std::vector<EquipModifierRow>& rows) {
    rows.clear();
    std::vector<EquipModifier> list;
    equipCollectModifiers(list);
    const Inventory& b = bag();
    for (size_t i = 0; i < list.size(); ++i) {
        const EquipModifier& m = list[i];
        auto* item = const_cast<ItemInstance*>(m.item);
        uint8_t slot = 0;
        // An item held in both equipment[0] and equipment[1] keeps slot 0. The checks run in order
        // and a later match overrides an earlier one.
        if (item == b.equipment[1] && item != b.equipment[0]) slot = 1;
        if (item == b.equipment[2]) slot = 2;
        if (item == b.equipment[3]) slot = 3;
        // The last field alternates with the position in the list: four modifiers give 0, 1, 0, 1.
        // Filtering or reordering the list would change it.
        rows.push_back(EquipModifierRow{m.entry->byte0, m.entry->byte1, m.entry->values[0], m.entry->values[1],
                                        m.entry->values[2], item, item->code, slot, static_cast<uint8_t>(i % 2)});
    }
}

// The message needs the sum of base and modifier to cross from 1 or more to below 1, so the old
// sum is read before the change. A CT12 going from 1 to 0 is announced, from 0 to -1 it is not.
void adjustDefense(ItemInstance* item, int delta) {
    if (item == nullptr) return;
    const int32_t before = item->defenseBase + item->defenseMod;
    item->adjustDefense(delta);
    if (item->code == itemCode("CT12") && before >= 1 && item->defenseBase + item->defenseMod < 1)
        announceName(601, *item);
}

void adjustAttack(ItemInstance* item, int delta) {
    if (item == nullptr) return;
    const int32_t before = item->attackBase + item->attackMod;
    const bool changed = item->adjustAttack(delta);
    ItemContext& ctx = context();
    // Bit 15 serves as the sign test: a delta of -1 has it set, a delta of 3 does not. The sound
    // also needs a reported change and a player to play it at.
    if (changed && (delta & 0x8000) != 0) {
        if (CharacterAccess* player = ctx.game->playerAccess()) ctx.game->playSeAt(145, player->position());
    }
    // Only the kill that takes the sword's attack below 1 says so, not every kill after it.
    if (item->code == itemCode("SD17") && before >= 1 && item->attackBase + item->attackMod < 1)
        announceName(601, *item);
}

// A rise needs at least 151 points and costs 150: 140 points plus 20 hp make 160, which leaves 10
// and adds 1 attack. One call gives at most one rise, so 400 points leave 250 for later calls.
// From an attack sum of 99 on, no more points are collected.
void drainGrowth(ItemInstance* item, int hp) {
    if (item == nullptr || item->code != itemCode("SD23") || item->attackBase + item->attackMod >= 99) return;
    item->growthPoints += hp;
    if (item->growthPoints < 151) return;
    item->growthPoints -= 150;
    item->adjustAttack(1);
    announceName(594, *item);
}

// Merges the trait bits of the held item with those of the item behind its linkB, so a bit set on
// either one counts. Without a player or a held item the answer is 0.
uint32_t activeItemTraits() {
    const Chr* player = characterList().player;
    const ItemInstance* active = player != nullptr ? player->heldItem : nullptr;
    if (active == nullptr) return 0;
    ItemContext& ctx = context();
    constexpr uint32_t kTraits = 112;
    uint32_t bits = ctx.rawParam(kCatWM, active->number, kTraits);
    if (active->linkB != nullptr) bits |= ctx.rawParam(kCatWM, active->linkB->number, kTraits);
    return bits;
}

// Compares the full code and returns the first match in slot order, or null when no slot holds
// one.
ItemInstance* equippedWithCode(uint32_t code) {
    for (ItemInstance* item : bag().equipment)
        if (item != nullptr && item->code == code) return item;
    return nullptr;
}

// The reset comes before the clear so that it still works on the bag as the run left it.
void runEnd() {
    ItemContext& ctx = context();
    itemsInventory().resetForRun(ctx);
    itemsInventory().clear(ctx);
}

}  // namespace

// The lambdas fetch the context and the bag at call time, not here, so this may run before the
// item rules are initialised.
void itemsInstallRuntimeHooks() {
    ChrRuntimeHooks& hooks = chrRuntimeHooks();
    hooks.equipModifiers = &fillModifierRows;
    hooks.adjustDefense = &adjustDefense;
    hooks.adjustAttack = &adjustAttack;
    hooks.ringStrength = [](int n) { return static_cast<int>(context().rawParam(kCatST, n, 120)); };
    hooks.activeItemTraits = &activeItemTraits;
    hooks.swordTraits = [](const ItemInstance* item) {
        return item != nullptr && item->category == kCatSD ? context().traitBits(*item) : 0u;
    };
    hooks.drainGrowth = &drainGrowth;
    hooks.tickCounters = [] { bag().tickCounters(); };
    hooks.weaponType = [] { return bag().weaponStance(context()); };
    // A negative hand selects the overall rating; 0 and up ask for that hand alone.
    hooks.attackRating = [](int hand) {
        return hand < 0 ? bag().attackRating(context()) : bag().attackForHand(context(), hand);
    };
    hooks.defenseRating = [] { return bag().defenseRating(context()); };
    hooks.extraRating = [] { return bag().extraRating(context()); };
    hooks.coatTraits = [] {
        const ItemInstance* coat = bag().equipment[Inventory::kSlotCoat];
        return coat != nullptr ? context().traitBits(*coat) : 0u;
    };
    // The argument plays no part in the answer.
    hooks.statusImmunity = [](uint32_t) { return equipStatusImmunity(); };
    hooks.maxHp = [](const StatusBlock& status) { return statusMaxHpEffective(status); };
    hooks.equippedItem = &equippedWithCode;
    // Byte 274 of the in-memory parameter row, whose modifier entries start at byte 268:
    // the third value of the first entry (byte 126 of the record in the file).
    hooks.vtDrainRate = [](const ItemInstance* item) {
        // A missing row or one without modifier groups gives 0, and groupCount is tested before
        // groups[0] is read. The cast to uint16_t drops the sign, so a value of -1 would come out
        // as 65535.
        const data::PrmItemRecord* row = item != nullptr ? context().paramRow(item->category, item->number) : nullptr;
        return row != nullptr && row->groupCount > 0 ? static_cast<int>(static_cast<uint16_t>(row->groups[0].values[2]))
                                                     : 0;
    };
    hooks.bagHasCode = [](uint32_t code) { return bag().findCode(code) != nullptr; };
    hooks.ringSt01Strength = [] { return static_cast<int>(context().rawParam(kCatST, 1, 120)); };

    ChrItemHooks& items = chrItemHooks();
    items.category = [](const ItemInstance* item) { return item != nullptr ? item->category : kCatNone; };
    items.bagCount = [] { return bag().count; };
    items.bagItem = [](int index) { return bag().at(index); };
    items.bagEquipped = [](int index) { return bag().equipSlotOf(index) >= 0; };
    items.bagEquip = [](int index) { return bag().setEquipped(context(), index, true); };
    // Only which == 0 selects the attack modifier; any other number gives the defense modifier.
    items.modifier = [](const ItemInstance* item, int which) {
        if (item == nullptr) return 0;
        return which == 0 ? item->attackMod : item->defenseMod;
    };
    items.transmute = [](ItemInstance* item, uint32_t code) {
        if (item != nullptr) item->transmute(context(), code);
    };
    items.stateBits = [](const ItemInstance* item) { return item != nullptr ? item->state : 0u; };
    // Clears just the given bits and keeps the rest: state 7 with bits 2 becomes 5.
    items.clearStateBits = [](ItemInstance* item, uint32_t bits) {
        if (item != nullptr) item->state &= ~bits;
    };
    items.storageItem = [](int slot) { return itemsStorage().at(slot); };
    items.storageTake = [](int slot) { return itemsStorage().takeAt(context(), slot); };
}

void itemsInstallGameHooks() {
    SaveHooks& save = SaveHooks::instance();
    save.packStorage = &packStorage;
    save.unpackStorage = &unpackStorage;
    save.packBag = &packBag;
    save.unpackBag = &unpackBag;
    progressHooks().itemWorldRunEnd = &runEnd;
}

// The adapter receives pointers to the two hook tables, so both tables must stay alive as long as
// it uses them.
void itemEntityInstall() {
    GameAdapter& game = itemsGame();
    game.entityHooks = &itemEntityHooks();
    itemsInstallWorldChrHooks();
    game.taskHooks = &objItemTaskHooks();
}

}  // namespace zimbrel::game
