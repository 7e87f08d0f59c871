// The name entry page driven with the pad: typing, backing over, the grid's
// wrapping cursor and the two questions answered in the system message window.
#include "game/menus/name_entry_page.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/menus/menu_test_support.h"
#include "game/shell/game_flags.h"
#include "game/shell/player_name.h"
#include "game/ui2d/menu_pointer.h"
#include "game/ui2d/screen_fade.h"
#include "game/ui2d/text_boxes.h"

namespace zimbrel::game {
namespace {

using test::MenuRig;

std::string nameBytes() { return std::string(ui::playerNameBuffer().text, 10); }

// Full-width A, B, ... as the name holds them.
std::string sjis(std::initializer_list<uint16_t> codes) {
    std::string s;
    for (uint16_t c : codes) {
        s += static_cast<char>(c >> 8);
        s += static_cast<char>(c & 0xff);
    }
    return s;
}
const std::string kSpace = sjis({0x8140});

class NameEntryPageTest : public testing::Test {
protected:
    void SetUp() override {
        MenuRig::inOptionScene();
        SceneManager::instance().currentId = sceneIdPack("NameEntr");
        rig.messages = true;
        ui::menuHostOpen(ui::kPageNameEntry);
        page = dynamic_cast<ui::NameEntryPage*>(MenuRig::page());
        ASSERT_NE(page, nullptr);
        rig.ticksN(40);
        ASSERT_EQ(page->fadeAlpha, ui::kMenuFadeFull);
        rig.sound.effects.clear();
    }
    // Confirms a cell.
    void typeCell(int cell) {
        page->cellCursor = static_cast<uint8_t>(cell);
        rig.tick(kPadCross);
        rig.tick();
    }
    void waitForMessage() {
        for (int i = 0; i < 20 && !SystemMessage::instance().isReady(); ++i) rig.tick();
        ASSERT_TRUE(SystemMessage::instance().isReady());
    }
    MenuRig rig;
    ui::NameEntryPage* page = nullptr;
};

TEST(NameEntryGrid, CellsFollowTheRowsAndTheControlsAreNotPrinted) {
    // clang-format off
    const std::vector<std::pair<int, uint16_t>> cells = {
        {0, 0x8260}, {14, 0x826E}, {25, 0x8279}, {26, 0x8140}, {30, 0x8281}, {55, 0x829A}, {63, 0x815E},
        {89, 0x8140}, {93, 0x8253}, {99, 0x824F}, {100, 0x8140}, {101, 0x95BD}, {104, 0x8F49}, {105, 0},
    };
    // clang-format on
    for (const auto& [cell, code] : cells) EXPECT_EQ(ui::nameEntryCell(cell), code) << cell;
    int controls = 0;
    for (int n = 0; n < ui::NameEntryPage::kCells; ++n) controls += ui::nameEntryIsControl(ui::nameEntryCell(n));
    EXPECT_EQ(controls, 4);
}

TEST_F(NameEntryPageTest, EntryShowsTheBlankNameTheHelpAndTheMusic) {
    EXPECT_EQ(nameBytes(), kSpace + kSpace + kSpace + kSpace + kSpace);
    EXPECT_EQ(ui::playerNameBuffer().mayLeave, 1);
    EXPECT_EQ(rig.sound.bgm.front(), 24);
    EXPECT_TRUE(GameFlags::instance().test(950));
    EXPECT_EQ(TextBoxes::instance().boxes[0].width, 420);
}

TEST_F(NameEntryPageTest, TheFifthCharacterSendsTheCursorToEndAndASixthOverwritesIt) {
    for (int cell : {0, 1, 2, 3, 4}) typeCell(cell);
    EXPECT_EQ(nameBytes(), sjis({0x8260, 0x8261, 0x8262, 0x8263, 0x8264}));
    EXPECT_EQ(ui::playerNameBuffer().position, 4);
    EXPECT_EQ(page->cellCursor, ui::NameEntryPage::kEndCell);
    ASSERT_NE(page->gridCursor, nullptr);
    EXPECT_FLOAT_EQ(page->gridCursor->hw, 16.5f);
    typeCell(25);
    EXPECT_EQ(nameBytes(), sjis({0x8260, 0x8261, 0x8262, 0x8263, 0x8279}));
    EXPECT_EQ(rig.sound.effects, std::vector<int32_t>(6, 1));
    EXPECT_EQ(ui::playerNameBuffer().mayLeave, 0);
}

TEST_F(NameEntryPageTest, BackAtTheFirstSlotIsQuietAndLeavesTheCharacterUnderTheCursor) {
    rig.tick(kPadCircle);
    EXPECT_TRUE(rig.sound.effects.empty());
    typeCell(0);
    typeCell(1);
    rig.tick(kPadCircle);
    EXPECT_EQ(ui::playerNameBuffer().position, 1);
    EXPECT_EQ(nameBytes(), sjis({0x8260, 0x8261}) + kSpace + kSpace + kSpace);
    rig.tick(kPadCircle);
    rig.tick(kPadCircle);
    EXPECT_EQ(nameBytes(), kSpace + kSpace + kSpace + kSpace + kSpace);
    EXPECT_EQ(rig.sound.effects, (std::vector<int32_t>{1, 1, 2, 2}));
    EXPECT_EQ(ui::playerNameBuffer().mayLeave, 1);
}

TEST_F(NameEntryPageTest, TheCursorWrapsAroundTheGrid) {
    struct Step {
        uint32_t repeat;
        int cursor;
    };
    page->cellCursor = 3;
    // clang-format off
    const std::vector<Step> steps = {
        {kPadUp, 93}, {kPadDown, 3}, {kPadLeftStickUp, 93}, {kPadDown | kPadRight, 4},
        {kPadLeft, 3}, {kPadLeft, 2}, {kPadLeft, 1}, {kPadLeft, 0}, {kPadLeft, 104}, {kPadRight, 0},
    };
    // clang-format on
    for (const Step& s : steps) {
        rig.tick(0, s.repeat);
        EXPECT_EQ(page->cellCursor, s.cursor) << s.repeat;
    }
    rig.tick(kPadStart);
    EXPECT_EQ(page->cellCursor, ui::NameEntryPage::kEndCell);
    EXPECT_EQ(rig.sound.effects.back(), ui::kSePage);
}

// The rows' edges: up moves 15 back except from the top row (0..14), which goes to
// the bottom row (+90); down moves 15 on except from the bottom row (90..104).
TEST_F(NameEntryPageTest, UpAndDownWrapOnlyFromTheEdgeRows) {
    // clang-format off
    const struct { int from; uint32_t repeat; int to; } cases[] = {
        {14, kPadUp, 104}, {15, kPadUp, 0}, {0, kPadUp, 90},
        {89, kPadDown, 104}, {90, kPadDown, 0}, {104, kPadDown, 14},
    };
    // clang-format on
    for (const auto& c : cases) {
        page->cellCursor = static_cast<uint8_t>(c.from);
        rig.tick(0, c.repeat);
        EXPECT_EQ(page->cellCursor, c.to) << c.from;
    }
}

TEST_F(NameEntryPageTest, EndWithTheBlankNameIsRefused) {
    page->cellCursor = ui::NameEntryPage::kEndCell;
    rig.tick(kPadCross);
    EXPECT_EQ(rig.sound.effects, std::vector<int32_t>{3});
    EXPECT_EQ(SystemMessage::instance().isOpen, 0);
    EXPECT_EQ(page->dialogState, ui::NameEntryPage::kTyping);
}

TEST_F(NameEntryPageTest, GridSwitchCellsAdvanceWithoutWriting) {
    typeCell(0);
    typeCell(101);
    EXPECT_EQ(ui::playerNameBuffer().position, 2);
    EXPECT_EQ(nameBytes(), sjis({0x8260}) + kSpace + kSpace + kSpace + kSpace);
}

// END asks which extras to play with (the answer sets one of flags 1265..1268),
// then whether the name is right; "no" asks the first question again, cancel
// there returns to typing, and "yes" closes the page over a fade to black.
TEST_F(NameEntryPageTest, TheQuestionsSetTheExtraFlagAndYesClosesThePage) {
    typeCell(7);
    GameFlags::instance().set(1268);
    page->cellCursor = ui::NameEntryPage::kEndCell;
    rig.tick(kPadCross);
    EXPECT_EQ(page->dialogState, ui::NameEntryPage::kFirstQuestion);
    EXPECT_EQ(page->gridMode, ui::NameEntryPage::kGridAsking);
    EXPECT_EQ(SystemMessage::instance().kind, 63);
    EXPECT_FALSE(GameFlags::instance().test(1268)) << "cleared when asked";
    EXPECT_EQ(ui::playerNameBuffer().mayLeave, 0);

    waitForMessage();
    rig.tick(kPadCross);  // the highlighted answer, 14
    rig.tick();
    EXPECT_TRUE(GameFlags::instance().test(1266));
    EXPECT_EQ(page->dialogState, ui::NameEntryPage::kFinalQuestion);
    EXPECT_EQ(SystemMessage::instance().kind, 62);

    const uint8_t cursorBefore = page->cellCursor;
    rig.tick(0, kPadLeft);
    EXPECT_EQ(page->cellCursor, cursorBefore) << "the pad is the message's while it is open";

    waitForMessage();
    rig.tick(kPadCircle);  // "no": the first question again
    EXPECT_EQ(page->dialogState, ui::NameEntryPage::kFirstQuestion);
    EXPECT_EQ(SystemMessage::instance().kind, 63);
    EXPECT_FALSE(GameFlags::instance().test(1266));
    waitForMessage();
    rig.tick(kPadCircle);  // cancel: typing again
    EXPECT_EQ(page->dialogState, ui::NameEntryPage::kTyping);
    EXPECT_EQ(page->gridMode, ui::NameEntryPage::kGridTyping);
    EXPECT_EQ(SystemMessage::instance().isOpen, 0);

    for (int i = 0; i < 20; ++i) rig.tick();
    rig.tick(kPadCross);
    waitForMessage();
    rig.tick(0, kPadDown);  // 15
    rig.tick(kPadCross);
    rig.tick();
    EXPECT_TRUE(GameFlags::instance().test(1267));
    waitForMessage();
    rig.tick(kPadCross);  // yes
    EXPECT_EQ(page->finished, 1);
    EXPECT_EQ(page->dialogState, ui::NameEntryPage::kFinished);
    EXPECT_FALSE(page->isOpen());
    EXPECT_EQ(SystemMessage::instance().isOpen, 0);
    EXPECT_FALSE(ScreenFade::instance().isIdle());
    EXPECT_EQ(nameBytes(), sjis({0x8267}) + kSpace + kSpace + kSpace + kSpace);
    rig.tick();
    EXPECT_EQ(ui::menuHost().open, 0) << "the host closes the menu after the page";
    ScreenFade::instance().reset();
}

TEST_F(NameEntryPageTest, ClickingACellTypesItAndTheControlsHaveNoRegion) {
    ui::MenuPointer& pointer = ui::menuPointer();
    pointer.regionCount = 0;
    page->pointerRegions();
    int mine = 0;
    for (int i = 0; i < pointer.regionCount; ++i) mine += pointer.regions[i].owner == page;
    EXPECT_EQ(mine, ui::NameEntryPage::kCells - 3);
    // Cell 16 (Q) is at x 58, y 180: its region starts 5 left and 7 above.
    ui::menuPointerInput(true, 0, 0, false, false, false, 0);
    ui::menuPointerInput(true, 60, 185, true, true, false, 0);
    rig.tick();
    rig.tick();
    rig.tick();
    EXPECT_EQ(nameBytes(), sjis({0x8270}) + kSpace + kSpace + kSpace + kSpace);
}

}  // namespace
}  // namespace zimbrel::game
