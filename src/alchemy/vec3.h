// Three floats: a point or direction in world or model units.
#pragma once

namespace zimbrel::alchemy {

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

}  // namespace zimbrel::alchemy
