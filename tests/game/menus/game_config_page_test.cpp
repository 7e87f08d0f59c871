// The game configuration page with the pad: the cursor's order, editing and
// cancelling the settings with the levels sent to the sound manager, the
// extra-switches dialog, the reset question and the pages it leads to.
#include "game/menus/game_config_page.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/events/event_mode.h"
#include "game/hud/game_ui.h"
#include "game/hud/mini_map.h"
#include "game/menus/key_assign_page.h"
#include "game/menus/menu_test_support.h"
#include "game/shell/game_config.h"
#include "game/ui2d/text_boxes.h"

namespace zimbrel::game {
namespace {

using test::MenuRig;
using ConfigPage = ui::GameConfigPage;

// Records the levels, output modes and voices the page sends, as one line each.
class LevelSound final : public SoundManager {
public:
    // Effect ids go to their own list, apart from the levels in sent, so a test can compare each
    // list exactly; the order between an effect and a level is not recorded.
    uint32_t playSe(float, int32_t id) override {
        effects.push_back(id);
        return 0;
    }
    // The value is stored as text with the six decimals of std::to_string, so 1.0f becomes "bgm
    // 1.000000". Expected strings have to be built with level() to match.
    void setBgmLevel(float v) override { sent.push_back("bgm " + std::to_string(v)); }
    void setSeLevel(float v) override { sent.push_back("se " + std::to_string(v)); }
    void setVoiceLevel(float v) override { sent.push_back("voice " + std::to_string(v)); }
    void setOutputMode(int32_t m) override { sent.push_back("output " + std::to_string(m)); }
    // The sample shares the list with the levels, which lets a test see that the new voice level
    // goes out before the sample. The volume is kept aside, and a later sample overwrites it.
    void playVoice(float volume, int32_t id) override {
        sent.push_back("play voice " + std::to_string(id));
        voiceVolume = volume;
    }
    void setMuteBypass(int32_t flag) override { muteBypass.push_back(flag); }
    void fadeBgmLevel(float v, int32_t fade) override {
        musicFades.push_back("fade " + std::to_string(v) + " over " + std::to_string(fade));
    }
    std::vector<int32_t> effects;
    std::vector<std::string> musicFades;
    std::vector<int32_t> muteBypass;
    float voiceVolume = 0;
    std::vector<std::string> sent;
};

// Formats an expected level just as LevelSound formats a recorded one, so that the comparison is
// between equal strings and not between rounded floats.
std::string level(float v) { return std::to_string(v); }
// The cursor lives in the menu statics and not in the page, so it outlasts a page. The tests
// therefore set it after open() to start from a known row.
uint8_t configCursor() { return ui::menuStatics().configCursor; }

class GameConfigPageTest : public testing::Test {
protected:
    // The settings are process-wide, so each test starts from the defaults. The recorder is
    // installed after apply(), which keeps the defaults' own levels out of its lists.
    void SetUp() override {
        GameConfig::instance().reset();
        GameConfig::instance().apply();
        GameConfig::instance().modeWord = 0;  // the cursor is kept across pages
        soundSetManager(&sound);
        rig.messages = true;
    }
    // The sound manager is reached through a global, while the recorder belongs to the fixture.
    // Taking it out here keeps the global from pointing at a destroyed object once the test is
    // over.
    void TearDown() override { soundSetManager(nullptr); }

    // Opens the page in the given scene and waits until it is fully faded in. The scene has to be
    // set before the host opens the page, because leaving the page leads to different places in
    // the option scene and in the game. It returns void because the ASSERT macros return without a
    // value.
    void open(const char* scene = "Option..") {
        SceneManager::instance().currentId = sceneIdPack(scene);
        ui::menuHostOpen(ui::kPageGameConfig);
        page = dynamic_cast<ConfigPage*>(MenuRig::page());
        ASSERT_NE(page, nullptr);
        // The fade needs a number of ticks; 40 are enough, as the next check confirms.
        rig.ticksN(40);
        ASSERT_EQ(page->fadeAlpha, ui::kMenuFadeFull);
        // Drops what was recorded during opening, so a test sees just what its own input causes.
        // The list of music fades is left as it is.
        sound.effects.clear();
        sound.sent.clear();
        sound.muteBypass.clear();
    }
    // The message window takes some ticks to become ready. The loop stops at the first ready tick,
    // and 20 ticks without one fail the test instead of hanging it.
    void untilMessageReady() {
        for (int i = 0; i < 20 && !SystemMessage::instance().isReady(); ++i) rig.tick();
        ASSERT_TRUE(SystemMessage::instance().isReady());
    }

    LevelSound sound;
    MenuRig rig;
    // Points at the page the host made in the latest open(). Once the host moves to another page,
    // ask MenuRig::page() instead.
    ConfigPage* page = nullptr;
};

// The three sliders (rows 2 to 4), the markers of the rows that lead elsewhere,
// and the row regions (rows 9 and 10 drawn in each other's place).
TEST_F(GameConfigPageTest, SlidersMarkersAndRowRegionsWhereTheyBelong) {
    // One step in the middle and both ends of the range 0 to 10, which put the knobs at x 335, 287
    // and 447. They are set before open() so the page is built from them.
    GameConfig::instance().bgmStep = 3;
    GameConfig::instance().seStep = 0;
    GameConfig::instance().voiceStep = 10;
    open();
    // clang-format off
    const struct { float x, w, u0, u1; } pieces[] = {
        {279, 18, 0, 18}, {297, 20, 18, 38}, {317, 20, 18, 38}, {337, 20, 18, 38}, {357, 20, 18, 38},
        {377, 20, 18, 38}, {397, 20, 18, 38}, {417, 20, 18, 38}, {437, 18, 38, 56},
    };
    // clang-format on
    const float trackY[] = {139, 167, 195};
    // The knob is 15 high and the track 9, so it starts 3 above the track and both share a centre:
    // 136 + 7.5 and 139 + 4.5 are both 143.5.
    const float knobY[] = {136, 164, 192};
    const int steps[] = {3, 0, 10};
    for (size_t slider = 0; slider < 3; ++slider) {
        // The nine pieces join without a gap: 279 + 18 is 297, then seven pieces of 20 reach 437,
        // and the last 18 end at 455. The middle seven repeat the same texture columns, 18 to 38.
        for (size_t i = 0; i < 9; ++i) {
            const SpriteNode* t = page->sliderTrack[slider][i];
            const std::string at = "slider " + std::to_string(slider) + " piece " + std::to_string(i);
            ASSERT_NE(t, nullptr) << at;
            // A sprite node holds its centre and half its size, while the table gives the left
            // edge and the width. The first piece, at 279 and 18 wide, has centre 288 and half
            // width 9.
            EXPECT_FLOAT_EQ(t->cx, pieces[i].x + pieces[i].w / 2) << at;
            EXPECT_FLOAT_EQ(t->hw, pieces[i].w / 2) << at;
            EXPECT_FLOAT_EQ(t->cy, trackY[slider] + 4.5f) << at;
            EXPECT_FLOAT_EQ(t->hh, 4.5f) << at;
            // Texture coordinates are fractions of a 128 pixel texture, so multiplying by 128
            // gives back the pixel columns of the table.
            EXPECT_FLOAT_EQ(t->uL * 128, pieces[i].u0) << at;
            EXPECT_FLOAT_EQ(t->uR * 128, pieces[i].u1) << at;
            EXPECT_FLOAT_EQ(t->vT * 128, 70) << at;
            EXPECT_FLOAT_EQ(t->vB * 128, 79) << at;
            EXPECT_EQ(t->texture, 46) << at;
        }
        const SpriteNode* knob = page->sliderKnob[slider];
        ASSERT_NE(knob, nullptr);
        // One step moves the knob 16 to the right from 287, so step 3 gives 335 and step 10 gives
        // 447.
        EXPECT_FLOAT_EQ(knob->cx, 287 + 16.0f * steps[slider]) << "knob " << slider;
        EXPECT_FLOAT_EQ(knob->cy, knobY[slider] + 7.5f) << "knob " << slider;
        EXPECT_FLOAT_EQ(knob->hw, 3) << "knob " << slider;
        EXPECT_FLOAT_EQ(knob->hh, 7.5f) << "knob " << slider;
        EXPECT_FLOAT_EQ(knob->uL * 128, 115) << "knob " << slider;
        EXPECT_FLOAT_EQ(knob->uR * 128, 121) << "knob " << slider;
        EXPECT_EQ(knob->texture, 48) << "knob " << slider;
        EXPECT_EQ(knob->layer, 1) << "knob " << slider;
        EXPECT_FLOAT_EQ(knob->depth, 2) << "knob " << slider;
        EXPECT_FLOAT_EQ(knob->vT * 128, 0) << "knob " << slider;
        EXPECT_FLOAT_EQ(knob->vB * 128, 15) << "knob " << slider;
    }
    // These are the heights of the key, brightness, extra-switches and PC SETTINGS rows. The reset
    // row at y 357 asks a question instead of leading on and has no marker here.
    const float markerY[] = {245, 273, 301, 329};
    for (size_t i = 0; i < 4; ++i) {
        const SpriteNode* m = page->rowArrow[i];
        ASSERT_NE(m, nullptr) << i;
        EXPECT_FLOAT_EQ(m->cx, 296 + 5) << "marker " << i;
        EXPECT_FLOAT_EQ(m->cy, markerY[i] + 6.5f) << "marker " << i;
        EXPECT_FLOAT_EQ(m->hw, 5) << "marker " << i;
        EXPECT_FLOAT_EQ(m->hh, 6.5f) << "marker " << i;
        EXPECT_FLOAT_EQ(m->uL * 128, 105) << "marker " << i;
        EXPECT_FLOAT_EQ(m->uR * 128, 115) << "marker " << i;
        EXPECT_FLOAT_EQ(m->vT * 128, 0) << "marker " << i;
        EXPECT_FLOAT_EQ(m->vB * 128, 13) << "marker " << i;
        EXPECT_EQ(m->texture, 48) << "marker " << i;
        EXPECT_FLOAT_EQ(m->depth, 1) << "marker " << i;
        EXPECT_EQ(m->layer, 1) << "marker " << i;
    }
    // A row region is centred 9 below the row's pen position.
    const auto rowY = [](int row) { return 77.0f + 28.0f * (row == 9 ? 10 : row == 10 ? 9 : row) + 9 - 14; };
    std::vector<ui::MenuRegion> regions = MenuRig::regionsOf(*page);
    ASSERT_EQ(regions.size(), 11u);
    for (const ui::MenuRegion& r : regions) {
        EXPECT_FLOAT_EQ(r.x0, 24) << "row " << r.index;
        EXPECT_FLOAT_EQ(r.x1, 476) << "row " << r.index;
        // Regions are as high as the row spacing, so neighbours meet without a gap: row 0 covers
        // 72 to 100, row 10 covers 324 to 352 and row 9 covers 352 to 380.
        EXPECT_FLOAT_EQ(r.y0, rowY(r.index)) << "row " << r.index;
        EXPECT_FLOAT_EQ(r.y1, rowY(r.index) + 28) << "row " << r.index;
        EXPECT_EQ(r.padBits, kPadCross) << "row " << r.index;
        EXPECT_EQ(r.layer, 0) << "row " << r.index;
    }
    // Editing a toggle row splits its region at x 272: the right half changes the value.
    rig.tick(kPadCross);
    ASSERT_EQ(page->editRow, 0);
    regions = MenuRig::regionsOf(*page);
    // Both halves keep the row's index, so the index alone no longer identifies one region. The
    // pad bits tell them apart: cross on the label side ends the edit, right on the value side
    // changes the value.
    std::vector<ui::MenuRegion> row0;
    for (const ui::MenuRegion& r : regions)
        if (r.index == 0) row0.push_back(r);
    ASSERT_EQ(row0.size(), 2u);
    EXPECT_FLOAT_EQ(row0[0].x0, 24);
    EXPECT_FLOAT_EQ(row0[0].x1, 272);
    EXPECT_EQ(row0[0].padBits, kPadCross);
    EXPECT_FLOAT_EQ(row0[1].x0, 272);
    EXPECT_FLOAT_EQ(row0[1].x1, 476);
    EXPECT_EQ(row0[1].padBits, kPadRight);
    EXPECT_FLOAT_EQ(row0[1].y0, 72);
    EXPECT_EQ(row0[0].layer, 0);
    EXPECT_EQ(row0[1].layer, 0);
}

// The rows' labels, values and the extra-switches dialog, as the texts these tests print.
const std::map<int, std::string> kConfigTexts = {
    {47, "CURSOR"}, {48, "OUTPUT"},    {49, "MUSIC"},         {50, "EFFECTS"},
    {51, "VOICES"}, {52, "VIBRATION"}, {53, "KEYS"},          {54, "BRIGHT"},
    {55, "EXTRAS"}, {56, "DEFAULTS"},  {57, "config help 0"}, {58, "config help 1"},
    {67, "KEEP"},   {68, "RESET"},     {69, "STEREO"},        {70, "MONO"},
    {71, "ON"},     {72, "OFF"},       {73, "BLOOD"},         {74, "SHAKE"},
    {75, "YES"},    {76, "NO"},        {77, "HINTS"},         {78, "SHOW"},
    {79, "HIDE"},
};
// The two bytes 81 5E are the full-width slash in Shift-JIS. The caret is not a hex digit, so it
// ends the \x81 escape and stands for the second byte.
const std::string kFullSlash = "\x81^";

// Where the page prints: the labels at x 32 on rows 28 apart from y 77 (the
// reset row and PC SETTINGS in each other's place), the cursor's lit; the
// values of the three toggle rows at x 280, a full-width slash between them;
// and the help line, narrower than the option menu's.
TEST_F(GameConfigPageTest, LabelsValuesAndHelpLineWhereTheyBelong) {
    test::installMenuTexts(kConfigTexts);
    open();
    // Moves the cursor to row 1, so that the lit label checked below is not simply the first one
    // printed.
    rig.tick(0, kPadDown);
    // clang-format off
    const struct { const char* label; float y; } rows[] = {
        {"CURSOR", 77}, {"OUTPUT", 105}, {"MUSIC", 133}, {"EFFECTS", 161}, {"VOICES", 189}, {"VIBRATION", 217},
        {"KEYS", 245}, {"BRIGHT", 273}, {"EXTRAS", 301}, {"DEFAULTS", 357}, {"PC SETTINGS", 329},
    };
    const struct { const char* what; std::string values; float y; } toggles[] = {
        {"cursor option", "KEEP" + kFullSlash + "RESET", 77},
        {"output mode", "STEREO" + kFullSlash + "MONO", 105},
        {"pad option", "ON" + kFullSlash + "OFF", 217},
    };
    // clang-format on
    for (size_t row = 0; row < std::size(rows); ++row) {
        // The table is in row order, not in order of height, so its index is the row number. Lit
        // and plain labels differ in the lower three bytes; the top byte is the alpha, 0x40 when
        // fully faded in.
        const uint32_t colour = row == 1 ? 0x4022227fu : 0x40bbbbbbu;
        test::expectPrinted("row " + std::to_string(row), rows[row].label, 32, rows[row].y,
                            {.scaleX = 8, .scaleY = 9, .depth = 0.9f, .colour = colour, .layer = 1});
    }
    for (const auto& t : toggles) test::expectPrinted(t.what, t.values, 280, t.y);
    test::expectHelpBox(32, 403, 420, 40, "help line");
    // Not being edited, the current value is lit at the fade's alpha and the other dimmed:
    // the cursor option (0) lights its first value, the output mode set to mono its second.
    GameConfig::instance().soundMode = 1;
    // The texts are printed afresh in each tick, so the changed output mode shows after one more.
    rig.tick();
    // Finds a text by its height as well, since the same word may be printed in more than one
    // place. A recorded glyphY is the pen's y plus the vertical scale, 77 + 9 = 86 for the first
    // row. A text that is not found gives colour 0, which matches none of the expected colours.
    const auto colourOn = [](const char* text, float y) {
        for (const test::PrintedText& p : test::printsOf(text))
            if (p.glyphY == y + p.scaleY) return p.colour;
        return 0u;
    };
    EXPECT_EQ(colourOn("KEEP", 77), 0x4022227fu) << "the cursor option's current value";
    EXPECT_EQ(colourOn("RESET", 77), 0x403f3f3fu) << "the cursor option's other value";
    EXPECT_EQ(colourOn("STEREO", 105), 0x403f3f3fu) << "the output mode's other value";
    EXPECT_EQ(colourOn("MONO", 105), 0x4022227fu) << "the output mode's current value";
}

// The extra-switches dialog: its title centred at y 144, its three lines at
// y 205, 246 and 283 with the labels at x 76 and the values at x 268, and the
// two click regions of each line, 8 left of those.
TEST_F(GameConfigPageTest, TheExtraSwitchesDialogWhereItBelongs) {
    test::installMenuTexts(kConfigTexts);
    open();
    ui::menuStatics().configCursor = ConfigPage::kRowSwitches;
    rig.tick(kPadCross);
    rig.tick();
    ASSERT_FALSE(SystemMessage::instance().isReady());
    // The row label and the dialog's title are the same word, so finding the word proves nothing.
    // The label stands at y 301, and only a print at y 144 would be the title.
    for (const test::PrintedText& p : test::printsOf("EXTRAS"))
        EXPECT_NE(p.glyphY, 144 + p.scaleY) << "no dialog before the message window is ready";
    untilMessageReady();
    // One more tick after the window is ready, for the dialog to print its lines.
    rig.tick();
    test::expectPrinted("title", "EXTRAS", test::centredTextX("EXTRAS", 9.28f), 144,
                        {.scaleX = 9.28f, .scaleY = 10.98f, .depth = 5.1f});
    // clang-format off
    const struct { const char* label; std::string values; float y; } lines[] = {
        {"BLOOD", "YES" + kFullSlash + "NO", 205},
        {"SHAKE", "YES" + kFullSlash + "NO", 246},
        {"HINTS", "SHOW" + kFullSlash + "HIDE", 283},
    };
    // clang-format on
    // The first line is the dialog's cursor line; on the others the current value is lit at alpha 32.
    for (const auto& line : lines) {
        const bool current = line.y == 205;
        test::expectPrinted(line.label, line.label, 76, line.y,
                            {.scaleX = 8, .scaleY = 9, .depth = 5.1f, .colour = current ? 0x4022227fu : 0x20bbbbbbu});
        test::expectPrinted(line.label, line.values, 268, line.y, {.scaleX = 8, .scaleY = 9, .depth = 5.1f});
        if (!current) test::expectPrinted(line.label, line.values, 268, line.y, {.colour = 0x2022227fu});
    }
    const std::vector<ui::MenuRegion> regions = MenuRig::regionsOf(*page);
    // Three lines with two regions each, and nothing else: while the dialog is up the rows of the
    // page offer no region, so a click cannot reach them.
    ASSERT_EQ(regions.size(), 6u);
    for (size_t i = 0; i < regions.size(); ++i) {
        const std::string what = "region " + std::to_string(i);
        const bool label = i % 2 == 0;
        // The index is 100 plus the dialog line, which counts from 1 like subCursor: regions 0 and
        // 1 give 101, regions 4 and 5 give 103.
        EXPECT_EQ(regions[i].index, 101 + static_cast<int>(i / 2)) << what;
        // Each region is 37 high and centred 9 below the line's pen position, so the line at y 205
        // covers 195.5 to 232.5. The label part runs from x 68 to 260, where the value part
        // begins.
        test::expectRegion(regions[i], label ? 68 : 260, lines[i / 2].y + 9 - 18.5f, label ? 192 : 184, 37,
                           label ? kPadCross : kPadRight, 1, what);
    }
}

TEST_F(GameConfigPageTest, TheCursorPassesThePcSettingsRowBetweenRowsEightAndNine) {
    open();
    ui::menuStatics().configCursor = 8;
    // Row 10 is drawn between rows 8 and 9, so the cursor follows the picture and not the numbers.
    // From the reset row, drawn last, it wraps to row 0.
    const std::vector<int> down = {10, 9, 0, 1};
    for (int row : down) {
        rig.tick(0, kPadDown);
        EXPECT_EQ(configCursor(), row);
    }
    ui::menuStatics().configCursor = 0;
    const std::vector<int> up = {9, 10, 8, 7};
    for (int row : up) {
        // The left stick has its own bits and moves the cursor just as the pad's directions do.
        rig.tick(0, kPadLeftStickUp);
        EXPECT_EQ(configCursor(), row);
    }
    // Eight moves, eight times effect 6, the wraps included. The parentheses matter: braces would
    // make a list of the two values 8 and 6.
    EXPECT_EQ(sound.effects, std::vector<int32_t>(8, 6));
    // The cursor was left on row 7, so two steps down pass row 8 and stop on PC SETTINGS, whose
    // help line is then in text box 0.
    rig.tick(0, kPadDown);
    rig.tick(0, kPadDown);
    EXPECT_STREQ(TextBoxes::instance().boxes[0].text.data(), "Display, mouse and keyboard settings");
    EXPECT_EQ(TextBoxes::instance().boxes[0].width, 420);
}

TEST_F(GameConfigPageTest, CancelAfterMovingASliderRestoresItAndSendsEveryLevelAgain) {
    GameConfig::instance().seStep = 4;
    open();
    ui::menuStatics().configCursor = ConfigPage::kRowEffects;
    // Starting to edit also takes the backup of the settings, here with the effects at step 4.
    // This is what cancelling goes back to.
    rig.tick(kPadCross);
    EXPECT_EQ(page->editRow, ConfigPage::kRowEffects);
    rig.tick(0, kPadRight);
    rig.tick(0, kPadLeftStickRight);
    EXPECT_EQ(GameConfig::instance().seStep, 6);
    EXPECT_EQ(sound.sent,
              (std::vector<std::string>{"se " + level(gameConfigSeLevel(5)), "se " + level(gameConfigSeLevel(6))}));
    sound.sent.clear();
    // Cancelling puts the whole backup back, not just the edited row, so the output mode and all
    // three levels are sent again in this order. Steps 6 and 7 are the defaults of the music and
    // the voices.
    rig.tick(kPadCircle);
    EXPECT_EQ(GameConfig::instance().seStep, 4);
    EXPECT_EQ(page->editRow, ConfigPage::kBrowsing);
    EXPECT_EQ(sound.sent, (std::vector<std::string>{"output 0", "bgm " + level(gameConfigBgmLevel(6)),
                                                    "se " + level(gameConfigSeLevel(4)),
                                                    "voice " + level(gameConfigVoiceLevel(7))}));
    // In order: starting the edit, the two steps, and the cancel.
    EXPECT_EQ(sound.effects, (std::vector<int32_t>{1, 6, 6, 2}));
    ASSERT_NE(page->sliderKnob[1], nullptr);
    // The knob follows the setting in the next tick and returns to 287 + 64 = 351.
    rig.tick();
    EXPECT_FLOAT_EQ(page->sliderKnob[1]->cx, 287 + 16 * 4);
}

TEST_F(GameConfigPageTest, AtTheTopTheMusicLevelIsSentAgainWithoutASound) {
    GameConfig::instance().bgmStep = 10;
    open();
    ui::menuStatics().configCursor = ConfigPage::kRowMusic;
    rig.tick(kPadCross);
    // The step is held at 10, yet the music level is sent even though nothing changed. The effect
    // list then holds just the 1 from starting the edit.
    rig.tick(0, kPadRight);
    EXPECT_EQ(GameConfig::instance().bgmStep, 10);
    EXPECT_EQ(sound.sent, std::vector<std::string>{"bgm " + level(1.0f)});
    EXPECT_EQ(sound.effects, std::vector<int32_t>{1});
    // Cross ends the edit and keeps the value, where circle would restore the backup.
    rig.tick(kPadCross);
    EXPECT_EQ(page->editRow, ConfigPage::kBrowsing);
    EXPECT_EQ(GameConfig::instance().bgmStep, 10);
}

TEST_F(GameConfigPageTest, TheVoiceSliderPlaysASampleAndTheEffectsSliderStaysQuietAtItsEnd) {
    GameConfig::instance().seStep = 0;
    open();
    ui::menuStatics().configCursor = ConfigPage::kRowEffects;
    rig.tick(kPadCross);
    // At step 0 the effects slider sends nothing, unlike the music slider, which repeats its level
    // at the end of the range.
    rig.tick(0, kPadLeft);
    EXPECT_TRUE(sound.sent.empty());
    rig.tick(kPadCross);
    // The edit has ended, so down moves the cursor again, from the effects to the voices.
    rig.tick(0, kPadDown);
    rig.tick(kPadCross);
    sound.sent.clear();
    rig.tick(0, kPadLeft);
    EXPECT_EQ(GameConfig::instance().voiceStep, 6);
    EXPECT_EQ(sound.sent, (std::vector<std::string>{"voice " + level(gameConfigVoiceLevel(6)), "play voice 1795"}));
    // The sample is requested at full volume although the slider stands at 6; the chosen level is
    // sent separately, just before it.
    EXPECT_EQ(sound.voiceVolume, 1.0f);
}

// Each slider at both ends of its 0..10 range: the step onto an end moves and plays
// effect 6; a step past it stays silent, but the music level is sent again.
TEST_F(GameConfigPageTest, EachSliderStepsOntoItsEndsAndNoFurther) {
    // One press on one slider: the step it starts from, the direction (1 right, -1 left), the step
    // it must end on, and what must be recorded for that press.
    struct Row {
        int row;
        uint8_t from;
        int direction;
        uint8_t to;
        std::vector<std::string> sent;
        std::vector<int32_t> effects;
    };
    const Row rows[] = {
        {ConfigPage::kRowMusic, 9, 1, 10, {"bgm " + level(1.0f)}, {6}},
        {ConfigPage::kRowMusic, 1, -1, 0, {"bgm " + level(0.0f)}, {6}},
        {ConfigPage::kRowMusic, 0, -1, 0, {"bgm " + level(0.0f)}, {}},
        {ConfigPage::kRowEffects, 9, 1, 10, {"se " + level(1.0f)}, {6}},
        {ConfigPage::kRowEffects, 1, -1, 0, {"se " + level(0.0f)}, {6}},
        {ConfigPage::kRowVoice, 10, 1, 10, {}, {}},
        {ConfigPage::kRowVoice, 1, -1, 0, {"voice " + level(0.0f), "play voice 1795"}, {6}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "row " << r.row << " from " << int{r.from} << " by " << r.direction);
        GameConfig& config = GameConfig::instance();
        // A reference into the live settings, so the check after the press reads what the page
        // wrote. The three steps are separate fields, hence the choice by row.
        uint8_t& step = r.row == ConfigPage::kRowMusic     ? config.bgmStep
                        : r.row == ConfigPage::kRowEffects ? config.seStep
                                                           : config.voiceStep;
        step = r.from;
        open();
        ui::menuStatics().configCursor = static_cast<uint8_t>(r.row);
        rig.tick(kPadCross);
        // Removes the sound of starting the edit. The levels need no clearing, because starting an
        // edit sends none.
        sound.effects.clear();
        rig.tick(0, r.direction > 0 ? kPadRight : kPadLeft);
        EXPECT_EQ(step, r.to);
        EXPECT_EQ(sound.sent, r.sent);
        EXPECT_EQ(sound.effects, r.effects);
        // Closes the page so that the next case opens a fresh one, with its own starting step.
        ui::menuHostClose();
    }
}

TEST_F(GameConfigPageTest, TheToggleRowsSwitchTheirFields) {
    open();
    ui::menuStatics().configCursor = ConfigPage::kRowOutput;
    rig.tick(kPadCross);
    rig.tick(0, kPadRight);
    EXPECT_EQ(GameConfig::instance().soundMode, 1u);
    // A toggle has two values, so a second press in the same direction returns to the first. Each
    // press sends the mode at once, without waiting for the edit to end.
    rig.tick(0, kPadRight);
    EXPECT_EQ(GameConfig::instance().soundMode, 0u);
    EXPECT_EQ(sound.sent, (std::vector<std::string>{"output 1", "output 0"}));
    rig.tick(kPadCross);
    ui::menuStatics().configCursor = ConfigPage::kRowPadOption;
    // Bit 0 holds the opposite of the pad option flag. With the flag at 0 it starts as 1, so the
    // first press has to change both.
    ButtonMap::instance().optionWord = 1;
    sound.effects.clear();
    rig.tick(kPadCross);
    EXPECT_EQ(page->editRow, ConfigPage::kRowPadOption);
    EXPECT_EQ(SystemMessage::instance().isOpen, 0) << "the pad option row is edited in place";
    EXPECT_EQ(sound.effects, std::vector<int32_t>{ui::kSeConfirmed});
    // Cleared first to show that collecting the regions is what sets it again.
    ui::menuPointer().wheelToSides = 0;
    MenuRig::regionsOf(*page);
    EXPECT_EQ(ui::menuPointer().wheelToSides, 1) << "the wheel toggles the row being edited";
    rig.tick(0, kPadLeft);
    EXPECT_EQ(GameConfig::instance().padOptionFlag, 1u);
    // Just bit 0 is compared, as the word may carry other bits.
    EXPECT_EQ(ButtonMap::instance().optionWord & 1u, 0u) << "the inverse of the flag";
    rig.tick(0, kPadRight);
    EXPECT_EQ(GameConfig::instance().padOptionFlag, 0u);
    EXPECT_EQ(ButtonMap::instance().optionWord & 1u, 1u);
    rig.tick(kPadCross);
    ui::menuStatics().configCursor = ConfigPage::kRowCursor;
    rig.tick(kPadCross);
    rig.tick(0, kPadLeft);
    EXPECT_EQ(GameConfig::instance().modeWord, 1u);
    rig.tick(0, kPadLeft);
    EXPECT_EQ(GameConfig::instance().modeWord, 0u);
}

TEST_F(GameConfigPageTest, TheExtraSwitchesDialogTogglesItsBits) {
    open();
    ui::menuStatics().configCursor = ConfigPage::kRowSwitches;
    rig.tick(kPadCross);
    EXPECT_EQ(page->editRow, ConfigPage::kRowSwitches);
    EXPECT_EQ(SystemMessage::instance().kind, 65);
    // Input for the dialog is given once its window is ready.
    untilMessageReady();
    rig.tick(0, kPadDown);
    EXPECT_EQ(page->subCursor, 2);
    rig.tick(0, kPadRight);
    EXPECT_EQ(GameConfig::instance().optionBits, 2u);
    rig.tick(0, kPadUp);
    EXPECT_EQ(page->subCursor, 1);
    rig.tick(0, kPadUp);
    EXPECT_EQ(page->subCursor, 3);
    rig.tick(0, kPadDown);  // and down from the last line to the first
    EXPECT_EQ(page->subCursor, 1);
    rig.tick(0, kPadUp);
    EXPECT_EQ(page->subCursor, 3);
    rig.tick(0, kPadLeft);
    EXPECT_EQ(GameConfig::instance().optionBits, 6u);
    rig.tick(kPadCross);
    EXPECT_EQ(page->editRow, ConfigPage::kBrowsing);
    EXPECT_EQ(SystemMessage::instance().isOpen, 0);
    EXPECT_EQ(GameConfig::instance().optionBits, 6u);
}

// A moving pointer puts the cursor on the row under it (rows 9 and 10 drawn in each
// other's place), and in the extra-switches dialog on the line under it; moving
// within the same row or line changes nothing. No regions before the title settles.
TEST_F(GameConfigPageTest, ThePointerMovesTheCursorAndTheDialogLine) {
    SceneManager::instance().currentId = sceneIdPack("Option..");
    ui::menuHostOpen(ui::kPageGameConfig);
    // A single tick, in place of the 40 that open() waits, leaves the title still moving.
    rig.tick();
    ASSERT_NE(MenuRig::page(), nullptr);
    EXPECT_TRUE(MenuRig::regionsOf(*MenuRig::page()).empty());
    ui::menuHostClose();
    open();
    // Starts away from row 0, so that pointing at row 0 is a real move and plays its effect.
    ui::menuStatics().configCursor = 5;
    // Moves the pointer and runs two ticks, because the page acts on the hit found in the tick
    // before. With one tick the cursor would still be on the old row.
    const auto pointTo = [&](float x, float y) {
        ui::menuPointerInput(true, x, y, true, false, false, 0);
        rig.tick();  // the hook hit-tests the regions of this tick
        rig.tick();  // the page hovers
    };
    ui::menuPointerInput(true, 0, 0, false, false, false, 0);
    pointTo(100, 77 + 9);
    EXPECT_EQ(configCursor(), 0);
    // This is y 338, the tenth place on the screen, where PC SETTINGS is drawn although its row
    // number is 10.
    pointTo(100, 77 + 28 * 9 + 9);
    EXPECT_EQ(configCursor(), ConfigPage::kRowPcSettings);
    pointTo(100, 77 + 28 * 10 + 9);
    EXPECT_EQ(configCursor(), ConfigPage::kRowReset);
    pointTo(120, 77 + 28 * 10 + 10);
    EXPECT_EQ(configCursor(), ConfigPage::kRowReset);
    // Four positions but three effects, as the last one stays within the reset row.
    EXPECT_EQ(sound.effects, (std::vector<int32_t>{6, 6, 6}));
    ui::menuStatics().configCursor = ConfigPage::kRowSwitches;
    rig.tick(kPadCross);
    untilMessageReady();
    sound.effects.clear();
    pointTo(100, 283 + 9);
    EXPECT_EQ(page->subCursor, 3);
    pointTo(100, 205 + 9);
    EXPECT_EQ(page->subCursor, 1);
    pointTo(110, 205 + 10);
    EXPECT_EQ(page->subCursor, 1);
    EXPECT_EQ(configCursor(), ConfigPage::kRowSwitches);
    EXPECT_EQ(sound.effects, (std::vector<int32_t>{6, 6}));
    rig.tick(kPadCircle);
}

TEST_F(GameConfigPageTest, ConfirmOnTheDialogRowWithAMessageOpenOnlyTakesTheBackup) {
    open();
    ui::menuStatics().configCursor = ConfigPage::kRowSwitches;
    // Any open message will do; its kind, 39, differs from the dialog's 65, so the check below
    // shows that it was not replaced.
    SystemMessage::instance().open(39, 0);
    GameConfig::instance().bgmStep = 3;
    rig.tick(kPadCross);
    EXPECT_EQ(page->editRow, ConfigPage::kBrowsing);
    EXPECT_EQ(SystemMessage::instance().kind, 39);
    // The backup is taken before the page finds that the dialog cannot open, so it already holds
    // the step 3 set above.
    EXPECT_EQ(GameConfig::backup().bgmStep, 3);
    SystemMessage::instance().close();
}

TEST_F(GameConfigPageTest, YesToTheResetQuestionRestoresTheDefaultsAndTheButtonMap) {
    open();
    GameConfig::instance().seStep = 1;
    // Changes the button map, so that the reset has something to put back; buttons[0] must be 32
    // again at the end.
    ButtonMap::instance().swap(32, 64, -1, -1);
    ui::menuStatics().configCursor = ConfigPage::kRowReset;
    rig.tick(kPadCross);
    EXPECT_EQ(SystemMessage::instance().kind, 64);
    untilMessageReady();
    rig.tick(kPadCircle);  // back is the question's own: it answers "no"
    EXPECT_EQ(page->editRow, ConfigPage::kBrowsing);
    EXPECT_EQ(GameConfig::instance().seStep, 1);
    for (int i = 0; i < 10; ++i) rig.tick();
    rig.tick(kPadCross);
    untilMessageReady();
    // Left moves the answer to "yes", and cross then takes it.
    rig.tick(0, kPadLeft);
    rig.tick(kPadCross);
    EXPECT_EQ(page->editRow, ConfigPage::kBrowsing);
    // The default step of the effects, in place of the 1 set above.
    EXPECT_EQ(GameConfig::instance().seStep, 9);
    EXPECT_EQ(GameConfig::instance().initMarker, 1);
    EXPECT_EQ(ButtonMap::instance().buttons[0], 32u);
    EXPECT_EQ(SystemMessage::instance().isOpen, 0);
}

TEST_F(GameConfigPageTest, RowsLeadToTheirPagesAndBackReturnsToTheOptionMenu) {
    // clang-format off
    const std::vector<std::pair<int, std::string>> cases = {
        {ConfigPage::kRowKeys, "KEY ASSIGN"}, {ConfigPage::kRowBrightness, "BRIGHTNESS"}, {-1, "OPTION"},
    };
    // clang-format on
    for (const auto& [row, next] : cases) {
        // Each case opens the page anew, since the one before it has led to another page.
        open();
        if (row >= 0) {
            ui::menuStatics().configCursor = static_cast<uint8_t>(row);
            rig.tick(kPadCross);
        } else {
            rig.tick(kPadCircle);
        }
        EXPECT_EQ(sound.effects.back(), ui::kSePage);
        // The host changes pages in the tick after the press, so the next page is there only now.
        rig.tick();
        ASSERT_NE(MenuRig::page(), nullptr) << next;
        EXPECT_EQ(MenuRig::page()->title(), next);
        EXPECT_FALSE(TextBoxes::instance().isActive(0)) << "the help line leaves with the page";
        ui::menuHostClose();
    }
}

// In the game a shown mini-map hides while a page is up; the key assignment hides the item
// menu's help lines and the game configuration shows them again when it leaves.
TEST_F(GameConfigPageTest, InTheGameTheMiniMapHidesAndTheItemMenusHelpFollows) {
    SceneManager::instance().currentId = sceneIdPack("Game....");
    ConfigPage config;
    // The page is driven by hand here, without the host, so enter() and leave() have to be called
    // in pairs.
    config.enter();
    EXPECT_FALSE(config.miniMapWasShown) << "no mini-map was shown";
    config.leave();
    // The music comes up to full while the page is up and back down to 0.7 after it.
    EXPECT_EQ(sound.musicFades,
              (std::vector<std::string>{"fade " + level(1.0f) + " over 4", "fade " + level(0.7f) + " over 4"}));
    mapView().isOpen = 1;
    TextBoxes& boxes = test::overTheItemMenu();
    ui::KeyAssignPage keys;
    keys.enter();
    EXPECT_TRUE(keys.miniMapWasShown);
    EXPECT_EQ(mapView().isOpen, 0);
    // The key assignment hides the two help lines through their visible flag, which is separate
    // from whether a box holds text.
    EXPECT_EQ(boxes.boxes[1].visible, 0);
    EXPECT_EQ(boxes.boxes[2].visible, 0);
    keys.leave();
    // The lines get fresh texts while hidden, so the checks below can tell that leaving the
    // configuration shows them without clearing them.
    boxes.set(32, 360, 448, 20, 1, "%s", "item help 1");
    boxes.set(32, 380, 448, 20, 2, "%s", "item help 2");
    config.enter();
    config.leave();
    EXPECT_EQ(boxes.boxes[1].visible, 1);
    EXPECT_EQ(boxes.boxes[2].visible, 1);
    EXPECT_TRUE(boxes.isActive(1)) << "the item menu's help line keeps its text";
    EXPECT_TRUE(boxes.isActive(2));
    // The item menu is global state, so it is closed again for the tests that follow.
    itemsMenu().open = 0;
}

TEST_F(GameConfigPageTest, BackInTheGameClosesTheMenuWithACrossfade) {
    open("Game....");
    rig.tick(kPadCircle);
    // The page closes within the tick of the press, while the host itself needs one more tick, as
    // the last check shows.
    EXPECT_FALSE(page->isOpen());
    EXPECT_TRUE(eventState().crossfadePending);
    EXPECT_EQ(eventState().crossfadeRequestFrames, 5);
    EXPECT_EQ(eventState().crossfadeValue, 0.0f);
    // A single call with 0, made on the way out; open() has already dropped the calls made while
    // the page came up.
    EXPECT_EQ(sound.muteBypass, std::vector<int32_t>{0});
    rig.tick();
    EXPECT_EQ(ui::menuHost().open, 0);
}

}  // namespace
}  // namespace zimbrel::game
