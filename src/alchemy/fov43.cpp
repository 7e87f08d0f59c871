#include "alchemy/fov43.h"
#include "alchemy/portable_math.h"

#include <cmath>

namespace zimbrel::alchemy {

float verticalFovFrom43(float horizontalDegrees) {
    // Single precision throughout, with the constants the game's camera uses.
    float halfRadians = horizontalDegrees / 2.0f * 0.017453292f;
    return 2.0f * portableAtan(portableTan(halfRadians) / 1.3333334f) * 57.295776f;
}

Mat4& perspectiveFromFov43(Mat4& out, float horizontalDegrees, float nearZ, float farZ, float aspect) {
    return mat4Perspective(out, verticalFovFrom43(horizontalDegrees), aspect, nearZ, farZ);
}

}  // namespace zimbrel::alchemy
