// The key assignment page with the pad: the popups each row opens, swapping
// buttons in the button map, reset, back, and the configuration's button
// fields written when the page is left.
#include "game/menus/key_assign_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/menus/menu_test_support.h"
#include "game/shell/game_config.h"
#include "game/ui2d/screen_fade.h"
#include "game/ui2d/texture_bank.h"

namespace zimbrel::game {
namespace {

using test::MenuRig;
using KeyPage = ui::KeyAssignPage;

// Returns a copy of the live map, so a test can sort it or keep it as a snapshot while later
// presses change the map itself.
std::array<uint32_t, 8> buttons() { return ButtonMap::instance().buttons; }

// Every pad button of the map is held by exactly one action.
bool eachButtonOnce() {
    // Sorting drops the order of the actions and leaves just the set of bits. A button held twice
    // pushes another out of the eight slots: with 32 twice and 16 gone, the copy reads 1, 2, 4, 8,
    // 32, 32, 64, 128 and differs at the fifth place.
    std::array<uint32_t, 8> b = buttons();
    std::sort(b.begin(), b.end());
    return b == std::array<uint32_t, 8>{1, 2, 4, 8, 16, 32, 64, 128};
}

// Puts a settled page into the menu host before each test. Tests drive it through rig.tick, whose
// first argument carries pressed pad bits and whose second carries the repeating bits that move a
// cursor, then read the page's state, the button map and the recorded sound effects.
class KeyAssignPageTest : public testing::Test {
protected:
    void SetUp() override {
        // The configuration and the button map are singletons that outlive a test. The reset has
        // to come before the apply, or the previous test's values would be put into use.
        GameConfig::instance().reset();
        GameConfig::instance().apply();
        MenuRig::inOptionScene();
        MenuRig::loadMenuTextures();
        ui::menuHost().page = std::make_unique<KeyPage>();
        ui::menuHost().open = 1;
        // The host owns the page and this is a borrowed pointer. It goes stale once the host holds
        // another page, so a test that leaves the page must fetch MenuRig::page() again.
        page = static_cast<KeyPage*>(MenuRig::page());
        page->enter();
        // The page ignores the pad until its rows have faded in fully; without this wait the first
        // press of a test would be lost.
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
    // Slots belong to icons, not rows: row six owns slots 6 and 7, and the reset row has none.
    // Left edges 280 and 301 plus the half width 9 give the centres 289 and 310.
    EXPECT_FLOAT_EQ(page->rowIcons[6]->cx, 280 + 9);
    EXPECT_FLOAT_EQ(page->rowIcons[7]->cx, 301 + 9);
    EXPECT_FLOAT_EQ(page->rowIcons[0]->hw, 8) << "a face button is 16 wide";
    EXPECT_FLOAT_EQ(page->rowIcons[4]->hh, 8.5f) << "L2 is 18 x 17";
    for (int r : {6, 7}) {
        EXPECT_FLOAT_EQ(page->rowIcons[r]->depth, 6) << "row six's icon " << r - 6;
        EXPECT_EQ(page->rowIcons[r]->layer, 1) << "row six's icon " << r - 6;
    }
}

// Without a popup the row cursor runs over the eight rows and wraps at both ends.
TEST_F(KeyAssignPageTest, TheRowCursorWrapsBothWays) {
    // clang-format off
    const struct { int from; uint32_t repeat; int to; } cases[] = {
        {3, kPadUp, 2}, {0, kPadUp, 7}, {3, kPadDown, 4}, {7, kPadDown, 0}, {5, kPadLeftStickUp, 4},
    };
    // clang-format on
    for (const auto& c : cases) {
        row(c.from);
        rig.tick(0, c.repeat);
        EXPECT_EQ(page->keyRow, c.to) << c.from << " " << c.repeat;
    }
    // The parentheses matter: this is five effects of value 6, one for each case, where braces
    // would mean the two effects 5 and 6.
    EXPECT_EQ(rig.sound.effects, std::vector<int32_t>(5, 6));
}

// Input waits until the rows have faded in and while a screen fade runs.
TEST_F(KeyAssignPageTest, InputWaitsForTheFadeInAndForAScreenFade) {
    page->fadeAlpha = 40;
    rig.tick(0, kPadDown);
    EXPECT_EQ(page->keyRow, 0);
    page->fadeAlpha = ui::kMenuFadeFull;
    // The rows are fully visible again here, so the running screen fade alone has to hold the
    // input back.
    ScreenFade::instance().start(0x7f000000u, 16, 0);
    rig.tick(0, kPadDown);
    EXPECT_EQ(page->keyRow, 0);
    ScreenFade::instance().reset();
    rig.tick(0, kPadDown);
    EXPECT_EQ(page->keyRow, 1);
    // Three presses were sent and one effect is recorded: an ignored press makes no sound either.
    EXPECT_EQ(rig.sound.effects, std::vector<int32_t>{6});
}

TEST_F(KeyAssignPageTest, AFaceChoiceSwapsTheTwoActionsButtons) {
    // A popup opens on choice 0 whatever button the row holds, and in the face popup that is
    // circle. One step down reaches triangle, which puts the cursor's centre at 34 * row + 32 *
    // choice + 40, here 0 + 32 + 40 = 72.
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
    // Row 4 edits map entry 7; rows and map entries are numbered differently. The popup opens on
    // choice 0, so one step up wraps to choice 3.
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
    // Moves on to choice 1, so that the press below picks the second pair rather than the one the
    // popup opened on. The pair's two buttons must change hands without leaving a duplicate in the
    // map.
    rig.tick(0, kPadDown);
    rig.tick(kPadCross);
    EXPECT_EQ(page->pairPopup, 0);
    EXPECT_TRUE(eachButtonOnce());
}

TEST_F(KeyAssignPageTest, AShoulderRowHoldingAFaceButtonOpensTheFacePopup) {
    // The popup follows the button a row holds, not the row's number. The swap gives cross to
    // entry 7, so row 4 offers the face buttons although it holds a shoulder button by default.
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
    // Row 1 holds cross and its popup opens on choice 0, circle, so two presses in a row make the
    // swap without any cursor move.
    row(1);
    rig.tick(kPadCross);  // cross
    rig.tick(kPadCross);  // swapped with circle
    EXPECT_EQ(buttons()[1], kPadCircle);
    // Circle now belongs to an action in the map, yet with no popup open it still means back: the
    // assignment does not change the menu's own keys.
    rig.tick(kPadCircle);
    EXPECT_EQ(rig.sound.effects.back(), ui::kSePage);
    // The page change is complete after one more tick. From here on the host holds the
    // configuration page, so the fixture's pointer must not be used.
    rig.tick();
    ASSERT_NE(MenuRig::page(), nullptr);
    EXPECT_STREQ(MenuRig::page()->title(), "GAME CONFIG");
    const std::array<uint32_t, 8> fields = GameConfig::instance().assignment;
    const std::array<uint32_t, 8> map = buttons();
    // The fields follow the order of the rows, not that of the map. After the swap the map is 64,
    // 32, 128, 16, 8, 2, 4, 1, which is written as 128, 32, 64, 16, 1, 2, 4, 8.
    EXPECT_EQ(fields, (std::array<uint32_t, 8>{map[2], map[1], map[0], map[3], map[7], map[5], map[6], map[4]}));
}

TEST_F(KeyAssignPageTest, TheResetRowRestoresTheDefaultMapAtOnce) {
    // Exchanges entries 0 and 2 first, so that the map differs from the defaults and the reset has
    // something to restore.
    ButtonMap::instance().swap(kPadSquare, kPadCircle, -1, -1);
    row(7);
    rig.tick(kPadCross);
    EXPECT_EQ(buttons(), (std::array<uint32_t, 8>{32, 64, 128, 16, 8, 2, 4, 1}));
    EXPECT_EQ(rig.sound.effects, std::vector<int32_t>{2});
    EXPECT_EQ(page->facePopup + page->pairPopup + page->shoulderPopup, 0);
}

// The centre of a sprite placed by its top-left corner and size.
struct KeyAssignBox {
    float x, y, w, h;
};
// Boxes are written as corner and size, sprites store centre and half size: {288, 82, 16, 17} must
// give centre 296, 90.5 and halves 8, 8.5. A null sprite ends this helper but not the calling
// test, which goes on to its next check.
void expectPlacedAt(const SpriteNode* sprite, KeyAssignBox box, const std::string& what) {
    ASSERT_NE(sprite, nullptr) << what;
    EXPECT_FLOAT_EQ(sprite->cx, box.x + box.w / 2) << what;
    EXPECT_FLOAT_EQ(sprite->cy, box.y + box.h / 2) << what;
    EXPECT_FLOAT_EQ(sprite->hw, box.w / 2) << what;
    EXPECT_FLOAT_EQ(sprite->hh, box.h / 2) << what;
}

// The frame sprite of the given size, or null.
const SpriteNode* frameFill(const std::vector<SpriteNode*>& frame, float w, float h) {
    // Returns the first match, so the size asked for must be unique within the frame. Exact
    // comparison works because these whole sizes halve without rounding, as 35 to 17.5. Empty
    // slots are skipped.
    for (const SpriteNode* s : frame)
        if (s && s->hw == w / 2 && s->hh == h / 2) return s;
    return nullptr;
}

TEST_F(KeyAssignPageTest, RowIconsAndBottomSpritesWhereTheyBelong) {
    // clang-format off
    const KeyAssignBox icons[] = {
        {288, 82, 16, 17}, {288, 116, 16, 17}, {288, 150, 16, 17}, {288, 184, 16, 17},
        {287, 218, 18, 17}, {287, 252, 18, 17}, {280, 287, 18, 15}, {301, 287, 18, 15},
    };
    // clang-format on
    for (int i = 0; i < 8; ++i)
        expectPlacedAt(page->rowIcons[static_cast<size_t>(i)], icons[i], "icon " + std::to_string(i));
    expectPlacedAt(page->bottom[0], {257, 381, 15, 24}, "bottom 0");
    expectPlacedAt(page->bottom[1], {328, 381, 15, 24}, "bottom 1");
    const TextureBank& bank = TextureBank::instance();
    for (const SpriteNode* s : page->bottom) {
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->texture, 46);
        // Sprites keep texture coordinates as fractions; multiplying by the texture's size gives
        // texels. The piece spans 94 to 109 by 94 to 118, which is 15 x 24, so it is drawn at its
        // own size.
        EXPECT_FLOAT_EQ(s->uL * float(bank.width(46)), 94);
        EXPECT_FLOAT_EQ(s->vT * float(bank.height(46)), 94);
        EXPECT_FLOAT_EQ(s->uR * float(bank.width(46)), 109);
        EXPECT_FLOAT_EQ(s->vB * float(bank.height(46)), 118);
        EXPECT_FLOAT_EQ(s->depth, 3);
        EXPECT_EQ(s->layer, 0);
    }
}

// Where the page prints its row labels (x 48, rows 34 apart from y 82, the
// reset row apart at y 342), the cursor's lit, and its help line.
TEST_F(KeyAssignPageTest, RowLabelsAndHelpLineWhereTheyBelong) {
    std::map<int, std::string> texts = {{91, "Choose a button for each action."}};
    const char* labels[] = {"ATTACK", "JUMP", "GUARD", "ITEM", "CAMERA LEFT", "CAMERA RIGHT", "TURN", "DEFAULTS"};
    for (int r = 0; r < 8; ++r) texts[92 + r] = labels[r];
    test::installMenuTexts(texts);
    // The first tick moves the cursor to row 1. The second prints with the cursor already there,
    // so the check does not depend on whether a tick reads input or prints first.
    rig.tick(0, kPadDown);
    rig.tick();
    const float y[] = {82, 116, 150, 184, 218, 252, 286, 342};
    for (int r = 0; r < 8; ++r) {
        const uint32_t colour = r == 1 ? 0x4022227fu : 0x40bbbbbbu;
        test::expectPrinted("row " + std::to_string(r), labels[r], 48, y[r],
                            {.scaleX = 8, .scaleY = 9, .depth = 0.9f, .colour = colour});
    }
    test::expectHelpBox(32, 403, 448, 40, "help line");
}

// The face popup of each row: its frame shifted by the row's offset, its four
// icons and the cursor on each choice.
TEST_F(KeyAssignPageTest, FacePopupPlacesByRow) {
    // The frame has its own table of offsets, which leaves the even step of 34 from row 4 on: 137,
    // 173 and 205 instead of 136, 170 and 204. The icons and the cursor below keep to 34 * row.
    const float offsets[] = {0, 34, 68, 102, 137, 173, 205};
    const uint32_t faces[] = {kPadL2, kPadR2, kPadL1};  // moved onto rows 4 to 6
    for (int row = 0; row < 7; ++row) {
        // Run again by hand for each row, which brings back the default map and a fresh page, and
        // points the fixture at that page. Without it the swaps made for one row would carry over
        // to the next.
        SetUp();
        if (row >= 4) {
            const uint32_t face = row == 4 ? kPadSquare : row == 5 ? kPadCross : kPadCircle;
            ButtonMap::instance().swap(faces[row - 4], face, -1, -1);
        }
        // The loop variable hides the fixture's row method, hence the explicit this.
        this->row(row);
        rig.tick(kPadCross);
        const std::string at = "row " + std::to_string(row);
        ASSERT_EQ(page->facePopup, 1) << at;
        const std::vector<SpriteNode*> frame(page->frameA.begin(), page->frameA.end());
        expectPlacedAt(frameFill(frame, 35, 24), {275, 78 + offsets[row], 35, 24}, at + " small fill");
        expectPlacedAt(frameFill(frame, 49, 130), {336, 25 + offsets[row], 49, 130}, at + " large fill");
        // Both fills stretch texels 50, 42 - 58, 50 of texture 39 at depth 5.
        const TextureBank& bank = TextureBank::instance();
        for (const SpriteNode* fill : {frameFill(frame, 35, 24), frameFill(frame, 49, 130)}) {
            ASSERT_NE(fill, nullptr) << at;
            ASSERT_EQ(fill->texture, 39) << at;
            EXPECT_FLOAT_EQ(fill->uL * float(bank.width(39)), 50) << at;
            EXPECT_FLOAT_EQ(fill->vT * float(bank.height(39)), 42) << at;
            EXPECT_FLOAT_EQ(fill->uR * float(bank.width(39)), 58) << at;
            EXPECT_FLOAT_EQ(fill->vB * float(bank.height(39)), 50) << at;
            EXPECT_FLOAT_EQ(fill->depth, 5) << at;
        }
        for (int k = 0; k < 4; ++k) {
            expectPlacedAt(page->popupIcons[static_cast<size_t>(k)], {357, 34.0f * row + 32 + 32.0f * k, 16, 17},
                           at + " icon " + std::to_string(k));
        }
        expectPlacedAt(page->popupCursor, {352, 34.0f * row + 28, 24, 24}, at + " cursor");
        EXPECT_EQ(page->popupCursor->layer, 0) << at;
        EXPECT_FLOAT_EQ(page->popupCursor->depth, 6) << at;
        const int gradient = page->popupCursor->texture;
        EXPECT_FLOAT_EQ(page->popupCursor->uL * float(bank.width(gradient)), 0) << at;
        EXPECT_FLOAT_EQ(page->popupCursor->vT * float(bank.height(gradient)), 1) << at;
        EXPECT_FLOAT_EQ(page->popupCursor->uR * float(bank.width(gradient)), 32) << at;
        EXPECT_FLOAT_EQ(page->popupCursor->vB * float(bank.height(gradient)), 32) << at;
        // Runs to 4 so that the last step checks the wrap. On row 1 the centres are 106, 138, 170
        // and then 74, where the popup opened.
        for (int choice = 1; choice < 5; ++choice) {
            rig.tick(0, kPadDown);
            EXPECT_FLOAT_EQ(page->popupCursor->cy, 34.0f * row + 32.0f * (choice % 4) + 40)
                << at << " choice " << choice;
            EXPECT_FLOAT_EQ(page->popupCursor->cx, 364) << at;
        }
        // The popup is still open here; the page is left before the next SetUp replaces it in the
        // host.
        page->leave();
    }
}

TEST_F(KeyAssignPageTest, ShoulderAndPairPopupsPlace) {
    for (int row = 4; row < 6; ++row) {
        SetUp();
        this->row(row);
        rig.tick(kPadCross);
        const std::string at = "row " + std::to_string(row);
        ASSERT_EQ(page->shoulderPopup, 1) << at;
        const std::vector<SpriteNode*> frame(page->frameA.begin(), page->frameA.end());
        // Here the frame does follow 34 * row, giving 136 and 170, unlike the face popup on the
        // same two rows.
        expectPlacedAt(frameFill(frame, 35, 24), {275, 78 + 34.0f * row, 35, 24}, at + " small fill");
        expectPlacedAt(frameFill(frame, 49, 130), {336, 25 + 34.0f * row, 49, 130}, at + " large fill");
        for (int k = 0; k < 4; ++k) {
            const SpriteNode* icon = page->popupIcons[static_cast<size_t>(k)];
            ASSERT_NE(icon, nullptr);
            EXPECT_FLOAT_EQ(icon->cx, 366) << at;
            // Icons lie 30 apart here, not 32. The first centre of row 4 is 177.5, half a unit
            // below the cursor's 177, because an icon is 15 high and the cursor 24.
            EXPECT_FLOAT_EQ(icon->cy, 34.0f * (row - 4) + 177.5f + 30.0f * k) << at << " icon " << k;
            EXPECT_FLOAT_EQ(icon->hw, 9) << at;
            EXPECT_FLOAT_EQ(icon->hh, 7.5f) << at;
        }
        expectPlacedAt(page->popupCursor, {352, 34.0f * (row - 4) + 165, 24, 24}, at + " cursor");
        EXPECT_EQ(page->popupCursor->layer, 2) << at;
        EXPECT_FLOAT_EQ(page->popupCursor->depth, 6) << at;
        for (int choice = 1; choice < 5; ++choice) {
            rig.tick(0, kPadDown);
            EXPECT_FLOAT_EQ(page->popupCursor->cy, 34.0f * (row - 4) + 30.0f * (choice % 4) + 177)
                << at << " choice " << choice;
        }
        page->leave();
    }
    SetUp();
    row(6);
    // Counted after SetUp and before the press, so the difference taken later is the popup's own
    // sprites.
    const int liveBefore = SpriteList::instance().liveCount();
    rig.tick(kPadCross);
    ASSERT_EQ(page->pairPopup, 1);
    const std::vector<SpriteNode*> frame(page->frameB.begin(), page->frameB.end());
    expectPlacedAt(frameFill(frame, 45, 24), {275, 282, 45, 24}, "pair small fill");
    expectPlacedAt(frameFill(frame, 68, 90), {347, 249, 68, 90}, "pair large fill");
    std::vector<std::pair<float, float>> centres;
    for (const SpriteNode* icon : page->popupIcons) {
        ASSERT_NE(icon, nullptr);
        EXPECT_FLOAT_EQ(icon->hw, 9);
        EXPECT_FLOAT_EQ(icon->hh, 7.5f);
        centres.emplace_back(icon->cx, icon->cy);
    }
    // Which slot holds which icon is not part of the check, so the centres are sorted by x and
    // then y before comparing.
    std::sort(centres.begin(), centres.end());
    const std::vector<std::pair<float, float>> wanted = {{372, 277.5f}, {372, 307.5f}, {391, 277.5f}, {391, 307.5f}};
    EXPECT_EQ(centres, wanted);
    expectPlacedAt(page->popupCursor, {362, 265, 42, 24}, "pair cursor");
    EXPECT_EQ(page->popupCursor->layer, 2);
    EXPECT_FLOAT_EQ(page->popupCursor->depth, 6);
    // Counts the slots in use, since a frame may leave some null; the lambda turns each pointer
    // into a bool.
    const auto frameSprites = std::count_if(frame.begin(), frame.end(), [](const SpriteNode* n) { return n; });
    EXPECT_EQ(SpriteList::instance().liveCount(), liveBefore + frameSprites + 4 + 1) << "two pairs: four icons";
    rig.tick(0, kPadDown);
    EXPECT_FLOAT_EQ(page->popupCursor->cy, 307);
    rig.tick(0, kPadDown);
    EXPECT_FLOAT_EQ(page->popupCursor->cy, 277);
}

TEST_F(KeyAssignPageTest, PointerRegionsOfTheRowsAndEachPopup) {
    struct Want {
        int32_t index;
        float x, y, w, h;
    };
    const auto check = [&](const std::vector<Want>& want, const std::string& what) {
        const std::vector<ui::MenuRegion> got = MenuRig::regionsOf(*page);
        ASSERT_EQ(got.size(), want.size()) << what;
        // The size check above has to stop the lambda on a mismatch, as this loop indexes both
        // lists by the length of the wanted one.
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].index, want[i].index) << what;
            EXPECT_FLOAT_EQ(got[i].x0, want[i].x) << what << " region " << want[i].index;
            EXPECT_FLOAT_EQ(got[i].y0, want[i].y) << what << " region " << want[i].index;
            EXPECT_FLOAT_EQ(got[i].x1, want[i].x + want[i].w) << what << " region " << want[i].index;
            EXPECT_FLOAT_EQ(got[i].y1, want[i].y + want[i].h) << what << " region " << want[i].index;
            EXPECT_EQ(got[i].padBits, kPadCross) << what;
        }
    };
    const float textY[] = {82, 116, 150, 184, 218, 252, 286, 342};
    std::vector<Want> rows;
    // Row 0 covers y 74 to 108 and row 1 starts at 108, so neighbours meet without a gap. The
    // reset row starts at 334, leaving 312 to 334 free.
    for (int r = 0; r < 8; ++r) rows.push_back({r, 40, textY[r] + 9 - 17, 290, 34});  // centred 9 below the pen
    check(rows, "no popup");
    // clang-format off
    const struct { int row; float x, y, step, w, h; int count; const char* what; } popups[] = {
        {3, 348, 34 * 3 + 24, 32, 32, 32, 4, "face popup on row 3"},
        {5, 348, 34 * 1 + 162, 30, 32, 30, 4, "shoulder popup on row 5"},
        {6, 358, 262, 30, 50, 30, 2, "pair popup"},
    };
    // clang-format on
    for (const auto& p : popups) {
        row(p.row);
        rig.tick(kPadCross);
        std::vector<Want> want;
        // Popup choices are numbered from 100, which keeps them apart from rows 0 to 7. Each
        // region is centred on the cursor's place for that choice: on row 3 the first runs from
        // 126 to 158, centre 142 = 34 * 3 + 40.
        for (int k = 0; k < p.count; ++k) want.push_back({100 + k, p.x, p.y + p.step * k, p.w, p.h});
        check(want, p.what);
        rig.tick(kPadCircle);
        rig.tick();
    }
}

TEST_F(KeyAssignPageTest, ThePointerPicksRowsAndPopupChoices) {
    ui::menuPointerInput(true, 0, 0, false, false, false, 0);
    // Height 159 lies in row 2's region, which runs from 142 to 176.
    ui::menuPointerInput(true, 100, 150 + 9, true, false, false, 0);
    rig.tick();
    rig.tick();
    EXPECT_EQ(page->keyRow, 2);
    rig.tick(kPadCross);  // circle's popup, its cursor on circle
    // The height is 68 + 24 + 96 + 10 = 198, inside the region of choice 3 from 188 to 220, and
    // 360 lies between its sides 348 and 380.
    ui::menuPointerInput(true, 360, 34 * 2 + 24 + 32 * 3 + 10, true, false, false, 0);
    rig.tick();
    rig.tick();
    EXPECT_EQ(page->popupChoice, 3);
}

}  // namespace
}  // namespace zimbrel::game
