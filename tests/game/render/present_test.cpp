// Presentation snapshots: blended camera, target, clock and characters between
// ticks, and the cuts where the newest snapshot is drawn alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <tuple>

#include "alchemy/actor_anim.h"
#include "alchemy/anim_clock.h"
#include "alchemy/igb_scene.h"
#include "game/chr/chr.h"
#include "game/objects/obj_data.h"
#include "game/render/present.h"
#include "test_process.h"

namespace {

using namespace zimbrel::game;
using zimbrel::alchemy::AnimClipList;
using zimbrel::alchemy::AnimPose;
using zimbrel::alchemy::Mat4;
using zimbrel::alchemy::Quat;
using zimbrel::alchemy::SceneSkeleton;
using zimbrel::alchemy::Vec3;

// Camera cuts are logged when this is set; it is read at the first capture.
const bool kDebugPresentSet = [] {
    zimbrel::test::setEnvironment("ZIMBREL_DEBUG_PRESENT", "1");
    return true;
}();

Mat4 identity() {
    Mat4 m;
    return zimbrel::alchemy::mat4Identity(m);
}

// A camera looking along the given third row from the eye.
PresentCamera camera(Vec3 eye, uint32_t serial = 0, int32_t source = 0, Vec3 forward = {0, 0, 1}) {
    PresentCamera c;
    c.valid = true;
    c.source = source;
    c.serial = serial;
    c.matrix = identity();
    c.matrix[8] = forward.x;
    c.matrix[9] = forward.y;
    c.matrix[10] = forward.z;
    c.matrix[12] = eye.x;
    c.matrix[13] = eye.y;
    c.matrix[14] = eye.z;
    return c;
}

class Present : public ::testing::Test {
protected:
    void SetUp() override {
        characterList().clear();
        presentReset(buffer_);
    }
    void TearDown() override { characterList().clear(); }

    float eyeX(float x) {
        Mat4 m;
        EXPECT_TRUE(presentCamera(buffer_, x, m));
        return m[12];
    }

    Chr* spawn(uint32_t kind, Vec3 position) {
        auto chr = std::make_unique<Chr>();
        chr->kind = kind;
        chr->frame.position = position;
        chr->previousPosition = Vec3{position.x - 1, position.y, position.z};  // moving
        Chr* c = characterList().adopt(std::move(chr));
        characterList().activate(c);
        return c;
    }

    PresentBuffer buffer_;
};

TEST_F(Present, NothingCapturedAnswersNothing) {
    Mat4 m;
    Vec3 target;
    EXPECT_FALSE(presentCamera(buffer_, 0.5f, m));
    EXPECT_FALSE(presentTarget(buffer_, 0.5f, target));
    EXPECT_EQ(presentTick(buffer_, 0.5f), zimbrel::alchemy::animClockNow());
    EXPECT_TRUE(presentObjects(buffer_, 0.5f).empty());
}

TEST_F(Present, SingleCaptureGivesTheNewestWhateverTheFactor) {
    Chr* player = spawn(Chr::Player, {5, 6, 7});
    characterList().player = player;
    capturePresent(buffer_, camera({100, 0, 0}), 1);
    zimbrel::alchemy::animClockAdvance(33'333'333);  // the captured clock, not the live one
    for (float x : {0.0f, 0.5f, 1.0f}) {
        EXPECT_EQ(eyeX(x), 100);
        Vec3 t;
        ASSERT_TRUE(presentTarget(buffer_, x, t));
        EXPECT_EQ(t.x, 5);
        EXPECT_EQ(presentTick(buffer_, x), buffer_.newestSnapshot().animClock);
    }
    int32_t source = -1;
    Mat4 m;
    capturePresent(buffer_, camera({0, 0, 0}, 0, 2), 2);
    ASSERT_TRUE(presentCamera(buffer_, 0.5f, m, &source));
    EXPECT_EQ(source, 2);
}

TEST_F(Present, InvalidNewestCameraLeavesTheLiveCamera) {
    capturePresent(buffer_, camera({0, 0, 0}), 1);
    capturePresent(buffer_, PresentCamera{}, 2);
    Mat4 m;
    EXPECT_FALSE(presentCamera(buffer_, 0.5f, m));
}

TEST_F(Present, EyeBlendsAndFactorOneGivesTheNewest) {
    capturePresent(buffer_, camera({0, 0, 0}), 1);
    capturePresent(buffer_, camera({100, 0, 0}), 2);
    EXPECT_FLOAT_EQ(eyeX(0.25f), 25);
    EXPECT_FLOAT_EQ(eyeX(1.0f), 100);
    EXPECT_FLOAT_EQ(eyeX(0.0f), 0);
    // At 1 the newest matrix is copied as it is: its view axis keeps its length 2,
    // which the rotation blend would make 1.
    capturePresent(buffer_, camera({100, 0, 0}, 0, 0, {0, 0, 2}), 3);
    Mat4 m;
    ASSERT_TRUE(presentCamera(buffer_, 1.0f, m));
    EXPECT_EQ(m[10], 2);
    ASSERT_TRUE(presentCamera(buffer_, 0.5f, m));
    EXPECT_FLOAT_EQ(m[10], 1);
}

TEST_F(Present, SerialChangeCutsForTwoCaptures) {
    capturePresent(buffer_, camera({0, 0, 0}, 7), 1);
    capturePresent(buffer_, camera({10, 0, 0}, 7), 2);
    EXPECT_FLOAT_EQ(eyeX(0.5f), 5);
    testing::internal::CaptureStderr();
    capturePresent(buffer_, camera({20, 0, 0}, 8), 3);  // tick N: the serial changes
    const std::string log = testing::internal::GetCapturedStderr();
    if (kDebugPresentSet) {
        EXPECT_NE(log.find("present: camera cut at tick 3 source 0 serial 8"), std::string::npos);
    }
    EXPECT_FLOAT_EQ(eyeX(0.5f), 20);
    capturePresent(buffer_, camera({30, 0, 0}, 8), 4);  // the older one is the first after the cut
    EXPECT_FLOAT_EQ(eyeX(0.5f), 30);
    capturePresent(buffer_, camera({40, 0, 0}, 8), 5);
    EXPECT_FLOAT_EQ(eyeX(0.5f), 35);
}

TEST_F(Present, SourceChangeCuts) {
    capturePresent(buffer_, camera({0, 0, 0}, 0, 0), 1);
    capturePresent(buffer_, camera({10, 0, 0}, 0, 1), 2);
    EXPECT_FLOAT_EQ(eyeX(0.5f), 10);
}

TEST_F(Present, EyeJumpAndTurnThresholds) {
    struct Case {
        Vec3 eye;
        Vec3 forwardA, forwardB;
        bool blends;
        Vec3 from{0, 0, 0};  // the older eye
    };
    const Case cases[] = {
        {{1000, 0, 0}, {0, 0, 1}, {0, 0, 1}, true},
        {{1001, 0, 0}, {0, 0, 1}, {0, 0, 1}, false},
        {{0, 600, 800}, {0, 0, 1}, {0, 0, 1}, true},  // exactly 1000 away
        {{100, 0, 0}, {1, 0, 1}, {0, 5, 5}, true},    // exactly 60 degrees
        {{100, 0, 0}, {1, 0, 1}, {0, 5, 4}, false},   // a little more
        {{100, 0, 0}, {0, 0, 0}, {0, 0, 1}, true},    // no view axis: cosine 1
        // Exactly 1000 along each axis from an older eye away from the origin.
        {{1300, 0, 0}, {0, 0, 1}, {0, 0, 1}, true, {300, 0, 0}},
        {{0, 1300, 0}, {0, 0, 1}, {0, 0, 1}, true, {0, 300, 0}},
        {{0, 0, 1300}, {0, 0, 1}, {0, 0, 1}, true, {0, 0, 300}},
        {{0, 1301, 0}, {0, 0, 1}, {0, 0, 1}, false, {0, 300, 0}},
        // Axes of other lengths with y parts: cosine 4 / 5 x 1.118 = 0.358 either way round, and
        // 1 / 1.414 = 0.707.
        {{100, 0, 0}, {0, 3, 4}, {1, 0, 0.5f}, false},
        {{100, 0, 0}, {1, 0, 0.5f}, {0, 3, 4}, false},
        {{100, 0, 0}, {0, 1, 1}, {0, 1, 0}, true},
        {{100, 0, 0}, {0, 0, 1}, {1, 0, 0}, false},  // a quarter turn between unit axes
    };
    for (const Case& c : cases) {
        presentReset(buffer_);
        capturePresent(buffer_, camera(c.from, 0, 0, c.forwardA), 1);
        capturePresent(buffer_, camera(c.eye, 0, 0, c.forwardB), 2);
        Mat4 m;
        ASSERT_TRUE(presentCamera(buffer_, 0.5f, m));
        const Vec3 half = c.from + (c.eye - c.from) * 0.5f;
        const bool blended = m[12] == half.x && m[13] == half.y && m[14] == half.z;
        EXPECT_EQ(blended, c.blends) << c.eye.x << "," << c.eye.y << "," << c.eye.z;
    }
}

TEST_F(Present, CameraAxesBlendAsRotation) {
    const float h = std::sqrt(0.5f);
    PresentCamera a = camera({0, 0, 0});
    PresentCamera b = camera({0, 0, 0});
    // An eighth of a turn about y.
    b.matrix[0] = h, b.matrix[2] = -h, b.matrix[8] = h, b.matrix[10] = h;
    capturePresent(buffer_, a, 1);
    capturePresent(buffer_, b, 2);
    Mat4 m;
    ASSERT_TRUE(presentCamera(buffer_, 0.5f, m));
    const float c = std::cos(3.14159265f / 8), s = std::sin(3.14159265f / 8);
    EXPECT_NEAR(m[0], c, 1e-6);
    EXPECT_NEAR(m[2], -s, 1e-6);
    EXPECT_NEAR(m[8], s, 1e-6);
    EXPECT_NEAR(m[10], c, 1e-6);
}

TEST_F(Present, TargetCutsBeyond300Units) {
    Chr* player = spawn(Chr::Player, {0, 0, 0});
    characterList().player = player;
    capturePresent(buffer_, camera({0, 0, 0}), 1);
    player->frame.position = Vec3{300, 0, 0};
    capturePresent(buffer_, camera({0, 0, 0}), 2);
    Vec3 t;
    ASSERT_TRUE(presentTarget(buffer_, 0.5f, t));
    EXPECT_FLOAT_EQ(t.x, 150);
    player->frame.position = Vec3{601, 0, 0};
    capturePresent(buffer_, camera({0, 0, 0}), 3);
    ASSERT_TRUE(presentTarget(buffer_, 0.5f, t));
    EXPECT_FLOAT_EQ(t.x, 601);
    // The cut looks at the step between the two positions, wherever they lie.
    player->frame.position = Vec3{700, 0, 0};
    capturePresent(buffer_, camera({0, 0, 0}), 4);
    ASSERT_TRUE(presentTarget(buffer_, 0.5f, t));
    EXPECT_FLOAT_EQ(t.x, 650.5f);
    // Without a player in the newest snapshot there is no target.
    characterList().player = nullptr;
    capturePresent(buffer_, camera({0, 0, 0}), 5);
    EXPECT_FALSE(presentTarget(buffer_, 0.5f, t));
    // Without one in the older snapshot the newest position stands alone.
    characterList().player = player;
    player->frame.position = Vec3{-146.3f, 0, 0};
    capturePresent(buffer_, camera({0, 0, 0}), 6);
    ASSERT_TRUE(presentTarget(buffer_, 0.5f, t));
    EXPECT_EQ(t.x, -146.3f);
    // At 1 the newest position itself, which older + (newest - older) misses by a rounding.
    player->frame.position = Vec3{139, 0, 0};
    capturePresent(buffer_, camera({0, 0, 0}), 7);
    ASSERT_TRUE(presentTarget(buffer_, 1.0f, t));
    EXPECT_EQ(t.x, 139);
    ASSERT_TRUE(presentTarget(buffer_, 0.5f, t));
    EXPECT_NEAR(t.x, -3.65f, 1e-4);
}

TEST_F(Present, ClockBlendsAsIntegers) {
    const uint64_t now = zimbrel::alchemy::animClockNow();
    if (now < 1'000'000'000) zimbrel::alchemy::animClockAdvance(1'000'000'000 - now);
    const uint64_t start = zimbrel::alchemy::animClockNow();
    capturePresent(buffer_, camera({0, 0, 0}), 1);
    zimbrel::alchemy::animClockAdvance(33'333'333);
    capturePresent(buffer_, camera({0, 0, 0}), 2);
    EXPECT_EQ(presentTick(buffer_, 0.5f), start + 16'666'666);
    EXPECT_EQ(presentTick(buffer_, 1.0f), start + 33'333'333);
    if (start == 1'000'000'000) {
        EXPECT_EQ(presentTick(buffer_, 0.5f), 1'016'666'666u);
    }
}

TEST_F(Present, ResetForgetsEverything) {
    capturePresent(buffer_, camera({0, 0, 0}), 1);
    capturePresent(buffer_, camera({10, 0, 0}), 2);
    const int32_t newest = buffer_.newest;
    presentReset(buffer_);
    Mat4 m;
    EXPECT_FALSE(presentCamera(buffer_, 0.5f, m));
    EXPECT_EQ(buffer_.newest, newest);
    capturePresent(buffer_, camera({50, 0, 0}), 3);
    EXPECT_EQ(buffer_.newest, newest);  // the next capture writes into the newest slot
    EXPECT_FLOAT_EQ(eyeX(0.5f), 50);
}

// ---------------------------------------------------------------------------
// Characters

const PresentedObject* presentedOf(const std::vector<PresentedObject>& list, const Chr* chr) {
    for (const PresentedObject& p : list) {
        if (p.chr == chr) return &p;
    }
    return nullptr;
}

TEST_F(Present, CharactersBlendTheirWorldMatrix) {
    Chr* a = spawn(Chr::Enemy, {0, 0, 0});
    Chr* b = spawn(Chr::Npc, {0, 0, 0});
    capturePresent(buffer_, camera({0, 0, 0}), 1);
    a->frame.position = Vec3{100, 0, 0};
    b->frame.position = Vec3{0, 0, 301};  // teleported
    capturePresent(buffer_, camera({0, 0, 0}), 2);
    const auto& presented = presentObjects(buffer_, 0.5f);
    ASSERT_EQ(presented.size(), 2u);
    EXPECT_EQ(presented[0].chr, a);
    EXPECT_FLOAT_EQ(presented[0].world[12], 50);
    EXPECT_FLOAT_EQ(presented[1].world[14], 301);
    EXPECT_EQ(presented[0].bones, nullptr);  // no pose captured
}

TEST_F(Present, DiscontinuitiesDrawTheNewestState) {
    Chr* stationary = spawn(Chr::Enemy, {0, 0, 0});
    Chr* overridden = spawn(Chr::Enemy, {0, 0, 0});
    Chr* object = spawn(Chr::WorldObject, {0, 0, 0});
    object->object = std::make_shared<ObjData>();
    object->object->objClass = ObjData::kClassAnimated;
    object->object->animTime = 1000;
    capturePresent(buffer_, camera({0, 0, 0}), 1);
    stationary->frame.position = Vec3{10, 0, 0};
    stationary->previousPosition = stationary->frame.position;  // did not move this tick, yet jumped
    overridden->frame.position = Vec3{10, 0, 0};
    overridden->overrideActive = 1;
    overridden->overridePosition = Vec3{10, 0, 0};
    object->object->frame[0] = 20;  // the stored draw frame's position
    object->object->animTime = 3000;
    Chr* newcomer = spawn(Chr::Enemy, {40, 0, 0});
    capturePresent(buffer_, camera({0, 0, 0}), 2);
    const auto& presented = presentObjects(buffer_, 0.5f);
    ASSERT_EQ(presented.size(), 4u);
    EXPECT_FLOAT_EQ(presentedOf(presented, stationary)->world[12], 10);
    EXPECT_FLOAT_EQ(presentedOf(presented, overridden)->world[12], 10);
    EXPECT_FLOAT_EQ(presentedOf(presented, newcomer)->world[12], 40);
    // World objects take their matrix from the object data and blend their own time.
    EXPECT_FLOAT_EQ(presentedOf(presented, object)->world[12], 10);
    EXPECT_EQ(presentedOf(presented, object)->objectTime, 2000);
}

TEST_F(Present, RemovedOrReusedCharactersAreLeftOut) {
    Chr* gone = spawn(Chr::Enemy, {0, 0, 0});
    Chr* reused = spawn(Chr::Enemy, {0, 0, 0});
    Chr* kept = spawn(Chr::Enemy, {0, 0, 0});
    capturePresent(buffer_, camera({0, 0, 0}), 1);
    capturePresent(buffer_, camera({0, 0, 0}), 2);
    auto& live = characterList().live;
    live.erase(live.begin());
    reused->id = 999;
    const auto& presented = presentObjects(buffer_, 0.5f);
    ASSERT_EQ(presented.size(), 1u);
    EXPECT_EQ(presented[0].chr, kept);
    (void)gone;
}

// An animation player whose last pose is the given one, as computeBones leaves it.
struct PosedPlayer {
    explicit PosedPlayer(const SceneSkeleton& skeleton) {
        anim.clips = &clips;
        anim.skeleton = &skeleton;
        anim.lastPose = &pose;
        anim.lastPoseOwner = &anim;
    }
    AnimClipList clips;
    AnimPose pose;
    zimbrel::alchemy::ActorAnim anim;
};

SceneSkeleton twoBones() {
    SceneSkeleton s;
    s.valid = true;
    s.bones.resize(2);
    s.bones[1].parent = 0;
    return s;
}

Quat turnZ(float radians) { return Quat{0, 0, std::sin(radians / 2), std::cos(radians / 2)}; }

// The animation player plays the posed player's pose as its own.
void takePose(zimbrel::alchemy::ActorAnim& anim, PosedPlayer& posed) {
    anim.clips = &posed.clips;
    anim.skeleton = posed.anim.skeleton;
    anim.lastPose = &posed.pose;
    anim.lastPoseOwner = &anim;
}

void setRoot(PosedPlayer& posed, float x) {
    posed.pose.quaternions = {turnZ(0), turnZ(0)};
    posed.pose.translations = {{x, 0, 0}, {0, 0, 0}};
}

TEST_F(Present, PosesBlendPerBone) {
    const SceneSkeleton skeleton = twoBones();
    PresentPose older, newer;
    PosedPlayer player(skeleton);
    player.pose.quaternions = {turnZ(0), turnZ(0)};
    player.pose.translations = {{2, 0, 0}, {10, 0, 0}};
    older.capture(&player.anim);
    player.pose.quaternions = {turnZ(1.0f), turnZ(0)};
    player.pose.translations = {{4, 0, 0}, {20, 0, 0}};
    newer.capture(&player.anim);
    ASSERT_TRUE(older.hasPose && newer.hasPose);
    AnimPose scratch;
    const AnimPose& blended = presentPoseBlend(&older, newer, 0.5f, scratch);
    EXPECT_NEAR(blended.quaternions[0].z, std::sin(0.25f), 1e-6);
    EXPECT_FLOAT_EQ(blended.translations[0].x, 3);
    EXPECT_FLOAT_EQ(blended.translations[1].x, 15);

    // Mismatches give the newer pose.
    PresentPose other = older;
    other.startSerial += 1;
    EXPECT_FLOAT_EQ(presentPoseBlend(&other, newer, 0.5f, scratch).translations[1].x, 20);
    other = older;
    other.rotations.pop_back();
    EXPECT_FLOAT_EQ(presentPoseBlend(&other, newer, 0.5f, scratch).translations[1].x, 20);
    const SceneSkeleton otherSkeleton = twoBones();
    other = older;
    other.skeleton = &otherSkeleton;
    EXPECT_FLOAT_EQ(presentPoseBlend(&other, newer, 0.5f, scratch).translations[1].x, 20);
    EXPECT_FLOAT_EQ(presentPoseBlend(&older, newer, 1.0f, scratch).translations[1].x, 20);
    EXPECT_FLOAT_EQ(presentPoseBlend(nullptr, newer, 0.5f, scratch).translations[1].x, 20);
}

TEST_F(Present, PoseCaptureNeedsThePlayersOwnPose) {
    const SceneSkeleton skeleton = twoBones();
    PosedPlayer player(skeleton);
    player.pose.quaternions = {turnZ(0), turnZ(0)};
    player.pose.translations = {{0, 0, 0}, {0, 0, 0}};
    PresentPose p;
    p.capture(&player.anim);
    EXPECT_TRUE(p.hasPose);
    zimbrel::alchemy::ActorAnim stranger;
    player.anim.lastPoseOwner = &stranger;  // the pose was left by another player
    p.capture(&player.anim);
    EXPECT_FALSE(p.hasPose);
    EXPECT_EQ(p.skeleton, &skeleton);
    p.capture(nullptr);
    EXPECT_FALSE(p.hasPose);
    EXPECT_EQ(p.skeleton, nullptr);

    // A character's snapshot takes its model's pose only when the model is
    // animated and has parts, even though its player holds its own pose.
    Chr* c = spawn(Chr::Enemy, {0, 0, 0});
    c->model.anim.clips = &player.clips;
    c->model.anim.skeleton = &skeleton;
    c->model.anim.lastPose = &player.pose;
    c->model.anim.lastPoseOwner = &c->model.anim;
    auto capturedPose = [&](const Chr* who) {
        capturePresent(buffer_, camera({0, 0, 0}), 1);
        const PresentObject* captured = buffer_.newestSnapshot().find(who);
        return captured != nullptr && captured->mainPose.hasPose;
    };
    for (const auto& [animated, parts, posed] : {std::tuple{false, 1, false}, {true, 0, false}, {true, 1, true}}) {
        c->model.flags = animated ? ChrModel::kFlagAnimated : 0;
        c->model.parts.resize(static_cast<size_t>(parts));
        EXPECT_EQ(capturedPose(c), posed) << animated << " " << parts;
    }
    // A world object's, only when the model is animated and has a main skeleton and clips.
    Chr* object = spawn(Chr::WorldObject, {0, 0, 0});
    object->object = std::make_shared<ObjData>();
    object->model.parts.emplace_back().scene = std::make_unique<zimbrel::alchemy::IgbScene>();
    object->model.parts[0].scene->skeleton = skeleton;
    takePose(object->model.anim, player);
    for (const auto& [animated, clips, posed] : {std::tuple{false, 1, false}, {true, 0, false}, {true, 1, true}}) {
        object->model.flags = animated ? ChrModel::kFlagAnimated : 0;
        object->model.clips.resize(static_cast<size_t>(clips));
        EXPECT_EQ(capturedPose(object), posed) << animated << " " << clips;
    }
}

TEST_F(Present, BonesAreComputedBetweenTicksOnly) {
    auto scene = std::make_unique<zimbrel::alchemy::IgbScene>();
    scene->skeleton = twoBones();
    Chr* chr = spawn(Chr::Enemy, {0, 0, 0});
    chr->model.flags |= ChrModel::kFlagAnimated;
    chr->model.parts.emplace_back();
    chr->model.parts[0].scene = std::move(scene);
    PosedPlayer player(chr->model.parts[0].scene->skeleton);
    chr->model.anim.clips = &player.clips;
    chr->model.anim.skeleton = player.anim.skeleton;
    chr->model.anim.lastPose = &player.pose;
    chr->model.anim.lastPoseOwner = &chr->model.anim;
    player.pose.quaternions = {turnZ(0), turnZ(0)};
    player.pose.translations = {{0, 0, 0}, {10, 0, 0}};
    capturePresent(buffer_, camera({0, 0, 0}), 1);
    player.pose.translations = {{0, 0, 0}, {20, 0, 0}};
    capturePresent(buffer_, camera({0, 0, 0}), 2);

    // Right after a capture, at x = 1, the tick's own skinning stands.
    EXPECT_EQ(presentObjects(buffer_, 1.0f)[0].bones, nullptr);
    const auto& between = presentObjects(buffer_, 0.5f);
    ASSERT_NE(between[0].bones, nullptr);
    ASSERT_EQ(between[0].bones->size(), 2u);
    EXPECT_FLOAT_EQ((*between[0].bones)[1][12], 15);  // bone 1 under bone 0 at rest
    // Once a blended pose was applied, x = 1 recomputes the newest pose.
    const auto& newest = presentObjects(buffer_, 1.0f);
    ASSERT_NE(newest[0].bones, nullptr);
    EXPECT_FLOAT_EQ((*newest[0].bones)[1][12], 20);
    chr->model.parts.clear();
}

// A scene of the two-bone skeleton with one vertex at the origin carried by bone 0:
// its skinned place is the root translation of the pose that skinned the scene, and
// (-7, -7, -7) until one does.
std::unique_ptr<zimbrel::alchemy::IgbScene> rootVertexScene() {
    auto scene = std::make_unique<zimbrel::alchemy::IgbScene>();
    scene->skeleton = twoBones();
    scene->skeleton.bindMatrices = {identity(), identity()};
    zimbrel::alchemy::SceneMesh& mesh = scene->meshes.emplace_back();
    mesh.positions = {0, 0, 0};
    mesh.skinnedPositions = {-7, -7, -7};
    mesh.boneIndex = 0;
    return scene;
}

float skinnedX(const ChrModelPart& part) { return part.scene->meshes.back().skinnedPositions[0]; }

// Between ticks every scene is skinned by its own pose blended with the older one:
// a plain part by the main pose, a part with a player of its own by that player's pose
// (and a part whose own player holds no pose by none), the second model by its own.
TEST_F(Present, PartsAndTheSecondModelTakeTheirOwnBlendedPoses) {
    Chr* chr = spawn(Chr::Enemy, {0, 0, 0});
    chr->model.flags |= ChrModel::kFlagAnimated;
    for (int i = 0; i < 3; ++i) chr->model.parts.emplace_back().scene = rootVertexScene();
    const SceneSkeleton& skeleton = chr->model.parts[0].scene->skeleton;
    PosedPlayer main(skeleton), own(skeleton), second(skeleton);
    takePose(chr->model.anim, main);
    chr->model.parts[1].actor = std::make_shared<PartActor>();
    takePose(chr->model.parts[1].actor->anim, own);
    chr->model.parts[2].actor = std::make_shared<PartActor>();
    chr->model.parts[2].actor->anim.skeleton = &skeleton;                   // a skeleton, but no pose
    chr->model.parts.emplace_back().actor = std::make_shared<PartActor>();  // a pose, but no scene
    takePose(chr->model.parts[3].actor->anim, own);
    chr->auxModel = std::make_unique<ChrModel>();
    ChrModel& aux = *chr->auxModel;
    aux.flags |= ChrModel::kFlagAnimated;
    aux.parts.emplace_back().scene = rootVertexScene();
    takePose(aux.anim, second);

    setRoot(main, 1), setRoot(own, 10), setRoot(second, 100);
    capturePresent(buffer_, camera({0, 0, 0}), 1);
    presentObjects(buffer_, 0.5f);  // one capture: each pose alone
    EXPECT_FLOAT_EQ(skinnedX(chr->model.parts[1]), 10);
    EXPECT_FLOAT_EQ(skinnedX(aux.parts[0]), 100);
    setRoot(main, 3), setRoot(own, 20), setRoot(second, 200);
    capturePresent(buffer_, camera({0, 0, 0}), 2);
    presentObjects(buffer_, 0.5f);
    EXPECT_FLOAT_EQ(skinnedX(chr->model.parts[0]), 2);
    EXPECT_FLOAT_EQ(skinnedX(chr->model.parts[1]), 15);
    EXPECT_FLOAT_EQ(skinnedX(chr->model.parts[2]), -7);
    EXPECT_FLOAT_EQ(skinnedX(aux.parts[0]), 150);

    // A second model whose player holds no pose of its own is not skinned.
    zimbrel::alchemy::ActorAnim stranger;
    aux.anim.lastPoseOwner = &stranger;
    aux.parts[0].scene->meshes.back().skinnedPositions = {-7, -7, -7};
    capturePresent(buffer_, camera({0, 0, 0}), 3);
    capturePresent(buffer_, camera({0, 0, 0}), 4);
    presentObjects(buffer_, 0.5f);
    EXPECT_FLOAT_EQ(skinnedX(aux.parts[0]), -7);
    EXPECT_FLOAT_EQ(skinnedX(chr->model.parts[0]), 3);
    chr->model.parts.clear();
}

}  // namespace
