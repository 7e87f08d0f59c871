// The lights of one model as the scene renderer reads them. The game fills one
// list per drawn model (scene light sets and the model's room light) and points
// the renderer at it while the model's parts are drawn.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "alchemy/vec3.h"

namespace zimbrel::alchemy {

struct LightRecord {
    int32_t point = 0;  // 0 directional, any other value a point light
    std::array<float, 4> ambient{0.0f, 0.0f, 0.0f, 1.0f};
    std::array<float, 4> diffuse{0.0f, 0.0f, 0.0f, 1.0f};
    std::array<float, 4> thirdColor{0.0f, 0.0f, 0.0f, 1.0f};
    Vec3 direction;    // the direction the light shines in
    Vec3 position;
    Vec3 attenuation;  // constant, linear, quadratic
};

struct LightList {
    std::array<float, 3> globalAmbient{0.0f, 0.0f, 0.0f};
    std::vector<LightRecord> records;
};

}  // namespace zimbrel::alchemy
