// Tracks read at a time, and one object node turned into vertices: its tracks
// give translation, scale, rotation, colour, opacity and texture animation; its
// orientation mode can turn it toward the camera; the forward offset moves it
// along the camera's third axis; distance fades it; its texture coordinates
// come from the archive, a sphere map of its normals or its place on the
// screen copy.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "alchemy/table_trig.h"
#include "game/effects/effects_world.h"

namespace zimbrel::game {

namespace {

using alchemy::Mat4;
using alchemy::Vec3;

constexpr float kTwoPi = 6.2831855f;
// An opacity track reaches full strength at 128/255, about 0.502; the min after the product cuts
// off the rest.
constexpr float kOpacityScale = 1.9921875f;  // 255 / 128
constexpr float kFadeSpan = 2.5f;            // the fade ends at far - (far - near) / 2.5
constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kScreenCopySize = 512.0f;
constexpr float kScreenCopyMaxV = 0.875f;  // 448 / 512: the 4:3 picture's rows of the copy
constexpr float kScreenCopyNormalPush = 10.0f;

// An index outside the key table yields a default key instead of a read past the end. The index is
// 64-bit so that adding a count to a track's first key cannot wrap.
data::ExiKey keyAt(const data::ExiFile& tables, int64_t index) {
    if (index < 0 || static_cast<uint64_t>(index) >= tables.keyframes.size()) return {};
    return tables.keyframes[static_cast<size_t>(index)];
}

// Keys from the first whose frame passes the test, counted until one fails.
template <class Test>
int32_t leadingKeys(const data::ExiFile& tables, const data::ExiTrack& track, Test&& passes) {
    // Relies on keys in ascending frame order, since counting stops at the first key that fails.
    // The result c is also the index of the first key after the passing ones.
    int32_t c = 0;
    while (c < track.keyCount && passes(static_cast<float>(keyAt(tables, int64_t{track.firstKey} + c).frame))) ++c;
    return c;
}

float length3(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Normalised in place; a zero vector stays zero.
Vec3 normalised(const Vec3& v) {
    const float l = length3(v);
    // Dividing by a zero length would spread NaN into the axes built from the result.
    if (l == 0.0f) return v;
    return {v.x / l, v.y / l, v.z / l};
}

Vec3 row(const Mat4& m, int i) { return {m[i * 4], m[i * 4 + 1], m[i * 4 + 2]}; }

void setRow(Mat4& m, int i, const Vec3& v, float scale) {
    m[i * 4] = v.x * scale;
    m[i * 4 + 1] = v.y * scale;
    m[i * 4 + 2] = v.z * scale;
    m[i * 4 + 3] = 0.0f;
}

Vec3 translation(const Mat4& m) { return {m[12], m[13], m[14]}; }

// Console colour products: truncated, low byte kept (the archive keeps them within 0..255).
uint8_t colourByte(float x) {
    // Written as a negated range test so that NaN is caught too; converting such values to an
    // integer would be undefined.
    if (!(x > -2147483648.0f && x < 2147483648.0f)) return 0;
    // The low byte wraps rather than saturates: 300.7 truncates to 300 and is stored as 44.
    return static_cast<uint8_t>(static_cast<uint32_t>(static_cast<int32_t>(x)) & 0xffu);
}

data::ExiVertex vertexAt(const data::ExiFile& tables, uint64_t index) {
    return index < tables.vertices.size() ? tables.vertices[static_cast<size_t>(index)] : data::ExiVertex{};
}

}  // namespace

// The offset of a camera-turned object, turned by the camera's yaw as the
// console computes it, plus the base's translation.
Vec3 effectsYawOffset(const Mat4& camera, const Vec3& offset, const Mat4& base) {
    // Only the first angle is used, as the yaw. It comes out in radians and is converted because
    // the Euler builder takes degrees.
    float a = 0.0f, b = 0.0f, c = 0.0f;
    alchemy::mat4Decompose(a, b, c, camera);
    Mat4 turn;
    alchemy::mat4FromEuler(turn, 0.0f, a * kRadiansToDegrees, 0.0f);
    Vec3 turned;
    alchemy::mat4RotateVector(turned, offset, turn);
    const Vec3 t = translation(base);
    return {turned.x + t.x, turned.y + t.y, turned.z + t.z};
}

// The track type picks the interpolation: 0 holds the last key reached, 1 is constant, 2 is
// linear, 3 is a cubic, and any other type gives 0. Types 2 and 3 hold the first key's value
// before the keys and the last one's after them.
float EffectsWorld::evalTrack(float t, const data::ExiTrack& track) const {
    const int64_t first = track.firstKey;
    auto value = [&](int64_t k) { return keyAt(tables, first + k).value; };
    auto frame = [&](int64_t k) { return keyAt(tables, first + k).frame; };
    switch (track.type) {
        case 0: {
            // A key counts from its own frame on: with keys at frames 0 and 10, time 10 already
            // gives the second value.
            const int32_t c = leadingKeys(tables, track, [t](float f) { return f <= t; });
            return value(c == 0 ? 0 : c - 1);
        }
        case 1: return value(0);
        case 2: {
            // Key c-1 is at or before t and key c is after it, so the span below is never zero.
            // Keys 1.0 at frame 0 and 3.0 at frame 10 give 1.0 + 4 * 2.0 / 10 = 1.8 at time 4.
            const int32_t c = leadingKeys(tables, track, [t](float f) { return f <= t; });
            if (c == 0) return value(0);
            if (c == track.keyCount) return value(c - 1);
            const float va = value(c - 1), vb = value(c);
            const int32_t fa = frame(c - 1);
            const float span = static_cast<float>(int64_t{frame(c)} - fa);  // whole frames
            return va + (t - static_cast<float>(fa)) * (vb - va) / span;
        }
        case 3: {
            // The strict test makes a key exactly at t the end of its segment, so s lies above 0
            // and reaches 1 there.
            const int32_t c = leadingKeys(tables, track, [t](float f) { return f < t; });
            if (c == 0) return value(0);
            if (c == track.keyCount) return value(c - 1);
            const float p0 = value(c - 1), p1 = value(c);
            const float p2 = c + 1 < track.keyCount ? value(c + 1) : p1;
            const int32_t f0 = frame(c - 1);
            const float s = (t - static_cast<float>(f0)) / static_cast<float>(int64_t{frame(c)} - f0);
            // Slopes of a Hermite curve: the start uses the step to the next key, the end the step
            // after that. On the last segment p2 equals p1, so the curve arrives flat. Values 0
            // and 1 there give 0.625 halfway, where a straight line would give 0.5.
            const float m0 = p1 - p0;
            const float m1 = p2 - p1;
            const float s2 = s * s;
            const float s3 = s2 * s;
            return (2.0f * p0 - 2.0f * p1 + m0 + m1) * s3 + (3.0f * p1 - 3.0f * p0 - 2.0f * m0 - m1) * s2 + m0 * s + p0;
        }
        default: return 0.0f;
    }
}

// Writes the object's vertexCount vertices in world space to out and returns true. It returns
// false, with out untouched, when the object is missing, room is too small, distance has faded it
// out or its opacity is zero.
bool EffectsWorld::buildObjectVertices(float f, const EffectViewParams& params, const EffectNode& node,
                                       const Mat4* placement, EffectVertex* out, int32_t room) {
    const EffectObjectInfo* info = objectOf(node);
    if (info == nullptr || info->vertexCount > room) return false;
    const data::ExiObject& o = tables.objects[static_cast<size_t>(node.target)];
    std::array<float, data::kExiTrackCount> v;
    for (size_t k = 0; k < v.size(); ++k) v[k] = evalTrack(node.time, o.tracks[k]);

    const float r = std::min(v[kObjColourR], 1.0f);
    const float g = std::min(v[kObjColourR + 1], 1.0f);
    const float b = std::min(v[kObjColourR + 2], 1.0f);
    // Clamped before the distance fade, so an overbright track still dims as soon as the fade
    // starts.
    float opacity = std::min(v[kObjOpacity] * kOpacityScale, 1.0f);

    Mat4 t;
    alchemy::mat4RotationTable(t, {v[kObjRotateX] * kTwoPi, v[kObjRotateX + 1] * kTwoPi, v[kObjRotateX + 2] * kTwoPi});
    // Scales whole rows, so each factor acts along the object's own axis before the rotation.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t[i * 4 + j] *= v[static_cast<size_t>(kObjScaleX + i)];
    alchemy::mat4SetTranslation(t, {v[kObjTranslateX], v[kObjTranslateX + 1], v[kObjTranslateX + 2]});
    t[15] = 1.0f;

    // Without a placement the node's local matrix stands alone, and a negative f keeps its sign
    // and pushes the other way.
    Mat4 base = node.local;
    if (placement != nullptr && f >= 0.0f) {
        alchemy::mat4Multiply(base, node.local, *placement);
    } else if (placement != nullptr) {
        // A negative offset turns the whole instance with the camera.
        Mat4 p = *placement;
        // The position is taken out while the camera is combined and put back afterwards, so the
        // instance turns in place and does not pick up the camera's own translation.
        alchemy::mat4SetTranslation(p, {});
        alchemy::mat4PreMultiply(p, camera);
        alchemy::mat4SetTranslation(p, translation(*placement));
        alchemy::mat4Multiply(base, node.local, p);
        // The sign has done its work as a mode switch; from here only the size of the push counts.
        f = -f;
    }
    Mat4 m;
    alchemy::mat4Multiply(m, t, base);
    if (f != 0.0f) {
        Vec3 push;
        alchemy::mat4RotateVector(push, {0.0f, 0.0f, f}, camera);
        alchemy::mat4Translate(m, push);
    }

    const Vec3 eye = translation(camera);
    const Vec3 at = translation(m);
    // Distance is measured after the push, so the forward offset also shifts where the fade
    // begins.
    const float d = length3({eye.x - at.x, eye.y - at.y, eye.z - at.z});
    if (d >= params.fadeNear) {
        // With near 100 and far 350 the limit is 350 - 250 / 2.5 = 250: an object at 175 keeps
        // (250 - 175) / 150 = half its opacity, and one at 250 is dropped.
        const float limit = params.fadeFar - (params.fadeFar - params.fadeNear) / kFadeSpan;
        if (d >= limit) return false;
        opacity *= (limit - d) / (limit - params.fadeNear);
    }
    if (opacity == 0.0f) return false;

    Vec3 offset;
    // Taken from the pushed matrix but relative to the unpushed base, so the offset to be turned
    // includes the push.
    if (info->turnedOffset) {
        const Vec3 bt = translation(base);
        offset = {at.x - bt.x, at.y - bt.y, at.z - bt.z};
    }
    const uint8_t orientation = info->orientation;
    // Orientation values above 0x30 are treated like 0 and keep the matrix as built.
    if (orientation != 0 && orientation <= static_cast<uint8_t>(EffectOrientation::FacingToo)) {
        // The axes are about to be replaced, so their lengths, which hold the combined scale, must
        // be read first.
        const float sx = length3(row(m, 0)), sy = length3(row(m, 1)), sz = length3(row(m, 2));
        const Vec3 position = info->turnedOffset ? effectsYawOffset(camera, offset, base) : at;
        Mat4 c = camera;
        if (orientation == static_cast<uint8_t>(EffectOrientation::Billboard)) {
            // x and z follow the camera's axes, y stays world up.
            setRow(m, 0, {1, 0, 0}, sx);
            setRow(m, 1, {0, 1, 0}, sy);
            setRow(m, 2, {0, 0, 1}, sz);
            // Edits the local copy only. With world up as its second row, the sprite stays upright
            // when the camera pitches.
            c[4] = 0.0f;
            c[5] = 1.0f;
            c[6] = 0.0f;
        } else {
            // The camera's axes, turned about its z axis by the object's own roll.
            const Vec3 z{0, 0, 1};
            // Only the part of the object's y axis across the view counts: y = (0, 1, 0) gives x =
            // (1, 0, 0) and no roll. The second cross product makes y2 perpendicular again if y
            // leaned toward z.
            const Vec3 y = normalised(row(m, 1));
            Vec3 x;
            x = alchemy::vec3Cross(y, z);
            x = normalised(x);
            Vec3 y2;
            y2 = alchemy::vec3Cross(z, x);
            y2 = normalised(y2);
            setRow(m, 0, x, sx);
            setRow(m, 1, y2, sy);
            setRow(m, 2, z, sz);
        }
        // The product brings in the camera's translation, so the position has to be set after it.
        alchemy::mat4Multiply(m, m, c);
        alchemy::mat4SetTranslation(m, position);
    }

    const data::ExiObject& record = o;
    const uint8_t uvMode = info->uvMode;
    const float uOffset = v[kObjUvOffsetU], vOffset = v[kObjUvOffsetU + 1];
    const float uScale = v[kObjUvScaleU], vScale = v[kObjUvScaleU + 1];
    for (uint32_t i = 0; i < info->vertexCount; ++i) {
        // Position, normal, colour and texture coordinate are four separate runs of the same
        // vertex table, read in step. The 64-bit sum cannot wrap back to a valid index.
        const data::ExiVertex pv = vertexAt(tables, uint64_t{record.vertexRefs[0]} + i);
        const data::ExiVertex nv = vertexAt(tables, uint64_t{record.vertexRefs[1]} + i);
        const data::ExiVertex cv = vertexAt(tables, uint64_t{record.vertexRefs[2]} + i);
        const data::ExiVertex tv = vertexAt(tables, uint64_t{record.vertexRefs[3]} + i);
        EffectVertex& e = out[i];
        Vec3 p;
        alchemy::mat4TransformPointConsole(p, {pv.x, pv.y, pv.z}, m);
        e.x = p.x;
        e.y = p.y;
        e.z = p.z;
        if (uvMode == static_cast<uint8_t>(EffectUvMode::ScreenCopy)) {
            Vec3 q;
            alchemy::mat4TransformPointConsole(q, p, params.view);
            // Moving the point along its normal before projecting shifts the sampled spot, which
            // bends the picture seen through the object.
            q = {q.x + kScreenCopyNormalPush * nv.x, q.y + kScreenCopyNormalPush * nv.y,
                 q.z + kScreenCopyNormalPush * nv.z};
            Vec3 c;
            alchemy::mat4TransformPointConsole(c, q, params.clip);
            const float w = static_cast<float>(params.viewportWidth);
            const float h = static_cast<float>(params.viewportHeight);
            // Clip range -1..1 becomes pixels, then a fraction of the 512-texel copy: a 512-wide
            // viewport at x 0 maps the centre to 256 / 512 = 0.5.
            e.u = std::clamp((w * (c.x + 1.0f) * 0.5f + static_cast<float>(params.viewportX)) / kScreenCopySize, 0.0f,
                             1.0f);
            // Rows run downward in the copy, hence the subtraction from the height: the top edge
            // of a viewport at y 0 gives 0.
            e.v = std::clamp((h - ((c.y + 1.0f) * h * 0.5f + static_cast<float>(params.viewportY))) / kScreenCopySize,
                             0.0f, kScreenCopyMaxV);
        } else if (uvMode == static_cast<uint8_t>(EffectUvMode::SphereMap)) {
            Vec3 n;
            alchemy::mat4RotateVector(n, {nv.x, nv.y, nv.z}, m);
            alchemy::mat4RotateVector(n, n, params.view);
            // The matrix carries scale, so the normal must be brought back to unit length before
            // it is mapped.
            n = normalised(n);
            // The map fills a quarter of the texture's width and an eighth of its height; a normal
            // along the view axis lands in the middle, at 0.125, 0.0625.
            e.u = (n.x + 1.0f) * 0.5f * 0.25f;
            e.v = (1.0f - n.y) * 0.5f * 0.125f;
        } else {
            // The offset is added before scaling, so it is scaled too: (0.5 + 0.25) * 2 = 1.5.
            e.u = (uOffset + tv.x) * uScale;
            e.v = (vOffset + tv.y) * vScale;
        }
        e.r = colourByte(r * cv.x);
        e.g = colourByte(g * cv.y);
        e.b = colourByte(b * cv.z);
        e.a = colourByte(opacity * cv.w);
    }
    return true;
}

}  // namespace zimbrel::game
