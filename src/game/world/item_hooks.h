// What the item rules put into the game's hook tables: the storage and bag
// blocks of the save slots, the bag's reset at the end of a run, what the
// combat and character rules ask of the equipment, the bag and the storage,
// what the event player asks of loose and carried items and the equipment
// swap, and the item list's descriptions.
#pragma once

namespace zimbrel::game {

// Fills SaveHooks 6, 7, 13 and 14 and the progress hooks' run end; called by installGameHooks.
void itemsInstallGameHooks();
// Fills the item slots of the combat runtime hooks (equipment, ratings, the bag), the character
// item hooks other than those acting on items in the world (itemEntityInstall fills those), the
// event player's item slots and the item list's slots; called by installRuntimeHooks.
void itemsInstallRuntimeHooks();
// Hands the session's adapter the item entities' hooks, the placed objects' task hooks and the
// trap operations, and fills the character code's item slots that act on items in the world;
// called by the session's assembly.
void itemEntityInstall();

}  // namespace zimbrel::game
