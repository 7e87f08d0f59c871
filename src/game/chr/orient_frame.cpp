#include "game/chr/orient_frame.h"

#include <algorithm>
#include <cmath>

#include "alchemy/portable_math.h"
#include "alchemy/table_trig.h"

namespace zimbrel::game {

using alchemy::Vec3;

namespace {

constexpr float kPi = 3.14159265358979f;

Vec3 turned(const Vec3& v, const Mat3& m) {
    Vec3 out;
    rotateByMatrix(out, v, m);
    return out;
}

// Turns about up by the angle and rebuilds right and forward from it.
void turnAbout(OrientFrame& f, float angle) {
    Mat3 m;
    axisAngleMatrix(m, angle, f.up);
    f.right = turned(f.right, m);
    vec3Normalize(f.right);
    f.forward = vec3Cross(f.right, f.up);
    vec3Normalize(f.forward);
    f.right = vec3Cross(f.up, f.forward);
    vec3Normalize(f.right);
}

}  // namespace

const Vec3& worldUpAxis() {
    static const Vec3 up{0.0f, 1.0f, 0.0f};
    return up;
}

void axisAngleMatrix(Mat3& out, float angle, const Vec3& u) {
    const float c = alchemy::portableCos(angle);
    const float s = alchemy::portableSin(angle);
    const float t = 1.0f - c;
    out[0] = {t * u.x * u.x + c, t * u.x * u.y + u.z * s, t * u.x * u.z - u.y * s};
    out[1] = {t * u.x * u.y - u.z * s, t * u.y * u.y + c, t * u.y * u.z + u.x * s};
    out[2] = {t * u.x * u.z + u.y * s, t * u.y * u.z - u.x * s, t * u.z * u.z + c};
}

void rotateByMatrix(Vec3& out, const Vec3& v, const Mat3& m) {
    const Vec3 in = v;
    out.x = in.x * m[0][0] + in.y * m[1][0] + in.z * m[2][0];
    out.y = in.x * m[0][1] + in.y * m[1][1] + in.z * m[2][1];
    out.z = in.x * m[0][2] + in.y * m[1][2] + in.z * m[2][2];
}

void OrientFrame::reset() {
    right = {1.0f, 0.0f, 0.0f};
    up = {0.0f, 1.0f, 0.0f};
    forward = {0.0f, 0.0f, 1.0f};
}

void OrientFrame::rotate(float angle, const Vec3& axis) {
    Mat3 m;
    axisAngleMatrix(m, angle, axis);
    up = turned(up, m);
    vec3Normalize(up);
    forward = turned(forward, m);
    vec3Normalize(forward);
    right = vec3Cross(up, forward);
    vec3Normalize(right);
    up = vec3Cross(forward, right);
    vec3Normalize(up);
}

void OrientFrame::turn(float angle) { turnAbout(*this, angle); }

void OrientFrame::face(const Vec3& d) {
    forward = d;
    right = vec3Cross(up, forward);
    vec3Normalize(right);
    up = vec3Cross(forward, right);
    vec3Normalize(up);
}

bool OrientFrame::turnToward(float maxDegrees, OrientFrame& f, const Vec3& d, bool proportional) {
    const float c = vec3Dot(d, f.forward);
    // A direction that is no finite number leaves the frame as it is.
    if (!std::isfinite(c)) return false;
    // Limits come from files and scripts. No turn goes beyond half a turn, so a
    // larger limit turns no further; clamping keeps the scaled limit from
    // overflowing into an infinite angle, which would leave the axes NaN.
    maxDegrees = std::isnan(maxDegrees) ? 0.0f : std::clamp(maxDegrees, -180.0f, 180.0f);
    float a;
    if (c <= -1.0f)
        a = kPi;
    else if (c >= 1.0f)
        a = 0.0f;
    else
        a = alchemy::acosTable[static_cast<size_t>(static_cast<int32_t>((c + 1.0f) * 256.0f) & 511)];
    if (c > 0.999f) {
        f.face(d);
        return true;
    }
    const float deg = a * 180.0f / kPi;
    if (proportional) maxDegrees = maxDegrees * deg / 180.0f;
    float turnDeg = std::min(deg, maxDegrees);
    if (vec3Dot(d, f.right) < 0.0f) turnDeg = -turnDeg;
    turnAbout(f, turnDeg * kPi / 180.0f);
    return false;
}

}  // namespace zimbrel::game
