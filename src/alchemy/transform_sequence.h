// Key-framed transform animations (igTransformSequence1_5) and the console's
// vector and quaternion interpolation, evaluated with the console's rounding.
#pragma once

#include "alchemy/mat4.h"
#include "alchemy/vec3.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zimbrel::alchemy {

class IgbFile;
class IgbObject;

// A rotation quaternion (x, y, z, w).
struct Quat {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
};

struct TransformSequence {
    // Flags of drivenChannels.
    static constexpr uint8_t kTranslation = 1;
    static constexpr uint8_t kRotation = 2;
    static constexpr uint8_t kEuler = 4;
    static constexpr uint8_t kScale = 8;

    bool valid = false;  // false: evaluation gives the identity
    std::vector<Vec3> translations;
    std::vector<Quat> rotations;
    std::vector<Vec3> scales;
    std::vector<int64_t> times;  // nanoseconds
    bool uniformTime = false;
    int32_t playMode = 0;  // 0 and 3 loop, 1 hold, 2 ping-pong, others hold the first key
    Vec3 center;
    uint8_t drivenChannels = 0;
    uint8_t translationMethod = 0;  // 0 step, otherwise linear
    uint8_t rotationMethod = 0;     // 0 step, 3 approximate slerp, otherwise nlerp
    uint8_t scaleMethod = 0;        // 0 step, otherwise linear
    int64_t keyOffset = 0;
    int64_t duration = 0;
    int32_t hint = 1;  // key segment found last; speeds up the search of the next time
};

// The 12-byte entries of a list object's _data block, at most _count of them.
std::vector<Vec3> igbReadVec3List(const IgbFile& file, const IgbObject* object);

// Decodes one sequence object into record (reset first). False for a missing or
// unsupported object, with a line in warnings (when given) for the unsupported ones.
bool transformSequenceDecode(TransformSequence& record, const IgbFile& file, const IgbObject* object,
                             std::vector<std::string>* warnings);

// The bytes the sequence's key lists hold.
uint64_t transformSequenceBytes(const TransformSequence& record);

// The sequence's matrix at the time; updates record.hint.
Mat4 transformSequenceEvaluate(TransformSequence& record, int64_t timeNs);
// The matrix between two keys.
Mat4 transformSequenceSample(const TransformSequence& record, int32_t keyA, int32_t keyB, float fraction);

// The shared interpolation routines; each runs in the console float mode.
Vec3 vec3Lerp(float fraction, const Vec3& from, const Vec3& to);
Quat quatNlerp(float fraction, const Quat& from, const Quat& to);
Quat quatSlerpApprox(float fraction, const Quat& from, const Quat& to);
// The four cubic weights of a 16-float coefficient table at the fraction.
std::array<float, 4> slerpCoefficients(const float* table, float fraction);
Mat4 quatToMatrix(const Quat& q, const Vec3& translation);

}  // namespace zimbrel::alchemy
