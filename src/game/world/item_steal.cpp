/*
 * Moves items when one character steals from another and decides what a defeated character drops.
 * A theft from the player parks the bag item in the thief's stolenItem, and the thief's defeat
 * launches that same item into the world. Any other permitted theft creates an item from the
 * victim's drop table and puts it in the bag. A defeated character without a stolen item rolls on
 * its drop table instead. The random draws come from the shared game random state, so their number
 * and order affect later rolls.
 */
#include "game/world/item_steal.h"

#include <algorithm>
#include <string>

#include "data/prm.h"
#include "game/ai/ai_seq.h"
#include "game/chr/chr.h"
#include "game/chr/chr_runtime_hooks.h"
#include "game/chr/chr_tag.h"
#include "game/combat/prm_char_fields.h"
#include "game/floor/dungeon.h"
#include "game/floor/floor_rules.h"
#include "game/items/inventory.h"
#include "game/items/item_codes.h"
#include "game/items/item_world.h"
#include "game/items/items.h"
#include "game/objects/chr_adapter.h"
#include "game/objects/game_adapter.h"
#include "game/shell/four_cc.h"
#include "game/shell/game_flags.h"
#include "game/shell/game_random.h"
#include "game/ui2d/message_window.h"
#include "game/world/game_runtime.h"
#include "game/world/game_scene.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

// The drop table lies in the record's three 8-byte entries after the status
// resistances (the console's in-memory record places them 140 bytes further,
// as it does the height floats).
constexpr int32_t kDropTableAt = 120;

constexpr int32_t kStolenText = 595;
constexpr int32_t kGivenText = 608;
constexpr uint32_t kThiefCounter = 3;
constexpr uint32_t kFlagCategory9Drops = 925;
constexpr uint32_t kFlagMoreStones = 1268;
constexpr int32_t kCategoryTp = 9;
constexpr int32_t kCategoryIs = 13;

// The chain of flags that silence drop entries by category: the first set flag decides.
struct DropSilence {
    // Only the first entry whose flag is set is consulted, so the order of the rows matters.
    uint32_t flag;
    bool (*silences)(int32_t category);
};
// clang-format off
constexpr DropSilence kSilences[] = {
    {920, [](int32_t c) { return c < 3; }},
    {921, [](int32_t c) { return c == 3 || c == 4; }},
    {922, [](int32_t c) { return c <= 7 || c == 10 || c == 11; }},
    {924, [](int32_t c) { return c < 12; }},
};
// clang-format on

bool flagSet(uint32_t id) { return GameFlags::instance().test(id); }

// A roll of 0..100 from one draw.
uint32_t roll101() { return static_cast<uint32_t>((uint64_t{randomNext(gameRandomState())} * 101) >> 32); }

// The first set flag decides even when its rule spares the category: with 920 and 921 both set,
// category 3 keeps its weight, because 921 is not reached. An empty entry weighs 0.
int32_t effectiveWeight(const DropEntry& entry) {
    if (entry.empty()) return 0;
    const int32_t category = itemCategoryOf(entry.code);
    for (const DropSilence& s : kSilences) {
        if (flagSet(s.flag)) return s.silences(category) ? 0 : entry.weight;
    }
    return entry.weight;
}

// The item owned by the game access, or null when it went away.
ItemInstance* stillOwned(ItemInstance* item) { return item != nullptr && itemsGame().owns(item) ? item : nullptr; }

MessageArg textArg(const std::string& text) { return MessageArg{MessageArg::kText, 0, text.c_str()}; }

// Returns true only when an item changed hands. The caller has already checked that thief.owner is
// not null.
bool stealFromPlayer(StatusBlock& thief, StatusBlock& victim) {
    // A worn ST02 blocks the theft before an item is picked; the victim just shows the head
    // effect.
    if (victim.wornItem == fourCc("ST02")) {
        if (CharacterAccess* access = chrAccessFor(victim.owner)) access->spawnHeadEffect();
        return false;
    }
    ItemContext& ctx = itemsContext();
    Inventory& bag = itemsInventory();
    const int32_t index = bag.randomLooseIndex(ctx);
    if (index < 0) return false;
    // The item leaves the bag but is not destroyed: stolenItem keeps it for deathDropHook to
    // launch later.
    ItemInstance* item = bag.removeAt(ctx, index);
    if (item == nullptr) return false;
    thief.stolenItem = item;
    const std::string name = itemDisplayName(ctx, *item);
    itemsGame().messageWithText(kStolenText, textArg(name), {}, {});
    const std::string tag = chrTagText(*thief.owner);
    if (aiState().bossLogLevel >= 1) logLine("boss-log steal: " + tag + " took " + name);
    // Only thieves whose tag begins with E15 raise the counter; the other thefts go uncounted.
    if (tag.compare(0, 3, "E15") == 0) GameCounters::instance().add(kThiefCounter, 1);
    return true;
}

// Chooses between the first two table entries with equal chance; their weights and any further
// entry play no part. A full bag ends the attempt before a random number is drawn.
bool stealFromDropTable(StatusBlock& victim) {
    ItemContext& ctx = itemsContext();
    Inventory& bag = itemsInventory();
    if (bag.count >= Inventory::kCapacity) return false;
    const uint32_t x = randomNext(gameRandomState());
    if (victim.prm == nullptr) return false;
    const DropTable table = dropTableOf(victim.prm);
    // The top bit of the draw is the coin toss: 0x80000000 and above pick entry 1, anything lower
    // picks entry 0.
    const int pick = (x >> 31) != 0 ? 1 : 0;
    const DropEntry& first = table.entries[pick];
    const DropEntry& other = table.entries[1 - pick];
    // An empty pick falls back to the other entry, so a table with one filled entry of the two
    // yields that one whichever way the toss goes.
    const DropEntry& entry = first.empty() ? other : first;
    if (entry.empty()) return false;
    GameAdapter& game = itemsGame();
    ItemInstance* item = game.createItem(entry.code, false);
    if (item == nullptr) return false;
    const std::string name = itemDisplayName(ctx, *item);
    game.messageWithText(kGivenText, textArg(name), {}, {});
    if (bag.add(ctx, item)) return true;
    // The bag refused it: nobody holds the new item, so it goes again.
    game.destroyItem(item);
    return false;
}

}  // namespace

// Each entry takes 8 bytes, the code first and the weight 4 bytes later, so the entries start at
// 120, 128 and so on. A null record gives a default table.
DropTable dropTableOf(const data::PrmCharRecord* record) {
    DropTable table;
    if (record == nullptr) return table;
    for (int k = 0; k < DropTable::kEntries; ++k) {
        const int32_t at = kDropTableAt + 8 * k;
        table.entries[k].code = static_cast<uint32_t>(prmWord(*record, at));
        table.entries[k].weight = prmWord(*record, at + 4);
    }
    return table;
}

// Returns true when an item was taken or given. Characters of the same kind do not steal from each
// other, and an Npc is never a victim.
bool itemStealHook(StatusBlock& thief, StatusBlock& victim) {
    // A thief holds one stolen item at a time. If the game access no longer owns that item, the
    // old pointer is dropped and the thief may steal again.
    if (stillOwned(thief.stolenItem) != nullptr) return false;
    thief.stolenItem = nullptr;
    Chr* thiefChr = thief.owner;
    Chr* victimChr = victim.owner;
    if (thiefChr == nullptr || victimChr == nullptr || thiefChr->kind == victimChr->kind) return false;
    if (victimChr->kind == Chr::Npc) return false;
    // Both helpers fetch itemsContext() directly, so the rules have to be initialised before
    // either is called.
    itemRulesInit();
    if (victimChr->kind == Chr::Player) return stealFromPlayer(thief, victim);
    return stealFromDropTable(victim);
}

// A stolen item that still exists takes the place of the table roll, so such a defeat drops the
// loot and nothing else. The player drops nothing here.
void deathDropHook(Chr& chr) {
    if (chr.kind == Chr::Player) return;
    ItemInstance* item = stillOwned(chr.status.stolenItem);
    // Cleared before the launch, so a second call for the same character cannot drop the item
    // again.
    chr.status.stolenItem = nullptr;
    if (item == nullptr) {
        const uint32_t code = deathDropPick(chr.status.dropScale, chr.status.prm);
        if (code == 0) return;
        // A rolled code has no item yet: spawning the entity creates it, and itemLink leads to it.
        Chr* entity = characterList().spawn(code, true);
        if (entity == nullptr || entity->itemLink == nullptr) return;
        item = entity->itemLink;
    }
    itemRulesInit();
    itemLaunch(itemsContext(), item, -1.0f, chrAccessFor(&chr));
    if (aiState().bossLogLevel >= 1)
        logLine("boss-log drop: " + chrTagText(chr) + " dropped " + tagToTrimmedString(item->code));
}

// Returns the code to drop, or 0 for nothing. The flagged category roll comes first and needs no
// record, so it can yield a drop even when record is null.
uint32_t deathDropPick(float dropFactor, const data::PrmCharRecord* record) {
    const int32_t floor = gameRuntime().currentFloor;
    const int32_t band = floorIsSideDungeon(floor) || floorIsDeepDungeon(floor) ? 2 : 1;
    if (flagSet(kFlagCategory9Drops)) {
        const uint32_t roll = roll101();
        Dungeon* dungeon = currentDungeon();
        // Rolls 0 to 49 out of 0 to 100 pass, 50 chances in 101. If the dungeon offers no code,
        // the normal table roll still follows.
        if (roll < 50 && dungeon != nullptr) {
            if (const uint32_t code = dungeon->rollItemInCategory(kCategoryTp)) return code;
        }
    }
    if (record == nullptr) return 0;
    // The top byte gives 0 to 255, so weights count in 256ths. With weights 64 and 32, a draw of
    // 70 passes the first entry, leaves 6 and hits the second; draws from 96 up reach neither. A
    // silenced entry weighs 0 and cannot be hit, since r is not below 0.
    int32_t r = static_cast<int32_t>(randomNext(gameRandomState()) >> 24);
    const DropTable table = dropTableOf(record);
    for (const DropEntry& entry : table.entries) {
        const int32_t weight = effectiveWeight(entry);
        if (r < weight) {
            if (itemCategoryOf(entry.code) != kCategoryIs) return entry.code;
            // Stones drop as often as the band, the flag and the kill's factor allow; else a coin.
            const float scaled = static_cast<float>(band * (flagSet(kFlagMoreStones) ? 3 : 1)) * dropFactor;
            // The clamp keeps the float within int32_t range, as converting a larger value would
            // be undefined. Band 2 with the flag and a factor of 1.0 gives a limit of 6, so 6
            // rolls in 101 yield the stone and the rest CC00. A limit of 0 or less means CC00 each
            // time.
            const int32_t limit = static_cast<int32_t>(std::clamp(scaled, -1.0e9f, 1.0e9f));
            return static_cast<int32_t>(roll101()) < limit ? entry.code : fourCc("CC00");
        }
        r = std::max(0, r - weight);
    }
    return 0;
}

// The two hooks work as a pair: steal fills stolenItem and defeat empties it.
void itemStealInstall() {
    ChrRuntimeHooks& hooks = chrRuntimeHooks();
    hooks.steal = &itemStealHook;
    hooks.defeat = &deathDropHook;
}

}  // namespace zimbrel::game
