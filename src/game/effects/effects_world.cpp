#include "game/effects/effects_world.h"

#include "game/shell/game_session.h"

#include <filesystem>
#include <fstream>

#include "base_folders.h"
#include "log.h"

namespace zimbrel::game {

EffectsWorld& effectsWorld() { return gameSession().effects; }

EffectsRenderer& effectsRenderer() {
    static EffectsRenderer renderer;
    return renderer;
}

bool EffectsRenderer::init() { return true; }

void EffectsRenderer::setExternalTexture(uint32_t texture, int32_t width, int32_t height) {
    externalTexture = texture;
    externalWidth = texture != 0 ? width : 0;
    externalHeight = texture != 0 ? height : 0;
}

bool effectsLoad(EffectsWorld& world) {
    std::filesystem::path path = assetsDir() / "DATA" / "EXI" / "ZM.EXI";
    world.loaded = false;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        logLine("effects: cannot open " + path.string());
        return false;
    }
    // The EXI reader is not part of the program yet: the file cannot be installed.
    return false;
}

}  // namespace zimbrel::game
