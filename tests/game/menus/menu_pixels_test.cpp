// Menu pages drawn by the 2D renderer into a picture written as a PNG, read
// back from the file. The synthetic textures are white ink cells, so only
// where something is drawn is checked, not the exact look.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/menus/menu_test_support.h"
#include "game/progress/ranking.h"
#include "game/shell/game_config.h"
#include "game/ui2d/renderer_2d.h"
#include "platform/gl_test_window.h"
#include "test_support.h"

namespace zimbrel::game {
namespace {

using test::MenuRig;
using zimbrel::test::colorNear;

class MenuPixels : public testing::Test {
protected:
    static void SetUpTestSuite() { window_ = new zimbrel::test::HiddenWindow(64, 64); }
    static void TearDownTestSuite() {
        delete window_;
        window_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(window_->ready());
        ASSERT_TRUE(Renderer2D::instance().init());
    }
    void TearDown() override {
        rankingTableClear();
        Renderer2D::instance().shutdown();
    }
    // The 2D layer drawn at one pixel per unit, written to a PNG and loaded back.
    Image drawPicture(const char* name) {
        RenderTexture2D target = LoadRenderTexture(512, 448);
        BeginTextureMode(target);
        ClearBackground(Color{0, 0, 0, 255});
        Renderer2D::instance().drawFrame(512, 448);
        EndTextureMode();
        const std::filesystem::path path = pictures_.path() / name;
        {
            zimbrel::test::Readback pixels(target);
            EXPECT_TRUE(ExportImage(pixels.image(), path.string().c_str()));
        }
        UnloadRenderTexture(target);
        return LoadImage(path.string().c_str());
    }
    // Whether any pixel of the rectangle is lit.
    static bool anyLit(const Image& image, int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const Color c = GetImageColor(image, x, y);
                if (c.r > 40 || c.g > 40 || c.b > 40) return true;
            }
        return false;
    }

    static zimbrel::test::HiddenWindow* window_;
    zimbrel::test::TempDir pictures_;
};

zimbrel::test::HiddenWindow* MenuPixels::window_ = nullptr;

TEST_F(MenuPixels, TheRankingPageDrawsItsTitleAndTheRowsThatExist) {
    MenuRig rig(true);
    rankingTableClear();
    for (int i = 0; i < 3; ++i) {
        RankingEntry& row = rankingTable()[static_cast<size_t>(i)];
        row.rank = i + 1;
        std::snprintf(row.name, sizeof row.name, "RUN%d", i + 1);
        row.stats.level = 5;
    }
    MenuRig::inOptionScene();
    ui::menuHostOpen(ui::kPageRanking);
    rig.ticksN(45);
    Image picture = drawPicture("ranking.png");
    ASSERT_EQ(picture.width, 512);
    EXPECT_TRUE(anyLit(picture, 26, 28, 120, 60)) << "the title letters";
    EXPECT_TRUE(anyLit(picture, 25, 109, 47, 132)) << "the rank of the first row";
    EXPECT_TRUE(anyLit(picture, 63, 112, 100, 130)) << "the first row's name";
    EXPECT_FALSE(anyLit(picture, 25, 259, 120, 282)) << "the sixth line has no row";
    UnloadImage(picture);
}

TEST_F(MenuPixels, TheBrightnessOverlayDarkensThePicture) {
    MenuRig rig(true);
    SpriteNode* white = SpriteList::instance().alloc(0, 0, 5, 512, 448, 0, 0, 1, 1, SpriteList::kUntextured, 1);
    white->colour = 0x80808080;
    struct Step {
        uint8_t step;
        int level;
    };
    // Step 0 comes after another step: the overlay starts as if step 0 were applied.
    for (const Step& s : {Step{5, 191}, Step{0, 128}, Step{10, 255}}) {
        GameConfig::instance().brightnessStep = s.step;
        rig.tick();
        Image picture = drawPicture("brightness.png");
        Color c = GetImageColor(picture, 256, 224);
        c.a = 255;  // the target's alpha follows GL's blending of the alpha channel
        const auto level = static_cast<unsigned char>(s.level);
        EXPECT_TRUE(colorNear(c, Color{level, level, level, 255}, 3)) << int(s.step);
        UnloadImage(picture);
    }
}

}  // namespace
}  // namespace zimbrel::game
