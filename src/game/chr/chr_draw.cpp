/*
 * Answers questions about a character for other drawing code and draws its model parts, placed by
 * chrWorldMatrix.
 */
#include "game/chr/chr_draw.h"

#include <algorithm>

#include "alchemy/scene_render.h"
#include "game/chr/chr.h"

namespace zimbrel::game {

std::string chrTagText(const Chr& chr) {
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i) text[static_cast<size_t>(i)] = static_cast<char>((chr.tag >> (8 * i)) & 0xff);
    return text;
}

// Compares addresses without reading through the pointer, so even a pointer to a destroyed
// character may be passed.
bool chrIsLive(const Chr* chr) {
    const std::vector<Chr*>& live = characterList().live;
    return chr != nullptr && std::find(live.begin(), live.end(), chr) != live.end();
}

const std::vector<alchemy::Mat4>& chrBoneMatrices(const Chr& chr) { return chr.model.pose; }

void chrDrawLerp(Chr& chr, alchemy::SceneRenderer& renderer, int pass, float /*factor*/) {
    alchemy::Mat4 world = chrWorldMatrix(chr);
    chr.model.bindLights(renderer);
    for (ChrModelPart& part : chr.model.parts) chr.model.drawPart(part, world, renderer, pass);
    // Lights are bound once for all the parts and cleared here so that they don't carry over to
    // the next draw.
    renderer.clearLights();
}

}  // namespace zimbrel::game
