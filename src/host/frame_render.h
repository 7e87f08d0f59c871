// Draws one whole frame into the current target: a playing movie alone, or the
// 3D view with its overlay and letterbox, then the 2D layer. The window frame,
// screenshots and the extra test frames all go through it.
#pragma once

namespace zimbrel {

void frameRender(int width, int height, float blend);

}  // namespace zimbrel
