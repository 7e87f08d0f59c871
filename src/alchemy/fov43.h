// A perspective defined by the horizontal field of view of a 4:3 frame, so
// that wider windows show more at the sides with the same vertical view.
#pragma once

#include "alchemy/mat4.h"

namespace zimbrel::alchemy {

// The vertical field of view (degrees) that gives `horizontalDegrees` on a 4:3 frame.
float verticalFovFrom43(float horizontalDegrees);
Mat4& perspectiveFromFov43(Mat4& out, float horizontalDegrees, float nearZ, float farZ, float aspect);

}  // namespace zimbrel::alchemy
