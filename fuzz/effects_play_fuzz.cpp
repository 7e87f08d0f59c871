// Effect playback over a ZM.EXI of arbitrary bytes: a few of its effects started
// at a place (turned, scaled, one looping, one fast, one stopped early), stepped
// for two seconds of ticks with each tick's draw list replayed through a sink
// that checks every vertex run; never a fault, and every instance gone after
// killAll.
#include <cstdint>

#include "fuzz_check.h"
#include "game/effects/effects_world.h"

namespace {

using namespace zimbrel;
using game::EffectsWorld;

constexpr int kEffectTicks = 60;
constexpr int32_t kMaxEffects = 6;

struct CheckingSink final : game::ExiBatchSink {
    void beginBatch(const game::ExiBatchState&) override {}
    void drawVertices(const game::ExiBatchState& state, const game::EffectVertex* vertices, int32_t count) override {
        FUZZ_CHECK(vertices != nullptr && count > 0 && count <= game::kEffectVertexBudget);
        std::uint16_t indices[15360];
        const int32_t n = game::exiBatchIndices(state, count, indices);
        FUZZ_CHECK(n >= 0 && n <= 15360);
        for (int32_t i = 0; i < n; ++i) FUZZ_CHECK(indices[i] < count);
    }
};

game::CameraMatrices camera() {
    game::CameraMatrices c;
    c.view[14] = -500.0f;
    c.fadeNear = 5000.0f;
    c.fadeFar = 10000.0f;
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static EffectsWorld& world = *new EffectsWorld();  // too large for the stack, never freed
    if (!world.install(data::DataSpan(data, size))) return 0;
    const int32_t effects = static_cast<int32_t>(world.records.effects.size());
    const alchemy::Vec3 at{100.0f, 0.0f, -50.0f};
    const alchemy::Vec3 turn{0.0f, 90.0f, 30.0f};
    const alchemy::Vec3 scale{2.0f, 0.5f, 1.0f};
    int32_t ids[kMaxEffects] = {};
    for (int32_t i = 0; i < kMaxEffects && i < effects; ++i) {
        const int32_t effect = i % 2 == 0 ? i / 2 : effects - 1 - i / 2;
        ids[i] = world.spawn(i == 3 ? -20.0f : 0.0f, effect, &at, i % 2 ? &turn : nullptr, i == 2 ? &scale : nullptr);
    }
    world.setLoop(ids[0], -1, 0x8000, 0);
    world.setSpeed(ids[1], 0x30000);
    world.setLoop(ids[2], 2, 3, -1);

    const game::CameraMatrices cam = camera();
    game::EffectViewParams params;
    params.view = cam.view;
    params.clip = cam.projection;
    params.fadeNear = cam.fadeNear;
    params.fadeFar = cam.fadeFar;
    CheckingSink sink;
    for (int t = 0; t < kEffectTicks; ++t) {
        if (t == 10) world.stop(ids[4]);
        if (t == 20) world.setFrame(ids[5], 1000);
        world.batchList.clear();
        world.stepAll(cam, nullptr, &world.batchList);
        world.replay(params, world.batchList, sink);
        FUZZ_CHECK(world.liveCount() <= game::kEffectInstanceCount);
    }
    world.killAll();
    FUZZ_CHECK(world.liveCount() == 0);
    FUZZ_CHECK(world.freeNodeCount() == game::kEffectNodeCount);
    world.unload();
    return 0;
}
