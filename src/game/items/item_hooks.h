// What the item rules put into the game's hook tables: the storage and bag
// blocks of the save slots, the bag's reset at the end of a run, and what the
// combat and character rules ask of the equipment and the bag.
#pragma once

namespace zimbrel::game {

// Fills SaveHooks 6, 7, 13 and 14 and the progress hooks' run end; called by installGameHooks.
void itemsInstallGameHooks();
// Fills the item slots of the combat runtime hooks (equipment, ratings, the bag) and the character
// item hooks' category and bag slots; called by installRuntimeHooks.
void itemsInstallRuntimeHooks();

}  // namespace zimbrel::game
