// The swept-sphere query behind every body move and ray cast: the triangles of
// the grid cells the swept box covers, then the character and object bodies.
#include <algorithm>
#include <cmath>

#include "game/floor/collision.h"
#include "game/floor/phys.h"

namespace zimbrel::game {

namespace {

using alchemy::Vec3;
using alchemy::vec3Cross;
using alchemy::vec3Dot;

// Contacts whose distances differ by less than this count as equally near.
constexpr float kSameDistance = 0.01f;
// Grid cell numbers beyond this are clamped before the conversion to int.
constexpr float kCellLimit = 1.0e9f;

// Cosines are cut to 6 decimal places so that motion along a surface never hits it.
float truncate6(float x) { return std::trunc(x * 1000000.0f) / 1000000.0f; }

Vec3 normalised(Vec3 v) {
    alchemy::vec3Normalize(v);
    return v;
}

// The caller must rule out NaN first: clamping lets it through, and converting it to int is
// undefined.
int32_t cellNumber(float q) { return static_cast<int32_t>(std::clamp(q, -kCellLimit, kCellLimit)); }

// The grid cells covered on one axis by [low, high]; false when none.
bool cellSpan(float low, float high, float size, int32_t origin, int32_t count, int32_t& lo, int32_t& hi) {
    // An axis without a cell size has one usable layer, the origin cell, whatever the position.
    if (size == 0.0f) {
        lo = hi = origin;
    } else {
        const float ql = low / size;
        const float qh = high / size;
        if (std::isnan(ql) || std::isnan(qh)) return false;
        // Truncation goes toward zero, so a negative low end needs one cell less and a positive
        // high end takes one more. With size 100 and origin 2, the span -50 to 250 gives cells 1
        // to 5. An end at exactly 0 stays in the origin cell.
        if (low == 0.0f)
            lo = origin;
        else
            lo = origin + (ql < 0.0f ? cellNumber(std::trunc(ql)) - 1 : cellNumber(std::trunc(ql)));
        if (high == 0.0f)
            hi = origin;
        else
            hi = origin + (qh >= 0.0f ? cellNumber(std::trunc(qh)) + 1 : cellNumber(std::trunc(qh)));
    }
    // Rejects spans wholly outside the grid before clipping, as clipping alone would pull them
    // onto a border cell.
    if (lo >= count || hi < 0) return false;
    lo = std::max(lo, 0);
    hi = std::min(hi, count - 1);
    return true;
}

// Swept sphere against a point; the distance along the motion, or false.
bool sweepPoint(const Vec3& c, float r, const Vec3& d, float length, const Vec3& point, float& distance) {
    Vec3 v = point - c;
    const float l = alchemy::vec3Normalize(v);
    const float cosine = vec3Dot(v, d);
    if (cosine <= 0.0f) return false;
    // f is the way along the motion to the closest approach, and h2 the squared distance at which
    // the centre then passes the point. With r = 5, f = 10 and h = 3 the touch comes at 10 -
    // sqrt(25 - 9) = 6.
    const float f = cosine * l;
    const float h2 = l * l - f * f;
    float g;
    // Nearly head-on, rounding can make h2 slightly negative, so the offset is taken as zero.
    if (std::abs(h2) < 0.0001f) {
        g = r * r;
    } else {
        const float h = std::sqrt(std::max(h2, 0.0f));
        if (h > r) return false;
        g = r * r - h * h;
        if (g <= 0.0f) {
            if (f > length) return false;
            distance = f;
            return true;
        }
    }
    // Negative when the sphere already covers the point: r = 5 and f = 3 head-on give -2, which
    // still counts as a hit.
    const float t = f - std::sqrt(g);
    if (t > length) return false;
    distance = t;
    return true;
}

// Swept sphere against a triangle; the distance and the edge touched (-1 for the interior).
bool sweepTriangle(const CollisionTriangle& tri, const Vec3& c, float r, const Vec3& d, float length, float& distance,
                   int32_t& edge) {
    const Vec3& n = tri.normal;
    const float denom = truncate6(-vec3Dot(n, d));
    // Only motion against the normal can hit, so faces are one-sided; moving parallel to the face
    // or away from it passes.
    if (denom <= 0.0f) return false;
    if (vec3Dot(c - tri.vertices[0], n) < 0.0f) return false;
    // p is the sphere's point nearest the plane, and e its height above the plane. A centre 10
    // above with r = 4 gives e = 6; moving straight down, t is 6.
    Vec3 p = c - n * r;
    const float e = vec3Dot(p - tri.vertices[0], n);
    float t = 0.0f;
    if (e > 0.0f) {
        t = e / denom;
        if (t > length) return false;
        p = p + d * t;
    } else {
        // The sphere already reaches the plane, so p is projected onto it and the contact distance
        // stays 0.
        p = p - n * e;
    }
    for (int32_t k = 0; k < 3; ++k) {
        const CollisionEdge& ed = tri.edges[static_cast<size_t>(k)];
        const Vec3& q0 = tri.vertices[static_cast<size_t>(k)];
        const Vec3& q1 = tri.vertices[static_cast<size_t>((k + 1) % 3)];
        // The first edge that has p on its outer side decides the result, and later edges aren't
        // tried. If p is outside none of them, the contact is in the interior.
        if (vec3Dot(p - q0, ed.outward) <= 0.0f) continue;
        edge = k;
        // Before the start corner or past the end corner, the touch is tested against that corner
        // alone.
        if (vec3Dot(p - q0, ed.direction) < 0.0f) return sweepPoint(c, r, d, length, q0, distance);
        if (vec3Dot(p - q1, ed.direction) > 0.0f) return sweepPoint(c, r, d, length, q1, distance);
        const Vec3 w = normalised(vec3Cross(d, ed.direction));
        // Nothing orders the centre's side of the plane through the edge and the
        // motion, so a sphere passing beyond either side misses.
        const float m = vec3Dot(w, c - q0);
        if (std::abs(m) > r) return false;
        // u points back against the motion, square to the edge, so f tells how far the centre is
        // from the edge on the approach side. A negative f means it has already passed.
        const Vec3 u = normalised(vec3Cross(w, ed.direction));
        float f = vec3Dot(u, c - q0);
        if (f < 0.0f) return false;
        // The plane through edge and motion cuts the sphere in a circle of radius sqrt(r * r - m *
        // m). With r = 5, m = 3 and f = 10, that leaves 10 - 4 = 6.
        if (r * r - m * m > 0.0f) f -= std::sqrt(r * r - m * m);
        if (f > length) return false;
        distance = f;
        return true;
    }
    distance = t;
    edge = -1;
    return true;
}

// Keeps `distance` against the nearest so far: equally near joins, nearer restarts, farther is dropped.
enum class Keep { Drop, Append, Restart };
// With a nearest distance of 5.0, 5.005 joins, 4.9 restarts the list and 5.2 is dropped. Joining
// doesn't change the stored nearest distance.
Keep keepRule(bool first, float nearest, float distance) {
    if (first) return Keep::Restart;
    if (std::abs(distance - nearest) < kSameDistance) return Keep::Append;
    return distance < nearest ? Keep::Restart : Keep::Drop;
}

// Old entries are overwritten in place, so the vector keeps its storage between queries and
// `count` alone says what is valid.
void pushContact(CollisionHits& hits, const CollisionContact& contact) {
    if (hits.count < hits.contacts.size())
        hits.contacts[hits.count] = contact;
    else
        hits.contacts.push_back(contact);
    ++hits.count;
}

void addMeshContacts(CollisionHits& hits, CollisionMesh& mesh, const Vec3& instancePosition) {
    // The mesh's contacts share one distance, so they are accepted or dropped together.
    const Keep keep = keepRule(hits.count == 0, hits.nearest, mesh.hitDistance);
    if (keep == Keep::Drop) return;
    if (keep == Keep::Restart) {
        hits.count = 0;
        hits.nearest = mesh.hitDistance;
    }
    for (uint32_t i = 0; i < mesh.hitCount; ++i) {
        const CollisionMeshHit& h = mesh.hits[i];
        // The instance position goes along because the face's vertices are relative to it.
        pushContact(hits, {&mesh, static_cast<int32_t>(h.face), h.edge, instancePosition, nullptr, 0});
    }
}

// Bodies compete with faces in one list: a clearly nearer body throws out the mesh contacts
// gathered before it.
void addBodyContact(CollisionHits& hits, float distance, const Vec3& normal, const CollBody& body) {
    const Keep keep = keepRule(hits.count == 0, hits.nearest, distance);
    if (keep == Keep::Drop) return;
    if (keep == Keep::Restart) {
        hits.count = 0;
        hits.nearest = distance;
    }
    pushContact(hits, {nullptr, -1, -1, normal, body.phys, body.tagLetter});
}

// The query's own body: its sphere and top, against other bodies' shapes.
struct SweptBody {
    Vec3 position;  // world, feet
    Vec3 motion;
    Vec3 direction;
    float length = 0.0f;
    float radius = 0.0f;
    float top = 0.0f;
};

// Treats the cylinder as the upright plane that touches it where the moving body would first meet
// it, then sweeps the body's sphere against that plane.
bool sweepCylinder(const SweptBody& s, const Vec3& p, const CollShape& shape, float& distance, Vec3& normal) {
    const float reach = s.radius + shape.radius;
    const Vec3 end = s.position + s.motion;
    const float fx = end.x - p.x;
    const float fz = end.z - p.z;
    // The horizontal distance is taken at the end of the motion, and compared in squares to save a
    // root.
    if (reach * reach < fx * fx + fz * fz) return false;
    // The height ranges must overlap; equal heights still count as overlapping.
    if (shape.top < s.position.y || s.top < p.y) return false;
    const Vec3 flat = normalised({s.motion.x, 0.0f, s.motion.z});
    const Vec3 across = normalised(vec3Cross({0.0f, 1.0f, 0.0f}, flat));
    const Vec3 toP = p - s.position;
    const float side = toP.x * across.x + toP.z * across.z;
    Vec3 touch = s.position;
    // Walks back from the point of the path nearest the axis until the centres are `reach` apart:
    // reach 5 and side 3 give 4 back. With side 0 the start position already lies in the right
    // direction for the normal.
    if (side != 0.0f) touch = p - across * side - flat * std::sqrt(std::max(reach * reach - side * side, 0.0f));
    normal = normalised({touch.x - p.x, 0.0f, touch.z - p.z});
    const Vec3 surface = p + normal * shape.radius;
    const float denom = truncate6(-vec3Dot(normal, s.direction));
    if (denom <= 0.0f || vec3Dot(s.position - surface, normal) < 0.0f) return false;
    // The gap between the sphere and the plane, divided by how directly the motion closes it. Zero
    // or less means they already touch, and the distance becomes 0.
    const float t = (vec3Dot(normal, s.position - normal * s.radius) - vec3Dot(surface, normal)) / denom;
    if (t > 0.0f) {
        if (t > s.length) return false;
        distance = t;
    } else {
        distance = 0.0f;
    }
    return true;
}

bool sweepBox(const SweptBody& s, const CollBody& body, const CollShape& shape, float& distance, Vec3& normal) {
    const Vec3& p = *body.position;
    const Vec3 a = *body.right * shape.halfX;
    const Vec3 f = *body.forward * shape.halfZ;
    // The owner's axes only place the corners. The sides tested below belong to the axis-aligned
    // rectangle around them, so a 10 by 10 half-extent box turned 45 degrees reaches about 14.14
    // each way.
    const Vec3 corners[4] = {p + a + f, p + a - f, p - a + f, p - a - f};
    float minX = corners[0].x, maxX = corners[0].x, minZ = corners[0].z, maxZ = corners[0].z;
    for (const Vec3& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minZ = std::min(minZ, c.z);
        maxZ = std::max(maxZ, c.z);
    }
    const Vec3 mid = s.position + s.motion * 0.5f;
    // A cheap circle test around the middle of the path: length 10, radius 2 and half extents 3
    // and 4 give 5 + 2 + 5 = 12.
    const float reach = s.length * 0.5f + s.radius + std::sqrt(shape.halfX * shape.halfX + shape.halfZ * shape.halfZ);
    const float mx = mid.x - p.x;
    const float mz = mid.z - p.z;
    if (mx * mx + mz * mz > reach * reach) return false;
    if (shape.top < s.position.y || s.top < p.y) return false;
    struct Side {
        Vec3 normal;
        float plane;  // the plane's coordinate along its axis
    };
    // Planes facing a negative axis store the negated bound, because their normal flips the sign:
    // a side at z = -20 has plane 20.
    const Side sides[4] = {{{0, 0, 1}, maxZ}, {{1, 0, 0}, maxX}, {{0, 0, -1}, -minZ}, {{-1, 0, 0}, -minX}};
    for (int i = 0; i < 4; ++i) {
        const Side& side = sides[i];
        const float denom = truncate6(-vec3Dot(side.normal, s.direction));
        if (denom <= 0.0f) continue;
        const float ahead = vec3Dot(s.position, side.normal) - side.plane;
        // A centre already behind this side can't enter through it.
        if (ahead < 0.0f) continue;
        float t = (ahead - s.radius) / denom;
        if (t <= 0.0f) t = 0.0f;
        if (t > s.length) continue;
        const Vec3 at = s.position + s.direction * t;
        const bool alongX = (i % 2) == 0;  // the z sides extend along x
        // The side is widened by the radius at both ends, so a sphere passing just beside a corner
        // still touches.
        const bool within = alongX ? (at.x >= minX - s.radius && at.x <= maxX + s.radius)
                                   : (at.z >= minZ - s.radius && at.z <= maxZ + s.radius);
        if (!within) continue;
        distance = t;
        normal = side.normal;
        return true;
    }
    return false;
}

// The sign of halfX picks the shape. A halfX of exactly 0, or a box without both axes, never hits.
// The caller must have checked phys, shape and position for null.
bool sweepBody(const SweptBody& s, const CollBody& body, CollisionHits& hits) {
    const CollShape& shape = *body.phys->shape;
    float distance = 0.0f;
    Vec3 normal;
    bool hit = false;
    if (shape.halfX < 0.0f)
        hit = sweepCylinder(s, *body.position, shape, distance, normal);
    else if (shape.halfX > 0.0f && body.right != nullptr && body.forward != nullptr)
        hit = sweepBox(s, body, shape, distance, normal);
    if (hit) addBodyContact(hits, distance, normal, body);
    return hit;
}

int32_t roomAt(const CollisionSet& set, const Vec3& position) {
    const uint32_t* cell = set.cellLookup(position);
    // The room is the low four bits of the cell word, so 0x123 gives 3. With no cell the result is
    // -1, which no real room can equal.
    return cell != nullptr ? static_cast<int32_t>(*cell & 0xF) : -1;
}

}  // namespace

// Collects the nearest contacts within one mesh; Phys::sweep merges them into the shared list
// afterwards. It relies on sweepCentre being in the mesh's own coordinates.
void Phys::testTriangle(CollisionMesh& target, uint32_t face) {
    const CollisionTriangle& tri = target.triangles[face];
    if ((flags & kGroundProbe) && tri.normal.y < kFloorNormalMinY) return;
    float t = 0.0f;
    int32_t edge = -1;
    if (!sweepTriangle(tri, sweepCentre, radius, direction, motionLength, t, edge)) return;
    const CollisionMeshHit hit{face, edge >= 0 ? static_cast<int32_t>(face) : -1, edge};
    if (!target.hitFound) {
        target.hitFound = 1;
        target.hitDistance = t;
        target.hits[0] = hit;
        target.hitCount = 1;
    } else if (std::abs(t - target.hitDistance) < kSameDistance) {
        // Contacts past kMaxHits are dropped, but the distance already found still holds.
        if (target.hitCount < CollisionMesh::kMaxHits) target.hits[target.hitCount++] = hit;
    } else if (t < target.hitDistance) {
        target.hitDistance = t;
        target.hits[0] = hit;
        target.hitCount = 1;
    }
}

namespace {

// A margin around the swept box for the face boxes, so that rounding never drops a touch.
constexpr float kBoxMargin = 0.01f;

// Boxes that merely touch count as overlapping.
bool boxesOverlap(const CollisionTriangle& tri, const Vec3& low, const Vec3& high) {
    return tri.boxLow.x <= high.x && tri.boxHigh.x >= low.x && tri.boxLow.y <= high.y && tri.boxHigh.y >= low.y &&
           tri.boxLow.z <= high.z && tri.boxHigh.z >= low.z;
}

void sweepMesh(Phys& phys, CollisionMesh& mesh) {
    const Vec3& c = phys.sweepCentre;
    const Vec3& m = *phys.motion;
    // The box around the sphere is stretched on the side it moves toward: centre 0, radius 2 and
    // motion 10 on x span -2 to 12.
    Vec3 low = c - Vec3{phys.radius, phys.radius, phys.radius};
    Vec3 high = c + Vec3{phys.radius, phys.radius, phys.radius};
    (m.x > 0.0f ? high.x : low.x) += m.x;
    (m.y > 0.0f ? high.y : low.y) += m.y;
    (m.z > 0.0f ? high.z : low.z) += m.z;
    int32_t x0, x1, y0, y1, z0, z1;
    if (!cellSpan(low.x, high.x, mesh.cellSizeX, mesh.originX, mesh.countX, x0, x1)) return;
    if (!cellSpan(low.y, high.y, mesh.cellSizeY, mesh.originY, mesh.countY, y0, y1)) return;
    if (!cellSpan(low.z, high.z, mesh.cellSizeZ, mesh.originZ, mesh.countZ, z0, z1)) return;
    // A face can be listed in several cells. A fresh stamp for each sweep marks those already
    // handled, without a reset of every triangle.
    if (++mesh.queryStamp == 0) {
        // A wrapped stamp would match every reset triangle: start again at 1.
        for (CollisionTriangle& tri : mesh.triangles) tri.stamp = 0;
        mesh.queryStamp = 1;
    }
    const uint32_t stamp = mesh.queryStamp;
    const Vec3 margin{kBoxMargin, kBoxMargin, kBoxMargin};
    const Vec3 boxLow = low - margin;
    const Vec3 boxHigh = high + margin;
    for (int64_t y = y0; y <= y1; ++y) {
        for (int64_t z = z0; z <= z1; ++z) {
            for (int64_t x = x0; x <= x1; ++x) {
                // Computed in 64 bits, because the counts come from the file and their product may
                // exceed an int.
                const uint64_t index = static_cast<uint64_t>((y * mesh.countZ + z) * mesh.countX + x);
                // The grid counts aren't compared with the cell list at build time, so a cell
                // beyond the list is skipped here.
                if (index >= mesh.cells.size()) continue;
                const CollisionCellRange& cell = mesh.cells[index];
                for (uint32_t k = 0; k < cell.count; ++k) {
                    const uint32_t face = mesh.cellTriangles[cell.first + k];
                    CollisionTriangle& tri = mesh.triangles[face];
                    if (tri.stamp == stamp) continue;
                    tri.stamp = stamp;
                    if (boxesOverlap(tri, boxLow, boxHigh)) phys.testTriangle(mesh, face);
                }
            }
        }
    }
}

}  // namespace

bool Phys::sweep(int mode) {
    CollisionState& state = collisionState();
    CollisionHits& hits = state.lastHits;
    // Cleared before the early return, so that a query without a set or instances doesn't show the
    // previous contacts.
    hits.count = 0;
    CollisionSet* set = state.active.get();
    if (set == nullptr || set->instances.empty() || position == nullptr) return false;
    bool any = false;
    // *position is moved into each instance's coordinates during the mesh loop, and this copy puts
    // it back afterwards.
    const Vec3 world = *position;
    direction = *motion;
    motionLength = alchemy::vec3Normalize(direction);
    reverseDirection = -direction;
    for (const CollisionInstance& instance : set->instances) {
        if (!instance.mesh) continue;
        CollisionMesh& m = *instance.mesh;
        mesh = &m;
        *position = world - instance.position;
        // One mesh may be placed by several instances, so its result is cleared for each
        // placement.
        m.hitFound = 0;
        m.hitCount = 0;
        sweepCentre = *position + centreOffset;
        sweepMesh(*this, m);
        if (m.hitFound) {
            any = true;
            addMeshContacts(hits, m, instance.position);
        }
    }
    *position = world;
    mesh = nullptr;

    const bool owned = shape != nullptr && shape->owner != nullptr;
    // Without an owned shape the body's own radius is used, and its top is that radius above its
    // position.
    SweptBody self{world, *motion, direction, motionLength, radius, radius + world.y};
    if (owned) {
        self.radius = shape->radius;
        self.top = shape->top;
    }
    std::vector<CollBody>& bodies = state.bodies;
    // Characters are tested only in a full sweep and only for a body with an owner, so ray casts
    // pass through them.
    if (mode == kSweepAll && owned && set->characterBodies) {
        bodies.clear();
        set->characterBodies(bodies);
        for (const CollBody& b : bodies) {
            // Skips the sweeping body itself, which would otherwise touch its own shape at once.
            if (!b.active || !b.pushable || b.excluded || b.phys == nullptr || b.phys == this) continue;
            if (b.phys->shape == nullptr || b.phys->shape->radius == 0.0f || b.position == nullptr) continue;
            if (sweepBody(self, b, hits)) any = true;
        }
    }
    if (set->cellLookup && set->objectBodies) {
        // Both passes share this scratch list, so the characters must go before the objects are
        // gathered.
        bodies.clear();
        set->objectBodies(bodies);
        const int32_t ownRoom = roomAt(*set, world);
        for (const CollBody& b : bodies) {
            if (b.excluded || b.phys == nullptr || b.phys == this || b.phys->shape == nullptr || b.position == nullptr)
                continue;
            // Objects count only in the same room as the start position. If that has no cell, no
            // object is tested.
            if (ownRoom < 0 || roomAt(*set, *b.position) != ownRoom) continue;
            if (sweepBody(self, b, hits)) any = true;
        }
    }
    return any;
}

}  // namespace zimbrel::game
