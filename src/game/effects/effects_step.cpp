// Effects advance once per logic tick and are drawn once per presented frame.
// The update walks every live instance, records what is to be drawn at its
// current frame into the batch list and then steps it (node times, particle
// emission and ageing, frame advance with loop rows); the frame's replay
// rebuilds each recorded object with the camera of the drawn frame.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "alchemy/table_trig.h"
#include "game/effects/effects_world.h"
#include "platform/log.h"
#include "rlgl.h"

namespace zimbrel::game {

namespace {

using alchemy::Mat4;
using alchemy::Vec3;

constexpr uint32_t kRandomMultiplier = 1566083941u;
constexpr float effectsRandScale = 1.0f / 65536.0f;  // draws lie in [0, 1)
constexpr float kEmitTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
constexpr uint32_t kLogEvery = 30;

// Both ends count as active: a node with start 10 and end 15 shows on six frames, 10 to 15.
bool activeAt(const EffectNode& node, int32_t frame) {
    const float f = static_cast<float>(frame);
    return node.start <= f && f <= node.end;
}

// A zero vector comes back unchanged instead of being divided by zero. emitParticles relies on
// this to recognise a missing axis.
Vec3 normalisedEmit(const Vec3& v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (l == 0.0f) return v;
    return {v.x / l, v.y / l, v.z / l};
}

// One walk over the live instances: the vertices filled so far, the object
// whose draw state was sent last and the run being recorded.
struct EffectsWalk {
    EffectsWalk(EffectsWorld& w, const EffectViewParams& p, ExiBatchSink* s, EffectBatchList* l)
        : world(w), params(p), sink(s), list(l) {}

    EffectsWorld& world;
    const EffectViewParams& params;
    ExiBatchSink* sink = nullptr;
    EffectBatchList* list = nullptr;
    // Vertices filled in world.vertices over the whole walk. It runs on across instances, so the
    // budget is shared by everything drawn in one tick.
    int32_t used = 0;
    // The object of the last state change sent. It outlives the run, so neighbouring instances
    // that draw the same object share one state change.
    int32_t currentObject = -1;
    ExiBatchState state;
    // The open run: runFirst indexes world.vertices, runItems indexes the list's items, and
    // runCount counts vertices that were really built.
    int32_t runFirst = 0;
    int32_t runCount = 0;
    int32_t runItems = 0;

    EffectNode& node(int32_t index) { return world.nodes[static_cast<size_t>(index)]; }
};

// Copies the node and the placement by value. The instance is stepped right after it is drawn and
// may then be released, so the replay could not rely on the live node.
void effectsRecord(EffectsWalk& walk, float forwardOffset, const EffectNode& object, const Mat4* placement) {
    if (walk.list == nullptr) return;
    EffectDrawItem item;
    item.forwardOffset = forwardOffset;
    item.node = object;
    item.hasPlacement = placement != nullptr;
    if (placement != nullptr) item.placement = *placement;
    walk.list->items.push_back(item);
}

// Builds at the end of the filled vertices and moves that end only on success, so an object that
// yields nothing leaves its slots to the next one. The target is used as an index unchecked:
// callers must have tested it, and must have checked that the vertices fit.
void effectsBuild(EffectsWalk& walk, float forwardOffset, const EffectNode& object, const Mat4* placement) {
    const int32_t n = walk.world.records.objects[static_cast<size_t>(object.target)].vertexCount;
    if (walk.world.buildObjectVertices(forwardOffset, walk.params, object, placement,
                                       &walk.world.vertices[static_cast<size_t>(walk.used)],
                                       kEffectVertexBudget - walk.used)) {
        walk.used += n;
        walk.runCount += n;
    }
}

// The draw state goes out only when the object changes; the run starts anew.
void effectsBeginBatch(EffectsWalk& walk, const ExiBatchState& state) {
    walk.state = state;
    walk.runFirst = walk.used;
    walk.runCount = 0;
    walk.runItems = walk.list != nullptr ? static_cast<int32_t>(walk.list->items.size()) : 0;
    // The run counters above are reset before this return, because a new run begins even when the
    // draw state is still in force.
    if (state.objectIndex == walk.currentObject) return;
    walk.currentObject = state.objectIndex;
    if (walk.sink != nullptr) walk.sink->beginBatch(state);
    if (walk.list != nullptr) walk.list->batches.push_back({EffectBatchKind::StateChange, state, 0, 0});
}

// Items are recorded whether or not their vertices were built: a faded object
// is still replayed with the frame's camera.
void effectsEndBatch(EffectsWalk& walk) {
    if (walk.list != nullptr) {
        const int32_t recorded = static_cast<int32_t>(walk.list->items.size()) - walk.runItems;
        // A run without items is left out of the list, though the state change before it stays.
        if (recorded > 0)
            walk.list->batches.push_back({EffectBatchKind::VertexRun, walk.state, walk.runItems, recorded});
    }
    if (walk.runCount > 0 && walk.sink != nullptr)
        walk.sink->drawVertices(walk.state, &walk.world.vertices[static_cast<size_t>(walk.runFirst)], walk.runCount);
}

// An object goes in whole or not at all, and one refused for space is not recorded either. With
// 5118 vertices used, a 4-vertex object would need 5122 of 5120 and is skipped, while a later
// 2-vertex one still fits.
void effectsDrawObject(EffectsWalk& walk, const EffectInstance& instance, const EffectNode& object, int32_t n) {
    if (n <= 0 || walk.used + n > kEffectVertexBudget) return;
    effectsRecord(walk, instance.forwardOffset, object, &instance.placement);
    effectsBuild(walk, instance.forwardOffset, object, &instance.placement);
}

void effectsDrawParticles(EffectsWalk& walk, const EffectInstance& instance, const EffectNode& emitter,
                          const EffectEmitterInfo& info) {
    const int32_t n = walk.world.records.objects[info.particleObject].vertexCount;
    // Leaves early when there are no particles, when the particle object has no vertices, or when
    // not even one particle fits.
    if (emitter.childCount * n == 0 || walk.used + n > kEffectVertexBudget) return;
    // Particles of a local emitter follow the instance; the others stay where they were born.
    const Mat4* placement = info.localFlag != 0 ? &instance.placement : nullptr;
    for (int32_t p = emitter.firstChild; p != kEffectNone; p = walk.node(p).next) {
        // Tested again for each particle, since every one built uses up budget. Particles are
        // appended at the tail, so the oldest are drawn first and the youngest are dropped when
        // space runs out.
        if (walk.used + n > kEffectVertexBudget) return;
        effectsRecord(walk, instance.forwardOffset, walk.node(p), placement);
        effectsBuild(walk, instance.forwardOffset, walk.node(p), placement);
    }
}

// The first child picks the draw state for the whole group. This works because addNodeRun groups
// only rows for which sameRun found a shared state. The group must have a child, which the caller
// checks.
void effectsDrawGroup(EffectsWalk& walk, const EffectInstance& instance, const EffectNode& group) {
    const EffectNode& first = walk.node(group.firstChild);
    if (first.type == kEffectNodeObject) {
        if (walk.world.objectOf(first) == nullptr) return;
        effectsBeginBatch(walk, walk.world.batchState(first.target));
        for (int32_t c = group.firstChild; c != kEffectNone; c = walk.node(c).next) {
            const EffectObjectInfo* object = walk.world.objectOf(walk.node(c));
            // Each child has its own frame window, so some may be drawn while others wait, all
            // within a single vertex run.
            if (object != nullptr && activeAt(walk.node(c), instance.frame))
                effectsDrawObject(walk, instance, walk.node(c), object->vertexCount);
        }
        effectsEndBatch(walk);
    } else if (first.type == kEffectNodeEmitter) {
        const EffectEmitterInfo* firstEmitter = walk.world.emitterOf(first);
        if (firstEmitter == nullptr) return;
        effectsBeginBatch(walk, walk.world.batchState(static_cast<int32_t>(firstEmitter->particleObject)));
        for (int32_t c = group.firstChild; c != kEffectNone; c = walk.node(c).next) {
            const EffectEmitterInfo* emitter = walk.world.emitterOf(walk.node(c));
            // No test of the emitter's frame window here: particles already born go on being drawn
            // after their emitter has gone quiet.
            if (emitter != nullptr) effectsDrawParticles(walk, instance, walk.node(c), *emitter);
        }
        effectsEndBatch(walk);
    }
}

// What the instance shows at its current frame, node by node.
void effectsDrawInstance(EffectsWalk& walk, const EffectInstance& instance) {
    // Roots are drawn in list order, which is the order of the effect's sequence rows.
    for (int32_t n = instance.roots; n != kEffectNone; n = walk.node(n).next) {
        const EffectNode& top = walk.node(n);
        if (top.type == kEffectNodeObject) {
            const EffectObjectInfo* object = walk.world.objectOf(top);
            if (object == nullptr) continue;
            // The state goes out even if the object is not active at this frame; in that case a
            // state change is recorded with no run behind it.
            effectsBeginBatch(walk, walk.world.batchState(top.target));
            if (activeAt(top, instance.frame)) effectsDrawObject(walk, instance, top, object->vertexCount);
            effectsEndBatch(walk);
        } else if (top.type == kEffectNodeGroup && top.firstChild != kEffectNone) {
            // effectsDrawGroup reads the first child without a test, so a group left empty when
            // the node pool ran out must be stopped here.
            effectsDrawGroup(walk, instance, top);
        } else if (top.type == kEffectNodeEmitter && top.childCount > 0) {
            const EffectEmitterInfo* emitter = walk.world.emitterOf(top);
            if (emitter == nullptr) continue;
            effectsBeginBatch(walk, walk.world.batchState(static_cast<int32_t>(emitter->particleObject)));
            effectsDrawParticles(walk, instance, top, *emitter);
            effectsEndBatch(walk);
        }
    }
}

// The clip matrix comes in separately because the tick uses the camera's own projection while the
// drawn frame passes a 4x3 one.
EffectViewParams viewParams(const CameraMatrices& camera, const Mat4& clip) {
    EffectViewParams params;
    params.view = camera.view;
    params.clip = clip;
    params.viewportX = camera.viewportX;
    params.viewportY = camera.viewportY;
    params.viewportWidth = camera.viewportWidth;
    params.viewportHeight = camera.viewportHeight;
    params.fadeNear = camera.fadeNear;
    params.fadeFar = camera.fadeFar;
    return params;
}

// One row of the instance's loop rows, or of its override.
struct LoopRow {
    int32_t at = 0;
    int32_t to = 0;
    int32_t repeat = 0;
};

void logInstances(const EffectsWorld& world, const CameraMatrices& camera) {
    Mat4 eye = alchemy::kMat4Identity;
    // The inverse of the view is the camera's placement in the world, so elements 12 to 14 hold
    // the camera position.
    alchemy::mat4InverseConsole(eye, camera.view);
    for (int32_t i = world.liveHead; i != kEffectNone; i = world.instances[static_cast<size_t>(i)].next) {
        const EffectInstance& instance = world.instances[static_cast<size_t>(i)];
        char line[256];
        std::snprintf(
            line, sizeof(line), "exi: id %d effect %d pos (%.1f, %.1f, %.1f) time %d camera (%.0f, %.0f, %.0f)",
            instance.id, instance.effect, static_cast<double>(instance.placement[12]),
            static_cast<double>(instance.placement[13]), static_cast<double>(instance.placement[14]), instance.frame,
            static_cast<double>(eye[12]), static_cast<double>(eye[13]), static_cast<double>(eye[14]));
        logLine(line);
    }
}

}  // namespace

// Steps a linear congruential generator that wraps at 32 bits and returns its low 16 bits as a
// fraction. A state of 0 becomes 1 and gives 1/65536; the largest result is 65535/65536, so 1 is
// not reached. The state is shared by all emitters: adding, dropping or reordering a draw changes
// every later one.
float EffectsWorld::randomDraw() {
    random = random * kRandomMultiplier + 1u;
    return static_cast<float>(random & 0xffffu) * effectsRandScale;
}

ExiBatchState EffectsWorld::batchState(int32_t objectIndex) const {
    ExiBatchState state;
    // A bad index gives the default state with object index -1, which a fresh walk takes as
    // already sent.
    if (objectIndex < 0 || static_cast<size_t>(objectIndex) >= records.objects.size()) return state;
    const EffectObjectInfo& o = records.objects[static_cast<size_t>(objectIndex)];
    state.objectIndex = objectIndex;
    state.depthTest = o.depthTest;
    state.depthWrite = o.depthWrite;
    state.blend = o.blend;
    state.untextured = o.untextured;
    // An untextured object loses its own texture source here, so the sink need not combine the two
    // fields.
    state.textureSource = o.untextured ? static_cast<int32_t>(ExiTextureSource::None) : o.textureSource;
    state.uMin = o.uMin;
    state.uMax = o.uMax;
    state.vMin = o.vMin;
    state.vMax = o.vMax;
    state.triangleList = o.primitive == 1;
    state.vertexCount = o.vertexCount;
    return state;
}

// Draws each instance at its current frame before stepping it, so a new effect shows its first
// frame. Without live instances or loaded tables nothing is touched, not even the camera.
void EffectsWorld::stepAll(const CameraMatrices& cameraMatrices, ExiBatchSink* sink, EffectBatchList* list) {
    if (liveHead == kEffectNone || !loaded || tables.objects.empty()) return;
    Mat4 inverse;
    // A view that cannot be inverted leaves the camera matrix of the last good call in place.
    if (alchemy::mat4InverseConsole(inverse, cameraMatrices.view)) camera = inverse;
    const EffectViewParams params = viewParams(cameraMatrices, cameraMatrices.projection);
    EffectsWalk walk(*this, params, sink, list);
    for (int32_t i = liveHead; i != kEffectNone;) {
        EffectInstance& instance = instances[static_cast<size_t>(i)];
        const int32_t next = instance.next;  // taken before a release
        effectsDrawInstance(walk, instance);
        if (!stepInstance(instance)) releaseInstance(i);
        i = next;
    }
}

// Advances one tick and returns false when the instance is to be released. While paused, the
// nodes, the frame and the particle count stay as they are, but the loop test and the end test
// below still run.
bool EffectsWorld::stepInstance(EffectInstance& instance) {
    if ((flags & kPaused) == 0) {
        // Nodes are stepped before the frame moves, so they see the frame that has just been
        // drawn.
        instance.liveParticles = stepNodes(instance, instance.roots);
        // 64-bit: a caller's speed may be any 16.16 value.
        const int64_t sum = int64_t{instance.fraction} + instance.speed;
        instance.prevFrame = instance.frame;
        instance.frame = static_cast<int32_t>(int64_t{instance.frame} + (sum >> 16));
        instance.fraction = static_cast<int32_t>(sum & 0xffff);
    }

    const EffectInfo& info = records.effects[static_cast<size_t>(instance.effect)];
    LoopRow row;
    bool hasRow = false;
    if (instance.overrideOn) {
        // The override stands in for row 0. Once loopRow has moved past it, no row applies, and
        // the effect's own rows stay unused while the override is on.
        if (instance.loopRow <= 0) {
            row = {instance.overrideAt, instance.overrideTo, instance.overrideRepeat};
            hasRow = true;
        }
    } else if (instance.loopRow < info.loopRowCount) {
        const data::ExiLoopRow& r = tables.rsqs[info.firstLoopRow + static_cast<uint32_t>(instance.loopRow)];
        row = {r.atFrame(), r.toFrame(), r.repeatCount()};
        hasRow = true;
    }
    // Tests for crossing the row's frame, not for landing on it, so a fast instance cannot step
    // over its loop. With at 30, to 10 and repeat 2, the first two crossings return to frame 10
    // and the third plays on, so that stretch is seen three times.
    if (hasRow && instance.prevFrame < row.at && instance.frame >= row.at) {
        if (row.repeat < 0) {
            instance.frame = row.to;
            ++instance.loopCount;
        } else if (instance.loopCount < row.repeat) {
            instance.frame = row.to;
            // A backward jump stays on its row to be crossed again. A forward one is taken once
            // and moves to the next row, whatever its repeat count.
            if (row.to < row.at) {
                ++instance.loopCount;
            } else {
                ++instance.loopRow;
                instance.loopCount = 0;
            }
        } else {
            ++instance.loopRow;
            instance.loopCount = 0;
        }
    }
    // The end frame itself is still shown. After it the instance lives on until its last particle
    // is gone, since releasing it would take the particles along.
    return instance.frame <= info.endFrame || instance.liveParticles != 0;
}

// Steps a sibling list, going down into groups, and returns the number of live particles found.
// stepInstance uses that sum to decide whether the instance may end.
int32_t EffectsWorld::stepNodes(EffectInstance& instance, int32_t firstNode) {
    int32_t live = 0;
    for (int32_t n = firstNode; n != kEffectNone; n = nodes[static_cast<size_t>(n)].next) {
        EffectNode& node = nodes[static_cast<size_t>(n)];
        if (node.type == kEffectNodeGroup) {
            live += stepNodes(instance, node.firstChild);
            continue;
        }
        const bool active = activeAt(node, instance.frame);
        // Computed from the frame instead of summed up, so a loop jump or setFrame puts the time
        // right by itself. With start 10 and step 0.1, frame 10 gives 0.1 and frame 19 gives 1.0.
        if (active) node.time = (static_cast<float>(instance.frame) + 1.0f - node.start) * node.step;
        if (node.type != kEffectNodeEmitter) continue;
        const EffectEmitterInfo* emitter = emitterOf(node);
        if (active && emitter != nullptr) {
            // The rate may be below one particle per tick; the fractions add up here until
            // emitParticles has at least one to spawn.
            node.emission += evalTrack(node.time, tables.emitters[static_cast<size_t>(node.target)].tracks[kEmitRate]);
            emitParticles(n, node.time, instance.placement);
        }
        // Age the particles; those past their life go back to the pool.
        int32_t prev = kEffectNone;
        for (int32_t p = node.firstChild; p != kEffectNone;) {
            EffectNode& particle = nodes[static_cast<size_t>(p)];
            const int32_t next = particle.next;
            // Tested before the step is added, and particles born this tick are aged too. With end
            // 1 and step 0.25, a particle takes five steps, to 1.25, and is freed on the sixth
            // tick.
            if (particle.time <= particle.end) {
                particle.time += particle.step;
                prev = p;
            } else {
                if (prev == kEffectNone)
                    node.firstChild = next;
                else
                    nodes[static_cast<size_t>(prev)].next = next;
                // Without this the next appendChild would link its particle behind a freed node.
                // If the list is now empty, lastChild becomes kEffectNone and the next child
                // starts a new list.
                if (node.lastChild == p) node.lastChild = prev;
                --node.childCount;
                particle.next = kEffectNone;
                particle.inUse = 0;
                freeNodes[static_cast<size_t>(freeNodeTop++)] = static_cast<int16_t>(p);
            }
            p = next;
        }
        // Counted for inactive emitters as well, so particles outlasting their emitter keep the
        // instance alive.
        live += node.childCount;
    }
    return live;
}

// Spawns this tick's particles for one emitter node, whose target must be a valid emitter. Each
// particle is a pool node appended to the emitter, with its matrix and life fixed at birth.
void EffectsWorld::emitParticles(int32_t emitterNode, float time, const Mat4& placement) {
    EffectNode& node = nodes[static_cast<size_t>(emitterNode)];
    const EffectEmitterInfo& e = records.emitters[static_cast<size_t>(node.target)];
    const data::ExiEmitter& record = tables.emitters[static_cast<size_t>(node.target)];
    const float spread = e.sizeMax - e.sizeMin;

    float n = (randomDraw() - 0.5f) * e.rateJitter + node.emission;
    // Below one nothing is spawned and the stored emission is left whole, to grow on the next
    // tick.
    if (n < 1.0f) return;
    // Only the fraction stays stored. For n = 2.3 that is 0.3, while the loop below spawns two
    // particles for certain and a third if a draw falls below 0.3.
    node.emission = n - std::trunc(n);

    std::array<float, data::kExiTrackCount> v;
    // The tracks are read once, at the emitter's time, and shared by all particles born in this
    // call. They differ only through the random draws.
    for (size_t k = 0; k < v.size(); ++k) v[k] = evalTrack(time, record.tracks[k]);
    Mat4 r;
    alchemy::mat4RotationTable(
        r, {v[kEmitRotateX] * kEmitTwoPi, v[kEmitRotateX + 1] * kEmitTwoPi, v[kEmitRotateX + 2] * kEmitTwoPi});
    Mat4 emitterMatrix;
    alchemy::mat4Scale(emitterMatrix, {v[kEmitScaleX], v[kEmitScaleX + 1], v[kEmitScaleX + 2]});
    alchemy::mat4Multiply(emitterMatrix, emitterMatrix, r);
    // Set after the product of scale and turn, so that the offset is neither scaled nor turned.
    alchemy::mat4SetTranslation(emitterMatrix, {v[kEmitOffsetX], v[kEmitOffsetX + 1], v[kEmitOffsetX + 2]});
    const EffectObjectInfo& particleObject = records.objects[e.particleObject];

    Vec3 d;  // the spawn offset; an unknown shape keeps the previous particle's
    while (n > 0.0f) {
        if (n >= 1.0f) {
            n -= 1.0f;
        } else {
            if (n <= randomDraw()) return;
            n = 0.0f;
        }
        const int32_t p = allocNode();
        // With the pool empty the rest of this tick's particles are dropped, not owed to a later
        // tick.
        if (p == kEffectNone) return;
        // Linked before it is filled in. Nothing after this point may leave the loop body early,
        // or a half-made node would stay in the list.
        appendChild(emitterNode, p);

        // One jitter value is added to all three axes.
        const float j = (randomDraw() - 0.5f) * e.scaleJitter;
        Mat4 s;
        alchemy::mat4Scale(
            s, {v[kEmitParticleScaleX] + j, v[kEmitParticleScaleX + 1] + j, v[kEmitParticleScaleX + 2] + j});
        switch (static_cast<EmitterShape>(e.shape)) {
            case EmitterShape::Point: d = {}; break;
            case EmitterShape::Box: {
                // Spread is a half extent: with spread 3 each axis falls between -3 and 3.
                const float x = (randomDraw() - 0.5f) * 2.0f * spread;
                const float y = (randomDraw() - 0.5f) * 2.0f * spread;
                const float z = (randomDraw() - 0.5f) * 2.0f * spread;
                d = {x, y, z};
                break;
            }
            case EmitterShape::Sphere: {
                // The radius is drawn evenly along its length, so particles crowd towards the
                // centre instead of filling the ball evenly.
                const float radius = randomDraw() * spread;
                const float x = randomDraw() - 0.5f;
                const float y = randomDraw() - 0.5f;
                const float z = randomDraw() - 0.5f;
                const Vec3 u = normalisedEmit({x, y, z});
                d = {u.x * radius, u.y * radius, u.z * radius};
                break;
            }
            case EmitterShape::Ring: {
                const float x = randomDraw() - 0.5f;
                const float z = randomDraw() - 0.5f;
                // A unit circle in the XZ plane. The spread plays no part; the emitter's scale
                // gives the ring its size.
                d = normalisedEmit({x, 0.0f, z});
                break;
            }
            default: break;
        }

        const float a = randomDraw();
        Mat4 g = alchemy::kMat4Identity;
        if (e.directionMode == 0) {
            // Angles are in turns. An angle jitter of 0.5 swings the azimuth by up to a quarter
            // turn, 90 degrees, either way. The particle is then tilted about the horizontal axis
            // that this azimuth gives.
            const float azimuth = ((a - 0.5f) * e.angleJitter + v[kEmitAzimuth]) * kEmitTwoPi;
            const Vec3 axis{alchemy::tableCos(azimuth), 0.0f, -alchemy::tableSin(azimuth)};
            const float tilt = ((randomDraw() - 0.5f) * e.angleJitter + v[kEmitTilt]) * kEmitTwoPi;
            alchemy::mat4FromAxisAngle(g, tilt, axis);
        } else {
            Vec3 reference;
            Vec3 axis;
            // Direction from the spawn offset: the turn goes about the axis perpendicular to the Y
            // axis and the offset, by the angle between them. An offset reaching 1 in Y is
            // measured against Z instead, as it may lie along Y and give no axis.
            if (std::fabs(d.y) < 1.0f) {
                reference = {0.0f, 1.0f, 0.0f};
                axis = alchemy::vec3Cross(reference, d);
            } else {
                reference = {0.0f, 0.0f, 1.0f};
                axis = alchemy::vec3Cross(d, reference);
            }
            axis = normalisedEmit(axis);
            const float dot = d.x * reference.x + d.y * reference.y + d.z * reference.z;
            const float angle = alchemy::tableAcos(dot) + 2.0f * (a - 0.5f) * e.angleJitter * kPi;
            // A spawn offset along the reference gives no axis: the particle keeps the identity turn.
            if (axis.x != 0.0f || axis.y != 0.0f || axis.z != 0.0f) alchemy::mat4FromAxisAngle(g, angle, axis);
        }
        // The order matters: particle scale, own turn, emitter turn, spawn point, node matrix and
        // then, for emitters that are not local, the instance placement.
        alchemy::mat4Multiply(g, s, g);
        alchemy::mat4TransformPointConsole(d, d, emitterMatrix);  // also what an unknown shape takes next
        alchemy::mat4Multiply(g, g, r);
        alchemy::mat4SetTranslation(g, d);
        alchemy::mat4Multiply(g, g, node.local);
        // Must agree with effectsDrawParticles, which passes no placement for these particles.
        // Otherwise the placement would count twice or not at all.
        if (e.localFlag == 0) alchemy::mat4Multiply(g, g, placement);  // stays where it was born

        float life = (randomDraw() - 0.5f) * e.lifeJitter + v[kEmitLifeScale];
        // Jitter may push the life to zero or below. The sign is dropped and zero becomes 1, so
        // the step 1 / life stays finite and positive.
        if (life < 0.0f) life = -life;
        if (life == 0.0f) life = 1.0f;

        EffectNode& particle = nodes[static_cast<size_t>(p)];
        particle.local = g;
        // A particle is an ordinary object node, which lets it be recorded and built by the same
        // code as an object.
        particle.type = kEffectNodeObject;
        particle.target = static_cast<int32_t>(e.particleObject);
        particle.start = 0.0f;
        particle.end = static_cast<float>(particleObject.life);
        particle.time = 0.0f;
        particle.step = 1.0f / life;
        particle.emission = 0.0f;
    }
}

// Rebuilds the recorded items for the given view without stepping anything, so one tick's list can
// be drawn for several frames. It fills the same vertex array as the tick's walk, from the start.
void EffectsWorld::replay(const EffectViewParams& params, const EffectBatchList& list, ExiBatchSink& sink) {
    if (!loaded || tables.objects.empty()) return;
    Mat4 inverse;
    if (alchemy::mat4InverseConsole(inverse, params.view)) camera = inverse;
    int32_t used = 0;
    for (const EffectBatch& batch : list.batches) {
        if (batch.kind == EffectBatchKind::StateChange) {
            sink.beginBatch(batch.state);
            continue;
        }
        const int32_t n = batch.state.vertexCount;
        const int32_t first = used;
        for (int32_t i = 0; i < batch.itemCount; ++i) {
            // Ends this run only; a later batch with fewer vertices per object may still fit.
            if (n <= 0 || used + n > kEffectVertexBudget) break;
            const EffectDrawItem& item = list.items[static_cast<size_t>(batch.firstItem + i)];
            const Mat4* placement = item.hasPlacement ? &item.placement : nullptr;
            // An object that builds nothing takes no space, so the run stays contiguous for the
            // single draw call below.
            if (buildObjectVertices(item.forwardOffset, params, item.node, placement,
                                    &vertices[static_cast<size_t>(used)], n))
                used += n;
        }
        if (used > first) sink.drawVertices(batch.state, &vertices[static_cast<size_t>(first)], used - first);
    }
}

void effectsUpdate(const CameraMatrices& camera) {
    EffectsWorld& world = effectsWorld();
    // Cleared before stepAll, which may return without recording; the last tick's effects would
    // otherwise be drawn again.
    world.batchList.clear();
    EffectsLogState& log = world.log;
    if (!log.read) {
        log.read = true;
        const char* value = std::getenv("ZIMBREL_EXI_LOG");
        log.on = value != nullptr && value[0] == '1';
    }
    if (log.on) {
        // Logs on the first update and on every 30th after it.
        if (log.count % kLogEvery == 0) logInstances(world, camera);
        ++log.count;
    }
    // No sink: the tick only records, and drawing is left to effectsRender.
    world.stepAll(camera, nullptr, &world.batchList);
}

void effectsClearBatches() { effectsWorld().batchList.clear(); }

void effectsRender(const CameraMatrices& camera, const Mat4& projection4x3) {
    EffectsRenderer& renderer = effectsRenderer();
    EffectsWorld& world = effectsWorld();
    // Returns before any graphics state is touched, so there is nothing to put back.
    if (renderer.program == 0 || world.batchList.empty()) return;
    renderer.beginPass(camera.view, camera.projection);
    world.replay(viewParams(camera, projection4x3), world.batchList, renderer);
    // The batches set their own blend and depth state, so the state that later rlgl drawing
    // expects is put back here. Blend mode 0 is rlgl's alpha blending.
    rlDisableVertexArray();
    rlDisableTexture();
    rlDisableShader();
    rlEnableColorBlend();
    rlSetBlendMode(0);
    rlEnableDepthTest();
    rlEnableDepthMask();
    rlEnableBackfaceCulling();
}

}  // namespace zimbrel::game
