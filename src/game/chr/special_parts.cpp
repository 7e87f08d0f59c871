/*
 * Gives some body groups extra model behaviour: added parts, bone overrides, a moving transform, a
 * second model or a self-destruct. Set-up and tick both switch on chr.bodyGroup and pass the
 * groups they have no case for to the npc extras. State between ticks sits in the character's
 * special and aux fields, which the groups reuse with different meanings: specialRate is a speed
 * for E01, a brightness for E02 and a scale for E22. Set-up therefore has to run before the first
 * tick, and a field's meaning must be looked up per group. The second model of E19 is ticked,
 * posed and drawn in separate calls.
 */
#include "game/chr/special_parts.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "alchemy/anim_clip.h"
#include "alchemy/igb_file.h"
#include "alchemy/igb_scene.h"
#include "alchemy/portable_math.h"
#include "alchemy/scene_render.h"
#include "alchemy/table_trig.h"
#include "game/chr/body_group.h"
#include "game/chr/chr.h"
#include "game/chr/chr_ground_effect.h"
#include "game/chr/npc_extras.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

using alchemy::Mat4;

// Values are compared with chr.bodyGroup. E23 has a case in the tick but none in the set-up; E05
// and E27 have one in the set-up but none in the tick.
enum Group : uint8_t { E01 = 8, E02 = 9, E05 = 10, E07 = 11, E09 = 12, E19 = 13, E22 = 14, E23 = 15, E27 = 16 };

constexpr uint32_t kModelFlagNoRoomLight = 1u << 26;
constexpr uint32_t kStatusTiny = 1u << 4;
constexpr uint32_t kStatusNoSelfDestruct = 1u << 16;
constexpr uint32_t kAiSuffixBits = 6;

int32_t currentClip(const Chr& chr) { return chr.model.anim.currentClip; }

// The part is kept as an index because parts is a vector: adding a part may move the elements.
// Don't hold the returned pointer across a chrAddSpecialPart call. Null when the index is out of
// range.
ChrModelPart* specialPart(Chr& chr) {
    const int32_t i = chr.specialPart;
    return i >= 0 && static_cast<size_t>(i) < chr.model.parts.size() ? &chr.model.parts[static_cast<size_t>(i)]
                                                                     : nullptr;
}

// Null for an index outside the list, so an override that was cleared (specialOverride -1) is
// simply skipped by the callers.
BoneOverride* boneOverride(Chr& chr, int32_t index) {
    std::vector<BoneOverride>& list = chr.model.boneOverrides;
    return index >= 0 && static_cast<size_t>(index) < list.size() ? &list[static_cast<size_t>(index)] : nullptr;
}

// Writes the three scale entries and nothing else; translation and off-diagonal entries keep their
// values.
void setDiagonal(Mat4& m, float x, float y, float z) {
    m[0] = x;
    m[5] = y;
    m[10] = z;
}

void setColours(alchemy::DrawOverrides& d, float r, float g, float b) {
    d.diffuse = {r, g, b, d.diffuse[3]};
    // The ambient colour takes its alpha from diffuse, not from its own old value.
    d.ambient = {r, g, b, d.diffuse[3]};
}

// The state of a translucent or lit pass of an overridden part.
void setTranslucent(alchemy::DrawOverrides& d, bool translucent) {
    d.blending = translucent;
    d.materialMode = translucent ? 0 : 3;
    d.depthWrite = !translucent;
}

// --- set-up ---

// Blend factors source alpha / one, no ambient or emission.
void overrideDraw(alchemy::DrawOverrides& d, bool blending, bool depthWrite, int32_t mode,
                  const std::array<float, 4>& diffuse) {
    // The Set switches are turned on here once; setTranslucent and setColours later change just
    // the values and rely on these switches being on already.
    d.blendingSet = true;
    d.blending = blending;
    d.blendFactorsSet = true;
    d.blendSource = 4;
    d.blendDestination = 1;
    d.depthWriteSet = true;
    d.depthWrite = depthWrite;
    d.materialColorsSet = true;
    d.diffuse = diffuse;
    d.ambient = d.emission = {0.0f, 0.0f, 0.0f, 1.0f};
    d.materialModeSet = true;
    d.materialMode = mode;
}

void initE02(Chr& chr) {
    const std::string path = "DATA/CHR/" + chrTagString(chr.tag).substr(0, 3) + "/OBJ067.IGB";
    // The tag becomes part of a file path, so it has to pass chrTagIsSafe before anything is
    // loaded.
    if (chrTagIsSafe(chr.tag) && chrAddSpecialPart(chr, path, nullptr, true)) {
        ChrModelPart& part = *specialPart(chr);
        part.useDrawA = 1;
        overrideDraw(part.drawA, false, true, 3, {0.8f, 0.8f, 0.8f, 1.0f});
    }
    // 0.8 is the full brightness and matches the diffuse colour above. It is set even when the
    // part failed to load; tickE02 then counts without drawing anything.
    chr.specialRate = 0.8f;
}

// The caterpillar's transform keeps its static matrix; the tick moves it instead.
void initE07(Chr& chr) {
    chr.specialIndex = 0;
    if (chr.model.parts.empty() || !chr.model.parts.front().scene) return;
    alchemy::IgbScene& scene = *chr.model.parts.front().scene;
    static constexpr std::array<int32_t, 4> kPath{1, 0, 1, 0};
    const int t = scene.findTransform(kPath);
    if (t < 0) {
        logLine("chr: E07 caterpillar transform not found (UNVERIFIED chain)");
        return;
    }
    scene.freezeTransform(t);
    // Stored plus one so that 0 can mean "no transform": transform 0 is kept as 1, and tickE07
    // subtracts the one again.
    chr.specialIndex = t + 1;
}

void initE09(Chr& chr) {
    if (chrAddSpecialPart(chr, chrHeadModelPath(chr.tag), "Head_Joint", false)) {
        ChrModelPart& head = *specialPart(chr);
        // tickE09 switches the second pass on only if this first flag is set, so the head part
        // must be marked here.
        head.drawFlags[0] = 1;
        overrideDraw(head.drawB, true, false, 0, {0.0f, 0.0f, 0.0f, 1.0f});
    }
    // Added whether or not the head part loaded, so the bone can swell without the glowing part.
    chr.specialOverride = chr.model.addBoneOverride(chr.model.findJoint("Head_joint"));
    chr.specialScale = 1.0f;
    chr.specialToggle = 0;
}

void initE19(Chr& chr) {
    // The model is created before the path and load checks, so after a failure it exists but has
    // no parts. The other E19 functions therefore test for parts as well as for the pointer.
    chr.auxModel = std::make_unique<ChrModel>();
    const std::string path = chrAuxModelPath(chr.tag);
    if (path.empty()) return;
    ChrModelPart part;
    if (!part.load(characterList().dataRoot / path, "")) return;
    ChrModel& aux = *chr.auxModel;
    aux.parts.push_back(std::move(part));
    // The part is moved into the list first and then used through this reference, since the local
    // one is empty after the move. The clips are filled before the animation is given their
    // address.
    ChrModelPart& main = aux.parts.front();
    aux.clips = alchemy::igbLoadAnimations(*main.file, alchemy::igbFindSkeleton(*main.file));
    aux.anim.init(&aux.clips, aux.mainSkeleton());
    alchemy::actorAnimPlayDefault(aux.anim, aux.clips, *main.file);
    aux.flags |= chr.auxModelFlags | ChrModel::kFlagAnimated;
    aux.lit = true;
    aux.roomLight = (chr.auxModelFlags & kModelFlagNoRoomLight) == 0;
}

void initE22(Chr& chr) {
    chr.specialRate = 0.0f;
    // The bubble starts at scale 0, in step with specialRate, and tickE22 scales it from there.
    if (chrAddSpecialPart(chr, chrBubbleModelPath(chr.tag), "Bubble", false))
        setDiagonal(specialPart(chr)->local, 0.0f, 0.0f, 0.0f);
    // Step 0 makes the first tickE22Bubbles call add its six bone overrides.
    chr.specialStep = 0;
}

// --- tick ---

void tickE01(Chr& chr) {
    const int32_t clip = currentClip(chr);
    const bool acting = clip != 0 && clip != 10;
    float v;
    if (acting) {
        chr.specialRate = 0.05f;
        // The added 0.0025 lets growth start from 0 (0 becomes 0.00325), and the factor 1.3 then
        // speeds it up until the cap of 1.
        v = std::min((chr.specialValue + 0.0025f) * 1.3f, 1.0f);
    } else {
        // The way back accelerates: from 1.0 the value goes to 0.95, 0.895, 0.835 and reaches 0
        // after 13 ticks. The acting branch resets the speed to 0.05 for the next retreat.
        v = chr.specialValue - chr.specialRate;
        chr.specialRate += 0.005f;
        v = std::max(v, 0.0f);
    }
    chr.specialValue = v;
    // Only the bone's x scale follows the value; y and z stay at 1.
    if (BoneOverride* o = boneOverride(chr, chr.specialOverride)) setDiagonal(o->matrix, v, 1.0f, 1.0f);
}

void tickE02(Chr& chr) {
    ChrModelPart* part = specialPart(chr);
    // Without a usable part the brightness still runs on, so every later use of the pointer is
    // guarded.
    alchemy::DrawOverrides* a = part != nullptr && part->useDrawA != 0 ? &part->drawA : nullptr;
    const int64_t frame = chr.model.animFrame();
    if (currentClip(chr) == 5 && frame > 50 && frame < 130) {
        if (chr.specialRate <= 0.0f) return;
        // The blend factors from set-up add the part's colour to the picture, so fading the colour
        // to black makes it vanish while its alpha stays unchanged.
        if (a != nullptr) setTranslucent(*a, true);
        chr.specialRate = std::max(chr.specialRate - 0.1f, 0.0f);
        if (a != nullptr) setColours(*a, chr.specialRate, chr.specialRate, chr.specialRate);
        return;
    }
    // At full brightness nothing is rewritten. Below it the part gains 0.1 per tick and turns
    // opaque again in the tick that passes 0.8.
    if (chr.specialRate >= 0.8f) return;
    chr.specialRate += 0.1f;
    const bool full = chr.specialRate > 0.8f;
    if (full) chr.specialRate = 0.8f;
    if (a == nullptr) return;
    setTranslucent(*a, !full);
    setColours(*a, chr.specialRate, chr.specialRate, chr.specialRate);
}

// The rows of m without its scale and shear, and their handedness.
float tiltOfBone(Mat4 m) {
    // Brings the matrix to a homogeneous weight of 1. The loop stops before m[15] because that is
    // the divisor. m is a copy, so the caller's bone is not changed.
    if (m[15] != 1.0f && m[15] != 0.0f)
        for (int i = 0; i < 15; ++i) m[i] /= m[15];
    using alchemy::Vec3;
    const Vec3 r0{m[0], m[1], m[2]};
    const Vec3 r1{m[4], m[5], m[6]};
    const Vec3 r2{m[8], m[9], m[10]};
    auto normalized = [](const Vec3& v) {
        const float l = alchemy::vec3Length(v);
        // A row of length 0 is returned as it is instead of being divided by zero.
        return l > 0.0f ? v * (1.0f / l) : v;
    };
    // Gram-Schmidt: each row loses its share along the earlier ones before it is normalized, which
    // removes shear and scale and leaves a pure rotation, possibly mirrored.
    const Vec3 u = normalized(r0);
    const Vec3 v = normalized(r1 - u * alchemy::vec3Dot(r1, u));
    const Vec3 w = normalized(r2 - u * alchemy::vec3Dot(r2, u) - v * alchemy::vec3Dot(r2, v));
    // About +1 for a right-handed set of rows and -1 for a mirrored one. The mirrored case flips
    // the sign of u.z, as if all rows were negated.
    const float d = alchemy::vec3Dot(alchemy::vec3Cross(u, v), w);
    // Rounding can push the value slightly past 1, outside the domain of the arcsine. For a
    // right-handed bone with u.z = -0.5 the result is asin(0.5), about 0.52 radians.
    const float c = std::clamp(d < 0.0f ? u.z : -u.z, -1.0f, 1.0f);
    return alchemy::portableAsin(c);
}

void tickE07(Chr& chr) {
    if (chr.specialIndex == 0 || chr.model.parts.empty() || !chr.model.parts.front().scene) return;
    const int32_t j = chr.model.findJoint("Tire2");
    const std::vector<Mat4>& bones = chrBoneMatrices(chr);
    if (j < 0 || static_cast<size_t>(j) >= bones.size()) return;
    const float a = tiltOfBone(bones[static_cast<size_t>(j)]);
    // The pose comes from the model's animation data: a NaN tilt must not reach a plain cast.
    const int32_t k = alchemy::tableIndex(a / 1.5f);
    const float s = alchemy::sineTable[static_cast<size_t>(k)];
    // This is 1 - |s|, so tilting either way gives the same offset: s = 0.5 and s = -0.5 both give
    // 0.5, and s = 0 gives the highest offset, 1.
    const float y = s < 0.0f ? s + 1.0f : 1.0f - s;
    chr.model.parts.front().scene->setTransformTranslation(chr.specialIndex - 1, 0.0f, y, 0.0f);
}

void tickE09(Chr& chr) {
    const bool swelling = currentClip(chr) == 8;
    float s = chr.specialScale;
    if (!swelling) {
        // Closes 1/3.5 of the gap to 1 per tick: 2.0 becomes about 1.71, then 1.51. It approaches
        // 1 without passing it.
        s -= (s - 1.0f) / 3.5f;
        chr.specialToggle = 0;
    } else {
        // Swelling alternates +0.1 and -0.08, a tremble that gains 0.02 every two ticks: 1.0, 1.1,
        // 1.02, 1.12. The cap comes before the step, so the scale can reach 2.1 for a tick.
        s = std::min(s, 2.0f);
        if (chr.specialToggle == 0) {
            chr.specialToggle = 1;
            s += 0.1f;
        } else {
            s -= 0.08f;
            chr.specialToggle = 0;
        }
    }
    chr.specialScale = s;
    ChrModelPart* head = specialPart(chr);
    if (s < 1.1f) {
        if (head != nullptr) head->drawFlags[1] = 0;
        return;
    }
    if (head != nullptr && head->drawFlags[0] != 0) {
        head->drawFlags[1] = 1;
        // The glow grows with the swelling: at scale 1.5, d is 0.5 and the diffuse colour is 0.5,
        // 0.1, 0.05, mostly red.
        const float d = s - 1.0f;
        head->drawB.diffuse = {d, 0.2f * d, 0.1f * d, 1.0f};
        head->drawB.ambient = {d, 0.5f * d, 0.2f * d, 1.0f};
    }
    if (BoneOverride* o = boneOverride(chr, chr.specialOverride)) {
        setDiagonal(o->matrix, s, s, s);
        // The offset moves the bone along with its growth and is 0 at scale 1; at 1.5 it is -5 in
        // x and 17.5 in z.
        o->matrix[12] = (s - 1.0f) * -10.0f;
        o->matrix[13] = 0.0f;
        o->matrix[14] = (s - 1.0f) * 35.0f;
    }
}

// The second model's clip has played through once and no fade runs.
bool auxClipDone(const ChrModel& aux) {
    // Two or more tracks mean a blend is still running. A missing track, a bad clip index or a
    // zero duration also count as not done, which keeps tickE19 in state 10.
    if (aux.anim.blender.trackCount() >= 2) return false;
    const alchemy::AnimTrack* track = aux.anim.currentTrack();
    if (track == nullptr || track->clip < 0 || static_cast<size_t>(track->clip) >= aux.clips.size()) return false;
    const int64_t duration = aux.clips[static_cast<size_t>(track->clip)].duration;
    return duration != 0 && track->localTime >= duration;
}

void tickE19(Chr& chr) {
    if (!chr.auxModel) return;
    ChrModel& aux = *chr.auxModel;
    aux.anim.update();
    // States run one way: 0 follows the main model, 10 waits for the closing clip to end, 20 sinks
    // and flattens the model, and 30 has no case, so nothing more happens to it.
    switch (chr.auxState) {
        case 0: {
            // With both suffix bits clear the second model copies the character's place and size
            // each tick. From state 10 on it is no longer copied and stays where it was last.
            if ((chr.ai.flags & kAiSuffixBits) == 0) {
                chr.auxScale = chr.scale;
                chr.auxFrame = chr.frame;
            }
            const int32_t clip = currentClip(chr);
            if (chr.model.animated() && aux.animated() && clip != chr.auxClip) {
                // Remembered even if the second model lacks this clip, so the change is handled
                // once and not tried again every tick. The blend is given the main model's speed
                // and frame to keep both in step.
                chr.auxClip = clip;
                if (clip >= 0 && static_cast<size_t>(clip) < aux.clips.size())
                    aux.anim.blendTo(0.2f, chr.model.anim.baseSpeed, clip, static_cast<int32_t>(chr.model.animFrame()));
            }
            if (clip == 14 || clip == 9) chr.auxState = 10;
            break;
        }
        case 10:
            if (auxClipDone(aux)) {
                chr.auxRise -= 0.2f;
                chr.auxState = 20;
                chr.auxShrink = 0.0f;
            }
            break;
        case 20: {
            // The shrink speed is applied before it grows, so the first tick changes nothing, then
            // 0.0025, 0.005 and so on to about 0.05 per tick. A height scale of 1 takes about 30
            // ticks to flatten.
            chr.auxScale[1] += chr.auxShrink;
            chr.auxFrame.position.y += chr.auxRise;
            if (chr.auxShrink > -0.05f) chr.auxShrink -= 0.0025f;
            if (chr.auxScale[1] < 0.025f) {
                chr.auxScale[1] = 0.025f;
                chr.auxState = 30;
                if (!aux.parts.empty()) aux.parts.front().visible = 0;
            }
            break;
        }
        default: break;
    }
    const Chr* player = characterList().player;
    // Follows the player's status bit, not this character's, and keeps its last value once the
    // part is hidden or there is no player.
    if (!aux.parts.empty() && aux.parts.front().visible != 0 && player != nullptr)
        chr.auxTiny = (player->status.statusBits & kStatusTiny) != 0 ? 1 : 0;
}

// Six bubbles (bones 9, 21, 11, 23, 13, 25) swell one pair after the other.
void tickE22Bubbles(Chr& chr) {
    std::vector<BoneOverride>& overrides = chr.model.boneOverrides;
    auto collapse = [&] {
        for (int32_t i = 0; i < 6; ++i)
            if (BoneOverride* o = boneOverride(chr, chr.specialOverride + i)) setDiagonal(o->matrix, 0, 0, 0);
    };
    if (chr.specialStep == 0) {
        // Remembers where the six new overrides begin. They are later addressed as specialOverride
        // + 0 to 5, so they must stay next to each other in this order.
        chr.specialOverride = static_cast<int32_t>(overrides.size());
        for (int32_t bone : {9, 21, 11, 23, 13, 25}) {
            const int32_t i = chr.model.addBoneOverride(bone);
            setDiagonal(overrides[static_cast<size_t>(i)].matrix, 0, 0, 0);
        }
        chr.specialStep = 5000;
        return;
    }
    if (currentClip(chr) == 0) {
        // Clip 0 interrupts the sequence: all six bubbles collapse and the next other clip starts
        // again with the first pair. Step 5000 marks this waiting state, so the collapse runs
        // once.
        if (chr.specialStep != 5000) {
            chr.specialStep = 5000;
            collapse();
        }
        return;
    }
    if (chr.specialStep == 5000) {
        chr.specialStep = 100;
        chr.specialScale = 0.01f;
    }
    if (chr.specialStep != 100 && chr.specialStep != 200 && chr.specialStep != 300) return;
    // Steps 100, 200 and 300 give first = 0, 2 and 4, that is the bone pairs 9/21, 11/23 and
    // 13/25.
    const int32_t first = (chr.specialStep / 100 - 1) * 2;
    const float t = chr.specialScale;
    // The mask wraps the angle to 1024 entries. The even bubble reads 256 entries further on, a
    // quarter turn, so the table must reach at least index 1279.
    const int32_t k = static_cast<int32_t>(t * 3.14159265f * 120.0f * alchemy::kTableAngleFactor) & 1023;
    for (int32_t i = first; i < first + 2; ++i) {
        const float wave = (i % 2 != 0) ? alchemy::sineTable[static_cast<size_t>(k)]
                                        : alchemy::sineTable[static_cast<size_t>(k) + 256];
        // Size rises with 10t plus a wobble of at most 1/12: at t = 0.05 it lies between about
        // 0.42 and 0.58. From t = 0.1 on, the bubble stays at full size.
        const float g = std::clamp(wave / 12.0f + 10.0f * t, 0.1f, 1.0f);
        const float m = t < 0.1f ? g : 1.0f;
        if (BoneOverride* o = boneOverride(chr, chr.specialOverride + i)) setDiagonal(o->matrix, m, m, m);
    }
    // The last pair runs on to t = 0.2 and so holds its full size for a while before the overrides
    // go.
    const bool growing = (chr.specialStep == 300 && t < 0.2f) || (chr.specialStep != 300 && t < 0.1f);
    if (growing) {
        chr.specialScale += 0.005f;
        return;
    }
    chr.specialScale = 0.01f;
    chr.specialStep += 100;
    if (chr.specialStep == 400) {
        // Empties the model's whole override list, not just these six. Step 400 then keeps tickE22
        // from calling this function again, so the sequence completes once per set-up.
        overrides.clear();
        chr.specialOverride = -1;
    }
}

float towardOne(float b) {
    if (b < 1.0f) return std::min(b + 0.05f, 1.0f);
    // The floor here is 0, so a value just above 1 may dip below it for a tick: 1.02 goes to 0.97
    // and then to exactly 1.
    if (b > 1.0f) return std::max(b - 0.05f, 0.0f);
    return b;
}

void tickE22(Chr& chr) {
    if (chr.specialStep != 400) tickE22Bubbles(chr);
    float b = chr.specialRate;
    const float frame = static_cast<float>(chr.model.animFrame());
    switch (currentClip(chr)) {
        case 0:
            if (b > 0.0f) b = std::max(b - 0.05f, 0.0f);
            break;
        case 6:
            // The frame tests go from late to early, so their order matters. The bubble settles at
            // 1, inflates after frame 34 by 0.035 a tick up to 2.5, is gone after frame 85 and
            // grows back after frame 88.
            if (frame > 88.0f)
                b = towardOne(b);
            else if (frame > 85.0f)
                b = 0.0f;
            else if (frame > 34.0f) {
                if (b < 2.5f) b = std::min(b + 0.035f, 2.5f);
            } else {
                b = towardOne(b);
            }
            break;
        case 5:
            if (frame > 27.0f)
                b = towardOne(b);
            else if (frame > 23.5f)
                b = 0.0f;
            else
                b = towardOne(b);
            break;
        case 9: break;
        default: b = towardOne(b); break;
    }
    chr.specialRate = b;
    if (ChrModelPart* part = specialPart(chr)) setDiagonal(part->local, b, b, b);
}

void setCollider(Chr& chr, float radius, float height) {
    chr.collider.owner = &chr;
    chr.collider.radius = radius;
    chr.collider.heightOffset = height;
    chr.collider.halfX = chr.collider.halfZ = -1.0f;
    // Computed from the height at the moment of the call; it is not updated here when the
    // character moves afterwards.
    chr.collider.top = chr.frame.position.y + height;
}

// The body collapses on the ground, and next to the player the character blows itself up.
void tickE23(Chr& chr) {
    const ChrReaction& r = chr.reaction;
    const bool dying = r.current == ChrReaction::Dying || r.current == ChrReaction::DyingFade;
    if ((r.requested == 0 && r.end == 0 && dying) || (chr.status.statusBits & kStatusNoSelfDestruct) != 0) return;
    if ((chr.body.lastResult & Phys::kContactGround) == 0) {
        // specialIndex remembers whether the body is collapsed, so the collider is rewritten only
        // on landing and on leaving the ground.
        if (chr.specialIndex != 0) {
            chr.specialIndex = 0;
            setCollider(chr, 25.0f, 50.0f);
        }
        return;
    }
    if (chr.specialIndex == 0) {
        chr.specialIndex = 1;
        setCollider(chr, 0.0f, 0.0f);
    }
    // Once the blast below has emptied the hit points, this keeps a player or enemy character from
    // setting it off again in later ticks.
    if ((chr.kind == Chr::Player || chr.kind == Chr::Enemy) && chr.status.hp == 0) return;
    const Chr* player = characterList().player;
    if (player == nullptr) return;
    const alchemy::Vec3 d = player->frame.position - chr.frame.position;
    // A straight-line distance that includes height, so a player well above or below is out of
    // range.
    if (alchemy::vec3Length(d) >= 30.0f) return;
    chrGroundEffect(chr, 97);
    chr.status.addHp(-chr.status.maxHpValue());
    chr.groupState = 1;
    chr.body.flags &= ~3u;
    chr.body.fallSpeed = 0.0f;
    // Bits 1 and 2 of the AI flags select the clip, giving a digit from 1 to 4: flags of 4 give
    // index 2 and play "DD02_E3".
    const char digit = static_cast<char>('1' + ((chr.ai.flags >> 1) & 3));
    chr.runner.play(std::string("DD02_E") + digit);
}

bool auxModelReady(const Chr& chr) {
    return chr.auxModel && chr.auxModel->animated() && !chr.auxModel->parts.empty() &&
           chr.auxModel->parts.front().scene;
}

// Needs a second model with at least one part; both callers check that first. The lights are
// cleared afterwards so that they don't carry over to the next thing drawn.
void drawAux(Chr& chr, const Mat4& world, alchemy::SceneRenderer& renderer, int pass) {
    ChrModel& aux = *chr.auxModel;
    aux.bindLights(renderer);
    aux.drawPart(aux.parts.front(), world, renderer, pass);
    renderer.clearLights();
}

}  // namespace

bool chrAddSpecialPart(Chr& chr, const std::string& path, const char* joint, bool copySkeleton) {
    if (path.empty()) return false;
    // Loaded into a local part first, so a failed load leaves the character's parts and
    // specialPart as they were.
    ChrModelPart part;
    if (!part.load(characterList().dataRoot / path, "")) return false;
    if (joint != nullptr) part.attachBone = chr.model.findJoint(joint);
    const alchemy::SceneSkeleton* main = chr.model.mainSkeleton();
    // A part without a valid skeleton of its own gets a skeleton from the main model, and only
    // when that one is valid.
    if (copySkeleton && part.scene && !part.scene->skeleton.valid && main != nullptr && main->valid)
        part.scene->setSkeleton(*main);
    // Comes last because growing the list can invalidate pointers and references to the existing
    // parts.
    chr.model.parts.push_back(std::move(part));
    chr.specialPart = static_cast<int32_t>(chr.model.parts.size()) - 1;
    return true;
}

void chrInitSpecialParts(Chr& chr) {
    switch (chr.bodyGroup) {
        case E01:
            chr.specialOverride = chr.model.addBoneOverride(chr.model.findJoint("Dummy"));
            chr.specialValue = 0.01f;
            chr.specialRate = 0.05f;
            break;
        case E02: initE02(chr); break;
        case E05:
        case E27: break;
        case E07: initE07(chr); break;
        case E09: initE09(chr); break;
        case E19: initE19(chr); break;
        case E22: initE22(chr); break;
        default:
            // These characters skip the active flag below; their set-up is left to the npc extras
            // or, if those decline, to chrFinishSetup.
            if (!npcInitExtras(chr)) chrFinishSetup(chr);
            return;
    }
    chr.state |= Chr::kStateActive;
}

void chrTickSpecialParts(Chr& chr) {
    switch (chr.bodyGroup) {
        case E01: tickE01(chr); break;
        case E02: tickE02(chr); break;
        case E07: tickE07(chr); break;
        case E09: tickE09(chr); break;
        case E19: tickE19(chr); break;
        case E22: tickE22(chr); break;
        case E23: tickE23(chr); break;
        default: npcTickExtras(chr); break;
    }
}

void chrPoseAuxModel(Chr& chr) {
    if (chr.bodyGroup != E19 || !auxModelReady(chr)) return;
    ChrModel& aux = *chr.auxModel;
    // The clip time was advanced in tickE19; this only evaluates it and puts the bones into the
    // scene that the draw calls use.
    aux.anim.computeBones(aux.pose);
    if (!aux.pose.empty()) aux.parts.front().scene->applyBoneMatrices(aux.pose);
}

void chrDrawAuxModel(Chr& chr, alchemy::SceneRenderer& renderer, int pass) {
    Mat4 world;
    // The test order matters: auxModel is dereferenced only after chrAuxModelMatrix has returned
    // true, which is taken to mean that the model and its first part exist.
    if (chr.bodyGroup != E19 || !chrAuxModelMatrix(chr, world) || chr.auxModel->parts.front().visible == 0) return;
    drawAux(chr, world, renderer, pass);
}

void chrDrawAuxModelAt(Chr& chr, const Mat4& world, alchemy::SceneRenderer& renderer, int pass) {
    // The caller supplies the matrix, so the model has to be checked here before its first part is
    // touched.
    if (chr.bodyGroup != E19 || !auxModelReady(chr) || chr.auxModel->parts.front().visible == 0) return;
    drawAux(chr, world, renderer, pass);
}

}  // namespace zimbrel::game
