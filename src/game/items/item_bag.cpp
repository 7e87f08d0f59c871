/*
 * Creates an item from its code and puts it into the session's bag, loading the item tables first
 * if needed; an item the bag refuses is destroyed again.
 */
#include "game/items/item_bag.h"

#include "game/items/game_access.h"
#include "game/items/inventory.h"
#include "game/items/item_codes.h"

namespace zimbrel::game {

bool itemsGive(uint32_t code, bool identified) {
    // A code that does not survive the trip to text and back is refused before anything is
    // created.
    if (itemCodeFromText(tagToTrimmedString(code), "items") != code) return false;
    itemRulesInit();
    if (!itemTablesLoaded()) itemTablesLoad();
    ItemContext& ctx = itemsContext();
    ItemInstance* item = ctx.game->createItem(code, false);
    if (item == nullptr) return false;
    if (identified) item->state |= item_state::kIdentified;
    if (itemsInventory().add(ctx, item)) return true;
    ctx.game->destroyItem(item);
    return false;
}

}  // namespace zimbrel::game
