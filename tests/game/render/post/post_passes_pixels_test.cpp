// The passes after the scene on small synthetic frames: depth-of-field layers
// by plane distance, the 4:3 screen copy for effects, bloom's threshold and
// ring blur added back, the tiled scrolling overlay, the pass letters and the
// named dumps. Expected values follow the passes' numbers, worked in the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "alchemy/fov43.h"
#include "alchemy/mat4.h"
#include "game/effects/effects_world.h"
#include "game/render/post/post_config.h"
#include "game/render/post/post_effects.h"
#include "game/render/post/post_load.h"
#include "game/render/post/post_shader.h"
#include "game/render/post/post_target.h"
#include "game/render/post/screen_fx.h"
#include "game/ui2d/texture_bank.h"
#include "path_text.h"
#include "post_pixels.h"
#include "test_process.h"
#include "test_support.h"

namespace {

using namespace zimbrel::game::post;
using namespace zimbrel::test::post;
using zimbrel::alchemy::Mat4;
using zimbrel::game::TextureBank;
using zimbrel::game::effectsRenderer;

constexpr float kFov43 = 60.0f;

Mat4 frameProjection(int width, int height) {
    Mat4 p;
    zimbrel::alchemy::perspectiveFromFov43(p, kFov43, 10.0f, 5000.0f, static_cast<float>(width) / height);
    return p;
}

// Vertical strips across the whole frame, strip i at view depth depths[i].
void drawStrips(const Frame& frame, const Mat4& projection, const std::vector<float>& depths, Rgba colour) {
    float aspect = static_cast<float>(frame.width()) / frame.height();
    float tanHalf = std::tan(zimbrel::alchemy::verticalFovFrom43(kFov43) * 0.5f * 3.14159265f / 180.0f);
    int n = static_cast<int>(depths.size());
    for (int i = 0; i < n; ++i) {
        float z = depths[i];
        float hh = -z * tanHalf * 1.1f;
        float hw = -z * tanHalf * aspect;
        float x0 = (-1.0f + 2.0f * i / n) * hw;
        float x1 = (-1.0f + 2.0f * (i + 1) / n) * hw;
        drawViewSpaceTriangles(projection, {x0, -hh, z, x1, -hh, z, x0, hh, z, x1, -hh, z, x1, hh, z, x0, hh, z},
                               colour);
    }
}

// One channel of the depth of field over a uniform scene byte c covered by the
// farthest `layers` of the six planes, with the given tie rounding.
int dofChannel(int c, int layers, Tie tie) {
    // Half target and small 1 keep c (colour 128 is full); the four blur taps
    // draw the half target again at 0.55 (140) with alphas 0.5, 0.4, 0.3, 0.2.
    int blurred = c;
    const int src = modulate(c, 140);
    for (int alphaByte : {64, 51, 39, 26}) blurred = blendAlpha(src, blurred, alphaByte / 128.0, tie);
    // The planes, farthest first, at 140 with alphas 0.5 .. 0.05.
    const int planeAlpha[6] = {64, 51, 39, 26, 13, 7};
    const int planeSrc = modulate(blurred, 140);
    int out = c;
    for (int i = 6 - layers; i < 6; ++i) out = blendAlpha(planeSrc, out, planeAlpha[i] / 128.0, tie);
    return out;
}

void publishAll(float dofDistance, float bloomGain, float bloomStrength, float overlayLevel, int overlayTicks) {
    ScreenFxState& fx = screenFx();
    fx.init();
    fx.dofTo(dofDistance, 0);
    fx.bloomTo(bloomGain, bloomStrength, 0);
    fx.overlayTo(overlayLevel, 0);
    for (int i = 0; i < overlayTicks; ++i) fx.tick();
}

class PostPassesPixels : public ::testing::Test {
protected:
    static void SetUpTestSuite() { window_ = new PostGlWindow(); }
    static void TearDownTestSuite() {
        delete window_;
        window_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(window_->ready());
        ASSERT_TRUE(postShader().ready());
        zimbrel::test::setEnvironment("ZIMBREL_POST", std::nullopt);
        zimbrel::test::setEnvironment("ZIMBREL_POST_DUMP", std::nullopt);
        postConfigReload();
    }
    void TearDown() override {
        postUnload();
        screenFx().reset();
    }
    static PostGlWindow* window_;
};

PostGlWindow* PostPassesPixels::window_ = nullptr;

TEST_F(PostPassesPixels, DepthOfFieldLayersByPlaneDistanceAndExiScreenCopy) {
    const int w = 168, h = 126;
    Frame frame(w, h);
    frame.clear(Rgba{0, 0, 0, 255});
    Mat4 projection = frameProjection(w, h);
    // With the distance at 850 the planes lie at 833, 765, 680, 595, 510 and
    // 425: strip i lies beyond exactly i of them.
    const std::vector<float> depths{-300, -470, -560, -640, -720, -800, -900};
    const Rgba scene{200, 120, 40, 255};
    drawStrips(frame, projection, depths, scene);
    publishAll(850.0f, 0.6f, 0.6f, 0.0f, 1);
    ASSERT_TRUE(screenFx().published.dofOn);
    EXPECT_EQ(screenFx().published.dofDistance, 850.0f);

    frame.bind();
    postDofAndExiScreen(postTargets(), w, h, projection, kFov43);
    EXPECT_EQ(postActiveFramebuffer(), frame.framebuffer());

    Pixels px = frame.pixels();
    const int stripWidth = w / 7;
    for (int layers = 0; layers < 7; ++layers) {
        SCOPED_TRACE("layers " + std::to_string(layers));
        Rgba got = px.atTop(layers * stripWidth + stripWidth / 2, h / 2);
        auto expect = [&](Tie tie) {
            return Rgba{dofChannel(scene.r, layers, tie), dofChannel(scene.g, layers, tie),
                        dofChannel(scene.b, layers, tie), 255};
        };
        EXPECT_TRUE(rgbaNear(got, expect(Tie::Down), 1, false) || rgbaNear(got, expect(Tie::Up), 1, false))
            << describe(got) << " vs " << describe(expect(Tie::Down));
    }
    // The nearest strip is untouched; the farthest takes all six layers.
    EXPECT_TRUE(rgbaNear(px.atTop(stripWidth / 2, 10), scene, 0, false));
    EXPECT_GT(px.atTop(6 * stripWidth + stripWidth / 2, 10).r, scene.r + 20);
    // The planes fill the view at their depth: the top row and the outer columns are layered too.
    EXPECT_EQ(px.atTop(6 * stripWidth + stripWidth / 2, 0).r, px.atTop(6 * stripWidth + stripWidth / 2, 10).r);
    EXPECT_EQ(px.atTop(w - 1, h / 2).r, px.atTop(6 * stripWidth + stripWidth / 2, h / 2).r);

    // The exi screen: a 4:3 frame is copied whole into 512 x 448, the frame's
    // top at row 0; the rows above stay at (0, 0, 0, 128).
    PostTarget& exi = postTargets().exiScreen;
    EXPECT_EQ(exi.width, 512);
    EXPECT_EQ(effectsRenderer().externalTexture, exi.texture);
    EXPECT_EQ(effectsRenderer().externalWidth, 512);
    EXPECT_EQ(effectsRenderer().externalHeight, 512);
    Pixels exiPx(exi);
    EXPECT_TRUE(rgbaNear(exiPx.at(256, 480), Rgba{0, 0, 0, 128}, 0));
    EXPECT_TRUE(rgbaNear(exiPx.at(3, 200), px.atTop(1, h - 1 - 200 * h / 448), 2, false));
    EXPECT_EQ(exiPx.at(256, 200).a, 128);  // alpha is not written

    // A 16:9 frame gives c = 0.75: u from 0.125 to 0.875. Side bands red and
    // blue, the middle green, brighter at the top.
    const int wide = 192, tall = 108;
    Frame band(wide, tall);
    band.clear(Rgba{0, 100, 0, 255});
    rlEnableScissorTest();
    rlScissor(0, tall / 2, wide, tall - tall / 2);
    rlClearColor(0, 200, 0, 255);
    rlClearScreenBuffers();
    rlScissor(0, 0, 24, tall);
    rlClearColor(200, 0, 0, 255);
    rlClearScreenBuffers();
    rlScissor(168, 0, 24, tall);
    rlClearColor(0, 0, 200, 255);
    rlClearScreenBuffers();
    rlDisableScissorTest();
    band.bind();
    postExiScreen(postTargets(), wide, tall);
    Pixels wideExi(postTargets().exiScreen);
    EXPECT_TRUE(rgbaNear(wideExi.at(256, 10), Rgba{0, 200, 0, 128}, 0, false));   // frame top
    EXPECT_TRUE(rgbaNear(wideExi.at(256, 440), Rgba{0, 100, 0, 128}, 0, false));  // frame bottom
    EXPECT_TRUE(rgbaNear(wideExi.at(3, 100), Rgba{0, 200, 0, 128}, 0, false));    // no red band
    EXPECT_TRUE(rgbaNear(wideExi.at(508, 100), Rgba{0, 200, 0, 128}, 0, false));  // no blue band
    // Yellow just inside both edges of the crop (frame columns 24 to 32 and 160 to 168)
    // reaches the exi screen's sides: its columns 0 to 28 and 484 to 512.
    band.bind();
    rlEnableScissorTest();
    for (int left : {24, 160}) {
        rlScissor(left, 0, 8, tall);
        rlClearColor(200, 200, 0, 255);
        rlClearScreenBuffers();
    }
    rlDisableScissorTest();
    postExiScreen(postTargets(), wide, tall);
    Pixels edges(postTargets().exiScreen);
    for (const auto& [x, yellow] : {std::pair{10, true}, {24, true}, {34, false}, {476, false}, {490, true}}) {
        const Rgba want = yellow ? Rgba{200, 200, 0, 128} : Rgba{0, 200, 0, 128};
        EXPECT_TRUE(rgbaNear(edges.at(x, 100), want, 0, false)) << x << ": " << describe(edges.at(x, 100));
    }
}

// The blur in small 1 at one texel of a bright edge: the base value h there, and
// the value beside it that the taps shifted by a texel read (the alpha bytes of
// 0.5, 0.4, 0.3 and 0.2; the second and fourth tap shift in u, the last two in v).
int blurTaps(int base, int shiftedU, int shiftedV, int shiftedUV, Tie tie) {
    const int alphaByte[4] = {64, 51, 39, 26};
    const int source[4] = {base, shiftedU, shiftedV, shiftedUV};
    int out = base;
    for (int i = 0; i < 4; ++i) out = blendAlpha(modulate(source[i], 140), out, alphaByte[i] / 128.0, tie);
    return out;
}

TEST_F(PostPassesPixels, DepthOfFieldBlurShiftsTwoTapsAcrossAndTwoDownAndPlanesMatchTheView) {
    // A bright corner, the frame's right quarter by its bottom quarter: across a
    // row its left edge, down a column its top edge. The edge texel's own value
    // (the filtering leaves it partly lit) is found from that texel; the texel
    // before it then holds only what the shifted taps bring over.
    const int w = 256, h = 192, c = 200;
    const float fov = 50.0f;
    Frame frame(w, h);
    frame.clear(Rgba{0, 0, 0, 255});
    rlEnableScissorTest();
    rlScissor(w * 3 / 4, 0, w / 4, h / 4);
    rlClearColor(c, c, c, 255);
    rlClearScreenBuffers();
    rlDisableScissorTest();
    publishAll(850.0f, 0.6f, 0.6f, 0.0f, 1);
    Mat4 projection;
    zimbrel::alchemy::perspectiveFromFov43(projection, fov, 10.0f, 5000.0f, static_cast<float>(w) / h);
    frame.bind();
    postDepthOfField(postTargets(), w, h, projection, fov);
    Pixels small(postTargets().small1);
    ASSERT_EQ(small.width(), 128);
    struct Edge {
        const char* name;
        Rgba before, at, plateau;
        bool acrossU;
    };
    const Edge edges[] = {{"across", small.atTop(95, 110), small.atTop(96, 110), small.atTop(115, 110), true},
                          {"down", small.atTop(110, 95), small.atTop(110, 96), small.atTop(110, 115), false}};
    for (const Edge& e : edges) {
        SCOPED_TRACE(e.name);
        EXPECT_NEAR(e.plateau.r, blurTaps(c, c, c, c, Tie::Down), 2);  // four roundings
        auto atEdge = [&](int v) {
            return e.acrossU ? blurTaps(v, c, v, c, Tie::Down) : blurTaps(v, v, c, c, Tie::Down);
        };
        int best = 0;
        for (int v = 0; v <= c; ++v)
            if (std::abs(atEdge(v) - e.at.r) < std::abs(atEdge(best) - e.at.r)) best = v;
        ASSERT_NEAR(atEdge(best), e.at.r, 2);
        int before = e.acrossU ? blurTaps(0, best, 0, best, Tie::Down) : blurTaps(0, 0, best, best, Tie::Down);
        EXPECT_NEAR(e.before.r, before, 3) << "edge texel " << best;
    }

    // The frame's depth is clear, so all six planes cover it; each spans the view
    // exactly, upright, so the blurred corner lies over the sharp one: dark a few
    // pixels outside its edges and in the opposite corner, all six layers inside.
    Pixels px = frame.pixels();
    const int dark[][2] = {{w * 3 / 4 - 4, h - 20}, {w - 20, h * 3 / 4 - 4}, {20, 20}};
    for (const auto& p : dark) EXPECT_EQ(px.atTop(p[0], p[1]).r, 0) << p[0] << ", " << p[1];
    const int lit[][2] = {{w * 3 / 4 + 4, h - 20}, {w - 20, h * 3 / 4 + 4}};
    for (const auto& p : lit)
        EXPECT_NEAR(px.atTop(p[0], p[1]).r, dofChannel(c, 6, Tie::Down), 2) << p[0] << ", " << p[1];
}

// The ring blur's 18 taps over a uniform image: each adds a quarter of the
// image at 0.75 (95).
int ringBlur(int x, Tie tie) {
    for (int tap = 0; tap < 18; ++tap) x = blendAdd(modulate(x, 95), x, 0.25, tie);
    return x;
}

TEST_F(PostPassesPixels, BloomAddsBackBlurredHighlightsAndOverlayTilesAndScrolls) {
    ASSERT_TRUE(installAssetPng("DATA/TEX_EN/SUBTRACT.PNG", 8, 8, [](int, int) { return Rgba{100, 100, 100, 128}; }));
    // A checkerboard of 32-texel squares.
    ASSERT_TRUE(installAssetPng("DATA/TEX_EN/NOISE_T.PNG", 64, 64, [](int x, int y) {
        return ((x < 32) != (y < 32)) ? Rgba{240, 240, 240, 255} : Rgba{0, 0, 0, 255};
    }));
    postLoad();
    ASSERT_NE(TextureBank::instance().texture(26), nullptr);
    ASSERT_NE(TextureBank::instance().texture(27), nullptr);

    const int w = 128, h = 96;
    Frame frame(w, h);
    const Rgba scene{60, 56, 64, 255};
    frame.clear(scene);
    // Gain 1 adds the blurred highlights back at full strength; strength 0.5
    // draws the threshold at 64: 100 x 64 / 128 = 50 is taken off the frame.
    publishAll(850.0f, 1.0f, 0.5f, 0.0f, 1);
    frame.bind();
    postBloom(postTargets(), w, h);
    EXPECT_EQ(postActiveFramebuffer(), frame.framebuffer());
    Pixels px = frame.pixels();
    const int sceneBytes[3] = {scene.r, scene.g, scene.b};
    for (int x : {4, 64, 120}) {
        Rgba got = px.atTop(x, 48);
        const int gotBytes[3] = {got.r, got.g, got.b};
        for (int ch = 0; ch < 3; ++ch) {
            int highlight = std::max(sceneBytes[ch] - 50, 0);
            // Copied at half strength channel by channel, then ring-blurred.
            int low = ringBlur(blendAlpha(highlight, 0, 0.5, Tie::Down), Tie::Down);
            int high = ringBlur(blendAlpha(highlight, 0, 0.5, Tie::Up), Tie::Up);
            EXPECT_GE(gotBytes[ch], std::min(sceneBytes[ch] + low, 255) - 1) << "channel " << ch << " at " << x;
            EXPECT_LE(gotBytes[ch], std::min(sceneBytes[ch] + high, 255) + 1) << "channel " << ch << " at " << x;
        }
    }

    // Overlay at level 1 after two ticks: scroll (17, 27); tiled 4 x 4 on 4:3.
    frame.clear(Rgba{40, 40, 40, 255});
    publishAll(850.0f, 0.6f, 0.6f, 1.0f, 2);
    EXPECT_EQ(screenFx().published.overlayScrollX, 17.0f);
    EXPECT_EQ(screenFx().published.overlayScrollY, 27.0f);
    frame.bind();
    postOverlay(postTargets(), w, h);
    Pixels overlay = frame.pixels();
    int checked = 0;
    // Every pixel more than 1.25 texels from a square's edge, so that a
    // scroll off by a texel and a half shows.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double u = 17.0 / 64 + (x + 0.5) / w * 4.0;
            double v = 27.0 / 64 + (y + 0.5) / h * 4.0;
            double tx = (u - std::floor(u)) * 64;
            double ty = (v - std::floor(v)) * 64;
            auto clear = [](double t) { return std::fmod(t, 32.0) > 1.25 && std::fmod(t, 32.0) < 30.75; };
            if (!clear(tx) || !clear(ty)) continue;
            bool white = (tx < 32) != (ty < 32);
            Rgba expected = white ? Rgba{240, 240, 240, 255} : Rgba{0, 0, 0, 255};
            EXPECT_TRUE(rgbaNear(overlay.atTop(x, y), expected, 1, false)) << x << "," << y;
            ++checked;
        }
    }
    EXPECT_GT(checked, 300);

    // Level 0 still runs the pass, fully transparent.
    frame.clear(Rgba{40, 40, 40, 255});
    publishAll(850.0f, 0.6f, 0.6f, 0.0f, 1);
    ASSERT_TRUE(screenFx().published.overlayOn);
    frame.bind();
    postOverlay(postTargets(), w, h);
    EXPECT_TRUE(rgbaNear(frame.pixels().atTop(50, 50), Rgba{40, 40, 40, 255}, 0, false));

    // The bloom lands where its highlights are: the top half of the frame and
    // the top half of the threshold texture against the bottom halves, each
    // uniform grey. Neither the copy into small 1 nor the add-back mirrors the
    // picture, and the threshold texture is read upright.
    struct Halves {
        int sceneTop, sceneBottom, thresholdTop, thresholdBottom;
    };
    for (const Halves& row : {Halves{60, 0, 100, 100}, Halves{60, 60, 100, 116}}) {
        SCOPED_TRACE("scene " + std::to_string(row.sceneTop) + "/" + std::to_string(row.sceneBottom) + " threshold " +
                     std::to_string(row.thresholdTop) + "/" + std::to_string(row.thresholdBottom));
        postUnload();
        ASSERT_TRUE(installAssetPng("DATA/TEX_EN/SUBTRACT.PNG", 8, 8, [&](int, int y) {
            const int t = y < 4 ? row.thresholdTop : row.thresholdBottom;
            return Rgba{t, t, t, 128};
        }));
        postLoad();
        frame.clear(Rgba{row.sceneBottom, row.sceneBottom, row.sceneBottom, 255});
        rlEnableScissorTest();
        rlScissor(0, h / 2, w, h / 2);  // GL rows: the top half
        rlClearColor(row.sceneTop, row.sceneTop, row.sceneTop, 255);
        rlClearScreenBuffers();
        rlDisableScissorTest();
        publishAll(850.0f, 1.0f, 0.5f, 0.0f, 1);
        frame.bind();
        postBloom(postTargets(), w, h);
        Pixels placed = frame.pixels();
        // Strength 0.5 draws the threshold at 64: half its byte is taken off.
        for (const auto& [y, scene, threshold] :
             {std::tuple{12, row.sceneTop, row.thresholdTop}, std::tuple{84, row.sceneBottom, row.thresholdBottom}}) {
            const int highlight = std::max(scene - threshold / 2, 0);
            const int low = ringBlur(blendAlpha(highlight, 0, 0.5, Tie::Down), Tie::Down);
            const int high = ringBlur(blendAlpha(highlight, 0, 0.5, Tie::Up), Tie::Up);
            const Rgba got = placed.atTop(64, y);
            for (int byte : {got.r, got.g, got.b}) {
                EXPECT_GE(byte, std::min(scene + low, 255) - 1) << "row " << y;
                EXPECT_LE(byte, std::min(scene + high, 255) + 1) << "row " << y;
            }
        }
    }

    // Its threshold texture not loaded: the pass skips itself, the frame stays as it was.
    postUnload();
    frame.clear(scene);
    publishAll(850.0f, 1.0f, 0.5f, 0.0f, 1);
    frame.bind();
    postBloom(postTargets(), w, h);
    EXPECT_TRUE(rgbaNear(frame.pixels().atTop(64, 48), scene, 0, false)) << describe(frame.pixels().atTop(64, 48));
    // Nor is the overlay drawn at full level without its texture.
    publishAll(850.0f, 0.6f, 0.6f, 1.0f, 2);
    ASSERT_TRUE(screenFx().published.overlayOn);
    frame.bind();
    postOverlay(postTargets(), w, h);
    EXPECT_TRUE(rgbaNear(frame.pixels().atTop(64, 48), scene, 0, false)) << describe(frame.pixels().atTop(64, 48));
}

// One channel of a 128 x 128 target, top row first, as bytes.
using Plane = std::vector<double>;
constexpr int kSmall = 128;

Plane channelOf(const Pixels& px, int channel) {
    Plane p(kSmall * kSmall);
    for (int y = 0; y < kSmall; ++y) {
        for (int x = 0; x < kSmall; ++x) {
            const Rgba c = px.atTop(x, y);
            p[y * kSmall + x] = channel == 0 ? c.r : channel == 1 ? c.g : c.b;
        }
    }
    return p;
}

// Linear filtering clamped to the edge; (x, y) in texels, texel centres at whole numbers.
double sampleLinear(const Plane& p, double x, double y) {
    auto texel = [&](int tx, int ty) {
        return p[std::clamp(ty, 0, kSmall - 1) * kSmall + std::clamp(tx, 0, kSmall - 1)];
    };
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    return (texel(x0, y0) * (1 - fx) + texel(x0 + 1, y0) * fx) * (1 - fy) +
           (texel(x0, y0 + 1) * (1 - fx) + texel(x0 + 1, y0 + 1) * fx) * fy;
}

// Draws `from` over `onto` with uv offsets (du, dv) in texels and the shift (1, 1),
// which moves each sample half a texel left and half a texel up.
template <typename Blend>
Plane drawShifted(const Plane& from, const Plane& onto, double du, double dv, Tie tie, Blend blend) {
    Plane out(onto.size());
    for (int y = 0; y < kSmall; ++y) {
        for (int x = 0; x < kSmall; ++x) {
            // The filter's weights have a few bits only: its result may land on either side.
            const double filtered = sampleLinear(from, x + du - 0.5, y + dv - 0.5);
            const int texel =
                static_cast<int>(tie == Tie::Up ? std::ceil(filtered - 1e-9) : std::floor(filtered + 1e-9));
            out[y * kSmall + x] = blend(texel, static_cast<int>(onto[y * kSmall + x]));
        }
    }
    return out;
}

// Small 1 after the highlights are copied from small 3 at half strength and
// the ring blur's 18 taps: ring r of radius 1.5 (r + 1) turned by r x 0.3488889,
// six taps 1.0466667 apart, each adding 0.25 of the picture so far read at
// (sin x radius + 1, cos x radius + 0.5) texels away, at 0.75 (95). The blend
// unit may hold the alphas 0.5 and 0.25 in 8 bits (128 / 255, 64 / 255): the
// upper bound takes those and rounds ties up, the lower one 0.5, 0.25 and down.
Plane ringBlurred(const Plane& highlights, Tie tie) {
    const bool up = tie == Tie::Up;
    const double half = up ? 128.0 / 255 : 0.5;
    const double quarter = up ? 64.0 / 255 : 0.25;
    Plane picture = drawShifted(highlights, Plane(highlights.size(), 0.0), 0, 0, tie,
                                [&](int src, int) { return store(src * half, tie); });
    for (int r = 0; r < 3; ++r) {
        const double radius = 1.5 * (r + 1);
        for (int j = 0; j < 6; ++j) {
            const double angle = j * 1.0466667 + r * 0.3488889;
            picture = drawShifted(picture, picture, std::sin(angle) * radius + 1.0, std::cos(angle) * radius + 0.5, tie,
                                  [&](int src, int dst) { return blendAdd(modulate(src, 95), dst, quarter, tie); });
        }
    }
    return picture;
}

TEST_F(PostPassesPixels, BloomRingBlurSpreadsAHighlightOverItsThreeRings) {
    ASSERT_TRUE(installAssetPng("DATA/TEX_EN/SUBTRACT.PNG", 8, 8, [](int, int) { return Rgba{0, 0, 0, 128}; }));
    // The overlay's texture too: a slot that fails to load stays failed for the
    // rest of the scene, and the cases after this one in the process need it.
    ASSERT_TRUE(installAssetPng("DATA/TEX_EN/NOISE_T.PNG", 8, 8, [](int, int) { return Rgba{255, 255, 255, 255}; }));
    postLoad();
    // Two small dots on black, each channel its own brightness: the taps land on
    // the dark around them, a few texels apart on every ring.
    // A 4:3 frame gives small targets 128 texels wide.
    Frame frame(kSmall, kSmall * 3 / 4);
    frame.clear(Rgba{0, 0, 0, 255});
    rlEnableScissorTest();
    const int dots[2][2] = {{40, 50}, {80, 30}};  // GL rows
    for (const auto& dot : dots) {
        rlScissor(dot[0], dot[1], 2, 2);
        rlClearColor(250, 200, 150, 255);
        rlClearScreenBuffers();
    }
    rlDisableScissorTest();
    publishAll(850.0f, 1.0f, 0.0f, 0.0f, 1);
    frame.bind();
    postBloom(postTargets(), kSmall, kSmall * 3 / 4);
    ASSERT_EQ(postTargets().small1.width, kSmall);
    // Small 3 keeps the highlights the blur started from; small 1 holds the blur.
    const Pixels highlights(postTargets().small3);
    const Pixels blurred(postTargets().small1);
    for (int channel = 0; channel < 3; ++channel) {
        SCOPED_TRACE("channel " + std::to_string(channel));
        const Plane got = channelOf(blurred, channel);
        const Plane low = ringBlurred(channelOf(highlights, channel), Tie::Down);
        const Plane high = ringBlurred(channelOf(highlights, channel), Tie::Up);
        // The GL blend rounds its 18 steps a little higher than the bounds do: up to 10 % more.
        for (int y = 0; y < kSmall; ++y) {
            for (int x = 0; x < kSmall; ++x) {
                const int i = y * kSmall + x;
                EXPECT_GE(got[i], low[i] - 1) << x << ", " << y;
                EXPECT_LE(got[i], high[i] + 1) << x << ", " << y;
            }
        }
    }
}

TEST_F(PostPassesPixels, PassLettersSwitchPassesOffAndDumpsAreNamed) {
    ASSERT_TRUE(installAssetPng("DATA/TEX_EN/SUBTRACT.PNG", 8, 8, [](int, int) { return Rgba{100, 100, 100, 128}; }));
    ASSERT_TRUE(installAssetPng("DATA/TEX_EN/NOISE_T.PNG", 8, 8, [](int, int) { return Rgba{255, 255, 255, 255}; }));
    postLoad();
    const int w = 128, h = 96;
    Frame frame(w, h);
    Mat4 projection = frameProjection(w, h);
    const Rgba scene{150, 150, 150, 255};
    auto runChain = [&]() {
        frame.clear(Rgba{0, 0, 0, 255});
        drawStrips(frame, projection, {-2000}, scene);
        publishAll(850.0f, 1.0f, 0.2f, 0.5f, 1);
        frame.bind();
        postDofAndExiScreen(postTargets(), w, h, projection, kFov43);
        postBloom(postTargets(), w, h);
        postOverlay(postTargets(), w, h);
        return frame.pixels().atTop(64, 48);
    };

    // Only the shadow map, or defined and empty: none of the three passes draw
    // (Windows holds no empty value).
    for (const char* letters : {"s", ""}) {
        if (zimbrel::test::kOnWindows && *letters == '\0') continue;
        zimbrel::test::setEnvironment("ZIMBREL_POST", std::string(letters));
        postConfigReload();
        EXPECT_TRUE(rgbaNear(runChain(), scene, 0, false)) << "'" << letters << "'";
    }
    // Each letter alone changes the picture.
    for (const char* letters : {"e", "i", "k"}) {
        zimbrel::test::setEnvironment("ZIMBREL_POST", std::string(letters));
        postConfigReload();
        Rgba got = runChain();
        EXPECT_FALSE(rgbaNear(got, scene, 2, false)) << letters << " " << describe(got);
    }

    zimbrel::test::TempDir dumps;
    zimbrel::test::setEnvironment("ZIMBREL_POST", std::nullopt);
    zimbrel::test::setEnvironment("ZIMBREL_POST_DUMP", zimbrel::utf8Text(dumps.path()));
    postConfigReload();
    runChain();
    const std::pair<const char*, const PostTarget*> named[] = {
        {"dof_screen", &postTargets().screenCopy}, {"dof_tex7", &postTargets().half},
        {"dof_rt", &postTargets().small1},         {"exi_screen", &postTargets().exiScreen},
        {"bloom_tex6", &postTargets().small3},     {"bloom_sub", &postTargets().small1},
        {"bloom_rt", &postTargets().small1}};
    for (const auto& [name, target] : named) {
        std::filesystem::path file = dumps / (std::string(name) + ".png");
        Image image = LoadImage(zimbrel::utf8Text(file).c_str());
        ASSERT_NE(image.data, nullptr) << name;
        EXPECT_EQ(image.width, target->width) << name;
        EXPECT_EQ(image.height, target->height) << name;
        UnloadImage(image);
    }
    // The threshold step: the downsampled frame (after depth of field) minus
    // the threshold texel 100 at strength 0.2 (25): 100 x 25 / 128 = 19.
    EXPECT_EQ(modulate(100, postColour(0.2f, 0.2f, 0.2f, 0.2f, kPostColourScale).red), 19);
    Image sub = LoadImage(zimbrel::utf8Text(dumps / "bloom_sub.png").c_str());
    Image downsampled = LoadImage(zimbrel::utf8Text(dumps / "bloom_tex6.png").c_str());
    ImageFormat(&sub, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    ImageFormat(&downsampled, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    Color before = GetImageColor(downsampled, 64, 64);
    Color after = GetImageColor(sub, 64, 64);
    EXPECT_GT(before.r, 150);  // brightened by the depth of field
    EXPECT_EQ(after.r, before.r - 19);
    EXPECT_EQ(after.g, before.g - 19);
    UnloadImage(sub);
    UnloadImage(downsampled);
    zimbrel::test::setEnvironment("ZIMBREL_POST_DUMP", std::nullopt);
    postConfigReload();
}

}  // namespace
