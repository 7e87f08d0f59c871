// What run progress keeps in a save slot: the ranking block (packed as it lies
// in memory, checked row by row when read back) and the next-floor rule that
// gives the slot's resume floor. progressInstallSaveHooks fills those save
// hooks and the progress hooks that hand out the player name and the ranking
// table; the shell's own save hooks come from saveInstallShellHooks.
#pragma once

namespace zimbrel::game {

void progressInstallSaveHooks();

}  // namespace zimbrel::game
