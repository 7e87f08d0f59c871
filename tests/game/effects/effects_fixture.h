// The effects tests' common start: a clean game session whose effects world
// holds an archive from the EXI writer, and a camera at the origin looking
// down -z with a fade range far beyond the test scenes.
#pragma once

#include <gtest/gtest.h>

#include "fixtures/exi_writer.h"
#include "game/app/session_control.h"
#include "game/effects/effects_world.h"

namespace zimbrel::game {

inline CameraMatrices effectsTestCamera() {
    CameraMatrices camera;
    camera.fadeNear = 5000.0f;
    camera.fadeFar = 10000.0f;
    return camera;
}

class EffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        gameSessionReset();
        install(test::exiQuadEffectDesc());
    }
    void TearDown() override { gameSessionReset(); }

    void install(const test::ExiDesc& desc) { ASSERT_TRUE(world().install(test::writeExi(desc))); }
    EffectsWorld& world() { return effectsWorld(); }
    const EffectNode& node(int32_t index) { return world().nodes[static_cast<size_t>(index)]; }
    // Top-level nodes of an instance, in order.
    std::vector<int32_t> roots(int32_t id) {
        std::vector<int32_t> out;
        for (int32_t n = world().findInstance(id)->roots; n != kEffectNone; n = node(n).next) out.push_back(n);
        return out;
    }
};

}  // namespace zimbrel::game
