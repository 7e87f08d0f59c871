// The key assignment page with the pad: the popups each row opens, swapping
// buttons in the button map, reset, back, and the configuration's button
// fields written when the page is left.
#include "game/menus/key_assign_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/menus/menu_test_support.h"
#include "game/shell/game_config.h"

namespace zimbrel::game {
namespace {

using test::MenuRig;
using KeyPage = ui::KeyAssignPage;

std::array<uint32_t, 8> buttons() { return ButtonMap::instance().buttons; }

// Every pad button of the map is held by exactly one action.
bool eachButtonOnce() {
    std::array<uint32_t, 8> b = buttons();
    std::sort(b.begin(), b.end());
    return b == std::array<uint32_t, 8>{1, 2, 4, 8, 16, 32, 64, 128};
}

class KeyAssignPageTest : public testing::Test {
protected:
    void SetUp() override {
        GameConfig::instance().reset();
        GameConfig::instance().apply();
        MenuRig::inOptionScene();
        MenuRig::loadMenuTextures();
        ui::menuHost().page = std::make_unique<KeyPage>();
        ui::menuHost().open = 1;
        page = static_cast<KeyPage*>(MenuRig::page());
        page->enter();
        rig.ticksN(40);
        ASSERT_EQ(page->fadeAlpha, ui::kMenuFadeFull);
        rig.sound.effects.clear();
    }
    void row(int r) { page->keyRow = static_cast<uint8_t>(r); }

    MenuRig rig;
    KeyPage* page = nullptr;
};

TEST_F(KeyAssignPageTest, EachRowShowsItsButtonAndRowSixBoth) {
    for (int r = 0; r < 8; ++r) EXPECT_NE(page->rowIcons[r], nullptr) << r;
    EXPECT_FLOAT_EQ(page->rowIcons[6]->cx, 280 + 9);
    EXPECT_FLOAT_EQ(page->rowIcons[7]->cx, 301 + 9);
    EXPECT_FLOAT_EQ(page->rowIcons[0]->hw, 8) << "a face button is 16 wide";
    EXPECT_FLOAT_EQ(page->rowIcons[4]->hh, 8.5f) << "L2 is 18 x 17";
}

TEST_F(KeyAssignPageTest, AFaceChoiceSwapsTheTwoActionsButtons) {
    rig.tick(kPadCross);  // row 0: square
    EXPECT_EQ(page->facePopup, 1);
    EXPECT_TRUE(page->frameABuilt);
    ASSERT_NE(page->popupCursor, nullptr);
    rig.tick(0, kPadDown);  // triangle
    EXPECT_FLOAT_EQ(page->popupCursor->cy, 32 + 40);
    rig.tick(kPadCross);
    EXPECT_EQ(page->facePopup, 0);
    EXPECT_FALSE(page->frameABuilt);
    EXPECT_EQ(page->popupCursor, nullptr);
    EXPECT_EQ(buttons()[2], kPadTriangle);
    EXPECT_EQ(buttons()[3], kPadSquare) << "the action that had triangle takes square";
    EXPECT_TRUE(eachButtonOnce());
    EXPECT_EQ(rig.sound.effects, (std::vector<int32_t>{4, 6, 1}));
    EXPECT_EQ(GameConfig::instance().assignment[0], 128u) << "written only when the page is left";
}

TEST_F(KeyAssignPageTest, ShoulderAndPairRowsOpenTheirPopups) {
    row(4);
    rig.tick(kPadCross);
    EXPECT_EQ(page->shoulderPopup, 1);
    rig.tick(0, kPadUp);
    EXPECT_EQ(page->popupChoice, 3);
    rig.tick(kPadCross);  // R2
    EXPECT_EQ(buttons()[7], kPadR2);
    EXPECT_TRUE(eachButtonOnce());

    row(6);
    rig.tick(kPadCross);
    EXPECT_EQ(page->pairPopup, 1);
    EXPECT_TRUE(page->frameBBuilt);
    rig.tick(0, kPadDown);
    rig.tick(0, kPadDown);
    EXPECT_EQ(page->popupChoice, 0) << "two choices wrap";
    rig.tick(0, kPadDown);
    rig.tick(kPadCross);
    EXPECT_EQ(page->pairPopup, 0);
    EXPECT_TRUE(eachButtonOnce());
}

TEST_F(KeyAssignPageTest, AShoulderRowHoldingAFaceButtonOpensTheFacePopup) {
    ButtonMap::instance().swap(kPadL2, kPadCross, -1, -1);
    ASSERT_EQ(buttons()[7], kPadCross);
    row(4);
    rig.tick(kPadCross);
    EXPECT_EQ(page->facePopup, 1);
    EXPECT_EQ(page->shoulderPopup, 0);
}

TEST_F(KeyAssignPageTest, BackClosesAPopupThenLeavesForTheConfigurationWritingTheFields) {
    rig.tick(kPadCross);
    rig.tick(kPadCircle);
    EXPECT_EQ(page->facePopup, 0);
    EXPECT_TRUE(page->isOpen());
    EXPECT_EQ(rig.sound.effects.back(), 5);
    row(1);
    rig.tick(kPadCross);  // cross
    rig.tick(kPadCross);  // swapped with circle
    EXPECT_EQ(buttons()[1], kPadCircle);
    rig.tick(kPadCircle);
    EXPECT_EQ(rig.sound.effects.back(), ui::kSePage);
    rig.tick();
    ASSERT_NE(MenuRig::page(), nullptr);
    EXPECT_STREQ(MenuRig::page()->title(), "GAME CONFIG");
    const std::array<uint32_t, 8> fields = GameConfig::instance().assignment;
    const std::array<uint32_t, 8> map = buttons();
    EXPECT_EQ(fields, (std::array<uint32_t, 8>{map[2], map[1], map[0], map[3], map[7], map[5], map[6], map[4]}));
}

TEST_F(KeyAssignPageTest, TheResetRowRestoresTheDefaultMapAtOnce) {
    ButtonMap::instance().swap(kPadSquare, kPadCircle, -1, -1);
    row(7);
    rig.tick(kPadCross);
    EXPECT_EQ(buttons(), (std::array<uint32_t, 8>{32, 64, 128, 16, 8, 2, 4, 1}));
    EXPECT_EQ(rig.sound.effects, std::vector<int32_t>{2});
    EXPECT_EQ(page->facePopup + page->pairPopup + page->shoulderPopup, 0);
}

TEST_F(KeyAssignPageTest, ThePointerPicksRowsAndPopupChoices) {
    ui::menuPointerInput(true, 0, 0, false, false, false, 0);
    ui::menuPointerInput(true, 100, 150 + 9, true, false, false, 0);
    rig.tick();
    rig.tick();
    EXPECT_EQ(page->keyRow, 2);
    rig.tick(kPadCross);  // circle's popup, its cursor on circle
    ui::menuPointerInput(true, 360, 34 * 2 + 24 + 32 * 3 + 10, true, false, false, 0);
    rig.tick();
    rig.tick();
    EXPECT_EQ(page->popupChoice, 3);
}

}  // namespace
}  // namespace zimbrel::game
