// The glue that fills the lower game rules' hook tables with small callbacks
// forwarding to sound, effects, events, the pad, the button map, the counters,
// the item rules and the floor: the movement, combat runtime and action runner
// slots once per process, the scene's slots when the game is entered, two
// event-binding slots at every spawn of the player, and the wiring that every
// session has from its start.
//
// The item rules fill the combat runtime's equipment and bag slots and the
// character item hooks (itemsInstallRuntimeHooks). Callers test each slot.
#pragma once

namespace zimbrel::game {

// Wiring, called by the session's assembly: the combat runtime's leave-routine,
// trap-damage, item-code, talk-speaker and actor-set slots and the objects'
// crossfade, map-toggle and trigger slots, which stand for calls the lower areas
// once made directly.
void installRuntimeWiring();
// Called once at start-up by the program's hook installation; again is harmless.
void installRuntimeHooks();
// When the game is entered from another scene: the player-control hook and the
// combat runtime's message, HUD and camera-eye slots.
void installSceneRuntimeHooks();
// At every spawn of the player (C00A, C01A): the event player's hold-player
// and status-visual slots.
void installCharacterRuntimeHooks();
// The ACT command executor's slots of the action-runner table (AI spots, the
// boss log level, unseen item codes, projectiles): the session's assembly calls it.
void installActionRunnerWiring();
// Fills the player's row of the character kinds with that step: the session's
// assembly calls it.
void worldInstallChrKind();

// The throw preview's colour phase, kept between calls.
float& throwPreviewPhase();

}  // namespace zimbrel::game
