/*
 * Draws a character by finding a matrix for each part and passing both to the model's drawPart.
 * chrDrawPresented takes the world matrix, and the bones if there are any, from the presented
 * object, while chrDrawLerp blends the position itself and uses the model's own pose. Characters
 * with an object go to the object drawing instead. Lights are bound before the parts and cleared
 * after them.
 */
#include "game/render/chr_draw.h"

#include <algorithm>

#include "alchemy/igb_scene.h"
#include "alchemy/scene_render.h"
#include "game/chr/body_group.h"
#include "game/chr/chr.h"
#include "game/chr/special_parts.h"
#include "game/objects/obj_model.h"
#include "game/render/present.h"

namespace zimbrel::game {

using alchemy::Mat4;

namespace {

Mat4 product(const Mat4& a, const Mat4& b) {
    Mat4 out;
    alchemy::mat4Multiply(out, a, b);
    return out;
}

// Every visible part with its carrying bone, then the equipment's shared part.
void drawParts(Chr& chr, const Mat4& world, const std::vector<Mat4>& pose, alchemy::SceneRenderer& renderer, int pass) {
    ChrModel& model = chr.model;
    Mat4 w;
    for (ChrModelPart& part : model.parts)
        if (chrPartMatrix(model, part, world, pose, w)) model.drawPart(part, w, renderer, pass);
    if (model.extraPart != nullptr) model.drawPart(*model.extraPart, world, renderer, pass);
}

}  // namespace

bool chrPartMatrix(const ChrModel& model, const ChrModelPart& part, const Mat4& world, const std::vector<Mat4>& pose,
                   Mat4& out) {
    if (!part.scene || part.visible == 0) return false;
    if (part.attachBone >= 0) {
        // An index beyond the pose means the part is not drawn, and out keeps its old value.
        if (static_cast<size_t>(part.attachBone) >= pose.size()) return false;
        out = product(product(part.local, pose[static_cast<size_t>(part.attachBone)]), world);
        return true;
    }
    if (part.name.empty()) {
        out = product(part.local, world);
        return true;
    }
    // A named part rides on the main skeleton's bone of that name.
    out = world;
    // Without a skeleton or a bone of that name the part is still drawn, at the character's own
    // matrix. The part's local matrix plays no role in this branch.
    const alchemy::SceneSkeleton* skeleton = model.mainSkeleton();
    if (skeleton == nullptr) return true;
    for (size_t i = 0; i < skeleton->bones.size() && i < pose.size(); ++i)
        if (skeleton->bones[i].name == part.name) {
            out = product(pose[i], world);
            break;
        }
    return true;
}

Mat4 chrLerpMatrix(const Chr& chr, float t) {
    Mat4 world = chrWorldMatrix(chr);
    if (chr.overrideActive == 0) {
        const alchemy::Vec3& a = chr.previousPosition;
        const alchemy::Vec3& b = chr.frame.position;
        // Elements 12 to 14 hold the translation. From x 10 to x 14, t 0.25 gives 11; rotation and
        // scale are not blended.
        world[12] = a.x + (b.x - a.x) * t;
        world[13] = a.y + (b.y - a.y) * t;
        world[14] = a.z + (b.z - a.z) * t;
    }
    return world;
}

void chrDrawPresented(Chr& chr, const PresentedObject& presented, alchemy::SceneRenderer& renderer, int pass) {
    if (chr.object) {
        objDraw(chr, presented.world, presented.objectTime, renderer, pass);
        return;
    }
    if (chr.model.parts.empty()) return;
    const std::vector<Mat4>& pose = presented.bones != nullptr ? *presented.bones : chr.model.pose;
    // This has to come before the parts: besides the lights it notes the model as the current
    // shadow caster, which drawPart checks.
    chr.model.bindLights(renderer);
    drawParts(chr, presented.world, pose, renderer, pass);
    renderer.clearLights();
    if (presented.hasAux) chrDrawAuxModelAt(chr, presented.aux, renderer, pass);
}

void chrDrawLerp(Chr& chr, alchemy::SceneRenderer& renderer, int pass, float t) {
    if (chr.object) {
        objDrawScaled(chr, renderer, pass);
        return;
    }
    if (chr.model.parts.empty()) return;
    chr.model.bindLights(renderer);
    drawParts(chr, chrLerpMatrix(chr, t), chr.model.pose, renderer, pass);
    renderer.clearLights();
    chrDrawAuxModel(chr, renderer, pass);
}

}  // namespace zimbrel::game
