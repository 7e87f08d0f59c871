/*
 * Builds the box a floor's models may fill and tells whether a point lies in it: include widens
 * the box once per model, and holds then checks points against the result.
 */
#include "game/floor/floor_extent.h"

#include <algorithm>
#include <cmath>

namespace zimbrel::game {

FloorExtent FloorExtent::whole() {
    constexpr float limit = kFloorCoordinateLimit;
    return FloorExtent{-limit, limit, -limit, limit, -limit, limit};
}

void FloorExtent::include(float x, float y, float z) {
    for (float v : {x, y, z})
        if (!(std::fabs(v) <= kFloorCoordinateLimit)) return;  // NaN and infinities too
    // A model at x 1000 asks for -31768 to 33768, cut wherever that passes the fixed limit.
    lowX = std::max(std::min(lowX, x - kModelReach), -kFloorCoordinateLimit);
    highX = std::min(std::max(highX, x + kModelReach), kFloorCoordinateLimit);
    lowY = std::max(std::min(lowY, y - kModelReach), -kFloorCoordinateLimit);
    highY = std::min(std::max(highY, y + kModelReach), kFloorCoordinateLimit);
    lowZ = std::max(std::min(lowZ, z - kModelReach), -kFloorCoordinateLimit);
    highZ = std::min(std::max(highZ, z + kModelReach), kFloorCoordinateLimit);
}

bool FloorExtent::holds(float x, float y, float z, float* outside) const {
    // An extent that took in nothing has its lows above its highs, so it holds no point.
    const float values[3] = {x, y, z};
    const float lows[3] = {lowX, lowY, lowZ};
    const float highs[3] = {highX, highY, highZ};
    for (int axis = 0; axis < 3; ++axis) {
        if (values[axis] >= lows[axis] && values[axis] <= highs[axis]) continue;  // false for NaN
        if (outside != nullptr) *outside = values[axis];
        return false;
    }
    return true;
}

}  // namespace zimbrel::game
