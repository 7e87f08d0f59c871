// The pictures a test run writes: render-texture screenshots (the final shot,
// --shot-also, autoplay), window screenshots (--window-test, shot-window end)
// and the scripted menu pointer drawn into screenshots.
#pragma once

#include <string>

#include "game/ui2d/display_layout.h"
#include "host/main_options.h"

namespace zimbrel {

// Renders a frame of shotWidth x shotHeight at shotAlpha into its own render
// texture and writes it as RGB (alpha dropped), top row first. False (logged as
// "shot: cannot write ...") when no picture could be made or the file not written.
bool takeRenderTextureShot(const MainOptions& options, const std::string& path, bool withPointer);
// Draws a frame to the window at blend 1.0 and writes the window's pixels (RGBA);
// false (logged) as above.
bool takeWindowShot(const std::string& path);

// The scripted menu pointer, when pointer events were given and the menus have
// a pointer position.
void drawShotPointer(const MainOptions& options);
// The pointer at (px, py) on the 512 x 448 menu screen, mapped through the
// picture rectangle: a red cross-hair circle, or with arrow an arrow cursor
// scaled by shotHeight / 540.
void drawShotPointerAt(float px, float py, const game::DisplayRect& picture, int shotHeight, bool arrow);

// shotPath without the extension of its file name; the window-test pictures
// are this base + each of kWindowTestPictures, in the order the test takes them.
std::string windowTestBase(const std::string& shotPath);
inline constexpr const char* kWindowTestPictures[] = {"_borderless.png", "_960x540.png", "_1440x1080.png"};

}  // namespace zimbrel
