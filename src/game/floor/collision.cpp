/*
 * Turns a parsed CLS file into a CollisionMesh and manages the shared state that sweeps read. The
 * build has a fixed order: the triangles come first and yield a table from file face index to
 * triangle slot, then neighbours and grid cells are translated through that table. Damaged input
 * is dropped and logged, and the build goes on with the rest. The other functions install the
 * active set and the body provider, cast rays by sweeping a temporary Phys, and turn or project
 * vectors.
 */
#include "game/floor/collision.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "alchemy/portable_math.h"
#include "game/floor/phys.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

using alchemy::Vec3;

// A grid cell of a collision file spans some hundreds of units; beyond this the head is damaged.
constexpr float kCollisionCellSizeLimit = 65536.0f;
// The sweep adds a cell number clamped to a billion to the origin cell: an origin within
// this keeps the sum inside int, and no real grid starts a million cells away.
constexpr int32_t kCollisionOriginLimit = 1 << 20;
// The normals and edge directions are unit vectors: a component beyond this is damage.
constexpr float kCollisionVectorLimit = 2.0f;

Vec3 toVec3(const data::ClsVec3& v) { return {v.x, v.y, v.z}; }

std::string clsName(const data::ClsFile& cls) {
    return cls.source.empty() ? std::string("a collision file") : cls.source;
}

// The first component of the face's corners beyond the floor, or of its vectors beyond a unit's size.
bool faceValuesDamaged(const data::ClsFace& face, const data::ClsFile& cls, float& damaged) {
    // Writes `damaged` only when it finds a bad component, so the caller's value stays as it was
    // for a good face.
    auto beyond = [&damaged](const data::ClsVec3& v, float limit) {
        for (float c : {v.x, v.y, v.z}) {
            if (!(std::fabs(c) <= limit)) {  // also NaN
                damaged = c;
                return true;
            }
        }
        return false;
    };
    // Indexes the file's arrays unchecked, so faceIndicesValid must have passed for this face
    // first.
    if (beyond(cls.vectors[face.normal], kCollisionVectorLimit)) return true;
    for (size_t k = 0; k < 3; ++k) {
        if (beyond(cls.vertices[face.corners[k]], kFloorCoordinateLimit) ||
            beyond(cls.vectors[face.vecA[k]], kCollisionVectorLimit) ||
            beyond(cls.vectors[face.vecB[k]], kCollisionVectorLimit)) {
            return true;
        }
    }
    return false;
}

// NaN fails the first comparison. Zero is allowed: cellSpan then puts every position in the origin
// cell of that axis.
bool cellSizeUsable(float size) { return size >= 0.0f && size <= kCollisionCellSizeLimit; }
bool originUsable(int32_t origin) { return origin >= -kCollisionOriginLimit && origin <= kCollisionOriginLimit; }

// The grid head's first damaged word, named in the log; false when it is usable.
bool gridHeadDamaged(const data::ClsFile& cls) {
    std::string what;
    if (!cellSizeUsable(cls.cellSizeX) || !cellSizeUsable(cls.cellSizeY) || !cellSizeUsable(cls.cellSizeZ)) {
        const float bad = !cellSizeUsable(cls.cellSizeX)   ? cls.cellSizeX
                          : !cellSizeUsable(cls.cellSizeY) ? cls.cellSizeY
                                                           : cls.cellSizeZ;
        what = "cell size " + floorValueText(bad);
    } else if (!originUsable(cls.originX) || !originUsable(cls.originY) || !originUsable(cls.originZ)) {
        const int32_t bad = !originUsable(cls.originX)   ? cls.originX
                            : !originUsable(cls.originY) ? cls.originY
                                                         : cls.originZ;
        what = "grid origin " + std::to_string(bad);
    } else {
        return false;
    }
    logLine("collision: " + clsName(cls) + ": " + what +
            " out of range; its faces have no grid and collide with nothing");
    return true;
}

bool faceIndicesValid(const data::ClsFace& face, const data::ClsFile& cls) {
    const size_t vectors = cls.vectors.size();
    if (face.normal >= vectors) return false;
    for (size_t k = 0; k < 3; ++k)
        if (face.corners[k] >= cls.vertices.size() || face.vecA[k] >= vectors || face.vecB[k] >= vectors) return false;
    return true;
}

// The file's face index of every kept triangle's slot: -1 for a rejected face.
std::vector<int32_t> buildTriangles(CollisionMesh& mesh, const data::ClsFile& cls) {
    // Left-out faces make slots and file indices drift apart: if face 1 of three is rejected, the
    // table reads 0, -1, 1.
    std::vector<int32_t> slotOf(cls.faces.size(), -1);
    uint32_t rejected = 0;
    uint32_t farOut = 0;
    float damaged = 0.0f;
    mesh.triangles.reserve(cls.faces.size());
    for (size_t i = 0; i < cls.faces.size(); ++i) {
        const data::ClsFace& face = cls.faces[i];
        if (!faceIndicesValid(face, cls)) {
            ++rejected;
            continue;
        }
        float value = 0.0f;
        if (faceValuesDamaged(face, cls, value)) {
            // Just the first bad value is kept for the log line; later ones are only counted.
            if (farOut++ == 0) damaged = value;
            continue;
        }
        CollisionTriangle tri;
        tri.type = face.type;
        tri.attr = face.attr;
        tri.normal = toVec3(cls.vectors[face.normal]);
        for (size_t k = 0; k < 3; ++k) {
            tri.vertices[k] = toVec3(cls.vertices[face.corners[k]]);
            tri.edges[k].direction = toVec3(cls.vectors[face.vecA[k]]);
            tri.edges[k].outward = toVec3(cls.vectors[face.vecB[k]]);
            // Still a file face index here. It can't be translated yet, because the neighbour may
            // be a later face without a slot.
            tri.edges[k].neighbour = face.neighbour[k];
        }
        // Starting from a real corner, not from zero, keeps the origin out of the box.
        tri.boxLow = tri.boxHigh = tri.vertices[0];
        for (const Vec3& v : tri.vertices) {
            tri.boxLow = {std::min(tri.boxLow.x, v.x), std::min(tri.boxLow.y, v.y), std::min(tri.boxLow.z, v.z)};
            tri.boxHigh = {std::max(tri.boxHigh.x, v.x), std::max(tri.boxHigh.y, v.y), std::max(tri.boxHigh.z, v.z)};
        }
        slotOf[i] = static_cast<int32_t>(mesh.triangles.size());
        mesh.triangles.push_back(tri);
    }
    if (rejected > 0) logLine("collision: " + std::to_string(rejected) + " faces with bad indices left out");
    if (farOut > 0) {
        logLine("collision: " + clsName(cls) + ": " + std::to_string(farOut) +
                " faces with a coordinate beyond the floor or a vector beyond a unit's size left out (first " +
                floorValueText(damaged) + ")");
    }
    return slotOf;
}

void linkNeighbours(CollisionMesh& mesh, const std::vector<int32_t>& slotOf) {
    uint32_t bad = 0;
    for (CollisionTriangle& tri : mesh.triangles) {
        for (CollisionEdge& edge : tri.edges) {
            // A negative index means the file gives no neighbour, so it is normalised to -1
            // without counting as bad.
            if (edge.neighbour < 0) {
                edge.neighbour = -1;
                continue;
            }
            const auto n = static_cast<size_t>(edge.neighbour);
            edge.neighbour = n < slotOf.size() ? slotOf[n] : -1;
            // Reached by an index past the table and by a neighbour that was itself left out.
            if (edge.neighbour < 0) ++bad;
        }
    }
    if (bad > 0) logLine("collision: " + std::to_string(bad) + " bad face neighbours cleared");
}

// Copies each cell's face list with left-out faces removed. Every file cell gets a range, even a
// bad one, because the sweep finds a cell by its position in the list.
void buildCells(CollisionMesh& mesh, const data::ClsFile& cls, const std::vector<int32_t>& slotOf) {
    uint32_t bad = 0;
    mesh.cells.reserve(cls.cells.size());
    for (const data::ClsCell& cell : cls.cells) {
        CollisionCellRange range{static_cast<uint32_t>(mesh.cellTriangles.size()), 0};
        // The sum is taken in 64 bits so that a huge first index can't wrap around and pass the
        // test.
        if (uint64_t{cell.first} + cell.count > cls.faceIndices.size()) {
            ++bad;
            mesh.cells.push_back(range);
            continue;
        }
        for (uint64_t k = 0; k < cell.count; ++k) {
            const uint32_t face = cls.faceIndices[cell.first + k];
            if (face >= slotOf.size() || slotOf[face] < 0) {
                ++bad;
                continue;
            }
            mesh.cellTriangles.push_back(static_cast<uint32_t>(slotOf[face]));
            // Counts the kept entries only: a cell of 5 faces with 2 left out gets a count of 3,
            // and its entries stay contiguous.
            ++range.count;
        }
        mesh.cells.push_back(range);
    }
    if (bad > 0) logLine("collision: " + std::to_string(bad) + " bad cell entries dropped");
}

}  // namespace

std::string floorValueText(double value) {
    char text[32];
    // "%g" prints six significant digits, so even -1.79769e+308 takes 13 characters and fits.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

CollisionMesh& collisionBuildSet(CollisionMesh& mesh, const data::ClsFile& cls) {
    // Clears triangles, cells and stamps of an earlier build; the build steps append and rely on
    // empty lists.
    mesh = CollisionMesh{};
    mesh.cellSizeX = cls.cellSizeX;
    mesh.cellSizeY = cls.cellSizeY;
    mesh.cellSizeZ = cls.cellSizeZ;
    mesh.countX = cls.nx;
    mesh.countY = cls.ny;
    mesh.countZ = cls.nz;
    mesh.originX = cls.originX;
    mesh.originY = cls.originY;
    mesh.originZ = cls.originZ;
    const std::vector<int32_t> slotOf = buildTriangles(mesh, cls);
    linkNeighbours(mesh, slotOf);
    // With zero counts and no cells the sweep reaches no triangle, though the triangles themselves
    // stay in the mesh.
    if (gridHeadDamaged(cls)) {
        mesh.countX = mesh.countY = mesh.countZ = 0;
        mesh.originX = mesh.originY = mesh.originZ = 0;
        return mesh;
    }
    buildCells(mesh, cls, slotOf);
    return mesh;
}

void collisionSetActive(std::shared_ptr<CollisionSet> set) {
    CollisionState& state = collisionState();
    // The copy is made at activation, so a provider installed later doesn't reach a set that is
    // already active.
    if (set && !set->objectBodies && state.provider) set->objectBodies = state.provider;
    state.active = std::move(set);
}

CollisionSet* collisionActiveSet() { return collisionState().active.get(); }

void collisionSetBodyProvider(CollBodyProvider provider) { collisionState().provider = std::move(provider); }

const CollBodyProvider& collisionBodyProvider() { return collisionState().provider; }

CollisionHits& collisionLastHits() { return collisionState().lastHits; }

bool collisionRayCast(const Vec3& start, const Vec3& vector, float radius, float* outDistance) {
    // The sweep writes through the position pointer while it runs, so it gets a local copy instead
    // of the caller's constant start.
    Vec3 position = start;
    Phys ray;
    ray.position = &position;
    ray.velocity = vector;
    ray.radius = radius;
    const bool hit = ray.sweep(Phys::kSweepNoCharacters);
    // On a miss `outDistance` keeps its old value, since `nearest` then means nothing for this
    // query.
    if (hit && outDistance != nullptr) *outDistance = collisionLastHits().nearest;
    return hit;
}

// A quarter turn takes (0, 0, 1) to (1, 0, 0). The result is complete before it is assigned, so
// `out` may be the same object as `v`.
void vec3RotatedY(float angle, const Vec3& v, Vec3& out) {
    const float c = alchemy::portableCos(angle);
    const float s = alchemy::portableSin(angle);
    out = {v.x * c + v.z * s, v.y, v.z * c - v.x * s};
}

bool vec3SlideAlongPlane(Vec3& out, const Vec3& v, const Vec3& n) {
    const Vec3 side = alchemy::vec3Cross(n, v);
    if (side.x == 0.0f && side.y == 0.0f && side.z == 0.0f) return false;
    // For a unit n this is v minus its part along n: n = (0, 1, 0) and v = (3, -4, 0) give (3, 0,
    // 0), then (1, 0, 0). The length of v is lost.
    Vec3 slid = alchemy::vec3Cross(side, n);
    alchemy::vec3Normalize(slid);
    out = slid;
    return true;
}

}  // namespace zimbrel::game
