// Weapon trails: starting, replacing, stopping and releasing, the blade's
// sampled points and colours, the ring of pairs, the B-spline and the ribbon.
#include "game/render/weapon_trails.h"

#include "game/app/session_control.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

#include "alchemy/anim_clock.h"
#include "alchemy/mat4.h"
#include "fixtures/item_tables.h"
#include "game/chr/chr.h"
#include "game/chr/chr_runtime.h"
#include "game/chr/chr_tag.h"
#include "game/floor/game_camera.h"
#include "game/items/items.h"
#include "game/shell/frame_state.h"

namespace {

using namespace zimbrel::game;
using zimbrel::alchemy::Mat4;
using zimbrel::alchemy::Vec3;

Mat4 translation(float x, float y, float z) {
    Mat4 m;
    zimbrel::alchemy::mat4Identity(m);
    zimbrel::alchemy::mat4SetTranslation(m, Vec3{x, y, z});
    return m;
}

class WeaponTrails : public ::testing::Test {
protected:
    void SetUp() override {
        gameSessionReset();
        setUpChr(enemy_, 7, "E01A", Chr::Enemy);
        characterList().live = {&enemy_};
    }
    void TearDown() override { gameSessionReset(); }

    // An animated character with one part and two bones (the second 50 up).
    static void setUpChr(Chr& chr, int32_t id, const char (&tag)[5], uint32_t kind) {
        chr.id = id;
        chr.tag = chrTagFromText(tag);
        chr.kind = kind;
        chr.model.flags = ChrModel::kFlagAnimated;
        chr.model.parts.emplace_back();
        // The bone cache at the current animation clock: what chrBoneMatrices gives.
        chr.boneCache = {translation(0, 0, 0), translation(0, 50, 0)};
        chr.boneCacheStamp = static_cast<int64_t>(zimbrel::alchemy::animClockNow());
    }

    // Ticks, moving the character by dx each time so that every tick adds a pair.
    void tickMoving(Chr& chr, int ticks, float dx = 20.0f) {
        for (int i = 0; i < ticks; ++i) {
            chr.frame.position.x += dx;
            trailTick();
        }
    }

    Chr enemy_;
};

TEST_F(WeaponTrails, StartingInAnOccupiedSlotFadesTheOldTrailOverFourTicks) {
    trailStart(&enemy_, 0, 0, 1, 0, 100);
    ASSERT_EQ(trailCount(), 1);
    Trail* old = trailList()[0];
    trailStart(&enemy_, 0, 0, 1, 0, 100);
    ASSERT_EQ(trailCount(), 2);
    EXPECT_TRUE(old->flags & Trail::kFading);
    EXPECT_EQ(old->fadeRate, 0.25f);
    tickMoving(enemy_, 3);
    EXPECT_EQ(trailCount(), 2);
    EXPECT_EQ(old->life, 0.25f);
    tickMoving(enemy_, 1);
    EXPECT_EQ(trailCount(), 1);  // the old one is gone at the fourth tick
    EXPECT_NE(trailList()[0], old);

    // A slot other than 0 or 1 is ignored.
    trailStart(&enemy_, 2, 0, 1, 0, 100);
    EXPECT_EQ(trailCount(), 1);
}

TEST_F(WeaponTrails, StoppingFadesOverTheGivenFrames) {
    trailStart(&enemy_, 0, 0, 1, 0, 100);
    trailStop(&enemy_, 0, 1);  // 1 (or 0): gone at the next tick
    tickMoving(enemy_, 1);
    EXPECT_EQ(trailCount(), 0);

    trailStart(&enemy_, 1, 0, 1, 0, 100);
    trailStop(&enemy_, 1, 10);
    EXPECT_FLOAT_EQ(trailList()[0]->fadeRate, 0.1f);
    tickMoving(enemy_, 9);
    ASSERT_EQ(trailCount(), 1);
    EXPECT_NEAR(trailList()[0]->life, 0.1f, 1e-5f);
    tickMoving(enemy_, 2);
    EXPECT_EQ(trailCount(), 0);

    // Releasing the character fades both slots over four ticks.
    trailStart(&enemy_, 0, 0, 1, 0, 100);
    trailStart(&enemy_, 1, 0, 1, 0, 100);
    trailReleaseChr(&enemy_);
    for (Trail* t : trailList()) EXPECT_EQ(t->fadeRate, 0.25f);
    tickMoving(enemy_, 4);
    EXPECT_EQ(trailCount(), 0);
}

TEST_F(WeaponTrails, AtMostSixteenTrailsLive) {
    std::vector<std::unique_ptr<Chr>> crowd;
    for (int i = 0; i < 20; ++i) {
        crowd.push_back(std::make_unique<Chr>());
        setUpChr(*crowd.back(), 100 + i, "E02A", Chr::Enemy);
    }
    for (auto& chr : crowd) trailStart(chr.get(), 0, 0, 1, 0, 100);
    EXPECT_EQ(trailCount(), kMaxTrails);
    // The 17th character's slot stays empty: stopping it touches nothing.
    trailStop(crowd[16].get(), 0, 10);
    for (Trail* t : trailList()) EXPECT_FALSE(t->flags & Trail::kFading);
}

TEST_F(WeaponTrails, OwnerGoneChangedOrBoneOutOfRangeFadesQuickly) {
    trailStart(&enemy_, 0, 0, 1, 0, 100);
    characterList().live.clear();
    trailTick();
    EXPECT_EQ(trailCount(), 0);  // fade rate 2: dead at once

    characterList().live = {&enemy_};
    trailStart(&enemy_, 0, 0, 1, 0, 100);
    enemy_.id = 8;  // the character now carries another id
    trailTick();
    EXPECT_EQ(trailCount(), 0);
    // Its slots were reset with the new id: a new trail starts cleanly.
    trailStart(&enemy_, 0, 0, 1, 0, 100);
    EXPECT_EQ(trailCount(), 1);

    trailClearAll();
    trailStart(&enemy_, 0, 5, 1, 0, 100);  // two bone matrices only
    trailTick();
    EXPECT_EQ(trailCount(), 0);

    enemy_.model.flags = 0;  // not animated
    trailStart(&enemy_, 0, 0, 1, 0, 100);
    trailTick();
    EXPECT_EQ(trailCount(), 0);
}

TEST_F(WeaponTrails, BladePointsAlongTheChosenAxis) {
    enemy_.frame.position = Vec3{100, 0, 200};
    trailStart(&enemy_, 0, 1, 0, 10, 100);  // bone 1 (50 up), x axis, base 10, length 100
    trailTick();
    const Trail* t = trailList()[0];
    EXPECT_EQ(t->count, 1u);
    EXPECT_NEAR(t->hilts[0].x, 110.0f, 1e-3f);
    EXPECT_NEAR(t->hilts[0].y, 50.0f, 1e-3f);
    EXPECT_NEAR(t->tips[0].x, 190.0f, 1e-3f);  // + 0.8 x length

    trailClearAll();
    trailStart(&enemy_, 0, 1, 2, 10, 100);  // z axis: the tip is (0.8 x length - base) past the hilt
    trailTick();
    t = trailList()[0];
    EXPECT_NEAR(t->hilts[0].z, 210.0f, 1e-3f);
    EXPECT_NEAR(t->tips[0].z, 280.0f, 1e-3f);
    // Other characters' trails stay grey.
    EXPECT_EQ(t->colourA, (std::array<float, 4>{0.5f, 0.5f, 0.5f, 1.0f}));
    EXPECT_EQ(t->colourB, (std::array<float, 4>{0.5f, 0.5f, 0.5f, 1.0f}));
}

TEST_F(WeaponTrails, PlayerBladeColoursAndLengthFromItsItems) {
    Chr player;
    setUpChr(player, 1, "C00A", Chr::Player);
    characterList().live = {&player};
    characterList().player = &player;
    // Sword row 1: trait bits 1, blade length 50 (byte 140); "WM" rows 2 and 3: trait bits 2 and 4.
    itemRulesInit();
    std::vector<zimbrel::test::PrmItemRecordDesc> swords(2);
    swords[1].params3 = {0, 1};
    swords[1].tail = {0, 50};
    std::vector<zimbrel::test::PrmItemRecordDesc> wm(12);
    wm[2].params3 = {0, 2};
    wm[3].params3 = {0, 4};
    for (uint8_t bits = 0; bits < 8; ++bits) wm[4 + bits].params3 = {0, bits};  // rows 4 to 11: bits 0 to 7
    ASSERT_TRUE(zimbrel::test::itemTableInstall(itemTables(), zimbrel::test::itemTableDesc(0, swords)));
    ASSERT_TRUE(zimbrel::test::itemTableInstall(itemTables(), zimbrel::test::itemTableDesc(11, wm)));
    auto item = [](int32_t category, int32_t number) {
        ItemInstance i;
        i.category = category;
        i.number = number;
        return i;
    };
    ItemInstance weapon = item(0, 1);
    ItemInstance gem = item(11, 2);
    ItemInstance charm = item(11, 3);
    ItemInstance armour = item(1, 0);
    armour.linkB = &charm;
    weapon.linkB = &gem;
    itemsInventory().equipment[1] = &weapon;  // slot 0 falls back to the second hand

    trailStart(&player, 0, 0, 1, 999, 999);  // the player's base and length come from the items
    trailTick();
    const Trail* t = trailList()[0];
    EXPECT_NEAR(t->hilts[0].y, 10.0f, 1e-3f);  // base 10
    EXPECT_NEAR(t->tips[0].y, 50.0f, 1e-3f);   // + 0.8 x 50
    EXPECT_EQ(t->colourA, (std::array<float, 4>{1.0f, 0.25f, 0.25f, 1.0f}));  // bits 3
    EXPECT_EQ(t->colourB, (std::array<float, 4>{0.0f, 0.5f, 1.0f, 1.0f}));

    player.wornItem = &armour;  // the worn item's attached charm adds bit 4: bits 7
    player.frame.position.x += 20;
    trailTick();
    EXPECT_EQ(t->colourA, (std::array<float, 4>{1.0f, 0.5f, 0.0f, 1.0f}));
    EXPECT_EQ(t->colourB, (std::array<float, 4>{0.0f, 1.0f, 0.5f, 1.0f}));

    // No weapon: length 100.
    itemsInventory().equipment[1] = nullptr;
    player.wornItem = nullptr;
    trailClearAll();
    trailStart(&player, 1, 0, 1, 0, 0);
    trailTick();
    EXPECT_NEAR(trailList()[0]->tips[0].y, 90.0f, 1e-3f);

    // Each element value's tip and hilt colours, worn alone.
    const std::array<float, 3> grey{0.5f, 0.5f, 0.5f}, red{1, 0.25f, 0.25f}, blue{0, 0.5f, 1}, violet{0.5f, 0, 1};
    const std::array<std::array<float, 3>, 2> colours[8] = {
        {grey, grey},     {red, red},    {blue, blue},   {red, blue},
        {violet, violet}, {red, violet}, {blue, violet}, {{{1, 0.5f, 0}, {0, 1, 0.5f}}},
    };
    for (int32_t bits = 0; bits < 8; ++bits) {
        ItemInstance worn = item(11, 4 + bits);
        player.wornItem = &worn;
        trailClearAll();
        trailStart(&player, 1, 0, 1, 0, 0);
        trailTick();
        const Trail& trail = *trailList()[0];
        const auto& [tip, hilt] = colours[bits];
        EXPECT_EQ(trail.colourA, (std::array<float, 4>{tip[0], tip[1], tip[2], 1.0f})) << bits;
        EXPECT_EQ(trail.colourB, (std::array<float, 4>{hilt[0], hilt[1], hilt[2], 1.0f})) << bits;
    }
    player.wornItem = nullptr;

    // With run flag 0x20 the blade pivots with the camera pitch about (0, 100, -10), lifted by 20.
    CameraTarget target;
    CameraProjection projection;
    GameCamera camera(&target, &projection, {});
    camera.appliedPitch = 0.3f;
    ChrGameRuntime runtime{0x20, &camera};
    setChrGameRuntime(&runtime);
    trailClearAll();
    trailStart(&player, 1, 0, 1, 0, 0);
    trailTick();
    // Worked out by hand: a turn about x by -0.3 has rows (1, 0, 0), (0, c, -s), (0, s, c)
    // with c = cos 0.3 = 0.9553365 and s = sin 0.3 = 0.2955202. The bone's origin
    // (0, -100, 10) turns to (0, -100c + 10s, 100s + 10c) = (0, -92.57845, 39.10537),
    // goes back by (0, 100, -10) and up by 20; the hilt lies 10 (the player's base)
    // along the turned y axis (0, c, -s): y = -92.57845 + 120 + 9.553365 = 36.97492,
    // z = 39.10537 - 10 - 2.955202 = 26.15018.
    EXPECT_NEAR(trailList()[0]->hilts[0].y, 36.97492f, 1e-3f);
    EXPECT_NEAR(trailList()[0]->hilts[0].z, 26.15018f, 1e-3f);
}

TEST_F(WeaponTrails, NearbyPairsReplaceTheNewestAndRibbonsNeedThreePairs) {
    trailStart(&enemy_, 0, 0, 1, 0, 100);
    tickMoving(enemy_, 1);
    tickMoving(enemy_, 1, 4.0f);  // midpoint moved less than 5: replaces entry 0
    const Trail* t = trailList()[0];
    EXPECT_EQ(t->count, 1u);
    EXPECT_FLOAT_EQ(t->tips[0].x, 24.0f);
    tickMoving(enemy_, 1);
    EXPECT_EQ(t->count, 2u);
    EXPECT_TRUE(trailBatches().empty());  // fewer than three pairs: nothing drawn
    tickMoving(enemy_, 1);
    ASSERT_EQ(trailBatches().size(), 1u);

    tickMoving(enemy_, 10);
    EXPECT_EQ(t->count, 8u);
    ASSERT_EQ(trailBatches().size(), 1u);
    const std::vector<TrailVertex>& ribbon = trailBatches()[0];
    ASSERT_EQ(ribbon.size(), 2u * 38u);  // eight pairs: 38 smoothed points (step 0.24)
    // The ribbon begins exactly at the newest pair: tip first, hilt second.
    EXPECT_FLOAT_EQ(ribbon[0].x, t->tips[0].x);
    EXPECT_FLOAT_EQ(ribbon[0].y, t->tips[0].y);
    EXPECT_FLOAT_EQ(ribbon[1].y, t->hilts[0].y);
    EXPECT_EQ(ribbon[0].u, 0.0f);
    EXPECT_EQ(ribbon[1].u, 1.0f);
    // Opaque over the newer half, fading to 0 over the older half.
    EXPECT_EQ(ribbon[2 * 18].a, 1.0f);
    EXPECT_LT(ribbon[2 * 30].a, 1.0f);
    EXPECT_EQ(ribbon[2 * 37].a, 0.0f);
    // v runs from 1 (plus the scroll) down to the scroll.
    float scroll = t->textureScroll;
    EXPECT_FLOAT_EQ(ribbon[0].v, 1.0f + scroll);
    EXPECT_NEAR(ribbon[2 * 37].v, scroll, 1e-5f);
    for (size_t i = 0; i < 38; ++i) {  // the hilt fades and scrolls with its tip (both colours are opaque)
        EXPECT_EQ(ribbon[2 * i + 1].v, ribbon[2 * i].v) << i;
        EXPECT_EQ(ribbon[2 * i + 1].a, ribbon[2 * i].a) << i;
    }
    // The scroll: 0.16 for each of the eleven ribbons built with a new pair, 0.025 for
    // one without; above 2 it wraps.
    EXPECT_NEAR(scroll, 11 * 0.16f, 1e-5f);
    tickMoving(enemy_, 1, 0.0f);
    EXPECT_NEAR(t->textureScroll, 1.785f, 1e-5f);
    tickMoving(enemy_, 2);
    EXPECT_NEAR(t->textureScroll, 0.105f, 1e-5f);
}

TEST_F(WeaponTrails, PausedTrailsNeitherSampleNorFade) {
    trailStart(&enemy_, 0, 0, 1, 0, 100);
    tickMoving(enemy_, 4);
    trailStop(&enemy_, 0, 10);
    const Trail* t = trailList()[0];
    uint32_t count = t->count;
    float life = t->life;
    float scroll = t->textureScroll;
    Vec3 tip = t->tips[0];
    FrameState::instance().flags |= FrameState::kFlagPause;
    tickMoving(enemy_, 3);
    EXPECT_EQ(t->count, count);
    EXPECT_EQ(t->life, life);
    EXPECT_EQ(t->textureScroll, scroll);
    EXPECT_EQ(t->tips[0].x, tip.x);
    EXPECT_EQ(trailBatches().size(), 1u);  // still drawn
    FrameState::instance().flags = 0;
    FrameState::instance().skipCountdown = 2;  // the end of a skip counts as paused
    tickMoving(enemy_, 1);
    EXPECT_EQ(t->life, life);
    FrameState::instance().skipCountdown = 0;
    tickMoving(enemy_, 1);
    EXPECT_LT(t->life, life);
}

TEST_F(WeaponTrails, DescribeListsEveryLiveTrail) {
    EXPECT_EQ(trailDescribe(), "");
    std::vector<zimbrel::data::ActAction> actions(1);
    actions[0].name = "ATK1";
    enemy_.runner.bind(&actions, nullptr, nullptr, nullptr, nullptr);
    enemy_.runner.play("ATK1");
    trailStart(&enemy_, 1, 0, 1, 0, 100);
    tickMoving(enemy_, 1);
    EXPECT_EQ(trailDescribe(),
              " [ATK1 slot 1 n=1 life=1.00 width=80.0 tip=(20,80,0) A=(0.50,0.50,0.50) B=(0.50,0.50,0.50)]");
    enemy_.runner.stop();
    EXPECT_EQ(trailDescribe().substr(0, 10), " [- slot 1");
}

TEST(TrailSpline, CountsAndTheConsoleWeights) {
    Vec3 points[8];
    Vec3 out[48];
    for (int i = 0; i < 8; ++i) points[i] = Vec3{10.0f * i, 1.0f, 0.0f};
    EXPECT_EQ(trailSpline(points, 8, out), 38);
    EXPECT_EQ(trailSpline(points, 4, out), 42);
    EXPECT_EQ(trailSpline(points, 3, out), 45);
    EXPECT_EQ(trailSpline(points, 1, out), 48);  // at most 48
    // At c = -1 three weights fall on the clamped first point: 1/6 + 0.666 + 1/6.
    trailSpline(points, 8, out);
    float sum = 0.16666667f + 0.666f + 0.16666667f;
    EXPECT_NEAR(out[0].y, sum, 1e-6f);
    EXPECT_NEAR(out[0].x, 0.0f, 1e-6f);
    // Inside, a straight line stays straight: the point at c = 3.08 (k = 17).
    EXPECT_NEAR(out[17].x / sum, 10.0f * (-1.0f + 17 * 0.24f), 0.05f);
    // The last point, c = 7.88, takes the weights of j = 6 to 9 (the last two on the
    // clamped last point): 1.88, 0.88, 0.12 and 1.12 away.
    auto w = [](double e) { return e < 1 ? e * e * e / 2 - e * e + 0.666 : (2 - e) * (2 - e) * (2 - e) / 6; };
    const double w6 = w(1.88), w7 = w(0.88), w8 = w(0.12), w9 = w(1.12);
    EXPECT_NEAR(out[37].y, w6 + w7 + w8 + w9, 1e-5);
    EXPECT_NEAR(out[37].x, 60 * w6 + 70 * (w7 + w8 + w9), 1e-3);
}

}  // namespace
