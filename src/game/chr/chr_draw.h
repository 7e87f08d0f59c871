// Character services that the shadow pass and the weapon trails call: tags as
// text, whether a character is live, its bone matrices and drawing it. For now
// the least of each; interpolation between ticks and the character's own draw
// order come with the characters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "alchemy/mat4.h"

namespace zimbrel::alchemy {
class SceneRenderer;
}

namespace zimbrel::game {

struct Chr;

// A four-character tag ("C00A") as its little-endian integer.
constexpr uint32_t chrTagFromText(const char (&text)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}
std::string chrTagText(const Chr& chr);
// Whether the character is in the character list's live list.
bool chrIsLive(const Chr* chr);
// The character's current bone matrices.
const std::vector<alchemy::Mat4>& chrBoneMatrices(const Chr& chr);
// Draws the character's model parts for the pass (factor 1: its current position).
void chrDrawLerp(Chr& chr, alchemy::SceneRenderer& renderer, int pass, float factor);

}  // namespace zimbrel::game
