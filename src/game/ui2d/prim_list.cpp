/*
 * Fills, rotates and owns the triangle meshes of the 2D layer. A creator gets a PrimObject from
 * PrimList::create(), gives it borrowed arrays through setMesh() or setMeshColours(), and may then
 * call rotate(), which does nothing unless both a source and a work buffer are set. Objects still
 * listed when the list is destroyed are deleted with it.
 */
#include "game/ui2d/prim_list.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "alchemy/portable_math.h"
#include "game/ui2d/sprite_list.h"

namespace zimbrel::game {

void PrimObject::setMesh(const PrimVertex* source, const float* uv, uint32_t single, uint16_t n,
                         PrimVertex* workBuffer) {
    vertices = source;
    texCoords = uv;
    colour = single;
    colours = nullptr;
    count = n;
    work = workBuffer;
    primFlags = 0;
    if (work && source) std::copy(source, source + n, work);
}

void PrimObject::setMeshColours(const PrimVertex* source, const float* uv, const uint32_t* perVertex, uint16_t n,
                                PrimVertex* workBuffer) {
    setMesh(source, uv, 0, n, workBuffer);
    // Set after setMesh(), which clears the per-vertex colours.
    colours = perVertex;
}

// Reads the source vertices on each call and writes the result to work, so new angles replace the
// previous rotation instead of adding to it. With {0, 0, 90} the vertex (1, 0, 0) becomes (0, 1,
// 0), up to rounding.
void PrimObject::rotate(const float angles[3]) {
    if (!vertices || !work) return;
    constexpr float kRadians = std::numbers::pi_v<float> / 180.0f;
    const float sx = alchemy::portableSin(angles[0] * kRadians), cx = alchemy::portableCos(angles[0] * kRadians);
    const float sy = alchemy::portableSin(angles[1] * kRadians), cy = alchemy::portableCos(angles[1] * kRadians);
    const float sz = alchemy::portableSin(angles[2] * kRadians), cz = alchemy::portableCos(angles[2] * kRadians);
    for (uint16_t i = 0; i < count; ++i) {
        const PrimVertex p = vertices[i];
        work[i].x = (cy * cz + sy * sx * sz) * p.x + (sy * sx * cz - cy * sz) * p.y + sy * cx * p.z;
        work[i].y = cx * sz * p.x + cx * cz * p.y - sx * p.z;
        work[i].z = (cy * sx * sz - sy * cz) * p.x + (cy * sx * cz + sy * sz) * p.y + cy * cx * p.z;
    }
}

PrimList::~PrimList() {
    for (PrimObject* p : live_) delete p;
}

PrimObject* PrimList::create(int texture, int layer) {
    auto* p = new PrimObject;
    p->texture = texture;
    p->layer = layer;
    p->anchor = SpriteList::instance().currentAnchor;
    live_.insert(live_.begin(), p);
    return p;
}

void PrimList::destroy(PrimObject* p) {
    if (!p) return;
    auto at = std::find(live_.begin(), live_.end(), p);
    // Unlinked before the delete, so that live() and the destructor do not meet a dead pointer.
    if (at != live_.end()) live_.erase(at);
    delete p;
}

}  // namespace zimbrel::game
