/*
 * Flattens a scene graph into meshes, transforms, animation sequences and switches, then moves and
 * hides those at run time without walking the graph again. build resets its lists, reads a
 * skeleton, and sends each root through walkNode, which takes its GraphWalkState by value so that
 * a node's changes reach only its own subtree. Visited and on-path marks, one per slot, stop
 * repeats and cycles, and spend charges the work to a single allowance shared by the whole build.
 * Afterwards the caller picks a time with evaluateTransformsAt and reads the results through
 * meshWorldMatrix and isMeshVisible.
 */
#include "alchemy/igb_scene.h"

#include "alchemy/igb_file.h"
#include "alchemy/igb_read.h"
#include "alchemy/scene_clock.h"
#include "path_text.h"
#include "platform/log.h"

#include <algorithm>

namespace zimbrel::alchemy {

namespace {

// Real scene graphs are a few dozen levels deep; the limit keeps a crafted chain of
// nested nodes from exhausting the stack.
constexpr int kMaxWalkDepth = 512;

// Blend indices are bytes: no vertex reads a palette entry past the 256th, and every
// node below a palette carries a copy of it.
constexpr size_t kMaxPaletteEntries = 256;

Mat4 mat4Product(const Mat4& a, const Mat4& b) {
    // The inner matrix goes first and the outer second: a node's own matrix is a, what it inherits
    // is b.
    Mat4 out;
    return mat4Multiply(out, a, b);
}

Mat4 translation(const Vec3& t) {
    Mat4 out;
    return mat4Translation(out, t.x, t.y, t.z);
}

bool objectIsA(const IgbObject& object, std::string_view className) {
    return igbClassIsA(object.metaObject, className);
}

}  // namespace

// ---------------------------------------------------------------------------
// Build.

bool IgbScene::build(const IgbFile& file, std::vector<const IgbTextureSet*> textureSets,
                     std::vector<std::string>* warnings) {
    source_ = &file;
    textureSets_ = std::move(textureSets);
    warnings_ = warnings;
    meshes.clear();
    transforms.clear();
    sequences.clear();
    switches.clear();
    visited_.assign(file.slots.size(), 0);
    onPath_.assign(file.slots.size(), 0);
    spent_ = 0;
    allowanceSpent_ = false;

    // The skeleton has to be in place before the walk, because bone select nodes take their
    // matrices from it. Only the first skeleton of the first database that lists one is read.
    for (const IgbObject* database : file.objectsOfClass("igAnimationDatabase")) {
        const auto skeletons = refEntries(ref(*database, "_skeletonList"));
        if (skeletons.empty()) continue;
        readSkeleton(*skeletons.front());
        break;
    }

    // The roots in order: each scene info's graph, then those of its list.
    for (const IgbObject* info : file.objectsOfClass("igSceneInfo")) {
        // A fresh state keeps one root's matrices out of the next, but visited marks and the
        // allowance carry over: a node shared by two roots is built under the first.
        walkNode(ref(*info, "_sceneGraph"), GraphWalkState{});
        walkList(refEntries(ref(*info, "_sceneGraphList")), GraphWalkState{}, "scene graph list of slot", *info);
    }

    // Files without a scene graph: the skins of the animation databases, else every loose geometry.
    if (meshes.empty())
        for (const IgbObject* database : file.objectsOfClass("igAnimationDatabase"))
            walkList(refEntries(ref(*database, "_skinList")), GraphWalkState{}, "skin list of slot", *database);
    if (meshes.empty())
        for (const IgbObject* geometry : file.objectsOfClass("igGeometry"))
            if (!visited_[size_t(geometry->slotIndex)]) walkNode(geometry, GraphWalkState{});

    skinToBind();
    uploadMeshes();
    return true;
}

bool IgbScene::buildSkin(const IgbFile& file, std::string_view skinName,
                         std::vector<const IgbTextureSet*> textureSets, std::vector<std::string>* warnings) {
    const IgbObject* chosen = nullptr;
    for (const IgbObject* database : file.objectsOfClass("igAnimationDatabase")) {
        // source_ may still be unset or point at another file here, so the lookup goes through
        // file and not through ref.
        for (const IgbObject* skin : file.refList(file.objectAt(database->getRef("_skinList"))))
            if (skin->getString("_name") == skinName) {
                chosen = skin;
                break;
            }
        if (chosen) break;
    }
    if (!chosen) return false;
    // Set only for the length of this build; walkActorAppearance then walks it in place of an
    // actor's own skin.
    selectedSkin_ = chosen;
    build(file, std::move(textureSets), warnings);
    selectedSkin_ = nullptr;
    return !meshes.empty();
}

// ---------------------------------------------------------------------------
// The walk.

void IgbScene::walkNode(const IgbObject* node, GraphWalkState state) {
    if (!node || allowanceSpent_) return;
    // A slot of -1 becomes a huge unsigned number and is turned away by the range check.
    const size_t slot = size_t(node->slotIndex);
    if (slot >= visited_.size()) return;
    // Tested before visited_, since a node on the current path is marked in both and a cycle would
    // otherwise be dropped without a warning.
    if (onPath_[slot]) {
        warn("scene graph cycle at slot " + std::to_string(slot) + " skipped");
        return;
    }
    if (visited_[slot]) return;  // shared subgraphs are built once, under the first path
    if (state.depth > kMaxWalkDepth) {
        warn("scene graph deeper than " + std::to_string(kMaxWalkDepth) + " levels at slot " + std::to_string(slot) +
             " skipped");
        return;
    }
    // The walk pays for the state each node carries down: the work of a wide, deep
    // graph is the allowance's too.
    if (!spend(sizeof(GraphWalkState) + sizeof(int32_t) * (state.graphPath.size() + state.blendPalette.size()) +
                   sizeof(SwitchCondition) * state.switchConditions.size(),
               "node at slot " + std::to_string(slot)))
        return;
    visited_[slot] = 1;
    onPath_[slot] = 1;

    if (objectIsA(*node, "igTransform")) enterTransform(*node, state);
    if (objectIsA(*node, "igActor")) {
        Mat4 actorTransform;
        if (igbReadMatrix(*node, "_transform", actorTransform))
            state.current = mat4Product(actorTransform, state.current);
        // Kept apart from current because a bone select further down replaces current and has to
        // start again from the actor.
        state.actorMatrix = state.current;
        state.inActor = true;
    }
    if (objectIsA(*node, "igModelViewMatrixBoneSelect")) {
        const int32_t index = node->getInt("_matrixIndex", -1);
        if (skeleton.valid && index >= 0 && size_t(index) < skeleton.bindMatrices.size()) {
            // Replaces the inherited matrix instead of extending it: bind matrices already include
            // the parent bones, so only the actor's placement is added.
            state.current =
                mat4Product(skeleton.bindMatrices[size_t(index)], state.inActor ? state.actorMatrix : kMat4Identity);
            state.boneSelect = index;
            state.boneSelectMatrix = state.current;
        }
    }
    if (objectIsA(*node, "igBlendMatrixSelect")) {
        state.blendPalette = igbReadIntList(*source_, ref(*node, "_blendMatrixIndices"));
        if (state.blendPalette.size() > kMaxPaletteEntries) state.blendPalette.resize(kMaxPaletteEntries);
        Mat4 skeletonTransform;
        if (igbReadMatrix(*node, "_skeletonTransform", skeletonTransform))
            state.current = mat4Product(skeletonTransform, state.current);
    }
    if (objectIsA(*node, "igAttrSet")) {
        const std::vector<const IgbObject*> attributes = refEntries(ref(*node, "_attributes"));
        if (spend(kListEntryCost * attributes.size(), "attribute list of slot " + std::to_string(slot)))
            for (const IgbObject* attribute : attributes) applyAttribute(*attribute, state, *node);
        if (objectIsA(*node, "igStaticGraph")) walkChild(ref(*node, "_transformGraph"), state);
    }
    walkChildren(*node, state);
    if (objectIsA(*node, "igActor")) walkActorAppearance(*node, state);
    if (objectIsA(*node, "igSkin")) {
        GraphWalkState skinState = state;
        // The skinned graph starts its paths over, so a transform inside it is found by a path
        // relative to the skin, not to the scene root.
        skinState.graphPath.clear();
        ++skinState.depth;
        walkNode(ref(*node, "_skinnedGraph"), std::move(skinState));
    }

    // Cleared on the way out so that only true ancestors count as a cycle; visited_ stays set for
    // the rest of the build.
    onPath_[slot] = 0;
}

void IgbScene::walkChild(const IgbObject* node, const GraphWalkState& state) {
    if (!node) return;
    GraphWalkState child = state;
    ++child.depth;
    walkNode(node, std::move(child));
}

void IgbScene::enterTransform(const IgbObject& node, GraphWalkState& state) {
    Mat4 m;
    // Without a full matrix the node changes nothing, and its children are still walked.
    if (!igbReadMatrix(node, "_m", m)) return;
    const int32_t target = node.getInt("_target", 0);
    const IgbObject* input = ref(node, "_transformInput");
    if (target != 9 && !input) {  // static
        state.current = mat4Product(m, state.current);
        // Below an animated transform, static matrices also pile up in localMatrix, so that
        // meshWorldMatrix can put the moving matrix between them and the parent.
        if (state.animatedTransform >= 0) state.localMatrix = mat4Product(m, state.localMatrix);
        return;
    }

    // A transform that cannot be afforded stays where its matrix puts it.
    if (!spend(sizeof(SceneTransform) + sizeof(int32_t) * state.graphPath.size(),
               "transform at slot " + std::to_string(node.slotIndex))) {
        if (target != 9) state.current = mat4Product(m, state.current);
        return;
    }
    SceneTransform transform;
    transform.node = node.slotIndex;
    transform.target = target;
    transform.staticMatrix = m;
    transform.current = m;
    transform.graphPath = state.graphPath;
    const int index = int(transforms.size());
    if (input) {
        TransformSequence sequence;
        // The sequence is charged by its decoded size, which is known only after decoding. If it
        // fails or cannot be paid for, the transform is still added without it.
        if (!allowanceSpent_ && transformSequenceDecode(sequence, *source_, input, warnings_) &&
            spend(transformSequenceBytes(sequence), "transform sequence at slot " + std::to_string(input->slotIndex))) {
            sequences.push_back(std::move(sequence));
            transform.sequence = int32_t(sequences.size() - 1);
        }
    }
    transforms.push_back(std::move(transform));

    if (target == 9) {  // drives the texture matrix, not the geometry
        state.drawState.textureTransform = index;
    } else {
        state.animatedTransform = index;
        // The chain is split here into what lies above and below the moving matrix. For a mesh
        // under a static s, under this m, under a parent p, current is s * m * p while localMatrix
        // is s and parentMatrix is p, so m can later be swapped for the animated value. An
        // animated transform nested in another takes the outer one's stored matrix into p, and its
        // index replaces the outer's.
        state.parentMatrix = state.current;
        state.localMatrix = kMat4Identity;
        state.current = mat4Product(m, state.current);
    }
}

void IgbScene::walkChildren(const IgbObject& node, const GraphWalkState& state) {
    const IgbObject* childList = ref(node, "_childList");
    const bool isSwitch = objectIsA(node, "igSwitch");
    int32_t switchId = -1;
    if (isSwitch) {
        SceneSwitch sw;
        sw.id = node.slotIndex;
        sw.name = std::string(node.getString("_name"));
        if (const IgbObject* maskObject = ref(node, "_childMask")) {
            const IgbMemoryBlock* block = source_->memoryAt(maskObject->getRef("_data"));
            if (block && block->data.size() >= 4) sw.childMask = data::loadLe32(block->data.data());
        }
        switchId = sw.id;
        switches.push_back(std::move(sw));
    }
    if (!childList) return;
    const std::vector<int32_t> entries = source_->refIndices(childList);
    // Many nodes can share one long list: each walk of it is paid for.
    if (!spend(kListEntryCost * entries.size(), "child list of slot " + std::to_string(node.slotIndex))) return;
    for (size_t k = 0; k < entries.size() && !allowanceSpent_; ++k) {
        const IgbObject* child = source_->objectAt(entries[k]);
        // Skipped entries still use up their number, since k is the list position: if the middle
        // one of three is empty, the others get path steps 0 and 2.
        if (!child) continue;
        GraphWalkState childState = state;
        ++childState.depth;
        childState.graphPath.push_back(int32_t(k));
        // Conditions add up through nested switches, and isMeshVisible requires all of them.
        if (isSwitch) childState.switchConditions.emplace_back(switchId, int32_t(k));
        walkNode(child, std::move(childState));
    }
}

void IgbScene::walkActorAppearance(const IgbObject& actor, const GraphWalkState& state) {
    const IgbObject* appearance = ref(actor, "_appearance");
    if (!appearance) return;
    walkChild(selectedSkin_ ? selectedSkin_ : ref(*appearance, "_skin"), state);
    GraphWalkState child = state;
    ++child.depth;
    walkList(refEntries(ref(*appearance, "_attachedSkins")), child, "attached skins of slot", *appearance);
    walkList(refEntries(ref(*appearance, "_attachedGraphs")), child, "attached graphs of slot", *appearance);
}

void IgbScene::walkList(const std::vector<const IgbObject*>& nodes, const GraphWalkState& state, const char* what,
                        const IgbObject& owner) {
    // Many objects can share one long list: each walk of it is paid for.
    if (!spend(kListEntryCost * nodes.size(), what + (" " + std::to_string(owner.slotIndex)))) return;
    for (const IgbObject* node : nodes) walkNode(node, state);
}

// ---------------------------------------------------------------------------
// Skeleton.

void IgbScene::readSkeleton(const IgbObject& object) {
    // Reset first, so that a refusal below leaves no bones of an earlier skeleton.
    skeleton = SceneSkeleton{};
    skeleton.name = std::string(object.getString("_name"));

    // The joint matrices need no such limit: their count is checked against their block.
    const std::vector<const IgbObject*> infos = refEntries(ref(object, "_boneInfoList"));
    if (infos.size() > kMaxSkeletonBones) {
        warnLimit("skeleton " + skeleton.name + " of " + std::to_string(infos.size()) + " bones refused: more than " +
                  std::to_string(kMaxSkeletonBones));
        return;
    }
    const IgbMemoryBlock* translations = source_->memoryAt(object.getRef("_boneTranslationArray"));
    for (const IgbObject* info : infos) {
        SceneBone bone;
        bone.name = std::string(info->getString("_name"));
        bone.parent = info->getInt("_parentIdx", -1);
        bone.jointIndex = info->getInt("_bmIdx", -1);
        bone.flags = info->getInt("_flags", 0);
        // Translations are three packed floats in bone order: bone 2 takes bytes 24 to 35. A block
        // that ends early leaves the later bones with their default.
        const uint64_t at = uint64_t(skeleton.bones.size()) * 12;
        if (translations && translations->data.size() >= at + 12) {
            const uint8_t* p = translations->data.data() + at;
            bone.translation = {data::loadLeF32(p), data::loadLeF32(p + 4), data::loadLeF32(p + 8)};
        }
        skeleton.bones.push_back(std::move(bone));
    }

    const int32_t jointCount = object.getInt("_jointCount", 0);
    const IgbMemoryBlock* joints = source_->memoryAt(object.getRef("_invJointArray"));
    // All or nothing: 16 floats make 64 bytes per joint, and a block too short for the stated
    // count gives no inverse joints at all.
    if (joints && jointCount > 0 && joints->data.size() >= uint64_t(jointCount) * 64) {
        skeleton.inverseJoints.resize(size_t(jointCount));
        for (int32_t j = 0; j < jointCount; ++j)
            for (int e = 0; e < 16; ++e)
                skeleton.inverseJoints[size_t(j)][e] =
                    data::loadLeF32(joints->data.data() + size_t(j) * 64 + size_t(e) * 4);
    }
    skeleton.jointToBone.assign(skeleton.inverseJoints.size(), -1);

    // Rest matrices: a bone with an inverse joint matrix takes its inverse; any other
    // its translation after its parent's rest matrix. Bones whose parent chain loops
    // never resolve and keep the identity.
    const size_t n = skeleton.bones.size();
    enum : uint8_t { kPending, kDone, kVisiting, kUnreachable };
    std::vector<uint8_t> mark(n, kPending);
    skeleton.bindMatrices.assign(n, kMat4Identity);
    // Bones with a joint matrix are settled first, so the chains below can stop at them whatever
    // their position in the list. If two bones name the same joint, jointToBone keeps the later
    // one.
    for (size_t b = 0; b < n; ++b) {
        const int32_t joint = skeleton.bones[b].jointIndex;
        if (joint < 0 || size_t(joint) >= skeleton.inverseJoints.size()) continue;
        if (!mat4Inverse(skeleton.bindMatrices[b], skeleton.inverseJoints[size_t(joint)]))
            skeleton.bindMatrices[b] = kMat4Identity;
        skeleton.jointToBone[size_t(joint)] = int32_t(b);
        mark[b] = kDone;
    }
    std::vector<size_t> chain;
    // Climbs from each open bone to the nearest settled one, then works back down so that a parent
    // is ready before its child. A parent may come later in the list: with 0 under 1 and 1 under
    // the root 2, the chain is 0, 1; bone 2 is set directly, then 1, then 0.
    for (size_t b = 0; b < n; ++b) {
        if (mark[b] != kPending) continue;
        chain.clear();
        bool reachable = true;
        for (size_t c = b;;) {
            if (mark[c] == kDone) break;
            // Either a bone of this very chain, which means a loop, or one already found to lead
            // into a loop.
            if (mark[c] != kPending) {
                reachable = false;
                break;
            }
            const int32_t parent = skeleton.bones[c].parent;
            if (parent < 0 || size_t(parent) >= n) {
                skeleton.bindMatrices[c] = translation(skeleton.bones[c].translation);
                mark[c] = kDone;
                break;
            }
            mark[c] = kVisiting;
            chain.push_back(c);
            c = size_t(parent);
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            if (!reachable) {
                mark[*it] = kUnreachable;
                continue;
            }
            const SceneBone& bone = skeleton.bones[*it];
            skeleton.bindMatrices[*it] =
                mat4Product(translation(bone.translation), skeleton.bindMatrices[size_t(bone.parent)]);
            mark[*it] = kDone;
        }
    }
    skeleton.valid = n > 0;
}

// ---------------------------------------------------------------------------
// Steering.

void IgbScene::freezeTransform(int index) {
    if (index < 0 || size_t(index) >= transforms.size()) return;
    transforms[size_t(index)].frozen = true;
    // Written here as well because evaluateTransformsAt does nothing when asked for the same time
    // again.
    transforms[size_t(index)].current = transforms[size_t(index)].staticMatrix;
}

int IgbScene::findTransform(std::span<const int32_t> path) const {
    for (size_t i = 0; i < transforms.size(); ++i)
        if (std::ranges::equal(transforms[i].graphPath, path)) return int(i);
    return -1;
}

void IgbScene::setTransformTranslation(int index, float x, float y, float z) {
    if (index < 0 || size_t(index) >= transforms.size()) return;
    SceneTransform& t = transforms[size_t(index)];
    t.staticMatrix[12] = x;
    t.staticMatrix[13] = y;
    t.staticMatrix[14] = z;
    // An animated transform keeps its current matrix, as its sequence would overwrite it anyway;
    // the new position shows once it is frozen.
    if (t.frozen || t.sequence < 0) t.current = t.staticMatrix;
}

int IgbScene::setSwitch(std::string_view name, int child) {
    int matched = 0;
    for (SceneSwitch& sw : switches) {
        if (sw.name != name) continue;
        ++matched;
        // With a mask of 1011 in binary, child 2 sets bit 2 and clears bit 3, giving 0111; child 5
        // would clear bit 4. A child of 32 or more has no bit, so only selectedChild changes.
        sw.selectedChild = child;
        if (child < 0)
            sw.childMask = 0xFFFFFFFFu;
        else if (child < 32)  // children are chosen in pairs: the partner is hidden
            sw.childMask = (sw.childMask | 1u << child) & ~(1u << (child ^ 1));
    }
    return matched;
}

bool IgbScene::isMeshVisible(int meshIndex) const {
    if (meshIndex < 0 || size_t(meshIndex) >= meshes.size()) return false;
    for (const auto& [id, child] : meshes[size_t(meshIndex)].switchConditions) {
        // The mask has 32 bits, so a child numbered 32 or higher is never hidden by it.
        if (child < 0 || child >= 32) continue;
        for (const SceneSwitch& sw : switches)
            if (sw.id == id && !(sw.childMask & 1u << child)) return false;
    }
    return true;
}

Mat4 IgbScene::meshWorldMatrix(const SceneMesh& mesh) const {
    if (mesh.transformIndex < 0 || size_t(mesh.transformIndex) >= transforms.size()) return mesh.baseMatrix;
    return mat4Product(mat4Product(mesh.localMatrix, transforms[size_t(mesh.transformIndex)].current),
                       mesh.parentMatrix);
}

void IgbScene::evaluateTransforms() { evaluateTransformsAt(sceneTime >= 0 ? sceneTime : sceneClockNow()); }

void IgbScene::evaluateTransformsAt(int64_t timeNs) {
    // A repeated time costs nothing, which also means that edits made between two such calls must
    // set current themselves.
    if (timeNs == lastTime) return;
    lastTime = timeNs;
    for (SceneTransform& t : transforms) {
        if (t.frozen || t.sequence < 0 || size_t(t.sequence) >= sequences.size())
            t.current = t.staticMatrix;
        else
            t.current = transformSequenceEvaluate(sequences[size_t(t.sequence)], timeNs);
    }
}

// ---------------------------------------------------------------------------
// Helpers.

void IgbScene::warn(std::string line) {
    if (warnings_) warnings_->push_back(std::move(line));
}

void IgbScene::warnLimit(std::string line) {
    // Logged even when the caller gave no warning list, and before the line is moved away.
    logLine("scene " + utf8Text(source_->path) + ": " + line);
    warn(std::move(line));
}

bool IgbScene::spend(uint64_t bytes, std::string_view what) {
    if (allowanceSpent_) return false;
    // Subtracting keeps the test free of overflow; spent_ never passes the limit, so the
    // difference cannot go below zero.
    if (bytes <= kMaxBuildBytes - spent_) {
        spent_ += bytes;
        return true;
    }
    // Stays set until the next build: later requests fail even if they would fit, so the walk
    // winds down and the message appears once.
    allowanceSpent_ = true;
    warnLimit("the build's allowance of " + std::to_string(kMaxBuildBytes) + " bytes is spent at " + std::string(what) +
              ": it and the rest of the scene are skipped");
    return false;
}

const IgbObject* IgbScene::ref(const IgbObject& object, std::string_view field) const {
    return source_->objectAt(object.getRef(field));
}

std::vector<const IgbObject*> IgbScene::refEntries(const IgbObject* list) const {
    std::vector<const IgbObject*> out;
    // Callers dereference these entries without a null test, so refList must yield none.
    for (IgbObject* object : source_->refList(list)) out.push_back(object);
    return out;
}

}  // namespace zimbrel::alchemy
