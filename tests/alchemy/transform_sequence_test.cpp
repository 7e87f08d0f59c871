#include "alchemy/igb_file.h"
#include "alchemy/transform_sequence.h"
#include "fixtures/igb_scene_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zimbrel::alchemy;
using namespace zimbrel::test;

namespace {

// Key times enter fractions in units of 2^18 ns; whole units keep fractions exact.
constexpr int64_t U = 262144;

std::unique_ptr<IgbFile> parseSequenceFile(const IgbBuilder& b) {
    auto file = makeIgbFile();
    std::string error;
    EXPECT_TRUE(file->parse(b.bytes(), &error)) << error;
    return file;
}

TransformSequence decode(const IgbSequenceDesc& d, std::vector<std::string>* warnings = nullptr) {
    IgbBuilder b;
    const int slot = igbTransformSequence(b, d);
    const auto file = parseSequenceFile(b);
    TransformSequence s;
    transformSequenceDecode(s, *file, file->objectAt(slot), warnings);
    return s;
}

// x = 0, 10, 20 at keys 0, 4U, 8U; the duration runs on to 16U.
IgbSequenceDesc threeKeys(int32_t playMode) {
    IgbSequenceDesc d;
    d.translations = {{0, 0, 0}, {10, 1, 0}, {20, 2, 0}};
    d.times = {0, 4 * U, 8 * U};
    d.duration = 16 * U;
    d.playMode = playMode;
    return d;
}

float xAt(TransformSequence& s, int64_t t) { return transformSequenceEvaluate(s, t)[12]; }

}  // namespace

TEST(TransformSequence, DecodesTheListsAndSettings) {
    IgbSequenceDesc d = threeKeys(3);
    d.rotations = {{0, 0, 0, 1}};
    d.scales = {{1, 2, 3}};
    d.drivenChannels = 1 | 2 | 8;
    d.methods = {1, 3, 0};
    d.keyOffset = -5;
    d.center = {1, 2, 3};
    std::vector<std::string> warnings;
    const TransformSequence s = decode(d, &warnings);
    EXPECT_TRUE(s.valid);
    EXPECT_TRUE(warnings.empty());
    ASSERT_EQ(s.translations.size(), 3u);
    EXPECT_EQ(s.translations[2].x, 20.0f);
    ASSERT_EQ(s.rotations.size(), 1u);
    EXPECT_EQ(s.rotations[0].w, 1.0f);
    ASSERT_EQ(s.scales.size(), 1u);
    EXPECT_EQ(s.scales[0].z, 3.0f);
    EXPECT_EQ(s.times, (std::vector<int64_t>{0, 4 * U, 8 * U}));
    EXPECT_EQ(s.playMode, 3);
    EXPECT_EQ(s.drivenChannels, 11);
    EXPECT_EQ(s.translationMethod, 1);
    EXPECT_EQ(s.rotationMethod, 3);
    EXPECT_EQ(s.scaleMethod, 0);
    EXPECT_EQ(s.keyOffset, -5);
    EXPECT_EQ(s.duration, 16 * U);
    EXPECT_EQ(s.center.y, 2.0f);
    EXPECT_EQ(s.hint, 1);
}

TEST(TransformSequence, UnsupportedInputsAreReported) {
    const char* layout = "igTransformSequence1_5 layout not supported (uniform/euler/hermite/no keys)";
    struct Case {
        const char* name;
        void (*change)(IgbSequenceDesc&);
    };
    const Case cases[] = {
        {"uniform time", [](IgbSequenceDesc& d) { d.uniformTime = true; }},
        {"euler", [](IgbSequenceDesc& d) { d.drivenChannels |= 4; }},
        {"hermite translation", [](IgbSequenceDesc& d) { d.methods[0] = 2; }},
        {"hermite scale", [](IgbSequenceDesc& d) { d.methods[2] = 2; }},
        {"no keys", [](IgbSequenceDesc& d) { d.times.clear(); }},
    };
    for (const Case& c : cases) {
        IgbSequenceDesc d = threeKeys(0);
        c.change(d);
        std::vector<std::string> warnings;
        TransformSequence s = decode(d, &warnings);
        EXPECT_FALSE(s.valid) << c.name;
        EXPECT_EQ(warnings, std::vector<std::string>{layout}) << c.name;
        const Mat4 m = transformSequenceEvaluate(s, 3 * U);
        EXPECT_EQ(m[12], 0.0f) << c.name;  // identity
        EXPECT_EQ(m[0], 1.0f) << c.name;
    }

    IgbBuilder b;
    const int other = b.object("igTransform");
    const auto file = parseSequenceFile(b);
    std::vector<std::string> warnings;
    TransformSequence s;
    EXPECT_FALSE(transformSequenceDecode(s, *file, file->objectAt(other), &warnings));
    EXPECT_FALSE(transformSequenceDecode(s, *file, nullptr, &warnings));
    EXPECT_EQ(warnings, std::vector<std::string>{"transform input igTransform not supported"});
}

TEST(TransformSequence, PlayModesAtChosenTimes) {
    struct Case {
        int32_t playMode;
        int64_t time;
        float x;
    };
    const Case cases[] = {
        // Inside the keys every mode interpolates.
        {0, 2 * U, 5},
        {1, 6 * U, 15},
        {2, 8 * U, 20},
        // Between the last key and the end of the duration: mode 3 blends toward key 0.
        {0, 12 * U, 20},
        {1, 12 * U, 20},
        {2, 12 * U, 20},
        {3, 12 * U, 10},
        {3, 16 * U, 0},
        // Past the end: loop, hold, ping-pong, and any other mode the first key.
        {0, 18 * U, 5},
        {3, 16 * U + 6 * U, 15},
        {0, 96 * U + 2 * U, 5},
        {1, 18 * U, 20},
        {1, 1000 * U, 20},
        {2, 18 * U, 20},   // 16U - 2U = 14U: after the last key, held
        {2, 30 * U, 5},    // 16U - 14U = 2U
        {2, 34 * U, 5},    // even: 2U
        {5, 17 * U, 0},
        {-1, 17 * U, 0},
        // Before the first key: the first key.
        {0, -3 * U, 0},
    };
    for (const Case& c : cases) {
        TransformSequence s = decode(threeKeys(c.playMode));
        EXPECT_EQ(xAt(s, c.time), c.x) << "mode " << c.playMode << " at " << c.time / U << "U";
    }
}

TEST(TransformSequence, PingPongWithTheDurationOfTheKeys) {
    IgbSequenceDesc d;
    d.translations = {{0, 0, 0}, {8, 0, 0}};
    d.times = {0, 8 * U};
    d.duration = 8 * U;
    d.playMode = 2;
    TransformSequence s = decode(d);
    EXPECT_EQ(xAt(s, 10 * U), 6.0f);  // odd: 8U - 2U
    EXPECT_EQ(xAt(s, 19 * U), 3.0f);  // even: 3U
    EXPECT_EQ(xAt(s, 27 * U), 5.0f);  // odd: 8U - 3U
}

TEST(TransformSequence, KeyOffsetShiftsTheTimeline) {
    IgbSequenceDesc d = threeKeys(0);
    d.keyOffset = 100 * U;
    TransformSequence s = decode(d);
    EXPECT_EQ(xAt(s, 50 * U), 0.0f);   // before the first key
    EXPECT_EQ(xAt(s, 102 * U), 5.0f);
}

TEST(TransformSequence, SearchFollowsTimeBothWays) {
    TransformSequence s = decode(threeKeys(0));
    EXPECT_EQ(xAt(s, 7 * U), 17.5f);
    EXPECT_EQ(s.hint, 2);
    EXPECT_EQ(xAt(s, 1 * U), 2.5f);  // backward without a loop
    EXPECT_EQ(s.hint, 1);
    EXPECT_EQ(xAt(s, 6 * U), 15.0f);
    EXPECT_EQ(xAt(s, 17 * U), 2.5f);  // a loop restarts the search
}

TEST(TransformSequence, DegenerateTimelines) {
    IgbSequenceDesc one;
    one.translations = {{7, 0, 0}};
    one.times = {3 * U};
    one.duration = 10 * U;
    for (int32_t mode : {0, 1, 2, 3, 9}) {
        one.playMode = mode;
        TransformSequence s = decode(one);
        for (int64_t t : {int64_t(0), 3 * U, 5 * U, 40 * U}) EXPECT_EQ(xAt(s, t), 7.0f) << mode << " " << t;
    }

    IgbSequenceDesc noDuration = threeKeys(0);
    noDuration.duration = 0;
    TransformSequence s = decode(noDuration);
    EXPECT_EQ(xAt(s, 6 * U), 0.0f);

    // Keys closer than 2^18 ns count as coincident: the earlier key.
    IgbSequenceDesc close;
    close.translations = {{1, 0, 0}, {2, 0, 0}};
    close.times = {0, 100000};
    close.duration = 200000;
    TransformSequence c = decode(close);
    EXPECT_EQ(xAt(c, 50000), 1.0f);

    // A list shorter than the keys holds its last entry for the keys beyond it.
    IgbSequenceDesc shortList = threeKeys(1);
    shortList.translations.pop_back();
    TransformSequence h = decode(shortList);
    EXPECT_EQ(xAt(h, 6 * U), 10.0f);
    EXPECT_EQ(xAt(h, 8 * U), 10.0f);
}

TEST(TransformSequence, ArithmeticRoundsTowardZero) {
    // 1 / 3 in the console mode is 0.3333333134651184, not the nearest float.
    IgbSequenceDesc d;
    d.translations = {{0, 0, 0}, {1, 0, 0}};
    d.times = {0, 3 * U};
    d.duration = 3 * U;
    TransformSequence s = decode(d);
    EXPECT_EQ(xAt(s, 1 * U), 0.3333333134651184f);
}

TEST(TransformSequence, RotationAboutTheCentreAndScale) {
    const float h = std::sqrt(0.5f);
    IgbSequenceDesc d;
    d.rotations = {{0, 0, h, h}};  // a quarter turn about z
    d.scales = {{2, 3, 4}};
    d.times = {0};
    d.duration = U;
    d.drivenChannels = 2 | 8;
    d.methods = {0, 0, 0};
    d.center = {1, 0, 0};
    TransformSequence s = decode(d);
    const Mat4 m = transformSequenceEvaluate(s, 0);
    EXPECT_NEAR(m[0], 0.0f, 1e-6);
    EXPECT_NEAR(m[1], -2.0f, 1e-6);  // row 0 is (1 - (y2 y + z2 z), y2 x - z2 w, ...) times 2
    EXPECT_NEAR(m[4], 3.0f, 1e-6);
    EXPECT_NEAR(m[10], 4.0f, 1e-6);
    // The centre stays where it is under the rotation: t = c - c R (row 3 is not scaled).
    EXPECT_NEAR(m[12], 1.0f, 1e-6);
    EXPECT_NEAR(m[13], 1.0f, 1e-6);
    EXPECT_EQ(m[15], 1.0f);

    // A quarter turn about x around (0, 1, 2): rows (1, 0, 0), (0, 0, -1), (0, 1, 0), and
    // t = c - c R = (0, 1, 2) - (0, 2, -1).
    IgbSequenceDesc aboutX;
    aboutX.rotations = {{h, 0, 0, h}};
    aboutX.times = {0};
    aboutX.duration = U;
    aboutX.drivenChannels = 2;
    aboutX.methods = {0, 0, 0};
    aboutX.center = {0, 1, 2};
    TransformSequence x = decode(aboutX);
    const Mat4 turned = transformSequenceEvaluate(x, 0);
    EXPECT_NEAR(turned[6], -1.0f, 1e-6);
    EXPECT_NEAR(turned[9], 1.0f, 1e-6);
    EXPECT_NEAR(turned[12], 0.0f, 1e-6);
    EXPECT_NEAR(turned[13], -1.0f, 1e-6);
    EXPECT_NEAR(turned[14], 3.0f, 1e-6);
}

TEST(TransformSequence, QuaternionInterpolation) {
    const Quat identity{0, 0, 0, 1};
    const float h = std::sqrt(0.5f);
    const Quat quarter{0, 0, h, h};

    const Quat n = quatNlerp(0.5f, identity, quarter);
    EXPECT_NEAR(n.z, std::sin(M_PI / 8), 1e-6);
    EXPECT_NEAR(n.w, std::cos(M_PI / 8), 1e-6);

    // The cubic approximation of slerp stays close to the true slerp.
    for (float f : {0.1f, 0.25f, 0.5f, 0.9f}) {
        const Quat s = quatSlerpApprox(f, identity, quarter);
        EXPECT_NEAR(s.z, std::sin(f * M_PI / 4), 2e-3) << f;
        EXPECT_NEAR(s.w, std::cos(f * M_PI / 4), 2e-3) << f;
    }

    // Opposite hemispheres: the second is negated; dot 0.99 is within 0.08 of 1,
    // so the blend is linear and not normalised.
    const float c = 0.99f, sn = std::sqrt(1 - c * c);
    const Quat far{-sn, 0, 0, -c};
    const Quat l = quatSlerpApprox(0.5f, identity, far);
    EXPECT_NEAR(l.x, 0.5 * sn, 1e-6);
    EXPECT_NEAR(l.w, 0.5 + 0.5 * c, 1e-6);
    EXPECT_LT(l.x * l.x + l.w * l.w, 0.9999f);

    // Each weight is a cubic in the fraction: t[i] f + t[i + 4] f^2 + t[i + 8] f^3 + t[i + 12].
    const float table[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 4};
    EXPECT_EQ(slerpCoefficients(table, 0.5f), (std::array<float, 4>{1.5f, 2.25f, 3.125f, 4.0f}));
}

TEST(TransformSequence, HostileTimesNeitherTrapNorOverflow) {
    struct Case {
        std::vector<int64_t> times;
        int64_t duration, offset, at;
        int32_t mode;
    };
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    const Case cases[] = {
        {{-1}, -1, 0, kMax, 0},  // (t - first) / duration would be INT64_MIN / -1
        {{-1}, -1, 0, kMax, 2},
        {{0, 5}, kMax, kMin, kMax, 3},
        {{kMax, kMin}, 7, 0, 3, 0},  // keys out of order
        {{0, 10, 20}, -30, 0, 100, 3},
    };
    for (const Case& c : cases) {
        IgbSequenceDesc d;
        d.translations = {{1, 0, 0}, {2, 0, 0}};
        d.times = c.times;
        d.duration = c.duration;
        d.keyOffset = c.offset;
        d.playMode = c.mode;
        TransformSequence s = decode(d);
        for (int64_t t : {c.at, kMin, kMax, int64_t(0)}) {
            const Mat4 m = transformSequenceEvaluate(s, t);
            EXPECT_FALSE(std::isnan(m[12]));
        }
    }
}

TEST(TransformSequence, ListsNeverReadPastTheirBlock) {
    IgbBuilder b;
    const int block = b.floatBlock({1, 2, 3, 4, 5, 6, 7});
    const int tooMany = b.object("igVec3fList", {{"_count", igbInt(1000)}, {"_data", igbRef(block)}});
    const int noCount = b.object("igObject");
    const int defaulted = b.object("igDataList", {{"_data", igbRef(block)}, {"_count", igbInt(-4)}});
    const auto file = parseSequenceFile(b);
    const auto list = igbReadVec3List(*file, file->objectAt(tooMany));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].z, 6.0f);
    EXPECT_TRUE(igbReadVec3List(*file, file->objectAt(noCount)).empty());
    EXPECT_TRUE(igbReadVec3List(*file, file->objectAt(defaulted)).empty());
    EXPECT_TRUE(igbReadVec3List(*file, nullptr).empty());
}
