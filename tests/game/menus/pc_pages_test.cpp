// The PC settings and key bindings pages over the program's own settings
// records and files in a folder of our own, with the keyboard and mouse fed
// through the raylib layer's input seam.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>
#include "audio/sound_folders.h"

#include "game/menus/menu_layout_probe.h"
#include "game/menus/menu_test_support.h"
#include "game/menus/pc_bindings_page.h"
#include "game/menus/pc_settings_page.h"
#include "game/player/aim_assist.h"
#include "game/shell/game_config.h"
#include "game/ui2d/screen_fade.h"
#include "game/ui2d/system_message.h"
#include "game/ui2d/text_boxes.h"
#include "game/ui2d/window_gradient.h"
#include "host/controls_config.h"
#include "host/pc_page_hooks.h"
#include "host/port_settings.h"
#include "platform_test_seam.h"
#include "raylib.h"
#include "test_support.h"

namespace zimbrel::game {
namespace {

using test::MenuRig;

// These are raylib's key codes, the same numbers that IsKeyDown and the controls file's key slots
// use, so one constant can be both injected as a press and written into a binding.
constexpr int32_t kKeyW = 87;
constexpr int32_t kKeyUp = 265;
constexpr int32_t kKeyX = 88;
constexpr int32_t kKeyEscape = 256;

// The menus over the program's settings, saved into a folder of our own; the
// keyboard and mouse are the sets below.
class PcPagesTest : public testing::Test {
protected:
    // Every case starts from default records, with both files pointed into the temporary folder.
    // No file is there yet, so one that appears later was written by the page under test. The port
    // record is reset after the load so that defaults hold whatever the load left in it.
    void SetUp() override {
        setControlsPath(dir / "controls.ini");
        setControlsConfig(defaultControlsConfig());
        loadPortSettings(dir / "zimbrel_port.ini", false);
        portSettings() = PortSettingsRecord{};
        installPcPageHooks();
        ui::PcHostHooks& h = ui::pcHostHooks();
        // This goes in after the install so that the counter is what stays in the hook table.
        // Frame rate steps then bump a number the tests can read, and a step that fails to apply
        // shows up as a missing count.
        h.applyFrameRate = [this] { applied += 1; };
        MenuRig::inOptionScene();
    }
    // The records, the save path and the disc folder are global to the program, so they are put
    // back here. Otherwise one case's bindings or voice folder would leak into the next.
    void TearDown() override {
        // Nothing stays held for the next case.
        for (int32_t code = ui::PcBindingsPage::kFirstKey; code <= ui::PcBindingsPage::kLastKey; ++code)
            if (IsKeyDown(code)) platform::seam::injectKey(code, false);
        // Button numbers run from zero up to but not including the count, while the key range
        // above includes its last code. Injected changes reach raylib's key state at the poll, so
        // the poll has to follow both loops.
        for (int32_t button = 0; button < ui::PcBindingsPage::kMouseButtons; ++button)
            if (IsMouseButtonDown(button)) platform::seam::injectMouseButton(button, false);
        PollInputEvents();
        setControlsPath({});
        setControlsConfig(defaultControlsConfig());
        portSettings() = PortSettingsRecord{};
        audio::soundSetDiscFolder(std::nullopt);
    }
    template <typename Page>
    Page* open(int32_t type = ui::kPagePcSettings) {
        // The page reads the kept cursor as it opens, so callers set settingsCursor first. The 45
        // ticks let the title settle and the fade finish before anything is asserted. Sounds made
        // on the way in are dropped, so a test counts its own alone. The result is null if the
        // page on show is not a Page.
        ui::menuHostOpen(type);
        rig.ticksN(45);
        rig.sound.effects.clear();
        return dynamic_cast<Page*>(MenuRig::page());
    }
    // The settings page's key bindings row, then the bindings page itself.
    ui::PcBindingsPage* openBindings() {
        // This goes through the real link row instead of opening the page directly, so the
        // bindings page has the settings page behind it and Circle has somewhere to return to. The
        // second 45 ticks cover the new page's own way in.
        pcPageStatics().settingsCursor = ui::PcSettingsPage::kLinkRow;
        open<ui::PcSettingsPage>();
        rig.tick(kPadCross);
        rig.ticksN(45);
        rig.sound.effects.clear();
        return dynamic_cast<ui::PcBindingsPage*>(MenuRig::page());
    }
    static ui::PcPageStatics& pcPageStatics() { return ui::pcPageStatics(); }
    // A missing file reads as an empty string, which lets a test compare against "" to show that
    // nothing was saved.
    std::string file(const char* name) const {
        return std::filesystem::exists(dir / name) ? zimbrel::test::readFile(dir / name) : "";
    }
    // Box 0 carries the help line of the page on show. The pointer goes into the live box, so its
    // text follows later ticks.
    static const char* help() { return TextBoxes::instance().boxes[0].text.data(); }
    // The live keyboard and mouse, as the window's once-per-frame poll delivers them.
    static void key(int32_t code, bool down) {
        platform::seam::injectKey(code, down);
        PollInputEvents();
    }
    static void mouseButton(int32_t button, bool down) {
        platform::seam::injectMouseButton(button, down);
        PollInputEvents();
    }
    // Presses a key for one tick, then lets it go.
    void pressKey(int32_t code) {
        // The key is down for exactly the one tick between the two calls. No tick follows the
        // release, so a test that needs the page to see the key up must tick once more.
        key(code, true);
        rig.tick();
        key(code, false);
    }

    MenuRig rig;
    zimbrel::test::TempDir dir;
    // Counts calls of the applyFrameRate hook, including the one made when a cancelled edit puts
    // the old value back.
    int applied = 0;
};

TEST_F(PcPagesTest, TheFadeReachesFullOnTheEleventhFrameAndStandsStillDuringAScreenFade) {
    ui::menuHostOpen(ui::kPagePcSettings);
    auto* page = dynamic_cast<ui::PcSettingsPage*>(MenuRig::page());
    ASSERT_NE(page, nullptr);
    while (!page->titleSettled) rig.tick();  // the first drawn frame
    // The loop above stops on frame 1, so these are frames 2 to 10, and the alpha must still be
    // short of its full 64 after each of them.
    for (int frame = 2; frame <= 10; ++frame) {
        rig.tick();
        EXPECT_LT(page->fadeAlpha, 64) << frame;
    }
    // The alpha stands at 60 after ten frames. A tick under a running screen fade must leave it at
    // 60, and the next tick without one counts as the eleventh frame and brings it to 64.
    ScreenFade::instance().start(0x80000000u, 20, 0);
    rig.tick();
    EXPECT_EQ(page->fadeAlpha, 60);
    ScreenFade::instance().reset();
    rig.tick();
    EXPECT_EQ(page->fadeAlpha, 64);
    // The blinking alpha: the whole part of (sin(angle) + 1) x 32, plus 32.
    for (int i = 0; i < 3; ++i) {
        rig.tick();
        // At 90 degrees this gives (1 + 1) x 32 + 32 = 96, at 270 degrees 32, and at 30 degrees
        // 80. The page keeps the whole part, so its value may lie less than one below the exact
        // figure; the 1e-6 absorbs rounding when the exact figure falls a hair under a whole
        // number.
        const double expected = (std::sin(page->blinkAngle * std::numbers::pi / 180.0) + 1.0) * 32.0 + 32.0;
        EXPECT_LE(page->blinkAlpha, expected + 1e-6) << page->blinkAngle;
        EXPECT_GT(page->blinkAlpha, expected - 1.0) << page->blinkAngle;
    }
    // Nor does the pointer resting on the down arrow scroll the list while a screen fade runs.
    ScreenFade::instance().start(0x80000000u, 60, 0);
    // The point (100, 367) lies on the down arrow's line. The same rest of kHoverWait + 2 ticks
    // does scroll the list when no screen fade runs, as the cursor test below shows, so a top row
    // still at 0 is the fade's doing.
    ui::menuPointerInput(true, 100, 367, false, 0, 0, 0);
    rig.ticksN(ui::PcPageBase::kHoverWait + 2);
    EXPECT_EQ(page->topRow, 0);
    ScreenFade::instance().reset();
}

// Over the item menu in the game, its two help lines are hidden.
TEST_F(PcPagesTest, OverTheItemMenuItsHelpLinesHide) {
    TextBoxes& boxes = test::overTheItemMenu();
    ASSERT_NE(open<ui::PcSettingsPage>(), nullptr);
    EXPECT_EQ(boxes.boxes[1].visible, 0);
    EXPECT_EQ(boxes.boxes[2].visible, 0);
    // The item menu is global state, so it is closed by hand here; TearDown does not touch it.
    itemsMenu().open = 0;
}

TEST_F(PcPagesTest, TheCursorSkipsHeadingsWrapsAndStartsOnWindowMode) {
    // Row 0 is the heading "DISPLAY", which cannot hold the cursor, so opening with 0 has to move
    // on to row 1.
    pcPageStatics().settingsCursor = 0;
    auto* page = open<ui::PcSettingsPage>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(pcPageStatics().settingsCursor, 1);
    EXPECT_STREQ(help(), ui::pcSettingsRows()[1].help);
    // Six steps from row 1 go 2, 3, 4, 5, 6 and then 8, since the heading takes no step of its
    // own. The next six run from 9 to 14. Rows 0 to 9 fit on screen, so row 8 does not scroll the
    // list.
    for (int i = 0; i < 6; ++i) rig.tick(0, kPadDown);
    EXPECT_EQ(pcPageStatics().settingsCursor, 8) << "the heading at row 7 is skipped";
    EXPECT_EQ(page->topRow, 0);
    for (int i = 0; i < 6; ++i) rig.tick(0, kPadDown);
    EXPECT_EQ(pcPageStatics().settingsCursor, 14);
    rig.tick(0, kPadDown);
    EXPECT_EQ(pcPageStatics().settingsCursor, 15);
    // The list shows ten rows, so keeping row 15 in view at the bottom puts 15 - 9 = 6 at the top.
    EXPECT_EQ(page->topRow, 6);
    // The mark covers one tick. Down at the last row does nothing while it is set, and the
    // following Down, with the mark not set again, wraps to row 1.
    ui::menuPointer().lastEventWasWheel = 1;  // a wheel step never wraps
    rig.tick(0, kPadDown);
    EXPECT_EQ(pcPageStatics().settingsCursor, 15);
    rig.tick(0, kPadDown);
    EXPECT_EQ(pcPageStatics().settingsCursor, 1);
    EXPECT_EQ(page->topRow, 0) << "the heading above row 1 comes into view";
    ui::menuPointer().lastEventWasWheel = 1;
    rig.tick(0, kPadUp);
    EXPECT_EQ(pcPageStatics().settingsCursor, 1);
    // Twelve steps to row 14, one to row 15 and one wrap make 14 sounds. The two wheel steps
    // stopped at the ends add none, so a refused step is silent.
    EXPECT_EQ(rig.sound.effects, std::vector<int32_t>(14, ui::kSeCursor));
    // Resting the pointer on the down arrow's line scrolls only while no row is edited.
    rig.tick(kPadCross);
    ASSERT_EQ(page->editRow, 1);
    // The pointer is left resting here for the rest of the case. The first wait passes with the
    // row edited and must not scroll; after Circle closes the edit, the same wait with the same
    // pointer must.
    ui::menuPointerInput(true, 100, 367, false, 0, 0, 0);
    rig.ticksN(ui::PcPageBase::kHoverWait + 2);
    EXPECT_EQ(page->topRow, 0) << "a row is edited";
    rig.tick(kPadCircle);
    ASSERT_EQ(page->editRow, -1);
    rig.ticksN(ui::PcPageBase::kHoverWait + 2);
    EXPECT_GT(page->topRow, 0);
}

TEST_F(PcPagesTest, TheShownValuesAreTheNearestTableEntries) {
    // The table runs Auto (32/9), 16:9, 21:9 (7/3), 4:3. An aspect of 1.5 is 0.17 from 4:3 and
    // 0.28 from 16:9, so it shows as index 3, and 4.0 lies beyond the widest entry and shows as
    // Auto.
    auto* page = open<ui::PcSettingsPage>();
    ASSERT_NE(page, nullptr);
    // clang-format off
    const struct { float aspect; int index; } aspects[] = {
        {2.3333f, 2}, {4.0f, 0}, {1.5f, 3}, {16.0f / 9.0f, 1},
    };
    // clang-format on
    for (const auto& c : aspects) {
        portSettings().maxAspect = c.aspect;
        EXPECT_EQ(page->currentValue(4), c.index) << c.aspect;
    }
    ControlsConfig c = controlsConfig();
    // Mouse speed is the sensitivity divided by 0.15, so 0.2 is a speed of 1.33. Of the eleven
    // steps, 1.25 at index 6 is nearer than 1.5 at index 7.
    c.sensitivityX = 0.2f;
    setControlsConfig(c);
    EXPECT_EQ(page->currentValue(9), 6);
    for (bool camera : {false, true}) {
        aimSetCameraRelativeAttacks(camera, false);
        EXPECT_EQ(page->currentValue(13), camera ? 0 : 1) << "attack direction";
    }
    // The value 2 is equally far from both entries, and the earlier one wins. In the second call
    // the count of 1 hides the 3, so index 0 comes back although 3 would match exactly: the count
    // bounds the search, not the array.
    const float tie[] = {1.0f, 3.0f};
    EXPECT_EQ(ui::pcNearestIndex(tie, 2, 2.0f), 0);
    EXPECT_EQ(ui::pcNearestIndex(tie, 1, 3.0f), 0);
}

// Stepping the aspect ratio writes the table's entry: 16:9 is 16/9, Auto 32/9.
TEST_F(PcPagesTest, TheAspectRatioRowWritesItsTableEntry) {
    // This is 21:9, index 2. Two steps left reach 16:9 at index 1 and Auto at index 0, and the
    // stored value must be the entry itself, not an adjusted copy of what was there before.
    portSettings().maxAspect = 7.0f / 3.0f;
    pcPageStatics().settingsCursor = 4;
    open<ui::PcSettingsPage>();
    rig.tick(kPadCross);
    rig.tick(0, kPadLeft);
    EXPECT_FLOAT_EQ(portSettings().maxAspect, 16.0f / 9.0f);
    rig.tick(0, kPadLeft);
    EXPECT_FLOAT_EQ(portSettings().maxAspect, 32.0f / 9.0f);
}

// A click on a spinner's arrow steps the value once, down on the left, up on the right.
TEST_F(PcPagesTest, ClickingTheSpinnerArrowsStepsOnce) {
    portSettings().fpsMode = 3;
    pcPageStatics().settingsCursor = 2;
    auto* page = open<ui::PcSettingsPage>();
    ASSERT_NE(page, nullptr);
    // Rows are placed by their distance from the top row shown, so the scroll position comes off
    // first. The 9 goes from the text's pen to the middle of the row's click region.
    const float y = ui::PcPageBase::rowY(2 - page->topRow) + 9;
    // The pointer is first parked at the corner, then pressed and released on the target with two
    // ticks for each half. The value is read after all four ticks, so a press that repeated while
    // held would show as a second step.
    const auto click = [&](float x) {
        ui::menuPointerInput(true, 0, 0, false, false, false, 0);
        ui::menuPointerInput(true, x, y, true, false, false, 0);
        rig.tick();
        rig.tick();
        ui::menuPointerInput(true, x, y, false, true, false, 0);
        rig.tick();
        rig.tick();
    };
    click(284);
    EXPECT_EQ(portSettings().fpsMode, 2);
    // The right arrow sits after the value's text, so its x depends on the value shown. It is read
    // afresh here, after the first click has changed that value; the left arrow at 284 does not
    // move.
    click(page->spinRightX + 6);
    EXPECT_EQ(portSettings().fpsMode, 3);
}

TEST_F(PcPagesTest, CircleWhileEditingTheFrameRatePutsItBackAndWritesNothing) {
    pcPageStatics().settingsCursor = 2;
    // The first Right comes before Cross and must change nothing. It makes no sound either: the
    // list checked further down begins with the 1 of opening the edit, then has a 6 for each step
    // and a 2 for the cancel.
    auto* page = open<ui::PcSettingsPage>();
    rig.tick(0, kPadRight);
    EXPECT_EQ(portSettings().fpsMode, 0) << "values change only while the row is edited";
    rig.tick(kPadCross);
    rig.tick(0, kPadRight);
    rig.tick(0, kPadRight);
    EXPECT_EQ(portSettings().fpsMode, 2);
    // Each step applies the new rate at once. Cancelling must apply it again, hence the 3 below;
    // putting back the record alone would leave the program running at the abandoned rate.
    EXPECT_EQ(applied, 2);
    rig.tick(kPadCircle);
    EXPECT_EQ(portSettings().fpsMode, 0);
    EXPECT_EQ(applied, 3);
    EXPECT_EQ(file("zimbrel_port.ini"), "");
    EXPECT_EQ(rig.sound.effects, (std::vector<int32_t>{1, 6, 6, 2}));
    // One more tick gives a page change time to happen, so the title check would catch a Circle
    // that both cancelled the edit and left the page.
    rig.tick();
    EXPECT_STREQ(MenuRig::page()->title(), "PC SETTINGS") << "Circle while editing stays on the page";

    rig.tick(kPadCross);
    rig.tick(0, kPadRight);
    rig.tick(kPadCross);
    // The file must equal the whole record's text, not just contain the changed line. Mode 1 is
    // the one written as "fps = 30".
    EXPECT_EQ(file("zimbrel_port.ini"), formatPortSettings(portSettings()));
    EXPECT_NE(file("zimbrel_port.ini").find("fps = 30\n"), std::string::npos);
    // One value a step, down to the first and no further.
    rig.tick(kPadCross);
    rig.tick(0, kPadLeft);
    EXPECT_EQ(portSettings().fpsMode, 0);
    // The spinner stops at its ends: a second Left at mode 0 leaves it at 0, unlike the two-valued
    // rows, where either direction toggles.
    rig.tick(0, kPadLeft);
    EXPECT_EQ(portSettings().fpsMode, 0);
    rig.tick(0, kPadRight);
    EXPECT_EQ(portSettings().fpsMode, 1);
    rig.tick();
    EXPECT_EQ(portSettings().fpsMode, 1) << "no step without left or right";
    // The record is changed behind the page's back while the row is still being edited. The page
    // reads the value live, so one tick is enough for the arrow's colour to follow.
    portSettings().fpsMode = 4;
    rig.tick();
    EXPECT_EQ(page->spinRight->colour, 0x407f7f7fu) << "144 can step up";
    rig.tick(0, kPadRight);
    EXPECT_EQ(portSettings().fpsMode, 5) << "Unlimited, the last";
    rig.tick(0, kPadRight);
    EXPECT_EQ(portSettings().fpsMode, 5);
    // An arrow that can't step is drawn at half strength: alpha 0x40 becomes 0x20 and each colour
    // 0x7f becomes 0x3f.
    EXPECT_EQ(page->spinRight->colour, 0x203f3f3fu) << "the last cannot";
}

// With no Japanese voice data beside the program, choosing Japanese is refused
// by a step and by a click alike: the message and sound 2, and nothing changes.
TEST_F(PcPagesTest, ARefusedVoiceLanguageChangesNothing) {
    // This names a folder that is not created, so no disc data is found there. English is index 1
    // and Japanese index 0, so one Left from English asks for Japanese.
    audio::soundSetDiscFolder(dir / "disc");
    pcPageStatics().settingsCursor = ui::PcSettingsPage::kVoiceRow;
    auto* page = open<ui::PcSettingsPage>();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->currentValue(ui::PcSettingsPage::kVoiceRow), 1);
    rig.tick(kPadCross);
    ASSERT_EQ(page->editRow, ui::PcSettingsPage::kVoiceRow);
    // Opening the edit makes a sound of its own; it is dropped so that the refusal must be the
    // single sound left.
    rig.sound.effects.clear();
    rig.tick(0, kPadLeft);
    EXPECT_EQ(rig.sound.effects, std::vector<int32_t>{ui::kSeCancelled});
    EXPECT_NE(std::string(help()).find("Japanese voices need your Zimbrel (Japan) disc image."), std::string::npos)
        << help();
    EXPECT_EQ(page->currentValue(ui::PcSettingsPage::kVoiceRow), 1);
    rig.tick(kPadCircle);
    ASSERT_EQ(page->editRow, -1);
    const std::string saved = file("zimbrel_port.ini");
    rig.sound.effects.clear();
    // Clickable values are numbered 1000 + 8 x row + value, and Japanese is value 0. The click is
    // placed directly and Cross carries it out, so this takes the click's way to the value with no
    // edit open. A refusal must not leave one open either.
    page->pendingClick = 1000 + 8 * ui::PcSettingsPage::kVoiceRow;  // the "Japanese" value
    rig.tick(kPadCross);
    EXPECT_EQ(rig.sound.effects, std::vector<int32_t>{ui::kSeCancelled});
    EXPECT_EQ(page->editRow, -1);
    EXPECT_EQ(page->currentValue(ui::PcSettingsPage::kVoiceRow), 1);
    EXPECT_EQ(file("zimbrel_port.ini"), saved) << "nothing is saved";
}

// Each row has two values, so 1 - before is the other one. Interpolation and the invert rows start
// at index 0, and Left from there has to come round to index 1 instead of stopping as the spinner
// does.
TEST_F(PcPagesTest, ChoiceRowsToggleAndSaveTheirFile) {
    struct Case {
        int row;
        const char* file;
        const char* line;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {3, "zimbrel_port.ini", "interpolation = off\n"},
        {5, "zimbrel_port.ini", "hud = classic\n"},
        {10, "controls.ini", "invert_x = 1\n"},
        {11, "controls.ini", "invert_y = 1\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        pcPageStatics().settingsCursor = static_cast<int8_t>(c.row);
        auto* page = open<ui::PcSettingsPage>();
        ASSERT_NE(page, nullptr);
        const int before = page->currentValue(c.row);
        // Cross opens the edit, Left changes the value and the second Cross confirms it, which is
        // the step that saves. The file is read only after that confirmation.
        rig.tick(kPadCross);
        rig.tick(0, kPadLeft);
        rig.tick(kPadCross);
        EXPECT_NE(file(c.file).find(c.line), std::string::npos) << c.row << "\n" << file(c.file);
        EXPECT_EQ(page->currentValue(c.row), 1 - before) << c.row;
        rig.tick(kPadCross);
        rig.tick(0, kPadRight);  // either side toggles, back again
        rig.tick(kPadCross);
        EXPECT_EQ(page->currentValue(c.row), before) << c.row;
        // The next pass opens the page anew, because the kept cursor is taken up on opening.
        ui::menuHostClose();
    }
}

TEST_F(PcPagesTest, ClickingTheSlowestMouseSpeedWritesBothSensitivities) {
    pcPageStatics().settingsCursor = 9;
    auto* page = open<ui::PcSettingsPage>();
    ASSERT_NE(page, nullptr);
    const float y = ui::PcPageBase::rowY(9 - page->topRow) + 10;
    ui::menuPointerInput(true, 0, 0, false, false, false, 0);
    // The first step's region runs from x 279 to 295, so 283 is inside it. That step is speed 0.3,
    // which gives 0.3 x 0.15 = 0.045 across and 0.3 x 0.12 = 0.036 up and down: the two axes have
    // different bases, and one slider sets both.
    ui::menuPointerInput(true, 283, y, true, false, false, 0);
    rig.tick();
    rig.tick();
    ui::menuPointerInput(true, 283, y, false, true, false, 0);
    rig.tick();
    rig.tick();
    EXPECT_FLOAT_EQ(controlsConfig().sensitivityX, 0.045f);
    EXPECT_FLOAT_EQ(controlsConfig().sensitivityY, 0.036f);
    // The click saves straight away. No edit was open, so there is no later confirmation that
    // could do it.
    EXPECT_NE(file("controls.ini").find("sensitivity_x = 0.045"), std::string::npos) << file("controls.ini");
    EXPECT_EQ(page->editRow, -1);
    EXPECT_EQ(rig.sound.effects.back(), ui::kSeCursor) << "a slider click without an edit open only steps";
}

// Every click region of a row, values included, is centred on the row's text:
// 31 high, from 9 - 15.5 below the pen.
TEST_F(PcPagesTest, ClickRegionsAreCentredOnTheirRows) {
    // rowOf turns a region's index into its list row, since each page numbers its regions
    // differently. The arrows' regions are passed over because they don't sit on a row, and the
    // count at the end keeps the check from succeeding on an empty list.
    auto check = [](ui::PcPageBase* page, auto rowOf) {
        int rows = 0;
        for (const ui::MenuRegion& r : MenuRig::regionsOf(*page)) {
            if (r.index == ui::PcPageBase::kArrowRegionUp || r.index == ui::PcPageBase::kArrowRegionDown) continue;
            const float pen = ui::PcPageBase::rowY(rowOf(r.index) - page->topRow);
            // The region runs from 6.5 above the pen to 24.5 below it. Rows are also 31 apart, so
            // neighbouring regions meet with no gap and no overlap.
            EXPECT_FLOAT_EQ(r.y0, pen + 9 - 15.5f) << page->title() << " " << r.index;
            EXPECT_FLOAT_EQ(r.y1, pen + 9 + 15.5f) << page->title() << " " << r.index;
            ++rows;
        }
        EXPECT_GE(rows, 10) << page->title();
    };
    pcPageStatics().settingsCursor = 9;
    auto* settings = open<ui::PcSettingsPage>();
    ASSERT_NE(settings, nullptr);
    // Indices below 100 are the rows themselves. From 1000 the row is (index - 1000) / 8, so 1033
    // is value 1 of row 4. From 2000 they are the slider's steps, which belong to row 9.
    check(settings, [](int32_t index) { return index < 100 ? index : index < 2000 ? (index - 1000) / 8 : 9; });
    ui::menuHostClose();
    rig.ticksN(2);
    ui::PcBindingsPage* bindings = openBindings();
    ASSERT_NE(bindings, nullptr);
    check(bindings, [](int32_t index) { return index; });
}

// Circle with no row edited leaves the settings for the page they were opened
// from (the option menu here).
TEST_F(PcPagesTest, CircleWithNoRowEditedLeavesTheSettings) {
    open<ui::PcSettingsPage>();
    rig.tick(kPadCircle);
    EXPECT_EQ(rig.sound.effects, std::vector<int32_t>{8});
    // The page changes on the tick after the press, so the title is read after this one.
    rig.tick();
    ASSERT_NE(MenuRig::page(), nullptr);
    EXPECT_STREQ(MenuRig::page()->title(), "OPTION");
}

// The aim rows change the aim rules' settings live while edited; controls.ini
// is written only when the edit is confirmed.
TEST_F(PcPagesTest, TheAimRowsApplyLiveAndAreSavedOnConfirm) {
    // Both settings get known starting values, so that one Right is sure to change each: assist
    // level 1 becomes 2, and camera-relative attacks go from true to false.
    aimSetAssistLevel(1, false);
    aimSetCameraRelativeAttacks(true, false);
    pcPageStatics().settingsCursor = 12;
    open<ui::PcSettingsPage>();
    // The file may not exist yet, in which case this is "". Comparing with it after the step shows
    // that the live change did not reach the disk.
    const std::string before = file("controls.ini");
    rig.tick(kPadCross);
    rig.tick(0, kPadRight);
    EXPECT_EQ(controlsConfig().aimAssist, 2);
    EXPECT_EQ(file("controls.ini"), before) << "aim assist stepped";
    rig.tick(kPadCross);
    EXPECT_EQ(file("controls.ini"), controlsText(controlsConfig())) << "aim assist confirmed";
    const std::string saved = file("controls.ini");
    // Down moves from row 12 to row 13. The text saved by the first confirmation is now the
    // baseline, so the second edit is shown to be held back in the same way.
    rig.tick(0, kPadDown);
    rig.tick(kPadCross);
    rig.tick(0, kPadRight);
    EXPECT_FALSE(controlsConfig().cameraRelativeAttacks);
    EXPECT_EQ(file("controls.ini"), saved) << "attack direction toggled";
    rig.tick(kPadCross);
    EXPECT_EQ(file("controls.ini"), controlsText(controlsConfig())) << "attack direction confirmed";
}

// The answer decides everything here. Cross only asks, and the changed values must survive until
// the reply. Afterwards the page's settings are back at their defaults and both files are written,
// while the window's aspect of 2.0 and the Walk key stay as they were.
TEST_F(PcPagesTest, TheEndRowPutsBackTheDefaultsButKeepsTheBindings) {
    portSettings().fpsMode = 3;
    portSettings().windowAspect = 2.0f;
    ControlsConfig c = controlsConfig();
    c.invertX = true;
    c.invertY = true;
    c.aimAssist = 2;
    c.inputs[kInputWalk].keys = {kKeyX, 0, 0, 0};
    setControlsConfig(c);
    pcPageStatics().settingsCursor = 15;
    auto* page = open<ui::PcSettingsPage>();
    ASSERT_NE(page, nullptr);
    rig.tick(kPadCross);
    // An open question is held as an edit of the end row. That keeps the page waiting over any
    // number of ticks until the message has an answer.
    EXPECT_EQ(page->editRow, 15);
    rig.tick();
    EXPECT_EQ(page->editRow, 15) << "the question waits for its answer";
    EXPECT_NE(SystemMessage::instance().isOpen, 0);
    EXPECT_TRUE(controlsConfig().invertY);
    EXPECT_EQ(page->currentValue(10), 1) << "invert X shows its second value, on";
    EXPECT_EQ(page->currentValue(11), 1);
    // The answer is written straight into the message, standing in for the player's choice; 1 is
    // the reply that goes ahead. The page picks it up on its next tick.
    SystemMessage::instance().m_answer = 1;
    rig.tick();
    EXPECT_EQ(page->editRow, -1);
    EXPECT_EQ(page->currentValue(10), 0);
    EXPECT_EQ(page->currentValue(11), 0);
    EXPECT_EQ(portSettings().fpsMode, 0);
    EXPECT_FLOAT_EQ(portSettings().windowAspect, 2.0f);
    EXPECT_FALSE(controlsConfig().invertY);
    EXPECT_EQ(controlsConfig().aimAssist, 1);
    EXPECT_EQ(controlsConfig().inputs[kInputWalk].keys[0], kKeyX);
    EXPECT_EQ(file("controls.ini"), controlsText(controlsConfig()));
    EXPECT_EQ(file("zimbrel_port.ini"), formatPortSettings(portSettings()));
}

TEST_F(PcPagesTest, AFailedSaveShowsItsMessageAndKeepsTheOldFile) {
    // The folder in this path does not exist, so the file cannot be opened for writing.
    setControlsPath(dir / "missing" / "controls.ini");
    pcPageStatics().settingsCursor = 11;
    open<ui::PcSettingsPage>();
    // Stderr is captured so that anything the failed save reports stays out of the test log. The
    // text is dropped, since the check is on what the player sees in the help box.
    testing::internal::CaptureStderr();
    rig.tick(kPadCross);
    rig.tick(0, kPadRight);
    rig.tick(kPadCross);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(controlsConfig().invertY) << "the change stays in effect";
    EXPECT_NE(std::string(help()).find("controls.ini could not be saved"), std::string::npos) << help();
}

TEST_F(PcPagesTest, KeyBindingLabelsAndTexts) {
    EXPECT_EQ(ui::pcKeyLabel(340), "L-SHIFT");
    EXPECT_EQ(ui::pcKeyLabel(345), "R-CTRL");
    EXPECT_EQ(ui::pcKeyLabel(344), "R-SHIFT");
    EXPECT_EQ(ui::pcKeyLabel(267), "PAGE DOWN");
    EXPECT_EQ(ui::pcKeyLabel(335), "KP ENTER");
    ui::PcBinding b;
    EXPECT_EQ(ui::pcBindingText(b), "---");
    // At most two keys are named, a third shows as "..", and of the two mouse slots the first is
    // used. A 0 marks an unused slot, so a binding with every slot at 0 reads "---".
    b.keys = {kKeyX, kKeyW, kKeyUp, 0};
    b.mouse = {2, 1};
    EXPECT_EQ(ui::pcBindingText(b), "X, W,.., Mouse R");
    b.keys = {};
    b.mouse = {9, 0};
    EXPECT_EQ(ui::pcBindingText(b), "Wheel Down");
    b.keys = {kKeyW, 0, 0, 0};
    // A code with no name adds nothing, but the separator after the key is already there, which is
    // why the text ends in a comma and a space.
    for (int32_t mouse : {10, -1}) {
        b.mouse = {mouse, 0};
        EXPECT_EQ(ui::pcBindingText(b), "W, ") << "mouse " << mouse << " has no name";
    }
    b.mouse = {1, 0};
    EXPECT_EQ(ui::pcBindingText(b), "W, Mouse L");
    // The 25 pad inputs in row order.
    const std::vector<int> inputs = {7,  6,  5,  4,  2,  3,  0,  1,  10, 8,  11, 16, 17,
                                     18, 19, 24, 20, 21, 22, 23, 12, 14, 15, 13, 9};
    // Other tests lean on this order: row 0 is input 7, row 1 is input 6 and row 11 is input 16,
    // the left stick's up. Row 25 is the page's end row and has no input.
    for (int row = 0; row < 25; ++row) EXPECT_EQ(ui::pcBindingsRowInput(row), inputs[static_cast<size_t>(row)]) << row;
    // With the default map the pad buttons read as the actions in search order 2, 1, 0, 3, 7, 5.
    std::map<int, std::string> texts;
    // Menu texts 92 to 97 name actions 0 to 5. Rows take their label from the action their button
    // holds, which is why rows 6 and 7, not 4 and 5, show actions 4 and 5.
    for (int j = 0; j < 6; ++j) texts[92 + j] = "Action " + std::to_string(j);
    test::installMenuTexts(texts);
    ButtonMap::instance().reset();
    const std::pair<int, const char*> actions[] = {{0, "Action 0"}, {1, "Action 1"}, {2, "Action 2"},
                                                   {3, "Action 3"}, {6, "Action 4"}, {7, "Action 5"}};
    for (const auto& [row, label] : actions) EXPECT_EQ(ui::pcBindingsRowLabel(row), label) << "row " << row;
    EXPECT_EQ(ui::pcBindingsRowLabel(15), "Walk");
    EXPECT_EQ(ui::pcBindingsRowLabel(24), "L3 Button");
    ButtonMap::instance().reset();
    EXPECT_EQ(ui::pcBindingsRowLabel(4), "Previous Item Slot") << "L1 holds action 6";
    EXPECT_EQ(ui::pcBindingsRowLabel(5), "Next Item Slot") << "R1 holds action 4";
    // With no action on any button, the row falls back to the button's own name.
    ButtonMap::instance().buttons = {};
    EXPECT_EQ(ui::pcBindingsRowLabel(0), "square");
}

TEST_F(PcPagesTest, CapturingAKeyMovesItAndKeepsThePreviousKeys) {
    ui::PcBindingsPage* page = openBindings();
    ASSERT_NE(page, nullptr);
    ControlsConfig c = controlsConfig();
    // The input already has two keys, and W belongs to Walk. Capturing W should put it first, move
    // Up and X back one slot each, and leave Walk with no key, so that one key never drives two
    // inputs.
    c.inputs[kInputLeftStickUp].keys = {kKeyUp, kKeyX, 0, 0};
    c.inputs[kInputWalk].keys = {kKeyW, 0, 0, 0};
    setControlsConfig(c);
    for (int i = 0; i < 11; ++i) rig.tick(0, kPadDown);
    ASSERT_EQ(pcPageStatics().bindingsCursor, 11);  // "lstick_up"
    key(kKeyW, true);                               // held before the wait: does not count
    rig.tick(kPadCross);
    EXPECT_TRUE(page->waitingForKey());
    EXPECT_STREQ(help(), "Press a key or button  (Esc: cancel / Del: clear)");
    rig.tick();
    EXPECT_TRUE(page->waitingForKey());
    // W has been down since before the wait, so the page has to see it up for a tick before a
    // fresh press can count. Without this tick the press would look like the same hold going on.
    key(kKeyW, false);
    rig.tick();
    pressKey(kKeyW);
    EXPECT_FALSE(page->waitingForKey());
    const InputBinding& up = controlsConfig().inputs[kInputLeftStickUp];
    EXPECT_EQ(up.keys, (std::array<int32_t, 4>{kKeyW, kKeyUp, kKeyX, 0}));
    EXPECT_EQ(controlsConfig().inputs[kInputWalk].keys, (std::array<int32_t, 4>{}));
    // The page's own view, read through the host hooks, must agree with the stored record. Up's
    // third key, X, shows only as "..".
    EXPECT_EQ(ui::pcBindingText(ui::pcHostHooks().readControls().inputs[kInputLeftStickUp]), "W, UP,..");
    EXPECT_NE(file("controls.ini").find("lstick_up"), std::string::npos);
    EXPECT_EQ(file("controls.ini"), controlsText(controlsConfig()));
    EXPECT_EQ(rig.sound.effects.back(), ui::kSeConfirmed);
}

TEST_F(PcPagesTest, TheRightMouseButtonMovesToTheCursorInput) {
    ui::PcBindingsPage* page = openBindings();
    ASSERT_NE(page, nullptr);
    rig.tick(kPadCross);  // row 0: "square"
    mouseButton(1, true);
    rig.tick();
    mouseButton(1, false);
    // Mouse slots hold raylib's button number plus one, leaving 0 free to mean unused, so right
    // button 1 is stored as 2. Row 0 is input 7 and row 1, cross, is input 6, which loses the
    // button.
    EXPECT_EQ(controlsConfig().inputs[7].mouse[0], 2);
    EXPECT_EQ(controlsConfig().inputs[6].mouse[0], 0) << "cross had the right button";
    EXPECT_TRUE(page->releaseWait);
    // After a capture the page ignores input until nothing is held. Holding the very last code
    // shows that the scan for held keys includes the end of its range.
    key(ui::PcBindingsPage::kLastKey, true);  // the last key still held keeps the wait
    rig.tick();
    EXPECT_TRUE(page->releaseWait);
    key(ui::PcBindingsPage::kLastKey, false);
    rig.tick();
    EXPECT_FALSE(page->releaseWait);
}

TEST_F(PcPagesTest, EscCancelsTheWaitAndDoesNotLeaveWhileHeld) {
    ui::PcBindingsPage* page = openBindings();
    ASSERT_NE(page, nullptr);
    const ControlsConfig before = controlsConfig();
    rig.tick(kPadCross);
    // Esc does two jobs: it cancels the wait, and in the menus it stands for Circle. The Circle
    // must be ignored while the key is held, or the press that cancelled the wait would also leave
    // the page.
    key(kKeyEscape, true);
    rig.tick();
    EXPECT_FALSE(page->waitingForKey());
    EXPECT_EQ(rig.sound.effects.back(), ui::kSeCancelled);
    EXPECT_EQ(rig.pointerBits, kPadCircle) << "the menus' Esc stands for Circle while it is held";
    rig.tick();
    EXPECT_EQ(MenuRig::page(), page);
    key(kKeyEscape, false);
    rig.pointerBits = 0;  // the rig took them before the key went up; the main loop reads them after the poll
    rig.tick();
    // The whole configuration is compared, so a cancelled wait must leave every input as it was,
    // not just the row it was on.
    EXPECT_EQ(controlsConfig(), before);
    // With Esc up again, a new Circle leaves as usual, which shows that the hold-off has ended.
    rig.tick(kPadCircle);
    rig.tick();
    EXPECT_STREQ(MenuRig::page()->title(), "PC SETTINGS");
}

// Entering shows the kept cursor row in the list: rows above 9 put it at the bottom.
TEST_F(PcPagesTest, EnteringTheBindingsShowsTheCursorRow) {
    // clang-format off
    const struct { uint8_t cursor; int top; } cases[] = {{9, 0}, {10, 1}, {25, 16}};
    // clang-format on
    for (const auto& c : cases) {
        pcPageStatics().bindingsCursor = c.cursor;
        // This page is built and entered by hand, outside the menu host, and never ticked. Its
        // title therefore has not settled and its click regions must still be empty.
        ui::PcBindingsPage page;
        page.enter();
        EXPECT_EQ(page.topRow, c.top) << int{c.cursor};
        EXPECT_TRUE(MenuRig::regionsOf(page).empty()) << "no click rows before the title settles";
        page.leave();
    }
}

TEST_F(PcPagesTest, TheListScrollsWithTheCursorAndByRestingOnTheArrow) {
    ui::PcBindingsPage* page = openBindings();
    ASSERT_NE(page, nullptr);
    rig.tick(0, kPadUp);
    EXPECT_EQ(pcPageStatics().bindingsCursor, 25);
    EXPECT_EQ(page->topRow, 16);
    rig.tick(0, kPadDown);
    EXPECT_EQ(pcPageStatics().bindingsCursor, 0);
    EXPECT_EQ(page->topRow, 0);
    ui::menuPointerInput(true, 100, 367, true, false, false, 0);
    std::vector<int> scrolledAt;
    // From row 0 to the last top row takes 16 scrolls. At 8 frames apart that is 120 frames after
    // the first one, which leaves 80 of the 200 for the opening wait.
    for (int frame = 1; frame <= 200; ++frame) {
        const int top = page->topRow;
        rig.tick();
        if (page->topRow != top) scrolledAt.push_back(frame);
    }
    ASSERT_FALSE(scrolledAt.empty());
    ASSERT_EQ(page->topRow, 16);
    for (size_t i = 1; i < scrolledAt.size(); ++i) EXPECT_EQ(scrolledAt[i] - scrolledAt[i - 1], 8);
    // The cursor travels with the bottom row shown, so it ends on 16 + 9 = 25, the end row.
    EXPECT_EQ(pcPageStatics().bindingsCursor, 25);
}

TEST_F(PcPagesTest, RestoringTheDefaultsKeepsTheGamepadButtons) {
    ControlsConfig c = controlsConfig();
    c.inputs[kInputWalk].keys = {kKeyX, 0, 0, 0};
    // Walk gets a changed key and a changed gamepad button so the two can be told apart: the key
    // must go back to its default and the button must stay at 5.
    c.inputs[kInputWalk].gamepad = {5, 0};
    c.releaseCursorKey = kKeyX;
    setControlsConfig(c);
    openBindings();
    // Up from row 0 wraps to the end row, which spares stepping through all 25 inputs.
    rig.tick(0, kPadUp);
    rig.tick(kPadCross);
    SystemMessage::instance().m_answer = 1;
    rig.tick();
    EXPECT_EQ(controlsConfig().inputs[kInputWalk].keys, defaultControlsConfig().inputs[kInputWalk].keys);
    EXPECT_EQ(controlsConfig().inputs[kInputWalk].gamepad[0], 5);
    EXPECT_EQ(controlsConfig().releaseCursorKey, kKeyF1);
}

// The PC pages' text: scale 8 x 9.
const test::PrintLook kPcText{8.0f, 9.0f};

// The pen after texts printed one after another at scale 8 x 9 from x 280, a
// full-width slash after each: where the next value of a choice row starts.
float pcValueX(std::initializer_list<const char*> before) {
    TextPrinter& printer = TextPrinter::instance();
    printer.scaleX = 8;
    printer.scaleY = 9;
    float x = 280;
    for (const char* text : before) x += printer.measure("%s", text) + printer.measure("%s", "\x81\x5e");
    return x;
}

// The settings page at the top of its list with the cursor on "WINDOW MODE":
// rows 31 apart from y 79, labels at x 32 and headings at 24, choice values
// from x 280 one after another, the spinner's value at 298 between its arrows,
// the slider from x 279, the help box at the bottom.
TEST_F(PcPagesTest, TheSettingsRowsLieInTheirPlaces) {
    pcPageStatics().settingsCursor = 1;
    auto* page = open<ui::PcSettingsPage>();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->topRow, 0);
    struct Text {
        const char* text;
        float x, y;
    };
    // The right arrow's place depends on the value before it, so its expected x is worked out from
    // the measured end of "VSync" instead of being a fixed number.
    const float vsyncEnd = 298 + TextPrinter::instance().measure("%s", "VSync");
    // clang-format off
    const Text texts[] = {
        {"DISPLAY", 24, 79},        {"WINDOW MODE", 32, 110},  {"FRAME RATE", 32, 141},
        {"INTERPOLATION", 32, 172}, {"ASPECT RATIO", 32, 203}, {"HUD LAYOUT", 32, 234},
        {"VOICES", 32, 265},        {"CAMERA & CONTROLS", 24, 296}, {"MOUSE CAMERA", 32, 327},
        {"MOUSE SPEED", 32, 358},
        {"Window", 280, 110},       {"Borderless", pcValueX({"Window"}), 110},
        {"VSync", 298, 141},
        {"ON", 280, 172},           {"OFF", pcValueX({"ON"}), 172},
        {"Auto", 280, 203},         {"21:9", pcValueX({"Auto", "16:9"}), 203},
        {"4:3", pcValueX({"Auto", "16:9", "21:9"}), 203},
        {"Edge", 280, 234},         {"4:3", pcValueX({"Edge"}), 234},
        {"Japanese", 280, 265},     {"English", pcValueX({"Japanese"}), 265},
        {"Auto", 280, 327},         {"OFF", pcValueX({"Auto", "ON"}), 327},
    };
    // clang-format on
    for (const Text& t : texts) test::expectPrinted(t.text, t.text, t.x, t.y, kPcText);
    EXPECT_TRUE(test::printsOf("LEFT-RIGHT").empty()) << "ten rows are shown";

    struct Place {
        const char* what;
        const SpriteNode* sprite;
        float x, y, w, h;
    };
    // clang-format off
    const Place centred[] = {
        {"DISPLAY underline", page->underlines[0], 134, 101, 220, 2},
        {"CAMERA & CONTROLS underline", page->underlines[1], 134, 318, 220, 2},
        {"spinner left arrow", page->spinLeft, 285, 149.5f, 10, 13},
        {"spinner right arrow", page->spinRight, vsyncEnd + 13, 149.5f, 10, 13},
    };
    // The slider's parts must join without gaps: an 18-wide cap from 279 to 297, seven pieces of
    // 20 up to 437, and another cap to 455. That 176 in all is also eleven click steps of 16.
    const Place placed[] = {
        {"slider left cap", page->bar[0], 279, 364, 18, 9},
        {"slider piece 1", page->bar[1], 297, 364, 20, 9},
        {"slider piece 7", page->bar[7], 417, 364, 20, 9},
        {"slider right cap", page->bar[8], 437, 364, 18, 9},
        {"up arrow", page->upArrow, 486, 81, 12, 13},
        {"down arrow", page->downArrow, 486, 361, 13, 13},
    };
    // clang-format on
    for (const Place& p : centred) EXPECT_TRUE(test::spriteCentredAt(p.sprite, p.x, p.y, p.w, p.h)) << p.what;
    for (const Place& p : placed) test::expectSpriteBox(p.sprite, p.x, p.y, p.w, p.h, p.what);
    // clang-format off
    const struct { const char* what; const SpriteNode* sprite; int slot; float u0, v0, u1, v1; } pictures[] = {
        {"up arrow", page->upArrow, 40, 13, 17, 25, 30},
        {"down arrow", page->downArrow, 40, 0, 17, 13, 30},
        {"spinner left arrow", page->spinLeft, 40, 25, 17, 35, 30},
        {"spinner right arrow", page->spinRight, 40, 35, 17, 45, 30},
        {"knob", page->knob, 48, 115, 0, 121, 15},
        {"DISPLAY underline", page->underlines[0], WindowGradient::instance().textureId(), 0, 0, 32, 1},
        {"link marker", page->linkMarker, 48, 105, 0, 115, 13},
        {"slider left cap", page->bar[0], 46, 0, 70, 18, 79},
        {"slider piece 4", page->bar[4], 46, 18, 70, 38, 79},
        {"slider right cap", page->bar[8], 46, 38, 70, 56, 79},
    };
    // clang-format on
    for (const auto& p : pictures)
        EXPECT_TRUE(test::spriteShowsTexels(p.sprite, p.slot, p.u0, p.v0, p.u1, p.v1)) << p.what;
    EXPECT_FLOAT_EQ(page->knob->depth, 2);
    EXPECT_FLOAT_EQ(page->underlines[0]->depth, 0.5f);
    // The top byte of a colour is its alpha. An arrow with nowhere to go keeps its sprite and its
    // place but is drawn at alpha 0.
    EXPECT_EQ(page->upArrow->colour >> 24, 0u) << "nothing lies above the first row";
    EXPECT_EQ(page->downArrow->colour >> 24, 64u);
    test::expectHelpBox(32, 403, 448, 40, "the help box");
    test::expectSpriteBox(page->panelFill, 26, 399, 460, 30, "a help window of one line");

    // The click regions: rows across the list, every value of a choice row from
    // 2 before its text to 2 after it, the spinner's arrows, the slider's steps.
    const std::vector<ui::MenuRegion> regions = MenuRig::regionsOf(*page);
    EXPECT_EQ(test::regionOf(regions, 10), nullptr) << "the eleventh row is not shown";
    struct Across {
        int32_t index;
        float x0, x1;
    };
    // The arrow's left edge is 8 past the value's text. Its click region starts 4 before that edge
    // and is 20 wide, as wide as the left arrow's from 274 to 294, so both are easier to hit than
    // the 10-wide pictures.
    const float spinRight = vsyncEnd + 8;
    // clang-format off
    const Across across[] = {
        {1, 24, 476}, {9, 24, 476},
        {1000 + 8 * 1, 278, 280 + TextPrinter::instance().measure("%s", "Window") + 2},
        {1000 + 8 * 1 + 1, pcValueX({"Window"}) - 2,
         pcValueX({"Window"}) + TextPrinter::instance().measure("%s", "Borderless") + 2},
        {1000 + 8 * 4 + 3, pcValueX({"Auto", "16:9", "21:9"}) - 2,
         pcValueX({"Auto", "16:9", "21:9"}) + TextPrinter::instance().measure("%s", "4:3") + 2},
        {1000 + 8 * 2, 274, 294}, {1000 + 8 * 2 + 1, spinRight - 4, spinRight + 16},
        {2000, 279, 295}, {2001, 295, 311}, {2010, 439, 455},
    };
    // clang-format on
    for (const Across& a : across) EXPECT_TRUE(test::regionAcross(regions, a.index, a.x0, a.x1, 31));
    // Clicking the arrow acts as Down on the pad. The up arrow has no region at all here, so its
    // invisible sprite can't be clicked.
    test::expectRegionAt(regions, ui::PcPageBase::kArrowRegionDown, 480, 355, 24, 24, kPadDown);
    EXPECT_EQ(test::regionOf(regions, ui::PcPageBase::kArrowRegionUp), nullptr);
}

// The mouse speed's knob at each of its eleven steps: 16 apart from x 287.
TEST_F(PcPagesTest, TheSpeedKnobStandsAtItsStep) {
    pcPageStatics().settingsCursor = 9;
    auto* page = open<ui::PcSettingsPage>();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->topRow, 0);  // the row's pen at y 358: the slider's middle 10.5 below it
    // clang-format off
    const struct { float speed; float x; } steps[] = {
        {0.3f, 287}, {0.4f, 303}, {0.5f, 319}, {0.6f, 335}, {0.8f, 351}, {1.0f, 367},
        {1.25f, 383}, {1.5f, 399}, {1.75f, 415}, {2.0f, 431}, {2.5f, 447},
    };
    // clang-format on
    for (const auto& step : steps) {
        ControlsConfig c = controlsConfig();
        // A speed of 1.0 is a sensitivity of 0.15. It is the sixth step, index 5, so the knob
        // stands at 287 + 5 x 16 = 367.
        c.sensitivityX = step.speed * 0.15f;
        setControlsConfig(c);
        rig.tick();
        EXPECT_TRUE(test::spriteCentredAt(page->knob, step.x, 368.5f, 6, 15)) << step.speed;
    }
}

// At the bottom of the list: the heading of the second section, the link
// marker and the end row.
TEST_F(PcPagesTest, TheLastRowsLieInTheirPlaces) {
    // Text 56 is the end row's label and 66 its help line. Installing known words for both lets
    // the printed text be matched exactly.
    test::installMenuTexts({{56, "DEFAULTS"}, {66, "Put back the defaults"}});
    pcPageStatics().settingsCursor = ui::PcSettingsPage::kEndRow;
    auto* page = open<ui::PcSettingsPage>();
    ASSERT_NE(page, nullptr);
    // With the cursor on row 15 the list shows rows 6 to 15, so row 6 lies at y 79, the heading of
    // row 7 at 110 and the end row at 79 + 9 x 31 = 358.
    ASSERT_EQ(page->topRow, 6);
    // clang-format off
    const struct { const char* text; float x, y; } rows[] = {
        {"VOICES", 32, 79}, {"CAMERA & CONTROLS", 24, 110}, {"ATTACK DIRECTION", 32, 296},
        {"KEY BINDINGS", 32, 327}, {"DEFAULTS", 32, 358},
    };
    // clang-format on
    for (const auto& r : rows) test::expectPrinted(r.text, r.text, r.x, r.y, kPcText);
    EXPECT_TRUE(test::spriteCentredAt(page->underlines[1], 134, 132, 220, 2));
    test::expectSpriteBox(page->linkMarker, 296, 327, 10, 13, "the link marker");
    test::expectSpriteBox(page->upArrow, 486, 81, 12, 13, "the up arrow");
    EXPECT_FLOAT_EQ(page->upArrow->depth, 1);
    EXPECT_FLOAT_EQ(page->downArrow->depth, 1);
    EXPECT_EQ(page->upArrow->layer, 1);
    EXPECT_EQ(page->downArrow->layer, 1);
    EXPECT_EQ(page->upArrow->colour >> 24, 64u);
    EXPECT_EQ(page->downArrow->colour >> 24, 0u) << "the end row is the last";
    EXPECT_STREQ(help(), "Put back the defaults");
    test::expectHelpBox(32, 403, 448, 40, "the help box");
    test::expectSpriteBox(page->panelFill, 26, 399, 460, 30, "a help window of one line");
    const std::vector<ui::MenuRegion> regions = MenuRig::regionsOf(*page);
    test::expectRegionAt(regions, ui::PcPageBase::kArrowRegionUp, 480, 75, 24, 24, kPadUp);
    EXPECT_EQ(test::regionOf(regions, ui::PcPageBase::kArrowRegionDown), nullptr);
}

// The key bindings page: labels at x 32, the pad button's icon at x 248 in its
// own size, the binding at x 280, rows 31 apart from y 79.
TEST_F(PcPagesTest, TheBindingRowsLieInTheirPlaces) {
    std::map<int, std::string> texts = {{56, "DEFAULTS"}, {66, "Put the default keys back."}};
    for (int j = 0; j < 6; ++j) texts[92 + j] = "Action " + std::to_string(j);
    test::installMenuTexts(texts);
    ButtonMap::instance().reset();
    ui::PcBindingsPage* page = openBindings();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->topRow, 0);
    const ui::PcControlValues controls = ui::pcHostHooks().readControls();
    for (int row = 0; row < 10; ++row) {
        const float y = 79 + 31 * static_cast<float>(row);
        test::expectPrinted("label of row " + std::to_string(row), ui::pcBindingsRowLabel(row), 32, y, kPcText);
        // The expected binding is looked up through the row's input, so this also catches a row
        // printing another input's keys.
        const ui::PcBinding& binding = controls.inputs[static_cast<size_t>(ui::pcBindingsRowInput(row))];
        test::expectPrinted("binding of row " + std::to_string(row), ui::pcBindingText(binding), 280, y, kPcText);
    }
    EXPECT_TRUE(test::printsOf(ui::pcBindingsRowLabel(10)).empty()) << "ten rows show at a time";
    struct Icon {
        const char* button;
        float y, w, h;
        int slot;
        float u0, v0, u1, v1;
    };
    // clang-format off
    const Icon icons[] = {
        {"square", 79, 16, 17, 40, 32, 0, 48, 17},    {"cross", 110, 16, 17, 40, 16, 0, 32, 17},
        {"circle", 141, 16, 17, 40, 0, 0, 16, 17},    {"triangle", 172, 16, 17, 40, 48, 0, 64, 17},
        {"l1", 203, 18, 15, 39, 94, 26, 112, 41},     {"r1", 234, 18, 15, 39, 94, 11, 112, 26},
        {"l2", 265, 18, 17, 39, 94, 58, 112, 75},     {"r2", 296, 18, 17, 39, 94, 41, 112, 58},
    };
    // clang-format on
    for (size_t i = 0; i < std::size(icons); ++i) {
        // Icons are indexed by row. The expected box has the same width and height as its texels,
        // for example 94 to 112 across and 26 to 41 down for an 18 x 15 picture, so nothing is
        // stretched.
        const Icon& c = icons[i];
        test::expectSpriteBox(page->icons[i], 248, c.y, c.w, c.h, c.button);
        EXPECT_TRUE(test::spriteShowsTexels(page->icons[i], c.slot, c.u0, c.v0, c.u1, c.v1)) << c.button;
        EXPECT_EQ(page->icons[i]->layer, 1) << c.button;
        EXPECT_FLOAT_EQ(page->icons[i]->depth, 6) << c.button;
    }
    EXPECT_EQ(page->icons[8], nullptr) << "r3 has no icon";
    test::expectSpriteBox(page->downArrow, 486, 361, 13, 13, "the down arrow");
    test::expectHelpBox(32, 403, 448, 40, "the help box");
    test::expectSpriteBox(page->panelFill, 26, 399, 460, 30, "a help window of one line");
    const std::vector<ui::MenuRegion> regions = MenuRig::regionsOf(*page);
    for (int32_t row = 0; row < 10; ++row) EXPECT_TRUE(test::regionAcross(regions, row, 24, 476, 31));
    EXPECT_EQ(test::regionOf(regions, 10), nullptr) << "the rows below the list take no clicks";
    test::expectRegionAt(regions, ui::PcPageBase::kArrowRegionDown, 480, 355, 24, 24, kPadDown);

    rig.tick(0, kPadUp);  // the end row, the list at its bottom
    ASSERT_EQ(page->topRow, 16);
    test::expectPrinted("the end row", "DEFAULTS", 32, 358, kPcText);
    EXPECT_STREQ(help(), "Put the default keys back.");
    // Row 16 is now at the top, and its region keeps the index 16: indices follow the list row,
    // not the place on screen. Clicking it acts as Cross.
    test::expectRegionAt(MenuRig::regionsOf(*page), 16, 24, 79 + 9 - 15.5f, 452, 31, kPadCross);
    test::expectPrinted("the first row shown", ui::pcBindingsRowLabel(16), 32, 79, kPcText);
    test::expectSpriteBox(page->upArrow, 486, 81, 12, 13, "the up arrow");
    test::expectRegionAt(MenuRig::regionsOf(*page), ui::PcPageBase::kArrowRegionUp, 480, 75, 24, 24, kPadUp);

    rig.tick(0, kPadDown);  // back to the first row
    rig.tick(kPadCross);
    rig.tick();
    test::expectPrinted("the row waiting for a key", "?", 280, 79, kPcText);
    // The mouse buttons can be bound too, so while the page waits, a click has to be free to
    // become the new binding instead of choosing a row.
    EXPECT_TRUE(MenuRig::regionsOf(*page).empty()) << "no click regions while waiting for a key";
}

// Resting the pointer scrolls the list only within 15.5 units of the arrows'
// lines (y 88 up, y 367 down), between x 24 and 476, and only where rows remain.
TEST_F(PcPagesTest, ThePointerScrollsOnlyWithinTheArrowZones) {
    ui::PcBindingsPage* page = openBindings();
    ASSERT_NE(page, nullptr);
    struct Point {
        float x, y;
        int top;
        bool scrolls;
    };
    // clang-format off
    const Point points[] = {
        {100, 367, 0, true},      {24, 367, 0, true},       {23.9f, 367, 0, false},
        {475.9f, 367, 0, true},   {476, 367, 0, false},     {100, 351.5f, 0, true},
        {100, 351.4f, 0, false},  {100, 382.5f, 0, true},   {100, 382.6f, 0, false},
        {100, 367, 16, false},    {100, 88, 0, false},      {100, 88, 5, true},
        {100, 72.5f, 5, true},    {100, 72.4f, 5, false},   {100, 103.5f, 5, true},
        {100, 103.6f, 5, false},
    };
    // clang-format on
    for (const Point& p : points) {
        page->topRow = p.top;
        // The wait is counted in the page, so direction and count are cleared for each point.
        // Otherwise time spent on one point would shorten the wait at the next.
        page->hoverScrollDir = 0;
        page->hoverScrollFrames = 0;
        ui::menuPointerInput(true, p.x, p.y, false, 0, 0, 0);
        int row = 0;
        // The loop makes kHoverWait + 1 calls, just enough for one scroll, over 25 inputs plus the
        // end row. row keeps only the last call's result, so the checks below also demand that the
        // scroll falls on that very call. A call that does not scroll returns -1.
        for (int frame = 0; frame <= ui::PcPageBase::kHoverWait; ++frame) row = page->hoverScroll(26);
        EXPECT_EQ(page->topRow != p.top, p.scrolls) << p.x << ", " << p.y << " from row " << p.top;
        // One row a step; the cursor goes to the top row going up, to the bottom one going down.
        const bool up = p.y < 224;
        EXPECT_EQ(page->topRow, p.top + (p.scrolls ? (up ? -1 : 1) : 0)) << p.x << ", " << p.y;
        // From top row 5 going up, the top row and the cursor both become 4. From top row 0 going
        // down, the top row becomes 1 and the cursor 1 + 9 = 10.
        EXPECT_EQ(row, p.scrolls ? (up ? page->topRow : page->topRow + 9) : -1) << p.x << ", " << p.y;
    }
}

}  // namespace
}  // namespace zimbrel::game
