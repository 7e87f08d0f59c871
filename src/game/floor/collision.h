// Floor collision: triangle meshes built from the floor's CLS files, placed as
// instances in the floor's collision set, and the bodies of characters and
// solid world objects. Every query sweeps a sphere from a start point along a
// motion vector and leaves the nearest contacts in collisionLastHits(), valid
// until the next query. Queries are not re-entrant (shared contact list, body
// scratch, stamps and the temporarily moved position).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "alchemy/vec3.h"
#include "data/cls_file.h"

namespace zimbrel::game {

struct Chr;
struct Phys;

// sin 1 degree: faces flatter than this are never stood on.
constexpr float kFloorNormalMinY = 0.017452406f;
// No floor reaches this far from the origin on any axis (the widest layout, sixteen
// rooms of six 1,600-unit blocks in a row, spans 153,600): a coordinate from a file
// beyond it is damage, and what it belongs to is left out of the floor.
constexpr float kFloorCoordinateLimit = 262144.0f;
// A value read from a file as the log names it ("%g": -6.9e+12, inf, nan).
std::string floorValueText(double value);

struct CollisionEdge {
    alchemy::Vec3 direction;  // unit, from this corner toward the next
    alchemy::Vec3 outward;    // unit, in the face plane, away from the face
    int32_t neighbour = -1;   // face across the edge, -1 for none
};

// One CLS face, in file order.
struct CollisionTriangle {
    char type = 'F';  // 'F' floor, 'W' wall, others (such as 'L')
    std::array<char, 8> attr{};
    uint32_t stamp = 0;  // the query that tested it last
    alchemy::Vec3 normal;
    std::array<alchemy::Vec3, 3> vertices{};
    std::array<CollisionEdge, 3> edges{};
    // The corners' bounding box: a sweep whose box misses it cannot touch the face.
    alchemy::Vec3 boxLow;
    alchemy::Vec3 boxHigh;
};

// One contact of a mesh: the face, the face again when the contact lies on an
// edge or a corner (else -1), and the edge (-1 for the interior).
struct CollisionMeshHit {
    uint32_t face = 0;
    int32_t edgeFace = -1;
    int32_t edge = -1;
};

struct CollisionCellRange {
    uint32_t first = 0;  // into CollisionMesh::cellTriangles
    uint32_t count = 0;
};

struct CollisionMesh {
    static constexpr int kMaxHits = 8;

    // The grid head as the CLS file gives it.
    float cellSizeX = 0.0f, cellSizeY = 0.0f, cellSizeZ = 0.0f;
    int32_t countX = 0, countY = 0, countZ = 0;
    int32_t originX = 0, originY = 0, originZ = 0;
    std::vector<CollisionTriangle> triangles;
    // One list per grid cell, cell index = (y x countZ + z) x countX + x.
    std::vector<CollisionCellRange> cells;
    std::vector<uint32_t> cellTriangles;
    uint32_t queryStamp = 0;
    uint8_t hitFound = 0;
    float hitDistance = 0.0f;
    std::array<CollisionMeshHit, kMaxHits> hits{};
    uint32_t hitCount = 0;
};

// The shape a body owns: half extents below 0 make a cylinder, above 0 a box
// oriented by the owner's axes.
struct CollShape {
    Chr* owner = nullptr;
    float radius = 0.0f;
    float heightOffset = 0.0f;
    float halfX = -1.0f;
    float halfZ = -1.0f;
    float top = 0.0f;  // world height of the top
};

// One body handed to the collision by a body provider.
struct CollBody {
    Chr* chr = nullptr;
    Phys* phys = nullptr;
    alchemy::Vec3* position = nullptr;
    const alchemy::Vec3* right = nullptr;
    const alchemy::Vec3* forward = nullptr;
    char tagLetter = 0;
    uint8_t active = 0;
    uint8_t excluded = 0;
    uint8_t pushable = 0;
    uint32_t* cell = nullptr;
    int32_t cellColumn = 0;
    int32_t cellRow = 0;
};

using CollBodyProvider = std::function<void(std::vector<CollBody>&)>;

// A mesh placed on the floor; the mesh's coordinates are relative to position.
struct CollisionInstance {
    std::shared_ptr<CollisionMesh> mesh;
    alchemy::Vec3 position;
};

// One floor's collision; one set is active at a time.
struct CollisionSet {
    std::vector<CollisionInstance> instances;
    CollBodyProvider characterBodies;
    CollBodyProvider objectBodies;
    // The cell word under a position, or null.
    std::function<uint32_t*(const alchemy::Vec3&)> cellLookup;
    const alchemy::Vec3* playerPosition = nullptr;
    // The character contact push: writes a push into the body's velocity.
    std::function<bool(Phys&)> contactPush;
};

// One contact of the last query.
struct CollisionContact {
    CollisionMesh* mesh = nullptr;  // null for a body
    int32_t face = -1;
    int32_t edge = -1;
    alchemy::Vec3 point;  // the instance position, or a body's contact normal
    Phys* body = nullptr;
    char tagLetter = 0;
};

struct CollisionHits {
    std::vector<CollisionContact> contacts;  // the first `count` are valid
    uint32_t count = 0;
    float nearest = 0.0f;  // distance along the motion of the nearest contacts

    const CollisionContact& operator[](uint32_t i) const { return contacts[i]; }
};

// The process-wide collision state (a GameSession member).
struct CollisionState {
    std::shared_ptr<CollisionSet> active;
    CollBodyProvider provider;
    CollisionHits lastHits;
    std::vector<CollBody> bodies;  // scratch of one query
};

// Fills `mesh` from a parsed CLS file. Bad faces are left out, bad neighbours
// become -1 and bad cell ranges are emptied, each with a log line.
CollisionMesh& collisionBuildSet(CollisionMesh& mesh, const data::ClsFile& cls);
// Makes `set` active (null: none). A set without an object-body provider gets
// a copy of the process-wide one.
void collisionSetActive(std::shared_ptr<CollisionSet> set);
CollisionSet* collisionActiveSet();
void collisionSetBodyProvider(CollBodyProvider provider);
const CollBodyProvider& collisionBodyProvider();
// Sweeps a sphere of `radius` from `start` along `vector` against the active
// set; with a hit and a non-null `outDistance` writes the nearest distance.
bool collisionRayCast(const alchemy::Vec3& start, const alchemy::Vec3& vector, float radius, float* outDistance);
CollisionHits& collisionLastHits();

using alchemy::vec3Normalize;
// `v` turned about the vertical axis by `angle` radians.
void vec3RotatedY(float angle, const alchemy::Vec3& v, alchemy::Vec3& out);
// `v` projected onto the plane of unit normal `n` and normalised; false (out
// unchanged) when n x v is zero.
bool vec3SlideAlongPlane(alchemy::Vec3& out, const alchemy::Vec3& v, const alchemy::Vec3& n);

// The floor collision of the running game.
CollisionState& collisionState();

}  // namespace zimbrel::game
