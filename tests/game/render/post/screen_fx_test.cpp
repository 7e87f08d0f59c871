// Screen-effect ramps, pass letters, target geometry and console colours: the
// parts of the post framework that need no GL context.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "game/render/post/post_config.h"
#include "game/render/post/post_shader.h"
#include "game/render/post/post_target.h"
#include "game/render/post/screen_fx.h"
#include "test_process.h"

namespace {

using namespace zimbrel::game::post;

// The game scene's start leaves every ramp stopped, whatever the last scene left running.
TEST(ScreenFx, InitShowsNothingUntilARampStarts) {
    ScreenFxState fx;
    fx.init();
    fx.bloomTo(1.0f, 0.2f, 5);
    fx.dofTo(600.0f, 5);
    fx.overlayTo(1.0f, 5);
    fx.init();
    fx.tick();
    EXPECT_FALSE(fx.published.bloomOn);
    EXPECT_FALSE(fx.published.dofOn);
    EXPECT_FALSE(fx.published.overlayOn);
    fx.bloomTo(0.6f, 0.6f, 0);
    fx.tick();
    EXPECT_TRUE(fx.published.bloomOn);
    EXPECT_EQ(fx.published.bloomGain, 0.6f);
    EXPECT_FALSE(fx.published.dofOn);
    // The overlay ramps up from level 0 again.
    fx.overlayTo(1.0f, 1);
    fx.tick();
    fx.init();
    fx.overlayTo(1.0f, 4);
    fx.tick();
    EXPECT_EQ(fx.published.overlayLevel, 0.25f);
}

TEST(ScreenFx, DepthOfFieldRampsOverItsTicksAndLandsOnTheTarget) {
    ScreenFxState fx;
    fx.init();
    fx.dofTo(600.0f, 4);
    std::vector<float> published;
    for (int i = 0; i < 6; ++i) {
        fx.tick();
        ASSERT_TRUE(fx.published.dofOn);
        published.push_back(fx.published.dofDistance);
    }
    // From 850 in four steps of -62.5, then held.
    EXPECT_EQ(published, (std::vector<float>{787.5f, 725.0f, 662.5f, 600.0f, 600.0f, 600.0f}));

    fx.dofTo(300.0f, 1);  // fewer than two ticks: at once
    EXPECT_EQ(fx.dof.distance, 300.0f);
    fx.tick();
    EXPECT_EQ(fx.published.dofDistance, 300.0f);

    fx.dofTo(500.0f, 2);  // two ticks are a ramp
    fx.tick();
    EXPECT_EQ(fx.published.dofDistance, 400.0f);
    fx.tick();
    EXPECT_EQ(fx.published.dofDistance, 500.0f);

    fx.dofOff();
    fx.tick();
    EXPECT_FALSE(fx.published.dofOn);
    EXPECT_EQ(fx.dof.distance, 500.0f);  // off keeps the value
}

TEST(ScreenFx, BloomRampsBothValuesTogether) {
    ScreenFxState fx;
    fx.init();
    fx.bloomTo(1.0f, 0.2f, 2);  // gain, threshold strength, ticks
    fx.tick();
    EXPECT_TRUE(fx.published.bloomOn);
    EXPECT_FLOAT_EQ(fx.published.bloomGain, 0.8f);
    EXPECT_FLOAT_EQ(fx.published.bloomStrength, 0.4f);
    fx.tick();
    EXPECT_EQ(fx.published.bloomGain, 1.0f);
    EXPECT_EQ(fx.published.bloomStrength, 0.2f);
    fx.tick();  // the ramp has ended: held
    EXPECT_EQ(fx.published.bloomGain, 1.0f);
    EXPECT_EQ(fx.published.bloomStrength, 0.2f);
    fx.bloomOff();
    fx.tick();
    EXPECT_FALSE(fx.published.bloomOn);
}

TEST(ScreenFx, OverlayScrollsBy17And27ModuloAbove64) {
    ScreenFxState fx;
    fx.init();
    fx.overlayTo(0.0f, 0);
    std::vector<std::pair<float, float>> scroll;
    for (int i = 0; i < 5; ++i) {
        fx.tick();
        ASSERT_TRUE(fx.published.overlayOn);  // drawn even at level 0
        scroll.emplace_back(fx.published.overlayScrollX, fx.published.overlayScrollY);
    }
    EXPECT_EQ(scroll, (std::vector<std::pair<float, float>>{{0, 0}, {17, 27}, {34, 54}, {51, 17}, {4, 44}}));

    // A coordinate of exactly 64 stays 64.
    fx.overlay.scrollX = 47.0f;
    fx.overlay.scrollY = 37.0f;
    fx.tick();
    EXPECT_EQ(fx.overlay.scrollX, 64.0f);
    EXPECT_EQ(fx.overlay.scrollY, 64.0f);

    // A new ramp while active keeps the scroll; after off it starts from 0.
    fx.overlayTo(0.5f, 0);
    EXPECT_EQ(fx.overlay.scrollX, 64.0f);
    fx.overlayOff();
    fx.overlayTo(0.5f, 0);
    EXPECT_EQ(fx.overlay.scrollX, 0.0f);
    EXPECT_EQ(fx.overlay.scrollY, 0.0f);

    // One just above 64 wraps.
    fx.overlay.scrollX = 50.0f;
    fx.overlay.scrollY = 40.0f;
    fx.tick();
    EXPECT_EQ(fx.overlay.scrollX, 3.0f);
    EXPECT_EQ(fx.overlay.scrollY, 3.0f);

    // Two ticks are a ramp from 0.5: halfway, landed, then held.
    std::vector<float> levels;
    fx.overlayTo(1.0f, 2);
    for (int i = 0; i < 3; ++i) {
        fx.tick();
        levels.push_back(fx.published.overlayLevel);
    }
    EXPECT_EQ(levels, (std::vector<float>{0.75f, 1.0f, 1.0f}));
}

TEST(ScreenFx, NothingIsPublishedWhileMasterIsOff) {
    ScreenFxState fx;  // as statically initialised: master off
    EXPECT_EQ(fx.bloom.gain, 0.6f);
    EXPECT_EQ(fx.bloom.strength, 0.6f);
    EXPECT_EQ(fx.dof.distance, 850.0f);
    fx.dofTo(600.0f, 0);
    fx.bloomTo(1.0f, 1.0f, 0);
    fx.overlayTo(1.0f, 0);
    fx.tick();
    EXPECT_FALSE(fx.published.dofOn);
    EXPECT_FALSE(fx.published.bloomOn);
    EXPECT_FALSE(fx.published.overlayOn);

    fx.init();
    EXPECT_EQ(fx.dof.distance, 850.0f);  // init puts the values back
    fx.dofTo(600.0f, 0);
    fx.tick();
    EXPECT_TRUE(fx.published.dofOn);

    fx.reset();  // the game scene is left
    EXPECT_EQ(fx.master, 0);
    EXPECT_FALSE(fx.published.dofOn);
    fx.dofTo(500.0f, 0);
    fx.tick();
    EXPECT_FALSE(fx.published.dofOn);
}

TEST(PostConfig, PassLettersFromTheEnvironment) {
    zimbrel::test::setEnvironment("ZIMBREL_POST", std::nullopt);
    postConfigReload();
    for (char c : {'e', 'i', 'k', 's'}) EXPECT_TRUE(postPassEnabled(c)) << c;
    EXPECT_FALSE(postPassEnabled('x'));

    zimbrel::test::setEnvironment("ZIMBREL_POST", "s");
    postConfigReload();
    EXPECT_TRUE(postPassEnabled('s'));
    for (char c : {'e', 'i', 'k'}) EXPECT_FALSE(postPassEnabled(c)) << c;

    // Defined and empty: none (Windows holds no empty value).
    if (!zimbrel::test::kOnWindows) {
        zimbrel::test::setEnvironment("ZIMBREL_POST", "");
        postConfigReload();
        for (char c : {'e', 'i', 'k', 's'}) EXPECT_FALSE(postPassEnabled(c)) << c;
    }

    // Read once: a later change is not seen until reloaded.
    zimbrel::test::setEnvironment("ZIMBREL_POST", "e");
    EXPECT_FALSE(postPassEnabled('e'));
    zimbrel::test::setEnvironment("ZIMBREL_POST", std::nullopt);
    postConfigReload();
}

TEST(PostGeometry, SmallAndHalfWidthsFollowTheAspect) {
    struct Case {
        int w, h, small, half;
    };
    for (const Case& c : {Case{640, 480, 128, 256}, Case{1920, 1080, 171, 341}, Case{1440, 1080, 128, 256},
                          Case{2560, 1080, 228, 455}, Case{1, 4000, 1, 1}}) {
        PostScreenGeometry g = postScreenGeometry(c.w, c.h);
        EXPECT_EQ(g.smallWidth, c.small) << c.w << "x" << c.h;
        EXPECT_EQ(g.halfWidth, c.half) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(g.scaleX, c.h / 384.0f);
        EXPECT_FLOAT_EQ(g.scaleY, c.h / 448.0f);
    }
    // On a frame of height 448 the final draws shift by (448 / 384, 1).
    PostScreenGeometry g = postScreenGeometry(512, 448);
    EXPECT_FLOAT_EQ(g.scaleX, 448.0f / 384.0f);
    EXPECT_EQ(g.scaleY, 1.0f);
}

TEST(PostColour, ConsoleUnitsFromFractions) {
    struct Case {
        float r, g, b, a, scale;
        PostColour expected;
    };
    const Case cases[] = {
        {1, 1, 1, 1, kPostColourScale, {128, 128, 128, 128}},
        {0.75f, 0.75f, 0.75f, 1, kPostColourScale, {95, 95, 95, 128}},
        {1, 1, 1, 0.5f, 0.55f, {140, 140, 140, 64}},
        {-0.5f, -1, 0, -1, kPostColourScale, {0, 0, 0, 0}},
        {2, 1, 0.5f, 2, 1.0f, {255, 255, 128, 128}},    // clamped; 0.5 x 255 + 0.5 = 128
        {1, 1, 1, 0.4f, 0.55f, {140, 140, 140, 51}},    // alpha 102 halved, rounded up
        {0.3939216f, 0, 0, 1, 1.0f, {100, 0, 0, 128}},  // 100.45 rounds to 100
    };
    for (const Case& c : cases) {
        PostColour p = postColour(c.r, c.g, c.b, c.a, c.scale);
        EXPECT_EQ(p.red, c.expected.red);
        EXPECT_EQ(p.green, c.expected.green);
        EXPECT_EQ(p.blue, c.expected.blue);
        EXPECT_EQ(p.alpha, c.expected.alpha) << c.a;
    }
}

TEST(PostQuad, OrthoAndQuadVertices) {
    zimbrel::alchemy::Mat4 m = postOrtho(0, 512, 0, 448, -1, 1);
    const float expected[16] = {2.0f / 512, 0, 0, 0, 0, 2.0f / 448, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m[i], expected[i]) << i;

    PostVertex v[6];
    postQuadVertices(v, PostUvRect{0.5f, 0.25f, 0.1f, 0.2f}, false, PostColour{1, 2, 3, 4});
    EXPECT_EQ(v[0].x, -0.5f);
    EXPECT_EQ(v[0].y, -0.5f);
    EXPECT_EQ(v[0].z, -0.5f);
    EXPECT_FLOAT_EQ(v[0].u, 0.1f);
    EXPECT_FLOAT_EQ(v[0].v, 0.2f);
    EXPECT_FLOAT_EQ(v[5].u, 0.6f);
    EXPECT_FLOAT_EQ(v[5].v, 0.45f);
    EXPECT_EQ(v[5].colour.alpha, 4);
    postQuadVertices(v, PostUvRect{0.5f, 0.25f, 0.1f, 0.2f}, true, PostColour{});
    EXPECT_FLOAT_EQ(v[0].v, 0.8f);   // 1 - low v
    EXPECT_FLOAT_EQ(v[5].v, 0.55f);  // 1 - high v
    // Triangle order: (tl, bl, tr), (tr, bl, br).
    EXPECT_EQ(v[1].y, 0.5f);
    EXPECT_EQ(v[2].x, 0.5f);
    EXPECT_EQ(v[3].x, 0.5f);
    EXPECT_EQ(v[4].x, -0.5f);
}

}  // namespace
