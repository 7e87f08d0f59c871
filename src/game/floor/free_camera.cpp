/*
 * Works out a free camera that gives way to the drawn map. The map's triangles are sorted by X and
 * Z into the square cells of one shared grid, which serves a single floor load and is rebuilt when
 * the load number changes. freeCameraUpdate makes sure of the grid, probes outward from the target
 * for free room, eases the eye's distance and writes the camera matrix. freeCameraSeed and
 * freeCameraTurn only change the shared camera state, which the next update reads.
 */
#include "game/floor/free_camera.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "alchemy/igb_scene.h"
#include "alchemy/portable_math.h"
#include "alchemy/scene_mesh.h"
#include "game/floor/map_scene.h"
#include "platform/log.h"

namespace zimbrel::game {

using alchemy::Mat4;
using alchemy::Vec3;

namespace {

constexpr float kFreeDegToRad = 0.0174532924f;
constexpr float kFreeTwoPi = 6.2831855f;

// The cell of a coordinate already known to lie within kFloorCoordinateLimit.
int32_t cellOf(float v) { return static_cast<int32_t>(std::floor(v / CameraCollisionGrid::kCellSize)); }

// The first coordinate of three vertices outside the floor's extent (or not finite), if any.
bool triangleOutside(const FloorExtent& extent, const Vec3 (&v)[3], float& damaged) {
    for (const Vec3& p : v)
        if (!extent.holds(p.x, p.y, p.z, &damaged)) return true;
    return false;
}

// The floor's extent: its draw entries' origins, each widened by a model's reach.
FloorExtent cameraGridExtent(const FloorMapScene& scene) {
    // With no draw entries the extent stays empty, and no triangle passes it.
    FloorExtent extent;
    for (const FloorMapScene::DrawEntry& entry : scene.drawList)
        extent.include(entry.world[12], entry.world[13], entry.world[14]);
    return extent;
}

// One line per file and build, naming the first damaged value.
void cameraGridReport(CameraCollisionGrid& g, const std::string& source, size_t outside, float damaged, size_t full) {
    const std::string name = source.empty() ? std::string("a map model") : source;
    // A file drawn at several places reports only the first placement that lost triangles; unnamed
    // models share one report.
    if (std::find(g.reported.begin(), g.reported.end(), name) != g.reported.end()) return;
    g.reported.push_back(name);
    if (outside > 0) {
        logLine("camera grid: " + name + ": " + std::to_string(outside) +
                " triangles beyond the floor left out (first at " + floorValueText(damaged) + ")");
    }
    if (full > 0) {
        logLine("camera grid: " + name + ": " + std::to_string(full) + " triangles left out, the cell lists hold " +
                std::to_string(CameraCollisionGrid::kMaxEntries) + " entries at most");
    }
}

// Moller-Trumbore, both faces: the hit parameter along d from a, or a negative value for none.
bool segmentTriangle(const Vec3& a, const Vec3& d, const float* tri, float& t) {
    Vec3 v0{tri[0], tri[1], tri[2]};
    Vec3 e1 = Vec3{tri[3], tri[4], tri[5]} - v0;
    Vec3 e2 = Vec3{tri[6], tri[7], tri[8]} - v0;
    Vec3 p = alchemy::vec3Cross(d, e2);
    float det = alchemy::vec3Dot(e1, p);
    if (std::fabs(det) < 1e-8f) return false;
    float inv = 1.0f / det;
    Vec3 s = a - v0;
    float u = alchemy::vec3Dot(s, p) * inv;
    if (u < 0.0f || u > 1.0f) return false;
    Vec3 q = alchemy::vec3Cross(s, e1);
    float v = alchemy::vec3Dot(d, q) * inv;
    if (v < 0.0f || u + v > 1.0f) return false;
    // For corners (0,0,0), (10,0,0) and (0,10,0), with a (2,2,-5) and d (0,0,10), det is -1000, u
    // and v are 0.2 and t is 0.5, halfway along. t may also lie outside 0 to 1, which the caller
    // checks.
    t = alchemy::vec3Dot(e2, q) * inv;
    return true;
}

// The grid a frame on this floor load may use as it stands.
bool cameraGridFollows(uint32_t floorGeneration) {
    const CameraCollisionGrid& g = cameraGrid();
    return g.built && g.floorGeneration == floorGeneration;
}

}  // namespace

bool cameraGridCellSpan(float low, float high, int32_t gridLow, int32_t gridHigh, int32_t& first, int32_t& last) {
    if (!(low <= high) || gridLow > gridHigh) return false;  // NaN, or an empty grid
    const float q0 = std::floor(low / CameraCollisionGrid::kCellSize);
    const float q1 = std::floor(high / CameraCollisionGrid::kCellSize);
    if (q1 < static_cast<float>(gridLow) || q0 > static_cast<float>(gridHigh)) return false;
    // The clamp works on floats, and a value is cast only once it is known to lie within the grid,
    // so an infinite coordinate cannot overflow the integer. On a grid of cells -2 to 5, cells -40
    // to 3 become -2 to 3.
    first = q0 <= static_cast<float>(gridLow) ? gridLow : static_cast<int32_t>(q0);
    last = q1 >= static_cast<float>(gridHigh) ? gridHigh : static_cast<int32_t>(q1);
    return true;
}

void cameraGridClear() {
    CameraCollisionGrid& g = cameraGrid();
    g = CameraCollisionGrid{};
}

void cameraGridBuild(const FloorMapScene* scene, uint32_t floorGeneration) {
    cameraGridClear();
    CameraCollisionGrid& g = cameraGrid();
    // Set before the null check, so a load without a scene keeps its empty grid instead of
    // rebuilding at each call.
    g.built = true;
    g.floorGeneration = floorGeneration;
    if (scene == nullptr) return;
    // Has to come before the loop, as cameraGridAddScene drops what lies outside g.extent.
    g.extent = cameraGridExtent(*scene);
    for (size_t e = 0; e < scene->drawList.size(); ++e) {
        const FloorMapScene::DrawEntry& entry = scene->drawList[e];
        if (entry.scene != nullptr) cameraGridAddScene(static_cast<uint32_t>(e), *entry.scene, entry.world, entry.path);
    }
    g.stamps.assign(g.ids.size(), 0);
}

void cameraGridAddScene(uint32_t entry, const alchemy::IgbScene& scene, const Mat4& world, const std::string& source) {
    CameraCollisionGrid& g = cameraGrid();
    size_t outside = 0;
    size_t full = 0;
    float damaged = 0.0f;
    for (size_t i = 0; i < scene.meshes.size(); ++i) {
        const alchemy::SceneMesh& mesh = scene.meshes[i];
        const alchemy::DrawState& state = mesh.drawState;
        // The camera ignores these meshes: skinned ones, blended ones that write no depth, hidden
        // ones and those without a full triangle.
        if (mesh.skinned || (state.blendingOn && !state.depthWriteOn) || mesh.positions.empty() ||
            mesh.indices.size() < 3 || !scene.isMeshVisible(static_cast<int>(i))) {
            continue;
        }
        Mat4 m;
        alchemy::mat4Multiply(m, scene.meshWorldMatrix(mesh), world);
        const size_t vertexCount = mesh.vertexCount();
        for (size_t k = 0; k + 3 <= mesh.indices.size(); k += 3) {
            Vec3 v[3];
            bool inside = true;
            for (int c = 0; c < 3; ++c) {
                size_t index = mesh.indices[k + static_cast<size_t>(c)];
                if (index >= vertexCount) {
                    inside = false;
                    break;
                }
                Vec3 p{mesh.positions[index * 3], mesh.positions[index * 3 + 1], mesh.positions[index * 3 + 2]};
                alchemy::mat4TransformPoint(v[c], p, m);
            }
            if (!inside) continue;
            float first = 0.0f;
            if (triangleOutside(g.extent, v, first)) {
                if (outside++ == 0) damaged = first;
                continue;
            }
            // Within the extent every cell number is small: no conversion leaves int's range.
            const int32_t x0 = cellOf(std::min({v[0].x, v[1].x, v[2].x}));
            const int32_t x1 = cellOf(std::max({v[0].x, v[1].x, v[2].x}));
            const int32_t z0 = cellOf(std::min({v[0].z, v[1].z, v[2].z}));
            const int32_t z1 = cellOf(std::max({v[0].z, v[1].z, v[2].z}));
            const auto covered = static_cast<size_t>(x1 - x0 + 1) * static_cast<size_t>(z1 - z0 + 1);
            // covered counts the whole rectangle of cells around the triangle: 2 to 4 by 1 to 2
            // makes 6. g.entries never passes kMaxEntries, so the subtraction cannot wrap. A
            // triangle too large for the room left is skipped, yet a smaller one after it may
            // still fit.
            if (covered > CameraCollisionGrid::kMaxEntries - g.entries) {
                ++full;
                continue;
            }
            g.entries += covered;
            const auto triangle = static_cast<int32_t>(g.ids.size());
            for (const Vec3& p : v) g.triangles.insert(g.triangles.end(), {p.x, p.y, p.z});
            // The draw entry goes in the upper 32 bits and the mesh number in the lower: entry 3,
            // mesh 7 gives 0x300000007.
            g.ids.push_back((static_cast<uint64_t>(entry) << 32) | static_cast<uint32_t>(i));
            for (int32_t x = x0; x <= x1; ++x) {
                for (int32_t z = z0; z <= z1; ++z) g.cells[CameraCollisionGrid::cellKey(x, z)].push_back(triangle);
            }
            if (g.cellLowX > g.cellHighX) {
                g.cellLowX = x0, g.cellHighX = x1, g.cellLowZ = z0, g.cellHighZ = z1;
            } else {
                g.cellLowX = std::min(g.cellLowX, x0), g.cellHighX = std::max(g.cellHighX, x1);
                g.cellLowZ = std::min(g.cellLowZ, z0), g.cellHighZ = std::max(g.cellHighZ, z1);
            }
        }
    }
    g.stamps.resize(g.ids.size(), 0);
    if (outside > 0 || full > 0) cameraGridReport(g, source, outside, damaged, full);
}

// Returns the smallest hit parameter from a towards b, or 2 for none. A result above 1 is a hit
// beyond b, met because whole cells are searched, so callers compare with 1. ids gets one value
// per triangle hit on the segment, so a mesh may appear more than once.
float cameraGridSegmentTest(const Vec3& a, const Vec3& b, std::vector<uint64_t>* ids) {
    CameraCollisionGrid& g = cameraGrid();
    if (g.ids.empty()) return 2.0f;
    // Each test takes a new stamp, so a triangle listed in several cells is tested once. The sum
    // is unsigned so that it may wrap; at 0, the value of untested triangles, the old stamps are
    // cleared.
    g.stamp = static_cast<int32_t>(static_cast<uint32_t>(g.stamp) + 1u);
    if (g.stamp == 0) {
        std::fill(g.stamps.begin(), g.stamps.end(), 0);
        g.stamp = 1;
    }
    const Vec3 d = b - a;
    float best = 2.0f;
    // A camera anywhere (far off, infinite, NaN) looks only at the cells the floor occupies.
    int32_t x0 = 0, x1 = 0, z0 = 0, z1 = 0;
    if (!cameraGridCellSpan(std::min(a.x, b.x), std::max(a.x, b.x), g.cellLowX, g.cellHighX, x0, x1) ||
        !cameraGridCellSpan(std::min(a.z, b.z), std::max(a.z, b.z), g.cellLowZ, g.cellHighZ, z0, z1)) {
        return best;
    }
    for (int32_t x = x0; x <= x1; ++x) {
        for (int32_t z = z0; z <= z1; ++z) {
            auto cell = g.cells.find(CameraCollisionGrid::cellKey(x, z));
            if (cell == g.cells.end()) continue;
            for (int32_t triangle : cell->second) {
                const auto index = static_cast<size_t>(triangle);
                if (g.stamps[index] == g.stamp) continue;
                g.stamps[index] = g.stamp;
                float t = 0.0f;
                if (!segmentTriangle(a, d, &g.triangles[index * 9], t)) continue;
                if (t >= 0.0f && t < best) best = t;
                if (ids != nullptr && t >= 0.0f && t <= 1.0f) ids->push_back(g.ids[index]);
            }
        }
    }
    return best;
}

float cameraGridSegmentTestFor(const FloorMapScene* scene, uint32_t floorGeneration, const Vec3& a, const Vec3& b,
                               std::vector<uint64_t>* ids) {
    if (!cameraGridFollows(floorGeneration)) cameraGridBuild(scene, floorGeneration);
    return cameraGridSegmentTest(a, b, ids);
}

// Sends five parallel segments from p, one in the middle and four offset by 10 sideways and 6 up
// or down, and returns the shortest free length. yaw is in radians, pitchOffset in degrees. The
// grid is used as it stands, so the caller must have built it.
float freeCameraProbe(const Vec3& p, float yaw, float pitchOffset, float distance, Vec3& dir, Vec3& right, Vec3& up) {
    float pitch = pitchOffset * kFreeDegToRad;
    dir = {alchemy::portableCos(pitch) * alchemy::portableSin(yaw), alchemy::portableSin(pitch),
           alchemy::portableCos(pitch) * alchemy::portableCos(yaw)};
    right = {alchemy::portableCos(yaw), 0.0f, -alchemy::portableSin(yaw)};
    up = alchemy::vec3Cross(dir, right);
    float clear = distance;
    // clang-format off
    static constexpr float kOffsets[5][2] = {{0, 0}, {10, 6}, {-10, 6}, {10, -6}, {-10, -6}};
    // clang-format on
    for (const auto& offset : kOffsets) {
        Vec3 start = p + offset[0] * right + offset[1] * up;
        float t = cameraGridSegmentTest(start, start + distance * dir, nullptr);
        // Stops 4 units short of the hit: distance 200 and t 0.5 give 96. Close to a wall the
        // result can fall below zero, which freeCameraUpdate bounds.
        if (t <= 1.0f) clear = std::min(clear, distance * t - 4.0f);
    }
    const FreeCameraState& state = freeCameraState();
    if (state.castRay) {
        float start[3] = {p.x, p.y, p.z};
        float vector[3] = {distance * dir.x, distance * dir.y, distance * dir.z};
        float hit = 0.0f;
        // hit is taken as a length, not as a fraction of the vector.
        if (state.castRay(start, vector, 5.0f, &hit)) clear = std::min(clear, hit - 4.0f);
    }
    return clear;
}

void freeCameraUpdate(const FloorMapScene* scene, uint32_t floorGeneration, const Vec3& target, float height,
                      float distance, float presetPitch, float frameTime, Mat4& out) {
    if (!cameraGridFollows(floorGeneration)) cameraGridBuild(scene, floorGeneration);
    FreeCameraState& state = freeCameraState();
    const Vec3 p{target.x, target.y + height, target.z};
    Vec3 dir, right, up;
    float clear = freeCameraProbe(p, state.yaw, state.pitchOffset, distance, dir, right, up);
    const bool lookingUp = dir.y < -0.01f;
    // The eye never sinks below 20 units above the target while looking up.
    const float lowLimit = lookingUp ? (height - 20.0f) / -dir.y : 0.0f;
    // A blocked probe pulls the eye in to half the distance at most: with distance 200, a clear
    // length of 60 still gives 100. Only the low limit can ask for less.
    float m = std::max(distance * 0.5f, clear);
    if (lookingUp) m = std::min(m, lowLimit);
    float u = std::min(distance, std::max(m, 1.0f));
    if (state.smoothedDistance < 0.0f) {
        state.smoothedDistance = u;
    } else {
        float r = state.smoothedDistance;
        float dt = std::max(frameTime, 0.0f);
        // Closing in uses the faster rate 4, moving out 3. From 200 towards 100 with frameTime
        // 0.1, the share is 1 - exp(-0.4), about 0.33, which gives about 167.
        float k = r > u ? 4.0f : 3.0f;
        float w = r + std::min(1.0f, 1.0f - alchemy::portableExp(-k * dt)) * (u - r);
        w = std::min(w, distance * 0.4f + u);
        if (lookingUp) w = std::min(w, lowLimit);
        state.smoothedDistance = w;
    }
    Vec3 eye = p + state.smoothedDistance * dir;
    // A preset pitch below zero lowers the point looked at, not the eye: at -45 degrees by the
    // full distance.
    float drop = presetPitch < 0.0f ? alchemy::portableTan(-presetPitch * kFreeDegToRad) * distance : 0.0f;
    Vec3 z = eye - Vec3{p.x, p.y - drop, p.z};
    // An eye that falls on the point looked at leaves no direction, so the level direction of the
    // yaw stands in. The negated test takes in NaN as well.
    if (!(alchemy::vec3Normalize(z) > 0.0f))
        z = {alchemy::portableSin(state.yaw), 0.0f, alchemy::portableCos(state.yaw)};
    // right is level and at right angles to z, so y comes out with unit length.
    Vec3 y = alchemy::vec3Cross(z, right);
    out = {{right.x, right.y, right.z, 0.0f, y.x, y.y, y.z, 0.0f, z.x, z.y, z.z, 0.0f, eye.x, eye.y, eye.z, 1.0f}};
}

void freeCameraSeed(float directionX, float directionZ, int32_t serial) {
    FreeCameraState& state = freeCameraState();
    // Runs once per serial, so later turns by freeCameraTurn last until the serial changes.
    if (state.seeded != 0 && state.serial == serial) return;
    // The x, z order matches dir in freeCameraProbe, where yaw 0 points along +Z: direction (1, 0)
    // gives a quarter turn. A zero direction keeps the old yaw.
    if (directionX != 0.0f || directionZ != 0.0f) state.yaw = alchemy::portableAtan2(directionX, directionZ);
    state.pitchOffset = 0.0f;
    state.seeded = 1;
    state.serial = serial;
    // A negative distance makes the next update jump to its wanted length instead of easing from
    // the old one.
    state.smoothedDistance = -1.0f;
}

void freeCameraTurn(float dx, float dy) {
    FreeCameraState& state = freeCameraState();
    state.yaw -= dx * 0.017453292f;
    // fmod drops whole turns and keeps the sign, so the direction stays the same.
    if (state.yaw < -kFreeTwoPi || state.yaw > kFreeTwoPi) state.yaw = std::fmod(state.yaw, kFreeTwoPi);
    state.pitchOffset = std::clamp(state.pitchOffset + dy, -35.0f, 70.0f);
}

}  // namespace zimbrel::game
