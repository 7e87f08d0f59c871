// Loading a character's model parts from the game data, the per-tick pose,
// the bone cache and level of detail.
#include <cmath>

#include "alchemy/anim_clip.h"
#include "alchemy/anim_clock.h"
#include "alchemy/igb_file.h"
#include "alchemy/igb_scene.h"
#include "alchemy/igb_texture.h"
#include "game/chr/body_group.h"
#include "game/chr/chr.h"
#include "game/chr/chr_kinds.h"
#include "game/chr/npc_extras.h"
#include "game/chr/special_parts.h"
#include "path_text.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

// Beyond this distance a character's detail drops after its first time out there.
constexpr float kDetailDistance = 600.0f;
// Beyond this distance the "lod" skin replaces the main scene.
constexpr float kLodDistance = 1200.0f;
constexpr uint32_t kLoadFlagNoRoomLight = 1u << 26;

float modelDistance(const alchemy::Vec3& a, const alchemy::Vec3& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A part's own animation player over the part file's clips.
std::shared_ptr<PartActor> makePartActor(ChrModelPart& part) {
    auto actor = std::make_shared<PartActor>();
    actor->clips = alchemy::igbLoadAnimations(*part.file, alchemy::igbFindSkeleton(*part.file));
    // The player gets addresses of the clips and the scene's skeleton. Both lie on the heap behind
    // the part's pointers, so moving the part into the parts list does not shift them.
    actor->anim.init(&actor->clips, &part.scene->skeleton);
    alchemy::actorAnimPlayDefault(actor->anim, actor->clips, *part.file);
    return actor;
}

}  // namespace

// On failure the file object exists but the scene stays null, so the callers discard the part
// instead of listing it.
bool ChrModelPart::load(const std::filesystem::path& path, const std::string& boneName) {
    file = alchemy::makeIgbFile();
    std::string error;
    if (!file->load(path, &error)) {
        logLine("chr model " + utf8Text(path) + ": " + error);
        return false;
    }
    textures = std::make_unique<alchemy::IgbTextureSet>();
    alchemy::igbLoadTextures(*textures, *file, nullptr);
    scene = std::make_unique<alchemy::IgbScene>();
    scene->build(*file, {textures.get()}, nullptr);
    name = boneName;
    return true;
}

int32_t ChrModel::findJoint(const char* jointName) { return findJointLogged(jointName, "chr: joint "); }

// A model without a valid skeleton gives -1 silently; only a name missing from a valid skeleton is
// logged. A null name is searched as an empty one.
int32_t ChrModel::findJointLogged(const char* jointName, const char* logPrefix) {
    const alchemy::SceneSkeleton* skeleton = mainSkeleton();
    if (skeleton == nullptr || !skeleton->valid) return -1;
    const std::string_view wanted = jointName != nullptr ? jointName : "";
    for (size_t i = 0; i < skeleton->bones.size(); ++i)
        if (chrJointNameEquals(skeleton->bones[i].name, wanted)) return static_cast<int32_t>(i);
    logLine(std::string(logPrefix) + std::string(wanted) + " not in skeleton " + skeleton->name);
    return -1;
}

// The identity changes nothing until the caller writes a matrix. An index is returned because a
// pointer into the list would break when it grows.
int32_t ChrModel::addBoneOverride(int32_t bone) {
    BoneOverride entry;
    entry.bone = bone;
    alchemy::mat4Identity(entry.matrix);
    boneOverrides.push_back(entry);
    return static_cast<int32_t>(boneOverrides.size()) - 1;
}

// The clip time is in nanoseconds, and the integer division drops the part of a frame already
// begun.
int64_t ChrModel::animFrame() const { return anim.clipTime() / static_cast<int64_t>(alchemy::kAnimClockTickNs); }

// The animated flag doubles as the mark that loading is done. It is set last, so a failed load
// leaves it clear and a later call tries again.
bool chrLoadModel(Chr& chr) {
    ChrModel& model = chr.model;
    if (model.animated()) return true;
    const std::string relative = chrModelPath(chr.tag);
    if (relative.empty()) return false;
    ChrModelPart part;
    if (!part.load(characterList().dataRoot / relative, "")) return false;
    // The part moves into the list before the animation is set up, so that everything below refers
    // to the stored part.
    model.parts.push_back(std::move(part));
    ChrModelPart& main = model.parts.front();
    model.clips = alchemy::igbLoadAnimations(*main.file, alchemy::igbFindSkeleton(*main.file));
    model.anim.init(&model.clips, &main.scene->skeleton);
    alchemy::actorAnimPlayDefault(model.anim, model.clips, *main.file);
    auto lod = std::make_unique<alchemy::IgbScene>();
    // Without a "lod" skin in the file lodScene stays null, and chrListUpdateLod then never
    // requests it.
    if (lod->buildSkin(*main.file, "lod", {main.textures.get()}, nullptr)) main.lodScene = std::move(lod);
    model.enableShadow(false);
    model.lit = true;
    model.roomLight = (chr.modelFlags & kLoadFlagNoRoomLight) == 0;
    model.flags |= ChrModel::kFlagAnimated;
    return true;
}

// Tag C00A reads C00A_BODY.IGB, C00A_HAIR.IGB and C00A_HEAD.IGB from DATA/CHR/C00. The tag becomes
// part of a path, hence the test of its characters. A missing body or hair file is skipped without
// affecting the others.
void chrLoadPlayerParts(Chr& chr) {
    ChrModel& model = chr.model;
    if (model.parts.empty() || !chrTagIsSafe(chr.tag)) return;
    const std::string tag = chrTagString(chr.tag);
    const std::filesystem::path folder = characterList().dataRoot / ("DATA/CHR/" + tag.substr(0, 3));
    for (const char* suffix : {"_BODY", "_HAIR"}) {
        ChrModelPart part;
        if (!part.load(folder / (tag + suffix + ".IGB"), "")) continue;
        const alchemy::IgbScene* main = model.parts.front().scene.get();
        // Skinned with the main pose.
        if (main != nullptr && main->skeleton.valid) part.scene->setSkeleton(main->skeleton);
        model.parts.push_back(std::move(part));
    }
    ChrModelPart head;
    if (!head.load(folder / (tag + "_HEAD.IGB"), "Head")) return;
    head.actor = makePartActor(head);
    model.parts.push_back(std::move(head));
}

void chrFinishSetup(Chr& chr) {
    // Exactly one part means only the main model is there, so a repeated set-up does not add body,
    // hair and head a second time.
    if (chr.bodyGroup == 1 && chr.model.parts.size() == 1) chrLoadPlayerParts(chr);
    chr.state |= Chr::kStateActive;
    if (chr.kind == Chr::Npc) npcApplyLook(chr);
}

// Advances the animation, evaluates the bones, applies the overrides and only then skins, so every
// part sees the overridden pose. An object with its own row is posed entirely by that row and
// takes none of these steps.
void chrUpdatePose(Chr& chr) {
    if (chr.object) {
        if (const auto animate = chrKindOps(Chr::WorldObject).animate) animate(chr);
        return;
    }
    ChrModel& model = chr.model;
    if (!model.animated() || model.parts.empty()) return;
    model.anim.update();
    model.anim.computeBones(model.pose);
    if (!model.pose.empty()) model.applyBoneOverrides(model.pose);
    for (ChrModelPart& part : model.parts) {
        if (!part.scene) continue;
        // A part with its own player is skinned from its own pose. Other parts follow the main
        // pose only when no bone carries them; a carried part is left alone here.
        if (part.actor) {
            part.actor->anim.update();
            part.actor->anim.computeBones(part.actor->pose);
            if (!part.actor->pose.empty()) part.scene->applyBoneMatrices(part.actor->pose);
        } else if (part.name.empty() && part.attachBone < 0 && !model.pose.empty()) {
            part.scene->applyBoneMatrices(model.pose);
            // The low-detail skin gets the same pose each tick, so switching to it shows no jump.
            if (part.lodScene) part.lodScene->applyBoneMatrices(model.pose);
        }
    }
    chrPoseAuxModel(chr);
}

// Evaluates the bones without advancing the animation. An override changed after the first call at
// a clock value shows only once the clock moves. The returned list is rewritten in place, so copy
// matrices that must last longer.
const std::vector<alchemy::Mat4>& chrBoneMatrices(Chr& chr) {
    const int64_t now = static_cast<int64_t>(alchemy::animClockNow());
    if (chr.boneCacheStamp == now) return chr.boneCache;
    chr.boneCacheStamp = now;
    if (chr.model.animated()) {
        chr.model.anim.computeBones(chr.boneCache);
        chr.model.applyBoneOverrides(chr.boneCache);
    } else {
        chr.boneCache.clear();
    }
    return chr.boneCache;
}

void chrListUpdateLod(const alchemy::Vec3& viewPoint, bool reset) {
    std::vector<Chr*>& live = characterList().live;
    // An animated model has at least one part, since chrLoadModel sets the flag after storing it;
    // parts.front() below relies on that.
    auto takesPart = [](const Chr* c) {
        return !c->removed() && c->kind < Chr::Item && !c->object && c->model.animated();
    };
    for (Chr* c : live) {
        if (!takesPart(c)) continue;
        // Saved before the reset, so lodPrevious carries what the last call left in lodRequest.
        c->model.lodPrevious = c->model.lodRequest;
        if (reset) c->model.lodRequest = 0;
    }
    for (Chr* c : live) {
        if (!takesPart(c)) continue;
        const float d = modelDistance(viewPoint, c->frame.position);
        c->model.detail = 1;
        // At distance 700 the first call only sets kStateWasFar and keeps detail 1; the next call
        // at that distance gives 0. The state bit is not cleared here, so a character that returns
        // and leaves again loses detail at once.
        if (d > kDetailDistance) {
            if (c->state & Chr::kStateWasFar) c->model.detail = 0;
            c->state |= Chr::kStateWasFar;
        }
        if (d > kLodDistance && c->model.parts.front().lodScene) c->model.lodRequest = 1;
    }
    for (Chr* c : live)
        if (takesPart(c)) c->model.lodShown = c->model.lodRequest;
    // Runs after lodShown was copied, so at distance 1300 lodShown is 1 while lodRequest falls
    // back to 0. The distance here uses the override position if one is active: a character drawn
    // nearer than its real place keeps its request.
    for (Chr* c : live) {
        if (!takesPart(c)) continue;
        const alchemy::Vec3& drawn = c->overrideActive != 0 ? c->overridePosition : c->frame.position;
        if (modelDistance(viewPoint, drawn) > kLodDistance) c->model.lodRequest = 0;
    }
}

// The result tells whether a part with its own player was found, not whether the clip exists: an
// unknown name passes index -1 to blendTo and still returns true.
bool chrPlayPartAnim(Chr& chr, const char* clipName, double start, double speed) {
    if (chr.bodyGroup != 1)
        return npcPlayPartAnim(chr, 1, clipName, static_cast<float>(start), static_cast<float>(speed));
    for (ChrModelPart& part : chr.model.parts) {
        if (!part.actor) continue;
        int32_t index = -1;
        for (size_t i = 0; i < part.actor->clips.size(); ++i)
            if (part.actor->clips[i].name == clipName) {
                index = static_cast<int32_t>(i);
                break;
            }
        part.actor->anim.blendTo(static_cast<float>(start), static_cast<float>(speed), index, 0);
        return true;
    }
    return false;
}

}  // namespace zimbrel::game
