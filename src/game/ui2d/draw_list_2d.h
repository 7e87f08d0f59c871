// One frame of the 2D layer as a list of draw commands, built on the CPU from
// the live sprites and primitives: gathered, sorted, shifted by their anchor,
// scissored, with their geometry and texture coordinates. Consecutive objects
// drawn with the same state share one command, so the renderer flushes its
// batch only where the state changes. The renderer only executes the list;
// tests compare it directly.
#pragma once

#include <cstdint>
#include <vector>

#include "game/ui2d/display_layout.h"
#include "game/ui2d/sprite_list.h"

namespace zimbrel::game {

struct PrimObject;

enum class Blend2D : uint8_t { Alpha, Additive, Darken };
enum class Shape2D : uint8_t { Triangles, Quads };

// How the draws reach the GL batch. Primitives within one draw call are drawn in
// their order, so both give the same pixels; the second is kept to measure the
// first against.
enum class Batching2D : uint8_t {
    ByState,     // consecutive draws of the same state share a command; a flush where the state changes
    PerCommand,  // one command per drawn piece, each flushed on its own
};

struct Vertex2D {
    float x = 0;
    float y = 0;
    float z = 0;
    float u = 0;
    float v = 0;
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct DrawCommand2D {
    Shape2D shape = Shape2D::Quads;  // quads: top-left, bottom-left, bottom-right, top-right
    Blend2D blend = Blend2D::Alpha;
    bool depthWrite = true;
    bool scissor = false;        // clip to the 4:3 picture
    int mode = 0;                // shader mode: 1 textured, 0 untextured (white texture)
    int texture = 297;           // texture slot; 297 for the white texture
    unsigned int glTexture = 0;  // a texture outside the bank (side art), bound instead of the slot
    uint32_t first = 0;          // into DrawList2D::vertices
    uint32_t count = 0;
};

// Whether two commands draw with the same state (everything but their vertices).
bool drawSameState(const DrawCommand2D& a, const DrawCommand2D& b);

// One entry of the gather step; exactly one of sprite and prim is set.
struct DrawItem2D {
    float depth = 0;
    const SpriteDrawRecord* sprite = nullptr;
    const PrimObject* prim = nullptr;
    uint64_t index = 0;
    int layer = 0;
    int texture = 297;
};

struct DrawList2D {
    DisplayLayout layout;
    int windowWidth = 0;
    int windowHeight = 0;
    // The orthographic projection: x from left to right, y from top (-0.5) to bottom (447.5).
    float left = -0.5f;
    float right = 511.5f;
    Batching2D batching = Batching2D::ByState;  // set by the caller, kept by the builder
    std::vector<DrawCommand2D> commands;
    std::vector<Vertex2D> vertices;

    // Working storage kept between frames so a frame allocates nothing new.
    std::vector<SpriteDrawRecord> records;
    std::vector<DrawItem2D> items;
    std::vector<DrawItem2D> layered;
};

// The sort order of layered objects (a strict weak order).
bool drawItemBefore(const DrawItem2D& a, const DrawItem2D& b);
// Depth truncated toward zero and clamped to 0..31 (NaN 0).
int drawDepthBucket(float depth);

// Builds the frame's draw list for a framebuffer of width x height.
void buildDrawList2D(int windowWidth, int windowHeight, DrawList2D& out);

// The state one item draws with; each of its commands repeats it.
struct DrawState2D {
    Blend2D blend = Blend2D::Alpha;
    bool depthWrite = true;
    bool scissor = false;
};
DrawState2D drawStateForLayer(int layer, bool scissor);

// Appending commands: open one, add its vertices, close it (an empty one is dropped).
// Opening one of the last command's state continues that command (ByState).
void drawListOpen(DrawList2D& list, const DrawState2D& state, Shape2D shape, int mode, int texture,
                  unsigned int glTexture = 0);
void drawListVertex(DrawList2D& list, float x, float y, float z, float u, float v, uint32_t colour);
void drawListQuad(DrawList2D& list, float x0, float y0, float x1, float y1, float z, float u0, float v0, float u1,
                  float v1, uint32_t colour);
void drawListClose(DrawList2D& list);

}  // namespace zimbrel::game
