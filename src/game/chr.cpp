/*
 * Gives rendering code its view of a character: whether it is still live, its tag as text, its
 * matrices and the drawing of its model parts.
 */
#include "game/chr.h"

#include <algorithm>

#include "alchemy/scene_render.h"

namespace zimbrel::game {

CharacterList& characterList() {
    static CharacterList list;
    return list;
}

bool CharacterList::isLive(const Chr* chr) const {
    // Compares addresses without reading through chr, so a pointer to a character already gone can
    // be tested.
    return chr != nullptr && std::find(live.begin(), live.end(), chr) != live.end();
}

std::string chrTagText(const Chr& chr) {
    std::string text(4, ' ');
    // Lowest byte first: 0x41323143 gives "C12A".
    for (int i = 0; i < 4; ++i) text[i] = static_cast<char>((chr.tag >> (8 * i)) & 0xff);
    return text;
}

alchemy::Mat4 chrWorldMatrix(const Chr& chr) {
    alchemy::Mat4 m;
    const alchemy::Vec3 axes[3] = {chr.right, chr.up, chr.forward};
    for (int row = 0; row < 3; ++row) {
        m[row * 4 + 0] = axes[row].x * chr.scale[row];
        m[row * 4 + 1] = axes[row].y * chr.scale[row];
        m[row * 4 + 2] = axes[row].z * chr.scale[row];
        m[row * 4 + 3] = 0.0f;
    }
    m[12] = chr.position.x;
    m[13] = chr.position.y;
    m[14] = chr.position.z;
    m[15] = 1.0f;
    return m;
}

const std::vector<alchemy::Mat4>& chrBoneMatrices(const Chr& chr) { return chr.model.poseMatrices; }

void chrDrawLerp(Chr& chr, alchemy::SceneRenderer& renderer, int pass, float /*factor*/) {
    alchemy::Mat4 world = chrWorldMatrix(chr);
    // Paired with clearLights() below; an early return between them would leave this model's
    // lights bound.
    chr.model.bindLights(renderer);
    for (ChrModelPart& part : chr.model.parts) {
        if (part.scene != nullptr) renderer.drawFiltered(*part.scene, world, pass);
    }
    renderer.clearLights();
}

}  // namespace zimbrel::game
