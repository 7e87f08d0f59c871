// Object models: loading a map or object model with the external texture packs
// its IGB file names (cached for the whole run), storing the frame an object
// is drawn at, drawing it, and the skeleton pose of animated object models.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "alchemy/mat4.h"
#include "alchemy/vec3.h"

namespace zimbrel::alchemy {
class IgbTextureSet;
class SceneRenderer;
}  // namespace zimbrel::alchemy

namespace zimbrel::game {

struct Chr;

// A name taken from an IGB file, a code or a tag that may become part of a
// path: refused (false, logged) when it has a separator, "..", a drive or a
// root prefix, so that no such path leaves the installed data.
bool objSafePathName(std::string_view name);

// Loads the model below the character list's data root as the object's only
// part; mode not 0 lets it cast a shadow. False (the model unchanged apart
// from its flags) when the file cannot be read.
bool objLoadModel(Chr& chr, const std::string& path, int mode, uint32_t flags);
// The texture set of a pack (cached; null for a pack that failed, logged once).
const alchemy::IgbTextureSet* objTexturePack(const std::string& path);

// Stores the draw frame (only for a loaded model), stepping its tint once.
void objStoreFrame(Chr& chr);
void objStoreFrameAt(Chr& chr, const alchemy::Vec3& position);
// The stored frame times the stored scale, as a world matrix.
alchemy::Mat4 objStoredMatrix(const Chr& chr);
void objDrawScaled(Chr& chr, alchemy::SceneRenderer& renderer, int pass);
// With the given world matrix; class 18 draws at `time` (its own time when negative).
void objDraw(Chr& chr, const alchemy::Mat4& world, int64_t time, alchemy::SceneRenderer& renderer, int pass);
// The pose of an animated object model (the character pose update).
void objAnimate(Chr& chr);

}  // namespace zimbrel::game
