/*
 * Pushes a moving body out of the characters it overlaps. chrContactPush goes from the body's
 * collider to its owner, filters the live list by kind, room and cell distance, and has radialTest
 * or boxTest find the point where the owner would just clear each remaining character. The mean of
 * these points, less the owner's position, becomes the body's velocity. Characters that
 * chrIsSolidBody accepts are not pushed themselves but still push others.
 */
#include "game/chr/chr_contact.h"

#include <array>
#include <cmath>
#include <cstdlib>

#include "game/chr/chr.h"
#include "game/chr/chr_tag.h"

namespace zimbrel::game {

using alchemy::Vec3;

namespace {

// At most this many contact points are averaged.
constexpr int kMaxPoints = 32;
// Characters farther apart than this many cells in column or row are not tested.
constexpr int kCellReach = 3;
constexpr uint32_t kRoomCell = 1;

// The room of a cell word (bits 12-15 equal 1), -1 when none.
int roomOf(const Chr& c) {
    // A cell word of 0x1003 gives room 3.
    if (c.cell == nullptr || ((*c.cell >> 12) & 0xF) != kRoomCell) return -1;
    return static_cast<int>(*c.cell & 0xF);
}

bool cylinder(const ChrCollider& c) { return c.halfX < 0.0f || c.halfZ < 0.0f; }

float sign(float v) { return v < 0.0f ? -1.0f : 1.0f; }

// Reads the stored tops, so the owner's must be refreshed before the tests run. Heights that just
// touch count as overlap.
bool verticalMiss(const Chr& o, const Chr& r) {
    return r.collider.top < o.frame.position.y || r.frame.position.y > o.collider.top;
}

bool radialTest(const Chr& o, const Chr& r, Vec3& point) {
    const float dx = r.frame.position.x - o.frame.position.x;
    const float dz = r.frame.position.z - o.frame.position.z;
    const float h = std::sqrt(dx * dx + dz * dz);
    const float s = o.collider.radius + r.collider.radius;
    if (h > s || verticalMiss(o, r)) return false;
    const Vec3& p = o.frame.position;
    // With both centres at one spot there is no direction to divide out, so the owner moves the
    // full distance along its own forward axis.
    if (h == 0.0f) {
        point = {p.x + o.frame.forward.x * s, p.y + o.frame.forward.y * s, p.z + o.frame.forward.z * s};
        return true;
    }
    // With radii of 0.5 each and r 0.6 away along +x, s is 1 and move is -0.4, which leaves the
    // centres exactly 1 apart.
    const float move = h - s;  // negative: away from r
    point = {p.x + dx / h * move, p.y, p.z + dz / h * move};
    return true;
}

// A box b against a cylinder c, in b's axes; the point moves the owner (b or c).
bool boxTest(const Chr& box, const Chr& cyl, bool ownerIsBox, Vec3& point) {
    const Chr& o = ownerIsBox ? box : cyl;
    const Chr& r = ownerIsBox ? cyl : box;
    const Vec3 d{cyl.frame.position.x - box.frame.position.x, cyl.frame.position.y - box.frame.position.y,
                 cyl.frame.position.z - box.frame.position.z};
    const float f = vec3Dot(box.frame.forward, d);
    const float g = vec3Dot(box.frame.right, d);
    const float reachZ = cyl.collider.radius + box.collider.halfZ;
    const float reachX = cyl.collider.radius + box.collider.halfX;
    // The box is widened by the cylinder's radius on each side, so its corners stay square instead
    // of rounded.
    if (std::fabs(f) > reachZ || std::fabs(g) > reachX || verticalMiss(o, r)) return false;
    const float a = reachZ - std::fabs(f);
    const float b = reachX - std::fabs(g);
    const Vec3& p = o.frame.position;
    // The box moves against the offset; the cylinder along it.
    const float away = ownerIsBox ? -1.0f : 1.0f;
    // The shallower overlap is the shorter way out: with a = 0.2 and b = 0.5 the owner moves 0.2
    // along forward. A tie takes the right axis.
    const Vec3& axis = b > a ? box.frame.forward : box.frame.right;
    const float amount = away * (b > a ? sign(f) * a : sign(g) * b);
    point = {p.x + amount * axis.x, p.y + amount * axis.y, p.z + amount * axis.z};
    return true;
}

}  // namespace

bool chrIsSolidBody(const Chr& chr) {
    if (chr.kind == Chr::Enemy)
        return (chr.tag & 0xFFFFFF) == (chrTagFromText("E19A") & 0xFFFFFF) && (chr.ai.flags & 6) == 0;
    return chr.kind == Chr::Npc && chr.tag != chrTagFromText("C18A");
}

bool chrContactPush(Phys& body) {
    ChrCollider* collider = body.shape;
    if (collider == nullptr || collider->owner == nullptr || collider->radius <= 0.0f) return false;
    Chr& o = *collider->owner;
    if (chrIsSolidBody(o)) return false;
    collider->top = o.frame.position.y + collider->heightOffset;
    const int ownRoom = roomOf(o);
    std::array<Vec3, kMaxPoints> points;
    int count = 0;
    for (const Chr* r : characterList().live) {
        // The comparison relies on the order of Kind: player, non-player characters and enemies
        // come before items and objects.
        if (r == &o || r->kind > Chr::Enemy || !r->active() || r->collider.radius <= 0.0f) continue;
        const int room = roomOf(*r);
        // Rooms separate characters only when both stand in one; if either has no room, the cell
        // distance below decides.
        if (ownRoom >= 0 && room >= 0 && ownRoom != room) continue;
        if (std::abs(r->cellColumn - o.cellColumn) > kCellReach || std::abs(r->cellRow - o.cellRow) > kCellReach)
            continue;
        const ChrCollider& oc = o.collider;
        const ChrCollider& rc = r->collider;
        if (oc.halfX == 0.0f || oc.halfZ == 0.0f || rc.halfX == 0.0f || rc.halfZ == 0.0f) continue;
        Vec3 point;
        bool hit;
        // Two boxes also take the radial test, which uses their radii and ignores their half
        // extents.
        if (cylinder(oc) == cylinder(rc))
            hit = radialTest(o, *r, point);
        else if (!cylinder(oc))
            hit = boxTest(o, *r, true, point);
        else
            hit = boxTest(*r, o, false, point);
        if (hit && count < kMaxPoints) points[static_cast<size_t>(count++)] = point;
    }
    // Leaves the velocity untouched and keeps the mean from dividing by zero.
    if (count == 0) return false;
    Vec3 mean;
    for (int i = 0; i < count; ++i) {
        mean.x += points[static_cast<size_t>(i)].x;
        mean.y += points[static_cast<size_t>(i)].y;
        mean.z += points[static_cast<size_t>(i)].z;
    }
    const float n = static_cast<float>(count);
    // An owner at x = 10 with points at 9.6 and 10.2 has a mean of 9.9 and gets -0.1; pushes from
    // opposite sides cancel out.
    body.velocity = {mean.x / n - o.frame.position.x, mean.y / n - o.frame.position.y, mean.z / n - o.frame.position.z};
    return true;
}

}  // namespace zimbrel::game
