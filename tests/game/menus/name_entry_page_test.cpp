// The name entry page driven with the pad: typing, backing over, the grid's
// wrapping cursor and the two questions answered in the system message window.
#include "game/menus/name_entry_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/menus/menu_layout_probe.h"
#include "game/menus/menu_test_support.h"
#include "game/shell/game_flags.h"
#include "game/shell/game_start.h"
#include "game/shell/player_name.h"
#include "game/ui2d/menu_draw.h"
#include "game/ui2d/menu_pointer.h"
#include "game/ui2d/screen_fade.h"
#include "game/ui2d/text_boxes.h"
#include "game/ui2d/window_gradient.h"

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
        {0, 0x8260}, {14, 0x826E}, {15, 0x826F}, {25, 0x8279}, {26, 0x8140}, {30, 0x8281}, {45, 0x8290},
        {55, 0x829A}, {56, 0x8140}, {63, 0x815E}, {90, 0x8250},
        {75, 0x8183}, {89, 0x8140}, {93, 0x8253}, {99, 0x824F}, {100, 0x8140}, {101, 0x95BD}, {104, 0x8F49}, {105, 0},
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
    EXPECT_EQ(rig.sound.bgmStarts.front(), (std::pair<int32_t, int32_t>{4, 1})) << "fading in over 4, looped";
    EXPECT_EQ(page->cellCursor, 0);
    EXPECT_TRUE(GameFlags::instance().test(950));
    EXPECT_EQ(TextBoxes::instance().boxes[0].width, 420);
}

// Where the page prints: the name's five characters 30 apart from x 186 at
// y 74 in fixed-width glyphs over their underlines at y 104; the grid's cells
// 26 apart with a gap after every fifth column and rows 32 apart from y 148;
// the END button; and the help line.
TEST_F(NameEntryPageTest, TheNameItsUnderlinesAndTheGridWhereTheyBelong) {
    test::installMenuTexts({{20, "Choose a name."}});
    for (int cell : {0, 1, 2, 3, 4}) typeCell(cell);
    rig.tick();
    for (int k = 0; k < 5; ++k) {
        test::expectPrinted(
            "name slot " + std::to_string(k), sjis({static_cast<uint16_t>(0x8260 + k)}), 186 + 30.0f * k, 74,
            {.scaleX = 11.2f, .scaleY = 12.6f, .depth = 1, .colour = 0x40bbbbbbu, .proportional = false});
        const SpriteNode* line = page->underlines[static_cast<size_t>(k)];
        test::expectSpriteBox(line, 186 + 30.0f * k, 104, 26, 2, "underline " + std::to_string(k));
        EXPECT_EQ(line->texture, SpriteList::kUntextured);
        EXPECT_FLOAT_EQ(line->depth, 1);
        if (k < 4) EXPECT_EQ(line->colour, 0x407f6363u) << "underline " << k;
    }
    EXPECT_EQ(page->underlines[4]->colour & 0xffffff, 0x22227fu) << "the slot being written";
    // It blinks: its alpha is (sin of the pulse angle + 1) x 127.
    const auto pulse = static_cast<uint32_t>((ui::menuSinDeg(static_cast<float>(page->pulseAngle)) + 1) * 127);
    EXPECT_EQ(page->underlines[4]->colour >> 24, pulse) << "angle " << page->pulseAngle;
    page->cellCursor = 16;
    rig.tick();
    // clang-format off
    const struct { int cell; uint16_t code; float x, y; } cells[] = {
        {0, 0x8260, 32, 148},  {4, 0x8264, 136, 148}, {5, 0x8265, 188, 148},  {9, 0x8269, 292, 148},
        {10, 0x826A, 344, 148}, {14, 0x826E, 448, 148}, {16, 0x8270, 58, 180}, {30, 0x8281, 32, 212},
        {63, 0x815E, 110, 276}, {93, 0x8253, 110, 340}, {99, 0x824F, 292, 340},
    };
    // clang-format on
    for (const auto& c : cells) {
        const uint32_t colour = c.cell == 16 ? 0x4022227fu : 0x40bbbbbbu;
        test::expectPrinted("cell " + std::to_string(c.cell), sjis({c.code}), c.x, c.y,
                            {.scaleX = 8, .scaleY = 9, .depth = 1, .colour = colour, .proportional = false});
    }
    test::expectSpriteBox(page->controls[0], 440, 336, 31, 35, "END button");
    EXPECT_EQ(page->controls[0]->texture, 46);
    EXPECT_FLOAT_EQ(page->controls[0]->depth, 1);
    EXPECT_FLOAT_EQ(page->controls[0]->uL * 128, 62);
    EXPECT_FLOAT_EQ(page->controls[0]->vT * 128, 35);
    EXPECT_FLOAT_EQ(page->controls[0]->uR * 128, 93);
    EXPECT_FLOAT_EQ(page->controls[0]->vB * 128, 70);
    test::expectHelpBox(32, 403, 420, 40, "help line");
}

// The box behind the highlighted cell: centred 8 right of the cell's pen and
// 9 below it, 23 x 28; on END 13 below it and 33 x 39.
TEST_F(NameEntryPageTest, TheGridCursorOnACellAndOnEnd) {
    // clang-format off
    const struct { const char* what; uint32_t pressed, repeat; int times; float cx, cy, hw, hh; } steps[] = {
        {"cell 0", 0, 0, 0, 40, 157, 11.5f, 14},
        {"cell 45", 0, kPadDown, 3, 40, 253, 11.5f, 14},
        {"cell 52", 0, kPadRight, 7, 248, 253, 11.5f, 14},
        {"END", kPadStart, 0, 1, 456, 353, 16.5f, 19.5f},
        {"cell 103", 0, kPadLeft, 1, 430, 349, 11.5f, 14},
    };
    // clang-format on
    for (const auto& s : steps) {
        for (int i = 0; i < s.times; ++i) rig.tick(s.pressed, s.repeat);
        const SpriteNode* box = page->gridCursor;
        ASSERT_NE(box, nullptr);
        EXPECT_FLOAT_EQ(box->cx, s.cx) << s.what;
        EXPECT_FLOAT_EQ(box->cy, s.cy) << s.what;
        EXPECT_FLOAT_EQ(box->hw, s.hw) << s.what;
        EXPECT_FLOAT_EQ(box->hh, s.hh) << s.what;
    }
    EXPECT_FLOAT_EQ(page->gridCursor->depth, 0.9f);
    EXPECT_EQ(page->gridCursor->layer, 2);
    EXPECT_TRUE(test::spriteShowsTexels(page->gridCursor, WindowGradient::instance().textureId(), 0, 1, 33, 32));
}

// Each printable cell's click region starts 5 left and 7 above its pen and is
// 26 x 32; END's is its button.
TEST_F(NameEntryPageTest, CellRegionsWhereTheyBelong) {
    // clang-format off
    const struct { int cell; float x, y, w, h; } rows[] = {
        {0, 27, 141, 26, 32}, {5, 183, 141, 26, 32}, {52, 235, 237, 26, 32}, {99, 287, 333, 26, 32},
        {104, 440, 336, 31, 35},
    };
    // clang-format on
    const std::vector<ui::MenuRegion> regions = MenuRig::regionsOf(*page);
    for (const auto& row : rows) {
        const std::string what = "cell " + std::to_string(row.cell);
        const auto r = std::find_if(regions.begin(), regions.end(),
                                    [&row](const ui::MenuRegion& m) { return m.index == row.cell; });
        ASSERT_NE(r, regions.end()) << what;
        test::expectRegion(*r, row.x, row.y, row.w, row.h, kPadCross, 0, what);
    }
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
    // A name still blank past the first slot does not let Circle leave the scene.
    for (int i = 0; i < 3; ++i) rig.tick(kPadCircle);
    typeCell(102);
    EXPECT_EQ(nameBytes(), kSpace + kSpace + kSpace + kSpace + kSpace);
    EXPECT_EQ(ui::playerNameBuffer().position, 1);
    EXPECT_EQ(ui::playerNameBuffer().mayLeave, 0);
}

// The first and last extras, answers 13 and 16, set flags 1265 and 1268 (the last one
// is offered once the game was cleared).
TEST_F(NameEntryPageTest, TheFirstAndLastExtrasSetTheirFlags) {
    GameStart::instance().flag = 1;
    typeCell(7);
    struct Row {
        uint32_t move;
        int moves;
        int flag;
    };
    for (const Row& r : {Row{kPadUp, 1, 1265}, Row{kPadDown, 2, 1268}}) {
        page->cellCursor = ui::NameEntryPage::kEndCell;
        rig.tick(kPadCross);
        waitForMessage();
        for (int i = 0; i < r.moves; ++i) {  // from the highlighted 14
            rig.tick(0, r.move);
            rig.tick();
        }
        rig.tick(kPadCross);
        rig.tick();
        EXPECT_TRUE(GameFlags::instance().test(r.flag)) << r.flag;
        waitForMessage();
        rig.tick(kPadCircle);  // "no": the first question again
        waitForMessage();
        rig.tick(kPadCircle);  // cancel: typing again
        for (int i = 0; i < 20; ++i) rig.tick();
    }
    GameStart::instance().flag = 0;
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
    rig.tick();
    // While the final question is open the name shows again above it.
    test::expectPrinted("name again", sjis({0x8267}), 186, 154,
                        {.scaleX = 11.2f, .depth = 5, .layer = 0, .proportional = false});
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
    EXPECT_EQ(TextBoxes::instance().boxes[0].width, 0) << "the help line goes with the page";
    ScreenFade::instance().reset();
}

// The pointer moves the cursor only while the page takes input: not while
// the page still fades in, nor while a system message is open.
TEST_F(NameEntryPageTest, HoverMovesTheCursorOnlyWhileThePageTakesInput) {
    // clang-format off
    const struct { int32_t fade; bool message; bool moves; } rows[] = {
        {ui::kMenuFadeFull - 6, false, false}, {ui::kMenuFadeFull, true, false}, {ui::kMenuFadeFull, false, true},
    };
    // clang-format on
    for (const auto& r : rows) {
        page->cellCursor = 0;
        page->fadeAlpha = r.fade;
        SystemMessage::instance().isOpen = r.message ? 1 : 0;
        ui::MenuPointer& pointer = ui::menuPointer();
        pointer.hoverValid = 1;
        pointer.hoveredPage = page;
        pointer.hoverIndex = 16;
        page->pointerHover();
        SystemMessage::instance().isOpen = 0;
        EXPECT_EQ(page->cellCursor, r.moves ? 16 : 0) << "fade " << r.fade << " message " << r.message;
    }
    EXPECT_EQ(rig.sound.effects, std::vector<int32_t>{6});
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
