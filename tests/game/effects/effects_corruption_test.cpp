// Archives that the reader accepts but whose records carry any values: every
// effect of them spawns, steps, records and replays without faults, and the
// pools come back whole.
#include <gtest/gtest.h>

#include "effects_fixture.h"

namespace zimbrel::game {
namespace {

// Stands in for the renderer at replay: it draws nothing and checks the bounds of each batch
// handed to it.
struct NullSink : ExiBatchSink {
    int64_t vertices = 0;
    void beginBatch(const ExiBatchState&) override {}
    void drawVertices(const ExiBatchState& state, const EffectVertex*, int32_t count) override {
        EXPECT_LE(count, kEffectVertexBudget);
        EXPECT_GE(state.objectIndex, 0);
        vertices += count;
    }
};

TEST_F(EffectsTest, CorruptedRecordsPlayWithoutFaultsAndReturnTheirNodes) {
    test::ExiDesc desc = test::exiQuadEffectDesc();
    desc.keys.push_back({0.5f, 5});
    desc.keys.push_back({-2.0f, 3});
    const test::Bytes clean = test::writeExi(desc);
    // The fixed seed gives the same byte changes on every run, so the variant number printed by a
    // failure is enough to find its archive again.
    uint32_t x = 12345;
    auto next = [&x] { return x = x * 1664525u + 1013904223u; };
    int played = 0;
    for (int variant = 0; variant < 3000; ++variant) {
        test::Bytes bytes = clean;
        const int changes = 1 + static_cast<int>(next() % 6);
        for (int c = 0; c < changes; ++c) {
            // Offsets run from 16 to the last byte, so the first 16 bytes stay as written. Two
            // changes may land on one offset, the later one winning.
            const size_t at = 16 + next() % (bytes.size() - 16);
            // The top byte is taken because the low bits of a generator that wraps at 2^32 repeat
            // in short cycles.
            bytes[at] = static_cast<uint8_t>(next() >> 24);
        }
        gameSessionReset();
        testing::internal::CaptureStderr();
        const bool ok = world().install(bytes);
        // Ends the capture before the skip below, as a second capture may not start while one is
        // open.
        testing::internal::GetCapturedStderr();
        if (!ok) continue;
        ++played;
        const int32_t effects = static_cast<int32_t>(world().records.effects.size());
        for (int32_t e = 0; e < effects; ++e) {
            const alchemy::Vec3 at{0, 0, -100};
            world().spawn(variant % 2 == 0 ? 20.0f : -20.0f, e, &at);
        }
        CameraMatrices camera = effectsTestCamera();
        alchemy::mat4Perspective(camera.projection, 60.0f, 4.0f / 3.0f, 10.0f, 1000.0f);
        EffectViewParams params;
        params.clip = camera.projection;
        params.fadeNear = camera.fadeNear;
        params.fadeFar = camera.fadeFar;
        NullSink sink;
        for (int tick = 0; tick < 40; ++tick) {
            effectsUpdate(camera);
            world().replay(params, world().batchList, sink);
        }
        // Effects may still be playing after 40 ticks, so they are ended before the nodes are
        // counted.
        world().killAll();
        ASSERT_EQ(world().freeNodeCount(), kEffectNodeCount) << variant;
        ASSERT_EQ(world().liveCount(), 0) << variant;
    }
    // Without this floor the test would pass even if install refused all 3000 variants.
    EXPECT_GT(played, 500) << played;  // enough of the variants get past the reader
}

}  // namespace
}  // namespace zimbrel::game
