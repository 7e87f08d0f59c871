// The part of the world a floor's content may occupy: the origins its models stand at,
// each widened by how far a model reaches, and never past kFloorCoordinateLimit. The
// camera grid keeps the map triangles inside it, so that a value a damaged model file
// holds (a flipped exponent bit) does not fill memory. The dungeon holds the points of
// its room files tighter, to their rooms' blocks.
#pragma once

#include "game/floor/collision.h"

namespace zimbrel::game {

struct FloorExtent {
    // How far a model's content may lie from its origin on each axis: a room of six
    // blocks spans 9,600 units and the fixed floors' models stay within some 10,000 of theirs.
    static constexpr float kModelReach = 32768.0f;

    // Empty until a model's origin is taken in.
    float lowX = kFloorCoordinateLimit, highX = -kFloorCoordinateLimit;
    float lowY = kFloorCoordinateLimit, highY = -kFloorCoordinateLimit;
    float lowZ = kFloorCoordinateLimit, highZ = -kFloorCoordinateLimit;

    // All of the fixed limit: what a floor of unknown models keeps.
    static FloorExtent whole();
    // Widens the extent by the reach of a model standing at (x, y, z); an origin beyond
    // the fixed limit (a damaged placement) adds nothing.
    void include(float x, float y, float z);
    bool empty() const { return lowX > highX; }
    // Whether (x, y, z) lies inside: each coordinate a number within the extent. When it
    // does not, `outside` (when given) gets the first coordinate that does not.
    bool holds(float x, float y, float z, float* outside = nullptr) const;
};

}  // namespace zimbrel::game
