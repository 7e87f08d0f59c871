// The floor's point triggers. For now no floor creates any: creating one gives
// none, the list is empty, its tick has nothing to step, clearing it has
// nothing to delete and no leaving sequence runs; the triggers come with the
// game world's hook issue.
#pragma once

namespace zimbrel::game {

struct PointTrigger;

// A new trigger of the four-character code, appended to the list; null when none is made.
PointTrigger* pointTriggerCreate(const char* code);
// Steps every trigger by index.
void pointTriggersTick();
// Deletes every trigger.
void pointTriggersClear();
// True while a trigger's leaving sequence runs (the play clock and the menus stop).
bool pointTriggerLeaving();

}  // namespace zimbrel::game
