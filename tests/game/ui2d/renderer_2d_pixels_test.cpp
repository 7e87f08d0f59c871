// The 2D renderer drawing into a render target of a hidden window: what the
// shader and the GL state make of glyphs, a fade quad and a wide window.
#include "game/ui2d/renderer_2d.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/font_page_writer.h"
#include "game/app/session_control.h"
#include "game/ui2d/prim_list.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/text_printer.h"
#include "game/ui2d/texture_bank.h"
#include "game/ui2d/wide_art.h"
#include "host/port_settings.h"
#include "platform/gl_test_window.h"
#include "rlgl.h"
#include "test_support.h"

namespace zimbrel::game {
namespace {

using zimbrel::test::colorNear;

// The colour alone: the target's alpha follows GL's blending of the alpha channel.
::testing::AssertionResult rgbNear(Color actual, Color expected, int tolerance = 2) {
    return colorNear(Color{actual.r, actual.g, actual.b, 255}, Color{expected.r, expected.g, expected.b, 255},
                     tolerance);
}

// One hidden window for the suite; per case the renderer and a texture bank
// over real GL textures read from a fresh folder.
class Renderer2DPixels : public testing::Test {
protected:
    static void SetUpTestSuite() { window_ = new zimbrel::test::HiddenWindow(64, 64); }
    static void TearDownTestSuite() {
        delete window_;
        window_ = nullptr;
    }
    void SetUp() override {
        gameSessionReset();
        ASSERT_TRUE(window_->ready());
        TextureBank::instance().unloadAll();
        TextureBank::instance().setAssetsFolder(assets_.path());
        ASSERT_TRUE(Renderer2D::instance().init());
    }
    void TearDown() override {
        gameSessionReset();
        Renderer2D::instance().batching = Batching2D::ByState;
        Renderer2D::instance().shutdown();
        TextureBank::instance().unloadAll();
        TextureBank::instance().setAssetsFolder({});
        setDisplayLayoutFn(nullptr);
    }
    // Clears the target, then draws the letterbox bars and the 2D layer as the frame renderer does.
    void drawInto(const RenderTexture2D& target, Color clear) {
        BeginTextureMode(target);
        ClearBackground(clear);
        Renderer2D::instance().drawLetterbox(target.texture.width, target.texture.height);
        Renderer2D::instance().drawFrame(target.texture.width, target.texture.height);
        EndTextureMode();
    }
    void loadFontPages() {
        for (int slot = 1; slot <= 3; ++slot) {
            ASSERT_TRUE(zimbrel::test::writeFontPage(assets_ / TextureBank::instance().path(slot), {}));
        }
        TextureBank::instance().loadRange(1, 3);
    }
    static SpriteNode* quad(float x0, float y0, float x1, float y1, uint32_t colour, int layer) {
        SpriteNode* s = SpriteList::instance().alloc(x0, y0, 5, x1 - x0, y1 - y0, 0, 0, 1, 1, 297, layer);
        s->colour = colour;
        return s;
    }

    static zimbrel::test::HiddenWindow* window_;
    zimbrel::test::TempDir assets_;
};

zimbrel::test::HiddenWindow* Renderer2DPixels::window_ = nullptr;

TEST_F(Renderer2DPixels, AGlyphRowShowsTheInkOfItsFontCell) {
    loadFontPages();
    TextPrinter& printer = TextPrinter::instance();
    printer.init();
    printer.colour = 0x80808080;
    printer.penX = 100;
    printer.penY = 50;
    printer.print("A");  // quad x 99..115, y 50..66; ink from x 100.6 to 113.4

    RenderTexture2D target = LoadRenderTexture(640, 480);  // 1.25 pixels per unit across
    drawInto(target, Color{0, 0, 0, 255});
    zimbrel::test::Readback pixels(target);
    const int row = 62;  // virtual y 58, the glyph's middle
    for (int x = 128; x <= 139; ++x) EXPECT_TRUE(colorNear(pixels.at(x, row), Color{255, 255, 255, 255}, 2)) << x;
    for (int x : {118, 122, 145, 150}) EXPECT_TRUE(colorNear(pixels.at(x, row), Color{0, 0, 0, 255})) << x;
    EXPECT_TRUE(colorNear(pixels.at(133, 50), Color{0, 0, 0, 255}));  // above the cell's ink
    UnloadRenderTexture(target);
}

TEST_F(Renderer2DPixels, VerticalTextDrawsItsPrimitiveGlyphs) {
    loadFontPages();
    TextPrinter& printer = TextPrinter::instance();
    printer.init();
    printer.primMode = 1;
    printer.colour = 0x80808080;
    printer.penX = 100;
    printer.penY = 100;
    printer.print("A");  // a strip over x 100..116, y 101..117
    RenderTexture2D target = LoadRenderTexture(640, 480);
    drawInto(target, Color{0, 0, 0, 255});
    zimbrel::test::Readback pixels(target);
    EXPECT_TRUE(colorNear(pixels.at(135, 116), Color{255, 255, 255, 255}, 2));
    EXPECT_TRUE(colorNear(pixels.at(135, 100), Color{0, 0, 0, 255}));
    UnloadRenderTexture(target);
}

TEST_F(Renderer2DPixels, AFadeQuadBlendsInConsoleUnitsAndTheAlphaTestDropsFaintOnes) {
    quad(0, 0, 256, 448, 0x40000080, 1);    // red at half opacity
    quad(256, 0, 512, 448, 0x02FFFFFF, 1);  // alpha 2: discarded
    RenderTexture2D target = LoadRenderTexture(640, 480);
    drawInto(target, Color{0, 0, 255, 255});
    zimbrel::test::Readback pixels(target);
    EXPECT_TRUE(rgbNear(pixels.at(100, 200), Color{128, 0, 128, 255}));
    EXPECT_TRUE(colorNear(pixels.at(500, 200), Color{0, 0, 255, 255}));
    UnloadRenderTexture(target);
}

// 800 x 300 with 256 units of margin on each side, as the host's layout gives it.
DisplayLayout hostWideLayout(int, int) {
    DisplayLayout l;
    l.picture = {200, 0, 400, 300};
    l.viewport = {0, 0, 800, 300};
    l.sideMargin = 256;
    l.hudMargin = 256;
    return l;
}

TEST_F(Renderer2DPixels, AWideWindowIsPillarboxedOrScissoredWithEdgeSpritesInTheMargin) {
    quad(0, 0, 511, 448, 0x80808080, 0);  // the virtual screen in white, short of a full-width band
    RenderTexture2D target = LoadRenderTexture(800, 300);
    const Color grey{100, 100, 100, 255};
    drawInto(target, grey);
    {
        zimbrel::test::Readback pixels(target);
        EXPECT_TRUE(colorNear(pixels.at(100, 150), Color{0, 0, 0, 255}));  // bars beside the 4:3 picture
        EXPECT_TRUE(colorNear(pixels.at(400, 150), Color{255, 255, 255, 255}));
        EXPECT_TRUE(colorNear(pixels.at(700, 150), Color{0, 0, 0, 255}));
    }

    setDisplayLayoutFn(&hostWideLayout);
    quad(-100, 0, -50, 448, 0x80008000, 1);  // centre-anchored in the margin: scissored away
    {
        SpriteAnchorScope left(1);
        quad(0, 0, 32, 448, 0x80000080, 1);  // moved 256 units out: window x 0..25
    }
    drawInto(target, grey);
    zimbrel::test::Readback pixels(target);
    EXPECT_TRUE(colorNear(pixels.at(10, 150), Color{255, 0, 0, 255}));
    EXPECT_TRUE(colorNear(pixels.at(150, 150), grey));  // no bars: the viewport is the window
    EXPECT_TRUE(colorNear(pixels.at(400, 150), Color{255, 255, 255, 255}));
    EXPECT_TRUE(colorNear(pixels.at(700, 150), grey));
    UnloadRenderTexture(target);
}

// With the default layout the 4:3 picture sits centred and the bars cover the
// rest of the window to its last pixel: beside it on a wide window, above and
// below it on a tall one.
TEST_F(Renderer2DPixels, LetterboxBarsMeetThePictureEdgeToEdge) {
    struct Window {
        int w, h;
        std::vector<std::pair<int, int>> black, white;  // pixels
    };
    // 800 x 300: the picture is 400 wide from x 200; 300 x 800: 225 high from y 287;
    // 300 x 227: one row of bar above the picture and one below.
    // clang-format off
    const std::vector<Window> windows = {
        {800, 300, {{0, 0}, {799, 0}, {199, 150}, {600, 150}, {799, 299}, {0, 299}},
                   {{200, 150}, {599, 150}, {400, 0}, {400, 299}}},
        {300, 800, {{0, 0}, {0, 799}, {150, 286}, {150, 512}, {299, 799}, {299, 0}},
                   {{150, 287}, {150, 511}, {0, 400}, {299, 400}}},
        {300, 227, {{150, 0}, {150, 226}, {0, 0}, {299, 226}},
                   {{150, 1}, {150, 225}, {0, 100}, {299, 100}}},
    };
    // clang-format on
    quad(-1, -1, 513, 449, 0x80808080, 0);  // more than the whole virtual screen in white
    const Color grey{100, 100, 100, 255};
    for (const Window& win : windows) {
        RenderTexture2D target = LoadRenderTexture(win.w, win.h);
        drawInto(target, grey);
        zimbrel::test::Readback pixels(target);
        for (const auto& [x, y] : win.black)
            EXPECT_TRUE(colorNear(pixels.at(x, y), Color{0, 0, 0, 255}))
                << win.w << "x" << win.h << " at " << x << "," << y;
        for (const auto& [x, y] : win.white)
            EXPECT_TRUE(colorNear(pixels.at(x, y), Color{255, 255, 255, 255}))
                << win.w << "x" << win.h << " at " << x << "," << y;
        UnloadRenderTexture(target);
    }
}

// The shot of a 3440 x 1440 window with the host's layout (default widest
// aspect 2.3333: a 3360-pixel viewport around the 1920-pixel picture): the
// title backdrop's two halves become the title side art, which fills the
// viewport; outside it the letterbox is black.
TEST_F(Renderer2DPixels, TitleSideArtFillsAWideViewportWithBlackOutsideIt) {
    zimbrel::test::TempDir art;
    // Blue, green and red thirds.
    std::vector<uint8_t> rgba(3440u * 1440u * 4u, 255);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        const size_t x = i / 4 % 3440;
        rgba[i] = x >= 2294 ? 255 : 0;
        rgba[i + 1] = x >= 1146 && x < 2294 ? 255 : 0;
        rgba[i + 2] = x < 1146 ? 255 : 0;
    }
    const Image picture{rgba.data(), 3440, 1440, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
    ASSERT_TRUE(ExportImage(picture, (art.path() / "title_wide.png").string().c_str()));
    wideArtSetFolder(art.path());
    Image backdrop = GenImageColor(8, 8, Color{90, 90, 90, 128});
    const std::filesystem::path slotPath = assets_.path() / TextureBank::instance().path(29);
    std::filesystem::create_directories(slotPath.parent_path());
    ASSERT_TRUE(ExportImage(backdrop, slotPath.string().c_str()));
    UnloadImage(backdrop);
    TextureBank::instance().load(29);
    for (float x : {0.0f, 256.0f}) {
        SpriteNode* half = SpriteList::instance().alloc(x, 0, 1, 256, 448, 0, 0, 8, 8, 29, 0);
        ASSERT_NE(half, nullptr);
        half->colour = 0x80808080;
        half->flags = spriteFlagTitleArt;
    }
    setDisplayLayoutFn(&portDisplayLayout);
    ASSERT_EQ(displayLayout(3440, 1440).viewport, (DisplayRect{40, 0, 3360, 1440}));

    RenderTexture2D target = LoadRenderTexture(3440, 1440);
    drawInto(target, Color{100, 100, 100, 255});
    zimbrel::test::Readback pixels(target);
    for (int y : {10, 720, 1430}) {
        EXPECT_TRUE(rgbNear(pixels.at(20, y), Color{0, 0, 0, 255}));      // left bar
        EXPECT_TRUE(rgbNear(pixels.at(60, y), Color{0, 0, 255, 255}));    // left margin: the art's left part
        EXPECT_TRUE(rgbNear(pixels.at(1720, y), Color{0, 255, 0, 255}));  // the picture
        EXPECT_TRUE(rgbNear(pixels.at(3380, y), Color{255, 0, 0, 255}));  // right margin
        EXPECT_TRUE(rgbNear(pixels.at(3420, y), Color{0, 0, 0, 255}));    // right bar
    }
    UnloadRenderTexture(target);
    Renderer2D::instance().shutdown();
    wideArtSetFolder({});
}

// Writes a checkered picture with translucent squares into a slot's file and loads it.
void loadChecked(const std::filesystem::path& assets, int slot, Color a, Color b) {
    std::vector<Color> pixels(16 * 16);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = (i % 16 / 4 + i / 64) % 2 ? b : a;
    const Image image{pixels.data(), 16, 16, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
    const std::filesystem::path path = assets / TextureBank::instance().path(slot);
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(ExportImage(image, path.string().c_str()));
    TextureBank::instance().load(slot);
    ASSERT_TRUE(TextureBank::instance().isLoaded(slot));
}

// A busy wide frame (text, two textures, untextured quads and strips in every
// blending, depth writes on and off, scissored centre and edge anchors, an
// edge-filled backdrop) drawn once with the draws batched by state and once
// with a flush after every draw: the same bytes, from one flush per change of
// state instead of one per draw.
TEST_F(Renderer2DPixels, BatchingByStateDrawsTheSameBytesWithFewerFlushes) {
    loadFontPages();
    loadChecked(assets_.path(), 35, Color{200, 60, 20, 128}, Color{20, 90, 220, 60});
    loadChecked(assets_.path(), 36, Color{250, 250, 250, 100}, Color{0, 0, 0, 0});
    setDisplayLayoutFn(&hostWideLayout);
    SpriteNode* backdrop = SpriteList::instance().alloc(0, 0, 0, 512, 448, 0, 0, 16, 16, 35, 0);
    backdrop->colour = 0x80606060;
    backdrop->flags = spriteFlagEdgeFill;
    for (int i = 0; i < 48; ++i) {
        SpriteAnchorScope anchor(i % 3);
        const int texture = i % 5 == 0 ? 297 : 35 + i % 2;
        const float x = static_cast<float>(i % 8 * 60 - 20), y = static_cast<float>(i / 8 * 70 + 5);
        SpriteNode* s =
            SpriteList::instance().alloc(x, y, static_cast<float>(i % 7) * 5.5f, 90, 80, 0, 0, 16, 16, texture, i % 4);
        ASSERT_NE(s, nullptr);
        s->colour = 0x30000000u * static_cast<uint32_t>(1 + i % 3) | 0x204080u * static_cast<uint32_t>(1 + i % 2);
    }
    for (int i = 0; i < 4; ++i) {  // one depth and layer: sorted by texture, only the texture changes
        SpriteNode* s = SpriteList::instance().alloc(static_cast<float>(100 + 40 * i), 200, 20.5f, 60, 60, 0, 0, 16, 16,
                                                     35 + i % 2, 1);
        s->colour = 0x80808080;
    }
    static constexpr PrimVertex kStrip[4] = {{0, 0, 0}, {0, 60, 0}, {200, 0, 0}, {200, 60, 0}};
    static constexpr float kUv[8] = {0, 0, 0, 1, 1, 0, 1, 1};
    for (int i = 0; i < 6; ++i) {
        PrimObject* p = PrimList::instance().create(i % 2 ? 36 : -1, i % 3);
        p->setMesh(kStrip, kUv, 0x60208040u + static_cast<uint32_t>(i) * 0x100010u, 4, nullptr);
        p->primFlags = primFlagSingleColour;
        p->x = static_cast<float>(i * 50);
        p->y = static_cast<float>(i * 60);
        p->z = static_cast<float>(i * 3);
    }
    TextPrinter& printer = TextPrinter::instance();
    printer.init();
    for (int line = 0; line < 6; ++line) {
        printer.colour = line % 2 ? 0x80FFFFFF : 0x8040C0FF;
        printer.layer = line % 3 == 2 ? 2 : 0;
        printer.penX = 20;
        printer.penY = static_cast<float>(30 + 60 * line);
        printer.print("BATCHED TEXT %d: 0123456789", line);
    }

    struct Frame {
        std::vector<unsigned char> pixels;
        size_t commands = 0;
        unsigned long long flushes = 0;
    };
    RenderTexture2D target = LoadRenderTexture(800, 300);
    auto draw = [&](Batching2D batching) {
        Renderer2D& renderer = Renderer2D::instance();
        renderer.batching = batching;
        BeginTextureMode(target);
        ClearBackground(Color{30, 30, 30, 255});
        const unsigned long long before = rlGetRenderBatchFlushes();
        renderer.drawFrame(800, 300);
        Frame f;
        f.flushes = rlGetRenderBatchFlushes() - before;
        EndTextureMode();
        f.commands = renderer.lastList().commands.size();
        zimbrel::test::Readback pixels(target);
        const auto* data = static_cast<const unsigned char*>(pixels.image().data);
        f.pixels.assign(data, data + 800u * 300u * 4u);
        return f;
    };
    const Frame perCommand = draw(Batching2D::PerCommand);
    const Frame byState = draw(Batching2D::ByState);
    UnloadRenderTexture(target);

    EXPECT_TRUE(perCommand.pixels == byState.pixels);
    EXPECT_EQ(perCommand.flushes, perCommand.commands);
    EXPECT_EQ(byState.flushes, byState.commands);
    EXPECT_LT(byState.flushes * 2, perCommand.flushes);
}

TEST_F(Renderer2DPixels, DynamicTexturesReachTheGpuWithTheAlphaWidened) {
    TextureBank& bank = TextureBank::instance();
    const int slot = bank.createDynamic(3, 1);
    ASSERT_GE(slot, 286);
    uint32_t* pixels = bank.pixels(slot);
    pixels[0] = 0x80FF0000u;
    pixels[1] = 0x400000FFu;
    pixels[2] = 0xFF00FF00u;
    bank.upload(slot);
    const Texture2D* texture = bank.texture(slot);
    auto* gpu = static_cast<unsigned char*>(rlReadTexturePixels(texture->id, 3, 1, texture->format));
    ASSERT_NE(gpu, nullptr);
    EXPECT_EQ(gpu[3], 255);
    EXPECT_EQ(gpu[4], 255);  // red byte of the second pixel
    EXPECT_EQ(gpu[7], 127);
    EXPECT_EQ(gpu[11], 255);
    MemFree(gpu);
    EXPECT_EQ(pixels[1], 0x400000FFu);
}

TEST_F(Renderer2DPixels, AShaderThatDoesNotBuildLogsTheCompilersMessage) {
    testing::internal::CaptureStderr();
    std::string error;
    const unsigned int program = renderer2DLoadProgram("#version 330\nvoid main() { gl_Position = vec4(0.0) }\n",
                                                       "#version 330\nvoid main() {}\n", &error);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(program, 0u);
    EXPECT_EQ(error, "a stage does not compile");
    EXPECT_NE(log.find("Compile error: "), std::string::npos) << log;
    EXPECT_TRUE(Renderer2D::instance().init());  // the real one builds
}

}  // namespace
}  // namespace zimbrel::game
