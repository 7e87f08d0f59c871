// Stepping instances tick by tick (frames, speeds, loop rows, pause, stop),
// particle emission and ageing, the batch list the update records and its
// replay, the vertex budget and the effects log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "alchemy/table_trig.h"
#include "effects_fixture.h"
#include "test_process.h"

namespace zimbrel::game {
namespace {

using alchemy::Mat4;

// What a sink was handed, in order.
struct RecordingSink : ExiBatchSink {
    struct Call {
        bool draw;
        int32_t object;
        int32_t count;
        std::vector<EffectVertex> vertices;
    };
    std::vector<Call> calls;
    void beginBatch(const ExiBatchState& state) override { calls.push_back({false, state.objectIndex, 0, {}}); }
    void drawVertices(const ExiBatchState& state, const EffectVertex* v, int32_t count) override {
        calls.push_back({true, state.objectIndex, count, std::vector<EffectVertex>(v, v + count)});
    }
};

class EffectsStep : public EffectsTest {
protected:
    void step(int ticks = 1) {
        for (int i = 0; i < ticks; ++i) world().stepAll(effectsTestCamera(), nullptr, nullptr);
    }
    int32_t frameOf(int32_t id) { return world().findInstance(id)->frame; }
    // Particles of the emitter of effect 2 (its only node).
    int32_t particles(int32_t id) { return node(world().findInstance(id)->roots).childCount; }
    void setEmitterRate(float rate) {
        test::ExiDesc desc = test::exiQuadEffectDesc();
        desc.keys.push_back({rate, 0});
        desc.emitters[0].tracks[15] = test::exiConstantTrack(2);
        install(desc);
    }
};

// The generator the effects draw from, written out independently.
uint32_t nextRandom(uint32_t x) { return x * 1566083941u + 1u; }

TEST_F(EffectsStep, RandomDrawsFollowTheirOwnGenerator) {
    EXPECT_EQ(world().random, 0xbadfaceu);
    uint32_t x = 0xbadface;
    for (int i = 0; i < 1000; ++i) {
        x = nextRandom(x);
        ASSERT_EQ(world().randomDraw(), static_cast<float>(x & 0xffff) / 65536.0f) << i;
    }
    EXPECT_EQ(world().random, x);
}

TEST_F(EffectsStep, LoopRowJumpsBackTwiceThenRunsOnAndTheInstanceEndsPastItsEnd) {
    const int32_t id = world().spawn(0, 0);  // loop row at 30, to 10, repeat 2; end 60
    std::vector<int32_t> frames;
    while (world().findInstance(id) != nullptr && frames.size() < 200) {
        step();
        if (world().findInstance(id)) frames.push_back(frameOf(id));
    }
    std::vector<int32_t> expected;
    for (int f = 1; f <= 29; ++f) expected.push_back(f);
    for (int pass = 0; pass < 2; ++pass)
        for (int f = 10; f <= 29; ++f) expected.push_back(f);
    for (int f = 30; f <= 60; ++f) expected.push_back(f);
    EXPECT_EQ(frames, expected);  // frame 30 shows only the third time; 61 ends it
}

TEST_F(EffectsStep, LoopRowsAsATable) {
    // The effect's rows follow a row of another effect (at 3, back to 0,
    // forever), so a row read from the wrong place shows.
    struct Case {
        const char* name;
        std::vector<std::array<uint32_t, 2>> rows;  // at | to << 16, repeat
        int32_t setFrame;                           // -1: none
        int ticks;
        int32_t frame, loopRow, loopCount;
    } cases[] = {
        {"forward jump moves on at once", {{(40u << 16) | 10u, 1u}}, -1, 10, 40, 1, 0},
        {"forever stays on its row", {{(5u << 16) | 10u, 0xffffu}}, -1, 30, 5, 0, 5},
        {"repeat 0 never jumps", {{(5u << 16) | 10u, 0u}}, -1, 12, 12, 1, 0},
        {"a frame set on the row's frame does not fire it", {{(0u << 16) | 10u, 1u}}, 10, 1, 11, 0, 0},
        {"a frame set just before it fires it", {{(0u << 16) | 10u, 1u}}, 9, 1, 0, 0, 1},
        {"a row back to its own frame moves on at once", {{(10u << 16) | 10u, 2u}}, -1, 12, 12, 1, 0},
        {"the second row applies after the first",
         {{(40u << 16) | 10u, 1u}, {(5u << 16) | 45u, 0xffffu}},
         -1,
         16,
         6,
         1,
         1},
    };
    for (const Case& c : cases) {
        test::ExiDesc desc = test::exiQuadEffectDesc();
        desc.loopRows = {{3u, 0xffffu}};
        desc.loopRows.insert(desc.loopRows.end(), c.rows.begin(), c.rows.end());
        desc.effects[0].firstLoopRow = 1;
        desc.effects[0].loopRowCount = static_cast<int32_t>(c.rows.size());
        install(desc);
        const int32_t id = world().spawn(0, 0);
        if (c.setFrame >= 0) world().setFrame(id, c.setFrame);
        step(c.ticks);
        const EffectInstance& instance = *world().findInstance(id);
        EXPECT_EQ(instance.frame, c.frame) << c.name;
        EXPECT_EQ(instance.loopRow, c.loopRow) << c.name;
        EXPECT_EQ(instance.loopCount, c.loopCount) << c.name;
    }
}

TEST_F(EffectsStep, OverrideReplacesTheFirstLoopRow) {
    const int32_t id = world().spawn(0, 0);
    world().setLoop(id, -1, 5, 0);  // forever between 0 and 4
    step(23);
    EXPECT_EQ(frameOf(id), 3);
    world().setLoop(id, 0, 0x8000, 0);  // let it run out
    step(100);
    EXPECT_EQ(world().findInstance(id), nullptr);
}

TEST_F(EffectsStep, SpeedsAdvanceInSixteenSixteenFixedPoint) {
    struct Case {
        int32_t speed;
        std::vector<int32_t> frames;
    } cases[] = {{0x8000, {0, 1, 1, 2, 2, 3}}, {0x18000, {1, 3, 4, 6, 7, 9}}, {0, {0, 0, 0, 0, 0, 0}}};
    for (const Case& c : cases) {
        const int32_t id = world().spawn(0, 0);
        world().setSpeed(id, c.speed);
        std::vector<int32_t> frames;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            step();
            frames.push_back(frameOf(id));
        }
        EXPECT_EQ(frames, c.frames) << c.speed;
        world().kill(id);
    }
}

TEST_F(EffectsStep, EmitterAtHalfAParticleATickEmitsEverySecondTick) {
    setEmitterRate(0.5f);
    const int32_t id = world().spawn(0, 2);
    std::vector<int32_t> counts;
    for (int i = 0; i < 6; ++i) {
        step();
        counts.push_back(particles(id));
    }
    EXPECT_EQ(counts, (std::vector<int32_t>{0, 1, 1, 2, 2, 3}));
    // Each particle is the quad object 1 living 10 frames, aged one frame a tick.
    const EffectNode& first = node(node(world().findInstance(id)->roots).firstChild);
    EXPECT_EQ(first.type, kEffectNodeObject);
    EXPECT_EQ(first.target, 1);
    EXPECT_EQ(first.end, 10.0f);
    EXPECT_EQ(first.step, 1.0f);
    EXPECT_EQ(first.time, 5.0f);
}

TEST_F(EffectsStep, LeftoverEmissionEmitsOneMoreWithItsProbability) {
    setEmitterRate(0.3f);
    // Tick 4 brings the emission to 1.2: one particle, then 0.2 against the
    // sixth draw of that tick (rate draw; scale, direction, tilt and life of
    // the first particle; the leftover's draw).
    auto sixthDraw = [](uint32_t seed) {
        for (int i = 0; i < 6; ++i) seed = nextRandom(seed);
        return static_cast<float>(seed & 0xffff) / 65536.0f;
    };
    for (bool below : {true, false}) {
        uint32_t seed = 1;
        while ((sixthDraw(seed) < 0.2f) != below) ++seed;
        const int32_t id = world().spawn(0, 2);
        step(3);
        EXPECT_EQ(particles(id), 0);
        world().random = seed;
        step();
        EXPECT_EQ(particles(id), below ? 2 : 1) << seed;
        EXPECT_NEAR(node(world().findInstance(id)->roots).emission, 0.2f, 1e-5);
        world().kill(id);
    }
    // A leftover equal to its draw emits nothing more: rate 1.5 leaves 0.5
    // against the sixth draw of the first tick, here exactly 0.5.
    setEmitterRate(1.5f);
    uint32_t seed = 1;
    while (sixthDraw(seed) != 0.5f) ++seed;
    const int32_t id = world().spawn(0, 2);
    world().random = seed;
    step();
    EXPECT_EQ(particles(id), 1) << seed;
}

TEST_F(EffectsStep, PauseHoldsFramesAndParticlesAndStopLetsParticlesAgeOut) {
    setEmitterRate(1.0f);
    const int32_t id = world().spawn(0, 2);
    step(3);
    ASSERT_EQ(particles(id), 3);
    const float age = node(node(world().findInstance(id)->roots).firstChild).time;
    world().setPaused(true);
    step(5);
    EXPECT_EQ(frameOf(id), 3);
    EXPECT_EQ(particles(id), 3);
    EXPECT_EQ(node(node(world().findInstance(id)->roots).firstChild).time, age);
    world().setPaused(false);

    world().stop(id);
    int ticks = 0;
    while (world().findInstance(id) != nullptr && ticks < 50) {
        const int32_t before = particles(id);
        step();
        ++ticks;
        if (world().findInstance(id) != nullptr) {
            EXPECT_LE(particles(id), before);  // none emitted at frame 9999
        }
    }
    EXPECT_EQ(world().findInstance(id), nullptr);
    EXPECT_GT(ticks, 5);  // the particles aged out first
    EXPECT_EQ(world().freeNodeCount(), kEffectNodeCount);
}

TEST_F(EffectsStep, BatchListSendsADrawStateOnlyWhenTheObjectChanges) {
    world().spawn(0, 0);
    world().spawn(0, 0);
    const int32_t both = world().spawn(0, 1);
    EffectBatchList list;
    world().stepAll(effectsTestCamera(), nullptr, &list);
    struct Expect {
        EffectBatchKind kind;
        int32_t object, items;
    };
    auto check = [&](const std::vector<Expect>& expected) {
        ASSERT_EQ(list.batches.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(list.batches[i].kind, expected[i].kind) << i;
            EXPECT_EQ(list.batches[i].state.objectIndex, expected[i].object) << i;
            EXPECT_EQ(list.batches[i].itemCount, expected[i].items) << i;
        }
    };
    // The emitter has no particles yet when the first tick records.
    check({{EffectBatchKind::StateChange, 0, 0},
           {EffectBatchKind::VertexRun, 0, 1},
           {EffectBatchKind::VertexRun, 0, 1},
           {EffectBatchKind::VertexRun, 0, 1}});
    list.clear();
    world().stepAll(effectsTestCamera(), nullptr, &list);
    check({{EffectBatchKind::StateChange, 0, 0},
           {EffectBatchKind::VertexRun, 0, 1},
           {EffectBatchKind::VertexRun, 0, 1},
           {EffectBatchKind::VertexRun, 0, 1},
           {EffectBatchKind::StateChange, 1, 0},
           {EffectBatchKind::VertexRun, 1, 1}});
    const ExiBatchState& quad = list.batches[0].state;
    EXPECT_TRUE(quad.depthTest);
    EXPECT_TRUE(quad.depthWrite);
    EXPECT_FALSE(quad.triangleList);
    EXPECT_EQ(quad.vertexCount, 4);
    EXPECT_EQ(quad.uMax, 64);
    // The particle stands where it was born: no placement recorded with it.
    EXPECT_FALSE(list.items.back().hasPlacement);
    EXPECT_TRUE(list.items.front().hasPlacement);
    (void)both;
}

TEST_F(EffectsStep, FadedObjectsAreRecordedButFillNoVertices) {
    const alchemy::Vec3 near{0, 0, -100}, far{0, 0, -9000};
    world().spawn(0, 0, &far);
    world().spawn(0, 0, &near);
    EffectBatchList list;
    RecordingSink sink;
    world().stepAll(effectsTestCamera(), &sink, &list);
    EXPECT_EQ(list.items.size(), 2u);
    ASSERT_EQ(sink.calls.size(), 2u);  // the state, then only the near run draws
    EXPECT_TRUE(sink.calls[1].draw);
    EXPECT_EQ(sink.calls[1].count, 4);
    EXPECT_EQ(sink.calls[1].vertices[0].z, -100.0f);
}

TEST_F(EffectsStep, WalkFillsAtMost5120Vertices) {
    test::ExiDesc desc = test::exiQuadEffectDesc();
    desc.vertices.resize(40, {1, 1, 1, 128});
    desc.objects[0].vertexCount = 40;
    desc.objects[0].vertexRefs = {0, 0, 0, 0};
    desc.objects[0].primitive = 1;
    install(desc);
    for (int i = 0; i < 130; ++i) world().spawn(0, 0);
    EffectBatchList list;
    RecordingSink sink;
    world().stepAll(effectsTestCamera(), &sink, &list);
    EXPECT_EQ(list.items.size(), 128u);                    // 128 x 40 = 5120
    EXPECT_TRUE(list.batches.front().state.triangleList);  // primitive 1
    int32_t drawn = 0;
    for (const RecordingSink::Call& c : sink.calls) drawn += c.count;
    EXPECT_EQ(drawn, 5120);

    RecordingSink replayed;
    world().replay(EffectViewParams{{}, {}, 0, 0, 512, 448, 5000, 10000}, list, replayed);
    drawn = 0;
    for (const RecordingSink::Call& c : replayed.calls) drawn += c.count;
    EXPECT_EQ(drawn, 5120);

    // A list holding more than the budget (two items more): the replay stops at 5120.
    EffectBatch& run = list.batches.back();
    ASSERT_EQ(static_cast<size_t>(run.firstItem + run.itemCount), list.items.size());
    for (int i = 0; i < 2; ++i) {
        list.items.push_back(list.items.back());
        run.itemCount += 1;
    }
    RecordingSink over;
    world().replay(EffectViewParams{{}, {}, 0, 0, 512, 448, 5000, 10000}, list, over);
    drawn = 0;
    for (const RecordingSink::Call& c : over.calls) drawn += c.count;
    EXPECT_EQ(drawn, 5120);

    // Particles at the exact fill: an object of 5116 vertices leaves room for one
    // particle of 4, which is drawn; the emitter's second particle is not.
    world().killAll();
    test::ExiDesc big = test::exiQuadEffectDesc();
    big.objects[0].vertexCount = 5116;
    big.objects[0].vertexRefs = {16, 16, 16, 16};
    big.objects[0].primitive = 1;
    big.vertices.resize(16 + 5116, {1, 1, 1, 128});
    install(big);
    const int32_t id = world().spawn(0, 1);  // the object, then the emitter of one particle a tick
    step(2);
    ASSERT_EQ(node(roots(id)[1]).childCount, 2);
    EffectBatchList full;
    RecordingSink fullSink;
    world().stepAll(effectsTestCamera(), &fullSink, &full);
    EXPECT_EQ(full.items.size(), 2u);
    drawn = 0;
    for (const RecordingSink::Call& c : fullSink.calls) drawn += c.count;
    EXPECT_EQ(drawn, 5120);
}

TEST_F(EffectsStep, AGroupOfObjectsDrawsItsActiveChildrenInOneRun) {
    // Three rows naming the same object (of kind 0) make one group; the second
    // row stands 50 to the right, the third starts at frame 2.
    test::ExiDesc desc = test::exiQuadEffectDesc();
    desc.sequences = {{0, 0, 60}, {0, 0, 60}, {0, 2, 60}};
    desc.sequences[1].placement[12] = 50.0f;
    desc.effects = {{60, 3, 0, 0, 0}};
    install(desc);
    const alchemy::Vec3 at{0, 0, -100};
    const int32_t id = world().spawn(0, 0, &at);
    ASSERT_EQ(roots(id).size(), 1u);
    for (const int32_t items : {2, 2, 3}) {
        EffectBatchList list;
        RecordingSink sink;
        world().stepAll(effectsTestCamera(), &sink, &list);
        ASSERT_EQ(list.batches.size(), 2u) << items;
        EXPECT_EQ(list.batches[0].kind, EffectBatchKind::StateChange);
        EXPECT_EQ(list.batches[1].kind, EffectBatchKind::VertexRun);
        EXPECT_EQ(list.batches[1].itemCount, items);
        ASSERT_EQ(sink.calls.size(), 2u) << items;
        ASSERT_EQ(sink.calls[1].count, 4 * items);
        EXPECT_EQ(sink.calls[1].vertices[0].x, -10.0f);
        EXPECT_EQ(sink.calls[1].vertices[4].x, 40.0f);
    }

    // Two rows naming emitters of the same particle object: one group, whose
    // particles (one a tick from each) are drawn in one run from the second tick.
    world().killAll();
    desc = test::exiQuadEffectDesc();
    desc.emitters.push_back(desc.emitters[0]);
    desc.sequences = {{0x8000, 0, 30}, {0x8001, 0, 30}};
    desc.effects = {{30, 2, 0, 0, 0}};
    install(desc);
    const int32_t emitters = world().spawn(0, 0, &at);
    ASSERT_EQ(roots(emitters).size(), 1u);
    for (const int32_t items : {0, 2, 4}) {
        EffectBatchList list;
        RecordingSink sink;
        world().stepAll(effectsTestCamera(), &sink, &list);
        ASSERT_EQ(list.batches.size(), items > 0 ? 2u : 1u) << items;
        EXPECT_EQ(list.batches[0].state.objectIndex, 1);
        EXPECT_EQ(world().findInstance(emitters)->liveParticles, items + 2);  // one more from each
        if (items == 0) continue;
        EXPECT_EQ(list.batches[1].itemCount, items);
        ASSERT_EQ(sink.calls.size(), 2u) << items;
        EXPECT_EQ(sink.calls[1].count, 4 * items);
    }
}

TEST_F(EffectsStep, NodesTakeTheirLocalTimeOnlyWhileActive) {
    // time = (frame + 1 - start) x rate, set on each tick whose frame is within
    // start..start + length; the last such frame decides.
    struct Case {
        uint16_t start, length;
        float rate;
        int ticks;
        float time;
    } cases[] = {
        {1, 30, 2.0f, 3, 4.0f},  // frames 1 and 2 active
        {0, 30, 0.5f, 4, 2.0f},  // frames 0 to 3
        {0, 2, 1.0f, 6, 3.0f},   // frame 2 is the last active
        {3, 30, 1.0f, 3, 0.0f},  // not yet active
    };
    for (const Case& c : cases) {
        test::ExiDesc desc = test::exiQuadEffectDesc();
        desc.sequences[0] = {0, c.start, c.length, c.rate};
        install(desc);
        const int32_t id = world().spawn(0, 0);
        step(c.ticks);
        EXPECT_EQ(node(roots(id)[0]).time, c.time) << c.start << " " << c.rate << " " << c.ticks;
    }
}

TEST_F(EffectsStep, WholeEmissionsBearThatManyParticlesAndMakeOnlyTheirDraws) {
    // A whole emission of k: the rate's draw, then four for each particle
    // (scale jitter, direction, tilt, life) and no leftover draw.
    for (const int k : {1, 2, 3}) {
        setEmitterRate(static_cast<float>(k));
        const int32_t id = world().spawn(0, 2);
        world().random = 0x1234u;
        step();
        EXPECT_EQ(particles(id), k);
        uint32_t x = 0x1234u;
        for (int i = 0; i < 1 + 4 * k; ++i) x = nextRandom(x);
        EXPECT_EQ(world().random, x) << k;
        world().kill(id);
    }
}

// A run of two items replays each at its own placement, in order, as one draw.
TEST_F(EffectsStep, ReplayBuildsEachItemOfARunAtItsOwnPlacement) {
    EffectBatchList list;
    const ExiBatchState state = world().batchState(0);
    EffectDrawItem item;
    item.node.type = kEffectNodeObject;
    item.node.target = 0;
    item.hasPlacement = true;
    for (const float x : {0.0f, 50.0f}) {
        item.placement[12] = x;
        item.placement[14] = -100.0f;
        list.items.push_back(item);
    }
    list.batches.push_back({EffectBatchKind::StateChange, state, 0, 0});
    list.batches.push_back({EffectBatchKind::VertexRun, state, 0, 2});
    RecordingSink sink;
    world().replay(EffectViewParams{{}, {}, 0, 0, 512, 448, 5000, 10000}, list, sink);
    ASSERT_EQ(sink.calls.size(), 2u);
    ASSERT_EQ(sink.calls[1].count, 8);
    EXPECT_EQ(sink.calls[1].vertices[0].x, -10.0f);
    EXPECT_EQ(sink.calls[1].vertices[4].x, 40.0f);
    EXPECT_EQ(sink.calls[1].vertices[4].z, -100.0f);
}

TEST_F(EffectsStep, ReplayRebuildsWithTheCameraOfTheDrawnFrame) {
    const alchemy::Vec3 at{0, 0, -100};
    world().spawn(50.0f, 0, &at);
    effectsUpdate(effectsTestCamera());
    ASSERT_FALSE(world().batchList.empty());
    // The frame's camera moved 10 to the right and turned 90 degrees: the
    // forward offset now pushes along world x.
    Mat4 cameraWorld;
    alchemy::mat4RotationTableDegrees(cameraWorld, {0, 90, 0});
    cameraWorld[12] = 10.0f;
    EffectViewParams params;
    alchemy::mat4InverseConsole(params.view, cameraWorld);
    params.fadeNear = 5000.0f;
    params.fadeFar = 10000.0f;
    RecordingSink sink;
    world().replay(params, world().batchList, sink);
    ASSERT_EQ(sink.calls.size(), 2u);
    EXPECT_FALSE(sink.calls[0].draw);
    const EffectVertex& v = sink.calls[1].vertices[0];
    EXPECT_NEAR(v.x, -10.0f + 50.0f * cameraWorld[8], 1e-3);
    EXPECT_NEAR(v.z, -100.0f + 50.0f * cameraWorld[10], 1e-3);
    effectsClearBatches();
    EXPECT_TRUE(world().batchList.empty());
}

TEST_F(EffectsStep, ExiLogPrintsEveryLiveInstanceOnTheFirstUpdateAndEvery30th) {
    test::setEnvironment("ZIMBREL_EXI_LOG", "1");
    gameSessionReset();
    install(test::exiQuadEffectDesc());
    const alchemy::Vec3 at{12, 20, -30};
    world().spawn(0, 0, &at);
    world().spawn(0, 2);
    CameraMatrices camera = effectsTestCamera();
    camera.view[12] = -5.0f;  // the camera stands at x = 5
    testing::internal::CaptureStderr();
    for (int i = 0; i < 31; ++i) effectsUpdate(camera);
    const std::string log = testing::internal::GetCapturedStderr();
    test::setEnvironment("ZIMBREL_EXI_LOG", std::nullopt);
    const std::string expected =
        "exi: id 1 effect 0 pos (12.0, 20.1, -30.0) time 0 camera (5, 0, 0)\n"
        "exi: id 2 effect 2 pos (0.0, 0.2, 0.0) time 0 camera (5, 0, 0)\n"
        "exi: id 1 effect 0 pos (12.0, 20.1, -30.0) time 10 camera (5, 0, 0)\n";  // 0.15f prints 0.2
    EXPECT_EQ(log.substr(0, expected.size()), expected);
    EXPECT_NE(log.find("exi: id 2 effect 2 pos (0.0, 0.2, 0.0) time 30"), std::string::npos) << log;
    EXPECT_EQ(log.find("exi:", log.find("time 30")), std::string::npos) << log;  // nothing after

    gameSessionReset();  // read again: not set, nothing logged
    install(test::exiQuadEffectDesc());
    world().spawn(0, 0);
    testing::internal::CaptureStderr();
    effectsUpdate(camera);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace zimbrel::game
