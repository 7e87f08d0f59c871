// Character models from the game data: the main part with its clips, the
// player's body, hair and head parts, the per-tick pose with bone overrides,
// the bone cache and level of detail.
#include <gtest/gtest.h>

#include <fstream>

#include "alchemy/anim_clock.h"
#include "alchemy/igb_scene.h"
#include "alchemy/table_trig.h"
#include "chr_test_world.h"
#include "game/chr/chr_tag.h"
#include "game/render/chr_draw.h"

namespace {

using namespace zimbrel::game;
using namespace zimbrel::test;
using zimbrel::alchemy::Mat4;

// Builds small character model files in a temporary data root, loads them through a spawned Chr
// and follows the result down to bone matrices, skinned vertices and part matrices. A ChrWorld has
// to exist first, since it resets the session and points the character list at that root, and a
// model file must be written before chrLoadModel looks for it. Clips feed the animation,
// boneOverrides are worked into its pose, and chrUpdatePose hands the pose on to the scenes of the
// parts. The draw path tests at the end need no files: they fill a ChrModel or Chr by hand.
void writeModel(const std::filesystem::path& path, const ChrModelDesc& desc = {}) {
    std::filesystem::create_directories(path.parent_path());
    const std::vector<uint8_t> bytes = writeChrModel(desc);
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // loader can read the whole file right after.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(ChrModelLoad, SharedModelFileClipsAndTheDefaultClip) {
    ChrWorld world;
    // Only E09A.IGB is written, so the load for the tag E09B can succeed only by finding the file
    // that its kind shares.
    writeModel(world.root() / "DATA/CHR/E09/E09A.IGB", {.clips = {{"IDLE", 30}, {"WALK", 15}}});
    Chr* chr = characterList().spawnNamed("E09B", true);
    ASSERT_TRUE(chrLoadModel(*chr));
    ASSERT_EQ(chr->model.parts.size(), 1u);
    EXPECT_TRUE(chr->model.animated());
    EXPECT_TRUE(chr->model.lit);
    EXPECT_TRUE(chr->model.roomLight);
    ASSERT_EQ(chr->model.clips.size(), 2u);
    EXPECT_EQ(chr->model.anim.currentClip, 0);
    // The description above gives clips only; the three bones are the default skeleton of the
    // generated files, which later tests count on too.
    EXPECT_EQ(chr->model.mainSkeleton()->bones.size(), 3u);
    EXPECT_TRUE(chrLoadModel(*chr));  // once
    EXPECT_EQ(chr->model.parts.size(), 1u);
}

TEST(ChrModelLoad, AMissingFileIsLoggedAndLeavesTheModelEmpty) {
    ChrWorld world;
    Chr* chr = characterList().spawnNamed("E05A", true);
    // Capturing starts after the spawn, so the text examined below comes from the load alone.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(chrLoadModel(*chr));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("chr model "), std::string::npos);
    EXPECT_TRUE(chr->model.parts.empty());
    EXPECT_FALSE(chr->model.animated());
}

TEST(ChrModelLoad, ThePlayerGainsBodyHairAndHeadInThisOrder) {
    ChrWorld world;
    const std::filesystem::path folder = world.root() / "DATA/CHR/C00";
    writeModel(folder / "C00A.IGB");
    writeModel(folder / "C00A_BODY.IGB");
    writeModel(folder / "C00A_HAIR.IGB");
    // The head differs from the other files by its single bone and its two clips, so a mix-up with
    // the main skeleton would show in the checks.
    writeModel(folder / "C00A_HEAD.IGB", {.bones = {{"HeadRoot", -1}}, .clips = {{"FACE", 10}, {"BLNK", 4}}});
    Chr* chr = characterList().spawnNamed("C00", true);
    ASSERT_TRUE(chrLoadModel(*chr));
    chrFinishSetup(*chr);
    EXPECT_TRUE(chr->active());
    // Main, body, hair and head take the indices 0 to 3. The assert also guards the accesses to
    // parts[3] below.
    ASSERT_EQ(chr->model.parts.size(), 4u);
    EXPECT_EQ(chr->model.parts[3].name, "Head");
    ASSERT_TRUE(chr->model.parts[3].actor);
    EXPECT_FALSE(chr->model.parts[1].actor);
    EXPECT_EQ(chr->model.parts[1].scene->skeleton.bones.size(), 3u);  // the main skeleton
    // The clip is looked up by name and plays on the head's own actor: BLNK is second in the head
    // file, hence index 1.
    EXPECT_TRUE(chrPlayPartAnim(*chr, "BLNK", 0.0, 1.0));
    EXPECT_EQ(chr->model.parts[3].actor->anim.currentClip, 1);
    chrFinishSetup(*chr);  // the parts are added once
    EXPECT_EQ(chr->model.parts.size(), 4u);
}

// A turn about the y axis shows in element 0, which becomes cos(0.5), about 0.88, for the angle
// used below. That is why the tests compare this one element to see whether an override reached a
// bone.
Mat4 rotationY(float angle) {
    Mat4 m;
    zimbrel::alchemy::mat4Identity(m);
    zimbrel::alchemy::mat4FromAxisAngle(m, angle, {0.0f, 1.0f, 0.0f});
    return m;
}

TEST(ChrModelLoad, BoneCacheOncePerClockAndOverridesTurnTheSubTree) {
    ChrWorld world;
    writeModel(world.root() / "DATA/CHR/E01/E01A.IGB");
    Chr* chr = characterList().spawnNamed("E01A", true);
    ASSERT_TRUE(chrLoadModel(*chr));
    // This is a copy of its own, so it keeps the unturned pose while the cache is altered and
    // rebuilt below.
    const std::vector<Mat4> rest = chrBoneMatrices(*chr);
    ASSERT_EQ(rest.size(), 3u);
    const int64_t stamp = chr->boneCacheStamp;
    chr->boneCache[0][12] = 99.0f;  // a second call at the same clock returns the cache unchanged
    EXPECT_EQ(chrBoneMatrices(*chr)[0][12], 99.0f);
    // One tick makes the stored stamp stale, so the next call rebuilds the matrices and overwrites
    // the 99 planted above. The stamp is compared only after that call, since the call is what
    // renews it.
    zimbrel::alchemy::animClockAdvance(zimbrel::alchemy::kAnimClockTickNs);
    EXPECT_NE(chrBoneMatrices(*chr)[0][12], 99.0f);
    EXPECT_NE(chr->boneCacheStamp, stamp);

    // An override on the leaf turns only the leaf; on the root every bone.
    const int leaf = chr->model.addBoneOverride(2);
    // addBoneOverride takes a bone number but returns a position in boneOverrides; the two must
    // not be mixed up. Here bone 2 gets the first entry.
    chr->model.boneOverrides[static_cast<size_t>(leaf)].matrix = rotationY(0.5f);
    std::vector<Mat4> pose = rest;
    chr->model.applyBoneOverrides(pose);
    EXPECT_EQ(pose[0].m, rest[0].m);
    EXPECT_EQ(pose[1].m, rest[1].m);
    EXPECT_NE(pose[2][0], rest[2][0]);
    // The leaf's entry has to go first, or bone 2 would carry both turns and the root's effect
    // could not be judged alone.
    chr->model.boneOverrides.clear();
    chr->model.boneOverrides.push_back({0, rotationY(0.5f)});
    pose = rest;
    chr->model.applyBoneOverrides(pose);
    for (size_t i = 0; i < 3; ++i) EXPECT_NE(pose[i][0], rest[i][0]) << i;
    chr->model.boneOverrides.push_back({7, rotationY(0.5f)});  // out of range: skipped
    // This starts again from the rest pose and ends equal to the pose turned by the root entry
    // alone, so the entry for bone 7 of a three-bone skeleton added nothing and did not stop the
    // valid one.
    std::vector<Mat4> again = rest;
    chr->model.applyBoneOverrides(again);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(again[i].m, pose[i].m);
}

TEST(ChrModelLoad, AnimFrameCountsThirtiethsOfASecond) {
    ChrWorld world;
    writeModel(world.root() / "DATA/CHR/E01/E01A.IGB", {.clips = {{"LONG", 90}}});
    Chr* chr = characterList().spawnNamed("E01A", true);
    ASSERT_TRUE(chrLoadModel(*chr));
    ASSERT_NE(chr->model.anim.currentTrack(), nullptr);
    // Local time is in nanoseconds and the frame is cut down, not rounded: 33'333'332 is one short
    // of a thirtieth and still gives frame 0. One full second holds 30 whole steps of 33'333'333
    // with 10 left over, so it gives frame 30.
    chr->model.anim.currentTrack()->localTime = 33'333'332;
    EXPECT_EQ(chr->model.animFrame(), 0);
    chr->model.anim.currentTrack()->localTime = 1'000'000'000;
    EXPECT_EQ(chr->model.animFrame(), 30);
}

TEST(ChrModelLoad, LevelOfDetailByDistance) {
    ChrWorld world;
    writeModel(world.root() / "DATA/CHR/E01/E01A.IGB");
    Chr* chr = characterList().spawnNamed("E01A", true);
    ASSERT_TRUE(chrLoadModel(*chr));
    // An empty scene is enough for the lower-detail model, because only the choice is examined and
    // nothing is drawn.
    chr->model.parts[0].lodScene = std::make_unique<zimbrel::alchemy::IgbScene>();
    const zimbrel::alchemy::Vec3 eye{0.0f, 0.0f, 0.0f};
    chr->frame.position = {1300.0f, 0.0f, 0.0f};
    chrListUpdateLod(eye, false);
    EXPECT_EQ(chr->model.lodShown, 1);
    EXPECT_EQ(chr->model.detail, 1);  // the first time beyond 600
    chrListUpdateLod(eye, false);
    EXPECT_EQ(chr->model.detail, 0);
    // 1100 is back within 1200 but still beyond 600, so the full model returns while detail stays
    // 0: the step at 600 happens once and is not repeated.
    chr->frame.position = {1100.0f, 0.0f, 0.0f};
    chrListUpdateLod(eye, true);
    EXPECT_EQ(chr->model.lodShown, 0);
    EXPECT_EQ(chr->model.detail, 0);  // bit 3 is never cleared

    // Beyond 1200 units strictly, measured in three dimensions from any view point.
    const struct {
        zimbrel::alchemy::Vec3 eye;
        zimbrel::alchemy::Vec3 position;
        uint8_t shown;
    } rows[] = {{{500.0f, 100.0f, -200.0f}, {1700.0f, 100.0f, -200.0f}, 0},
                {{500.0f, 100.0f, -200.0f}, {1701.0f, 100.0f, -200.0f}, 1},
                {{-700.0f, 0.0f, 0.0f}, {700.0f, 0.0f, 0.0f}, 1},
                {{0.0f, 0.0f, 0.0f}, {0.0f, 900.0f, 900.0f}, 1},
                {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1100.0f}, 0}};
    // The distances are 1200, 1201, 1400, about 1273 and 1100. In the first two rows the eye is
    // off the origin, so measuring from the origin would give 1 for both. In the fourth no single
    // axis exceeds 900, so only the combined distance passes the limit. The rows share one
    // character, so the choice also has to switch back.
    for (const auto& row : rows) {
        chr->frame.position = row.position;
        chrListUpdateLod(row.eye, true);
        EXPECT_EQ(chr->model.lodShown, row.shown) << row.position.x << " " << row.position.y;
    }
    // The request stays for the next frame's shadow unless the drawn (shaken) position is beyond 1200.
    chr->frame.position = {1300.0f, 0.0f, 0.0f};
    // With the override on, the drawn position and frame.position part ways. lodShown follows
    // frame.position, which stays at 1300, while lodRequest follows the drawn one: 1200 keeps the
    // request and 1201 drops it.
    chr->overrideActive = 1;
    for (const auto& [drawnX, request] : {std::pair{1200.0f, 1}, std::pair{1201.0f, 0}}) {
        chr->overridePosition = {drawnX, 0.0f, 0.0f};
        chrListUpdateLod(eye, true);
        EXPECT_EQ(chr->model.lodShown, 1);
        EXPECT_EQ(chr->model.lodRequest, request) << drawnX;
    }
}

// Once per tick the model's pose is evaluated with its overrides, and a part with its own actor poses itself.
TEST(ChrModelLoad, ThePoseOfATickCarriesTheOverridesAndTheHeadsOwnActor) {
    ChrWorld world;
    const std::filesystem::path folder = world.root() / "DATA/CHR/C00";
    writeModel(folder / "C00A.IGB");
    // Two bones here against three in the main model let the pose sizes below tell whose skeleton
    // was evaluated.
    writeModel(folder / "C00A_HEAD.IGB", {.bones = {{"HeadRoot", -1}, {"Jaw", 0}}, .clips = {{"FACE", 10}}});
    Chr* chr = characterList().spawnNamed("C00", true);
    ASSERT_TRUE(chrLoadModel(*chr));
    chrFinishSetup(*chr);
    // Only the head was added: the absent body and hair files are passed over without holding it
    // back.
    ASSERT_EQ(chr->model.parts.size(), 2u);
    chr->model.boneOverrides.push_back({0, rotationY(0.5f)});
    chrUpdatePose(*chr);
    ASSERT_EQ(chr->model.pose.size(), 3u);
    std::vector<Mat4> expected = chrBoneMatrices(*chr);  // the same clock: the same pose
    EXPECT_EQ(chr->model.pose[2].m, expected[2].m);
    chr->model.boneOverrides.clear();
    std::vector<Mat4> plain;
    // This pose comes straight from the animation, without overrides. Bone 2 differs from it
    // although the override sat on bone 0, so the turn was carried down the skeleton into the
    // tick's pose.
    chr->model.anim.computeBones(plain);
    EXPECT_NE(chr->model.pose[2][0], plain[2][0]);
    EXPECT_EQ(chr->model.parts[1].actor->pose.size(), 2u);
}

// Each tick skins the parts: the head with its own actor's pose; the main part, its lower-detail
// scene and the body and hair parts with the model's pose; a part on a named or numbered bone
// stays as it was built (it is carried whole by its bone when drawn).
TEST(ChrModelLoad, EachPartIsSkinnedWithItsOwnPose) {
    ChrWorld world;
    const std::filesystem::path folder = world.root() / "DATA/CHR/C00";
    // The clip offsets act on different axes, 3 along y here and 7 along z for the head, so a
    // skinned vertex shows which pose moved it.
    writeModel(folder / "C00A.IGB", {.clips = {{"M001", 30, {0, 3, 0}}}});
    writeModel(folder / "C00A_BODY.IGB");
    writeModel(folder / "C00A_HEAD.IGB", {.bones = {{"HeadRoot", -1}}, .clips = {{"FACE", 10, {0, 0, 7}}}});
    Chr* chr = characterList().spawnNamed("C00", true);
    ASSERT_TRUE(chrLoadModel(*chr));
    chrFinishSetup(*chr);
    ASSERT_EQ(chr->model.parts.size(), 3u);  // main, body, head
    // Both ways of hanging a part on a bone are covered: by a name with attachBone -1, and by bone
    // number 0 without a name. Both parts load the main file, so skinning them by mistake could
    // move their vertex as it moves the main part's.
    for (const auto& [name, attachBone] : {std::pair{"Spine", -1}, std::pair{"", 0}}) {
        ChrModelPart part;
        ASSERT_TRUE(part.load(folder / "C00A.IGB", name));
        part.attachBone = attachBone;
        chr->model.parts.push_back(std::move(part));
    }
    // The reference is taken only after the loop above, because push_back may move the parts to
    // new storage and leave an earlier reference dangling.
    ChrModelPart& main = chr->model.parts[0];
    main.lodScene = std::make_unique<zimbrel::alchemy::IgbScene>();
    // The new scene has no bones, so it borrows the main skeleton; its vertex names bone 0 and
    // needs one to follow.
    main.lodScene->setSkeleton(main.scene->skeleton);
    addRootVertex(*main.lodScene);
    // The vertices have to be in place before chrUpdatePose, which does the skinning. Each starts
    // with its skinned position equal to (1, 0, 0), so a scene that is left alone still reads that
    // value.
    for (ChrModelPart& part : chr->model.parts) addRootVertex(*part.scene);

    chrUpdatePose(*chr);
    using Place = std::array<float, 3>;
    EXPECT_EQ(skinnedRootVertex(*main.scene), (Place{1, 3, 0}));
    EXPECT_EQ(skinnedRootVertex(*main.lodScene), (Place{1, 3, 0}));
    EXPECT_EQ(skinnedRootVertex(*chr->model.parts[1].scene), (Place{1, 3, 0}));  // body
    EXPECT_EQ(skinnedRootVertex(*chr->model.parts[2].scene), (Place{1, 0, 7}));  // head
    EXPECT_EQ(skinnedRootVertex(*chr->model.parts[3].scene), (Place{1, 0, 0}));  // on a named bone
    EXPECT_EQ(skinnedRootVertex(*chr->model.parts[4].scene), (Place{1, 0, 0}));  // on bone 0
}

}  // namespace

namespace {

// With pure translations the product of several matrices is the sum of their offsets, found in
// elements 12 to 14, so each expected place below can be added up by hand.
Mat4 moved(float x, float y, float z) {
    Mat4 m;
    zimbrel::alchemy::mat4Translation(m, x, y, z);
    return m;
}

TEST(ChrModelDrawPaths, PartsOnBonesAtBoneIndicesAndWithTheirLocalMatrix) {
    ChrModel model;
    model.parts.resize(5);
    for (ChrModelPart& p : model.parts) p.scene = std::make_unique<zimbrel::alchemy::IgbScene>();
    zimbrel::alchemy::SceneSkeleton& s = model.parts[0].scene->skeleton;
    // A named part finds its bone through this skeleton, by name: "Head" is entry 2, which picks
    // pose[2] with its offset of 20.
    s.valid = true;
    for (const char* bone : {"Root", "Spine", "Head"}) {
        s.bones.emplace_back();
        s.bones.back().name = bone;
    }
    const std::vector<Mat4> pose = {moved(0, 0, 0), moved(0, 10, 0), moved(0, 20, 0)};
    const Mat4 world = moved(100, 0, 0);
    model.parts[0].local = moved(0, 0, 5);
    model.parts[1].name = "Head";
    model.parts[1].local = moved(0, 0, 5);  // a named part ignores its local matrix
    model.parts[2].attachBone = 1;
    model.parts[2].local = moved(1, 0, 0);
    model.parts[3].attachBone = 3;  // beyond the pose
    model.parts[4].visible = 0;
    Mat4 out;
    // This part has neither a name nor a bone, so the pose plays no role: world x 100 plus local z
    // 5.
    ASSERT_TRUE(chrPartMatrix(model, model.parts[0], world, pose, out));
    EXPECT_EQ((std::array<float, 3>{out[12], out[13], out[14]}), (std::array<float, 3>{100, 0, 5}));
    ASSERT_TRUE(chrPartMatrix(model, model.parts[1], world, pose, out));
    EXPECT_EQ((std::array<float, 3>{out[12], out[13], out[14]}), (std::array<float, 3>{100, 20, 0}));
    ASSERT_TRUE(chrPartMatrix(model, model.parts[2], world, pose, out));
    // World x 100 plus local x 1, and y 10 from pose[1]: a part placed by bone number keeps its
    // local matrix, unlike a named one.
    EXPECT_EQ((std::array<float, 3>{out[12], out[13], out[14]}), (std::array<float, 3>{101, 10, 0}));
    EXPECT_FALSE(chrPartMatrix(model, model.parts[3], world, pose, out));
    EXPECT_FALSE(chrPartMatrix(model, model.parts[4], world, pose, out));
}

TEST(ChrModelDrawPaths, TheShadowPassInterpolatesThePositionButNotTheOverride) {
    Chr chr;
    chr.scale = {2.0f, 1.0f, 1.0f};
    chr.previousPosition = {0.0f, 0.0f, 0.0f};
    chr.frame.position = {10.0f, 4.0f, 0.0f};
    // A quarter of the way from the previous to the current position gives 0.25 * 10 = 2.5 and
    // 0.25 * 4 = 1. The scale is used as it stands.
    Mat4 m = chrLerpMatrix(chr, 0.25f);
    EXPECT_EQ(m[12], 2.5f);
    EXPECT_EQ(m[13], 1.0f);
    EXPECT_EQ(m[0], 2.0f);
    chr.overrideActive = 1;
    chr.overridePosition = {7.0f, 0.0f, 0.0f};
    m = chrLerpMatrix(chr, 0.25f);
    // The override position is taken whole; blending it from the previous position would have
    // given 1.75.
    EXPECT_EQ(m[12], 7.0f);
}

}  // namespace
