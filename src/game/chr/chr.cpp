#include "game/chr/chr.h"

#include "game/shell/game_session.h"

#include <algorithm>

namespace zimbrel::game {

Chr* CharacterList::adopt(std::unique_ptr<Chr> chr) {
    if (!chr) return nullptr;
    if (chr->id == 0) chr->id = nextId++;
    owners.push_back(std::move(chr));
    return owners.back().get();
}

void CharacterList::activate(Chr* chr) {
    if (chr == nullptr || std::find(live.begin(), live.end(), chr) != live.end()) return;
    live.push_back(chr);
}

void CharacterList::clear() {
    live.clear();
    player = nullptr;
    owners.clear();
}

CharacterList& characterList() { return gameSession().characters; }

namespace {

alchemy::Mat4 frameMatrix(const OrientFrame& f, const std::array<float, 3>& scale, const alchemy::Vec3& position) {
    alchemy::Mat4 m;
    const alchemy::Vec3* axes[3] = {&f.right, &f.up, &f.forward};
    for (int r = 0; r < 3; ++r) {
        m[r * 4 + 0] = axes[r]->x * scale[static_cast<size_t>(r)];
        m[r * 4 + 1] = axes[r]->y * scale[static_cast<size_t>(r)];
        m[r * 4 + 2] = axes[r]->z * scale[static_cast<size_t>(r)];
        m[r * 4 + 3] = 0.0f;
    }
    m[12] = position.x;
    m[13] = position.y;
    m[14] = position.z;
    m[15] = 1.0f;
    return m;
}

}  // namespace

alchemy::Mat4 chrWorldMatrix(const Chr& chr) {
    return frameMatrix(chr.frame, chr.scale, chr.overrideActive != 0 ? chr.overridePosition : chr.frame.position);
}

bool chrAuxModelMatrix(const Chr& chr, alchemy::Mat4& out) {
    if (!chr.auxModel || !chr.auxModel->animated() || chr.auxModel->parts.empty() ||
        !chr.auxModel->parts.front().scene) {
        return false;
    }
    const std::array<float, 3> tiny{0.01f, 0.01f, 0.01f};
    out = frameMatrix(chr.auxFrame, chr.auxTiny != 0 ? tiny : chr.auxScale, chr.auxFrame.position);
    return true;
}

alchemy::ActorAnim* npcPartActor(Chr&, int32_t) { return nullptr; }

}  // namespace zimbrel::game
