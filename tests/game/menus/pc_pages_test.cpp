// The PC settings and key bindings pages over the program's own settings
// records and files in a folder of our own, with the keyboard and mouse fed
// through the raylib layer's input seam.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/menus/menu_test_support.h"
#include "game/menus/pc_bindings_page.h"
#include "game/menus/pc_settings_page.h"
#include "game/shell/game_config.h"
#include "game/ui2d/screen_fade.h"
#include "game/ui2d/system_message.h"
#include "game/ui2d/text_boxes.h"
#include "host/controls_config.h"
#include "host/pc_page_hooks.h"
#include "host/port_settings.h"
#include "platform_test_seam.h"
#include "raylib.h"
#include "test_support.h"

namespace zimbrel::game {
namespace {

using test::MenuRig;

constexpr int32_t kKeyW = 87;
constexpr int32_t kKeyUp = 265;
constexpr int32_t kKeyX = 88;
constexpr int32_t kKeyEscape = 256;

// The menus over the program's settings, saved into a folder of our own; the
// keyboard and mouse are the sets below.
class PcPagesTest : public testing::Test {
protected:
    void SetUp() override {
        setControlsPath(dir / "controls.ini");
        setControlsConfig(defaultControlsConfig());
        loadPortSettings(dir / "zimbrel_port.ini", false);
        portSettings() = PortSettingsRecord{};
        installPcPageHooks();
        ui::PcHostHooks& h = ui::pcHostHooks();
        h.applyFrameRate = [this] { applied += 1; };
        MenuRig::inOptionScene();
    }
    void TearDown() override {
        // Nothing stays held for the next case.
        for (int32_t code = ui::PcBindingsPage::kFirstKey; code <= ui::PcBindingsPage::kLastKey; ++code)
            if (IsKeyDown(code)) platform::seam::injectKey(code, false);
        for (int32_t button = 0; button < ui::PcBindingsPage::kMouseButtons; ++button)
            if (IsMouseButtonDown(button)) platform::seam::injectMouseButton(button, false);
        PollInputEvents();
        setControlsPath({});
        setControlsConfig(defaultControlsConfig());
        portSettings() = PortSettingsRecord{};
    }
    template <typename Page>
    Page* open(int32_t type = ui::kPagePcSettings) {
        ui::menuHostOpen(type);
        rig.ticksN(45);
        rig.sound.effects.clear();
        return dynamic_cast<Page*>(MenuRig::page());
    }
    // The settings page's key bindings row, then the bindings page itself.
    ui::PcBindingsPage* openBindings() {
        pcPageStatics().settingsCursor = ui::PcSettingsPage::kLinkRow;
        open<ui::PcSettingsPage>();
        rig.tick(kPadCross);
        rig.ticksN(45);
        rig.sound.effects.clear();
        return dynamic_cast<ui::PcBindingsPage*>(MenuRig::page());
    }
    static ui::PcPageStatics& pcPageStatics() { return ui::pcPageStatics(); }
    std::string file(const char* name) const {
        return std::filesystem::exists(dir / name) ? zimbrel::test::readFile(dir / name) : "";
    }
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
        key(code, true);
        rig.tick();
        key(code, false);
    }

    MenuRig rig;
    zimbrel::test::TempDir dir;
    int applied = 0;
};

TEST_F(PcPagesTest, TheFadeReachesFullOnTheEleventhFrameAndStandsStillDuringAScreenFade) {
    ui::menuHostOpen(ui::kPagePcSettings);
    auto* page = dynamic_cast<ui::PcSettingsPage*>(MenuRig::page());
    ASSERT_NE(page, nullptr);
    while (!page->titleSettled) rig.tick();  // the first drawn frame
    for (int frame = 2; frame <= 10; ++frame) {
        rig.tick();
        EXPECT_LT(page->fadeAlpha, 64) << frame;
    }
    ScreenFade::instance().start(0x80000000u, 20, 0);
    rig.tick();
    EXPECT_EQ(page->fadeAlpha, 60);
    ScreenFade::instance().reset();
    rig.tick();
    EXPECT_EQ(page->fadeAlpha, 64);
}

TEST_F(PcPagesTest, TheCursorSkipsHeadingsWrapsAndStartsOnWindowMode) {
    pcPageStatics().settingsCursor = 0;
    auto* page = open<ui::PcSettingsPage>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(pcPageStatics().settingsCursor, 1);
    EXPECT_STREQ(help(), ui::pcSettingsRows()[1].help);
    for (int i = 0; i < 6; ++i) rig.tick(0, kPadDown);
    EXPECT_EQ(pcPageStatics().settingsCursor, 8) << "the heading at row 7 is skipped";
    EXPECT_EQ(page->topRow, 0);
    for (int i = 0; i < 6; ++i) rig.tick(0, kPadDown);
    EXPECT_EQ(pcPageStatics().settingsCursor, 14);
    rig.tick(0, kPadDown);
    EXPECT_EQ(pcPageStatics().settingsCursor, 15);
    EXPECT_EQ(page->topRow, 6);
    rig.tick(0, kPadDown);
    EXPECT_EQ(pcPageStatics().settingsCursor, 1);
    EXPECT_EQ(page->topRow, 0) << "the heading above row 1 comes into view";
    EXPECT_EQ(rig.sound.effects, std::vector<int32_t>(14, ui::kSeCursor));
}

TEST_F(PcPagesTest, TheShownValuesAreTheNearestTableEntries) {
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
    c.sensitivityX = 0.2f;
    setControlsConfig(c);
    EXPECT_EQ(page->currentValue(9), 6);
    const float tie[] = {1.0f, 3.0f};
    EXPECT_EQ(ui::pcNearestIndex(tie, 2, 2.0f), 0);
    EXPECT_EQ(ui::pcNearestIndex(tie, 1, 3.0f), 0);
}

TEST_F(PcPagesTest, CircleWhileEditingTheFrameRatePutsItBackAndWritesNothing) {
    pcPageStatics().settingsCursor = 2;
    open<ui::PcSettingsPage>();
    rig.tick(kPadCross);
    rig.tick(0, kPadRight);
    rig.tick(0, kPadRight);
    EXPECT_EQ(portSettings().fpsMode, 2);
    EXPECT_EQ(applied, 2);
    rig.tick(kPadCircle);
    EXPECT_EQ(portSettings().fpsMode, 0);
    EXPECT_EQ(applied, 3);
    EXPECT_EQ(file("zimbrel_port.ini"), "");
    EXPECT_EQ(rig.sound.effects, (std::vector<int32_t>{1, 6, 6, 2}));
    rig.tick();
    EXPECT_STREQ(MenuRig::page()->title(), "PC SETTINGS") << "Circle while editing stays on the page";

    rig.tick(kPadCross);
    rig.tick(0, kPadRight);
    rig.tick(kPadCross);
    EXPECT_EQ(file("zimbrel_port.ini"), formatPortSettings(portSettings()));
    EXPECT_NE(file("zimbrel_port.ini").find("fps = 30\n"), std::string::npos);
}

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
        open<ui::PcSettingsPage>();
        rig.tick(kPadCross);
        rig.tick(0, kPadLeft);
        rig.tick(kPadCross);
        EXPECT_NE(file(c.file).find(c.line), std::string::npos) << c.row << "\n" << file(c.file);
        ui::menuHostClose();
    }
}

TEST_F(PcPagesTest, ClickingTheSlowestMouseSpeedWritesBothSensitivities) {
    pcPageStatics().settingsCursor = 9;
    auto* page = open<ui::PcSettingsPage>();
    ASSERT_NE(page, nullptr);
    const float y = ui::PcPageBase::rowY(9 - page->topRow) + 10;
    ui::menuPointerInput(true, 0, 0, false, false, false, 0);
    ui::menuPointerInput(true, 283, y, true, false, false, 0);
    rig.tick();
    rig.tick();
    ui::menuPointerInput(true, 283, y, false, true, false, 0);
    rig.tick();
    rig.tick();
    EXPECT_FLOAT_EQ(controlsConfig().sensitivityX, 0.045f);
    EXPECT_FLOAT_EQ(controlsConfig().sensitivityY, 0.036f);
    EXPECT_NE(file("controls.ini").find("sensitivity_x = 0.045"), std::string::npos) << file("controls.ini");
    EXPECT_EQ(page->editRow, -1);
    EXPECT_EQ(rig.sound.effects.back(), ui::kSeCursor) << "a slider click without an edit open only steps";
}

// Every click region of a row, values included, is centred on the row's text:
// 31 high, from 9 - 15.5 below the pen.
TEST_F(PcPagesTest, ClickRegionsAreCentredOnTheirRows) {
    auto check = [](ui::PcPageBase* page, auto rowOf) {
        int rows = 0;
        for (const ui::MenuRegion& r : MenuRig::regionsOf(*page)) {
            if (r.index == ui::PcPageBase::kArrowRegionUp || r.index == ui::PcPageBase::kArrowRegionDown) continue;
            const float pen = ui::PcPageBase::rowY(rowOf(r.index) - page->topRow);
            EXPECT_FLOAT_EQ(r.y0, pen + 9 - 15.5f) << page->title() << " " << r.index;
            EXPECT_FLOAT_EQ(r.y1, pen + 9 + 15.5f) << page->title() << " " << r.index;
            ++rows;
        }
        EXPECT_GE(rows, 10) << page->title();
    };
    pcPageStatics().settingsCursor = 9;
    auto* settings = open<ui::PcSettingsPage>();
    ASSERT_NE(settings, nullptr);
    check(settings, [](int32_t index) { return index < 100 ? index : index < 2000 ? (index - 1000) / 8 : 9; });
    ui::menuHostClose();
    rig.ticksN(2);
    ui::PcBindingsPage* bindings = openBindings();
    ASSERT_NE(bindings, nullptr);
    check(bindings, [](int32_t index) { return index; });
}

TEST_F(PcPagesTest, TheEndRowPutsBackTheDefaultsButKeepsTheBindings) {
    portSettings().fpsMode = 3;
    portSettings().windowAspect = 2.0f;
    ControlsConfig c = controlsConfig();
    c.invertY = true;
    c.aimAssist = 2;
    c.inputs[kInputWalk].keys = {kKeyX, 0, 0, 0};
    setControlsConfig(c);
    pcPageStatics().settingsCursor = 15;
    auto* page = open<ui::PcSettingsPage>();
    ASSERT_NE(page, nullptr);
    rig.tick(kPadCross);
    EXPECT_EQ(page->editRow, 15);
    SystemMessage::instance().m_answer = 1;
    rig.tick();
    EXPECT_EQ(page->editRow, -1);
    EXPECT_EQ(portSettings().fpsMode, 0);
    EXPECT_FLOAT_EQ(portSettings().windowAspect, 2.0f);
    EXPECT_FALSE(controlsConfig().invertY);
    EXPECT_EQ(controlsConfig().aimAssist, 1);
    EXPECT_EQ(controlsConfig().inputs[kInputWalk].keys[0], kKeyX);
    EXPECT_EQ(file("controls.ini"), controlsText(controlsConfig()));
    EXPECT_EQ(file("zimbrel_port.ini"), formatPortSettings(portSettings()));
}

TEST_F(PcPagesTest, AFailedSaveShowsItsMessageAndKeepsTheOldFile) {
    setControlsPath(dir / "missing" / "controls.ini");
    pcPageStatics().settingsCursor = 11;
    open<ui::PcSettingsPage>();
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
    EXPECT_EQ(ui::pcKeyLabel(267), "PAGE DOWN");
    EXPECT_EQ(ui::pcKeyLabel(335), "KP ENTER");
    ui::PcBinding b;
    EXPECT_EQ(ui::pcBindingText(b), "---");
    b.keys = {kKeyX, kKeyW, kKeyUp, 0};
    b.mouse = {2, 1};
    EXPECT_EQ(ui::pcBindingText(b), "X, W,.., Mouse R");
    b.keys = {};
    b.mouse = {9, 0};
    EXPECT_EQ(ui::pcBindingText(b), "Wheel Down");
    EXPECT_EQ(ui::pcBindingsRowLabel(15), "Walk");
    EXPECT_EQ(ui::pcBindingsRowLabel(24), "L3 Button");
    ButtonMap::instance().reset();
    EXPECT_EQ(ui::pcBindingsRowLabel(4), "Previous Item Slot") << "L1 holds action 6";
    EXPECT_EQ(ui::pcBindingsRowLabel(5), "Next Item Slot") << "R1 holds action 4";
    ButtonMap::instance().buttons = {};
    EXPECT_EQ(ui::pcBindingsRowLabel(0), "square");
}

TEST_F(PcPagesTest, CapturingAKeyMovesItAndKeepsThePreviousKeys) {
    ui::PcBindingsPage* page = openBindings();
    ASSERT_NE(page, nullptr);
    ControlsConfig c = controlsConfig();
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
    key(kKeyW, false);
    rig.tick();
    pressKey(kKeyW);
    EXPECT_FALSE(page->waitingForKey());
    const InputBinding& up = controlsConfig().inputs[kInputLeftStickUp];
    EXPECT_EQ(up.keys, (std::array<int32_t, 4>{kKeyW, kKeyUp, kKeyX, 0}));
    EXPECT_EQ(controlsConfig().inputs[kInputWalk].keys, (std::array<int32_t, 4>{}));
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
    EXPECT_EQ(controlsConfig().inputs[7].mouse[0], 2);
    EXPECT_EQ(controlsConfig().inputs[6].mouse[0], 0) << "cross had the right button";
    EXPECT_TRUE(page->releaseWait);
}

TEST_F(PcPagesTest, EscCancelsTheWaitAndDoesNotLeaveWhileHeld) {
    ui::PcBindingsPage* page = openBindings();
    ASSERT_NE(page, nullptr);
    const ControlsConfig before = controlsConfig();
    rig.tick(kPadCross);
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
    EXPECT_EQ(controlsConfig(), before);
    rig.tick(kPadCircle);
    rig.tick();
    EXPECT_STREQ(MenuRig::page()->title(), "PC SETTINGS");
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
    for (int frame = 1; frame <= 200; ++frame) {
        const int top = page->topRow;
        rig.tick();
        if (page->topRow != top) scrolledAt.push_back(frame);
    }
    ASSERT_FALSE(scrolledAt.empty());
    ASSERT_EQ(page->topRow, 16);
    for (size_t i = 1; i < scrolledAt.size(); ++i) EXPECT_EQ(scrolledAt[i] - scrolledAt[i - 1], 8);
    EXPECT_EQ(pcPageStatics().bindingsCursor, 25);
}

TEST_F(PcPagesTest, RestoringTheDefaultsKeepsTheGamepadButtons) {
    ControlsConfig c = controlsConfig();
    c.inputs[kInputWalk].keys = {kKeyX, 0, 0, 0};
    c.inputs[kInputWalk].gamepad = {5, 0};
    c.releaseCursorKey = kKeyX;
    setControlsConfig(c);
    openBindings();
    rig.tick(0, kPadUp);
    rig.tick(kPadCross);
    SystemMessage::instance().m_answer = 1;
    rig.tick();
    EXPECT_EQ(controlsConfig().inputs[kInputWalk].keys, defaultControlsConfig().inputs[kInputWalk].keys);
    EXPECT_EQ(controlsConfig().inputs[kInputWalk].gamepad[0], 5);
    EXPECT_EQ(controlsConfig().releaseCursorKey, kKeyF1);
}

}  // namespace
}  // namespace zimbrel::game
