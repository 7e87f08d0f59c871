// The light sets of the events and talks: five sets (0 the directional light,
// 1 to 4 point lights) and the index of the current one. For now the sets keep
// their start values; the event scripts that switch and move them come with
// their issue.
#pragma once

#include <array>
#include <cstdint>

namespace zimbrel::game {

struct SceneLightSet {
    int32_t enabled = 0;  // non-zero when on
    std::array<float, 3> position{0.0f, 0.0f, 0.0f};
    std::array<float, 3> direction{0.0f, -1.0f, 0.0f};
    std::array<float, 4> diffuse{0.0f, 0.0f, 0.0f, 1.0f};
    std::array<float, 4> ambient{0.0f, 0.0f, 0.0f, 1.0f};
    std::array<float, 4> thirdColor{0.0f, 0.0f, 0.0f, 1.0f};
    std::array<float, 3> attenuation{0.0f, 0.0f, 0.0f};  // constant, linear, quadratic
};

struct SceneLights {
    static constexpr int kSetCount = 5;
    std::array<SceneLightSet, kSetCount> sets{};
    int32_t current = 0;
};

SceneLights& sceneLights();

}  // namespace zimbrel::game
