// The item throw aim: while the item button is held with an unequipped bag
// item selected, the player holds the aiming pose "M079", turns and tilts the
// throw with the left stick, and the item rules' throw preview fills the arc
// of its predicted flight, which the 3D view draws with a shader of its own.
#pragma once

#include <cstdint>

#include "alchemy/mat4.h"

namespace zimbrel::game {

struct Chr;
struct ItemInstance;
struct PlayerControl;

// One tick of the held item button: the pose on the first tick, the stick's
// turn and tilt, then the arc and the pose's sway (playerThrowAimTick).
void playerThrowAim(PlayerControl& control, Chr& player, ItemInstance* item);
// The arc from the hand along the tilted forward axis, and the sway of the pose; item may be null.
void playerThrowAimTick(PlayerControl& control, Chr& player, const ItemInstance* item);

// Draws the arc of the running throw aim (row vectors: clip = position x view x projection).
void throwArcDraw(const alchemy::Mat4& view, const alchemy::Mat4& projection);
// Frees the arc's shader program (with the window still open); the next draw builds it again.
void throwArcRelease();

// The arc's shader stages (GLSL 330).
extern const char* const kThrowArcVertexShader;
extern const char* const kThrowArcFragmentShader;

}  // namespace zimbrel::game
