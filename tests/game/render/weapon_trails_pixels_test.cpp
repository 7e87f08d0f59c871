// Weapon trails drawn: a missing smoke texture logs its line and adds nothing;
// with the texture the ribbon adds its colour over its newer half.
#include <gtest/gtest.h>

#include "alchemy/anim_clock.h"

#include <filesystem>

#include "alchemy/mat4.h"
#include "base_folders.h"
#include "game/chr/chr.h"
#include "game/chr/chr_tag.h"
#include "game/render/weapon_trails.h"
#include "game/ui2d/texture_bank.h"
#include "post/post_pixels.h"

namespace {

using namespace zimbrel::game;
using namespace zimbrel::test::post;
using zimbrel::alchemy::Mat4;
using zimbrel::alchemy::Vec3;

TEST(WeaponTrailsPixels, MissingTextureLogsThenTheRibbonAddsItsColour) {
    PostGlWindow window;
    ASSERT_TRUE(window.ready());
    trailClearAll();
    characterList().clear();

    // An enemy whose blade (bone 0, y axis, length 100: 80 units) sweeps along
    // x at depth 300, the newest pair at x = 0.
    Chr enemy;
    enemy.id = 3;
    enemy.tag = chrTagFromText("E01A");
    enemy.kind = Chr::Enemy;
    enemy.model.flags = ChrModel::kFlagAnimated;
    enemy.model.parts.emplace_back();
    Mat4 bone;
    zimbrel::alchemy::mat4Identity(bone);
    enemy.boneCache = {bone};
    enemy.boneCacheStamp = static_cast<int64_t>(zimbrel::alchemy::animClockNow());
    enemy.frame.position = Vec3{-160, 0, -300};
    characterList().live = {&enemy};
    // Element bits 0 for enemies: grey (0.5) at both edges.
    trailStart(&enemy, 0, 0, 1, 0, 100);
    for (int i = 0; i < 8; ++i) {
        enemy.frame.position.x += 20.0f;
        trailTick();
    }
    ASSERT_EQ(trailBatches().size(), 1u);

    Mat4 view;
    zimbrel::alchemy::mat4Identity(view);
    Mat4 projection;
    zimbrel::alchemy::mat4Perspective(projection, 60.0f, 1.0f, 10.0f, 1000.0f);
    // World (-10, 40, -300) lies at pixel (60, 49) from the top of a 128 x 128 frame.
    const int px = 60, py = 49;
    Frame frame(128, 128);

    const std::filesystem::path smoke = zimbrel::assetsDir() / TextureBank::instance().path(285);
    std::error_code ec;
    std::filesystem::remove(smoke, ec);
    frame.clear(Rgba{10, 20, 30, 255});
    testing::internal::CaptureStderr();
    trailRender(view, projection);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("trails: cannot load " + smoke.string()), std::string::npos) << log;
    EXPECT_TRUE(rgbaNear(frame.pixels().atTop(px, py), Rgba{10, 20, 30, 255}, 0));  // no texture adds nothing

    // With the texture: white smoke times grey 0.5 at alpha 1 adds 128.
    trailRendererRelease();
    ASSERT_TRUE(installAssetPng(TextureBank::instance().path(285), 16, 16, [](int, int) { return Rgba{255, 255, 255, 255}; }));
    frame.clear(Rgba{10, 20, 30, 255});
    trailRender(view, projection);
    Pixels drawn = frame.pixels();
    EXPECT_TRUE(rgbaNear(drawn.atTop(px, py), Rgba{138, 148, 158, 255}, 1));  // alpha is not written
    EXPECT_TRUE(rgbaNear(drawn.atTop(4, py), Rgba{10, 20, 30, 255}, 0));      // beyond the oldest pair
    EXPECT_TRUE(rgbaNear(drawn.atTop(px, 120), Rgba{10, 20, 30, 255}, 0));    // below the hilt

    // The tip edge takes u = 0 and the hilt edge u = 1: a smoke texture red in its
    // left half and green in its right half shows red near the tip (world y 69,
    // u 0.14) and green near the hilt (world y 9.5, u 0.88).
    trailRendererRelease();
    ASSERT_TRUE(installAssetPng(TextureBank::instance().path(285), 16, 16, [](int x, int) {
        return x < 8 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255};
    }));
    frame.clear(Rgba{10, 20, 30, 255});
    trailRender(view, projection);
    Pixels halves = frame.pixels();
    EXPECT_TRUE(rgbaNear(halves.atTop(px, 38), Rgba{138, 20, 30, 255}, 1));
    EXPECT_TRUE(rgbaNear(halves.atTop(px, 60), Rgba{10, 148, 30, 255}, 1));

    // Every colour channel is written again afterwards: a plain clear reaches them all.
    rlClearColor(200, 100, 50, 128);
    rlClearScreenBuffers();
    EXPECT_TRUE(rgbaNear(frame.pixels().atTop(px, py), Rgba{200, 100, 50, 128}, 0));

    trailClearAll();
    trailRendererRelease();
    characterList().clear();
}

}  // namespace
