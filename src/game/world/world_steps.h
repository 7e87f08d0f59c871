// The per-tick steps of the floor, run by the game scene's world task and its
// tick in a fixed order: the menu gate (pause, item menu, low-HP heartbeat),
// the character pass, the death sequence, the world steps (mini-map, room
// lights, exit-room mark, room effects, floor 91's ambient sound), the room and
// floor music, and the play clock. Their state lives in the GameRuntime.
#pragma once

#include <cstdint>

namespace zimbrel::game {

struct Chr;
struct GameRuntime;

// Bytes: 0 paused, 1 an event runs, 2 a menu page is open, 3 the item menu is open.
uint32_t uiStateWord();
// The effective floor flags of the current Dungeon (0 without one).
uint32_t effectiveFloorFlags(const GameRuntime& runtime);

bool playerAlive(const Chr& player);
// The player's dying mark: a dying reaction is current or requested.
bool playerDying(const Chr& player);
void playerClearDying(Chr& player);

void gameMenuGate(GameRuntime& runtime);
void characterPass(GameRuntime& runtime);
void keepPreviousPositions();
void deathSequence(GameRuntime& runtime);
void gameWorldStep(GameRuntime& runtime);
void clearRoomEffects(GameRuntime& runtime);

// The music of the floor's map number; a new one starts on the next tick.
void setFloorMusic(GameRuntime& runtime, int32_t mapNumber);
// The music of the room the player stands in (every game-scene tick).
void setRoomMusic(GameRuntime& runtime);
// Counts the start delay down and starts the floor music when it runs out.
void floorMusicStep(GameRuntime& runtime);
// Thirty counted ticks make a second; stops at 99:59:59.
void playClockTick(GameRuntime& runtime);

}  // namespace zimbrel::game
