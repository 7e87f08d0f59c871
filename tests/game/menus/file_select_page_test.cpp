// The file select page through the save data manager's request cycle: the
// summaries, loading, a new game, saving, clearing, the error messages and the
// outcome states the hosting scene reads; save files from the writer.
#include "game/menus/file_select_page.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures/save_file_writer.h"
#include "game/app/front_end_scenes.h"
#include "game/events/event_mode.h"
#include "game/menus/menu_test_support.h"
#include "game/progress/progress_save.h"
#include "game/progress/ranking.h"
#include "game/shell/game_config.h"
#include "game/shell/player_name.h"
#include "game/shell/save_data_manager.h"
#include "game/shell/save_file.h"
#include "game/shell/save_layout.h"
#include "game/shell/save_record.h"
#include "game/shell/text_language.h"
#include "game/ui2d/screen_fade.h"
#include "game/ui2d/text_boxes.h"
#include "game/ui2d/text_printer.h"
#include "test_support.h"

namespace zimbrel::game {
namespace {

using test::MenuRig;
using Page = ui::FileSelectPage;

// Read from the outcome record, not from the page object, so a test can still check the state
// after the page has closed, as the hosting scene does.
int32_t state() { return ui::fileSelectOutcome().state; }
SystemMessage& message() { return SystemMessage::instance(); }

// Runs the page against the shared singletons, with a temporary folder for the save file. A test
// writes its file first, calls open(), then drives the page tick by tick. Input comes in two
// forms: tick()'s first argument carries presses such as cross and circle, its second the
// repeating direction keys.
class FileSelectPageTest : public testing::Test {
protected:
    // The manager is a singleton that outlives a test, so it is initialised again and pointed at
    // this test's own folder before a page can ask it to read.
    void SetUp() override {
        SaveDataManager::instance().init();
        SaveDataManager::instance().setDirectory(dir.path());
        rig.messages = true;
        // The help lines of the slot menu's choices 17..20.
        test::installMenuTexts({{23, "choice 17"}, {24, "choice 18"}, {25, "choice 19"}, {26, "choice 20"}});
    }
    // The fade is shared between tests too. Resetting it here covers a test that starts one and
    // stops at a failed ASSERT before its own reset.
    void TearDown() override { ScreenFade::instance().reset(); }

    // Slot 0 "HERO" at level 12, slot 1 empty, slot 2 "ZED" at level 0x100.
    void writeFile(bool damaged = false) {
        // The clear mark of 1 set below is what the new game test later finds as the start
        // record's flag. The file must be in place before open(), because the page reads it while
        // it opens.
        zimbrel::test::SaveFileDesc desc;
        zimbrel::test::SaveSlotDesc hero;
        hero.name = "HERO";
        hero.level = 12;
        desc.slots[0] = hero;
        zimbrel::test::SaveSlotDesc zed;
        zed.name = "ZED";
        zed.level = 0x100;
        desc.slots[2] = zed;
        desc.clearMark = 1;
        zimbrel::test::Bytes bytes = zimbrel::test::saveFileBytes(desc);
        // XOR with a non-zero value changes the byte whatever it held, and the file keeps its
        // length, so the damage lies in the contents and not in a short file.
        if (damaged) bytes[200] ^= 0x11;
        zimbrel::test::writeWholeFile(SaveDataManager::instance().filePath(), bytes);
    }
    // Opens the page in a scene and runs it until it takes input.
    void open(const char* scene) {
        // The scene has to be set before the page opens, since the page takes its mode from it:
        // "GameLoad" gives load mode and "Option.." save mode. The names are eight characters
        // long, filled up with dots.
        SceneManager::instance().currentId = sceneIdPack(scene);
        ui::menuHostOpen(ui::kPageFileSelect);
        page = dynamic_cast<Page*>(MenuRig::page());
        ASSERT_NE(page, nullptr);
        // Forty ticks take the page past the title and the slots' fade-in, during which it ignores
        // input. The sounds are cleared afterwards, so a test compares just those it causes
        // itself.
        ticks(40);
        rig.sound.effects.clear();
    }
    // One common tick as far as the page sees it: the manager's poll first. A write
    // started by an earlier tick has finished by then, so that tests repeat.
    void tick(uint32_t pressed = 0, uint32_t repeat = 0) {
        // The order matters: the write finishes, the poll picks up its result, and then the page
        // ticks and sees that result within the same tick.
        SaveDataManager::instance().waitForWrite();
        SaveDataManager::instance().poll();
        rig.tick(pressed, repeat);
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) tick();
    }
    // A message already has its kind while it is still opening, so both kind and readiness are
    // awaited. If the message is already up, no tick passes. The two asserts after the loop tell a
    // missing message from a wrong one.
    void untilMessage(int kind) {
        for (int i = 0; i < 80 && !(message().isReady() && message().kind == kind); ++i) tick();
        ASSERT_TRUE(message().isReady()) << "no message " << kind;
        ASSERT_EQ(message().kind, kind);
    }
    // Checks the state before each tick, so a state already reached costs none. The cap turns a
    // page that never gets there into a failure instead of an endless loop.
    void untilState(int32_t wanted, int cap = 80) {
        for (int i = 0; i < cap && state() != wanted; ++i) tick();
        ASSERT_EQ(state(), wanted);
    }

    // Save mode over a damaged file: yes to saving in slot 1, up to the question about the damaged file.
    void askToSaveSlot1OverADamagedFile() {
        // Leaves the cursor on slot 1 and message 36 waiting for an answer. These questions open
        // with "no" highlighted, so a step to the left is needed before cross means yes.
        writeFile(true);
        open("Option..");
        tick(0, kPadDown);
        tick(kPadCross);
        untilMessage(34);
        tick(0, kPadLeft);
        tick(kPadCross);
        untilMessage(36);
    }

    zimbrel::test::TempDir dir;
    MenuRig rig;
    Page* page = nullptr;
};

TEST_F(FileSelectPageTest, WithoutAFileEverySlotIsEmptyAndOneStartsANewGameAtOnce) {
    // These values differ from the defaults, so the checks below can see the new game reset them:
    // the music step goes from 2 to 6 and the first rank from 3 to 0.
    GameConfig::instance().bgmStep = 2;
    GameConfig::instance().initMarker = 1;
    rankingTable()[0].rank = 3;
    open("GameLoad");
    EXPECT_EQ(ui::fileSelectOutcome().mode, Page::kLoadMode);
    EXPECT_EQ(state(), Page::kChoosing);
    // Slot states are 1 for empty, 2 for in use and 3 for unusable.
    EXPECT_EQ(page->slotState, (std::array<int32_t, 3>{1, 1, 1}));
    EXPECT_EQ(ui::fileSelectOutcome().slotCursor, 0);
    tick(0, kPadDown);
    tick(kPadCross);
    EXPECT_EQ(state(), Page::kNewGame);
    EXPECT_FALSE(page->isOpen());
    EXPECT_EQ(GameStart::instance().mode, 1);
    // A game started from an empty slot carries no slot number, hence -1. Started from a used
    // slot, it carries that slot's index.
    EXPECT_EQ(GameStart::instance().slot, -1);
    EXPECT_EQ(GameConfig::instance().bgmStep, 6) << "the defaults";
    EXPECT_EQ(rankingTable()[0].rank, 0);
    // Sound 6 belongs to the cursor's step and sound 1 to the accepted press.
    EXPECT_EQ(rig.sound.effects, (std::vector<int32_t>{6, 1}));
    EXPECT_EQ(ui::fileSelectOutcome().slotCursor, 1) << "kept for the next opening";
}

// The three slots 115 apart: their bodies, the selection box on the cursor's
// slot, and a click region over each.
TEST_F(FileSelectPageTest, SlotsSelectionBoxAndRegionsWhereTheyBelong) {
    open("GameLoad");
    // The cursor outlives the page, so it is put on slot 0 here for the selection box checks
    // further down, which step from there.
    ui::fileSelectOutcome().slotCursor = 0;
    // The title is string-table text 9: a letter for each character but the space.
    const std::string title = "FILE SELECT";
    // Runs over the whole letter array, not just the title's length: entry 4 is the space and must
    // be null, and so must entries from 11 on. The length test comes first, so title[i] is not
    // read past the end.
    for (std::size_t i = 0; i < page->titleLetters.size(); ++i)
        EXPECT_EQ(page->titleLetters[i] != nullptr, i < title.size() && title[i] != ' ') << i;
    const std::vector<ui::MenuRegion> regions = MenuRig::regionsOf(*page);
    ASSERT_EQ(regions.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        const SpriteNode* body = page->bodies[static_cast<size_t>(k)];
        ASSERT_NE(body, nullptr) << k;
        // Sprites hold a centre and half sizes. A body with its left edge at 88 and a width of 349
        // has its centre at 262.5; for slot 1 the vertical centre is 81 + 115 + 30 = 226.
        EXPECT_FLOAT_EQ(body->cx, 88 + 349.0f / 2) << "slot " << k;
        EXPECT_FLOAT_EQ(body->cy, 81 + 115.0f * k + 30) << "slot " << k;
        EXPECT_FLOAT_EQ(body->hw, 349.0f / 2) << "slot " << k;
        EXPECT_FLOAT_EQ(body->hh, 30) << "slot " << k;
        // The body stretches texels 50, 42 - 58, 50 of texture 39; plates and number plates are texture 47's.
        const TextureBank& bank = TextureBank::instance();
        ASSERT_EQ(body->texture, 39) << "slot " << k;
        // Texture coordinates are fractions of the texture, so multiplying by its width or height
        // gives texels to compare.
        EXPECT_FLOAT_EQ(body->uL * float(bank.width(39)), 50) << "slot " << k;
        EXPECT_FLOAT_EQ(body->vT * float(bank.height(39)), 42) << "slot " << k;
        EXPECT_FLOAT_EQ(body->uR * float(bank.width(39)), 58) << "slot " << k;
        EXPECT_FLOAT_EQ(body->vB * float(bank.height(39)), 50) << "slot " << k;
        for (const SpriteNode* piece : page->plates[static_cast<size_t>(k)]) {
            ASSERT_NE(piece, nullptr) << "slot " << k;
            EXPECT_EQ(piece->texture, 47) << "slot " << k;
            EXPECT_FLOAT_EQ(piece->depth, 2) << "slot " << k;
        }
        const SpriteNode* number = page->numberPlates[static_cast<size_t>(k)];
        ASSERT_NE(number, nullptr) << "slot " << k;
        EXPECT_EQ(number->texture, 47) << "slot " << k;
        EXPECT_FLOAT_EQ(number->depth, 2.1f) << "slot " << k;
        const ui::MenuRegion& r = regions[static_cast<size_t>(k)];
        EXPECT_EQ(r.index, k);
        EXPECT_FLOAT_EQ(r.x0, 76) << "slot " << k;
        // Regions are 90 high and 115 apart, which leaves a gap of 25 between slots. Slot 2 covers
        // y 296 to 386.
        EXPECT_FLOAT_EQ(r.y0, 66 + 115.0f * k) << "slot " << k;
        EXPECT_FLOAT_EQ(r.x1, 76 + 373) << "slot " << k;
        EXPECT_FLOAT_EQ(r.y1, 66 + 115.0f * k + 90) << "slot " << k;
        EXPECT_EQ(r.padBits, kPadCross) << "slot " << k;
        EXPECT_EQ(r.layer, 0) << "slot " << k;
    }
    for (int k = 0; k < 3; ++k) {
        // The box is checked after a tick because it moves to the cursor's slot during one. It
        // covers the same rectangle as the slot's click region: its centre 111 is 66 + 45. The
        // last step down wraps the cursor back to slot 0.
        tick();
        const SpriteNode* box = page->selectBox;
        ASSERT_NE(box, nullptr);
        EXPECT_FLOAT_EQ(box->cx, 76 + 373.0f / 2) << "cursor " << k;
        EXPECT_FLOAT_EQ(box->hw, 373.0f / 2) << "cursor " << k;
        EXPECT_FLOAT_EQ(box->hh, 45) << "cursor " << k;
        EXPECT_FLOAT_EQ(box->cy, 111 + 115.0f * k) << "cursor " << k;
        tick(0, kPadDown);
    }
}

// In the game and the ending the page dims the music, lets the menu sounds through and
// asks the event layer for a crossfade; the title's load page does none of it.
TEST_F(FileSelectPageTest, InTheGameAndTheEndingThePageFadesTheMusicAndAsksACrossfade) {
    // The first entry spells out std::pair, which gives the list its element type; the other two
    // are converted to it.
    for (const auto& [scene, inGame] : {std::pair{"Game....", true}, {"Ending..", true}, {"GameLoad", false}}) {
        // The event state and the rig's records carry over from one scene to the next, so each
        // round starts by clearing them.
        eventState().crossfadePending = 0;
        rig.sound.bgmLevels.clear();
        rig.sound.muteBypass.clear();
        open(scene);
        using Levels = std::vector<std::pair<float, int32_t>>;
        // open() has already run 40 ticks here, so a single entry also shows that the level is
        // requested once and not on each tick.
        EXPECT_EQ(rig.sound.bgmLevels, (inGame ? Levels{{1.0f, 4}} : Levels{})) << scene;
        EXPECT_EQ(rig.sound.muteBypass, inGame ? std::vector<int32_t>{1} : std::vector<int32_t>{}) << scene;
        EXPECT_EQ(eventState().crossfadePending != 0, inGame) << scene;
        if (inGame) {
            EXPECT_EQ(eventState().crossfadeRequestFrames, 5) << scene;
            EXPECT_EQ(eventState().crossfadeValue, 0.0f) << scene;
        }
        // Leaving the game's page brings the music back to 0.7 and stops letting the menu sounds through.
        eventState().crossfadePending = 0;
        ui::menuHostClose();
        // Opening treats the game and the ending alike, but closing does not: in "Ending.." the
        // page leaves the music, the menu sounds and the crossfade as they are. That is why a
        // second flag is needed beside inGame.
        const bool game = std::string(scene) == "Game....";
        EXPECT_EQ(rig.sound.bgmLevels, (game     ? Levels{{1.0f, 4}, {0.7f, 4}}
                                        : inGame ? Levels{{1.0f, 4}}
                                                 : Levels{}))
            << scene;
        EXPECT_EQ(rig.sound.muteBypass, (game     ? std::vector<int32_t>{1, 0}
                                         : inGame ? std::vector<int32_t>{1}
                                                  : std::vector<int32_t>{}))
            << scene;
        EXPECT_EQ(eventState().crossfadePending != 0, game) << scene;
        if (game) {
            EXPECT_EQ(eventState().crossfadeRequestFrames, 8);
            EXPECT_EQ(eventState().crossfadeValue, 0.0f);
        }
    }
    // Leaves no crossfade request behind in the shared event state for a later test.
    eventState().crossfadePending = 0;
}

// Where the page prints each slot's summary, 115 apart from y 80: a slot in
// use by its name, level, save time, runs, clears, difficulty, depth and area;
// an empty or unusable one by its centred word; with a message open only the
// chosen slot, at the top. And the help line.
TEST_F(FileSelectPageTest, SlotTextsAndHelpLineWhereTheyBelong) {
    // Difficulty d is text 42 + d, so 3 gives text 45. Text 46 is installed as a trap: if the page
    // accepted difficulty 4, "BEYOND" would be printed and found further down.
    test::installMenuTexts({{21, "Choose a file."},
                            {27, "EMPTY"},
                            {28, "UNUSABLE"},
                            {29, "DEPTH"},
                            {30, "DUNGEON"},
                            {40, "CLEARS"},
                            {41, "RUNS"},
                            {42, "NORMAL"},
                            {45, "HARDEST"},
                            {46, "BEYOND"}});
    zimbrel::test::SaveFileDesc desc;
    zimbrel::test::SaveSlotDesc hero;
    hero.name = "HERO";
    hero.level = 12;
    // Floor 5 is expected as depth 600, since outside kind 1 the depth is (floor + 1) * 100.
    hero.resumeFloor = 5;
    // This number and rankValue below come out as the two halves of the clears text, 7 before the
    // slash and 3 after it.
    hero.value8 = 7;
    hero.rankValue = 3;
    // Printed in the opposite order, with 2000 added to the year and two digits for each of the
    // other parts: 2024, 05, 06, then 07, 08, 09.
    hero.saveTime = {9, 8, 7, 6, 5, 24};  // second, minute, hour, day, month, year
    desc.slots[0] = hero;
    zimbrel::test::SaveSlotDesc zed;
    zed.name = "ZED";
    desc.slots[2] = zed;
    zimbrel::test::writeWholeFile(SaveDataManager::instance().filePath(), zimbrel::test::saveFileBytes(desc));
    open("GameLoad");
    ASSERT_EQ(page->slotState, (std::array<int32_t, 3>{2, 1, 2}));
    const std::string slash = "\x81^";
    // The second byte is written as an escape because F is a hexadecimal digit: "\x81F" would be
    // read as one oversized escape. The caret in the slash above is no such digit and can follow
    // directly.
    const std::string colon = "\x81\x46";
    // clang-format off
    const struct { const char* what; std::string text; float x, y, scaleX; } rows[] = {
        {"name", "HERO", 92, 80, 9.6f},
        {"level", "\x81{12", 176, 80, 9.6f},
        {"save time", "2024" + slash + "05" + slash + "06 07" + colon + "08" + colon + "09", 242, 84, 7.6f},
        {"runs", "RUNS 1", 100, 104, 9.6f},
        {"clears", "CLEARS 7" + slash + "3", 230, 104, 9.6f},
        {"difficulty", "NORMAL", 334, 104, 9.6f},
        {"depth", "DEPTH \x81|600", 100, 124, 9.6f},
        {"area", "DUNGEON", 230, 124, 9.6f},
        {"empty slot", "EMPTY", test::centredTextX("EMPTY", 9.28f), 80 + 115 + 24, 9.28f},
        {"third slot's name", "ZED", 92, 80 + 230, 9.6f},
    };
    // clang-format on
    for (const auto& row : rows)
        test::expectPrinted(row.what, row.text, row.x, row.y, {.scaleX = row.scaleX, .depth = 3});
    test::expectPrinted("cursor slot's name", "HERO", 92, 80, {.colour = 0x4022227fu});
    test::expectHelpBox(32, 403, 420, 40, "help line");

    // Set by hand, because a damaged file would make all three slots unusable at once. The texts
    // are printed anew on a tick, so one has to pass before the check.
    page->slotState[1] = Page::kSlotUnusable;
    tick();
    test::expectPrinted("unusable slot", "UNUSABLE", test::centredTextX("UNUSABLE", 8), 80 + 115 + 24,
                        {.scaleX = 8, .scaleY = 9});

    // The last difficulty shown is 3; floor 0 of kind 1 is depth minus 0, floor 91 outside kinds 3..9 a plain 0.
    SaveData& first = SaveDataManager::instance().summaries[0];
    // These are references into the manager's own summaries. The page prints from them, so the
    // edits below show after the next tick without a file being read.
    SaveData& third = SaveDataManager::instance().summaries[2];
    first.m_gameLevel = 3;
    first.floor = 0;
    first.areaKind = 1;
    third.m_gameLevel = 4;
    third.floor = 91;
    third.areaKind = 0;
    tick();
    test::expectPrinted("difficulty 3", "HARDEST", 334, 104);
    EXPECT_TRUE(test::printsOf("BEYOND").empty()) << "no difficulty 4";
    test::expectPrinted("depth of floor 0, kind 1", "DEPTH \x81|0", 100, 124);
    // The third slot starts at 80 + 230, and the depth line lies 44 below a slot's first line.
    test::expectPrinted("depth of floor 91, kind 0", "DEPTH 0", 100, 80 + 230 + 44);

    // Up from slot 0 wraps round to slot 2.
    tick(0, kPadUp);  // slot 2
    tick(kPadCross);
    untilMessage(66);
    test::expectPrinted("the chosen slot's name with a message open", "ZED", 92, 80);
    EXPECT_TRUE(test::printsOf("HERO").empty()) << "the other slots' texts are left out";
}

// Goes through the question twice, first with no and then with yes, to show that declining leaves
// the page usable and the slot unloaded.
TEST_F(FileSelectPageTest, LoadingASlotAsksThenReportsLoadedWithTheSlotInTheStartRecord) {
    writeFile();
    open("GameLoad");
    EXPECT_EQ(page->slotState, (std::array<int32_t, 3>{2, 1, 2}));
    tick(kPadCross);
    // Message 66 is the slot menu. It opens on choice 18, whose help is text 24: the help of a
    // choice is the text six above its number.
    untilMessage(66);
    EXPECT_STREQ(TextBoxes::instance().boxes[0].text.data(), "choice 18") << "the help of choice 18";
    tick(kPadCross);  // 18: load
    // Waits for the kind alone, where untilMessage would also wait for readiness, so that the next
    // press falls while the question is still opening.
    for (int i = 0; i < 80 && message().kind != 18; ++i) tick();
    ASSERT_FALSE(message().isReady());
    tick(kPadCross);
    EXPECT_EQ(message().isOpen, 1) << "a press while the question opens answers nothing";
    untilMessage(18);
    // Messages count slots from 1, so slot 0 is shown as 1.
    EXPECT_EQ(message().value, 1);
    tick(kPadCross);  // "no" is highlighted first
    EXPECT_EQ(message().isOpen, 0) << "no closes the question";
    EXPECT_STRNE(TextBoxes::instance().boxes[0].text.data(), "choice 18") << "and the choice's help";
    EXPECT_EQ(state(), Page::kChoosing);
    tick(kPadCross);
    untilMessage(66);
    tick(kPadCross);
    untilMessage(18);
    tick(0, kPadLeft);
    tick(kPadCross);
    EXPECT_EQ(state(), Page::kLoadWait);
    EXPECT_EQ(message().kind, 19);
    // The loaded name is in the player name buffer as soon as the question is answered, before the
    // wait is over.
    EXPECT_EQ(std::string(ui::playerNameBuffer().text, 4), "HERO");
    int waited = 0;
    while (state() == Page::kLoadWait && waited < 40) {
        tick();
        ++waited;
    }
    EXPECT_EQ(waited, 29) << "30 ticks counted from the answer's";
    untilMessage(20);
    EXPECT_EQ(state(), Page::kLoaded);
    // Mode 0 is a loaded game and mode 1 a new one; the slot here is an index counted from 0,
    // unlike the number in the message.
    EXPECT_EQ(GameStart::instance().mode, 0);
    EXPECT_EQ(GameStart::instance().slot, 0);
    tick(kPadCross);
    EXPECT_FALSE(page->isOpen());
    EXPECT_EQ(state(), Page::kLoaded) << "the scene goes on to the game";
}

TEST_F(FileSelectPageTest, TheSlotMenuClearsASlotInTheFile) {
    writeFile();
    open("GameLoad");
    tick(0, kPadUp);  // slot 2
    tick(kPadCross);
    untilMessage(66);
    // Two steps down lead from choice 18 over 19 to 20.
    tick(0, kPadDown);
    tick(0, kPadDown);  // 20: clear
    EXPECT_STREQ(TextBoxes::instance().boxes[0].text.data(), "choice 20");
    tick(kPadCross);
    for (int i = 0; i < 80 && message().kind != 67; ++i) tick();
    ASSERT_FALSE(message().isReady());
    tick(kPadCross);
    EXPECT_EQ(message().isOpen, 1) << "a press while the question opens answers nothing";
    untilMessage(67);
    EXPECT_EQ(message().value, 3);
    tick(kPadCross);  // "no"
    EXPECT_EQ(message().isOpen, 0) << "no closes the question";
    EXPECT_STRNE(TextBoxes::instance().boxes[0].text.data(), "choice 20") << "and the choice's help";
    // Declining must leave the slot as it was; only the yes further down may clear it.
    EXPECT_EQ(page->slotState[2], Page::kSlotInUse);
    tick(kPadCross);
    untilMessage(66);
    // The menu opens on 18 again although 20 was chosen last, so the same two steps are needed.
    tick(0, kPadDown);
    tick(0, kPadDown);
    tick(kPadCross);
    untilMessage(67);
    tick(0, kPadLeft);
    tick(kPadCross);
    EXPECT_EQ(state(), Page::kClearWait);
    EXPECT_EQ(message().kind, 68);
    EXPECT_EQ(message().value, 3);
    untilMessage(70);
    EXPECT_EQ(state(), Page::kChoosing);
    EXPECT_EQ(page->slotState[2], Page::kSlotEmpty);
    const zimbrel::test::Bytes file = zimbrel::test::readWholeFile(SaveDataManager::instance().filePath());
    // The file itself is read back, not just the page's state: slot 2's level is 0 now, and slot 0
    // keeps its 12, so clearing one slot leaves that neighbour's level alone.
    EXPECT_EQ(saveGetU32(file.data(), zimbrel::test::saveSlotStart(2) + zimbrel::test::save_slot::kLevel), 0u);
    EXPECT_EQ(saveGetU32(file.data(), zimbrel::test::saveSlotStart(0) + zimbrel::test::save_slot::kLevel), 12u);
    tick(kPadCross);
    EXPECT_EQ(message().isOpen, 0);
    EXPECT_EQ(rig.sound.effects.back(), 1);
}

TEST_F(FileSelectPageTest, BackOnTheSlotMenuClosesItWhateverIsHighlighted) {
    writeFile();
    open("GameLoad");
    tick(kPadCross);
    untilMessage(66);
    tick(0, kPadUp);  // 17: a new game in this slot
    EXPECT_STREQ(TextBoxes::instance().boxes[0].text.data(), "choice 17");
    // Choice 17 would start a new game, so circle has to close the menu without carrying out what
    // is highlighted. The state stays at choosing.
    tick(kPadCircle);
    tick();
    EXPECT_EQ(message().isOpen, 0);
    EXPECT_EQ(state(), Page::kChoosing);
}

TEST_F(FileSelectPageTest, ANewGameInAUsedSlotKeepsTheSlotAndTheClearMark) {
    writeFile();
    open("GameLoad");
    tick(kPadCross);
    untilMessage(66);
    tick(0, kPadUp);  // 17
    tick(kPadCross);
    untilMessage(61);
    // A single press is enough here, with no step to the left first, unlike the questions before
    // loading and clearing.
    tick(kPadCross);
    EXPECT_EQ(state(), Page::kNewGame);
    EXPECT_EQ(GameStart::instance().mode, 1);
    EXPECT_EQ(GameStart::instance().slot, 0);
    // The 1 is the clear mark that writeFile() put into the file, handed on to the new game.
    EXPECT_EQ(GameStart::instance().flag, 1);
    EXPECT_FALSE(page->isOpen());
}

TEST_F(FileSelectPageTest, ADamagedFileMakesEverySlotUnusableAndBackGoesToTheTitle) {
    writeFile(true);
    open("GameLoad");
    // In load mode the damage is reported as soon as the page has read the file. In save mode the
    // page still lets a slot be chosen and raises it when the player agrees to save.
    EXPECT_EQ(state(), Page::kError);
    EXPECT_EQ(page->slotState, (std::array<int32_t, 3>{3, 3, 3}));
    untilMessage(24);
    EXPECT_EQ(message().noteLabel, "The save file is in");
    // The message holds its note in the font's form of the text, so the path goes through the same
    // conversion before the two are compared.
    EXPECT_EQ(message().noteValue, fontTextOf(dir.path().string()));
    tick(kPadCross);
    EXPECT_FALSE(page->isOpen());
    // The error state stays in the outcome after closing, where the hosting scene can read it.
    EXPECT_EQ(state(), Page::kError);
}

TEST_F(FileSelectPageTest, TheSlotCursorWrapsBothWays) {
    struct Row {
        int8_t from;
        uint32_t repeat;
        int8_t to;
    };
    const Row rows[] = {{0, kPadUp, 2},   {1, kPadUp, 0},   {2, kPadUp, 1},
                        {0, kPadDown, 1}, {1, kPadDown, 2}, {2, kPadDown, 0}};
    open("GameLoad");
    for (const Row& r : rows) {
        // Each row sets its own starting slot, so one wrong step does not upset the rows after it.
        ui::fileSelectOutcome().slotCursor = r.from;
        rig.sound.effects.clear();
        tick(0, r.repeat);
        EXPECT_EQ(ui::fileSelectOutcome().slotCursor, r.to) << "from " << int{r.from};
        EXPECT_EQ(rig.sound.effects, std::vector<int32_t>{6});
    }
}

TEST_F(FileSelectPageTest, AnUnusableSlotIsRefused) {
    open("GameLoad");
    page->slotState[0] = Page::kSlotUnusable;
    tick(kPadCross);
    // Sound 3 is the refusal, and no slot menu opens.
    EXPECT_EQ(rig.sound.effects, std::vector<int32_t>{3});
    EXPECT_EQ(message().isOpen, 0);
}

TEST_F(FileSelectPageTest, SavingWritesTheSlotAndShowsItInUseWithoutReadingAgain) {
    // Text 22 is the help line in save mode. It has to be installed because the end of this test
    // checks that the line is there before closing and gone afterwards.
    test::installMenuTexts({{22, "Where to save?"}});
    writeFile();
    ui::playerNameSet("SAVER");
    open("Option..");
    EXPECT_EQ(ui::fileSelectOutcome().mode, Page::kSaveMode);
    // Each slot's number plate shows its own number; with a message up the top one shows the chosen slot's.
    std::array<float, 3> numbers{};
    // The left texture coordinate tells which digit a plate shows, so it serves as the number's
    // identity in the checks below.
    for (size_t k = 0; k < 3; ++k) numbers[k] = page->numberPlates[k]->uL;
    EXPECT_NE(numbers[0], numbers[1]);
    EXPECT_NE(numbers[1], numbers[2]);
    EXPECT_NE(numbers[0], numbers[2]);
    tick(0, kPadDown);
    EXPECT_EQ(page->numberPlates[0]->uL, numbers[0]) << "no message: the top plate keeps its own number";
    tick(kPadCross);
    untilMessage(34);
    EXPECT_EQ(message().value, 2);
    // The top plate now has the digit of slot 1, the chosen one, although it normally belongs to
    // slot 0.
    EXPECT_EQ(page->numberPlates[0]->uL, numbers[1]);
    tick(0, kPadLeft);
    tick(kPadCross);
    EXPECT_EQ(state(), Page::kSaveWait);
    EXPECT_EQ(message().kind, 38);
    EXPECT_EQ(message().value, 2);
    untilMessage(39);
    EXPECT_EQ(state(), Page::kChoosing);
    EXPECT_EQ(page->slotState[1], Page::kSlotInUse);
    const zimbrel::test::Bytes file = zimbrel::test::readWholeFile(SaveDataManager::instance().filePath());
    const char* name =
        reinterpret_cast<const char*>(file.data() + zimbrel::test::saveSlotStart(1) + zimbrel::test::save_slot::kName);
    // Compares just the five characters of the name, so the check does not depend on what fills
    // the rest of the field.
    EXPECT_EQ(std::string(name, 5), "SAVER");
    tick(kPadCross);
    EXPECT_EQ(message().isOpen, 0);
    // Two ticks stop the panel partway through its fade, which the asserts below confirm; the six
    // further ticks let it finish so that the page takes input again.
    tick();
    tick();
    // Back from the message the slots show again as the panel fades out: alpha 64 - panelFade.
    ASSERT_GT(page->panelFade, 0);
    ASSERT_LT(page->panelFade, 64);
    for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ(page->bodies[k]->colour, ((64u - uint32_t(page->panelFade)) << 24) | 0x7f7f7fu) << k;
    for (int i = 0; i < 6; ++i) tick();
    ASSERT_NE(TextBoxes::instance().boxes[0].text[0], 0);
    tick(kPadCircle);
    EXPECT_FALSE(page->isOpen()) << "back leaves the page in save mode";
    EXPECT_EQ(TextBoxes::instance().boxes[0].text[0], 0) << "and takes its help line";
}

TEST_F(FileSelectPageTest, AFailedWriteIsReportedAndClosesThePage) {
    std::filesystem::remove_all(dir.path());
    // With a plain file at the folder's path, no save file can be created under it, so the write
    // fails whatever rights the test runs with.
    zimbrel::test::writeWholeFile(dir.path(), {1});  // a file where the folder should be
    open("Option..");
    tick(kPadCross);
    untilMessage(34);
    tick(0, kPadLeft);
    tick(kPadCross);
    untilMessage(40);
    // Compared with the cursor instead of a fixed number, since this test does not choose a slot
    // itself.
    EXPECT_EQ(message().value, ui::fileSelectOutcome().slotCursor + 1);
    EXPECT_EQ(state(), Page::kError);
    EXPECT_EQ(message().noteLabel, "The save file is in");
    EXPECT_EQ(message().noteValue, fontTextOf(dir.path().string()));
    tick(kPadCircle);
    EXPECT_FALSE(page->isOpen());
}

// Saving over a damaged file: the question names the folder the damaged file is
// kept in, and the message after the save the copy it was kept as.
TEST_F(FileSelectPageTest, SavingOverADamagedFileNamesWhereTheDamagedFileIsKept) {
    askToSaveSlot1OverADamagedFile();
    EXPECT_EQ(state(), Page::kError);
    EXPECT_EQ(message().value, 2);  // slot 1
    EXPECT_EQ(message().noteLabel, "Saving keeps the damaged file beside it, in");
    EXPECT_EQ(message().noteValue, fontTextOf(dir.path().string()));
    tick(0, kPadLeft);
    tick(kPadCross);
    EXPECT_EQ(message().kind, 38);
    EXPECT_EQ(message().value, 2);
    untilMessage(39);
    // The 1 asks for the first of the numbered paths under which damaged files are kept.
    const std::filesystem::path kept = saveKeptFilePath(SaveDataManager::instance().filePath(), 1);
    ASSERT_TRUE(std::filesystem::exists(kept));
    EXPECT_EQ(message().noteLabel, "The damaged file was kept as");
    EXPECT_EQ(message().noteValue, fontTextOf(kept.string()));
    tick(kPadCross);
    // Lets the message's panel fade out; until then the page would not take the next press.
    for (int i = 0; i < 8; ++i) tick();
    tick(kPadCross);
    // Slot 1 is in use after the first save, so the question is 35 this time and not 34. The yes
    // then leads straight to the save, with no message 36 between, because the file is sound.
    untilMessage(35);
    tick(0, kPadLeft);
    tick(kPadCross);
    untilMessage(39);
    EXPECT_TRUE(message().noteLabel.empty()) << "a save over a sound file keeps nothing";
}

// No to saving over a damaged file reads the file again; the cursor keeps still while it reads.
TEST_F(FileSelectPageTest, NoToSavingOverADamagedFileReadsItAgain) {
    askToSaveSlot1OverADamagedFile();
    // "No" is highlighted first, so cross alone declines.
    tick(kPadCross);
    EXPECT_EQ(message().isOpen, 0);
    ASSERT_EQ(state(), Page::kReading);
    tick(0, kPadDown);
    EXPECT_EQ(ui::fileSelectOutcome().slotCursor, 1) << "reading";
    // The file is still damaged, yet in save mode the page returns to choosing and not to the
    // error state.
    untilState(Page::kChoosing);
}

// The first recreation of the file in a run waits until its 122nd idle tick;
// a later one goes on at once.
TEST_F(FileSelectPageTest, RecreatingTheFileWaitsOnlyTheFirstTime) {
    open("Option..");
    // The first wait is recognised by a count kept in the outcome record, so this test needs it to
    // start at 0.
    ASSERT_EQ(ui::fileSelectOutcome().waitCount, 0);
    page->delay = 0;
    // The state is set directly, and the delay cleared, to reach the recreation without playing
    // through what leads to it.
    ui::fileSelectOutcome().state = Page::kRecreateWait;
    tick();
    EXPECT_EQ(state(), Page::kRecreating);
    EXPECT_EQ(message().kind, 12);
    int idle = 0;
    while (state() == Page::kRecreating && idle < 200) {
        tick();
        ++idle;
    }
    EXPECT_EQ(idle, 122);
    EXPECT_EQ(message().kind, 13);
    ui::fileSelectOutcome().state = Page::kRecreateWait;
    // One tick starts the recreation and the next is already back at choosing, where the first
    // time took 122.
    tick();
    tick();
    EXPECT_EQ(state(), Page::kChoosing);
}

TEST_F(FileSelectPageTest, PointerRegionsCoverTheSlotsAndHoverMovesTheCursor) {
    // Opens the page by hand, because open() would run 40 ticks and pass the early frames this
    // test looks at.
    SceneManager::instance().currentId = sceneIdPack("GameLoad");
    ui::menuHostOpen(ui::kPageFileSelect);
    tick();
    ASSERT_NE(MenuRig::page(), nullptr);
    EXPECT_TRUE(MenuRig::regionsOf(*MenuRig::page()).empty()) << "no regions before the title settles";
    // A screen fade holds the slots' fade-in past the first 30 frames; they take no input until they are in.
    auto* fading = dynamic_cast<Page*>(MenuRig::page());
    ASSERT_NE(fading, nullptr);
    // The fade lasts 45 frames and just 36 ticks have passed by the check below, so it is still
    // running although the first 30 frames are over.
    ScreenFade::instance().start(0x40000000, 45, 0);
    ticks(35);
    EXPECT_EQ(fading->fadeAlpha, 0);
    ScreenFade::instance().reset();  // the fade is over
    // One tick after the fade ends the slots are partly in, between 0 and 64, which is the stretch
    // where input must be ignored without a sound.
    tick();
    ASSERT_GT(fading->fadeAlpha, 0);
    ASSERT_LT(fading->fadeAlpha, 64);
    const int8_t before = ui::fileSelectOutcome().slotCursor;
    rig.sound.effects.clear();
    tick(0, kPadDown);
    EXPECT_EQ(ui::fileSelectOutcome().slotCursor, before) << "fading in";
    EXPECT_TRUE(rig.sound.effects.empty());
    ui::menuHostClose();
    open("GameLoad");
    // The first call puts the pointer in the corner, outside the slots, so that the second one is
    // a movement. Its point (200, 306) lies in slot 2's region, which covers x 76 to 449 and y 296
    // to 386.
    ui::menuPointerInput(true, 0, 0, false, false, false, 0);
    ui::menuPointerInput(true, 200, 66 + 230 + 10, true, false, false, 0);
    tick();
    tick();
    EXPECT_EQ(ui::fileSelectOutcome().slotCursor, 2);
    // Two ticks pass with the pointer over the slot but the sound comes once, when the cursor
    // moves there.
    EXPECT_EQ(rig.sound.effects, std::vector<int32_t>{6});
}

// These functions work on plain numbers, so no fixture or open page is needed.
TEST(FileSelectSummary, LevelAndDepthTexts) {
    EXPECT_EQ(ui::fileSelectLevelText(12), "\x81{12");
    EXPECT_EQ(ui::fileSelectLevelText(1), "\x81{1");
    // Levels above 99 are shown as 99.
    EXPECT_EQ(ui::fileSelectLevelText(250), "\x81{99");
    EXPECT_EQ(ui::fileSelectLevelText(0), "\x81|1") << "a level below 1 shows as minus 1";
    EXPECT_EQ(ui::fileSelectLevelText(-5), "\x81|1");
    // In these cases kind 1 gives floor * 100 and other kinds (floor + 1) * 100, so floor 5 is 500
    // or 600. Floor 99 of kind 1 is the exception with 99999. Floor 91 has a depth for kinds 3 and
    // 9, (91 + 1) * 100 = 9200, while kinds 2 and 10 just outside that range give -1.
    struct Case {
        int32_t floor, kind, depth;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {99, 1, 99999}, {5, 1, 500}, {5, 2, 600}, {0, 0, 100}, {91, 2, -1}, {91, 10, -1}, {91, 3, 9200}, {91, 9, 9200},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(ui::fileSelectDepth(c.floor, c.kind), c.depth) << c.floor << " " << c.kind;
}

}  // namespace
}  // namespace zimbrel::game
