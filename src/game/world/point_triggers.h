// The floor's point triggers. For now no floor creates any: the list is empty,
// its tick has nothing to step and clearing it has nothing to delete; the
// triggers come with the game world.
#pragma once

namespace zimbrel::game {

// Steps every trigger by index.
void pointTriggersTick();
// Deletes every trigger.
void pointTriggersClear();

}  // namespace zimbrel::game
