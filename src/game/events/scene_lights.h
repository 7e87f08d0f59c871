// The light sets of the 3D scene: set 0 the directional light, sets 1 to 4
// point lights, and the index of the current set. The game scene fills the
// current set per floor, the model renderer reads every enabled set, and events
// and talks hold point lights (acquire/release) and turn the current set.
#pragma once

#include <array>
#include <cstdint>

namespace zimbrel::game {

struct SceneLightSet {
    int32_t inUse = 0;                                     // 1 while a user holds the set
    int32_t enabled = 0;                                   // non-zero: the set contributes a light
    std::array<float, 3> position{0.0f, 0.0f, 0.0f};       // a point light's place
    std::array<float, 3> direction{0.0f, 0.0f, 0.0f};      // the directional light's
    std::array<float, 4> diffuse{0.0f, 0.0f, 0.0f, 0.0f};  // 1.0 is full intensity
    std::array<float, 4> ambient{0.0f, 0.0f, 0.0f, 0.0f};
    std::array<float, 4> thirdColor{0.0f, 0.0f, 0.0f, 0.0f};  // handed to the renderer with the light
    std::array<float, 3> attenuation{0.0f, 0.0f, 0.0f};       // constant, linear, quadratic
};

struct SceneLights {
    static constexpr int kSetCount = 5;
    static constexpr int kFirstPointSet = 1;

    std::array<SceneLightSet, kSetCount> sets{};
    int32_t current = 0;  // nothing switches it: the current set is set 0

    // which 0: takes set 0 when it is free; otherwise the first free one of
    // sets 1 to 4. The set taken is held and switched off; -1 when none is free.
    int32_t acquire(int32_t which);
    // Frees and switches off set 0..4; other indexes do nothing.
    void release(int32_t index);
};

SceneLights& sceneLights();

}  // namespace zimbrel::game
