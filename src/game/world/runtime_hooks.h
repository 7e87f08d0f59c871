// The glue that fills the lower game rules' hook tables with small callbacks
// forwarding to sound, effects, events, the pad, the button map, the counters,
// the item rules and the floor. The session's assembly calls all of it but the
// player-control hook, which lives while the game scene does, and the two
// event-binding slots that every spawn of the player fills again.
//
// The item rules fill the combat runtime's equipment and bag slots and the
// character item hooks (itemsInstallRuntimeHooks). Callers test each slot.
#pragma once

namespace zimbrel::game {

// The combat runtime's leave-routine, trap-damage, item-code, talk-speaker and
// actor-set slots and the objects' crossfade, map-toggle, trigger, talk and
// status-HUD slots, which stand for calls the lower areas once made directly.
void installRuntimeWiring();
// The combat runtime's slots (with the message window, the status HUD and the
// camera's eye, which answer nothing until the game scene has made them), the
// movement hooks, the action runner's sound, effect, event, pad, counter and
// weapon-trail slots, and the item rules' slots. Again is harmless.
void installRuntimeHooks();
// When the game is entered from another scene: the player-control hook.
void installSceneRuntimeHooks();
// At every spawn of the player (C00A, C01A) and in the session's assembly: the
// event player's hold-player and status-visual slots.
void installCharacterRuntimeHooks();
// The ACT command executor's slots of the action-runner table (AI spots, the
// boss log level, unseen item codes, projectiles).
void installActionRunnerWiring();
// Fills the player's row of the character kinds with that step.
void worldInstallChrKind();

// The throw preview's colour phase, kept between calls.
float& throwPreviewPhase();

}  // namespace zimbrel::game
