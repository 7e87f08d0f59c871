// The wide side art that replaces the title and options backdrops on wide
// windows: "title_wide.png" and "options_wide.png", which the player may put
// in the "widescreen" folder next to the program. Each file is tried once, on
// the first frame that needs it, and kept until the renderer shuts down.
#pragma once

#include <filesystem>

#include "raylib.h"

namespace zimbrel::game {

enum class WideArtKind : int { Title = 0, Options = 1 };

// The art's texture, or null when its file is missing or does not load.
const Texture2D* wideArt(WideArtKind which);
// Releases both textures and forgets that they were tried.
void wideArtRelease();
// The folder the files are read from (empty: "widescreen" next to the program).
void wideArtSetFolder(const std::filesystem::path& folder);

}  // namespace zimbrel::game
