// The effects renderer: index lists and wrap windows as tables, and pixels of
// the test archive's quad drawn through the update and the frame's replay:
// the alpha-test threshold, adding, subtracting and mixing blends, the wrap
// window of the atlas, the external texture and an atlas that is missing.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "effects_fixture.h"
#include "game/render/post/post_pixels.h"
#include "test_support.h"

namespace zimbrel::game {
namespace {

using namespace zimbrel::test::post;

TEST(ExiRegion, MaskIsThePowerOfTwoWindowBelowTheSpan) {
    struct Case {
        uint32_t span, mask;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {64, 63}, {100, 63}, {512, 511}, {0xffffffc0u, 0x7fffffffu}};
    for (const Case& c : cases) EXPECT_EQ(exiRegionMask(c.span), c.mask) << c.span;
    // uMin 64, uMax 128: texel 70 stays, 130 wraps to 66.
    EXPECT_EQ((70u & exiRegionMask(64)) | 64u, 70u);
    EXPECT_EQ((130u & exiRegionMask(64)) | 64u, 66u);
}

TEST(ExiIndices, StripsWithoutAlternatingAndListsInThrees) {
    std::array<uint16_t, kEffectIndexBudget> out{};
    ExiBatchState strips;
    strips.vertexCount = 4;
    ASSERT_EQ(exiBatchIndices(strips, 12, out.data()), 18);
    const std::vector<uint16_t> expected{0, 1, 2, 1, 2, 3, 4, 5, 6, 5, 6, 7, 8, 9, 10, 9, 10, 11};
    EXPECT_EQ(std::vector<uint16_t>(out.begin(), out.begin() + 18), expected);
    EXPECT_EQ(exiBatchIndices(strips, 7, out.data()), 6);  // one whole strip
    strips.vertexCount = 3;                                // strips of one triangle each
    ASSERT_EQ(exiBatchIndices(strips, 6, out.data()), 6);
    EXPECT_EQ(out[3], 3);
    EXPECT_EQ(out[5], 5);
    strips.vertexCount = 2;
    EXPECT_EQ(exiBatchIndices(strips, 12, out.data()), 0);
    ExiBatchState list;
    list.triangleList = true;
    ASSERT_EQ(exiBatchIndices(list, 10, out.data()), 9);
    EXPECT_EQ(out[8], 8);
    strips.vertexCount = kEffectVertexBudget;
    EXPECT_EQ(exiBatchIndices(strips, kEffectVertexBudget, out.data()), 3 * (kEffectVertexBudget - 2));
}

// The quad of the test archive at 100 units in front of a 60-degree camera,
// drawn over a cleared 64 x 64 frame; the centre pixel is read back.
class EffectsPixels : public EffectsTest {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        camera_ = effectsTestCamera();
        alchemy::mat4Perspective(camera_.projection, 60.0f, 1.0f, 10.0f, 1000.0f);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove(assetsDir() / kAtlas, ec);
        effectsRenderer() = EffectsRenderer{};  // its GL objects went with the window
        EffectsTest::TearDown();
    }
    EffectObjectInfo& quad() { return world().records.objects[0]; }
    void setVertexAlpha(int alpha) {
        for (int i = 8; i < 12; ++i) world().tables.vertices[static_cast<size_t>(i)].w = static_cast<float>(alpha);
    }
    Rgba draw(const Frame& frame, Rgba background) {
        world().killAll();
        const alchemy::Vec3 at{0, 0, -100};
        world().spawn(0, 0, &at);
        effectsUpdate(camera_);
        frame.clear(background);
        effectsRender(camera_, camera_.projection);
        return frame.pixels().atTop(32, 32);
    }
    static constexpr const char* kAtlas = "DATA/EXI/ZM.PNG";
    CameraMatrices camera_;
};

// The fragment arithmetic: console colour units, alpha halved by the colour
// scale and doubled back from the texel, the test against 2/128.
float fragmentAlpha(int texelAlpha, int vertexAlpha) {
    return (static_cast<float>(texelAlpha) / 255.0f * 255.0f / 128.0f) *
           (static_cast<float>(vertexAlpha) / 255.0f * 0.5f);
}
bool passesAlphaTest(float a) { return std::floor(a * 128.0f + 0.001f) > 2.0f; }
int clampByte(float x) { return static_cast<int>(std::lround(std::fmin(std::fmax(x, 0.0f), 255.0f))); }

TEST_F(EffectsPixels, AlphaTestAndBlendsOfATexturedQuad) {
    PostGlWindow window;
    ASSERT_TRUE(window.ready());
    const Rgba texel{200, 100, 40, 255};
    ASSERT_TRUE(installAssetPng(kAtlas, 64, 64, [&](int, int) { return texel; }));
    ASSERT_TRUE(effectsRenderer().init());
    ASSERT_EQ(effectsRenderer().atlasWidth, 64);
    Frame frame(64, 64);

    struct Case {
        const char* name;
        ExiBlend blend;
        int alpha;
        Rgba background;
    } cases[] = {
        {"add half", ExiBlend::Add, 128, {10, 20, 30, 255}},
        {"add quarter", ExiBlend::Add, 64, {10, 20, 30, 255}},
        {"add at 3/128 passes", ExiBlend::Add, 6, {10, 20, 30, 255}},
        {"add at 2.5/128 is discarded", ExiBlend::Add, 5, {10, 20, 30, 255}},
        {"subtract half", ExiBlend::Subtract, 128, {200, 200, 200, 255}},
        {"subtract below zero", ExiBlend::Subtract, 255, {50, 250, 250, 255}},
        {"mix half", ExiBlend::Mix, 128, {0, 0, 255, 255}},
    };
    for (const Case& c : cases) {
        quad().blend = static_cast<uint8_t>(c.blend);
        setVertexAlpha(c.alpha);
        const float a = fragmentAlpha(texel.a, c.alpha);
        const int src[3] = {texel.r, texel.g, texel.b};
        const int dst[3] = {c.background.r, c.background.g, c.background.b};
        int expected[3];
        for (int k = 0; k < 3; ++k) {
            const float s = static_cast<float>(src[k]) * std::fmin(a, 1.0f);
            const float d = static_cast<float>(dst[k]);
            if (!passesAlphaTest(a))
                expected[k] = dst[k];
            else if (c.blend == ExiBlend::Subtract)
                expected[k] = clampByte(d - s);
            else if (c.blend == ExiBlend::Mix)
                expected[k] = clampByte(s + d * (1.0f - std::fmin(a, 1.0f)));
            else
                expected[k] = clampByte(d + s);
        }
        EXPECT_TRUE(rgbaNear(draw(frame, c.background), Rgba{expected[0], expected[1], expected[2], 0}, 2, false))
            << c.name;
    }
    // The pinned numbers of the first cases: a = 0.5 adds half the texel.
    quad().blend = 0;
    setVertexAlpha(128);
    EXPECT_TRUE(rgbaNear(draw(frame, {10, 20, 30, 255}), Rgba{110, 70, 50, 0}, 2, false));
    setVertexAlpha(5);
    EXPECT_TRUE(rgbaNear(draw(frame, {10, 20, 30, 255}), Rgba{10, 20, 30, 0}, 0, false));
}

TEST_F(EffectsPixels, AtlasWindowExternalTextureAndAMissingAtlas) {
    PostGlWindow window;
    ASSERT_TRUE(window.ready());
    Frame frame(64, 64);
    setVertexAlpha(128);

    // No atlas: the line, no atlas texture, untextured objects still draw.
    std::error_code ec;
    std::filesystem::remove(assetsDir() / kAtlas, ec);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(effectsRenderer().init());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("effects: cannot open " + (assetsDir() / kAtlas).make_preferred().string()), std::string::npos)
        << log;
    EXPECT_TRUE(effectsRenderer().init());  // the program exists: a second call returns at once
    EXPECT_TRUE(rgbaNear(draw(frame, {10, 20, 30, 255}), Rgba{10, 20, 30, 0}, 0, false));  // atlas objects skip
    quad().untextured = true;
    const float a = 128.0f / 255.0f * 0.5f;  // untextured: the vertex alpha alone
    const int grey = clampByte(128.0f * a);
    EXPECT_TRUE(rgbaNear(draw(frame, {10, 20, 30, 255}), Rgba{10 + grey, 20 + grey, 30 + grey, 0}, 2, false));
    quad().untextured = false;
    effectsRenderer() = EffectsRenderer{};

    // An atlas whose header announces a picture wider than a texture holds is refused
    // before it is decoded.
    ASSERT_TRUE(installAssetPng(kAtlas, 16, 4, [](int, int) { return Rgba{0, 0, 0, 255}; }));
    std::string png = zimbrel::test::readFile(assetsDir() / kAtlas);
    ASSERT_GT(png.size(), 24u);
    png[17] = '\x01';  // width 65 552
    zimbrel::test::writeFile(assetsDir() / kAtlas, png);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(effectsRenderer().init());
    const std::string refused = testing::internal::GetCapturedStderr();
    EXPECT_NE(refused.find("effects: " + (assetsDir() / kAtlas).make_preferred().string() +
                           " is not a picture the game can use"),
              std::string::npos)
        << refused;
    effectsRenderer() = EffectsRenderer{};

    // Atlas 256 x 4 whose red is the texel column: every fragment reads column
    // 130, which the window 64..127 wraps to 66.
    ASSERT_TRUE(installAssetPng(kAtlas, 256, 4, [](int x, int) { return Rgba{x, 0, 0, 255}; }));
    ASSERT_TRUE(effectsRenderer().init());
    for (int i = 12; i < 16; ++i)
        world().tables.vertices[static_cast<size_t>(i)] = {130.5f / 256.0f, 0.5f / 4.0f, 0, 0};
    quad().uMin = 64;
    quad().uMax = 128;
    quad().blend = static_cast<uint8_t>(ExiBlend::Mix);
    setVertexAlpha(255);  // a = 0.996: the texel nearly alone
    Rgba wrapped = draw(frame, {0, 0, 0, 255});
    EXPECT_NEAR(wrapped.r, 66, 1);
    quad().uMax = 64;  // span 0: every texel of the axis is column 64
    EXPECT_NEAR(draw(frame, {0, 0, 0, 255}).r, 64, 1);

    // The external texture: nothing drawn until the post passes hand one over.
    quad().textureSource = static_cast<uint16_t>(ExiTextureSource::External);
    EXPECT_TRUE(rgbaNear(draw(frame, {0, 0, 0, 255}), Rgba{0, 0, 0, 0}, 0, false));
    const uint32_t screen = makeUniformTexture({0, 200, 0, 255});
    effectsRenderer().setExternalTexture(screen, 4, 4);
    EXPECT_NEAR(draw(frame, {0, 0, 0, 255}).g, 199, 2);
    effectsRenderer().setExternalTexture(0, 0, 0);
    EXPECT_TRUE(rgbaNear(draw(frame, {0, 0, 0, 255}), Rgba{0, 0, 0, 0}, 0, false));

    // Bilinear sampling between texel centres: red lies on column 11 alone, green on
    // row 21, blue on texel (11, 21). Texel (10.25, 20.75) from the centres' grid takes
    // a quarter of column 11 and three quarters of row 21. The atlas's first and last
    // columns and rows are lit too, and a centre on them reads them alone.
    effectsRenderer() = EffectsRenderer{};
    ASSERT_TRUE(installAssetPng(kAtlas, 64, 64, [](int x, int y) {
        if (x == 32 && y == 32) return Rgba{200, 200, 200, 240};
        const bool column = x == 11 || x == 0 || x == 63, row = y == 21 || y == 0 || y == 63;
        return Rgba{column ? 200 : 0, row ? 200 : 0, x == 11 && y == 21 ? 200 : 0, 255};
    }));
    ASSERT_TRUE(effectsRenderer().init());
    quad().textureSource = static_cast<uint16_t>(ExiTextureSource::Atlas);
    quad().uMin = 0;
    quad().uMax = 64;
    const float whole = fragmentAlpha(255, 255);
    // A window of rows 16..24 (mask 7, fixed 16) reads row 29 from row 21.
    const struct {
        float u, v;  // in texels
        uint16_t vMin, vMax;
        float r, g, b;
    } samples[] = {{10.75f, 21.25f, 0, 64, 50, 150, 37.5f},
                   {0.5f, 63.5f, 0, 64, 200, 200, 0},
                   {63.5f, 0.5f, 0, 64, 200, 200, 0},
                   {40.5f, 29.5f, 16, 24, 0, 200, 0}};
    for (const auto& at : samples) {
        quad().vMin = at.vMin;
        quad().vMax = at.vMax;
        for (int i = 12; i < 16; ++i)
            world().tables.vertices[static_cast<size_t>(i)] = {at.u / 64.0f, at.v / 64.0f, 0, 0};
        EXPECT_TRUE(rgbaNear(draw(frame, {0, 0, 0, 255}),
                             Rgba{clampByte(at.r * whole), clampByte(at.g * whole), clampByte(at.b * whole), 0}, 2,
                             false))
            << at.u << ", " << at.v;
    }
    quad().vMin = 0;
    quad().vMax = 64;
    // Texel alpha 240 under vertex alpha 6: a x 128 = 240 x 6 / 510 = 2.82, not above 2.
    for (int i = 12; i < 16; ++i)
        world().tables.vertices[static_cast<size_t>(i)] = {32.5f / 64.0f, 32.5f / 64.0f, 0, 0};
    setVertexAlpha(6);
    EXPECT_TRUE(rgbaNear(draw(frame, {0, 0, 0, 255}), Rgba{0, 0, 0, 0}, 0, false));

    // The external texture is read through the whole 512 window from texel (0, 0):
    // green lies on its column 0, red on its row 0. A source that is neither draws nothing.
    setVertexAlpha(255);
    const uint32_t copy = makeTexture(
        4, 4,
        [](int x, int y) {
            return Rgba{y == 0 ? 200 : 0, x == 0 ? 200 : 0, 0, 255};
        },
        false);
    effectsRenderer().setExternalTexture(copy, 4, 4);
    quad().textureSource = static_cast<uint16_t>(ExiTextureSource::External);
    for (int i = 12; i < 16; ++i)
        world().tables.vertices[static_cast<size_t>(i)] = {0.5f / 512.0f, 0.5f / 512.0f, 0, 0};
    EXPECT_TRUE(
        rgbaNear(draw(frame, {0, 0, 0, 255}), Rgba{clampByte(200 * whole), clampByte(200 * whole), 0, 0}, 2, false));
    quad().textureSource = 2;
    EXPECT_TRUE(rgbaNear(draw(frame, {0, 0, 0, 255}), Rgba{0, 0, 0, 0}, 0, false));
    effectsRenderer().setExternalTexture(0, 0, 0);
}

}  // namespace
}  // namespace zimbrel::game
