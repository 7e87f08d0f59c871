/*
 * Draws fading, additively blended ribbons along the path of weapon blades. trailStart puts a
 * Trail in the shared WeaponTrailState; trailTick samples the blade's hilt and tip from the
 * owner's bones, smooths the recorded pairs into a strip and stores it as a batch, and trailRender
 * only uploads and draws those batches. The live list owns the trails, while the slots point at a
 * character's current ones. Stopping or replacing a trail just starts its fade; the memory goes in
 * a later trailTick, or at once in trailClearAll. GPU objects are kept apart and have their own
 * release.
 */
#include "game/render/weapon_trails.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <unordered_map>

#include "alchemy/mat4.h"
#include "alchemy/uniform_matrix.h"
#include "base_folders.h"
#include "game/chr/chr.h"
#include "game/chr/chr_runtime.h"
#include "game/chr/chr_tag.h"
#include "game/floor/game_camera.h"
#include "game/items/items.h"
#include "game/shell/frame_state.h"
#include "game/ui2d/texture_bank.h"
#include "path_text.h"
#include "platform/log.h"
#include "raylib.h"
#include "rlgl.h"

namespace zimbrel::game {

namespace {

using alchemy::Mat4;
using alchemy::Vec3;

constexpr int kSmokeSlot = 285;
// Room for 48 tip and hilt pairs. Written out as triangles, a strip of 96 vertices needs 94 * 3 =
// 282 indices, which kBatchIndices has to cover.
constexpr int kBatchVertices = 96;
constexpr int kBatchIndices = 288;
constexpr uint32_t kPlayerTag = chrTagFromText("C00A");
constexpr uint32_t kRunFlagTrailPitch = 0x20;
constexpr int32_t kWeaponCategory = 0;
constexpr int32_t kAttachedCategory = 11;
constexpr uint32_t kElementOffset = 112;
constexpr uint32_t kBladeLengthOffset = 140;

struct TrailColours {
    std::array<float, 3> tip;
    std::array<float, 3> hilt;
};
// By the blade's element bits (bits & 7).
constexpr TrailColours kColours[8] = {
    {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}}, {{1.0f, 0.25f, 0.25f}, {1.0f, 0.25f, 0.25f}},
    {{0.0f, 0.5f, 1.0f}, {0.0f, 0.5f, 1.0f}}, {{1.0f, 0.25f, 0.25f}, {0.0f, 0.5f, 1.0f}},
    {{0.5f, 0.0f, 1.0f}, {0.5f, 0.0f, 1.0f}}, {{1.0f, 0.25f, 0.25f}, {0.5f, 0.0f, 1.0f}},
    {{0.0f, 0.5f, 1.0f}, {0.5f, 0.0f, 1.0f}}, {{1.0f, 0.5f, 0.0f}, {0.0f, 1.0f, 0.5f}},
};

struct TrailRenderer {
    uint32_t program = 0;
    uint32_t vao = 0;
    uint32_t vbo = 0;
    uint32_t ibo = 0;
    uint32_t texture = 0;
    int mvpLocation = -1;
    int texLocation = -1;
    // Set at the first attempt, so a failed shader build is not repeated every frame.
    bool tried = false;
};

WeaponTrailState& state() { return weaponTrailState(); }

// The trail shader and buffers are a GPU resource, not game state.
TrailRenderer& trailRenderer() {
    static TrailRenderer renderer;
    return renderer;
}

// The character's slots, reset when the character now carries another id.
TrailSlots& slotsOf(const Chr* chr) {
    // Resetting the entry only forgets its pointers: the old trails stay in the live list, where
    // sampleBlade sees the changed id and fades them out.
    TrailSlots& s = state().slots[chr];
    if (s.ownerId != chr->id) s = TrailSlots{chr->id, {nullptr, nullptr}};
    return s;
}

// The rate is the life lost per unpaused tick; stepTrail removes the trail once none is left.
void startFading(Trail& trail, float rate) {
    trail.flags |= Trail::kFading;
    trail.fadeRate = rate;
}

Vec3 weaponTrailsRow(const Mat4& m, int r) { return Vec3{m[r * 4], m[r * 4 + 1], m[r * 4 + 2]}; }
float weaponTrailsDistance(const Vec3& a, const Vec3& b) { return alchemy::vec3Length(a - b); }

uint32_t attachedBits(const ItemInstance* item) {
    uint32_t bits = 0;
    const ItemContext& items = itemsContext();
    if (item != nullptr) {
        bits |= items.rawParam(kAttachedCategory, item->number, kElementOffset);
        if (item->linkB != nullptr) bits |= items.rawParam(kAttachedCategory, item->linkB->number, kElementOffset);
    }
    return bits;
}

struct Blade {
    uint32_t bits = 0;
    int32_t base = 0;
    int32_t length = 0;
};

// The player's blade follows the weapon of the slot (or the other hand's),
// its attached items and the worn item.
Blade playerBlade(const Chr& chr, int32_t slot) {
    const Inventory& bag = itemsInventory();
    const ItemInstance* first = slot == 0 ? bag.equipment[0] : bag.equipment[1];
    const ItemInstance* second = slot == 0 ? bag.equipment[1] : bag.equipment[0];
    const ItemInstance* weapon = first != nullptr ? first : second;
    Blade blade;
    blade.base = 10;
    if (weapon != nullptr) {
        const ItemContext& items = itemsContext();
        blade.bits = items.rawParam(kWeaponCategory, weapon->number, kElementOffset);
        blade.length = static_cast<int32_t>(items.rawParam(kWeaponCategory, weapon->number, kBladeLengthOffset));
        // The linked item and the one linked behind it both count, so their bits merge with the
        // weapon's own.
        blade.bits |= attachedBits(weapon->linkB);
    } else {
        blade.length = 100;
    }
    blade.bits |= attachedBits(chr.wornItem);
    return blade;
}

// The player's trails pivot with the camera's pitch while the run asks for it.
void applyPlayerPitch(Mat4& m) {
    const ChrGameRuntime* runtime = chrGameRuntime();
    if (runtime == nullptr || (runtime->runFlags & kRunFlagTrailPitch) == 0) return;
    m[13] += 20.0f;
    float pitch = runtime->camera != nullptr ? runtime->camera->appliedPitch : 0.0f;
    Mat4 rotation;
    alchemy::mat4FromAxisAngle(rotation, -pitch, Vec3{1.0f, 0.0f, 0.0f});
    Mat4 pivot;
    alchemy::mat4Identity(pivot);
    alchemy::mat4SetTranslation(pivot, Vec3{0.0f, -100.0f, 10.0f});
    Mat4 back;
    alchemy::mat4Identity(back);
    alchemy::mat4SetTranslation(back, Vec3{0.0f, 100.0f, -10.0f});
    Mat4 about;
    // With row vectors the product applies from left to right: move the pivot (0, 100, -10) to the
    // origin, rotate about x, move back, then apply the character's matrix. Having about on the
    // left of m keeps the pivot in the character's own space.
    alchemy::mat4Multiply(about, pivot, rotation);
    alchemy::mat4Multiply(about, about, back);
    alchemy::mat4Multiply(m, about, m);
}

void pushPair(Trail& t, const Vec3& tip, const Vec3& hilt) {
    Vec3 mid = (tip + hilt) * 0.5f;
    Vec3 newest = (t.tips[0] + t.hilts[0]) * 0.5f;
    // A blade whose middle moved less than 5 overwrites the newest pair, so a still weapon does
    // not fill the ring with equal points. The distance is taken from the overwritten pair, so at
    // a steady 3 per tick the count does not grow.
    if (t.count > 0 && weaponTrailsDistance(mid, newest) < 5.0f) {
        t.tips[0] = tip;
        t.hilts[0] = hilt;
        return;
    }
    for (int i = Trail::kRing - 1; i > 0; --i) {
        t.tips[i] = t.tips[i - 1];
        t.hilts[i] = t.hilts[i - 1];
    }
    t.tips[0] = tip;
    t.hilts[0] = hilt;
    t.count = std::min<uint32_t>(t.count + 1, Trail::kRing);
    t.flags |= Trail::kNewPair;
}

void sampleBlade(Trail& t) {
    Chr* owner = t.owner;
    // chrIsLive must come first: the trail keeps a bare pointer, and the owner may be gone or its
    // storage in use by a character with another id. A rate of 2 ends a trail with life up to 2 in
    // this same tick, because stepTrail applies the fade right after sampling.
    if (!chrIsLive(owner) || owner->id != t.ownerId || !owner->model.animated() ||
        owner->model.parts.empty()) {
        startFading(t, 2.0f);
        return;
    }
    const bool player = owner->tag == kPlayerTag;
    // Other characters use the base and length given to trailStart and element bits 0, the grey
    // colours. The player's values are read anew at each sample, so a weapon change shows in a
    // running trail.
    Blade blade{0, t.base, t.length};
    if (player) blade = playerBlade(*owner, t.slot);

    Mat4 m = chrWorldMatrix(*owner);
    if (player) applyPlayerPitch(m);

    const std::vector<Mat4>& bones = chrBoneMatrices(*owner);
    if (t.bone < 0 || static_cast<size_t>(t.bone) >= bones.size()) {
        startFading(t, 2.0f);
        return;
    }
    Mat4 b;
    alchemy::mat4Multiply(b, bones[static_cast<size_t>(t.bone)], m);
    Vec3 p{b[12], b[13], b[14]};
    float ax, ay, az;
    // Rebuilding the matrix from its angles leaves axes of unit length, so scale in the bone or
    // world matrix does not stretch the offsets below.
    alchemy::mat4Decompose(ax, ay, az, b);
    Mat4 r;
    alchemy::mat4FromEuler(r, ax, ay, az);

    // For base 10 and length 100, l is 80. Along axis 0 or 1 the hilt is at 10 and the tip at 90;
    // along axis 2 the tip is at 80, because the base is taken off again.
    const float l = static_cast<float>(blade.length) * 0.8f;
    const float base = static_cast<float>(blade.base);
    Vec3 hilt, tip;
    if (t.axis == 0 || t.axis == 1) {
        Vec3 along = weaponTrailsRow(r, t.axis);
        hilt = p + along * base;
        tip = hilt + along * l;
    } else {
        Vec3 along = weaponTrailsRow(r, 2);
        hilt = p + along * base;
        tip = hilt + along * (l - base);
    }
    // Element bits 1 and 2 together give entry 3, a red tip and a blue hilt. The colours belong to
    // the whole trail, so a change also recolours its older pairs.
    const TrailColours& c = kColours[blade.bits & 7];
    t.colourA = {c.tip[0], c.tip[1], c.tip[2], 1.0f};
    t.colourB = {c.hilt[0], c.hilt[1], c.hilt[2], 1.0f};
    pushPair(t, tip, hilt);
}

void removeTrail(Trail* trail) {
    WeaponTrailState& s = state();
    s.live.erase(std::remove(s.live.begin(), s.live.end(), trail), s.live.end());
    // A trail that faded because sampling failed may still be held by a slot, which would be left
    // pointing at freed memory.
    for (auto& [chr, slots] : s.slots) {
        for (Trail*& held : slots.trails) {
            if (held == trail) held = nullptr;
        }
    }
    delete trail;
}

void buildRibbon(Trail& t, bool paused) {
    int m = trailSpline(t.tips.data(), static_cast<int>(t.count), t.smoothedTips.data());
    trailSpline(t.hilts.data(), static_cast<int>(t.count), t.smoothedHilts.data());
    if (m >= 2) {
        // Begin exactly at the newest sampled pair.
        t.smoothedTips[0] = t.smoothedTips[1];
        t.smoothedHilts[0] = t.smoothedHilts[1];
        // The spline passes near its input, not through it. Moving each edge as a whole by the
        // error at its start keeps its shape and joins it to the blade.
        Vec3 tipShift = t.tips[0] - t.smoothedTips[1];
        Vec3 hiltShift = t.hilts[0] - t.smoothedHilts[1];
        for (int i = 0; i < m; ++i) {
            t.smoothedTips[i] += tipShift;
            t.smoothedHilts[i] += hiltShift;
        }
    }

    // The texture jumps 0.16 when a pair was added, creeps 0.025 otherwise and stands still while
    // paused. Wrapping by a whole 2 does not show because the texture repeats: 1.92 + 0.16 becomes
    // 0.08.
    if (t.flags & Trail::kNewPair) t.textureScroll += 0.16f;
    else if (!paused) t.textureScroll += 0.025f;
    if (t.textureScroll > 2.0f) t.textureScroll -= 2.0f;

    std::vector<TrailVertex> vertices;
    vertices.reserve(static_cast<size_t>(m) * 2);
    float v = 1.0f;
    float a = 1.0f;
    // With m = 45, half is 22: point 22 is the last at full alpha, each later one loses 1/21, and
    // point 43 reaches 0.
    const int half = m / 2;
    for (int i = 0; i < m; ++i) {
        const Vec3& tip = t.smoothedTips[i];
        const Vec3& hilt = t.smoothedHilts[i];
        vertices.push_back(TrailVertex{tip.x, tip.y, tip.z, 0.0f, v + t.textureScroll, t.colourA[0], t.colourA[1],
                                       t.colourA[2], t.life * t.colourA[3] * a});
        vertices.push_back(TrailVertex{hilt.x, hilt.y, hilt.z, 1.0f, v + t.textureScroll, t.colourB[0],
                                       t.colourB[1], t.colourB[2], t.life * t.colourB[3] * a});
        v = std::max(0.0f, v - 1.0f / static_cast<float>(m - 1));
        // Opaque over the newer half, fading to nothing over the older half.
        if (i >= half) a = std::max(0.0f, a - 1.0f / static_cast<float>(half - 1));
    }
    if (m > 1) state().batches.push_back(std::move(vertices));
}

// One tick of one trail; false when it died and was removed.
bool stepTrail(Trail* t, bool paused) {
    // A paused trail neither samples nor fades, but its ribbon is still rebuilt below, since
    // trailTick has emptied the batches.
    if (!paused) {
        // Fading trails are sampled too, so the ribbon follows the blade until it dies.
        sampleBlade(*t);
        if (t->flags & Trail::kFading) {
            t->life -= t->fadeRate;
            if (t->life <= 0.0f) t->flags |= Trail::kDead;
        }
    }
    if (t->flags & Trail::kDead) {
        removeTrail(t);
        return false;
    }
    if (t->count >= 3) buildRibbon(*t, paused);
    t->flags &= ~Trail::kNewPair;
    return true;
}

// The input names must match the outputs of rlgl's default vertex shader, which rendererReady
// links with this one.
const char* const kTrailFragmentShader = R"(#version 330
in vec2 fragTexCoord;
in vec4 fragColor;
uniform sampler2D tex;
out vec4 finalColour;
void main() {
    vec4 texel = texture(tex, fragTexCoord);
    finalColour = vec4(min(texel.rgb * fragColor.rgb, vec3(1.0)), min(texel.a * fragColor.a, 1.0));
}
)";

uint32_t loadSmokeTexture() {
    std::string relative = TextureBank::instance().path(kSmokeSlot);
    std::filesystem::path full = assetsDir() / relative;
    std::string reason;
    // An empty path gives an empty Image and so ends in the same log line and 0 as a failed load.
    Image image = relative.empty() ? Image{} : textureLoadPng(full, &reason);
    if (image.data == nullptr) {
        logLine("trails: cannot load " + utf8Text(full) + (reason.empty() ? "" : ": " + reason));
        return 0;
    }
    ImageFormat(&image, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    uint32_t id = rlLoadTexture(image.data, image.width, image.height, RL_PIXELFORMAT_UNCOMPRESSED_R8G8B8A8, 1);
    UnloadImage(image);
    if (id == 0) {
        logLine("trails: cannot load " + utf8Text(full));
        return 0;
    }
    rlTextureParameters(id, RL_TEXTURE_MAG_FILTER, RL_TEXTURE_FILTER_LINEAR);
    rlTextureParameters(id, RL_TEXTURE_MIN_FILTER, RL_TEXTURE_FILTER_LINEAR);
    rlTextureParameters(id, RL_TEXTURE_WRAP_S, RL_TEXTURE_WRAP_REPEAT);
    rlTextureParameters(id, RL_TEXTURE_WRAP_T, RL_TEXTURE_WRAP_REPEAT);
    return id;
}

bool rendererReady() {
    TrailRenderer& r = trailRenderer();
    if (r.program != 0) return true;
    if (r.tried) return false;
    r.tried = true;
    unsigned int program = rlLoadShaderCode(rlDefaultVertexShaderCode(), kTrailFragmentShader);
    // rlgl hands back its default shader when compiling fails. That id must not be stored, or
    // trailRendererRelease would try to unload it.
    if (program == 0 || program == rlGetShaderIdDefault()) return false;
    r.program = program;
    r.mvpLocation = rlGetLocationUniform(program, "mvp");
    r.texLocation = rlGetLocationUniform(program, "tex");

    r.vao = rlLoadVertexArray();
    rlEnableVertexArray(r.vao);
    r.vbo = rlLoadVertexBuffer(nullptr, kBatchVertices * static_cast<int>(sizeof(TrailVertex)), true);
    // The offsets describe TrailVertex as floats without gaps: position at 0, texture coordinates
    // at 12, colour at 20. A change to the struct has to be repeated here.
    rlSetVertexAttribute(RL_DEFAULT_SHADER_ATTRIB_LOCATION_POSITION, 3, RL_FLOAT, false, sizeof(TrailVertex), 0);
    rlEnableVertexAttribute(RL_DEFAULT_SHADER_ATTRIB_LOCATION_POSITION);
    rlSetVertexAttribute(RL_DEFAULT_SHADER_ATTRIB_LOCATION_TEXCOORD, 2, RL_FLOAT, false, sizeof(TrailVertex), 12);
    rlEnableVertexAttribute(RL_DEFAULT_SHADER_ATTRIB_LOCATION_TEXCOORD);
    rlSetVertexAttribute(RL_DEFAULT_SHADER_ATTRIB_LOCATION_COLOR, 4, RL_FLOAT, false, sizeof(TrailVertex), 20);
    rlEnableVertexAttribute(RL_DEFAULT_SHADER_ATTRIB_LOCATION_COLOR);
    const std::array<uint16_t, kBatchIndices> zeros{};
    r.ibo = rlLoadVertexBufferElement(zeros.data(), static_cast<int>(sizeof(zeros)), true);
    // The vertex array is unbound first. It remembers its element buffer, and unbinding that
    // buffer while the array is active would take the indices away from it.
    rlDisableVertexArray();
    rlDisableVertexBuffer();
    rlDisableVertexBufferElement();

    r.texture = loadSmokeTexture();
    return r.texture != 0;
}

}  // namespace

const std::vector<Trail*>& trailList() { return state().live; }
const std::vector<std::vector<TrailVertex>>& trailBatches() { return state().batches; }

// Cubic B-spline over n control points, sampled from parameter -1 to n. Past the ends the first or
// last point is used again, so at c = -1 the sum is almost point 0 itself. out needs room for
// Trail::kSmoothed points.
int trailSpline(const Vec3* points, int n, Vec3* out) {
    if (n <= 0) return 0;
    auto weight = [](float e) {
        if (e < 1.0f) return e * e * e / 2.0f - e * e + 0.666f;  // 0.666 as the console has it
        if (e < 2.0f) {
            float f = 2.0f - e;
            return f * f * f * 0.16666667f;
        }
        return 0.0f;
    };
    // The step grows with n, so the output size changes little: n = 3 steps 0.09 and gives 45
    // points, n = 10 steps 0.3 and gives 37, unless kSmoothed ends the loop first.
    const float step = static_cast<float>(n) * 0.03f;
    int count = 0;
    for (float c = -1.0f; c <= static_cast<float>(n) && count < Trail::kSmoothed; c += step) {
        Vec3 sum;
        for (int j = -2; j <= n + 1; ++j) {
            float w = weight(std::fabs(c - static_cast<float>(j)));
            if (w == 0.0f) continue;
            const Vec3& p = points[std::clamp(j, 0, n - 1)];
            sum.x += w * p.x;
            sum.y += w * p.y;
            sum.z += w * p.z;
        }
        out[count++] = sum;
    }
    return count;
}

void trailStart(Chr* chr, int32_t slot, int32_t bone, int32_t axis, int32_t base, int32_t length) {
    if (chr == nullptr || (slot != 0 && slot != 1)) return;
    WeaponTrailState& s = state();
    TrailSlots& slots = slotsOf(chr);
    if (Trail* old = slots.trails[slot]) {
        startFading(*old, old->life * 0.25f);  // gone in four ticks
        slots.trails[slot] = nullptr;
    }
    // Checked after the old trail was let go, so at the limit the slot ends up empty. Fading
    // trails count until they are removed.
    if (static_cast<int>(s.live.size()) >= kMaxTrails) return;
    auto* t = new Trail;
    t->slot = slot;
    t->bone = bone;
    t->axis = axis;
    t->base = base;
    t->length = length;
    t->owner = chr;
    t->ownerId = chr->id;
    s.live.push_back(t);
    slots.trails[slot] = t;
}

void trailStop(Chr* chr, int32_t slot, int32_t frames) {
    if (chr == nullptr || (slot != 0 && slot != 1)) return;
    TrailSlots& slots = slotsOf(chr);
    if (Trail* t = slots.trails[slot]) {
        // Life 1 over 8 frames loses 0.125 a tick. One frame or fewer takes the rate 2, which also
        // avoids a division by zero.
        startFading(*t, frames > 1 ? t->life / static_cast<float>(frames) : 2.0f);
        slots.trails[slot] = nullptr;
    }
}

void trailReleaseChr(Chr* chr) {
    if (chr == nullptr) return;
    // find, unlike slotsOf, makes no entry for a character without trails. chr->id is read below,
    // so the character must still exist.
    auto it = state().slots.find(chr);
    if (it == state().slots.end() || it->second.ownerId != chr->id) return;
    for (Trail*& t : it->second.trails) {
        if (t != nullptr) startFading(*t, t->life * 0.25f);
        t = nullptr;
    }
}

void trailTick() {
    WeaponTrailState& s = state();
    s.batches.clear();
    const bool paused = FrameState::instance().isPausedOrSkipping();
    // Stepping may remove the trail stepped; walk a copy of the list.
    const std::vector<Trail*> order = s.live;
    // A step deletes at most the trail it was given, so the later pointers in the copy stay valid.
    for (Trail* t : order) stepTrail(t, paused);
}

void trailRender(const Mat4& view, const Mat4& projection) {
    WeaponTrailState& s = state();
    if (s.batches.empty()) return;
    rendererReady();
    TrailRenderer& r = trailRenderer();
    if (r.program == 0) return;

    // Draws what raylib has queued before the state changes below can affect it.
    rlDrawRenderBatchActive();
    Mat4 mvp;
    // The vertices are already in world space, so there is no model matrix.
    alchemy::mat4Multiply(mvp, view, projection);
    rlEnableShader(r.program);
    rlSetUniformMatrix(r.mvpLocation, alchemy::mat4ForUniform(mvp));
    int unit = 0;
    rlSetUniform(r.texLocation, &unit, RL_SHADER_UNIFORM_INT, 1);
    rlColorMask(true, true, true, false);
    rlEnableColorBlend();
    // Colour times alpha is added to the picture, so a falling alpha dims the ribbon.
    // rlSetBlendMode applies these factors, which is why they are set before it.
    rlSetBlendFactors(RL_SRC_ALPHA, RL_ONE, RL_FUNC_ADD);
    rlSetBlendMode(RL_BLEND_CUSTOM);
    // Switching the blend mode makes rlgl flush its batch, which can leave no program bound, so
    // the shader is enabled again.
    rlEnableShader(r.program);
    rlEnableDepthTest();
    // Depth is tested but not written, so nearer objects hide a ribbon while ribbons do not hide
    // each other. Culling is off because the triangles of a strip alternate in winding and a
    // ribbon can be seen from both sides.
    rlDisableDepthMask();
    rlDisableBackfaceCulling();
    rlActiveTextureSlot(0);
    rlEnableTexture(r.texture);
    rlEnableVertexArray(r.vao);

    std::array<uint16_t, kBatchIndices> indices{};
    for (const std::vector<TrailVertex>& batch : s.batches) {
        int n = std::min(static_cast<int>(batch.size()), kBatchVertices);
        if (n <= 2) continue;
        rlUpdateVertexBuffer(r.vbo, batch.data(), n * static_cast<int>(sizeof(TrailVertex)), 0);
        int count = 0;
        // Writes the strip out as triangles, each vertex with the next two: 90 vertices give 88
        // triangles and 264 indices.
        for (int i = 0; i <= n - 3; ++i) {
            indices[count++] = static_cast<uint16_t>(i);
            indices[count++] = static_cast<uint16_t>(i + 1);
            indices[count++] = static_cast<uint16_t>(i + 2);
        }
        rlUpdateVertexBufferElements(r.ibo, indices.data(), count * static_cast<int>(sizeof(uint16_t)), 0);
        rlDrawVertexArrayElements(0, count, nullptr);
    }

    rlDisableVertexArray();
    rlDisableTexture();
    rlDisableShader();
    // Later drawing would otherwise add its colours and write neither alpha nor depth.
    rlColorMask(true, true, true, true);
    rlSetBlendMode(RL_BLEND_ALPHA);
    rlEnableDepthMask();
    rlEnableBackfaceCulling();
}

WeaponTrailState::~WeaponTrailState() {
    for (Trail* t : live) delete t;
}

void trailClearAll() {
    // The slots are cleared along with the trails they point at; the GPU objects stay for the next
    // trail.
    WeaponTrailState& s = state();
    for (Trail* t : s.live) delete t;
    s.live.clear();
    s.slots.clear();
    s.batches.clear();
}

int trailCount() { return static_cast<int>(state().live.size()); }

std::string trailDescribe() {
    std::string text;
    for (const Trail* t : state().live) {
        const char* action = "-";
        // The id test keeps a reused Chr from lending its action name to another character's
        // trail.
        if (chrIsLive(t->owner) && t->owner->id == t->ownerId) {
            if (const char* name = t->owner->runner.currentName()) action = name;
        }
        char part[256];
        std::snprintf(
            part, sizeof(part),
            " [%s slot %d n=%u life=%.2f width=%.1f tip=(%.0f,%.0f,%.0f) A=(%.2f,%.2f,%.2f) "
            "B=(%.2f,%.2f,%.2f)]",
            action, t->slot, t->count, static_cast<double>(t->life),
            static_cast<double>(weaponTrailsDistance(t->tips[0], t->hilts[0])), static_cast<double>(t->tips[0].x),
            static_cast<double>(t->tips[0].y), static_cast<double>(t->tips[0].z), static_cast<double>(t->colourA[0]),
            static_cast<double>(t->colourA[1]), static_cast<double>(t->colourA[2]), static_cast<double>(t->colourB[0]),
            static_cast<double>(t->colourB[1]), static_cast<double>(t->colourB[2]));
        text += part;
    }
    return text;
}

void trailRendererRelease() {
    // Needs the GL context to be open still. The reset at the end also clears tried, so the next
    // trailRender with batches builds everything again.
    TrailRenderer& r = trailRenderer();
    if (r.program != 0) rlUnloadShaderProgram(r.program);
    if (r.vao != 0) rlUnloadVertexArray(r.vao);
    if (r.vbo != 0) rlUnloadVertexBuffer(r.vbo);
    if (r.ibo != 0) rlUnloadVertexBuffer(r.ibo);
    if (r.texture != 0) rlUnloadTexture(r.texture);
    r = TrailRenderer{};
}

}  // namespace zimbrel::game
