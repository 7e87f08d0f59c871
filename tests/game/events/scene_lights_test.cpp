// The light sets as events and talks hold them: set 0 alone for the
// directional light, sets 1 to 4 handed out in order, release by index.
#include "game/events/scene_lights.h"

#include <gtest/gtest.h>

#include "alchemy/scene_render.h"
#include "game/app/session_control.h"
#include "game/chr/chr_model.h"
#include "game/render/model_lights.h"

namespace zimbrel::game {
namespace {

// The tests work on the one light table that sceneLights() returns by reference, taking sets with
// acquire, giving them back with release and writing the other fields directly. That table
// outlives a single test, so the fixture resets the session on both sides of each body and no held
// set leaks into the next. The last test follows a held set onward, through ChrModel::bindLights
// into the renderer's light records.
class SceneLightSets : public ::testing::Test {
protected:
    void SetUp() override { gameSessionReset(); }
    void TearDown() override { gameSessionReset(); }
};

TEST_F(SceneLightSets, StartAllZeroWithSetZeroCurrent) {
    const SceneLights& lights = sceneLights();
    EXPECT_EQ(lights.current, 0);
    for (const SceneLightSet& set : lights.sets) {
        EXPECT_EQ(set.inUse, 0);
        EXPECT_EQ(set.enabled, 0);
        EXPECT_EQ(set.direction, (std::array<float, 3>{0, 0, 0}));
        EXPECT_EQ(set.diffuse, (std::array<float, 4>{0, 0, 0, 0}));
        EXPECT_EQ(set.attenuation, (std::array<float, 3>{0, 0, 0}));
    }
}

TEST_F(SceneLightSets, PointLightsComeInOrderUntilAllFourAreHeld) {
    SceneLights& lights = sceneLights();
    // Only inUse makes a set taken: with enabled alone raised, set 2 is still free for the second
    // request below.
    lights.sets[2].enabled = 1;
    EXPECT_EQ(lights.acquire(1), 1);
    // The argument is a kind, not an index: 0 asks for set 0, while 1, 7 and -1 all draw from the
    // point sets.
    EXPECT_EQ(lights.acquire(7), 2);
    EXPECT_EQ(lights.sets[2].enabled, 0);  // taken switched off
    EXPECT_EQ(lights.acquire(-1), 3);
    EXPECT_EQ(lights.acquire(1), 4);
    EXPECT_EQ(lights.acquire(1), -1);    // the fifth request
    EXPECT_EQ(lights.sets[0].inUse, 0);  // never handed out as a point light
    lights.release(2);
    // With 1, 3 and 4 still held, the freed index 2 is the only one left to give.
    EXPECT_EQ(lights.acquire(1), 2);
}

TEST_F(SceneLightSets, SetZeroIsHeldOnceEvenWhileItLights) {
    SceneLights& lights = sceneLights();
    EXPECT_EQ(lights.acquire(0), 0);
    EXPECT_EQ(lights.sets[0].inUse, 1);
    lights.sets[0].enabled = 1;  // as every floor start does
    // A refused request must leave the holder's light burning, so enabled is checked again after
    // it.
    EXPECT_EQ(lights.acquire(0), -1);
    EXPECT_EQ(lights.sets[0].enabled, 1);
    lights.release(0);
    EXPECT_EQ(lights.sets[0].enabled, 0);
    EXPECT_EQ(lights.acquire(0), 0);
}

TEST_F(SceneLightSets, ReleaseTwiceOrOutOfRangeChangesNothingElse) {
    SceneLights& lights = sceneLights();
    for (int i = 0; i < 4; ++i) lights.acquire(1);
    for (SceneLightSet& set : lights.sets) set.enabled = 1;
    lights.release(2);
    lights.release(2);
    EXPECT_EQ(lights.sets[2].inUse, 0);
    EXPECT_EQ(lights.sets[2].enabled, 0);
    // Valid indices run from 0 to 4, so -1 and 5 fall just outside either end.
    lights.release(-1);
    lights.release(5);
    // Set 0 is left out because the four requests above never took it.
    for (int i : {1, 3, 4}) {
        EXPECT_EQ(lights.sets[static_cast<size_t>(i)].inUse, 1) << i;
        EXPECT_EQ(lights.sets[static_cast<size_t>(i)].enabled, 1) << i;
    }
}

TEST_F(SceneLightSets, HeldPointLightWithoutAttenuationLightsWithConstantOne) {
    SceneLights& lights = sceneLights();
    const int32_t index = lights.acquire(1);
    ASSERT_EQ(index, 1);
    lights.sets[1].enabled = 1;
    lights.sets[1].position = {10, 20, 30};
    lights.sets[1].diffuse = {1, 0.5f, 0.25f, 1};
    ChrModel model;
    model.lit = true;
    alchemy::SceneRenderer renderer;
    model.bindLights(renderer);
    ASSERT_NE(renderer.lights, nullptr);
    // Set 0 is neither held nor enabled, so set 1 becomes record 0.
    ASSERT_EQ(renderer.lights->records.size(), 1u);
    EXPECT_EQ(renderer.lights->records[0].point, 1);
    EXPECT_EQ(renderer.lights->records[0].position.y, 20);
    EXPECT_EQ(renderer.lights->records[0].attenuation.x, 1);
    EXPECT_EQ(renderer.lights->records[0].attenuation.y, 0);
    renderer.clearLights();
}

}  // namespace
}  // namespace zimbrel::game
