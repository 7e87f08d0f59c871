// The effects runtime over DATA/EXI/ZM.EXI. Every visual effect of the game is
// an effect number of that archive; game code starts one at a place, gets an
// instance id back, and moves, turns, scales, retimes, loops, stops or kills
// the instance with it. The world owns the parsed archive, fixed pools of
// instances and nodes (nothing is allocated while playing), the live list in
// spawn order, its own random state and the vertex buffer that the tick's
// update and every drawn frame's replay fill.
//
// A tick steps every live instance (effectsUpdate) and records what is to be
// drawn in a batch list; each drawn frame replays that list with its own
// camera (effectsRender), so camera-facing objects, forward offsets, distance
// fades and screen-copy coordinates follow the picture while the effects' own
// motion moves in whole ticks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "alchemy/mat4.h"
#include "alchemy/vec3.h"
#include "data/byte_reader.h"
#include "data/exi_file.h"
#include "game/effects/effect_records.h"
#include "game/effects/effects_renderer.h"
#include "game/floor/game_camera.h"

namespace zimbrel::game {

inline constexpr int32_t kEffectNodeCount = 512;
inline constexpr int32_t kEffectInstanceCount = 204;
inline constexpr int32_t kEffectNone = -1;    // no node or instance
inline constexpr float kEffectRaise = 0.15f;  // every placement stands this much higher
inline constexpr int32_t kEffectStoppedFrame = 9999;

enum EffectNodeType : int32_t { kEffectNodeGroup = 0, kEffectNodeObject = 1, kEffectNodeEmitter = 2 };

// A node of an instance's tree: a sequence row naming an object or emitter, a
// group of rows that share one draw state, or a particle (an object node that
// an emitter owns as a child).
struct EffectNode {
    alchemy::Mat4 local = alchemy::kMat4Identity;  // the row's placement, or a particle's full matrix
    float start = 0.0f;                            // active frames of a row; 0 and the life length for a particle
    float end = 0.0f;
    float time = 0.0f;  // frames of the target's own tracks; a particle's age
    float step = 0.0f;  // a row's time rate; a particle's age step per tick
    uint8_t targetIsEmitter = 0;
    int32_t target = -1;  // object or emitter index; -1 for a group
    int32_t type = kEffectNodeGroup;
    int32_t childCount = 0;  // particles of an emitter, rows of a group
    int32_t firstChild = kEffectNone;
    int32_t lastChild = kEffectNone;
    int32_t next = kEffectNone;  // next sibling
    float emission = 0.0f;       // an emitter's particles not yet emitted (fractional)
    uint8_t inUse = 0;
};

struct EffectInstance {
    int32_t prev = kEffectNone;  // links of the live list
    int32_t next = kEffectNone;
    int32_t effect = -1;          // -1 while free
    int32_t roots = kEffectNone;  // first top-level node, the others through next
    int32_t liveParticles = 0;
    alchemy::Mat4 placement = alchemy::kMat4Identity;    // translation = position
    std::array<float, 4> scale{1.0f, 1.0f, 1.0f, 1.0f};  // w takes no part in the matrix
    alchemy::Vec3 rotation;                              // degrees about x, y, z
    int32_t frame = 0;
    int32_t prevFrame = 0;
    int32_t loopRow = 0;
    int32_t loopCount = 0;
    uint16_t overrideAt = 0xffff;  // the loop override replaces loop row 0 while on
    uint16_t overrideTo = 0xffff;
    int16_t overrideRepeat = 0;
    uint8_t overrideOn = 0;
    int32_t speed = 0x10000;  // frames per step, 16.16
    int32_t fraction = 0;     // 16.16; only the low 16 bits stay between steps
    int32_t id = 0;
    uint32_t flagWord = 0;       // bit 0 set and cleared by setInstanceFlag; nothing else reads it
    float forwardOffset = 0.0f;  // drawn this far along the camera's third axis
    uint8_t inUse = 0;

    // placement = scale x table rotation; the position kept when asked.
    void rebuildMatrix(bool keepPosition);
};

// What the vertex pass reads of the camera: view, the projection used for
// screen-copy coordinates, the viewport and the fade range.
struct EffectViewParams {
    alchemy::Mat4 view = alchemy::kMat4Identity;
    alchemy::Mat4 clip = alchemy::kMat4Identity;
    int32_t viewportX = 0, viewportY = 0, viewportWidth = 512, viewportHeight = 448;
    float fadeNear = 0.0f;
    float fadeFar = 0.0f;
};

// One object or particle recorded for drawing, as it was at the tick.
struct EffectDrawItem {
    float forwardOffset = 0.0f;
    EffectNode node;
    bool hasPlacement = false;
    alchemy::Mat4 placement = alchemy::kMat4Identity;
};

enum class EffectBatchKind : uint8_t { VertexRun = 0, StateChange = 1 };

struct EffectBatch {
    EffectBatchKind kind = EffectBatchKind::StateChange;
    ExiBatchState state;
    int32_t firstItem = 0;  // the run's items in EffectBatchList::items
    int32_t itemCount = 0;
};

// The draw list of the last tick. Every recorded item is a distinct node, so
// the storage reserved once holds any walk.
struct EffectBatchList {
    EffectBatchList();
    std::vector<EffectBatch> batches;
    std::vector<EffectDrawItem> items;
    void clear();
    bool empty() const { return batches.empty(); }
};

// ZIMBREL_EXI_LOG: read once; "1..." logs every live instance on the first
// update and every 30th after it.
struct EffectsLogState {
    bool read = false;
    bool on = false;
    uint32_t count = 0;
};

class EffectsWorld {
public:
    static constexpr uint32_t kPaused = 1u << 0;

    EffectsWorld();
    EffectsWorld(const EffectsWorld&) = delete;
    EffectsWorld& operator=(const EffectsWorld&) = delete;

    // Starting and steering instances; an id that is not live is ignored.
    // The new instance id, 0 on failure (no tables, unknown effect, no rows,
    // no free instance). The position is raised by 0.15; none stands at the origin.
    int32_t spawn(float forwardOffset, int32_t effect, const alchemy::Vec3* position = nullptr,
                  const alchemy::Vec3* rotationDegrees = nullptr, const alchemy::Vec3* scale = nullptr);
    // Soft end: the frame passes the effect's end at once and no loop brings it
    // back; the instance lives on until its particles are gone.
    void stop(int32_t id);
    void kill(int32_t id);
    void killAll();
    // Releases every instance that was stopped, particles or not.
    void purgeStopped();
    // When the frame passes atFrame it jumps to toFrame, repeat more times
    // (negative: forever). atFrame with bit 0x8000 means the effect's end
    // frame; a negative toFrame means 0. False when the id is not live.
    bool setLoop(int32_t id, int32_t repeat, int32_t atFrame, int32_t toFrame);
    bool setFrame(int32_t id, int32_t frame);
    void setSpeed(int32_t id, int32_t speed);  // 16.16 frames per step
    void setPosition(int32_t id, const alchemy::Vec3& position);
    void setPose(int32_t id, const alchemy::Vec3& position, const alchemy::Vec3& rotationDegrees);
    void setRotation(int32_t id, const alchemy::Vec3& rotationDegrees);
    void addRotation(int32_t id, const alchemy::Vec3& deltaDegrees);
    void setScale(int32_t id, float x, float y, float z, float w);
    void setMatrix(int32_t id, const alchemy::Mat4& placement);  // rotation and scale fields unchanged
    // The distance the instance is drawn along the camera's third axis; a
    // negative one also turns the whole instance with the camera.
    void setForwardOffset(int32_t id, float distance);
    void setPaused(bool on);
    void setInstanceFlag(int32_t id, bool on);
    EffectInstance* findInstance(int32_t id);
    const EffectInstance* findInstance(int32_t id) const;
    void instancePosition(int32_t id, alchemy::Vec3& out) const;  // out unchanged when not live
    // The largest end frame among the top-level nodes (a group counts 0); -1
    // when not live or without nodes.
    int32_t length(int32_t id) const;

    // Loading: replaces the tables by the parsed archive; false (tables empty,
    // logged) when the reader rejects the bytes.
    bool install(data::DataSpan bytes);
    void unload();

    // Tracks and object vertices.
    float evalTrack(float t, const data::ExiTrack& track) const;
    // Writes the vertices of an object node (room: vertices free at out);
    // false when nothing was written (faded out, no such object, no room).
    bool buildObjectVertices(float forwardOffset, const EffectViewParams& params, const EffectNode& node,
                             const alchemy::Mat4* placement, EffectVertex* out, int32_t room);

    // Stepping and batches.
    void stepAll(const CameraMatrices& camera, ExiBatchSink* sink, EffectBatchList* batches);
    // One step of an instance; false once it has ended.
    bool stepInstance(EffectInstance& instance);
    int32_t stepNodes(EffectInstance& instance, int32_t firstNode);
    void emitParticles(int32_t emitterNode, float time, const alchemy::Mat4& placement);
    void replay(const EffectViewParams& params, const EffectBatchList& list, ExiBatchSink& sink);
    ExiBatchState batchState(int32_t objectIndex) const;
    // One draw of the effects' random state, in [0, 1).
    float randomDraw();

    // Pools.
    int32_t allocNode();
    void releaseInstance(int32_t index);
    int32_t liveCount() const;
    int32_t freeNodeCount() const { return freeNodeTop; }

    // The objects and emitters a node names, or null for a record the tables lack.
    const EffectObjectInfo* objectOf(const EffectNode& node) const;
    const EffectEmitterInfo* emitterOf(const EffectNode& node) const;

    data::ExiFile tables;
    EffectRecords records;
    bool loaded = false;
    std::array<EffectNode, kEffectNodeCount> nodes{};
    std::array<EffectInstance, kEffectInstanceCount> instances{};
    // Free stacks: the next take is the top; filled so that slot 0 comes first.
    std::array<int16_t, kEffectNodeCount> freeNodes{};
    int32_t freeNodeTop = 0;
    std::array<int16_t, kEffectInstanceCount> freeInstances{};
    int32_t freeInstanceTop = 0;
    int32_t liveHead = kEffectNone;
    int32_t liveTail = kEffectNone;
    uint32_t flags = 0;
    int32_t lastId = 0;
    uint32_t random = 0xbadface;                    // x' = x * 1566083941 + 1
    alchemy::Mat4 camera = alchemy::kMat4Identity;  // the camera's world matrix (inverse view)
    std::array<EffectVertex, kEffectVertexBudget> vertices{};
    EffectBatchList batchList;
    EffectsLogState log;

private:
    int32_t start(int32_t effect);
    int32_t makeSequenceNode(uint32_t sequence);
    void addNodeRun(EffectInstance& instance, uint32_t firstRow, uint32_t count);
    void appendRoot(EffectInstance& instance, int32_t node);
    void appendChild(int32_t parent, int32_t child);
    void releaseNodeTree(int32_t node);
};

EffectsWorld& effectsWorld();
// The offset of an object whose offset turns with the camera: turned about y by
// the camera's first decomposed angle taken in degrees, as the console does,
// plus the base matrix's translation.
alchemy::Vec3 effectsYawOffset(const alchemy::Mat4& camera, const alchemy::Vec3& offset, const alchemy::Mat4& base);
// Loads assets/DATA/EXI/ZM.EXI into the world; false only when the file
// cannot be opened (a file the reader rejects is logged and leaves the world
// without tables: world.loaded says whether effects can play).
bool effectsLoad(EffectsWorld& world);

// Once per logic tick while a floor is loaded, with the current camera built for 4:3.
void effectsUpdate(const CameraMatrices& camera);
// Once per drawn frame after the scene: camera built for the window's aspect,
// projection4x3 the same camera's projection for a 4:3 picture.
void effectsRender(const CameraMatrices& camera, const alchemy::Mat4& projection4x3);
// Drops the recorded batches (the game scene's leave, with killAll).
void effectsClearBatches();

}  // namespace zimbrel::game
