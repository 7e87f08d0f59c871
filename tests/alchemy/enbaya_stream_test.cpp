// Compressed animation streams built from known keys by the test-side encoder and
// decoded back: every code width, flag runs within and across frames, stepping
// forward and backward, and the play modes' time wrapping.
#include "alchemy/enbaya_stream.h"

#include "alchemy/ps2_float.h"

#include "fixtures/enbaya_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace zimbrel::alchemy;
using zimbrel::test::EnbayaSource;
using zimbrel::test::enbayaEncode;

namespace {

constexpr int64_t kSecondNs = 1'000'000'000;
constexpr float kEnbayaScale = 1.0f / 4096;

float comp(const Quat& q, int i) { return i == 0 ? q.x : i == 1 ? q.y : i == 2 ? q.z : q.w; }
float comp(const Vec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

// Nanoseconds whose 2^18-ns units come closest to the seconds (what the decoder sees).
int64_t ns(double seconds) { return int64_t(std::llround(seconds / 0.000262144)) << 18; }
double seen(int64_t timeNs) { return double(float(int32_t(timeNs >> 18)) * 0.000262144f); }

EnbayaTrack makeTrack(const EnbayaSource& source, int32_t playMode = 0, int32_t translationMethod = 0,
                      int32_t rotationMethod = 0) {
    std::string error;
    auto track = enbayaTrackCreate(enbayaEncode(source), playMode, translationMethod, rotationMethod, 1, &error);
    EXPECT_TRUE(track.has_value()) << error;
    return track ? std::move(*track) : EnbayaTrack{};
}

// A unit quaternion about z, quantised, and a translation.
std::vector<int32_t> boneKey(double angle, int32_t tx, int32_t ty, int32_t tz) {
    return {0, 0, int32_t(std::lround(std::sin(angle / 2) * 4096)), int32_t(std::lround(std::cos(angle / 2) * 4096)),
            tx, ty, tz};
}

// Keys of several bones whose channels change with every code width: ±1, the
// four-bit values, eight-bit literals standing for themselves and for 128..135 and
// -136..-129, sixteen- and thirty-two-bit literals; some channels hold still for
// long stretches so that their flags stay off across frames.
EnbayaSource richSource(int bones, int frames) {
    EnbayaSource s;
    s.boneCount = bones;
    s.scale = kEnbayaScale;
    s.rate = 30;
    s.duration = float(frames - 1) / 30.0f;
    const int32_t steps[] = {1, -1, 2, 8, -9, -2, 5, 100, 132, -133, 9, -128, 200, -3000, 40000, -70000, 0, 0, 3};
    std::vector<int32_t> translation(size_t(bones) * 3, 0);
    std::vector<int32_t> velocity(size_t(bones) * 3, 0);
    for (int f = 0; f < frames; ++f) {
        std::vector<int32_t> key;
        for (int b = 0; b < bones; ++b) {
            for (int i = 0; i < 3; ++i) {
                const size_t k = size_t(b) * 3 + i;
                if (f > 0 && (f + b + i) % (2 + b) != 0) velocity[k] += steps[(f * 7 + b * 3 + i * 5) % 19];
                if (b == 1 && i == 2 && f > 3 && f < 12) velocity[k] = 0;  // a still stretch
                translation[k] += velocity[k];
            }
            auto bk = boneKey(0.05 * f * (b + 1), translation[size_t(b) * 3], translation[size_t(b) * 3 + 1],
                              translation[size_t(b) * 3 + 2]);
            key.insert(key.end(), bk.begin(), bk.end());
        }
        s.keys.push_back(key);
    }
    return s;
}

void expectKey(const EnbayaSample& sample, const std::vector<int32_t>& key, int bone, float tolerance,
               const std::string& where) {
    ASSERT_TRUE(sample.rotationValid && sample.translationValid) << where;
    const int32_t* k = &key[size_t(bone) * 7];
    double n = 0;
    for (int i = 0; i < 4; ++i) n += double(k[i]) * k[i];
    n = std::sqrt(n);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(comp(sample.rotation, i), k[i] / n, 1e-3) << where << " rotation " << i;
    for (int i = 0; i < 3; ++i) {
        const double expected = k[4 + i] * double(kEnbayaScale);
        EXPECT_NEAR(comp(sample.translation, i), expected, tolerance * (1 + std::abs(expected) / 10))
            << where << " translation " << i;
    }
}

uint32_t bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

}  // namespace

TEST(EnbayaHeader, RejectsShortTruncatedAndBadCounts) {
    EnbayaSource s;
    s.keys = {boneKey(0, 0, 0, 0), boneKey(0.1, 5, 0, 0)};
    const std::vector<uint8_t> good = enbayaEncode(s);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string message;
    };
    std::vector<Case> cases;
    cases.push_back({"79 bytes", std::vector<uint8_t>(79, 0), "stream shorter than header"});
    {
        auto b = good;
        const int32_t minus3 = -3;
        std::memcpy(&b[4], &minus3, 4);
        cases.push_back({"negative bone count", b, "bad bone count -3"});
    }
    {
        auto b = good;
        std::memset(&b[4], 0, 4);
        cases.push_back({"no bones", b, "bad bone count 0"});
    }
    {
        auto b = good;
        const uint32_t many = 2;  // one flag byte only
        std::memcpy(&b[4], &many, 4);
        cases.push_back({"more bones than flag bytes", b, "bad bone count 2"});
    }
    {
        auto b = good;
        const uint32_t many = 1025;
        std::memcpy(&b[4], &many, 4);
        std::memcpy(&b[72], &many, 4);
        cases.push_back({"more bones than any skeleton", b, "bad bone count 1025"});
    }
    {
        // 490 bytes whose sections and flag block need 500.
        std::vector<uint8_t> b(490, 0);
        const uint32_t words[] = {0, 1, 0, 0, 30, 100, 100, 100, 100, 6};  // words 0..4, sections 0..4
        std::memcpy(b.data(), words, sizeof words);
        const uint32_t flagBytes = 14;
        std::memcpy(&b[72], &flagBytes, 4);
        cases.push_back({"truncated", b, "stream truncated: need 500 bytes, have 490"});
    }
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(enbayaParseHeader(c.bytes, &error).has_value()) << c.name;
        EXPECT_EQ(error, c.message) << c.name;
        error.clear();
        EXPECT_FALSE(enbayaTrackCreate(c.bytes, 0, 1, 3, 1, &error).has_value()) << c.name;
        EXPECT_EQ(error, c.message) << c.name;
    }

    auto header = enbayaParseHeader(good);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->neededSize, good.size());
    EXPECT_EQ(header->sectionOffset[3], 80u) << "32-bit sections come first";
    EXPECT_EQ(header->flagOffset, good.size() - 1);
    EXPECT_EQ(bits(header->dt), 0x3D088888u) << "1/30 rounded toward zero";
}

TEST(EnbayaHeader, RateZeroGivesTheLargestInterval) {
    EnbayaSource s;
    s.rate = 0;
    s.keys = {boneKey(0, 0, 0, 0)};
    auto header = enbayaParseHeader(enbayaEncode(s));
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->dt, 3.4028235e38f);
}

TEST(EnbayaTrack, TimeZeroGivesTheNormalisedInitialValues) {
    EnbayaSource s;
    s.keys = {{100, 0, 0, 100, -7, 300, 70000}, {0, 0, 0, 4096, 0, 0, 0}};
    s.duration = 1.0f / 30;
    EnbayaTrack track = makeTrack(s, 0, 1, 3);
    const EnbayaSample at0 = enbayaTrackSample(track, 0, 0);
    ASSERT_TRUE(at0.rotationValid && at0.translationValid);
    EXPECT_NEAR(comp(at0.rotation, 0), std::sqrt(0.5), 1e-6);
    EXPECT_EQ(comp(at0.rotation, 1), 0.0f);
    EXPECT_NEAR(comp(at0.rotation, 3), std::sqrt(0.5), 1e-6);
    EXPECT_EQ(comp(at0.translation, 0), -7 * kEnbayaScale);
    EXPECT_EQ(comp(at0.translation, 1), 300 * kEnbayaScale);
    EXPECT_EQ(comp(at0.translation, 2), 70000 * kEnbayaScale);
    EXPECT_EQ(track.decoder.frameIndex, 0);
}

TEST(EnbayaTrack, HalfAFrameBlendsHalfway) {
    EnbayaSource s;
    s.keys = {boneKey(0, 0, 0, 0), boneKey(0.4, 4096, -2048, 10)};
    s.duration = 1.0f / 30;
    EnbayaTrack track = makeTrack(s, 0, 1, 1);
    const double dt = 1.0 / 30;
    const int64_t t = ns(dt / 2);
    const EnbayaSample half = enbayaTrackSample(track, t, 0);
    EXPECT_EQ(track.decoder.frameIndex, 1);
    const double f = seen(t) / dt;
    EXPECT_NEAR(comp(half.translation, 0), f * 1.0, 1e-5);
    EXPECT_NEAR(comp(half.translation, 1), f * -0.5, 1e-5);
    EXPECT_NEAR(comp(half.rotation, 2), std::sin(0.4 * f / 2), 2e-3);
    EXPECT_NEAR(comp(half.rotation, 3), std::cos(0.4 * f / 2), 2e-3);
}

TEST(EnbayaTrack, ForwardDecodingGivesEveryKeyOfEveryBone) {
    const int bones = 4, frames = 40;
    const EnbayaSource s = richSource(bones, frames);
    EnbayaTrack track = makeTrack(s, 1, 0, 0);
    const double dt = 1.0 / 30;
    for (int f = 1; f < frames; ++f)
        for (int b = 0; b < bones; ++b)
            expectKey(enbayaTrackSample(track, ns((f - 0.5) * dt), b), s.keys[f], b, 1e-3,
                      "frame " + std::to_string(f) + " bone " + std::to_string(b));
}

TEST(EnbayaTrack, LongStillRunsUseWideRunLengths) {
    // 10 bones = 70 slots a frame: one channel that changes at frame 2, at frame 10
    // and after 1000 frames makes runs longer than a frame, than a byte and than 16 bits.
    const int bones = 10, frames = 1100;
    EnbayaSource s;
    s.boneCount = bones;
    s.duration = float(frames - 1) / 30.0f;
    std::vector<int32_t> key;
    for (int b = 0; b < bones; ++b) {
        auto k = boneKey(0, 0, 0, 0);
        key.insert(key.end(), k.begin(), k.end());
    }
    for (int f = 0; f < frames; ++f) {
        if (f == 2 || f == 10 || f == 1050) key[7 * 6 + 4] += 50 * f;  // bone 6, translation x
        if (f == 3) key[7 * 9 + 6] -= 7;
        s.keys.push_back(key);
    }
    EnbayaTrack track = makeTrack(s, 1, 0, 0);
    for (int f : {1, 2, 3, 4, 9, 10, 11, 500, 1049, 1050, 1051, 1099})
        for (int b : {0, 6, 9})
            expectKey(enbayaTrackSample(track, ns((f - 0.5) / 30.0), b), s.keys[f], b, 1e-4,
                      "frame " + std::to_string(f) + " bone " + std::to_string(b));
}

TEST(EnbayaTrack, ZeroRunsFlipNeighbouringSlotsAndFlagsWithoutChanges) {
    // The translations of both bones change their velocity every other frame, so
    // their six flags flip together each frame (runs of 0 between neighbours); some
    // slots are flagged although their change is 0 and read a zero code.
    EnbayaSource s;
    s.boneCount = 2;
    std::vector<int32_t> key = boneKey(0, 0, 0, 0);
    const std::vector<int32_t> second = boneKey(0, 0, 0, 0);
    key.insert(key.end(), second.begin(), second.end());
    for (int f = 0; f < 9; ++f) {
        const int32_t v = 5 * ((f + 1) / 2);
        if (f > 0)
            for (int b = 0; b < 2; ++b)
                for (int i = 0; i < 3; ++i) key[size_t(7 * b + 4 + i)] += v * (i + 1) * (b ? -1 : 1);
        s.keys.push_back(key);
    }
    s.extraFlags = {{}, {}, {0, 1, 7}, {}, {13}};
    s.duration = 8.0f / 30;
    EnbayaTrack track = makeTrack(s, 1, 0, 0);
    EXPECT_EQ(track.bytes[track.header.flagOffset], 0x70) << "bone 0 translations change in frame 1";
    for (int f = 1; f < 9; ++f)
        for (int b = 0; b < 2; ++b)
            expectKey(enbayaTrackSample(track, ns((f - 0.5) / 30.0), b), s.keys[f], b, 1e-6,
                      "frame " + std::to_string(f));
}

TEST(EnbayaTrack, ASmallStepBackRecomputesTheEarlierKeyWithoutReset) {
    const EnbayaSource s = richSource(3, 12);
    const double dt = 1.0 / 30;
    EnbayaTrack track = makeTrack(s, 1, 1, 3);
    EnbayaTrack fresh = makeTrack(s, 1, 1, 3);

    const EnbayaSample ahead = enbayaTrackSample(track, ns(3.5 * dt), 1);
    EXPECT_EQ(track.decoder.frameIndex, 4);
    (void)ahead;
    const EnbayaSample back = enbayaTrackSample(track, ns(2.5 * dt), 1);
    EXPECT_EQ(track.decoder.frameIndex, 3) << "one frame back, no restart";
    EXPECT_EQ(track.decoder.direction, EnbayaDecoder::kDirectionBackward);

    const EnbayaSample forward = enbayaTrackSample(fresh, ns(2.5 * dt), 1);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(comp(back.rotation, i), comp(forward.rotation, i), 1e-5) << i;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(comp(back.translation, i), comp(forward.translation, i), 1e-5) << i;
    const auto& slot = track.decoder.bones[1];
    const auto& freshSlot = fresh.decoder.bones[1];
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(comp(slot.translation[1 - track.decoder.currentSlot], i),
                    comp(freshSlot.translation[1 - fresh.decoder.currentSlot], i), 1e-5)
            << "key frame 2";
}

TEST(EnbayaTrack, WanderingBackAndForthMatchesAFreshForwardDecode) {
    // Small steps in both directions with many direction changes: each sample must
    // equal a decoder that only went forward, so flags, runs and velocity changes
    // were all undone and redone in step.
    const int bones = 3, frames = 60;
    const EnbayaSource s = richSource(bones, frames);
    const double dt = 1.0 / 30;
    EnbayaTrack wandering = makeTrack(s, 1, 1, 1);
    std::mt19937 random(7);
    double t = 5 * dt;
    int resets = 0;
    for (int step = 0; step < 400; ++step) {
        const double move = (double(random() % 1000) / 1000.0 - 0.45) * 3 * dt;
        t = std::clamp(t + move, 2 * dt, (frames - 2) * dt);
        const int32_t before = wandering.decoder.frameIndex;
        const int bone = int(random() % bones);
        const EnbayaSample a = enbayaTrackSample(wandering, ns(t), bone);
        if (wandering.decoder.frameIndex < before - 3) ++resets;
        EnbayaTrack fresh = makeTrack(s, 1, 1, 1);
        const EnbayaSample b = enbayaTrackSample(fresh, ns(t), bone);
        for (int i = 0; i < 4; ++i) ASSERT_NEAR(comp(a.rotation, i), comp(b.rotation, i), 1e-4) << "step " << step;
        for (int i = 0; i < 3; ++i)
            ASSERT_NEAR(comp(a.translation, i), comp(b.translation, i), 1e-4) << "step " << step;
    }
    EXPECT_EQ(resets, 0);
}

TEST(EnbayaTrack, LargeJumpsBackAndTimesNearZeroRestart) {
    const EnbayaSource s = richSource(2, 40);
    const double dt = 1.0 / 30;
    EnbayaTrack track = makeTrack(s, 1, 1, 1);
    enbayaTrackSample(track, ns(29.5 * dt), 0);
    EXPECT_EQ(track.decoder.frameIndex, 30);
    enbayaTrackSample(track, ns(10.5 * dt), 0);  // 10.5 is below 29.5 - 10.5: restart, then forward
    EXPECT_EQ(track.decoder.direction, EnbayaDecoder::kDirectionForward);
    EXPECT_EQ(track.decoder.frameIndex, 11);
    enbayaTrackSample(track, 0, 0);  // near zero: back to the initial values
    EXPECT_EQ(track.decoder.frameIndex, 0);
    enbayaTrackSample(track, ns(1.5 * dt), 0);
    enbayaTrackSample(track, ns(0.9 * dt), 0);  // below one frame after being past one: restart, not a step back
    EXPECT_EQ(track.decoder.frameIndex, 1);
    EXPECT_EQ(track.decoder.direction, EnbayaDecoder::kDirectionNone);
}

TEST(EnbayaTrack, PlayModesWrapTheTime) {
    // One second of steady motion: translation x = 300 units a frame.
    EnbayaSource s;
    for (int f = 0; f <= 30; ++f) s.keys.push_back(boneKey(0, 300 * f, 0, 0));
    s.duration = 1.0f;
    const double speed = 300.0 * 30 * kEnbayaScale;  // units per second
    struct Case {
        int32_t mode;
        double seconds;
        double (*expected)(double);
    };
    const Case cases[] = {
        {0, 1.25, [](double t) { return t - 1; }},
        {3, 2.5, [](double t) { return t - 2; }},
        {0, 0.75, [](double t) { return t; }},
        {1, 1.5, [](double) { return 1.0; }},
        {1, 0.4, [](double t) { return t; }},
        {2, 1.25, [](double t) { return 2 - t; }},  // the second cycle runs backward
        {2, 2.25, [](double t) { return t - 2; }},
        {7, 0.6, [](double) { return 0.0; }},
    };
    for (const Case& c : cases) {
        EnbayaTrack track = makeTrack(s, c.mode, 1, 1);
        const int64_t t = ns(c.seconds);
        const EnbayaSample a = enbayaTrackSample(track, t, 0);
        EXPECT_NEAR(comp(a.translation, 0), c.expected(seen(t)) * speed, 1e-4)
            << "mode " << c.mode << " at " << c.seconds;
    }
}

TEST(EnbayaTrack, ClampAtExactlyTheDurationGivesTheStart) {
    EnbayaSource s = richSource(1, 5);
    {
        Ps2FloatScope scope;
        s.duration = ps2Mul(ps2IntToFloat(400), 0.000262144f);  // the time of 400 units as the decoder sees it
    }
    EnbayaTrack track = makeTrack(s, 1, 1, 1);
    EnbayaTrack reference = makeTrack(s, 1, 1, 1);
    const EnbayaSample end = enbayaTrackSample(track, int64_t(400) << 18, 0);
    const EnbayaSample start = enbayaTrackSample(reference, 0, 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(comp(end.translation, i), comp(start.translation, i));
    EXPECT_EQ(track.decoder.frameIndex, 0);
}

TEST(EnbayaTrack, UnknownMethodsAndBonesOutsideTheStreamAreInvalid) {
    const EnbayaSource s = richSource(2, 5);
    EnbayaTrack track = makeTrack(s, 0, 2, 2);
    const EnbayaSample sample = enbayaTrackSample(track, ns(0.05), 1);
    EXPECT_FALSE(sample.rotationValid);
    EXPECT_FALSE(sample.translationValid);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(comp(sample.rotation, i), 0.0f);

    EnbayaTrack good = makeTrack(s, 0, 1, 3);
    for (int bone : {-1, 2, 1000}) {
        const EnbayaSample none = enbayaTrackSample(good, ns(0.05), bone);
        EXPECT_FALSE(none.rotationValid || none.translationValid) << bone;
    }
}

TEST(EnbayaTrack, HostileRatesAndDurationsEndTheirWalk) {
    // A negative rate makes frame times fall, a huge one with an endless duration
    // needs billions of frames: the walk stops at a bounded frame count, lower the
    // more bones each frame steps.
    struct Case {
        int32_t bones;
        int32_t rate;
        float duration;
        int32_t mostFrames;
    };
    constexpr float kEndless = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {1, -30, 1.0f, 1 << 16},           {1, 2147483647, kEndless, 1 << 16}, {1, 1, 1e30f, 1 << 16},
        {256, 2147483647, 1e30f, 1 << 14}, {1024, 2147483647, 1e30f, 1 << 12},
    };
    for (const Case& c : cases) {
        EnbayaSource s = richSource(c.bones, 4);
        s.rate = c.rate;
        s.duration = c.duration;
        EnbayaTrack track = makeTrack(s, 0, 1, 3);
        (void)enbayaTrackSample(track, ns(900.0), 0);
        EXPECT_LE(track.decoder.frameIndex, c.mostFrames) << c.bones << " bones at " << c.rate;
        if (c.bones > 1) {
            EXPECT_EQ(track.decoder.frameIndex, c.mostFrames) << "the walk reaches its limit";
            // The pose's other bones ask for the same time: no second walk.
            (void)enbayaTrackSample(track, ns(900.0), c.bones - 1);
            EXPECT_EQ(track.decoder.frameIndex, c.mostFrames) << c.bones << " bones";
        }
        (void)enbayaTrackSample(track, ns(899.0), 0);
        EXPECT_GE(track.decoder.frameIndex, 0) << c.rate;
    }
}

// 128 bones, each moving in x at its own steady speed (bone b by b + 1 units a frame)
// for `frames` frames: three keys set the speeds, and one run as long as the clip
// keeps them.
EnbayaSource steadyClip(int frames) {
    EnbayaSource s;
    s.boneCount = 128;
    s.duration = float(frames) / 30;
    for (int f = 0; f < 3; ++f) {
        std::vector<int32_t> key;
        for (int b = 0; b < s.boneCount; ++b) {
            const auto k = boneKey(0, (b + 1) * f, 0, 0);
            key.insert(key.end(), k.begin(), k.end());
        }
        s.keys.push_back(key);
    }
    s.finalRun = uint32_t(s.boneCount) * 7 * uint32_t(frames + 4);
    return s;
}

float steadyX(int bone, int frame) { return float((bone + 1) * frame) * kEnbayaScale; }

TEST(EnbayaTrack, ALongClipOfManyBonesPlaysToItsEnd) {
    // One seek of a 128-bone clip steps through at most 2^22 / 128 = 32,768 frames;
    // played in steps, the clip goes on well past that.
    const int frames = 80000;
    EnbayaTrack track = makeTrack(steadyClip(frames), 1, 0, 0);
    for (int f = 2500; f <= frames; f += 2500) {
        for (int b : {0, 77, 127}) {
            const EnbayaSample sample = enbayaTrackSample(track, ns((f - 0.5) / 30), b);
            ASSERT_EQ(comp(sample.translation, 0), steadyX(b, f)) << "frame " << f << " bone " << b;
            ASSERT_EQ(comp(sample.rotation, 3), 1.0f) << "frame " << f << " bone " << b;
        }
        ASSERT_EQ(track.decoder.frameIndex, f);
    }
}

TEST(EnbayaTrack, AFarSeekStopsAtItsStepLimitHoldingTheFrameItReached) {
    // A jump of more than 32,768 frames, forward or back, stops there and shows the key
    // frame reached, not a pose extrapolated from it; the pose's other bones asking
    // for the same time share it, and the next time asked steps on from there.
    const int frames = 80000, limit = 32768;
    EnbayaTrack track = makeTrack(steadyClip(frames), 1, 1, 1);
    struct Sample {
        double frame;  // the time asked, in frames
        int32_t bone;
        int32_t reached;  // the decoder's frame after it
        double shown;     // the frame whose pose the bone shows
    };
    const Sample samples[] = {
        {39999.5, 40, limit, limit},
        {39999.5, 127, limit, limit},
        {40000.5, 64, 40001, 40000.5},
        {79000.5, 64, 40001 + limit, 40001 + limit},
        {79000.5, 100, 40001 + limit, 40001 + limit},
        {79000.75, 100, 79001, 79000.75},
        // Back by less than half the time: frame by frame, no restart.
        {42000.5, 90, 79001 - limit, 79000 - limit},
        {42000.25, 90, 42001, 42000.25},
    };
    for (const Sample& s : samples) {
        const EnbayaSample sample = enbayaTrackSample(track, ns(s.frame / 30), s.bone);
        EXPECT_EQ(track.decoder.frameIndex, s.reached) << "at frame " << s.frame;
        const double perFrame = (s.bone + 1) * double(kEnbayaScale);
        EXPECT_NEAR(comp(sample.translation, 0), s.shown * perFrame, 0.05 * perFrame)
            << "at frame " << s.frame << " bone " << s.bone;
    }
}

TEST(EnbayaTrack, GarbageSectionsDecodeWithoutReadingOutside) {
    // A valid layout over random bytes, sampled forward and back: reads past the
    // stream give zeros and nothing else happens.
    std::mt19937 random(11);
    for (int round = 0; round < 50; ++round) {
        const uint32_t bones = 1 + random() % 5;
        std::vector<uint8_t> b(80, 0);
        uint32_t words[20] = {};
        words[1] = bones;
        const float scale = 0.01f, duration = 2.0f;
        std::memcpy(&words[2], &scale, 4);
        std::memcpy(&words[3], &duration, 4);
        words[4] = 30;
        uint32_t total = 0;
        for (int k = 0; k < 13; ++k) total += words[5 + k] = random() % 9;
        words[18] = bones + random() % 3;
        std::memcpy(b.data(), words, 80);
        for (uint32_t i = 0; i < total + words[18]; ++i) b.push_back(uint8_t(random()));
        std::string error;
        auto track = enbayaTrackCreate(b, int32_t(random() % 4), 1, 3, 1, &error);
        ASSERT_TRUE(track.has_value()) << error;
        for (double t : {0.3, 0.9, 0.8, 1.9, 1.7, 0.01, 1.2})
            for (int32_t bone = 0; bone < int32_t(bones); ++bone) (void)enbayaTrackSample(*track, ns(t), bone);
    }
}
