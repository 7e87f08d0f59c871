// A position with right, up and forward unit axes (row vectors), and the
// operations that turn it while keeping the axes orthogonal.
#pragma once

#include <array>

#include "alchemy/vec3.h"

namespace zimbrel::game {

using Mat3 = std::array<std::array<float, 3>, 3>;

struct OrientFrame {
    alchemy::Vec3 position;
    alchemy::Vec3 right{1.0f, 0.0f, 0.0f};
    alchemy::Vec3 up{0.0f, 1.0f, 0.0f};
    alchemy::Vec3 forward{0.0f, 0.0f, 1.0f};

    // Axes to identity; the position stays.
    void reset();
    void rotate(float angle, const alchemy::Vec3& axis);
    // About the frame's own up axis.
    void turn(float angle);
    // forward = d as given; right and up rebuilt at unit length.
    void face(const alchemy::Vec3& d);
    // Turns toward d by at most maxDegrees (proportional: shrinking with the
    // remaining angle); true when the frame now faces d. A limit beyond half a
    // turn counts as half a turn, one that is no number as 0; a direction that is
    // no finite number leaves the frame as it is.
    static bool turnToward(float maxDegrees, OrientFrame& frame, const alchemy::Vec3& d, bool proportional);
};

const alchemy::Vec3& worldUpAxis();
// Rotation by angle (radians) about a unit axis, from the library's sine and cosine.
void axisAngleMatrix(Mat3& out, float angle, const alchemy::Vec3& u);
// out = v x m.
void rotateByMatrix(alchemy::Vec3& out, const alchemy::Vec3& v, const Mat3& m);

}  // namespace zimbrel::game
