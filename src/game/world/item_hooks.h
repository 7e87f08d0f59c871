// What the item rules put into the game's hook tables: the storage and bag
// blocks of the save slots, the bag's reset at the end of a run, what the
// combat and character rules ask of the equipment, the bag and the storage,
// and what the character code asks of the items in the world.
#pragma once

namespace zimbrel::game {

// Fills SaveHooks 6, 7, 13 and 14 and the progress hooks' run end; called by installGameHooks.
void itemsInstallGameHooks();
// Fills the item slots of the combat runtime hooks (equipment, ratings, the bag), the character
// item hooks other than those acting on items in the world (itemEntityInstall fills those);
// called by installRuntimeHooks.
void itemsInstallRuntimeHooks();
// Hands the session's adapter the item entities' hooks and the placed objects' task hooks, and fills the character
// code's item slots that act on items in the world; called by the session's assembly.
void itemEntityInstall();

}  // namespace zimbrel::game
