// The per-object data of a world object. For now only what the presentation
// snapshots read; the object classes and their behaviour come with the world
// objects.
#pragma once

#include <array>
#include <cstdint>

namespace zimbrel::game {

struct ObjData {
    static constexpr uint8_t kClassAnimated = 18;  // carries an animation time of its own

    uint8_t objClass = 0;
    uint32_t flags = 0;  // the object's flag word; bit 0 clear: not yet done
    bool modelShown = false;
    bool hidden = false;
    std::array<float, 3> scale{1.0f, 1.0f, 1.0f};
    std::array<float, 3> position{0.0f, 0.0f, 0.0f};
    std::array<std::array<float, 3>, 3> axes{{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
    int64_t animTime = 0;
};

}  // namespace zimbrel::game
