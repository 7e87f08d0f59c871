// Clips of an animation database written with the IGB writer and the stream
// encoder: which clips load, how tracks share streams, which binding is used, and
// the poses and bone matrices they give.
#include "alchemy/anim_clip.h"

#include "alchemy/igb_file.h"
#include "alchemy/igb_scene.h"
#include "alchemy/ps2_float.h"
#include "fixtures/enbaya_writer.h"
#include "fixtures/igb_anim_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace zimbrel::alchemy;
using namespace zimbrel::test;

namespace {

// Builds small IGB files in memory, loads their clips with igbLoadAnimations, and checks the
// clips, the poses evaluated from them and the bone matrices made from poses. The writer's helpers
// return object indices, and file->objectAt takes the same indices once the builder's bytes are
// parsed, so an index belongs only to the file of its own builder. writeModel supplies the
// database for both the loading test and the pose test, which pick clips by position, so
// reordering its clips changes what both tests see. The matrix tests fill their poses by hand and
// need no file.
constexpr float kScale = 1.0f / 4096;

// A failed parse is reported with its error but does not stop the test: EXPECT_TRUE carries on and
// the file is returned as it stands.
std::unique_ptr<IgbFile> parseClipFile(const IgbBuilder& b) {
    auto file = makeIgbFile();
    std::string error;
    EXPECT_TRUE(file->parse(b.bytes(), &error)) << error;
    return file;
}

// Three stream bones turning about z at different rates and moving along x.
EnbayaSource threeBoneStream() {
    // Each key holds seven integers a bone: quaternion x, y, z, w, then translation x, y, z, all
    // in units of 1/4096. At key 10, bone 2 has a half angle of 0.02 * 10 * 3 = 0.6 and x = 100 *
    // 10 * 3 = 3000, while its y stays at 4096 * 2, which is 2.0.
    EnbayaSource s;
    s.boneCount = 3;
    for (int f = 0; f <= 30; ++f) {
        std::vector<int32_t> key;
        for (int b = 0; b < 3; ++b) {
            const double half = 0.02 * f * (b + 1);
            key.insert(key.end(), {0, 0, int32_t(std::lround(std::sin(half) * 4096)),
                                   int32_t(std::lround(std::cos(half) * 4096)), 100 * f * (b + 1), 4096 * b, 0});
        }
        s.keys.push_back(key);
    }
    // The 31 keys span 30 intervals, so one second means 30 frames a second; the pose test counts
    // on that rate.
    s.duration = 1.0f;
    return s;
}

// Four bones in a chain; the stream drives bones 1 and 2, a constant track bone 0.
SceneSkeleton chainSkeleton() {
    // Parents come before their children, and bone 0 gets parent -1, which marks the root. The
    // bind translations differ from bone to bone, so a value taken from the wrong bone shows up in
    // the comparisons.
    SceneSkeleton k;
    k.valid = true;
    const float t[4][3] = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {1, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        SceneBone bone;
        bone.name = "b" + std::to_string(i);
        bone.parent = i - 1;
        bone.translation = Vec3{t[i][0], t[i][1], t[i][2]};
        k.bones.push_back(bone);
    }
    return k;
}

// Keeps the builder together with the indices that the tests look up after parsing. The encoded
// stream is kept too, so that a test can decode it independently of the clip and compare results.
struct ModelFile {
    IgbBuilder b;
    int skeleton = -1;
    int otherSkeleton = -1;
    int source = -1;
    std::vector<uint8_t> stream;
};

// The database of a small model: good clips and the unplayable kinds, in that file order.
void writeModel(ModelFile& m) {
    IgbBuilder& b = m.b;
    m.skeleton = igbSkeleton(b, "body", {{"b0", -1}, {"b1", 0}, {"b2", 1}, {"b3", 2}}, {});
    m.otherSkeleton = igbSkeleton(b, "other", {{"x", -1}}, {});
    m.stream = enbayaEncode(threeBoneStream());
    // The method bytes are read back in order as translation 1, rotation 1 and third 0. They
    // differ from the defaults 1, 3, 1, so the loading test can tell stored settings from
    // defaults.
    m.source = igbEnbayaSource(b, {.stream = m.stream, .methods = std::vector<uint8_t>{1, 1, 0, 0}, .playMode = 1});

    // Entry i of a binding names the track that drives bone i. The wrong binding repeats 3 so that
    // it is recognisable when chosen; the right one ends in 9, an index that no clip here has a
    // track for.
    const int wrongBinding = igbAnimationBinding(b, m.otherSkeleton, {3, 3, 3, 3});
    const int rightBinding = igbAnimationBinding(b, m.skeleton, {0, 1, 2, 9});
    // The wrong binding is listed first, so taking the right one proves a match by skeleton and
    // not by position. The translation mask 0b011 sets bits 0 and 1 and leaves bit 2 clear, which
    // makes bone 2 keep its bind translation although its track has a stream.
    const int m001 = igbAnimation(
        b, {.name = "M001",
            .priority = 3,
            .keyFrameOffset = 5,
            .startTime = 7,
            .duration = 1'000'000'000,
            .tracks = {{.name = "root", .constantQuaternion = std::array<float, 4>{0, 0.6f, 0, 0.8f},
                        .constantTranslation = std::array<float, 3>{4, 5, 6}},
                       {.name = "spine", .source = igbEnbayaTrackSource(b, 0, m.source)},
                       {.name = "arm", .source = igbEnbayaTrackSource(b, 2, m.source)}},
            .bindings = {wrongBinding, rightBinding},
            .useTranslation = std::vector<uint32_t>{0b011}});
    // Has only the other skeleton's binding, to exercise the fallback to the first binding when
    // none fits.
    const int m002 = igbAnimation(
        b, {.name = "M002",
            .tracks = {{.name = "spine", .source = igbEnbayaTrackSource(b, 1, m.source)}},
            .bindings = {wrongBinding}});

    IgbSequenceDesc sequence;
    sequence.translations = {{0, 0, 0}};
    sequence.times = {0};
    auto oneTrack = [&](const char* name, int source) {
        return igbAnimation(b, {.name = name, .tracks = {{.name = "t", .source = source}}});
    };
    // Four ways for a track source to be unplayable: another source class, an Enbaya source given
    // no stream, a stream of 79 bytes where the header takes 80, and a track source that points to
    // no animation source. The first three give a warning; the last drops its clip without one.
    const int bad1 = oneTrack("BAD1", igbTransformSequence(b, sequence));
    const int bad2 = oneTrack("BAD2", igbEnbayaTrackSource(b, 0, igbEnbayaSource(b, {})));
    const int bad3 = oneTrack("BAD3", igbEnbayaTrackSource(b, 0, igbEnbayaSource(b, {.stream = std::vector<uint8_t>(79, 0)})));
    const int bad4 = oneTrack("BAD4", igbEnbayaTrackSource(b, 0, -1));
    // A track with no source at all is a constant track, not an error, so this clip loads, with no
    // streams and no binding.
    const int constant = igbAnimation(b, {.name = "C", .tracks = {{.name = "still"}}, .bindings = {}});

    const int database = igbAnimationDatabase(b, {m.skeleton}, {});
    igbSetAnimationList(b, database, {m001, m002, bad1, bad2, bad3, bad4, constant});
}

// Compares exactly, without a tolerance: the expected values are either stored constants or come
// from the same decoding steps on the same input.
void expectQuat(const Quat& a, const Quat& b, const char* what) {
    EXPECT_EQ(a.x, b.x) << what;
    EXPECT_EQ(a.y, b.y) << what;
    EXPECT_EQ(a.z, b.z) << what;
    EXPECT_EQ(a.w, b.w) << what;
}

void expectClipVec(const Vec3& a, const Vec3& b, const char* what) {
    EXPECT_EQ(a.x, b.x) << what;
    EXPECT_EQ(a.y, b.y) << what;
    EXPECT_EQ(a.z, b.z) << what;
}

}  // namespace

TEST(AnimClip, LoadsPlayableClipsInFileOrderAndWarnsOfTheRest) {
    ModelFile m;
    writeModel(m);
    const auto file = parseClipFile(m.b);
    std::vector<std::string> warnings;
    AnimClipList clips = igbLoadAnimations(*file, file->objectAt(m.skeleton), &warnings);

    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(clips[0].name, "M001");
    EXPECT_EQ(clips[1].name, "M002");
    EXPECT_EQ(clips[2].name, "C");
    const std::vector<std::string> expected = {
        "BAD1: unsupported track source igTransformSequence1_5",
        "BAD2: enbaya source rejected: ",
        "BAD3: enbaya source rejected: stream shorter than header",
    };
    EXPECT_EQ(warnings, expected) << "a track without its animation source drops the clip silently";

    const AnimClip& c = clips[0];
    EXPECT_EQ(c.priority, 3);
    EXPECT_EQ(c.keyFrameOffset, 5);
    EXPECT_EQ(c.startTime, 7);
    EXPECT_EQ(c.duration, 1'000'000'000);
    ASSERT_EQ(c.tracks.size(), 3u);
    EXPECT_EQ(c.tracks[0].name, "root");
    EXPECT_EQ(c.tracks[0].streamIndex, -1);
    expectQuat(c.tracks[0].constantQuaternion, {0, 0.6f, 0, 0.8f}, "constant rotation");
    expectClipVec(c.tracks[0].constantTranslation, {4, 5, 6}, "constant translation");
    EXPECT_EQ(c.streams.size(), 1u) << "two tracks on one source share its stream";
    EXPECT_EQ(c.tracks[1].streamIndex, 0);
    EXPECT_EQ(c.tracks[2].streamIndex, 0);
    // The shared stream is told apart by track id: this track reads stream bone 2, while the track
    // before it reads stream bone 0.
    EXPECT_EQ(c.tracks[2].streamTrackId, 2);
    EXPECT_EQ(c.boneTrackIndex, (std::vector<int32_t>{0, 1, 2, 9})) << "the binding of this skeleton";
    EXPECT_EQ(c.useTranslation, (std::vector<uint32_t>{0b011}));
    EXPECT_EQ(c.streams[0].translationMethod, 1);
    EXPECT_EQ(c.streams[0].rotationMethod, 1);
    EXPECT_EQ(c.streams[0].thirdMethod, 0);
    EXPECT_EQ(animClipStreamPlayMode(c), 1);

    EXPECT_EQ(clips[1].streams.size(), 1u) << "another clip on the same source makes its own stream";
    EXPECT_EQ(clips[1].boneTrackIndex, (std::vector<int32_t>{3, 3, 3, 3})) << "no binding fits: the first";
    EXPECT_TRUE(clips[2].streams.empty());
    EXPECT_TRUE(clips[2].boneTrackIndex.empty());
    EXPECT_EQ(animClipStreamPlayMode(clips[2]), 0);

    // Without a warning list the same clips load.
    EXPECT_EQ(igbLoadAnimations(*file, file->objectAt(m.skeleton)).size(), 3u);
}

TEST(AnimClip, StreamSettingsDefaultWhenTheSourceLeavesThemOut) {
    IgbBuilder b;
    // A file whose sources hold two method bytes only.
    b.defineClass({"igEnbayaAnimationSource",
                   "igObject",
                   {{"_enbayaAnimationStream", "igMemoryRefMetaField"},
                    {"_interpolationMethod", "igUnsignedCharArrayMetaField", 2},
                    {"_drivenChannels", "igUnsignedCharMetaField"},
                    {"_playMode", "igEnumMetaField"},
                    {"_lastUpdateTimef", "igFloatMetaField"},
                    {"_lastUpdateTime", "igLongMetaField"}}});
    const std::vector<uint8_t> stream = enbayaEncode(threeBoneStream());
    // One source sets no methods or play mode, the other has two method bytes of 0. Both must end
    // up with methods 1, 3, 1: if the short array were read as far as it goes, translation and
    // rotation would be 0. The play mode does not depend on this, so the second source keeps its
    // 2.
    const int none = igbEnbayaSource(b, {.stream = stream});
    const int shortMethods =
        igbEnbayaSource(b, {.stream = stream, .methods = std::vector<uint8_t>{0, 0}, .playMode = 2});
    igbAnimation(b, {.name = "A", .tracks = {{.source = igbEnbayaTrackSource(b, 0, none)}}});
    igbAnimation(b, {.name = "B", .tracks = {{.source = igbEnbayaTrackSource(b, 0, shortMethods)}}});
    const auto file = parseClipFile(b);
    const AnimClipList clips = igbLoadAnimations(*file, nullptr);
    ASSERT_EQ(clips.size(), 2u);
    for (const AnimClip& c : clips) {
        EXPECT_EQ(c.streams[0].translationMethod, 1) << c.name;
        EXPECT_EQ(c.streams[0].rotationMethod, 3) << c.name;
        EXPECT_EQ(c.streams[0].thirdMethod, 1) << c.name;
        EXPECT_TRUE(c.useTranslation.empty());
    }
    EXPECT_EQ(clips[0].streams[0].playMode, 0);
    EXPECT_EQ(clips[1].streams[0].playMode, 2);
}

// Clips that share one big piece of the file each take a copy or a walk of it: the
// file's clips stay within their allowance, the rest are dropped with a warning, and
// the first refusal goes to the log with the file's name.
TEST(AnimClip, SharedDataLoadsWithinTheFileAllowance) {
    // Each case attaches one shared object to all the clips, so the file stays small while the
    // cost of loading grows with the number of clips.
    struct Case {
        const char* name;
        std::function<void(IgbBuilder&, const std::vector<int>&)> share;  // over the clips
    };
    const Case cases[] = {
        {"one 4 MiB stream in every clip",
         [](IgbBuilder& b, const std::vector<int>& clips) {
             std::vector<uint8_t> stream = enbayaEncode(threeBoneStream());
             // The padding follows the encoded sections, so the header still describes a valid
             // stream and only the size to copy changes. Twenty clips would copy 20 * 4 MiB = 80
             // MiB.
             stream.resize(4 << 20);  // the decoder reads the stream's sections only
             const int source = igbEnbayaSource(b, {.stream = stream});
             for (int clip : clips)
                 b.set(clip, "_trackList",
                       igbRef(b.list(
                           "igAnimationTrackList",
                           {b.object("igAnimationTrack", {{"_source", igbRef(igbEnbayaTrackSource(b, 0, source))}})})));
         }},
        {"one binding list of a million entries in every clip",
         [](IgbBuilder& b, const std::vector<int>& clips) {
             // The list names the same binding 1,048,576 times and is itself shared, so twenty
             // clips would walk about 21 million entries.
             const int binding = igbAnimationBinding(b, -1, {0});
             const int list = b.list("igAnimationBindingList", std::vector<int32_t>(1 << 20, binding));
             for (int clip : clips) b.set(clip, "_bindingList", igbRef(list));
         }},
    };
    const std::string reason = "the file's clips hold more than " + std::to_string(kMaxAnimationBytes) + " bytes";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IgbBuilder b;
        std::vector<int> clips;
        // The names run from M100 to M119 in file order, so a clip's number gives its position in
        // the checks below.
        for (int i = 0; i < 20; ++i) clips.push_back(igbAnimation(b, {.name = "M" + std::to_string(100 + i)}));
        c.share(b, clips);
        auto file = parseClipFile(b);
        file->path = "chr/model.igb";
        std::vector<std::string> warnings;
        testing::internal::CaptureStderr();
        const AnimClipList loaded = igbLoadAnimations(*file, nullptr, &warnings);
        // The capture ends before the first ASSERT, which returns from the test on failure and
        // would otherwise leave stderr captured.
        const std::string log = testing::internal::GetCapturedStderr();
        // Some clips must load and some must be refused: back() needs a non-empty list, and the
        // name of the first refused clip needs one to exist. If 15 loaded, the last would be M114
        // and the first refused M115.
        ASSERT_GT(loaded.size(), 0u);
        ASSERT_LT(loaded.size(), clips.size());
        EXPECT_EQ(loaded.back().name, "M" + std::to_string(100 + loaded.size() - 1)) << "the first clips load";
        ASSERT_EQ(warnings.size(), clips.size() - loaded.size());
        for (const std::string& warning : warnings) EXPECT_NE(warning.find(reason), std::string::npos) << warning;
        const std::string firstRefused = "M" + std::to_string(100 + loaded.size());
        EXPECT_NE(log.find("animations chr/model.igb: clip " + firstRefused), std::string::npos) << log;
        // The first and last occurrence coincide only if the reason is not repeated, although
        // every refused clip has its own entry in the warnings.
        EXPECT_EQ(log.find(reason), log.rfind(reason)) << "one line in the log per file";
    }
}

TEST(AnimClip, FindsTheSkeletonOfTheFirstDatabaseThatListsOne) {
    {
        // The first database lists no skeleton and is passed over. The second lists "listed" ahead
        // of "loose", which wins although "loose" comes earlier in the file.
        IgbBuilder b;
        const int loose = igbSkeleton(b, "loose", {{"a", -1}}, {});
        igbAnimationDatabase(b, {}, {});
        const int listed = igbSkeleton(b, "listed", {{"a", -1}}, {});
        igbAnimationDatabase(b, {listed, loose}, {});
        const auto file = parseClipFile(b);
        EXPECT_EQ(igbFindSkeleton(*file), file->objectAt(listed));
    }
    {
        // With no skeleton listed in a database, the search falls back to a skeleton object found
        // in the file itself.
        IgbBuilder b;
        igbAnimationDatabase(b, {}, {});
        const int loose = igbSkeleton(b, "loose", {{"a", -1}}, {});
        const auto file = parseClipFile(b);
        EXPECT_EQ(igbFindSkeleton(*file), file->objectAt(loose));
    }
    {
        IgbBuilder b;
        igbAnimationDatabase(b, {}, {});
        const auto file = parseClipFile(b);
        EXPECT_EQ(igbFindSkeleton(*file), nullptr);
    }
}

TEST(AnimClip, BindingWithoutHierarchyQualifies) {
    IgbBuilder b;
    const int skeleton = igbSkeleton(b, "body", {{"a", -1}}, {});
    const int other = igbSkeleton(b, "other", {{"a", -1}}, {});
    // The bindings are tried in list order and the first that qualifies wins: {1} belongs to
    // another skeleton, {2} names none and is taken, and {3} is never reached although it names
    // this very skeleton. Loading without a skeleton also passes over {1}, so that result is not
    // the plain fallback to the first binding.
    igbAnimation(b, {.name = "A",
                     .bindings = {igbAnimationBinding(b, other, {1}), igbAnimationBinding(b, -1, {2}),
                                  igbAnimationBinding(b, skeleton, {3})}});
    const auto file = parseClipFile(b);
    EXPECT_EQ(igbLoadAnimations(*file, file->objectAt(skeleton))[0].boneTrackIndex, std::vector<int32_t>{2});
    EXPECT_EQ(igbLoadAnimations(*file, nullptr)[0].boneTrackIndex, std::vector<int32_t>{2});
}

TEST(AnimClip, PoseTakesConstantsStreamsAndBindTranslations) {
    ModelFile m;
    writeModel(m);
    const auto file = parseClipFile(m.b);
    AnimClipList clips = igbLoadAnimations(*file, file->objectAt(m.skeleton));
    const SceneSkeleton skeleton = chainSkeleton();

    // Decodes the same bytes with the play mode and methods that writeModel stored, in the order
    // play mode, translation, rotation, third. Any difference in these settings or in the time
    // would break the exact comparisons below.
    auto reference = enbayaTrackCreate(m.stream, 1, 1, 1, 0);
    ASSERT_TRUE(reference.has_value());
    const int64_t t = 300'000'000;
    AnimPose pose;
    animClipEvaluate(clips[0], t, skeleton, pose);
    ASSERT_EQ(pose.size(), 4u);

    // Bone 0: the constant track, translation flag set.
    expectQuat(pose.quaternions[0], {0, 0.6f, 0, 0.8f}, "bone 0");
    expectClipVec(pose.translations[0], {4, 5, 6}, "bone 0");
    // Bone 1: stream bone 0 with its translation.
    const EnbayaSample s0 = enbayaTrackSample(*reference, t, 0);
    expectQuat(pose.quaternions[1], s0.rotation, "bone 1");
    expectClipVec(pose.translations[1], s0.translation, "bone 1");
    // 0.3 s * 30 frames * 100 units / 4096 is about 0.2197. The tolerance covers the decoder's
    // time steps of 2^18 ns: 300,000,000 ns is cut to 1144 steps, about 0.1 ms early, which moves
    // x by less than 0.0001.
    EXPECT_NEAR(pose.translations[1].x, 0.3 * 30 * 100 * kScale, 1e-3);
    // Bone 2: stream bone 2, translation flag clear: the bind translation stays.
    const EnbayaSample s2 = enbayaTrackSample(*reference, t, 2);
    expectQuat(pose.quaternions[2], s2.rotation, "bone 2");
    // The stream's own translation would have the same y of 2 but an x of about 0.66, so x is what
    // shows that the bind translation was kept.
    expectClipVec(pose.translations[2], {0, 2, 0}, "bone 2");
    // Bone 3: track 9 does not exist: rest rotation and bind translation.
    expectQuat(pose.quaternions[3], {0, 0, 0, 1}, "bone 3");
    expectClipVec(pose.translations[3], {1, 0, 0}, "bone 3");
    // Nor does the track just past the last one.
    clips[0].boneTrackIndex[3] = int32_t(clips[0].tracks.size());
    animClipEvaluate(clips[0], t, skeleton, pose);
    expectQuat(pose.quaternions[3], {0, 0, 0, 1}, "bone 3, one past the tracks");
    expectClipVec(pose.translations[3], {1, 0, 0}, "bone 3, one past the tracks");

    // A clip without a binding leaves every bone at rest; a longer skeleton than
    // the binding does too.
    animClipEvaluate(clips[2], t, skeleton, pose);
    // The pose still held M001's values for bones 0 to 2, so this also shows that evaluating
    // writes the rest values anew and does not leave old ones behind.
    for (int i = 0; i < 4; ++i) {
        expectQuat(pose.quaternions[i], {0, 0, 0, 1}, "rest");
        expectClipVec(pose.translations[i], skeleton.bones[i].translation, "rest");
    }
}

TEST(AnimClip, BoneMatricesChainParentsButNotTheRoot) {
    SceneSkeleton skeleton = chainSkeleton();
    AnimPose pose;
    pose.resize(4);
    const double angles[4] = {0.9, 0.3, -0.5, 0.7};
    for (int i = 0; i < 4; ++i) {
        // A turn about x by the given angle. The root's 0.9 is not zero, so its matrix would be
        // visible in the children if it were chained in.
        pose.quaternions[i] = Quat{float(std::sin(angles[i] / 2)), 0, 0, float(std::cos(angles[i] / 2))};
        pose.translations[i] = skeleton.bones[i].translation;
    }
    std::vector<Mat4> out;
    skeletonBoneMatrices(pose, skeleton, out);
    ASSERT_EQ(out.size(), 4u);

    // Bone 1's parent is the root, whose matrix never enters: exactly its local matrix.
    const Mat4 local1 = quatToMatrix(pose.quaternions[1], pose.translations[1]);
    for (int e = 0; e < 16; ++e) EXPECT_EQ(out[1][e], local1[e]) << e;
    const Mat4 local0 = quatToMatrix(pose.quaternions[0], pose.translations[0]);
    for (int e = 0; e < 16; ++e) EXPECT_EQ(out[0][e], local0[e]) << e;

    // Bone 3 = local3 x local2 x local1: rotations about x add up, translations chain.
    const double a = angles[1] + angles[2] + angles[3];
    EXPECT_NEAR(out[3][5], std::cos(a), 1e-5);
    EXPECT_NEAR(out[3][6], -std::sin(a), 1e-5);
    // Bone 3's origin: (1, 0, 0) rotated by bone 2, plus bone 2's (0, 2, 0) rotated by bone 1, plus (0, 1, 0).
    const double a1 = angles[1];
    // Elements 12 to 14 hold the translation. Bone 3's (1, 0, 0) lies on the rotation axis and
    // stays put; bone 2's (0, 2, 0) turned by 0.3 gives about (0, 1.911, -0.591), and bone 1's (0,
    // 1, 0) brings y to about 2.911.
    EXPECT_NEAR(out[3][12], 1.0, 1e-5);
    EXPECT_NEAR(out[3][13], 2 * std::cos(a1) + 1, 1e-5);
    EXPECT_NEAR(out[3][14], -2 * std::sin(a1), 1e-5);
}

TEST(AnimClip, BoneMatricesSurviveBrokenParentsAndShortPoses) {
    SceneSkeleton skeleton = chainSkeleton();
    // Either parent would go wrong if followed: the first refers to a matrix not yet finished, the
    // second to an index past the end. Both bones are expected to be treated as if they had no
    // parent and to keep their local matrix.
    skeleton.bones[2].parent = 2;    // itself
    skeleton.bones[3].parent = 100;  // outside the skeleton
    AnimPose pose;
    pose.resize(4);
    for (int i = 0; i < 4; ++i) {
        pose.quaternions[i] = Quat{0, 0.6f, 0, 0.8f};
        pose.translations[i] = Vec3{float(i), 2, 3};
    }
    std::vector<Mat4> out;
    skeletonBoneMatrices(pose, skeleton, out);
    ASSERT_EQ(out.size(), 4u);
    for (int i : {2, 3}) {
        const Mat4 local = quatToMatrix(pose.quaternions[i], pose.translations[i]);
        for (int e = 0; e < 16; ++e) EXPECT_EQ(out[i][e], local[e]) << "bone " << i;
    }

    // Bones beyond a short pose rest on their parents.
    skeleton = chainSkeleton();
    // Bones 2 and 3 now have no pose entry, yet the output still has one matrix for each bone of
    // the skeleton. Each takes its parent's matrix unchanged, without even its bind translation,
    // so bone 3 equals bone 2 and through it bone 1.
    pose.resize(2);
    skeletonBoneMatrices(pose, skeleton, out);
    ASSERT_EQ(out.size(), 4u);
    for (int e = 0; e < 16; ++e) EXPECT_EQ(out[3][e], out[1][e]) << e;
}
