// The effects world: spawning by effect number with ids, pools and placement;
// the nodes an effect's rows make; steering, stopping and releasing instances;
// loading the archive.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "base_folders.h"
#include "effects_fixture.h"
#include "test_support.h"

namespace zimbrel::game {
namespace {

using alchemy::Vec3;

TEST_F(EffectsTest, SpawnRaisesThePositionAndBuildsThePlacement) {
    // With no position given the instance stands at the origin, and the spawn still lifts it by
    // 0.15. The output vector starts at 9, 9, 9 so that a call that writes nothing would show.
    const int32_t bare = world().spawn(0.0f, 0);
    Vec3 at{9, 9, 9};
    world().instancePosition(bare, at);
    EXPECT_EQ(at.x, 0.0f);
    EXPECT_EQ(at.y, 0.15f);
    EXPECT_EQ(at.z, 0.0f);

    const Vec3 position{1, 2, 3}, rotation{0, 90, 0}, scale{2, 3, 4};
    const int32_t placed = world().spawn(-30.0f, 0, &position, &rotation, &scale);
    const EffectInstance& instance = *world().findInstance(placed);
    EXPECT_EQ(instance.placement[12], 1.0f);
    EXPECT_EQ(instance.placement[13], 2.15f);
    EXPECT_EQ(instance.placement[14], 3.0f);
    // scale first, then the table rotation about y: x goes to -z
    EXPECT_NEAR(instance.placement[2], -2.0f, 1e-3);
    // The placement holds its three axes from elements 0, 4 and 8 and the translation from 12. A
    // turn about y leaves the y axis alone, so its scale of 3 stays in place, while the z axis
    // swings onto world x with its length of 4.
    EXPECT_NEAR(instance.placement[5], 3.0f, 1e-6);
    EXPECT_NEAR(instance.placement[8], 4.0f, 1e-3);
    EXPECT_EQ(instance.rotation.y, 90.0f);
    EXPECT_EQ(instance.scale, (std::array<float, 4>{2, 3, 4, 1}));
    EXPECT_EQ(instance.forwardOffset, -30.0f);
    // Speed is 16.16 fixed point, so 0x10000 plays one frame a tick.
    EXPECT_EQ(instance.speed, 0x10000);
    EXPECT_EQ(instance.overrideAt, 0xffff);
}

TEST_F(EffectsTest, IdsCountUpFromOneAndWrapThroughTheNegativeRange) {
    EXPECT_EQ(world().spawn(0, 0), 1);
    EXPECT_EQ(world().spawn(0, 99), 0);  // a failed spawn uses no id
    EXPECT_EQ(world().spawn(0, 1), 2);
    world().lastId = INT32_MAX;
    EXPECT_EQ(world().spawn(0, 0), INT32_MIN);  // computed unsigned
    // From -2 the next id is -1 and the one after would be 0. That value is what a failed spawn
    // returns, so no live instance may carry it and the count goes on to 1.
    world().lastId = -2;
    EXPECT_EQ(world().spawn(0, 0), -1);
    EXPECT_EQ(world().spawn(0, 0), 1);  // 0 is skipped
    EXPECT_EQ(world().lastId, 1);
}

TEST_F(EffectsTest, SpawnFailsWithoutTablesRowsOrAKnownEffect) {
    test::ExiDesc desc = test::exiQuadEffectDesc();
    // The second field is the number of rows. The effect's number is valid, and the spawn fails
    // only because there is nothing to build nodes from.
    desc.effects.push_back({30, 0, 0, 0, 0});  // effect 3 has no rows
    install(desc);
    struct Case {
        const char* name;
        int32_t effect;
    } cases[] = {{"negative", -1}, {"past the table", 4}, {"no rows", 3}};
    for (const Case& c : cases) EXPECT_EQ(world().spawn(0, c.effect), 0) << c.name;
    world().unload();
    EXPECT_EQ(world().spawn(0, 0), 0) << "unloaded";
    EXPECT_EQ(world().liveCount(), 0);
    // None of the failed spawns moved the id counter, so the next instance would still get id 1.
    EXPECT_EQ(world().lastId, 0);
}

TEST_F(EffectsTest, InstancePoolHolds204AndPoolsTakeTheirFirstSlotFirst) {
    int32_t first = world().spawn(0, 0);
    EXPECT_EQ(world().findInstance(first) - world().instances.data(), 0);
    EXPECT_EQ(world().findInstance(first)->roots, 0);  // node slot 0 first
    // The count starts at 1 because the first instance already holds a slot.
    for (int i = 1; i < kEffectInstanceCount; ++i) ASSERT_NE(world().spawn(0, 0), 0) << i;
    // The tail is kept to show that a spawn refused by the full pool leaves the live list as it
    // was.
    const int32_t lastLive = world().liveTail;
    EXPECT_EQ(world().spawn(0, 0), 0);
    EXPECT_EQ(world().liveCount(), kEffectInstanceCount);
    EXPECT_EQ(world().liveTail, lastLive);
    // A released slot is the next one taken.
    world().kill(first);
    const int32_t again = world().spawn(0, 0);
    EXPECT_EQ(world().findInstance(again) - world().instances.data(), 0);
    EXPECT_EQ(world().findInstance(again)->roots, 0);
    EXPECT_EQ(world().liveTail, 0);  // appended at the tail
}

TEST_F(EffectsTest, RowsOfOneDrawStateBecomeGroupsAndNodesThatDoNotFitAreLeftOut) {
    test::ExiDesc desc = test::exiQuadEffectDesc();
    desc.emitters.push_back(desc.emitters[0]);  // emitter 1: the same particle object
    // Each row is target, start and length, and bit 0x8000 of the target marks an emitter. Rows 0
    // and 1 name object 0 and make one group; rows 2 and 3 name emitters of the same particle
    // object and make another. Row 4 stands alone. Row 5 names object 0 again but gets its own
    // node, since only neighbouring rows are joined. That leaves four roots.
    desc.sequences = {{0, 0, 60}, {0, 5, 10}, {0x8000, 0, 30}, {0x8000 | 1, 0, 30}, {1, 0, 20}, {0, 0, 60}};
    desc.effects = {{60, 6, 0, 0, 0}};
    install(desc);
    const int32_t id = world().spawn(0, 0);
    const std::vector<int32_t> top = roots(id);
    ASSERT_EQ(top.size(), 4u);
    // A group has no target, start or end of its own: the times of its rows stay on its children,
    // and a node's end is its start plus its length.
    struct Expect {
        int32_t type, target, children;
        float start, end;
    } expect[] = {{kEffectNodeGroup, -1, 2, 0, 0},
                  {kEffectNodeGroup, -1, 2, 0, 0},
                  {kEffectNodeObject, 1, 0, 0, 20},
                  {kEffectNodeObject, 0, 0, 0, 60}};
    for (size_t i = 0; i < top.size(); ++i) {
        const EffectNode& n = node(top[i]);
        EXPECT_EQ(n.type, expect[i].type) << i;
        EXPECT_EQ(n.target, expect[i].target) << i;
        EXPECT_EQ(n.childCount, expect[i].children) << i;
        EXPECT_EQ(n.start, expect[i].start) << i;
        EXPECT_EQ(n.end, expect[i].end) << i;
    }
    // The second row starts at 5 and lasts 10 frames, so its child ends at 15.
    const EffectNode& second = node(node(top[0]).lastChild);
    EXPECT_EQ(second.start, 5.0f);
    EXPECT_EQ(second.end, 15.0f);
    EXPECT_EQ(node(node(top[1]).firstChild).type, kEffectNodeEmitter);
    EXPECT_EQ(node(node(top[1]).lastChild).target, 1);
    EXPECT_EQ(world().length(id), 60);
    // Two groups, their four children and two single nodes make eight nodes for each instance of
    // this effect.
    EXPECT_EQ(world().freeNodeCount(), kEffectNodeCount - 8);

    // 63 more instances leave 0 nodes: the next instance lives without any.
    for (int i = 0; i < 63; ++i) world().spawn(0, 0);
    EXPECT_EQ(world().freeNodeCount(), 0);
    const int32_t bare = world().spawn(0, 0);
    ASSERT_NE(bare, 0);
    // A length of -1 is also what an unknown id gives, so it does not prove that the instance is
    // gone.
    EXPECT_EQ(world().length(bare), -1);
    world().kill(id);
    EXPECT_EQ(world().freeNodeCount(), 8);
}

TEST_F(EffectsTest, LengthOfAGroupAloneIsZero) {
    test::ExiDesc desc = test::exiQuadEffectDesc();
    // The children end at 60 and at 10 + 70 = 80, and the effect itself at 90, yet the length is
    // 0: it is read from the root nodes, and a group's own end stays 0.
    desc.sequences = {{0, 0, 60}, {0, 10, 70}};
    desc.effects = {{90, 2, 0, 0, 0}};
    install(desc);
    EXPECT_EQ(world().length(world().spawn(0, 0)), 0);
}

TEST_F(EffectsTest, LoopOverrideFrameAndSpeed) {
    const int32_t id = world().spawn(0, 1);
    // The arguments are repeat, at and to. An at of 0x8000 stands for the effect's end frame, and
    // a negative to is raised to 0.
    ASSERT_TRUE(world().setLoop(id, 3, 0x8000, -5));
    const EffectInstance& instance = *world().findInstance(id);
    EXPECT_EQ(instance.overrideOn, 1);
    EXPECT_EQ(instance.overrideAt, 40);  // the effect's end frame
    EXPECT_EQ(instance.overrideTo, 0);
    EXPECT_EQ(instance.overrideRepeat, 3);
    ASSERT_TRUE(world().setLoop(id, -1, 12, 7));
    EXPECT_EQ(instance.overrideAt, 12);
    EXPECT_EQ(instance.overrideTo, 7);
    EXPECT_EQ(instance.overrideRepeat, -1);
    ASSERT_TRUE(world().setFrame(id, 25));
    EXPECT_EQ(instance.frame, 25);
    // Both frames take the new value, so the instance does not appear to have played from 0 to 25.
    EXPECT_EQ(instance.prevFrame, 25);
    world().setSpeed(id, 0x8000);
    EXPECT_EQ(instance.speed, 0x8000);
}

TEST_F(EffectsTest, PoseRotationScaleAndMatrixKeepWhatTheyShould) {
    const Vec3 position{5, 6, 7};
    const int32_t id = world().spawn(0, 0, &position);
    const EffectInstance& instance = *world().findInstance(id);
    world().setScale(id, 2, 2, 2, 9);
    EXPECT_EQ(instance.placement[0], 2.0f);
    EXPECT_EQ(instance.placement[13], 6.15f);  // position kept
    EXPECT_EQ(instance.scale[3], 9.0f);
    // Rotations add up in degrees, 45 + 45 = 90, and the placement is rebuilt with the scale of 2
    // still in it.
    world().addRotation(id, {0, 45, 0});
    world().addRotation(id, {0, 45, 0});
    EXPECT_EQ(instance.rotation.y, 90.0f);
    EXPECT_NEAR(instance.placement[2], -2.0f, 1e-3);
    EXPECT_EQ(instance.placement[12], 5.0f);
    // A pose replaces position and rotation but keeps the scale. The lift is added to the new
    // height, 1 + 0.15, and does not pile up over repeated calls.
    world().setPose(id, {1, 1, 1}, {0, 0, 0});
    EXPECT_EQ(instance.placement[0], 2.0f);
    EXPECT_EQ(instance.placement[13], 1.15f);
    world().setPosition(id, {0, 0, 0});
    EXPECT_EQ(instance.placement[0], 2.0f);
    EXPECT_EQ(instance.placement[13], 0.15f);
    alchemy::Mat4 m = alchemy::kMat4Identity;
    m[12] = 40.0f;
    // The matrix is taken as it is, without the lift. The placement and the scale field then
    // disagree, 1 against 2.
    world().setMatrix(id, m);
    EXPECT_EQ(instance.placement[12], 40.0f);
    EXPECT_EQ(instance.placement[0], 1.0f);
    EXPECT_EQ(instance.scale[0], 2.0f);  // fields unchanged
    world().setForwardOffset(id, 12.5f);
    EXPECT_EQ(instance.forwardOffset, 12.5f);
    world().setInstanceFlag(id, true);
    EXPECT_EQ(instance.flagWord, 1u);
    world().setInstanceFlag(id, false);
    EXPECT_EQ(instance.flagWord, 0u);
}

TEST_F(EffectsTest, OperationsOnIdZeroOrAReleasedIdDoNothing) {
    const int32_t kept = world().spawn(0, 0);
    const int32_t gone = world().spawn(0, 0);
    world().kill(gone);
    // Id 0 is tried as well because a caller may pass on the result of a failed spawn.
    for (int32_t id : {0, gone}) {
        EXPECT_FALSE(world().setFrame(id, 5));
        EXPECT_FALSE(world().setLoop(id, 1, 1, 1));
        EXPECT_EQ(world().findInstance(id), nullptr);
        EXPECT_EQ(world().length(id), -1);
        Vec3 out{7, 7, 7};
        world().instancePosition(id, out);
        EXPECT_EQ(out.x, 7.0f);
        world().stop(id);
        world().setPosition(id, {1, 1, 1});
        world().kill(id);
    }
    EXPECT_EQ(world().liveCount(), 1);
    EXPECT_EQ(world().findInstance(kept)->frame, 0);
}

TEST_F(EffectsTest, StopThenPurgeReleasesAlsoWhileParticlesLive) {
    const int32_t stopped = world().spawn(0, 2);
    const int32_t running = world().spawn(0, 0);
    // The emitter needs some ticks before it has particles; without live ones the step after the
    // stop could not show that they keep the instance alive.
    for (int i = 0; i < 3; ++i) world().stepAll(effectsTestCamera(), nullptr, nullptr);
    ASSERT_GT(world().findInstance(stopped)->liveParticles, 0);
    world().stop(stopped);
    const EffectInstance& s = *world().findInstance(stopped);
    EXPECT_EQ(s.frame, kEffectStoppedFrame);
    EXPECT_EQ(s.overrideAt, 30);
    EXPECT_EQ(s.overrideTo, 0);
    EXPECT_EQ(s.overrideRepeat, 0);
    world().stepAll(effectsTestCamera(), nullptr, nullptr);
    ASSERT_NE(world().findInstance(stopped), nullptr);  // lives on with its particles
    // Unlike a step, the purge does not wait for the particles, and it passes over the instance
    // that was not stopped.
    world().purgeStopped();
    EXPECT_EQ(world().findInstance(stopped), nullptr);
    EXPECT_NE(world().findInstance(running), nullptr);
    world().killAll();
    EXPECT_EQ(world().liveCount(), 0);
    EXPECT_EQ(world().freeNodeCount(), kEffectNodeCount);
    EXPECT_EQ(world().liveHead, kEffectNone);
}

// Loading from the assets folder beside the test program.
class EffectsLoad : public EffectsTest {
protected:
    std::filesystem::path path() const { return assetsDir() / "DATA" / "EXI" / "ZM.EXI"; }
    void write(const test::Bytes& bytes) {
        std::filesystem::create_directories(path().parent_path());
        test::writeFile(path(), std::string(bytes.begin(), bytes.end()));
    }
    void TearDown() override {
        // The error code overload keeps a file that was never written from throwing. The archive
        // is removed so that it cannot reach a later test.
        std::error_code ec;
        std::filesystem::remove(path(), ec);
        EffectsTest::TearDown();
    }
};

TEST_F(EffectsLoad, MissingBadAndGoodArchives) {
    std::error_code ec;
    std::filesystem::remove(path(), ec);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(effectsLoad(world()));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("effects: cannot open " + path().string()), std::string::npos) << log;

    write(test::Bytes{'F', 'O', 'R', 'M'});
    testing::internal::CaptureStderr();
    EXPECT_TRUE(effectsLoad(world()));  // found: the start-up line is for a missing file only
    log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("effects: ZM.EXI parse failed: not a FORM/EXIF file"), std::string::npos) << log;
    // A true result tells only that the file was found; whether effects can be spawned shows in
    // the loaded flag.
    EXPECT_FALSE(world().loaded);
    EXPECT_EQ(world().spawn(0, 0), 0);

    // A good archive loads into the same world after the failed parse, with no reset in between.
    write(test::writeExi(test::exiQuadEffectDesc()));
    testing::internal::CaptureStderr();
    EXPECT_TRUE(effectsLoad(world()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(world().records.effects.size(), 3u);
    EXPECT_NE(world().spawn(0, 1), 0);
}

TEST_F(EffectsLoad, InstallingAgainKillsTheLiveInstances) {
    world().spawn(0, 0);
    world().spawn(0, 1);
    // Nodes name their objects and emitters by index into the installed tables, so instances built
    // from the old tables must not outlive them.
    EXPECT_TRUE(world().install(test::writeExi(test::exiQuadEffectDesc())));
    EXPECT_EQ(world().liveCount(), 0);
    EXPECT_EQ(world().freeNodeCount(), kEffectNodeCount);
}

// Rows naming records of a non-zero kind share a draw state only as two emitters
// of one particle object or twice the same object: an object and an emitter of
// the same kind, or two different objects, do not.
TEST_F(EffectsTest, RowsOfANonZeroKindShareOnlyTheSameObjectOrParticleObject) {
    test::ExiDesc desc = test::exiQuadEffectDesc();
    desc.objects[0].kind = 1;
    desc.objects.push_back(desc.objects[0]);  // object 1 of the same kind
    desc.sequences = {{0, 0, 60}, {0, 0, 60}, {1, 0, 20}, {0x8000, 0, 30}, {0, 0, 60}};
    desc.effects = {{60, 5, 0, 0, 0}};
    install(desc);
    const std::vector<int32_t> top = roots(world().spawn(0, 0));
    ASSERT_EQ(top.size(), 4u);
    // Only the first two rows, naming the same object side by side, form a group. The last row
    // names that object too, but other rows lie between.
    const int32_t children[] = {2, 0, 0, 0};
    for (size_t i = 0; i < top.size(); ++i) EXPECT_EQ(node(top[i]).childCount, children[i]) << i;
}

}  // namespace
}  // namespace zimbrel::game
