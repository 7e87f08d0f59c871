// The mouse orbit camera: a presentation layer over the game camera that the
// player turns with the mouse or the right stick. It keeps its own yaw, pitch
// offset and smoothed distance, reuses the follow preset's height, distance and
// pitch, and keeps the eye out of the floor with probe segments against a grid
// of the floor map's triangles and with the collision ray cast. It is updated
// once per drawn frame; the game rules read only its yaw.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "alchemy/mat4.h"
#include "alchemy/vec3.h"
#include "game/floor/collision.h"
#include "game/floor/floor_extent.h"

namespace zimbrel::alchemy {
class IgbScene;
}

namespace zimbrel::game {

class FloorMapScene;

struct FreeCameraState {
    uint8_t active = 0;              // the orbit camera draws this frame
    uint8_t seeded = 0;              // the yaw was taken from the game camera
    int32_t serial = 0;              // the game camera's serial at the last seeding
    float yaw = 0.0f;                // radians; the eye lies toward (sin yaw, 0, cos yaw) from the target
    float pitchOffset = 0.0f;        // degrees, -35..70; positive raises the eye
    float smoothedDistance = -1.0f;  // -1: the next frame takes the wanted distance at once
    // The collision ray cast of the floor (start, vector, radius, hit distance out), which must
    // leave the collision code's list of last contacts as it found it; empty: nothing is hit.
    std::function<bool(const float* start, const float* vector, float radius, float* hitDistance)> castRay;
    CollisionHits keptHits;  // the game rules' last contacts while castRay runs
};

// The floor map's triangles in 256-unit cells on x and z, for segment tests.
// It belongs to one floor load: keyed on the floor generation, never on the map
// scene's address, which the next floor's scene often takes over.
//
// A model file may hold any coordinate: a triangle beyond the floor's extent (its
// entries' origins widened by a model's reach, FloorExtent) is left out, and the cell lists stop growing at
// kMaxEntries, so neither a far-out vertex nor many huge triangles can make the lists outgrow memory. A segment looks
// only at the cells the grid occupies, so a far-off or non-finite camera costs no more than the floor.
struct CameraCollisionGrid {
    static constexpr float kCellSize = 256.0f;
    // Cell list entries of one floor: a floor lists some thousands (a triangle seldom
    // spans more than a few cells); a million, each with a share of a hashed cell, stays
    // near 100 MB.
    static constexpr size_t kMaxEntries = size_t{1} << 20;

    bool built = false;            // false when cleared
    uint32_t floorGeneration = 0;  // the floor load it was built for
    std::vector<float> triangles;  // nine floats per triangle: three world-space vertices
    std::unordered_map<uint64_t, std::vector<int32_t>> cells;
    std::vector<int32_t> stamps;  // per triangle: the last search that tested it
    std::vector<uint64_t> ids;    // per triangle: (draw-list entry << 32) | mesh index
    int32_t stamp = 0;
    size_t entries = 0;  // triangle indices over all cells
    // The floor's extent, set by the build (the test entry points use the fixed limit),
    // and the cells the listed triangles occupy (low above high: none).
    FloorExtent extent = FloorExtent::whole();
    int32_t cellLowX = 1, cellHighX = 0, cellLowZ = 1, cellHighZ = 0;
    std::vector<std::string> reported;  // the files whose left-out triangles this build logged

    static uint64_t cellKey(int32_t cellX, int32_t cellZ) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(cellX)) << 32) | static_cast<uint32_t>(cellZ);
    }
};

FreeCameraState& freeCameraState();
CameraCollisionGrid& cameraGrid();

// Builds the grid from the map scene of the given floor load (empty without a scene).
void cameraGridBuild(const FloorMapScene* scene, uint32_t floorGeneration);
// Adds one scene's triangles; `source` names its file in the log when triangles are left out.
void cameraGridAddScene(uint32_t entry, const alchemy::IgbScene& scene, const alchemy::Mat4& world,
                        const std::string& source = {});
// The cells [first, last] on one axis that the coordinates [low, high] cover within the
// occupied cells [gridLow, gridHigh]; false when they cover none or either is NaN. Far-off
// values and infinities are clamped to the occupied cells before any conversion to int.
bool cameraGridCellSpan(float low, float high, int32_t gridLow, int32_t gridHigh, int32_t& first, int32_t& last);
// Empties the grid: every floor load and the game scene's leave.
void cameraGridClear();
// Nearest hit parameter along a -> b over the grid (may lie beyond 1), 2.0 when nothing is hit;
// the ids of the triangles hit within the segment are appended to ids when given.
float cameraGridSegmentTest(const alchemy::Vec3& a, const alchemy::Vec3& b, std::vector<uint64_t>* ids);
// The same over the floor's map scene: the grid is built first when it is empty or was
// built for another floor load.
float cameraGridSegmentTestFor(const FloorMapScene* scene, uint32_t floorGeneration, const alchemy::Vec3& a,
                               const alchemy::Vec3& b, std::vector<uint64_t>* ids);

// The free distance from p along the orbit direction, with that direction and its right and up axes.
float freeCameraProbe(const alchemy::Vec3& p, float yaw, float pitchOffset, float distance, alchemy::Vec3& dir,
                      alchemy::Vec3& right, alchemy::Vec3& up);
// One drawn frame of the orbit camera: the camera's world matrix around the target point,
// kept out of the map scene of the given floor load.
void freeCameraUpdate(const FloorMapScene* scene, uint32_t floorGeneration, const alchemy::Vec3& target, float height,
                      float distance, float presetPitch, float frameTime, alchemy::Mat4& out);
// Seeds the yaw from the game camera's horizontal direction (look point toward eye) after a snap or a pause.
void freeCameraSeed(float directionX, float directionZ, int32_t serial);
// Mouse or right-stick turning: dx degrees of yaw, dy degrees of pitch offset.
void freeCameraTurn(float dx, float dy);

}  // namespace zimbrel::game
