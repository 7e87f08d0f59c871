/*
 * Decodes keyframed transforms from a scene file and turns a point in time into a matrix. Decoding
 * copies the key lists into a record and marks whether its layout can be played. Evaluation maps
 * the time into the key range according to the play mode, finds the two keys around it and passes
 * them with a fraction to the sampler, which blends rotation, translation and scale. The record
 * remembers the last key found, so evaluating changes it. Arithmetic on key values goes through
 * the ps2 helpers, and the order of operations matters to the rounding.
 */
#include "alchemy/transform_sequence.h"

#include "alchemy/igb_file.h"
#include "alchemy/igb_read.h"
#include "alchemy/ps2_float.h"

#include <algorithm>
#include <bit>

namespace zimbrel::alchemy {

namespace {

// Key times enter fractions in units of 2^18 ns; closer keys count as coincident.
constexpr int kTimeShift = 18;
// Time units are whole numbers, so in effect this catches a span of zero units.
constexpr float kSpanEpsilon = 1e-6f;
// Compared with 1 minus the dot product: from a dot product of 0.92 up, about 23 degrees between
// the quaternions, a straight blend is used.
constexpr float kLinearSlerpLimit = 0.08f;

// Coefficients of the cubic approximation of the slerp weights, as the console game has them.
constexpr float kSlerpTableA[16] = {
    -1.6776977f, 0.9328559f,   -0.30166376f,  0.04650554f,   2.2625163f,    -1.1350006f,
    0.35503235f, -1.4825481f,  -0.58481854f,  0.20214467f,   -0.05336862f,  0.43604252f,
    0.003932726f, -0.004032632f, 0.0014658537f, 0.99863404f,
};
// Both tables are read as four rows of four: factors for f, f squared, f cubed, and the constant.
// Table A gives the weight of the first key, table B that of the second.
constexpr float kSlerpTableB[16] = {
    -1.0928789f,  0.7307107f,    -0.24829479f,   1.610463f,      0.5080601f,   -0.5285651f,
    0.19492556f,  -0.17442055f,  0.58481884f,    -0.20214564f,   0.053369258f, -0.4360425f,
    0.0039327317f, -0.004032634f, 0.0014658504f, -0.0013659477f,
};

int64_t loadI64(const uint8_t* p) { return int64_t(data::loadLe64(p)); }

// Times and offsets come from the file: 64-bit arithmetic wraps instead of overflowing.
int64_t wrapAdd(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }
int64_t wrapSub(int64_t a, int64_t b) { return int64_t(uint64_t(a) - uint64_t(b)); }
int64_t wrapMul(int64_t a, int64_t b) { return int64_t(uint64_t(a) * uint64_t(b)); }
// The lowest 64-bit value divided by -1 does not fit and would be undefined, so that divisor
// becomes a wrapping negation.
int64_t truncDiv(int64_t a, int64_t b) { return b == -1 ? wrapSub(0, a) : a / b; }  // b != 0

// A time difference in units of 2^18 ns: the low 32 bits, unsigned, as a float.
float timeUnits(int64_t difference) { return float(uint32_t(uint64_t(difference >> kTimeShift))); }

// Both differences are cut to whole units before dividing. A span of 33554432 ns is 128 units and
// 8388608 ns into it is 32, giving 0.25. A span of zero units returns 0, which selects the earlier
// key.
float fractionOf(int64_t fromStart, int64_t span) {
    const float s = timeUnits(span);
    if (s < kSpanEpsilon) return 0.0f;
    return ps2Div(timeUnits(fromStart), s);
}

// The entries of a list object's _data block: at most _count (default: as many as
// fit), and never past the end of the block.
template <typename Entry, size_t Stride, typename Read>
std::vector<Entry> readList(const IgbFile& file, const IgbObject* list, Read read) {
    // A missing list or data block yields an empty vector, which the sampler treats as a channel
    // without keys.
    std::vector<Entry> out;
    if (!list) return out;
    const IgbMemoryBlock* block = file.memoryAt(list->getRef("_data"));
    if (!block) return out;
    const uint64_t fit = block->data.size() / Stride;
    const int32_t count = list->getInt("_count", int32_t(std::min<uint64_t>(fit, INT32_MAX)));
    // A block of 30 bytes with a stride of 12 fits 2 entries, so a stated count of 5 still reads
    // 2. A negative count reads none.
    const uint64_t n = count > 0 ? std::min<uint64_t>(uint64_t(count), fit) : 0;
    out.reserve(n);
    for (uint64_t i = 0; i < n; ++i) out.push_back(read(block->data.data() + i * Stride));
    return out;
}

Vec3 readVec3(const uint8_t* p) { return {data::loadLeF32(p), data::loadLeF32(p + 4), data::loadLeF32(p + 8)}; }
Quat readQuat(const uint8_t* p) {
    return {data::loadLeF32(p), data::loadLeF32(p + 4), data::loadLeF32(p + 8), data::loadLeF32(p + 12)};
}

// Summed in the order y, x, z, w. Another order could round differently and change the last bits
// of a pose.
float quatDot(const Quat& p, const Quat& q) {
    return ps2MulAdd(ps2MulAdd(ps2MulAdd(ps2Mul(p.y, q.y), p.x, q.x), p.z, q.z), p.w, q.w);
}

// The negated quaternion stands for the same rotation, which lets the blends pick the shorter way
// round.
Quat quatNegate(const Quat& q) {
    return {ps2Mul(-1.0f, q.x), ps2Mul(-1.0f, q.y), ps2Mul(-1.0f, q.z), ps2Mul(-1.0f, q.w)};
}

Mat4 identity() {
    Mat4 m;
    return mat4Identity(m);
}

// count must not be 0, or count - 1 would wrap; callers test for an empty list first. A channel
// with fewer entries than there are times holds its last one: key 7 of 3 entries gives 2.
size_t clampKey(int32_t key, size_t count) {
    if (key <= 0) return 0;
    return std::min<size_t>(size_t(key), count - 1);
}

}  // namespace

std::vector<Vec3> igbReadVec3List(const IgbFile& file, const IgbObject* object) {
    return readList<Vec3, 12>(file, object, readVec3);
}

// Fills record from the object and returns whether it can be played. warnings may be null.
bool transformSequenceDecode(TransformSequence& record, const IgbFile& file, const IgbObject* object,
                             std::vector<std::string>* warnings) {
    // Cleared first, so a reused record keeps no keys from an earlier sequence even when decoding
    // stops early.
    record = TransformSequence{};
    if (!object) return false;
    if (!igbClassIsA(object->metaObject, "igTransformSequence1_5")) {
        if (warnings) warnings->push_back("transform input " + object->className() + " not supported");
        return false;
    }
    record.translations = igbReadVec3List(file, file.objectAt(object->getRef("_xlateList")));
    record.rotations = readList<Quat, 16>(file, file.objectAt(object->getRef("_quatList")), readQuat);
    record.scales = igbReadVec3List(file, file.objectAt(object->getRef("_scaleList")));
    record.times = readList<int64_t, 8>(file, file.objectAt(object->getRef("_timeListLong")), loadI64);

    record.uniformTime = object->getBool("_uniformTimeEnabled", false);
    record.playMode = object->getInt("_playMode", 0);
    int32_t center[3];
    // The three values are read as integers but hold the bits of floats, so they are
    // reinterpreted, not converted.
    if (object->getInts("_centerOfRotation", center, 3))
        record.center = {std::bit_cast<float>(center[0]), std::bit_cast<float>(center[1]),
                         std::bit_cast<float>(center[2])};
    record.drivenChannels = uint8_t(object->getUInt("_drivenChannels", 0));
    // One byte per channel in the order translation, rotation, scale. If the field is shorter, the
    // remaining methods keep their defaults.
    if (const IgbField* methods = object->findField("_interpolationMethod")) {
        uint8_t* targets[3] = {&record.translationMethod, &record.rotationMethod, &record.scaleMethod};
        for (size_t i = 0; i < 3 && i < methods->bytes.size(); ++i) *targets[i] = methods->bytes[i];
    }
    record.keyOffset = object->getInt64("_keyframeTimeOffset", 0);
    record.duration = object->getInt64("_animationDuration", 0);
    // The hint is the index of the later key of a pair, so 1 means the span between keys 0 and 1.
    record.hint = 1;

    // Translation and scale can only hold or blend linearly, so methods above 1 are refused. The
    // rotation method is not tested, as the sampler has a branch for any value. A record that
    // fails here evaluates to identity.
    record.valid = !record.uniformTime && !(record.drivenChannels & TransformSequence::kEuler) &&
                   record.translationMethod <= 1 && record.scaleMethod <= 1 && !record.times.empty();
    if (!record.valid && warnings)
        warnings->push_back("igTransformSequence1_5 layout not supported (uniform/euler/hermite/no keys)");
    return record.valid;
}

// Counts the entries in use, not the capacity the vectors have reserved.
uint64_t transformSequenceBytes(const TransformSequence& r) {
    return sizeof(TransformSequence) + sizeof(Vec3) * (r.translations.size() + r.scales.size()) +
           sizeof(Quat) * r.rotations.size() + sizeof(int64_t) * r.times.size();
}

// Writes r.hint, so one record must not be evaluated from two threads at once.
Mat4 transformSequenceEvaluate(TransformSequence& r, int64_t timeNs) {
    Ps2FloatScope scope;
    if (!r.valid || r.times.empty()) return identity();
    const int32_t n = int32_t(std::min<size_t>(r.times.size(), INT32_MAX));
    const int64_t first = r.times[0];
    const int64_t last = r.times[n - 1];
    int64_t t = wrapSub(timeNs, r.keyOffset);
    const int64_t end = wrapAdd(first, r.duration);

    // Without a duration the first key applies. Leaving here also keeps the divisions below away
    // from a zero divisor.
    if (r.duration == 0) return transformSequenceSample(r, 0, 0, 0.0f);
    if (t > end) {
        switch (r.playMode) {
        case 2: {  // ping-pong
            const int64_t fromFirst = wrapSub(t, first);
            const int64_t q = truncDiv(fromFirst, r.duration);
            const int64_t rest = wrapSub(fromFirst, wrapMul(q, r.duration));
            // Odd passes run backwards. With first 0 and duration 100, time 130 gives q = 1 and
            // rest = 30, hence 70; time 230 gives q = 2 and rest = 30, hence 30.
            t = (q & 1) ? wrapSub(end, rest) : wrapAdd(first, rest);
            break;
        }
        case 0:
        case 3:  // loop
            // Takes off the whole passes: with first 0 and duration 100, time 250 becomes 50.
            t = wrapSub(t, wrapMul(truncDiv(wrapSub(t, first), r.duration), r.duration));
            // After a wrap the time often lies before the remembered span. The search then
            // restarts from the front instead of stepping back key by key.
            if (r.hint != 1 && r.hint - 1 >= 0 && r.hint - 1 < n && t < r.times[r.hint - 1]) r.hint = 1;
            break;
        // Play mode 1 runs once and stays on the last key.
        case 1: return transformSequenceSample(r, n - 1, n - 1, 0.0f);
        default: return transformSequenceSample(r, 0, 0, 0.0f);
        }
    }
    // Times before the first key are not wrapped in any play mode; they show the first key.
    if (t < first) return transformSequenceSample(r, 0, 0, 0.0f);

    if (t > last) {  // between the last key and the end of the duration
        // Mode 3 closes the loop by blending from the last key back to key 0 over the remaining
        // time. With the last key at 80 units and the end at 100, time 90 is halfway. Other modes
        // hold the last key.
        if (r.playMode == 3) return transformSequenceSample(r, n - 1, 0, fractionOf(wrapSub(t, last), wrapSub(end, last)));
        return transformSequenceSample(r, n - 1, n - 1, 0.0f);
    }
    // With one key the clamp below would get an upper bound of 0 under its lower bound of 1, which
    // is undefined.
    if (n == 1) return transformSequenceSample(r, 0, 0, 0.0f);

    // Searches from the previous result, which is quick when time moves in small steps. Either
    // direction ends with times[k - 1] <= t <= times[k], because t already lies between the first
    // and last key. For keys 0, 10, 20, 30, hint 1 and t = 25, k moves up to 3.
    int32_t k = std::clamp(r.hint, 1, n - 1);
    if (r.times[k] < t) {
        while (r.times[k] < t && k + 1 < n) ++k;
    } else {
        while (k > 1 && t < r.times[k - 1]) --k;
    }
    r.hint = k;
    const float fraction = fractionOf(wrapSub(t, r.times[k - 1]), wrapSub(r.times[k], r.times[k - 1]));
    return transformSequenceSample(r, k - 1, k, fraction);
}

// Builds the matrix from the driven channels only; one that is not driven or has no keys
// contributes nothing. Passing the same key twice holds that key.
Mat4 transformSequenceSample(const TransformSequence& r, int32_t keyA, int32_t keyB, float f) {
    Ps2FloatScope scope;
    Mat4 m = identity();
    if ((r.drivenChannels & TransformSequence::kRotation) && !r.rotations.empty()) {
        const Quat& a = r.rotations[clampKey(keyA, r.rotations.size())];
        const Quat& b = r.rotations[clampKey(keyB, r.rotations.size())];
        // Method 0 holds the earlier key, 3 uses the cubic slerp, and any other value blends
        // linearly and normalises.
        const Quat q = r.rotationMethod == 0 ? a : r.rotationMethod == 3 ? quatSlerpApprox(f, a, b) : quatNlerp(f, a, b);
        m = quatToMatrix(q, Vec3{});
        // The rotation turns about the centre of rotation.
        const float c[3] = {r.center.x, r.center.y, r.center.z};
        // Sets the translation to c - c * R, so the centre maps onto itself. For centre (1, 0, 0)
        // and a half turn about z, c * R is (-1, 0, 0) and the translation is (2, 0, 0); the
        // centre turns to -1 and moves back to 1.
        for (int j = 0; j < 3; ++j) {
            const float s = ps2Add(ps2Add(ps2Mul(c[0], m[j]), ps2Mul(c[1], m[4 + j])), ps2Mul(c[2], m[8 + j]));
            m[12 + j] = ps2Sub(c[j], s);
        }
    }
    if ((r.drivenChannels & TransformSequence::kTranslation) && !r.translations.empty()) {
        const Vec3& a = r.translations[clampKey(keyA, r.translations.size())];
        const Vec3& b = r.translations[clampKey(keyB, r.translations.size())];
        const Vec3 v = r.translationMethod == 0 ? a : vec3Lerp(f, a, b);
        // Added, not assigned, as the row may already hold the correction for the centre of
        // rotation.
        m[12] = ps2Add(m[12], v.x);
        m[13] = ps2Add(m[13], v.y);
        m[14] = ps2Add(m[14], v.z);
    }
    if ((r.drivenChannels & TransformSequence::kScale) && !r.scales.empty()) {
        const Vec3& a = r.scales[clampKey(keyA, r.scales.size())];
        const Vec3& b = r.scales[clampKey(keyB, r.scales.size())];
        const Vec3 s = r.scaleMethod == 0 ? a : vec3Lerp(f, a, b);
        const float byRow[3] = {s.x, s.y, s.z};
        // Scales rows 0 to 2 and leaves the translation in row 3 alone. With row vectors, a point
        // is scaled along its own axes before it is rotated.
        for (int row = 0; row < 3; ++row)
            for (int c = 0; c < 4; ++c) m[row * 4 + c] = ps2Mul(m[row * 4 + c], byRow[row]);
    }
    return m;
}

Vec3 vec3Lerp(float f, const Vec3& a, const Vec3& b) {
    Ps2FloatScope scope;
    return {ps2Add(ps2Add(0.0f, a.x), ps2Mul(f, ps2Sub(b.x, a.x))),
            ps2Add(ps2Add(0.0f, a.y), ps2Mul(f, ps2Sub(b.y, a.y))),
            ps2Add(ps2Add(0.0f, a.z), ps2Mul(f, ps2Sub(b.z, a.z)))};
}

Quat quatNlerp(float f, const Quat& a, const Quat& to) {
    Ps2FloatScope scope;
    // A negative dot product means the second key lies on the far side, and blending towards its
    // negation takes the shorter arc.
    const Quat b = quatDot(a, to) < 0.0f ? quatNegate(to) : to;
    const float g = ps2Sub(1.0f, f);
    const Quat r{ps2MulAdd(ps2Mul(f, b.x), g, a.x), ps2MulAdd(ps2Mul(f, b.y), g, a.y),
                 ps2MulAdd(ps2Mul(f, b.z), g, a.z), ps2MulAdd(ps2Mul(f, b.w), g, a.w)};
    // A straight blend shortens the quaternion, so it is divided by its length. Halfway between
    // (0, 0, 0, 1) and (0, 0, 1, 0) the sum is (0, 0, 0.5, 0.5) with s = 0.5; k is about 1.414 and
    // both parts become 0.707.
    const float s = ps2MulAdd(ps2MulAdd(ps2MulAdd(ps2Mul(r.y, r.y), r.x, r.x), r.z, r.z), r.w, r.w);
    const float k = ps2Div(1.0f, ps2Sqrt(s));
    return {ps2Mul(r.x, k), ps2Mul(r.y, k), ps2Mul(r.z, k), ps2Mul(r.w, k)};
}

Quat quatSlerpApprox(float f, const Quat& a, const Quat& to) {
    Ps2FloatScope scope;
    Quat b = to;
    float d = quatDot(a, b);
    if (d < 0.0f) {
        b = quatNegate(b);
        d = ps2Mul(-1.0f, d);
    }
    // For close keys the plain blend is returned without rescaling. At the limit of 0.92 the
    // midpoint of two unit quaternions has a length of about 0.98.
    if (ps2Sub(1.0f, d) <= kLinearSlerpLimit) {
        const float g = ps2Sub(1.0f, f);
        return {ps2MulAdd(ps2Mul(f, b.x), g, a.x), ps2MulAdd(ps2Mul(f, b.y), g, a.y),
                ps2MulAdd(ps2Mul(f, b.z), g, a.z), ps2MulAdd(ps2Mul(f, b.w), g, a.w)};
    }
    const float d2 = ps2Mul(d, d);
    const float d3 = ps2Mul(d2, d);
    const auto A = slerpCoefficients(kSlerpTableA, f);
    const auto B = slerpCoefficients(kSlerpTableB, f);
    // Each weight is a cubic in the dot product d, with coefficient 3 as the constant term and 0,
    // 1 and 2 going with d, d2 and d3. No arccosine or sine is needed.
    const float wa = ps2Add(ps2Add(ps2Add(ps2Mul(A[3], 1.0f), ps2Mul(A[0], d)), ps2Mul(A[1], d2)), ps2Mul(A[2], d3));
    const float wb = ps2Add(ps2Add(ps2Add(ps2Mul(B[3], 1.0f), ps2Mul(B[0], d)), ps2Mul(B[1], d2)), ps2Mul(B[2], d3));
    return {ps2MulAdd(ps2Mul(a.x, wa), b.x, wb), ps2MulAdd(ps2Mul(a.y, wa), b.y, wb),
            ps2MulAdd(ps2Mul(a.z, wa), b.z, wb), ps2MulAdd(ps2Mul(a.w, wa), b.w, wb)};
}

// Evaluates four cubics in f, one per table column; table must hold 16 values. At f = 0 only the
// last row remains, so the weight from table A is close to 1 and that from table B close to 0.
std::array<float, 4> slerpCoefficients(const float* table, float f) {
    Ps2FloatScope scope;
    const float f2 = ps2Mul(f, f);
    const float f3 = ps2Mul(f2, f);
    std::array<float, 4> out;
    for (int i = 0; i < 4; ++i)
        out[i] = ps2MulAdd(ps2MulAdd(ps2MulAdd(ps2Mul(table[i], f), table[i + 4], f2), table[i + 8], f3),
                           table[i + 12], 1.0f);
    return out;
}

// Expects a unit quaternion, as nothing is normalised here. The layout is for row vectors, with t
// in the last row: a quarter turn about z, (0, 0, 0.707, 0.707), gives m[1] = -1 and m[4] = 1, so
// the x axis goes to -y.
Mat4 quatToMatrix(const Quat& q, const Vec3& t) {
    Ps2FloatScope scope;
    const float x2 = ps2Mul(q.x, 2.0f), y2 = ps2Mul(q.y, 2.0f), z2 = ps2Mul(q.z, 2.0f);
    Mat4 m;
    m[0] = ps2Sub(1.0f, ps2Add(ps2Mul(y2, q.y), ps2Mul(z2, q.z)));
    m[1] = ps2Sub(ps2Mul(y2, q.x), ps2Mul(z2, q.w));
    m[2] = ps2Add(ps2Mul(z2, q.x), ps2Mul(y2, q.w));
    m[3] = 0.0f;
    m[4] = ps2Add(ps2Mul(y2, q.x), ps2Mul(z2, q.w));
    m[5] = ps2Sub(1.0f, ps2Add(ps2Mul(x2, q.x), ps2Mul(z2, q.z)));
    m[6] = ps2Sub(ps2Mul(z2, q.y), ps2Mul(x2, q.w));
    m[7] = 0.0f;
    m[8] = ps2Sub(ps2Mul(z2, q.x), ps2Mul(y2, q.w));
    m[9] = ps2Add(ps2Mul(z2, q.y), ps2Mul(x2, q.w));
    m[10] = ps2Sub(1.0f, ps2Add(ps2Mul(x2, q.x), ps2Mul(y2, q.y)));
    m[11] = 0.0f;
    m[12] = t.x;
    m[13] = t.y;
    m[14] = t.z;
    m[15] = 1.0f;
    return m;
}

}  // namespace zimbrel::alchemy
