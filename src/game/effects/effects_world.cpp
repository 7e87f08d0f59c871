/*
 * Keeps the running effects in two fixed pools, instances and nodes, each with a stack of free
 * indices. Starting an effect takes an instance, links it at the tail of the live list and turns
 * the effect's sequence rows into a list of nodes, with neighbouring rows that share a draw state
 * gathered under a group. Callers hold an id, not a pointer, and each steering call looks it up in
 * the live list, so an id whose instance has ended is simply not found. Live instances index the
 * loaded tables, so they must be released before the tables are replaced.
 */
#include "game/effects/effects_world.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "alchemy/table_trig.h"
#include "base_folders.h"
#include "file_status.h"
#include "path_text.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

using alchemy::Mat4;
using alchemy::Vec3;

constexpr uint16_t kLoopAtEndBit = 0x8000;  // a setLoop atFrame with this bit means the effect's end
// Any frame from 9999 up counts as stopped for purgeStopped.
constexpr int32_t kStoppedAbove = 9998;

// Applied to positions given by callers, so the stored placement holds the raised point.
Vec3 raised(const Vec3& p) { return {p.x, p.y + kEffectRaise, p.z}; }

}  // namespace

EffectBatchList::EffectBatchList() {
    // A walk records each node at most once, in a state change and a vertex run at most.
    items.reserve(kEffectNodeCount);
    batches.reserve(2 * kEffectNodeCount);
}

// Clearing a vector keeps its capacity, so refilling the list each tick needs no new memory within
// the reserve.
void EffectBatchList::clear() {
    batches.clear();
    items.clear();
}

// The free stacks are filled in descending order, so the first one taken is slot 0, then slot 1
// and so on.
EffectsWorld::EffectsWorld() {
    for (int32_t i = 0; i < kEffectNodeCount; ++i)
        freeNodes[static_cast<size_t>(i)] = static_cast<int16_t>(kEffectNodeCount - 1 - i);
    freeNodeTop = kEffectNodeCount;
    for (int32_t i = 0; i < kEffectInstanceCount; ++i)
        freeInstances[static_cast<size_t>(i)] = static_cast<int16_t>(kEffectInstanceCount - 1 - i);
    freeInstanceTop = kEffectInstanceCount;
}

// ---------------------------------------------------------------------------
// Pools

int32_t EffectsWorld::allocNode() {
    // An empty pool is an expected outcome, not an error: callers must test for kEffectNone and do
    // without the node.
    if (freeNodeTop == 0) return kEffectNone;
    const int32_t index = freeNodes[static_cast<size_t>(--freeNodeTop)];
    // The reset wipes links left from the slot's last use; releaseNodeTree does not clear them.
    nodes[static_cast<size_t>(index)] = EffectNode{};
    nodes[static_cast<size_t>(index)].inUse = 1;
    return index;
}

// Frees a node, its later siblings and everything below them. Siblings are handled by the loop and
// only children by recursion, so a long particle list does not deepen the stack.
void EffectsWorld::releaseNodeTree(int32_t node) {
    while (node != kEffectNone) {
        EffectNode& n = nodes[static_cast<size_t>(node)];
        const int32_t next = n.next;
        releaseNodeTree(n.firstChild);  // depth first; particles and rows are one level deep
        n.inUse = 0;
        freeNodes[static_cast<size_t>(freeNodeTop++)] = static_cast<int16_t>(node);
        node = next;
    }
}

void EffectsWorld::releaseInstance(int32_t index) {
    EffectInstance& instance = instances[static_cast<size_t>(index)];
    // A second release would put the same slot on the free stack twice, and two effects would
    // later share it.
    if (!instance.inUse) return;
    releaseNodeTree(instance.roots);
    instance.roots = kEffectNone;
    // Unlinks from the live list. A missing neighbour means the instance was the head or the tail,
    // so that end moves instead.
    if (instance.prev != kEffectNone)
        instances[static_cast<size_t>(instance.prev)].next = instance.next;
    else
        liveHead = instance.next;
    if (instance.next != kEffectNone)
        instances[static_cast<size_t>(instance.next)].prev = instance.prev;
    else
        liveTail = instance.prev;
    instance.prev = instance.next = kEffectNone;
    instance.effect = -1;
    instance.overrideOn = 0;
    instance.inUse = 0;
    freeInstances[static_cast<size_t>(freeInstanceTop++)] = static_cast<int16_t>(index);
}

int32_t EffectsWorld::liveCount() const { return kEffectInstanceCount - freeInstanceTop; }

// There is no tail index for roots, so the list is walked to its end. Order is kept because it is
// the drawing order.
void EffectsWorld::appendRoot(EffectInstance& instance, int32_t node) {
    if (instance.roots == kEffectNone) {
        instance.roots = node;
        return;
    }
    int32_t last = instance.roots;
    while (nodes[static_cast<size_t>(last)].next != kEffectNone) last = nodes[static_cast<size_t>(last)].next;
    nodes[static_cast<size_t>(last)].next = node;
}

// Appends in constant time through lastChild. The child must be fresh from allocNode: a leftover
// next link would pull foreign nodes into the list.
void EffectsWorld::appendChild(int32_t parent, int32_t child) {
    EffectNode& p = nodes[static_cast<size_t>(parent)];
    if (p.lastChild == kEffectNone)
        p.firstChild = child;
    else
        nodes[static_cast<size_t>(p.lastChild)].next = child;
    p.lastChild = child;
    ++p.childCount;
}

// Returns null for a target outside the object table. The target is a bare index, so the caller
// must know from the node's type that it names an object and not an emitter.
const EffectObjectInfo* EffectsWorld::objectOf(const EffectNode& node) const {
    if (node.target < 0 || static_cast<size_t>(node.target) >= records.objects.size()) return nullptr;
    return &records.objects[static_cast<size_t>(node.target)];
}

const EffectEmitterInfo* EffectsWorld::emitterOf(const EffectNode& node) const {
    if (node.target < 0 || static_cast<size_t>(node.target) >= records.emitters.size()) return nullptr;
    return &records.emitters[static_cast<size_t>(node.target)];
}

// ---------------------------------------------------------------------------
// Starting

namespace {

// The kind byte of the record a sequence row names (checked by the reader).
uint8_t rowKind(const EffectRecords& r, const EffectSequenceInfo& row) {
    return row.targetIsEmitter ? r.emitters[row.target].kind : r.objects[row.target].kind;
}

// Two neighbouring rows share one draw state: the same kind of record, and
// then the same particle object or object (kind non-zero) or the same target.
bool sameRun(const EffectRecords& r, const EffectSequenceInfo& a, const EffectSequenceInfo& b) {
    const uint8_t kind = rowKind(r, a);
    if (kind != rowKind(r, b)) return false;
    // Kind 0 needs the very same target. For other kinds two different emitters still match if
    // they spawn the same object: emitters 3 and 7 that both spawn object 12 form one run.
    if (kind == 0) return a.targetIsEmitter == b.targetIsEmitter && a.target == b.target;
    if (a.targetIsEmitter && b.targetIsEmitter)
        return r.emitters[a.target].particleObject == r.emitters[b.target].particleObject;
    return !a.targetIsEmitter && !b.targetIsEmitter && a.target == b.target;
}

}  // namespace

int32_t EffectsWorld::makeSequenceNode(uint32_t sequence) {
    const int32_t index = allocNode();
    if (index == kEffectNone) return kEffectNone;
    const EffectSequenceInfo& row = records.sequences[sequence];
    EffectNode& node = nodes[static_cast<size_t>(index)];
    node.local = row.placement;
    node.targetIsEmitter = row.targetIsEmitter ? 1 : 0;
    node.target = row.target;
    node.start = static_cast<float>(row.startFrame);
    // The end is inclusive when tested by activeAt: start 10 and length 20 give frames 10 to 30.
    node.end = node.start + static_cast<float>(row.length);
    node.time = 0.0f;
    node.step = row.rate;
    node.type = rowKind(records, row) != 0 ? kEffectNodeEmitter : kEffectNodeObject;
    return index;
}

// Turns a run of rows into one root: a single row becomes the root itself, a longer run gets a
// group node above its rows.
void EffectsWorld::addNodeRun(EffectInstance& instance, uint32_t firstRow, uint32_t count) {
    if (count == 1) {
        const int32_t node = makeSequenceNode(firstRow);
        if (node != kEffectNone) appendRoot(instance, node);
        return;
    }
    const int32_t group = allocNode();
    if (group == kEffectNone) return;
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t child = makeSequenceNode(firstRow + i);
        // Rows that find the pool empty are left out. The group is still added, perhaps without
        // children, which the drawing code allows for.
        if (child != kEffectNone) appendChild(group, child);
    }
    appendRoot(instance, group);
}

// Returns the new id, or 0 if the effect is unknown, has no rows or finds no free instance.
// Running out of nodes does not fail the start; the effect then has fewer parts.
int32_t EffectsWorld::start(int32_t effect) {
    if (effect < 0 || !loaded || static_cast<size_t>(effect) >= records.effects.size()) return 0;
    const EffectInfo& info = records.effects[static_cast<size_t>(effect)];
    if (info.sequenceCount == 0 || freeInstanceTop == 0) return 0;

    const int32_t index = freeInstances[static_cast<size_t>(--freeInstanceTop)];
    EffectInstance& instance = instances[static_cast<size_t>(index)];
    instance = EffectInstance{};
    instance.inUse = 1;
    // Ids run on through the negative range; 0 is never handed out.
    if (lastId == -1) {
        lastId = 1;
    } else {
        // Added as unsigned, since signed overflow is undefined: after 0x7fffffff comes the lowest
        // negative id, and counting goes on up to -1.
        lastId = static_cast<int32_t>(static_cast<uint32_t>(lastId) + 1u);
    }
    instance.id = lastId;

    // Joins at the tail, so instances are drawn and stepped in the order they were started.
    instance.prev = liveTail;
    if (liveTail != kEffectNone)
        instances[static_cast<size_t>(liveTail)].next = index;
    else
        liveHead = index;
    liveTail = index;
    instance.effect = effect;

    const int32_t rows = info.sequenceCount;
    int32_t runStart = 0;
    // Runs one step past the last row so that the final run is closed too. Rows with states A A B
    // A give three runs: a group of two, then two single nodes. Equal rows that are not neighbours
    // stay apart, which keeps the drawing order.
    for (int32_t i = 1; i <= rows; ++i) {
        const bool closes = i == rows || !sameRun(records, records.sequences[info.firstSequence + i - 1],
                                                  records.sequences[info.firstSequence + i]);
        if (!closes) continue;
        addNodeRun(instance, info.firstSequence + static_cast<uint32_t>(runStart), static_cast<uint32_t>(i - runStart));
        runStart = i;
    }
    return instance.id;
}

// Starts an effect and places it: scale first, then rotation, then position. Scale and rotation
// are also stored by themselves, because rebuildMatrix works from them later. A null position
// means the origin, raised like any other.
int32_t EffectsWorld::spawn(float forwardOffset, int32_t effect, const Vec3* position, const Vec3* rotationDegrees,
                            const Vec3* scale) {
    const int32_t id = start(effect);
    if (id == 0) return 0;
    // Cannot be null here: start has just linked this id into the live list.
    EffectInstance& instance = *findInstance(id);
    if (scale != nullptr) {
        alchemy::mat4Scale(instance.placement, *scale);
        instance.scale = {scale->x, scale->y, scale->z, 1.0f};
    } else {
        alchemy::mat4Identity(instance.placement);
    }
    if (rotationDegrees != nullptr) {
        Mat4 rotation;
        alchemy::mat4RotationTableDegrees(rotation, *rotationDegrees);
        alchemy::mat4Multiply(instance.placement, instance.placement, rotation);
        instance.rotation = *rotationDegrees;
    }
    alchemy::mat4SetTranslation(instance.placement, raised(position != nullptr ? *position : Vec3{}));
    instance.forwardOffset = forwardOffset;
    return id;
}

// ---------------------------------------------------------------------------
// Steering

EffectInstance* EffectsWorld::findInstance(int32_t id) {
    return const_cast<EffectInstance*>(static_cast<const EffectsWorld*>(this)->findInstance(id));
}

const EffectInstance* EffectsWorld::findInstance(int32_t id) const {
    // Since start hands out no 0, callers may pass the result of a failed spawn to the steering
    // calls, which then do nothing.
    if (id == 0) return nullptr;
    for (int32_t i = liveHead; i != kEffectNone; i = instances[static_cast<size_t>(i)].next)
        if (instances[static_cast<size_t>(i)].id == id) return &instances[static_cast<size_t>(i)];
    return nullptr;
}

void EffectInstance::rebuildMatrix(bool keepPosition) {
    Vec3 position;
    // Read first, because the scale below overwrites the whole matrix.
    alchemy::mat4GetTranslation(position, placement);
    Mat4 turn;
    alchemy::mat4Scale(placement, {scale[0], scale[1], scale[2]});
    alchemy::mat4RotationTableDegrees(turn, rotation);
    alchemy::mat4Multiply(placement, placement, turn);
    // Without keepPosition the caller must set the translation itself, as setPose does.
    if (keepPosition) alchemy::mat4SetTranslation(placement, position);
}

// Ends an effect softly: it jumps to the stopped frame, and the override replaces the effect's own
// loop rows, which could send it back. Particles still alive can age out before the instance is
// released; kill removes them at once.
void EffectsWorld::stop(int32_t id) {
    EffectInstance* instance = findInstance(id);
    if (instance == nullptr) return;
    instance->overrideAt = static_cast<uint16_t>(records.effects[static_cast<size_t>(instance->effect)].endFrame);
    instance->overrideTo = 0;
    instance->overrideRepeat = 0;
    instance->overrideOn = 1;
    instance->frame = instance->prevFrame = kEffectStoppedFrame;
}

void EffectsWorld::kill(int32_t id) {
    if (EffectInstance* instance = findInstance(id)) releaseInstance(static_cast<int32_t>(instance - instances.data()));
}

// Each release moves liveHead on, so the loop ends with an empty list.
void EffectsWorld::killAll() {
    while (liveHead != kEffectNone) releaseInstance(liveHead);
}

// Frees stopped instances without waiting for their particles.
void EffectsWorld::purgeStopped() {
    for (int32_t i = liveHead; i != kEffectNone;) {
        const int32_t next = instances[static_cast<size_t>(i)].next;
        if (instances[static_cast<size_t>(i)].frame > kStoppedAbove) releaseInstance(i);
        i = next;
    }
}

// Replaces the effect's loop rows for this instance; a negative repeat loops without end. An
// atFrame of -1 also has bit 0x8000 set and so means the effect's end. The frames are kept in 16
// bits, and a negative toFrame becomes 0.
bool EffectsWorld::setLoop(int32_t id, int32_t repeat, int32_t atFrame, int32_t toFrame) {
    EffectInstance* instance = findInstance(id);
    if (instance == nullptr) return false;
    instance->overrideOn = 1;
    instance->overrideAt = (atFrame & kLoopAtEndBit) != 0
                               ? static_cast<uint16_t>(records.effects[static_cast<size_t>(instance->effect)].endFrame)
                               : static_cast<uint16_t>(atFrame);
    instance->overrideTo = static_cast<uint16_t>(toFrame < 0 ? 0 : toFrame);
    instance->overrideRepeat = static_cast<int16_t>(repeat);
    return true;
}

bool EffectsWorld::setFrame(int32_t id, int32_t frame) {
    EffectInstance* instance = findInstance(id);
    if (instance == nullptr) return false;
    // Both frames move together, so a jump past a loop row's frame does not count as crossing it.
    instance->frame = instance->prevFrame = frame;
    return true;
}

// The speed is 16.16 fixed point: 0x10000 is one frame per tick, 0x8000 one frame every two ticks.
void EffectsWorld::setSpeed(int32_t id, int32_t speed) {
    if (EffectInstance* instance = findInstance(id)) instance->speed = speed;
}

void EffectsWorld::setPosition(int32_t id, const Vec3& position) {
    if (EffectInstance* instance = findInstance(id)) alchemy::mat4SetTranslation(instance->placement, raised(position));
}

void EffectsWorld::setPose(int32_t id, const Vec3& position, const Vec3& rotationDegrees) {
    EffectInstance* instance = findInstance(id);
    if (instance == nullptr) return;
    instance->rotation = rotationDegrees;
    // The old position need not be kept, as the next line writes the new one.
    instance->rebuildMatrix(false);
    alchemy::mat4SetTranslation(instance->placement, raised(position));
}

void EffectsWorld::setRotation(int32_t id, const Vec3& rotationDegrees) {
    EffectInstance* instance = findInstance(id);
    if (instance == nullptr) return;
    instance->rotation = rotationDegrees;
    instance->rebuildMatrix(true);
}

void EffectsWorld::addRotation(int32_t id, const Vec3& deltaDegrees) {
    EffectInstance* instance = findInstance(id);
    if (instance == nullptr) return;
    instance->rotation.x += deltaDegrees.x;
    instance->rotation.y += deltaDegrees.y;
    instance->rotation.z += deltaDegrees.z;
    instance->rebuildMatrix(true);
}

void EffectsWorld::setScale(int32_t id, float x, float y, float z, float w) {
    EffectInstance* instance = findInstance(id);
    if (instance == nullptr) return;
    // The fourth component is stored, but rebuildMatrix uses just the first three.
    instance->scale = {x, y, z, w};
    instance->rebuildMatrix(true);
}

// Taken as it is, without the raise. The stored scale and rotation do not follow, so a later call
// that rebuilds the matrix keeps this translation and loses the rest.
void EffectsWorld::setMatrix(int32_t id, const Mat4& placement) {
    if (EffectInstance* instance = findInstance(id)) instance->placement = placement;
}

void EffectsWorld::setForwardOffset(int32_t id, float distance) {
    if (EffectInstance* instance = findInstance(id)) instance->forwardOffset = distance;
}

// Pauses the whole world, not one instance. Paused effects are still recorded and drawn.
void EffectsWorld::setPaused(bool on) { flags = on ? (flags | kPaused) : (flags & ~kPaused); }

void EffectsWorld::setInstanceFlag(int32_t id, bool on) {
    if (EffectInstance* instance = findInstance(id))
        instance->flagWord = on ? (instance->flagWord | 1u) : (instance->flagWord & ~1u);
}

// Leaves out untouched if the id is not live. The position includes the raise, so it lies above
// the one passed to setPosition.
void EffectsWorld::instancePosition(int32_t id, Vec3& out) const {
    if (const EffectInstance* instance = findInstance(id)) alchemy::mat4GetTranslation(out, instance->placement);
}

// The latest end frame among the roots, with a group counted as 0, or -1 for an id that is not
// live or has no nodes.
int32_t EffectsWorld::length(int32_t id) const {
    const EffectInstance* instance = findInstance(id);
    if (instance == nullptr || instance->roots == kEffectNone) return -1;
    float longest = 0.0f;
    for (int32_t n = instance->roots; n != kEffectNone; n = nodes[static_cast<size_t>(n)].next) {
        const EffectNode& node = nodes[static_cast<size_t>(n)];
        longest = std::max(longest, node.type == kEffectNodeGroup ? 0.0f : node.end);
    }
    return static_cast<int32_t>(longest);
}

// ---------------------------------------------------------------------------
// Loading

void EffectsWorld::unload() {
    // Must come first: live instances and nodes hold indices into the tables cleared below.
    killAll();
    tables = data::ExiFile{};
    records = EffectRecords{};
    loaded = false;
}

bool EffectsWorld::install(data::DataSpan bytes) {
    // Done before the parse, so rejected data leaves the world empty instead of keeping the old
    // effects.
    unload();
    std::string error;
    std::optional<data::ExiFile> exi = data::readExi(bytes, &error);
    if (!exi) {
        logLine("effects: ZM.EXI parse failed: " + error);
        return false;
    }
    tables = std::move(*exi);
    records = effectRecordsDecode(tables);
    loaded = true;
    return true;
}

// A file that cannot be read returns false before install is called, so whatever the world held
// stays loaded.
bool effectsLoad(EffectsWorld& world) {
    const std::filesystem::path path = assetsDir() / "DATA" / "EXI" / "ZM.EXI";
    std::string reason;
    const std::optional<std::vector<uint8_t>> bytes = readWholeFile(path, &reason);
    if (!bytes) {
        logLine("effects: cannot open " + utf8Text(path) + ": " + reason);
        return false;
    }
    // A file the reader rejects has its own line; the world stays empty and
    // every spawn returns 0.
    world.install(data::DataSpan(*bytes));
    return true;
}

}  // namespace zimbrel::game
