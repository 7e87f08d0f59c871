// Primitive objects of the 2D layer: triangle strips with their own position,
// a single colour or one colour per vertex, an optional texture and rotation.
// The vertex, texture-coordinate and colour arrays belong to the creator.
#pragma once

#include <cstdint>
#include <vector>

namespace zimbrel::game {

enum PrimFlags : uint16_t {
    primFlagSingleColour = 0x1,  // use `colour` for every vertex
};

struct PrimVertex {
    float x = 0;
    float y = 0;
    float z = 0;
};

struct PrimObject {
    float x = 0;
    float y = 0;
    float z = 0;  // also the sort depth
    const PrimVertex* vertices = nullptr;
    const float* texCoords = nullptr;  // count pairs {u, v}; null for untextured
    uint32_t colour = 0;
    const uint32_t* colours = nullptr;
    int texture = -1;            // slot; negative for untextured
    PrimVertex* work = nullptr;  // rotated vertices, preferred when present
    uint16_t count = 0;
    uint16_t primFlags = 0;
    int layer = 0;
    int anchor = 0;

    // Stores the arrays and the single colour; copies the vertices into `work` when given.
    void setMesh(const PrimVertex* source, const float* uv, uint32_t single, uint16_t n, PrimVertex* workBuffer);
    void setMeshColours(const PrimVertex* source, const float* uv, const uint32_t* perVertex, uint16_t n,
                        PrimVertex* workBuffer);
    // Degrees about x, y and z; the z rotation first (R = Ry . Rx . Rz). Writes `work`.
    void rotate(const float angles[3]);
};

class PrimList {
public:
    static PrimList& instance();

    PrimList() = default;
    PrimList(const PrimList&) = delete;
    PrimList& operator=(const PrimList&) = delete;
    ~PrimList();

    // A zeroed primitive with the texture, the layer and the sprite list's
    // current anchor, inserted at the front.
    PrimObject* create(int texture, int layer);
    // Removes it when listed and deletes it in any case; null is ignored.
    void destroy(PrimObject* p);

    // Newest first.
    const std::vector<PrimObject*>& live() const { return live_; }

private:
    std::vector<PrimObject*> live_;
};

}  // namespace zimbrel::game
