// What an event changes of the world around it and puts back at its end: the
// player's status effects, the enemies and loose items that are hidden, and
// the player's equipment when a script dresses it differently.
#include <array>

#include "game/events/event_bindings.h"
#include "game/events/event_mode.h"
#include "game/items/character_access.h"
#include "game/items/inventory.h"
#include "game/items/items.h"
#include "game/objects/game_adapter.h"
#include "game/objects/obj_event_items.h"

namespace zimbrel::game {

namespace {

// The console marks hidden enemies with the removal bit; here a state bit of
// their own keeps the purge from destroying them while they are hidden.
constexpr uint32_t kHiddenByEvent = Chr::kStateHeldByEvent;

// The first character lands in the lowest byte, so "GN00" gives 0x30304E47. The text needs at
// least four readable characters; going through uint8_t keeps a character above 0x7F from
// spreading its sign over the higher bytes.
int32_t code(const char* text) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
                                static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
                                static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
                                static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24);
}

ItemInstance* newItem(const char* text) { return itemsGame().createItem(static_cast<uint32_t>(code(text)), false); }

// The player's equipment models, rebuilt after a swap.
void refreshEquipment() {
    if (CharacterAccess* player = itemsGame().playerAccess()) player->refreshEquipVisuals();
}

void setGunModels(bool show, bool keep) {
    if (CharacterAccess* player = itemsGame().playerAccess()) player->setGunModels(show, keep);
}

}  // namespace

// Copies the status before clearing it, and must run once per restore: a second call would save
// the cleared values over the real ones.
void eventSavePlayerStatus() {
    EventState& s = eventState();
    Chr* player = characterList().player;
    if (!player) return;
    s.savedStatusBits = player->status.statusBits;
    s.savedStatusTimers = player->status.statusTimer;
    player->status.statusBits = 0;
    player->status.statusTimer.fill(0);
    const EventBindings& b = eventBindings();
    if (!b.statusVisual) return;
    for (int i = 0; i < StatusBlock::kStatusCount; ++i) b.statusVisual(i, false);
}

void eventRestorePlayerStatus() {
    const EventState& s = eventState();
    Chr* player = characterList().player;
    if (!player) return;
    player->status.statusBits = s.savedStatusBits;
    player->status.statusTimer = s.savedStatusTimers;
    const EventBindings& b = eventBindings();
    if (!b.statusVisual) return;
    // The save switched every visual off, so just those with time left need switching on again.
    for (int i = 0; i < StatusBlock::kStatusCount; ++i)
        if (s.savedStatusTimers[static_cast<size_t>(i)] != 0) b.statusVisual(i, true);
}

void eventHideWorld() {
    for (Chr* chr : characterList().live) {
        if (!chr || (chr->tag & 0xFF) != 'E' || chr->model.parts.empty()) continue;
        ChrModelPart& first = chr->model.parts.front();
        // An enemy that is already invisible gets no mark, so the restore doesn't reveal what
        // something else had hidden.
        if (first.visible == 0) continue;
        first.visible = 0;
        chr->state |= kHiddenByEvent;
    }
    eventItemsHide();
}

void eventRestoreWorld() {
    for (Chr* chr : characterList().live) {
        if (!chr || (chr->state & kHiddenByEvent) == 0 || (chr->tag & 0xFF) != 'E') continue;
        // The mark goes even when the model has no parts, or a later restore would still take the
        // enemy for hidden.
        chr->state &= ~kHiddenByEvent;
        if (!chr->model.parts.empty()) chr->model.parts.front().visible = 1;
    }
    eventItemsRestore();
}

// Saves the raw item pointers and fills the slots with the outfit for `type`; an unknown type
// leaves every slot empty. A restore must come before the next swap, or the saved pointers are
// overwritten.
void eventSwapEquipment(int32_t type) {
    EventState& s = eventState();
    std::array<ItemInstance*, Inventory::kEquipSlots>& slots = itemsInventory().equipment;
    s.savedEquipment = slots;
    slots.fill(nullptr);
    constexpr size_t kCoat = 2;
    constexpr size_t kWing = 3;
    switch (type) {
        // The same item now sits in both arrays, which is why the restore compares pointers before
        // it destroys.
        case 1: slots[kCoat] = s.savedEquipment[kCoat]; break;
        case 2:
            slots[kCoat] = newItem("CT16");
            slots[kWing] = newItem("WG04");
            break;
        case 3:
            slots[kCoat] = newItem("CT06");
            slots[kWing] = newItem("WG09");
            break;
        case 4:
            slots[kCoat] = newItem("CT06");
            slots[kWing] = newItem("WG07");
            break;
        default: break;
    }
    refreshEquipment();
    if (eventIsRunning()) setGunModels(false, true);
}

void eventRestoreEquipment() {
    EventState& s = eventState();
    std::array<ItemInstance*, Inventory::kEquipSlots>& slots = itemsInventory().equipment;
    for (size_t i = 0; i < slots.size(); ++i) {
        // Destroys what the swap created but spares an item carried over from the saved set.
        if (slots[i] && slots[i] != s.savedEquipment[i]) itemsGame().destroyItem(slots[i]);
        slots[i] = s.savedEquipment[i];
    }
    // With the saved slots null, another restore without a swap would destroy the equipment just
    // put back.
    s.savedEquipment.fill(nullptr);
    refreshEquipment();
    const int32_t guns = itemsInventory().countCode(static_cast<uint32_t>(code("GN00")));
    const bool nonSword = slots[0] && slots[0]->category != 0;
    // A slot 0 item of non-zero category raises the threshold: the count for GN00 must then reach
    // 2 to show the gun models, otherwise 1 is enough.
    const int32_t needed = nonSword ? 1 : 0;
    if (guns > needed) setGunModels(true, false);
}

}  // namespace zimbrel::game
