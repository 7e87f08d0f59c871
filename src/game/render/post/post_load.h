// Set-up and release of the post passes around the game scene: the shader,
// the bloom threshold and overlay textures, and the frame-sized targets.
#pragma once

namespace zimbrel::game::post {

// From the game scene's init.
void postLoad();
// When the game scene is left. The shadow target and the shader remain.
void postUnload();

}  // namespace zimbrel::game::post
