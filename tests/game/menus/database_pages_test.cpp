// The database list pages and the sound test over flags, texts and pictures
// of our own, with the music and sound effects they ask for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/prm.h"
#include "fixtures/fake_talk_world.h"
#include "fixtures/font_page_writer.h"
#include "fixtures/item_tables.h"
#include "fixtures/map_writers.h"
#include "fixtures/tlk_writer.h"
#include "game/app/menu_scenes.h"
#include "game/items/items.h"
#include "game/menus/character_list_page.h"
#include "game/menus/database_page.h"
#include "game/menus/event_list_page.h"
#include "game/menus/item_list_page.h"
#include "game/menus/menu_layout_probe.h"
#include "game/menus/menu_test_support.h"
#include "game/menus/sound_test_page.h"
#include "game/menus/voice_list_page.h"
#include "game/menus/zimbrel_list_page.h"
#include "game/shell/game_flags.h"
#include "game/shell/text_language.h"
#include "game/talk/talk_conditions.h"
#include "game/talk/talk_manager.h"
#include "game/talk/talk_world.h"
#include "game/ui2d/screen_fade.h"
#include "game/ui2d/text_boxes.h"
#include "platform/base_folders.h"

namespace zimbrel::game {
namespace {

using test::MenuRig;

// Plays music as a sound system would report it: a track runs until the test ends it.
class MusicSound final : public SoundManager {
public:
    // Keeps the id alone, in call order, so a test can compare a whole run of sounds with one
    // vector.
    uint32_t playSe(float, int32_t id) override {
        effects.push_back(id);
        return 0;
    }
    // Writes the request down as text, so its kind, its arguments and its place in the order are
    // compared at once. The track counts as playing from this moment, and currentBgm() reports it
    // on the next question.
    void playBgm(int32_t id, int32_t fade, int32_t loop) override {
        requests.push_back("play " + std::to_string(id) + " fade " + std::to_string(fade) + " loop " +
                           std::to_string(loop));
        playing = id;
    }
    // The track is gone at once, whatever the fade says; the fade length survives only in the
    // recorded text.
    void stopBgm(int32_t fade) override {
        requests.push_back("stop fade " + std::to_string(fade));
        playing = -1;
    }
    // Reports the field that a test may overwrite: setting playing to -1 looks to the page like a
    // track that ran out, without adding a stop to the requests.
    int32_t currentBgm() override { return playing; }
    int32_t bgmStatus() override { return status; }
    int32_t voicePlaying() override { return 0; }

    std::vector<int32_t> effects;
    std::vector<std::string> requests;
    int32_t playing = -1;
    // Stays 0 until a test writes it; the sound test page turns it into its running time.
    int32_t status = 0;
};

// Opens the database pages in a menu rig whose sound and talk world are replaced by recorders. The
// pages keep their cursors in shared statics, so the usual order is to set flags and cursors, open
// the page, send input by ticks, then read the statics, the sprites and the recorded requests.
class DatabasePagesTest : public testing::Test {
protected:
    // Pictures and texts have to be in place before a test opens a page, and the sound and talk
    // recorders are hooked in before the option scene starts, so that nothing reaches another
    // manager.
    void SetUp() override {
        // The pictures of the database pages, as plain pages of our own.
        std::vector<int> slots;
        for (int slot = 51; slot <= 60; ++slot) slots.push_back(slot);
        for (int slot = 67; slot <= 80; ++slot) slots.push_back(slot);
        for (int slot : {143, 144, 145, 146, 147, 148, 268}) slots.push_back(slot);
        for (int slot : slots) {
            zimbrel::test::FontPageDesc desc;
            // The pictures from slot 143 on belong to the character list, which draws them 256
            // wide; the smaller slots get pages of 128.
            desc.width = slot >= 143 ? 256 : 128;
            desc.height = desc.width;
            ASSERT_TRUE(
                zimbrel::test::writeFontPage(rig.bank.assets.path() / TextureBank::instance().path(slot), desc));
        }
        // Starts from the common menu texts and adds the ones these pages look up. In the zimbrel
        // list, 130 + e names entry e and 194 + e describes it, so 130 and 194 both belong to
        // entry 0.
        std::map<int, std::string> texts = test::menuTexts();
        texts[127] = "not found yet";
        texts[130] = "FIRST";
        texts[194] = "about the first";
        texts[258] = "unknown entry";
        texts[259] = "talks";
        texts[360] = "pick a track";
        // Fills 102 to 125, one text for each of the 24 events, which ends right before 126, the
        // text of an event not seen.
        for (int i = 0; i < 24; ++i) texts[102 + i] = "event " + std::to_string(i);
        texts[126] = "not seen yet";
        test::installStrings(texts);
        soundSetManager(&sound);
        setTalkWorld(&talkWorld);  // the talks the voice and character lists play
        MenuRig::inOptionScene();
    }
    // Both hooks point at members of this fixture, so they are taken out before those members are
    // destroyed; otherwise the globals would be left pointing at dead objects.
    void TearDown() override {
        setTalkWorld(nullptr);
        soundSetManager(nullptr);
    }
    // Opens a page through the menu host and runs 45 ticks, enough for its title and list to
    // settle. What was played on the way in is then dropped, so later checks see the test's own
    // sounds. The result is null when the host shows another kind of page, which is why callers
    // assert it. Tests that watch the opening itself call menuHostOpen() instead.
    template <typename Page>
    Page* open(int32_t type) {
        ui::menuHostOpen(type);
        rig.ticksN(45);
        sound.effects.clear();
        sound.requests.clear();
        return dynamic_cast<Page*>(MenuRig::page());
    }
    // The cursors and scroll positions live outside the pages, so a test can set them before
    // open() or between ticks and read them back afterwards.
    static ui::DatabaseStatics& statics() { return ui::databaseStatics(); }
    // Reads the text stored in box 0, which says nothing about whether the box is active;
    // isActive(0) answers that.
    static const char* help() { return TextBoxes::instance().boxes[0].text.data(); }
    // Visible means that the sprite exists and has some alpha in the top byte of its colour, so a
    // sprite that was never made counts as hidden.
    static bool shows(const SpriteNode* s) { return s && (s->colour >> 24) != 0; }

    // Declared first, so it is built before the sound and the talk world and destroyed after them.
    MenuRig rig;
    MusicSound sound;
    test::FakeTalkWorld talkWorld;
};

TEST_F(DatabasePagesTest, TheFactoryBuildsEveryDatabasePage) {
    const char* titles[] = {"RANKING",      "EVENT LIST",     "ITEM LIST", "VOICE LIST",
                            "ZIMBREL LIST", "CHARACTER LIST", "SOUND TEST"};
    // The index is the same number that open() takes, so 1 is the event list and 6 the sound test.
    // The title is there without entering the page, and each page is destroyed at the end of its
    // check.
    for (int i = 0; i < 7; ++i) EXPECT_STREQ(ui::databasePageMake(i)->title(), titles[i]);
    EXPECT_STREQ(ui::databasePageMake(7)->title(), "DATABASE (not translated)");
}

TEST_F(DatabasePagesTest, TheSoundTestPlaysTheNextPlayableTrackWhenOneEnds) {
    // A track is playable when flag 926 + track is set. Just 0 and 5 are, so the one after 5 is
    // found by wrapping round to 0, and the one after 0 by skipping 1 to 4.
    GameFlags::instance().set(926);
    GameFlags::instance().set(926 + 5);
    statics().soundTestTrack = 5;
    auto* page = open<ui::SoundTestPage>(6);
    ASSERT_NE(page, nullptr);
    rig.tick(kPadCross);
    EXPECT_EQ(page->playingTrack, 5);
    sound.playing = -1;  // the track ends
    rig.tick();
    EXPECT_EQ(page->playingTrack, 0);
    sound.playing = -1;
    rig.tick();
    EXPECT_EQ(page->playingTrack, 5);
    EXPECT_EQ(sound.requests,
              (std::vector<std::string>{"play 5 fade 0 loop 0", "play 0 fade 0 loop 0", "play 5 fade 0 loop 0"}));
    // The clock counts what lies above 108000 at 30 a second: 61 x 30 is 1830, which is 61
    // seconds, shown as 01:01.
    sound.status = 108000 + 61 * 30;
    rig.tick();
    // "01:01" in the time glyphs: '0' at u 63, '1' at u 0, ':' at u 123.
    EXPECT_FLOAT_EQ(page->timeGlyphs[0]->uL * 128, 63);
    EXPECT_FLOAT_EQ(page->timeGlyphs[1]->uL * 128, 0);
    EXPECT_FLOAT_EQ(page->timeGlyphs[2]->uL * 128, 123);
    // While a track plays, back stops it and the page stays open, which is why the page can still
    // be read here. Without a playing track the same button leaves the page.
    rig.tick(kPadCircle);
    EXPECT_EQ(page->playingTrack, ui::SoundTestPage::kNone);
    EXPECT_EQ(sound.requests.back(), "stop fade 8");
    // Sound 2 belongs to back. Starting the track with cross and moving on to the next one made no
    // sound effect of their own.
    EXPECT_EQ(sound.effects, std::vector<int32_t>{2});
}

// Goes through menuHostOpen() because open() would already have run the ticks that the first check
// must come before. One tick after opening, the title is still moving and a click finds no row; 45
// ticks later there are rows.
TEST_F(DatabasePagesTest, TheSoundTestHasNoClickRowsBeforeItsTitleSettles) {
    // The other lists by their open types too: event, item, voice, zimbrel and character.
    for (int32_t type : {6, 1, 2, 3, 4, 5}) {
        ui::menuHostOpen(type);
        rig.tick();
        ASSERT_NE(MenuRig::page(), nullptr) << type;
        EXPECT_TRUE(MenuRig::regionsOf(*MenuRig::page()).empty()) << type;
        rig.ticksN(45);
        EXPECT_FALSE(MenuRig::regionsOf(*MenuRig::page()).empty()) << type;
        // Closes the host so that the next type starts from a fresh page with an unsettled title.
        ui::menuHostClose();
    }
}

TEST_F(DatabasePagesTest, TheSoundTestCursorMovesWithinAndBetweenItsPages) {
    // Track 12 is the fourth row of the second column: a list page holds two columns of nine,
    // tracks 0 to 17 on the first page and 18 to 26 on the second.
    statics().soundTestTrack = 12;
    auto* page = open<ui::SoundTestPage>(6);
    ASSERT_NE(page, nullptr);
    // The header number is the track + 1: its units digit '1'..'9' at u (digit - 1) x 7, '0' at 63.
    struct Step {
        // The button goes in as the second argument of tick(), the one that moves cursors in these
        // tests; cross and circle go in as the first.
        uint32_t repeat;
        int track;
        int listPage;
        float unitsU;
    };
    // clang-format off
    const std::vector<Step> steps = {
        {kPadRight, 18, 1, 56}, {kPadUp, 26, 1, 42}, {kPadDown, 18, 1, 56}, {kPadLeft, 0, 0, 0},
        {kPadUp, 17, 0, 49}, {kPadLeft, 8, 0, 56}, {kPadLeft, 8, 0, 56}, {kPadRight, 17, 0, 49},
    };
    // clang-format on
    for (const Step& s : steps) {
        // Traced from track 12: right turns to the second page at 18, up wraps within that page to
        // 26, down wraps back to 18, and left returns to track 0. There up wraps to 17, left goes
        // to 8 in the first column and then stays, and right goes back to 17.
        rig.tick(0, s.repeat);
        EXPECT_EQ(statics().soundTestTrack, s.track) << s.repeat;
        EXPECT_EQ(statics().soundTestListPage, s.listPage) << s.repeat;
        // The header follows one tick after the cursor. Track 26 is shown as 27, whose units digit
        // 7 lies at (7 - 1) x 7 = 42.
        rig.tick();
        EXPECT_FLOAT_EQ(page->headerNumber[1]->uL * 128, s.unitsU) << "track " << s.track;
    }
    rig.tick(kPadCross);
    EXPECT_EQ(sound.effects.back(), 3) << "track 17 is locked";
    // Nothing is playing, because the locked track was refused, so this back leaves the page.
    rig.tick(kPadCircle);
    rig.tick();
    EXPECT_STREQ(MenuRig::page()->title(), "OPTION");
    // On the way out the page asks for music 24 again, looping and with a fade of 8.
    EXPECT_EQ(sound.requests.back(), "play 24 fade 8 loop 1");
}

TEST_F(DatabasePagesTest, TheSoundTestRequestsReachTheLoggingStub) {
    // With no manager set, the requests go to the logging stub, which has to be started before it
    // reports anything.
    soundSetManager(nullptr);
    soundStubManager().start();
    GameFlags::instance().set(926 + 2);
    statics().soundTestTrack = 2;
    // The capture starts before the page opens, because the opening itself stops the music and
    // that is the first line expected.
    testing::internal::CaptureStderr();
    ui::menuHostOpen(6);
    rig.ticksN(45);
    rig.tick(kPadCross);
    rig.tick(kPadCircle);
    const std::string log = testing::internal::GetCapturedStderr();
    const std::vector<std::string> lines = {
        "[sound-stub] bgm stop fade 8", "[sound-stub] bgm play 2 vol 0 loop|0x20000", "[sound-stub] bgm stop fade 8"};
    // Each search starts behind the previous hit, so the three lines must come in this order. It
    // matters here because the first and the third are the same text, and one stop could otherwise
    // satisfy both.
    size_t at = 0;
    for (const std::string& line : lines) {
        at = log.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << log;
        at += line.size();
    }
    // The stub is shared too, and TearDown leaves no manager set, so it is switched off again
    // here.
    soundStubManager().active = false;
}

TEST_F(DatabasePagesTest, TheZimbrelListScrollsByWholeColumns) {
    // Flag 1155 + e makes entry e readable. With entry 0 alone set, the first help text is its
    // description and the next one down is the text for unknown entries.
    GameFlags::instance().set(1155);
    auto* page = open<ui::ZimbrelListPage>(4);
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(help(), "about the first");
    rig.tick(0, kPadDown);
    EXPECT_STREQ(help(), "unknown entry");
    // The entry under the cursor is top + cursor, with nine to a column: 45 + 5 is entry 50 in the
    // left column. Right moves to cursor 14, entry 59, still without scrolling.
    statics().zimbrelListTop = 45;
    statics().zimbrelListCursor = 5;
    rig.tick(0, kPadRight);
    EXPECT_EQ(statics().zimbrelListCursor, 14);
    rig.tick(0, kPadRight);
    // From the right column the view scrolls by nine, to 54. The cursor would stay at 14, which is
    // 54 + 14 = 68, but the last entry is 63, so it falls back to 9, which is 54 + 9.
    EXPECT_EQ(statics().zimbrelListTop, 54);
    EXPECT_EQ(statics().zimbrelListCursor, 9) << "entry 68 does not exist";
    rig.tick(0, kPadDown);
    EXPECT_EQ(statics().zimbrelListCursor, 9);
    rig.tick(0, kPadRight);
    EXPECT_EQ(statics().zimbrelListTop, 54) << "the last column";
    rig.tick(0, kPadLeft);
    EXPECT_EQ(statics().zimbrelListCursor, 0);
    // Arrow 0 is one of the left pair and arrow 2 one of the right pair; at the last column there
    // is something to the left and nothing to the right.
    EXPECT_TRUE(shows(page->arrows[0]));
    EXPECT_FALSE(shows(page->arrows[2]));
    // Four moves were heard: down, right, right and left. The down and the right refused at the
    // end of the list stayed silent.
    EXPECT_EQ(sound.effects, (std::vector<int32_t>{6, 6, 6, 6}));
}

// Down from position 16 reaches 17; the pointer moves the cursor only once the list has
// faded in, and the page adds no click rows before its title has settled.
TEST_F(DatabasePagesTest, TheZimbrelListCursorByPadAndPointer) {
    statics().zimbrelListTop = 0;
    statics().zimbrelListCursor = 16;
    auto* page = open<ui::ZimbrelListPage>(4);
    ASSERT_NE(page, nullptr);
    rig.tick(0, kPadDown);
    EXPECT_EQ(statics().zimbrelListCursor, 17);
    EXPECT_EQ(statics().zimbrelListTop, 0);
    ui::MenuPointer& pointer = ui::menuPointer();
    // Calls pointerHover() directly, as if the pointer rested on the given row. hoverValid is
    // dropped again afterwards, so that later ticks don't pull the cursor back to that row.
    const auto hover = [&](int32_t index) {
        pointer.hoveredPage = page;
        pointer.hoverIndex = index;
        pointer.hoverValid = 1;
        page->pointerHover();
        pointer.hoverValid = 0;
    };
    // At fade 40 the list is still coming in and the cursor keeps 17; at 64, the full value, the
    // same hover moves it to 3.
    for (int32_t fade : {40, 64}) {
        page->fadeAlpha = fade;
        hover(3);
        EXPECT_EQ(statics().zimbrelListCursor, fade == 64 ? 3 : 17) << fade;
    }
    // Row 0 is a real target, so an index of zero must not be taken for no row.
    hover(0);
    EXPECT_EQ(statics().zimbrelListCursor, 0);
    statics().zimbrelListCursor = 17;
    rig.tick(0, kPadDown);  // past position 17 the view scrolls on
    // Entry 17 leads to entry 18, which after scrolling by nine is 9 + 9: the view moves by a
    // whole column while the cursor advances one entry.
    EXPECT_EQ(statics().zimbrelListTop, 9);
    EXPECT_EQ(statics().zimbrelListCursor, 9);
    statics().zimbrelListTop = 54;
    statics().zimbrelListCursor = 8;
    rig.tick(0, kPadDown);  // entry 62 to entry 63
    EXPECT_EQ(statics().zimbrelListCursor, 9);
    hover(10);  // entry 64 does not exist
    EXPECT_EQ(statics().zimbrelListCursor, 9);
    // The rows depend on the title as well as on the fade: here the list has faded in and the
    // regions still vanish.
    page->titleSettled = 0;
    EXPECT_TRUE(MenuRig::regionsOf(*page).empty());
}

// Moves at the ends of the list and its columns: top, cursor, the button, then top and
// cursor after it and whether it was a move (sound 6).
TEST_F(DatabasePagesTest, TheZimbrelListMovesAtItsEdges) {
    auto* page = open<ui::ZimbrelListPage>(4);
    ASSERT_NE(page, nullptr);
    // The entry before and after a move is top + cursor: from 9, 0 the up button goes from entry 9
    // to entry 8, which is top 0 and cursor 8.
    struct Move {
        int32_t top, cursor;
        uint32_t button;
        int32_t wantTop, wantCursor;
        bool moved;
    };
    // clang-format off
    const Move moves[] = {
        {0, 9, kPadRight, 9, 9, true},       // the right column scrolls on, the cursor kept
        {54, 1, kPadRight, 54, 1, false},    // entry 64 does not exist, and the view is at its end
        {54, 5, kPadRight, 54, 5, false},
        {9, 1, kPadUp, 9, 0, true},
        {9, 0, kPadUp, 0, 8, true},          // from the top the view scrolls back
        {0, 0, kPadUp, 0, 0, false},
        {9, 0, kPadLeft, 0, 0, true},
        {0, 0, kPadLeft, 0, 0, false},
    };
    // clang-format on
    for (const Move& m : moves) {
        // Writing the statics between ticks is enough to place the cursor, so one open page serves
        // the whole table and a case doesn't depend on where the last one ended.
        statics().zimbrelListTop = m.top;
        statics().zimbrelListCursor = m.cursor;
        sound.effects.clear();
        rig.tick(0, m.button);
        EXPECT_EQ(statics().zimbrelListTop, m.wantTop) << m.top << " " << m.cursor << " " << m.button;
        EXPECT_EQ(statics().zimbrelListCursor, m.wantCursor) << m.top << " " << m.cursor << " " << m.button;
        // A refused move must be silent as well as leave the position alone, hence the comparison
        // with an empty vector.
        EXPECT_EQ(sound.effects, m.moved ? std::vector<int32_t>{6} : std::vector<int32_t>{})
            << m.top << " " << m.cursor << " " << m.button;
    }
}

// The help and music 25 wait until the names have faded in, and come again only
// when the help box is empty again.
TEST_F(DatabasePagesTest, TheZimbrelListHelpAndMusicWaitForTheNames) {
    GameFlags::instance().set(1155);
    // Flag 951 is 926 + 25, the one that makes track 25 playable in the sound test. It is cleared
    // here so that the check further down can only pass if asking for the music sets it.
    GameFlags::instance().clear(951);
    // open() would run past the whole fade and drop the recorded requests, so this test opens the
    // page itself and steps through the fade.
    ui::menuHostOpen(4);
    auto* page = dynamic_cast<ui::ZimbrelListPage*>(MenuRig::page());
    ASSERT_NE(page, nullptr);
    // The checks come before the tick, so they cover the values below 64 and not the tick that
    // reaches it. The bound of 60 ends the loop if the fade never gets there, and the assertion
    // below then reports it.
    for (int i = 0; i < 60 && page->fadeAlpha < 64; ++i) {
        EXPECT_TRUE(sound.requests.empty()) << "fade " << page->fadeAlpha;
        EXPECT_FALSE(TextBoxes::instance().isActive(0)) << "fade " << page->fadeAlpha;
        rig.tick();
    }
    ASSERT_EQ(page->fadeAlpha, 64);
    EXPECT_STREQ(help(), "about the first");
    EXPECT_EQ(sound.requests, std::vector<std::string>{"play 25 fade 4 loop 1"});
    EXPECT_TRUE(GameFlags::instance().test(951));
    rig.ticksN(5);
    EXPECT_EQ(sound.requests.size(), 1u) << "asked once while the help stands";
    // An empty box is the page's cue to write the help again, and the music request comes along
    // with it, so the count goes from 1 to 2.
    TextBoxes::instance().clear(0);
    rig.tick();
    EXPECT_STREQ(help(), "about the first");
    EXPECT_EQ(sound.requests.size(), 2u) << "asked again once the box was empty";
}

// The entries' click rows (30 high) are centred on their text, 9 below the pen.
TEST_F(DatabasePagesTest, TheZimbrelListClickRowsAreCentredOnTheirText) {
    statics().zimbrelListTop = 0;
    auto* page = open<ui::ZimbrelListPage>(4);
    ASSERT_NE(page, nullptr);
    int rows = 0;
    for (const ui::MenuRegion& r : MenuRig::regionsOf(*page)) {
        // Indices from kShown on are the column arrows, which have other sizes.
        if (r.index >= ui::ZimbrelListPage::kShown) continue;
        // Rows start again at the top of the second column, so index 10 has its pen at 75 + 30 x 1
        // = 105 and its region runs from 99 to 129.
        const float pen = 75 + 30 * static_cast<float>(r.index % 9);
        EXPECT_FLOAT_EQ(r.y0, pen + 9 - 15) << r.index;
        EXPECT_FLOAT_EQ(r.y1, pen + 9 + 15) << r.index;
        ++rows;
    }
    // Without this count the loop would also pass if the page had no rows at all.
    EXPECT_EQ(rows, ui::ZimbrelListPage::kShown);
}

TEST_F(DatabasePagesTest, AViewableEventLeavesForItsMovie) {
    // 655 is the flag of event 22. A list page shows 12 events in four columns and three rows, so
    // event 22 is 12 + 2 x 4 + 2: the second page, row 2, column 2.
    GameFlags::instance().set(655);
    statics().eventListColumn = 3;
    auto* page = open<ui::EventListPage>(1);
    ASSERT_NE(page, nullptr);
    rig.ticksN(40);  // the covers of viewable events fade out
    rig.tick(0, kPadRight);
    EXPECT_EQ(statics().eventListColumn, 3);
    EXPECT_TRUE(sound.effects.empty());
    rig.tick(0, kPadDown);
    rig.tick(0, kPadDown);
    rig.tick(0, kPadDown);
    // The first two downs reach the last row with sound 6; the third turns to the second list
    // page, lands on row 0 and sounds 8 instead.
    EXPECT_EQ(statics().eventListPage, 1);
    EXPECT_EQ(sound.effects, (std::vector<int32_t>{6, 6, 8}));
    // A press during the fade is dropped, not kept for later, so it has to be sent again after the
    // wait.
    rig.tick(0, kPadLeft);
    EXPECT_EQ(statics().eventListColumn, 3) << "the new list page fades in first";
    rig.ticksN(22);
    rig.tick(0, kPadLeft);
    // From column 2, row 0, two downs reach row 2 and with it event 22. The long wait after them
    // lets the cover fade out.
    rig.tick(0, kPadDown);
    rig.tick(0, kPadDown);
    rig.ticksN(60);
    // The help line shows the event's text with a line break added at its end.
    EXPECT_STREQ(help(), "event 22\n");
    // Covers are indexed by cell, row x 4 + column: 10 is event 22, while 9 is event 21, which has
    // not been seen and keeps its cover.
    EXPECT_EQ(page->covers[10]->colour >> 24, 0u) << "the cover of the viewable event has faded";
    EXPECT_NE(page->covers[9]->colour >> 24, 0u);
    rig.tick(kPadCross);
    // The movie's number is not the event's place in the list: event 22 asks for movie 24.
    EXPECT_EQ(eventMovieIndex(), 24);
    EXPECT_EQ(eventMovieReturnPage(), 1);
    EXPECT_EQ(SceneManager::instance().requestedId, sceneIdPack("EvMovie."));
    EXPECT_EQ(sound.requests.back(), "stop fade 8");
    // The scene is requested at once, but the page goes away on the following tick.
    rig.tick();
    EXPECT_EQ(MenuRig::page(), nullptr) << "the page left by itself: the menu closes";
}

TEST_F(DatabasePagesTest, TheItemListShowsFoundItemsAndTheirDescriptions) {
    // The table has an entry for each cell, 14 to a row. The items end at 309, and entry 310
    // stands for an empty cell with flag -1.
    const auto& entries = ui::itemListEntries();
    EXPECT_STREQ(entries[0].code, "SD00");
    EXPECT_EQ(entries[0].flag, 300);
    EXPECT_STREQ(entries[62].code, "GN00");
    EXPECT_EQ(entries[62].flag, 365);
    EXPECT_STREQ(entries[308].code, "IS36");
    EXPECT_STREQ(entries[309].code, "IS37");
    EXPECT_EQ(entries[309].flag, 648);
    EXPECT_EQ(entries[310].flag, -1);
    // Each category's codes take its flags in order, over the codes left out.
    const std::pair<const char*, int32_t> flags[] = {
        {"SD30", 330}, {"SD32", 331}, {"SD33", 332}, {"SD35", 333}, {"CT00", 369}, {"WG12", 403},
        {"HT00", 407}, {"MT03", 416}, {"BX00", 420}, {"LQ00", 450}, {"LQ24", 474}, {"ST00", 478},
        {"TL27", 530}, {"TP00", 534}, {"BN22", 585}, {"WM00", 589}, {"IS06", 621}, {"IS11", 622},
    };
    // Flags are handed out without gaps although codes are left out: SD30 has 330 and SD32 has
    // 331, as SD31 doesn't exist and uses up no flag.
    for (const auto& [code, flag] : flags) {
        // The init capture copies the pointer out of the structured binding, since C++17 doesn't
        // let a lambda capture the binding itself.
        const auto at = std::find_if(entries.begin(), entries.end(), [code = code](const ui::ItemListEntry& e) {
            return std::strcmp(e.code, code) == 0;
        });
        ASSERT_NE(at, entries.end()) << code;
        EXPECT_EQ(at->flag, flag) << code;
    }
    for (const char* left : {"SD31", "SD34", "IS07", "IS10"}) {
        // The search passes over the whole table, so the code of an empty entry has to be a valid
        // string for strcmp, not null.
        EXPECT_TRUE(std::none_of(entries.begin(), entries.end(), [left](const ui::ItemListEntry& e) {
            return std::strcmp(e.code, left) == 0;
        })) << left;
    }
    // The item category of each prefix, which picks the table a description comes from.
    const std::pair<const char*, int32_t> categories[] = {
        {"SD01", 0}, {"CT01", 1}, {"WG01", 2},  {"HT01", 3},  {"MT01", 4},  {"BX01", 5},  {"LQ01", 6},  {"ST01", 7},
        {"TL01", 8}, {"TP01", 9}, {"BN01", 10}, {"WM01", 11}, {"GN00", 12}, {"IS01", 13}, {"XX01", -1},
    };
    // The two letters in front decide the category; a prefix that belongs to none gives -1.
    for (const auto& [code, category] : categories) EXPECT_EQ(ui::itemListCategory(code), category) << code;
    // The swords' table with SD01's description; the list reads it from the item rules.
    zimbrel::test::PrmItemRecordDesc sd01;
    sd01.description = "category 0 item 1";
    // The table gets an empty record for item 0 and the described one for item 1, because a
    // record's place in the table is its item number: SD01 must be the second.
    ASSERT_TRUE(zimbrel::test::itemTableInstall(itemTables(), zimbrel::test::itemTableDesc(0, {{}, sd01})));
    // The items' flags start at 300 with SD00, so 301 is SD01. SD00 stays unfound, and the page
    // opens on it with the text for missing items.
    GameFlags::instance().set(301);
    auto* page = open<ui::ItemListPage>(2);
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(help(), "not found yet\n");
    EXPECT_EQ(sound.effects, std::vector<int32_t>{});
    rig.tick(kPadCross);
    EXPECT_EQ(sound.effects, std::vector<int32_t>{3});
    rig.tick(0, kPadRight);
    EXPECT_STREQ(help(), "category 0 item 1\n");
    // Icons are stored column by column, seven to a column, so index 7 is the top of column 1. A
    // found item is drawn at 7f per channel and a missing one at 2f, both with alpha 40.
    EXPECT_EQ(page->icons[7]->colour, 0x407f7f7fu) << "column 1, row 0: found";
    EXPECT_EQ(page->icons[0]->colour, 0x402f2f2fu);
    // The 310 items fill 22 rows of 14 and two cells of a 23rd. With seven rows in view, the
    // furthest top is 16, and 16 + 6 = 22 is the last row.
    statics().itemListTop = 16;
    statics().itemListRow = 6;
    rig.tick(0, kPadDown);
    EXPECT_EQ(statics().itemListTop, 16);
    rig.tick();
    // The last row starts at entry 22 x 14 = 308, so its first cell holds IS36, its second IS37,
    // and the third, column 2, has no item.
    EXPECT_EQ(page->icons[6]->colour >> 24, 0x40u) << "IS36";
    EXPECT_EQ(page->icons[2 * 7 + 6]->colour, 0u) << "the cells after the last item are empty";
}

TEST_F(DatabasePagesTest, TheCharacterListPagesThroughUnlockedCharacters) {
    auto* page = open<ui::CharacterListPage>(5);
    ASSERT_NE(page, nullptr);
    // Changing the character takes a newly pressed button, the first argument of tick(); moving in
    // the talk list further down uses the second.
    rig.tick(kPadRight);
    EXPECT_EQ(statics().characterListIndex, 0) << "nobody else is unlocked";
    rig.ticksN(11);  // the list fades in again after every change
    rig.tick(kPadLeft);
    EXPECT_EQ(statics().characterListIndex, 0);
    rig.ticksN(11);
    EXPECT_EQ(page->picture[0]->texture, 143);
    // These two flags belong to the second and third picture of character 0, whose first needs no
    // flag. R3 then steps through 143, 145 and 147 and returns to 143.
    GameFlags::instance().set(3084);
    GameFlags::instance().set(3112);
    rig.tick(kPadR3);
    EXPECT_EQ(page->picture[0]->texture, 145);
    rig.tick(kPadR3);
    EXPECT_EQ(page->picture[0]->texture, 147);
    rig.tick(kPadR3);
    EXPECT_EQ(page->picture[0]->texture, 143);
    // A talk's number is not always the first one plus the row: character 12 starts at 2645, which
    // would give 2652 for row 7, yet the number is 2654.
    EXPECT_EQ(ui::characterTalkNumber(12, 7), 2654);
    EXPECT_EQ(ui::characterTalkNumber(13, 7), 2664);
    EXPECT_EQ(ui::characterListTable()[45].talkCount, 28);
    // 3240 + 12 is 3252, the flag of character 45's first picture; without it the character stays
    // locked and left would not stop there.
    GameFlags::instance().set(3240 + 3 * 4);  // the first picture of character 45
    // Left from character 0 goes round the end of the table and passes over the locked characters
    // until it meets 45.
    rig.tick(kPadLeft);
    EXPECT_EQ(statics().characterListIndex, 45);
    EXPECT_EQ(page->picture[0]->texture, 256 + 3 * 4);
    EXPECT_EQ(page->talkCount, 28);
    rig.ticksN(11);
    for (int i = 0; i < 40; ++i) rig.tick(0, kPadDown);
    // Of 28 talks eight are in view, so the furthest top is 28 - 8 = 20; with the cursor on row 7
    // that is talk 27, the last. The remaining presses change nothing.
    EXPECT_EQ(page->talkTop, 20);
    EXPECT_EQ(page->talkRow, 7);
}

// Rows of the character table: pictures (texture and flag, -1 none) and talks.
TEST_F(DatabasePagesTest, TheCharacterTableRows) {
    struct Row {
        int32_t character;
        ui::CharacterListRow row;
    };
    // clang-format off
    const Row rows[] = {
        {0,  {{143, 145, 147, -1}, {-1, 3084, 3112, -1}, 8, 2700}},
        {4,  {{157, -1, -1, -1}, {3089, -1, -1, -1}, 11, 2665}},
        {5,  {{159, 161, -1, -1}, {3090, 3091, -1, -1}, 0, 0}},
        {11, {{173, -1, -1, -1}, {3097, -1, -1, -1}, 8, 2684}},
        {12, {{175, -1, -1, -1}, {3098, -1, -1, -1}, 8, 2645}},
        {13, {{177, -1, -1, -1}, {3099, -1, -1, -1}, 8, 2655}},
        {14, {{179, -1, -1, -1}, {3100, -1, -1, -1}, 8, 2692}},
        {15, {{181, 183, -1, -1}, {3101, 3102, -1, -1}, 0, 0}},
        {17, {{186, -1, -1, -1}, {3105, -1, -1, -1}, 0, 0}},
        {19, {{193, -1, -1, -1}, {3108, -1, -1, -1}, 8, 2676}},
        {20, {{194, -1, -1, -1}, {3109, -1, -1, -1}, 0, 0}},
        {21, {{196, -1, -1, -1}, {3110, -1, -1, -1}, 0, 0}},
        {23, {{200, 201, 202, -1}, {3186, 3187, 3188, -1}, 8, 2819}},
        {24, {{203, 204, 205, -1}, {3189, 3190, 3191, -1}, 8, 2787}},
        {25, {{206, 207, 208, 209}, {3192, 3114, 3193, 3194}, 8, 2779}},
        {26, {{210, 211, 212, -1}, {3195, 3196, 3197, -1}, 8, 2867}},
        {39, {{249, 250, 251, -1}, {3234, 3235, 3236, -1}, 8, 2755}},
        {40, {{252, 253, 254, 255}, {3237, 3115, 3238, 3239}, 8, 2795}},
        {45, {{268, 269, 270, -1}, {3252, 3253, 3254, -1}, 28, 2711}},
    };
    // clang-format on
    for (const Row& r : rows) {
        const ui::CharacterListRow& got = ui::characterListTable()[static_cast<size_t>(r.character)];
        EXPECT_EQ(got.textures, r.row.textures) << r.character;
        // A flag of -1 next to a texture, as for character 0's first picture, means that the
        // picture is there from the start; next to a texture of -1 it fills an unused place.
        EXPECT_EQ(got.flags, r.row.flags) << r.character;
        EXPECT_EQ(got.talkCount, r.row.talkCount) << r.character;
        // A character without talks has no first talk worth comparing, so the 0 in those rows is a
        // filler and is not checked.
        if (r.row.talkCount > 0) EXPECT_EQ(got.firstTalk, r.row.firstTalk) << r.character;
    }
}

// Opened on a character that is locked, the page moves on to the next unlocked one.
TEST_F(DatabasePagesTest, TheCharacterListOpensOnTheNextUnlockedCharacter) {
    // A character is unlocked by the flag of its first picture. Setting 46 as well shows that the
    // search ends at the first match, 45.
    for (int c : {45, 46}) GameFlags::instance().set(static_cast<uint32_t>(ui::characterListTable()[c].flags[0]));
    // The search runs forward and crosses any number of locked characters: from 44 it is one step,
    // from 1 it is 44 steps. Character 0, which is open too, lies behind both starts and is not
    // chosen.
    for (int32_t locked : {44, 1}) {
        statics().characterListIndex = locked;
        ASSERT_NE(open<ui::CharacterListPage>(5), nullptr);
        EXPECT_EQ(statics().characterListIndex, 45) << locked;
        ui::menuHostClose();
    }
}

// Builds the path of a talk file in the English folder, the same string that the fake world uses
// as its key and repeats in its "read" entries.
std::string talkPath(const char* name) { return std::string("DATA/TALK_EN/") + name + ".TLK"; }

TEST_F(DatabasePagesTest, TheCharacterListPlaysAvailableTalks) {
    // Talk number 2701 is entry 5 of a table of our own.
    constexpr int32_t entry = 5;
    // Entry 5 alone has a name and a number, so the page has to find it by its number, 2701. The
    // lambdas can use entry without capturing it because it is a compile-time constant.
    talkEntrySource().name = [](int32_t e) { return e == entry ? "C20_V0701" : ""; };
    talkEntrySource().number = [](int32_t e) { return e == entry ? "2701" : ""; };
    talkWorld.files[talkPath("C20_V0701")] = zimbrel::test::writeTlkFile({"A talk.", {201}});
    talkWorld.voice = 4;  // the talk's voice plays until the page ends it
    open<ui::CharacterListPage>(5);
    // The cursor starts on talk 2700, which has no flag, so cross is refused with sound 3 and no
    // file is read.
    rig.tick(kPadCross);
    EXPECT_EQ(sound.effects, std::vector<int32_t>{3});
    EXPECT_TRUE(talkWorld.calls.empty()) << "a talk not heard yet is refused";
    // The flag that marks a talk as heard has the talk's own number. 2701 is character 0's second
    // talk, 2700 + 1, so one press down leads to it.
    GameFlags::instance().set(2701);
    rig.tick(0, kPadDown);
    rig.tick(kPadCross);
    EXPECT_EQ(talkWorld.calls.front(), "read " + talkPath(talkEntryName(entry)));
    EXPECT_EQ(talkManager().entry, entry);
    EXPECT_TRUE(talkRunning());
    // The first back ends the talk and leaves the page standing, as the title below confirms.
    rig.tick(kPadCircle);
    EXPECT_FALSE(talkRunning()) << "back ends the talk first";
    EXPECT_STREQ(MenuRig::page()->title(), "CHARACTER LIST");
}

TEST_F(DatabasePagesTest, ACompleteVoiceRowUnlocksItsPicture) {
    // A row of the voice list has 13 lines, and line c of row r has flag 3267 + 13 x r + c. Row 0
    // therefore takes 3267 to 3279 and row 17 takes 3488 to 3500.
    for (int flag = 3267; flag <= 3279; ++flag) GameFlags::instance().set(flag);
    for (int flag = 3267 + 13 * 17; flag <= 3279 + 13 * 17; ++flag) GameFlags::instance().set(flag);  // row 17
    // Each row has four pictures, counted from slot 71, so row 17 uses 71 + 68 = 139 to 142. SetUp
    // writes none of these, so the loop below makes them.
    constexpr int kRow17Pictures = 71 + 4 * 17;
    for (int slot = kRow17Pictures; slot < kRow17Pictures + 4; ++slot) {
        zimbrel::test::FontPageDesc desc;
        ASSERT_TRUE(zimbrel::test::writeFontPage(rig.bank.assets.path() / TextureBank::instance().path(slot), desc));
    }
    // The page finds a line by the name of its talk entry. Entry 7 is the one with a name here,
    // and it is the line in the first cell.
    talkEntrySource().name = [](int32_t e) { return e == 7 ? "C04A_V009" : ""; };
    auto* page = open<ui::VoiceListPage>(3);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->rowComplete[0], 1);
    EXPECT_TRUE(shows(page->decorations[0]));
    EXPECT_EQ(page->markers[0]->colour & 0xffffff, 0x7f7f7fu);
    EXPECT_FALSE(shows(page->decorations[3]));
    rig.tick(kPadCross);
    ASSERT_FALSE(talkWorld.calls.empty());
    EXPECT_EQ(talkWorld.calls.front(), "read " + talkPath("C04A_V009"));
    // Already in the first column: the press is refused, and quietly.
    rig.tick(0, kPadLeft);
    EXPECT_TRUE(sound.effects.empty());
    // Columns 0 to 12 hold the lines, so 13 presses end on column 13, the picture column, which
    // this row has earned by being complete.
    for (int i = 0; i < 13; ++i) rig.tick(0, kPadRight);
    EXPECT_EQ(statics().voiceListColumn, 13);
    rig.tick(0, kPadRight);
    EXPECT_EQ(statics().voiceListColumn, 13) << "the picture column is the last";
    EXPECT_EQ(TextBoxes::instance().isActive(0), false) << "the picture column shows no number";
    rig.tick(kPadCross);
    EXPECT_EQ(page->pictureRow, 0);
    EXPECT_TRUE(MenuRig::regionsOf(*page).empty()) << "the picture takes no clicks";
    // Row 0 starts at slot 71 itself, so its pictures are 71 to 74.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(page->picture[static_cast<size_t>(i)]->texture, 71 + i);
    EXPECT_EQ(ScreenFade::instance().framesLeft, 30) << "the menu behind darkens";
    ScreenFade::instance().reset();  // the common tick runs the fade, not the menus
    rig.ticksN(11);
    rig.tick(kPadCircle);
    // -1 means that no picture is open. Closing also gives the textures back, so slot 71 is no
    // longer loaded.
    EXPECT_EQ(page->pictureRow, -1);
    EXPECT_FALSE(TextureBank::instance().isLoaded(71));
    statics().voiceListTop = 11;
    statics().voiceListRow = 6;
    statics().voiceListColumn = 12;
    // The menus take no input while a screen fade runs, and nothing in this rig advances it, so it
    // has to be reset again after the picture has closed.
    ScreenFade::instance().reset();
    rig.ticksN(11);
    // Top 11 and row 6 make row 17, the last of 18, so the list can't scroll any further.
    rig.tick(0, kPadDown);
    EXPECT_EQ(statics().voiceListTop, 11);
    // Emptying the box makes the page write the number of the current line again.
    TextBoxes::instance().clear(0);
    rig.tick();
    // The lines are numbered through from 1: row 17, column 12 is 17 x 13 + 12 + 1 = 234, the last
    // one.
    EXPECT_NE(std::string(help()).find("234"), std::string::npos) << help();
    // Row 17 (top 11, row 6) shows its own four pictures and unloads them on back.
    rig.tick(0, kPadRight);
    rig.tick(kPadCross);
    EXPECT_EQ(page->pictureRow, 17);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(page->picture[static_cast<size_t>(i)]->texture, kRow17Pictures + i);
        EXPECT_TRUE(TextureBank::instance().isLoaded(kRow17Pictures + i));
    }
    ScreenFade::instance().reset();
    rig.ticksN(11);
    rig.tick(kPadCircle);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(TextureBank::instance().isLoaded(kRow17Pictures + i)) << i;
}

// The names of the zimbrel and character lists: scale 9.28 x 10.98.
const test::PrintLook kListText{9.28f, 10.98f};

// Where the database pages place what they show, each from its own numbers.
struct DatabasePlace {
    // Named in the failure message, so one bad place in a long list can be told from the others.
    const char* what;
    const SpriteNode* sprite;
    // The top-left corner and the size on the screen, not the centre and half sizes that the
    // sprite stores.
    float x, y, w, h;
};
// Compares boxes alone; what a sprite shows is checked separately with its texels.
void expectPlaces(std::initializer_list<DatabasePlace> places) {
    for (const DatabasePlace& p : places) test::expectSpriteBox(p.sprite, p.x, p.y, p.w, p.h, p.what);
}
// A piece of a group of sprites: top-left, size and texels.
struct TexelPiece {
    // The place and size on the screen come first, then the corners of the texel rectangle, so a
    // stretched piece can have a size that differs from its texels.
    float x, y, w, h, u0, v0, u1, v1;
};
// Each piece lies in the group, moved by (dx, dy), showing its texels of `slot`.
template <typename Sprites>
void expectPieces(const Sprites& sprites, int slot, std::initializer_list<TexelPiece> pieces, float dx = 0,
                  float dy = 0) {
    // Looks for a matching sprite anywhere in the group, so the order in which the page makes its
    // pieces doesn't matter. Sprites beyond the listed ones are not noticed; a test that cares has
    // to count them.
    for (const TexelPiece& p : pieces)
        EXPECT_TRUE(test::pieceShows(sprites, p.x + dx, p.y + dy, p.w, p.h, slot, p.u0, p.v0, p.u1, p.v1))
            << "the piece at " << p.x + dx << ", " << p.y + dy;
}

// Names 30 apart from y 75, the second column 224 to the right of the first at
// x 64; the help box under them; the column arrows at the list's corners.
TEST_F(DatabasePagesTest, TheZimbrelListNamesLieInTheirPlaces) {
    std::map<int, std::string> texts;
    for (int e = 0; e < 64; ++e) {
        texts[130 + e] = "Z" + std::to_string(e / 10) + std::to_string(e % 10);
        texts[194 + e] = "about " + std::to_string(e);
        // Entry 1 is left unread on purpose, to have one name replaced by question marks and drawn
        // dark between readable ones.
        if (e != 1) GameFlags::instance().set(static_cast<uint32_t>(1155 + e));
    }
    test::installMenuTexts(texts);
    statics().zimbrelListTop = 0;
    statics().zimbrelListCursor = 0;
    auto* page = open<ui::ZimbrelListPage>(4);
    ASSERT_NE(page, nullptr);
    // The cursor's name in blue, a readable one light, an unreadable one dark; on layer 1 at depth 2.
    // clang-format off
    const struct { const char* text; float x, y; uint32_t colour; } names[] = {
        {"Z00", 64, 75, 0x4022227f}, {"\x81\x48\x81\x48\x81\x48\x81\x48\x81\x48\x81\x48\x81\x48", 64, 105, 0x403f3f3f},
        {"Z02", 64, 135, 0x40bbbbbb}, {"Z08", 64, 315, 0x40bbbbbb}, {"Z09", 288, 75, 0x40bbbbbb},
        {"Z10", 288, 105, 0x40bbbbbb}, {"Z17", 288, 315, 0x40bbbbbb},
    };
    // clang-format on
    for (const auto& n : names)
        test::expectPrinted(n.text, n.text, n.x, n.y, {kListText.scaleX, kListText.scaleY, 2.0f, n.colour, 1});
    test::expectHelpBox(32, 369, 448, 54, "the help box");
    test::expectSpriteBox(page->panelFill, 26, 363, 460, 66, "a help window of three lines");
    expectPlaces({
        {"left arrow, top", page->arrows[0], 24, 64, 10, 13},
        {"left arrow, bottom", page->arrows[1], 24, 331, 10, 13},
        {"right arrow, top", page->arrows[2], 478, 64, 10, 13},
        {"right arrow, bottom", page->arrows[3], 478, 331, 10, 13},
    });
    // The first two arrows point left and use the glyph at u 25; the other two point right and use
    // the one at u 35.
    for (size_t k = 0; k < 4; ++k) {
        const float u0 = k < 2 ? 25 : 35;
        EXPECT_TRUE(test::spriteShowsTexels(page->arrows[k], 40, u0, 17, u0 + 10, 30)) << k;
        EXPECT_FLOAT_EQ(page->arrows[k]->depth, 1) << k;
        EXPECT_EQ(page->arrows[k]->layer, 1) << k;
    }
    std::vector<ui::MenuRegion> regions = MenuRig::regionsOf(*page);
    EXPECT_TRUE(test::regionAcross(regions, 0, 56, 280, 30));
    EXPECT_TRUE(test::regionAcross(regions, 17, 280, 504, 30));
    // An arrow's click region is its sprite widened by 4 on each side: 478 - 4 is 474, 64 - 4 is
    // 60, and 10 x 13 becomes 18 x 21.
    test::expectRegionAt(regions, 34, 474, 60, 18, 21, kPadRight);
    test::expectRegionAt(regions, 35, 474, 327, 18, 21, kPadRight);
    // At the left end of the list the left arrows, regions 32 and 33, take no clicks.
    EXPECT_EQ(test::regionOf(regions, 32), nullptr);

    // At the last scroll position the second column holds a single name, 54 + 9 = 63, so row 10
    // would be entry 64 and gets no region.
    statics().zimbrelListTop = 54;
    rig.tick();
    test::expectPrinted("the first shown", "Z54", 64, 75, kListText);
    test::expectPrinted("the last entry", "Z63", 288, 75, kListText);
    regions = MenuRig::regionsOf(*page);
    test::expectRegionAt(regions, 32, 20, 60, 18, 21, kPadLeft);
    test::expectRegionAt(regions, 33, 20, 327, 18, 21, kPadLeft);
    EXPECT_EQ(test::regionOf(regions, 10), nullptr) << "nothing lies below entry 63";
}

// Every category's icon, in the cell of its first item: cells 32 apart from
// x 44 and 40 apart from y 72, the icon a 32-texel square of texture 40.
TEST_F(DatabasePagesTest, TheItemListIconsLieInTheirCells) {
    statics().itemListTop = 0;
    statics().itemListRow = 0;
    statics().itemListColumn = 0;
    auto* page = open<ui::ItemListPage>(2);
    ASSERT_NE(page, nullptr);
    struct Icon {
        const char* code;
        int32_t top;
        int column, row;
        float x, y, u, v;
    };
    // clang-format off
    const Icon icons[] = {
        {"SD00", 0, 0, 0, 44, 72, 64, 0},      {"GN00", 0, 6, 4, 236, 232, 64, 96},
        {"CT00", 0, 7, 4, 268, 232, 96, 0},    {"WG00", 0, 12, 5, 428, 272, 0, 32},
        {"HT00", 0, 11, 6, 396, 312, 32, 32},  {"MT00", 7, 0, 0, 44, 72, 64, 32},
        {"BX00", 7, 4, 0, 172, 72, 96, 32},    {"LQ00", 7, 3, 2, 140, 152, 0, 64},
        {"ST00", 7, 0, 4, 44, 232, 32, 64},    {"TL00", 7, 8, 5, 300, 272, 64, 64},
        {"TP00", 14, 8, 0, 300, 72, 96, 64},   {"BN00", 14, 6, 2, 236, 152, 0, 96},
        {"WM00", 14, 1, 4, 76, 232, 32, 96},   {"IS00", 14, 10, 5, 364, 272, 96, 96},
        {"IS37", 16, 1, 6, 76, 312, 96, 96},
    };
    // clang-format on
    for (const Icon& c : icons) {
        // Scrolls by writing the statics, since not all categories start within the first seven
        // rows.
        statics().itemListTop = c.top;
        rig.tick();
        // Two orders meet here: the sprites run down the columns, column x 7 + row, while the item
        // table runs along the rows, (top + row) x 14 + column. GN00 at row 4, column 6 is sprite
        // 46 and entry 62.
        const size_t cell = static_cast<size_t>(c.column * 7 + c.row);  // seven icons per column
        // Guards the table above: if a code were not at the stated cell, the comparison of its
        // icon would mean nothing.
        ASSERT_STREQ(ui::itemListEntries()[static_cast<size_t>((c.top + c.row) * 14 + c.column)].code, c.code);
        test::expectSpriteBox(page->icons[cell], c.x, c.y, 32, 32, c.code);
        EXPECT_TRUE(test::spriteShowsTexels(page->icons[cell], 40, c.u, c.v, c.u + 32, c.v + 32)) << c.code;
    }
    EXPECT_EQ(page->icons[2 * 7 + 6]->colour, 0u) << "no item after IS37";
    // An empty cell keeps its sprite, with no colour and no texels, so that scrolling can fill it
    // again.
    EXPECT_TRUE(test::spriteShowsTexels(page->icons[2 * 7 + 6], 40, 0, 0, 0, 0));

    statics().itemListColumn = 13;
    statics().itemListRow = 6;
    rig.tick();
    // The cursor sprite is larger than a cell and starts 1 to the left and 4 above it: 44 + 13 x
    // 32 - 1 = 459 and 72 + 6 x 40 - 4 = 308.
    test::expectSpriteBox(page->cursorSprite, 459, 308, 34, 39, "column 13, row 6");
    // clang-format off
    expectPieces(page->decoration, 60, {
        {44, 68, 32, 40, 0, 0, 32, 40},   {460, 308, 32, 40, 0, 0, 32, 40},
        {56, 63, 8, 5, 10, 40, 18, 45},   {472, 63, 8, 5, 10, 40, 18, 45},
        {56, 348, 8, 5, 18, 40, 26, 45},  {472, 348, 8, 5, 18, 40, 26, 45},
        {39, 84, 5, 8, 0, 40, 5, 48},     {39, 324, 5, 8, 0, 40, 5, 48},
        {492, 84, 5, 8, 5, 40, 10, 48},   {492, 324, 5, 8, 5, 40, 10, 48},
    });
    // clang-format on
    for (const SpriteNode* s : page->decoration) {
        ASSERT_NE(s, nullptr);
        EXPECT_FLOAT_EQ(s->depth, 0);
        EXPECT_EQ(s->layer, 1);
    }
    expectPlaces({{"up arrow", page->upArrow, 23, 60, 12, 13}, {"down arrow", page->downArrow, 23, 321, 13, 13}});
    statics().itemListTop = 1;  // rows above and below: both arrows take clicks
    statics().itemListColumn = 0;
    statics().itemListRow = 0;
    // A real move, so that the help text and the cursor are checked as the page leaves them after
    // input.
    rig.tick(0, kPadRight);
    test::expectHelpBox(32, 369, 448, 120, "the help box");
    test::expectSpriteBox(page->panelFill, 26, 363, 460, 66, "a help window of three lines");
    test::expectSpriteBox(page->cursorSprite, 75, 68, 34, 39, "column 1, row 0");
    const std::vector<ui::MenuRegion> regions = MenuRig::regionsOf(*page);
    test::expectRegionAt(regions, 0, 43, 68, 32, 40, kPadCross);
    // Click regions are numbered along the rows, row x 14 + column, unlike the icon sprites. The
    // last cell is 97, and the two scroll arrows have 256 and 257, clear of the cells.
    test::expectRegionAt(regions, 14 * 6 + 13, 459, 308, 32, 40, kPadCross);
    test::expectRegionAt(regions, 256, 19, 56, 20, 21, kPadUp);
    test::expectRegionAt(regions, 257, 19, 317, 21, 21, kPadDown);
}

// Without the swords' table in memory, the list loads the tables before it describes a sword.
TEST_F(DatabasePagesTest, TheItemListLoadsTheItemTablesItLacks) {
    // The text differs from the one other tests install, so finding it in the help line shows that
    // it came from the file.
    zimbrel::test::PrmItemRecordDesc sd01;
    sd01.description = "read from the disc";
    // The item tables are read from the assets beside the program, where this case leaves nothing.
    const std::filesystem::path file = assetsDir() / data::prmItemPath(false, 0);
    zimbrel::test::writeAssetFile(assetsDir(), data::prmItemPath(false, 0),
                                  zimbrel::test::writePrmItem(zimbrel::test::itemTableDesc(0, {{}, sd01})));
    // Removes the file when the test ends, also when an assertion returns early. It uses the error
    // code form of remove(), so that no exception can leave the destructor.
    struct Remove {
        std::filesystem::path path;
        ~Remove() {
            std::error_code error;
            std::filesystem::remove(path, error);
        }
    } remove{file};
    // The tables are shared and may still hold one from an earlier test, so the swords' table is
    // emptied to make the page load it.
    itemTables().items[0] = {};
    GameFlags::instance().set(301);
    statics().itemListTop = 0;
    statics().itemListRow = 0;
    statics().itemListColumn = 0;
    ASSERT_NE(open<ui::ItemListPage>(2), nullptr);
    rig.tick(0, kPadRight);
    EXPECT_STREQ(help(), "read from the disc\n");
}

// Moves at the ends of the grid: column, row and top, the button, then column, row
// and top after it and whether it was a move (sound 6).
TEST_F(DatabasePagesTest, TheItemListMovesAtItsEdges) {
    auto* page = open<ui::ItemListPage>(2);
    ASSERT_NE(page, nullptr);
    struct Move {
        // The column and row are signed bytes and the top is a full integer, the types in which
        // the cases are written to the statics.
        int8_t column, row;
        int32_t top;
        uint32_t button;
        int8_t wantColumn, wantRow;
        int32_t wantTop;
        bool moved;
    };
    // clang-format off
    const Move moves[] = {
        {0, 0, 0, kPadDown, 0, 1, 0, true},
        {0, 5, 0, kPadDown, 0, 6, 0, true},
        {0, 6, 0, kPadDown, 0, 6, 1, true},      // the last visible row scrolls the list
        {0, 6, 15, kPadDown, 0, 6, 16, true},
        {0, 6, 16, kPadDown, 0, 6, 16, false},   // the list's last row
        {0, 1, 0, kPadUp, 0, 0, 0, true},
        {0, 0, 1, kPadUp, 0, 0, 0, true},
        {0, 0, 0, kPadUp, 0, 0, 0, false},
        {0, 0, 0, kPadLeft, 0, 0, 0, false},
        {12, 0, 0, kPadRight, 13, 0, 0, true},
        {13, 0, 0, kPadRight, 13, 0, 0, false},
    };
    // clang-format on
    for (const Move& m : moves) {
        statics().itemListColumn = m.column;
        statics().itemListRow = m.row;
        statics().itemListTop = m.top;
        sound.effects.clear();
        rig.tick(0, m.button);
        // to_string() turns the signed bytes into digits; streamed directly they would be printed
        // as characters.
        const std::string what = std::to_string(m.column) + ", " + std::to_string(m.row) + ", top " +
                                 std::to_string(m.top) + ", button " + std::to_string(m.button);
        EXPECT_EQ(statics().itemListColumn, m.wantColumn) << what;
        EXPECT_EQ(statics().itemListRow, m.wantRow) << what;
        EXPECT_EQ(statics().itemListTop, m.wantTop) << what;
        // A scroll with the cursor held on row 6 counts as a move and sounds 6, just like a step
        // of the cursor; at the list's end there is neither.
        EXPECT_EQ(sound.effects, m.moved ? std::vector<int32_t>{6} : std::vector<int32_t>{}) << what;
    }
}

// Cells 112 apart from x 46 and 98 apart from y 77: the thumbnails (whole
// pictures or three strips side by side), their covers and frames, the cursor
// around the cell.
// Each event's game flag; the pointer over cell 5 puts the cursor on row 1, column 1.
TEST_F(DatabasePagesTest, TheEventFlagsAndTheHoveredCell) {
    // The flags don't follow the order of the list, so they are written out in full: event 0 has
    // 656, and 655, the lowest, belongs to event 22. Past the last event the answer is -1.
    const int32_t flags[] = {656, 658, 659, 674, 657, 661, 660, 662, 676, 663, 664, 665,
                             677, 666, 668, 675, 667, 669, 670, 671, 672, 678, 655, 673};
    for (int32_t e = 0; e < 24; ++e) EXPECT_EQ(ui::eventListFlag(e), flags[e]) << e;
    EXPECT_EQ(ui::eventListFlag(24), -1);
    statics().eventListColumn = 0;
    statics().eventListRow = 0;
    auto* page = open<ui::EventListPage>(1);
    ASSERT_NE(page, nullptr);
    rig.ticksN(30);
    ui::MenuPointer& pointer = ui::menuPointer();
    pointer.hoveredPage = page;
    // Cells are numbered along the rows, four to a row: 5 is 1 x 4 + 1.
    pointer.hoverIndex = 5;
    pointer.hoverValid = 1;
    page->pointerHover();
    EXPECT_EQ(statics().eventListRow, 1);
    EXPECT_EQ(statics().eventListColumn, 1);
}

TEST_F(DatabasePagesTest, TheEventListThumbnailsLieInTheirCells) {
    statics().eventListPage = 0;
    statics().eventListColumn = 0;
    statics().eventListRow = 0;
    // With slot 0's texture loaded a piece too many would be made, and show.
    ASSERT_TRUE(zimbrel::test::writeFontPage(rig.bank.assets.path() / TextureBank::instance().path(0), {}));
    // Slot 0 is what an unset texture number would point to. Once it is loaded, a piece made by
    // mistake becomes a real sprite and raises the count checked below.
    TextureBank::instance().load(0);
    auto* page = open<ui::EventListPage>(1);
    ASSERT_NE(page, nullptr);
    rig.ticksN(10);  // this page fades in at half the pace
    // The height is missing because all pieces are 60 high; the width is 96 for a whole picture
    // and 32 for a strip.
    struct Piece {
        const char* what;
        float x, y, w;
        int slot;
        float u0, v0;
    };
    // Whole pictures lie in pairs in a texture, at v 0 and v 60. The strips use the column left
    // over at u 96, so the three strips of one event come from two textures.
    auto expectThumbnails = [&](std::initializer_list<Piece> pieces) {
        for (const Piece& p : pieces)
            EXPECT_TRUE(
                test::pieceShows(page->thumbnails, p.x, p.y, p.w, 60, p.slot, p.u0, p.v0, p.u0 + p.w, p.v0 + 60))
                << p.what;
    };
    // clang-format off
    expectThumbnails({
        {"event 0", 46, 77, 96, 51, 0, 0},        {"event 1", 158, 77, 96, 51, 0, 60},
        {"event 2, first strip", 270, 77, 32, 51, 96, 0}, {"event 2, second strip", 302, 77, 32, 51, 96, 60},
        {"event 2, third strip", 334, 77, 32, 52, 96, 0}, {"event 3", 382, 77, 96, 52, 0, 0},
        {"event 4", 46, 175, 96, 52, 0, 60},
        {"event 5, first strip", 158, 175, 32, 52, 96, 60}, {"event 5, second strip", 190, 175, 32, 53, 96, 0},
        {"event 5, third strip", 222, 175, 32, 53, 96, 60}, {"event 6", 270, 175, 96, 53, 0, 0},
        {"event 7", 382, 175, 96, 53, 0, 60},     {"event 8", 46, 273, 96, 54, 0, 0},
        {"event 9", 158, 273, 96, 54, 0, 60},
        {"event 10, first strip", 270, 273, 32, 54, 96, 0}, {"event 10, second strip", 302, 273, 32, 54, 96, 60},
        {"event 10, third strip", 334, 273, 32, 55, 96, 0}, {"event 11", 382, 273, 96, 55, 0, 0},
    });
    // clang-format on
    // Eighteen pieces a list page, and nothing beyond them.
    auto thumbnailCount = [&] {
        // Counts the places in use; the others hold null. A list page has nine whole pictures and
        // three made of three strips, 9 + 9 = 18.
        return std::count_if(page->thumbnails.begin(), page->thumbnails.end(), [](const SpriteNode* s) { return s; });
    };
    EXPECT_EQ(thumbnailCount(), 18);
    // The first cell, the start of the second row and the last cell show both spacings: cell 11
    // lies 3 x 112 = 336 to the right and 2 x 98 = 196 down.
    for (int cell : {0, 4, 11}) {
        const float dx = 112 * static_cast<float>(cell % 4);
        const float dy = 98 * static_cast<float>(cell / 4);
        test::expectSpriteBox(page->covers[static_cast<size_t>(cell)], 46 + dx, 77 + dy, 96, 60,
                              "cover of cell " + std::to_string(cell));
        EXPECT_TRUE(test::spriteShowsTexels(page->covers[static_cast<size_t>(cell)], 60, 32, 0, 128, 60)) << cell;
        EXPECT_EQ(page->covers[static_cast<size_t>(cell)]->layer, 0) << cell;
        EXPECT_FLOAT_EQ(page->covers[static_cast<size_t>(cell)]->depth, 1.5f) << cell;
        // clang-format off
        expectPieces(page->framePieces, 46, {
            {142, 77, 2, 20, 73, 108, 75, 128}, {142, 97, 2, 20, 73, 108, 75, 128}, {142, 117, 2, 20, 73, 108, 75, 128},
            {44, 77, 2, 20, 75, 108, 77, 128},  {44, 97, 2, 20, 75, 108, 77, 128},  {44, 117, 2, 20, 75, 108, 77, 128},
            {43, 72, 16, 5, 77, 99, 93, 104},   {139, 72, 6, 5, 86, 94, 92, 99},
            {59, 72, 20, 5, 66, 89, 86, 94},    {79, 72, 20, 5, 66, 89, 86, 94},
            {99, 72, 20, 5, 66, 89, 86, 94},    {119, 72, 20, 5, 66, 89, 86, 94},
            {43, 137, 6, 5, 86, 89, 92, 94},    {129, 137, 16, 5, 77, 104, 93, 109},
            {49, 137, 20, 5, 66, 94, 86, 99},   {69, 137, 20, 5, 66, 94, 86, 99},
            {89, 137, 20, 5, 66, 94, 86, 99},   {109, 137, 20, 5, 66, 94, 86, 99},
        }, dx, dy);
        // clang-format on
    }
    test::expectSpriteBox(page->cursorSprite, 42, 71, 104, 72, "the cursor on column 0, row 0");
    expectPlaces({{"up arrow", page->upArrow, 23, 60, 12, 13}, {"down arrow", page->downArrow, 23, 321, 13, 13}});
    EXPECT_TRUE(test::spriteShowsTexels(page->upArrow, 40, 13, 17, 25, 30));
    EXPECT_TRUE(test::spriteShowsTexels(page->downArrow, 40, 0, 17, 13, 30));
    test::expectHelpBox(32, 369, 448, 32, "the help box");
    test::expectSpriteBox(page->panelFill, 26, 363, 460, 66, "a help window of three lines");
    std::vector<ui::MenuRegion> regions = MenuRig::regionsOf(*page);
    // The click region of a cell is the cursor's box, 4 wider on the left and right and 6 taller
    // above and below than the 96 x 60 picture.
    test::expectRegionAt(regions, 0, 42, 71, 104, 72, kPadCross);
    test::expectRegionAt(regions, 11, 378, 267, 104, 72, kPadCross);
    test::expectRegionAt(regions, 17, 19, 317, 21, 21, kPadDown);
    // The first list page has nothing above it, so region 16, the up arrow, is absent while 17 is
    // there; the second page has them the other way round.
    EXPECT_EQ(test::regionOf(regions, 16), nullptr);

    statics().eventListColumn = 3;
    statics().eventListRow = 2;
    // Down from the last row turns the page and keeps the column: the cursor ends at column 3, row
    // 0, so its box is at 42 + 336 = 378.
    rig.tick(0, kPadDown);  // to the second list page
    ASSERT_EQ(statics().eventListPage, 1);
    rig.tick();
    // clang-format off
    expectThumbnails({
        {"event 12", 46, 77, 96, 55, 0, 60},
        {"event 13, first strip", 158, 77, 32, 55, 96, 60}, {"event 13, second strip", 190, 77, 32, 56, 96, 0},
        {"event 13, third strip", 222, 77, 32, 56, 96, 60}, {"event 14", 270, 77, 96, 56, 0, 0},
        {"event 15", 382, 77, 96, 56, 0, 60},      {"event 16", 46, 175, 96, 57, 0, 0},
        {"event 17", 158, 175, 96, 57, 0, 60},
        {"event 18, first strip", 270, 175, 32, 57, 96, 0}, {"event 18, second strip", 302, 175, 32, 57, 96, 60},
        {"event 18, third strip", 334, 175, 32, 58, 96, 0}, {"event 19", 382, 175, 96, 58, 0, 0},
        {"event 20, two lower", 46, 275, 96, 58, 0, 60},
        {"event 21, first strip", 158, 273, 32, 58, 96, 60}, {"event 21, second strip", 190, 273, 32, 59, 96, 0},
        {"event 21, third strip", 222, 273, 32, 59, 96, 60}, {"event 22", 270, 273, 96, 59, 0, 0},
        {"event 23", 382, 273, 96, 59, 0, 60},
    });
    // clang-format on
    EXPECT_EQ(thumbnailCount(), 18);
    test::expectSpriteBox(page->cursorSprite, 378, 71, 104, 72, "column 3, row 0");
    regions = MenuRig::regionsOf(*page);
    test::expectRegionAt(regions, 16, 19, 56, 20, 21, kPadUp);
    EXPECT_EQ(test::regionOf(regions, 17), nullptr);
}

// Seven rows 39 apart from y 64, cells 30 apart from x 45: each line's frame
// and its speaker's portrait, the row's decorations and marker at the right,
// the cursor on its cell (the picture column at x 452), the number box.
TEST_F(DatabasePagesTest, TheVoiceListCellsLieInTheirPlaces) {
    // Completes row 0, so that its picture can be opened further down.
    for (int flag = 3267; flag <= 3279; ++flag) GameFlags::instance().set(static_cast<uint32_t>(flag));
    statics().voiceListTop = 0;
    statics().voiceListRow = 0;
    statics().voiceListColumn = 0;
    auto* page = open<ui::VoiceListPage>(3);
    ASSERT_NE(page, nullptr);
    // A row and column in the list, then the texture slot and the corner of a 24 x 28 portrait in
    // it.
    struct Portrait {
        const char* speaker;
        int row, column, slot;
        float u, v;
    };
    // clang-format off
    const Portrait portraits[] = {
        {"C04", 0, 0, 69, 48, 0},  {"C03", 0, 1, 69, 24, 0},  {"C02", 0, 2, 69, 0, 0},   {"C06", 0, 3, 69, 96, 0},
        {"C13", 0, 5, 69, 24, 56}, {"C10", 0, 6, 69, 72, 28}, {"C09", 0, 7, 69, 48, 28}, {"C24", 0, 9, 70, 0, 28},
        {"C05", 0, 10, 69, 72, 0}, {"C17", 0, 11, 69, 0, 84}, {"C20", 0, 12, 69, 72, 84},
        {"C21", 1, 2, 69, 96, 84}, {"C08", 1, 3, 69, 24, 28}, {"C22", 1, 5, 70, 0, 0},   {"C11", 1, 7, 69, 96, 28},
        {"C15", 1, 10, 69, 72, 56}, {"C14", 1, 12, 69, 48, 56}, {"C12", 2, 3, 69, 0, 56}, {"C27", 2, 11, 70, 24, 28},
        {"C23", 3, 5, 70, 24, 0},  {"C07", 4, 4, 69, 0, 28},
    };
    // clang-format on
    for (const Portrait& p : portraits) {
        // A portrait sits 1 to the right and 2 below the corner of its cell, which starts at 45
        // and 64.
        const float x = 46 + 30 * static_cast<float>(p.column);
        const float y = 66 + 39 * static_cast<float>(p.row);
        EXPECT_TRUE(test::pieceShows(page->portraits, x, y, 24, 28, p.slot, p.u, p.v, p.u + 24, p.v + 28))
            << p.speaker << " at row " << p.row << ", column " << p.column;
    }
    // The four corner cells: column 12 is at 45 + 12 x 30 = 405 and the seventh row at 64 + 6 x 39
    // = 298.
    for (float x : {45.0f, 405.0f})
        for (float y : {64.0f, 298.0f})
            EXPECT_TRUE(test::pieceShows(page->cellFrames, x, y, 27, 33, 68, 101, 9, 128, 42)) << x << ", " << y;
    // The first and the seventh row, 6 x 39 = 234 apart.
    for (float dy : {0.0f, 234.0f}) {
        EXPECT_TRUE(test::pieceShows(page->decorations, 431, 66 + dy, 7, 29, 68, 26, 9, 36, 28)) << dy;
        EXPECT_TRUE(test::pieceShows(page->decorations, 438, 71 + dy, 15, 19, 68, 113, 42, 128, 61)) << dy;
        EXPECT_TRUE(test::pieceShows(page->decorations, 481, 71 + dy, 10, 19, 68, 36, 9, 43, 38)) << dy;
        EXPECT_TRUE(test::pieceShows(page->markers, 453, 64 + dy, 28, 33, 68, 72, 9, 101, 42)) << dy;
    }
    expectPlaces({{"up arrow", page->upArrow, 23, 60, 12, 13}, {"down arrow", page->downArrow, 23, 321, 13, 13}});
    test::expectHelpBox(36, 351, 320, 72, "the help box");
    test::expectSpriteBox(page->panelFill, 26, 345, 460, 84, "a help window of four lines");
    // clang-format off
    const struct { int column, row; float x, y; } cursors[] = {
        {0, 0, 43, 62}, {1, 0, 73, 62}, {12, 1, 403, 101}, {13, 6, 452, 296},
    };
    // clang-format on
    for (const auto& c : cursors) {
        // The picture column doesn't continue the spacing of the lines: column 12 puts the cursor
        // at 403, but 13 is at 452, not at 433.
        statics().voiceListColumn = static_cast<int8_t>(c.column);
        statics().voiceListRow = static_cast<int8_t>(c.row);
        rig.tick();
        test::expectSpriteBox(page->cursorSprite, c.x, c.y, 30, 36,
                              "cursor on " + std::to_string(c.column) + ", " + std::to_string(c.row));
    }
    const std::vector<ui::MenuRegion> regions = MenuRig::regionsOf(*page);
    test::expectRegionAt(regions, 0, 43, 62, 30, 36, kPadCross);
    // Regions are numbered with 14 to a row, the picture column included, so the last line of the
    // last row is 96 and its picture 97.
    test::expectRegionAt(regions, 14 * 6 + 12, 403, 296, 30, 36, kPadCross);
    test::expectRegionAt(regions, 14 * 6 + 13, 452, 296, 30, 36, kPadCross);
    test::expectRegionAt(regions, 257, 19, 317, 21, 21, kPadDown);
    EXPECT_EQ(test::regionOf(regions, 256), nullptr);

    statics().voiceListRow = 0;
    // The last cursor checked left the column at 13, so with row 0 chosen this press lands on the
    // picture column and opens the picture instead of playing a line.
    rig.tick(kPadCross);  // row 0 is complete: its picture
    ASSERT_EQ(page->pictureRow, 0);
    // clang-format off
    const struct { float cx, cy; int slot; } quarters[] = {{127, 127, 71}, {127, 383, 72}, {383, 127, 73}, {383, 383, 74}};
    // clang-format on
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(test::spriteCentredAt(page->picture[i], quarters[i].cx, quarters[i].cy, 256, 256)) << i;
        EXPECT_EQ(page->picture[i]->texture, quarters[i].slot);
    }
    ScreenFade::instance().reset();  // the common tick runs the fade, not the menus
    rig.ticksN(11);
    rig.tick(kPadCircle);  // closes the picture
    ScreenFade::instance().reset();
    rig.ticksN(11);
    // Top 10 and row 6 is row 16, one before the last, so the down press scrolls by one and the
    // cursor stays on the seventh row.
    statics().voiceListTop = 10;
    statics().voiceListRow = 6;
    rig.tick(0, kPadDown);  // scrolls: row 17 is the seventh shown
    ASSERT_EQ(statics().voiceListTop, 11);
    // Row 17 now takes the seventh place, with its portraits at y 66 + 234 = 300.
    EXPECT_TRUE(test::pieceShows(page->portraits, 46, 300, 24, 28, 69, 72, 84, 96, 112)) << "C20, row 17";
    EXPECT_TRUE(test::pieceShows(page->portraits, 316, 300, 24, 28, 69, 96, 28, 120, 56)) << "C11, row 17";
    EXPECT_TRUE(test::pieceShows(page->portraits, 406, 300, 24, 28, 69, 48, 0, 72, 28)) << "C04, row 17";
    const std::vector<ui::MenuRegion> scrolled = MenuRig::regionsOf(*page);
    test::expectRegionAt(scrolled, 256, 19, 56, 20, 21, kPadUp);
    EXPECT_EQ(test::regionOf(scrolled, 257), nullptr) << "row 17 is the last";
}

// The track list: numbers at x 35 and 43 and titles at 61 (the second column
// 240 further), rows 26 apart; the header, the buttons and the page arrows.
TEST_F(DatabasePagesTest, TheSoundTestListLiesInItsPlaces) {
    // Unlocks tracks 0, 6, 7 and 9 on the first list page and 18, 20, 24 and 26 on the second; the
    // others show the title for locked tracks.
    GameFlags::instance().set(926);
    GameFlags::instance().set(926 + 6);
    GameFlags::instance().set(926 + 7);
    GameFlags::instance().set(926 + 9);
    GameFlags::instance().set(926 + 18);
    GameFlags::instance().set(926 + 20);
    GameFlags::instance().set(926 + 24);
    GameFlags::instance().set(926 + 26);
    statics().soundTestTrack = 0;
    statics().soundTestListPage = 0;
    auto* page = open<ui::SoundTestPage>(6);
    ASSERT_NE(page, nullptr);
    // Small-font glyphs keep their centre: a digit is 7 x 12.
    // clang-format off
    const struct { const char* what; const SpriteNode* glyph; float cx, cy, w, h; } glyphs[] = {
        {"track 1, units", page->listNumbers[0][1], 47, 135, 7, 12},
        {"track 9, units", page->listNumbers[8][1], 47, 343, 7, 12},
        {"track 10, tens", page->listNumbers[9][0], 279, 135, 7, 12},
        {"track 10, units", page->listNumbers[9][1], 287, 135, 7, 12},
        {"track 18, units", page->listNumbers[17][1], 287, 343, 7, 12},
        {"header, units", page->headerNumber[1], 136, 91, 7, 12},
        {"time, first", page->timeGlyphs[0], 357, 91, 8, 12},
        {"time, colon", page->timeGlyphs[2], 373, 91, 7, 12},
        {"time, last", page->timeGlyphs[4], 389, 91, 8, 12},
    };
    // clang-format on
    for (const auto& g : glyphs) EXPECT_TRUE(test::spriteCentredAt(g.glyph, g.cx, g.cy, g.w, g.h)) << g.what;
    // A title at list position k: 18 high, as wide as its picture (a locked one 40).
    struct Title {
        // k is the position on the shown list page, not the track: on the second page position 0
        // is track 18.
        int k;
        float x, y, w, u0, v0, u1, v1;
    };
    // An unlocked title is as wide as its picture, while a locked one is the same 40 wide piece at
    // u 216, v 18, whichever track it stands for.
    auto expectTitles = [&](std::initializer_list<Title> titles) {
        for (const Title& t : titles) {
            const SpriteNode* s = page->listTitles[static_cast<size_t>(t.k)];
            test::expectSpriteBox(s, t.x, t.y, t.w, 18, "title " + std::to_string(t.k));
            EXPECT_TRUE(test::spriteShowsTexels(s, 67, t.u0, t.v0, t.u1, t.v1)) << t.k;
        }
    };
    // clang-format off
    expectTitles({
        {0, 61, 128, 85, 0, 0, 85, 17},          {4, 61, 232, 40, 216, 18, 256, 36},
        {6, 61, 284, 104, 0, 72, 104, 89},       {7, 61, 310, 116, 109, 72, 225, 89},
        {9, 301, 128, 94, 113, 90, 207, 107},    {17, 301, 336, 40, 216, 18, 256, 36},
    });
    // clang-format on
    expectPlaces({
        {"header title", page->headerTitle, 151, 84, 85, 18},
        {"cross icon", page->buttonIcons[0], 169, 363, 16, 17},
        {"circle icon", page->buttonIcons[1], 230, 361, 16, 17},
        {"first label", page->labels[0], 188, 363, 30, 14},
        {"second label", page->labels[1], 250, 363, 29, 14},
        {"third label", page->labels[2], 295, 363, 48, 14},
        {"separator", page->separator, 284, 364, 5, 12},
        {"right arrow, top", page->pageArrows[0], 478, 99, 10, 13},
        {"right arrow, bottom", page->pageArrows[1], 478, 366, 10, 13},
    });
    EXPECT_TRUE(test::spriteShowsTexels(page->buttonIcons[0], 40, 16, 0, 32, 17));
    EXPECT_TRUE(test::spriteShowsTexels(page->buttonIcons[1], 40, 0, 0, 16, 17));
    EXPECT_TRUE(test::spriteShowsTexels(page->labels[2], 48, 59, 68, 107, 82));
    EXPECT_TRUE(test::spriteShowsTexels(page->pageArrows[0], 40, 35, 17, 45, 30));
    // The header panel's sprites are kept in the menu statics and not in the page, so they are
    // looked up there.
    const auto& panel = ui::menuStatics().soundTest.sprites;
    // clang-format off
    const struct { float x, y, w, h; } pieces[] = {
        {107, 70, 30, 6}, {377, 70, 30, 6}, {107, 106, 30, 6}, {377, 106, 30, 6}, {407, 70, 13, 6},
        {407, 106, 13, 6}, {427, 82, 15, 18}, {412, 76, 15, 30}, {99, 70, 8, 6}, {99, 106, 8, 6},
        {96, 76, 9, 30}, {79, 71, 17, 40},
    };
    // clang-format on
    for (const auto& p : pieces) EXPECT_NE(test::spriteAmong(panel, p.x, p.y, p.w, p.h), nullptr) << p.x << ", " << p.y;
    // The bar is a narrow piece of texture, 8 texels wide, stretched over 307.
    EXPECT_TRUE(test::pieceShows(panel, 105, 76, 307, 30, 39, 50, 42, 58, 50)) << "the panel's bar";
    EXPECT_TRUE(test::pieceShows(panel, 137, 70, 30, 6, 46, 93, 6, 103, 12)) << "an upper segment";
    EXPECT_TRUE(test::pieceShows(panel, 137, 106, 30, 6, 46, 93, 0, 103, 6)) << "a lower segment";
    test::expectHelpBox(32, 403, 420, 40, "the help box");
    test::expectSpriteBox(page->panelFill, 26, 399, 460, 30, "a help window of one line");
    std::vector<ui::MenuRegion> regions = MenuRig::regionsOf(*page);
    test::expectRegionAt(regions, 0, 29, 124, 232, 26, kPadCross);
    // Nine rows of 26 to a column: the last starts at 124 + 8 x 26 = 332, and track 9 begins the
    // second column, 240 to the right.
    test::expectRegionAt(regions, 8, 29, 332, 232, 26, kPadCross);
    test::expectRegionAt(regions, 9, 269, 124, 232, 26, kPadCross);
    test::expectRegionAt(regions, 64, 165, 359, 57, 24, kPadCross);
    // The circle's region is wide enough to take in the separator and both labels after the icon:
    // it ends at 346, and the third label at 295 + 48 = 343.
    test::expectRegionAt(regions, 65, 226, 357, 120, 26, kPadCircle);
    test::expectRegionAt(regions, 82, 474, 95, 18, 21, kPadRight);
    test::expectRegionAt(regions, 83, 474, 362, 18, 21, kPadRight);

    // The first right goes to the second column, track 9, and the second turns the page, to track
    // 18.
    rig.tick(0, kPadRight);
    rig.tick(0, kPadRight);  // the second list page, on track 19
    ASSERT_EQ(statics().soundTestListPage, 1);
    expectTitles({{0, 61, 128, 159, 0, 180, 159, 197},
                  {2, 61, 180, 74, 0, 198, 74, 215},
                  {6, 61, 284, 30, 206, 198, 236, 215},
                  {8, 61, 336, 144, 0, 234, 144, 251}});
    EXPECT_TRUE(test::spriteCentredAt(page->listNumbers[8][0], 39, 343, 7, 12)) << "track 27, tens";
    // The same two arrow sprites serve both list pages: on the second they move to the left edge
    // and take the left arrow's glyph.
    expectPlaces({
        {"header title", page->headerTitle, 151, 84, 159, 18},
        {"left arrow, top", page->pageArrows[0], 24, 99, 10, 13},
        {"left arrow, bottom", page->pageArrows[1], 24, 366, 10, 13},
    });
    EXPECT_TRUE(test::spriteShowsTexels(page->pageArrows[0], 40, 25, 17, 35, 30));
    regions = MenuRig::regionsOf(*page);
    // On the second page the regions carry the track's number, 18 to 26, in the places that 0 to 8
    // had on the first.
    test::expectRegionAt(regions, 18, 29, 124, 232, 26, kPadCross);
    test::expectRegionAt(regions, 26, 29, 332, 232, 26, kPadCross);
    test::expectRegionAt(regions, 80, 20, 95, 18, 21, kPadLeft);
    test::expectRegionAt(regions, 81, 20, 362, 18, 21, kPadLeft);
    EXPECT_EQ(test::regionOf(regions, 82), nullptr);
}

// The character's name centred over the plate, the picture beside it, the
// talk list rows 21 apart from y 124 with the cursor bar on the chosen one.
TEST_F(DatabasePagesTest, TheCharacterListLiesInItsPlaces) {
    test::installMenuTexts({{259, "talks"}, {260, "THE HERO"}});
    GameFlags::instance().set(2701);  // the second talk of character 0
    statics().characterListIndex = 0;
    auto* page = open<ui::CharacterListPage>(5);
    ASSERT_NE(page, nullptr);
    TextPrinter& printer = TextPrinter::instance();
    // measure() works with the printer's current scale, so it is set to the scale of the list's
    // names before the width is taken.
    printer.scaleX = 9.28f;
    const float w = printer.measure("%s", "THE HERO");
    // The name is centred in a span of 188 that starts at x 38, so its pen depends on its width.
    test::expectPrinted("the name", "THE HERO", (188 - w) / 2 + 38, 78, kListText);
    test::expectHelpBox(28, 346, 360, 120, "the help box");
    test::expectSpriteBox(page->panelFill, 26, 345, 340, 84, "the narrow help window");
    // clang-format off
    expectPieces(page->framePieces, 49, {
        {0, 64, 15, 9, 9, 46, 24, 55},        {7, 73, 6, 26, 21, 102, 27, 128},   {0, 99, 15, 15, 0, 57, 15, 72},
        {15, 110, 8, 17, 15, 55, 23, 72},     {9, 127, 20, 11, 0, 72, 20, 83},    {9, 138, 20, 21, 0, 83, 20, 104},
        {9, 264, 20, 21, 0, 83, 20, 104},     {0, 282, 21, 24, 0, 104, 21, 128},  {43, 71, 180, 3, 66, 42, 86, 45},
        {43, 101, 180, 3, 46, 42, 66, 45},    {30, 71, 13, 3, 100, 42, 113, 45},  {223, 71, 13, 3, 100, 42, 113, 45},
        {30, 101, 13, 3, 87, 42, 100, 45},    {223, 101, 13, 3, 87, 42, 100, 45}, {236, 71, 14, 33, 24, 51, 38, 84},
        {16, 71, 14, 33, 38, 51, 52, 84},     {0, 76, 16, 23, 28, 86, 44, 109},
    });
    // clang-format on
    for (int k = 0; k < 7; ++k)
        EXPECT_NE(test::spriteAmong(page->framePieces, 9, 138 + 21 * static_cast<float>(k), 20, 21), nullptr) << k;
    expectPlaces({
        {"name plate", page->namePlate, 29, 73, 207, 27},
        {"left arrow", page->leftArrow, 29, 80, 10, 13},
        {"right arrow", page->rightArrow, 225, 80, 10, 13},
        {"list up arrow", page->upArrow, 74, 109, 12, 13},
        {"list down arrow", page->downArrow, 74, 293, 13, 13},
        {"cursor bar", page->cursorBar, 31, 123, 112, 22},
        {"picture, upper half", page->picture[0], 211, -1, 256, 256},
        {"picture, lower half", page->picture[1], 211, 255, 256, 256},
    });
    EXPECT_TRUE(test::spriteShowsTexels(page->leftArrow, 40, 25, 17, 35, 30));
    EXPECT_TRUE(test::spriteShowsTexels(page->rightArrow, 40, 35, 17, 45, 30));
    // The first and the last visible row show the spacing: 124 + 7 x 21 = 271. Neither talk has
    // been heard, so both have the locked plate.
    for (int i : {0, 7}) {
        const auto& r = page->talkRows[static_cast<size_t>(i)];
        const float y = 124 + 21 * static_cast<float>(i);
        // clang-format off
        expectPieces(r, 49, {
            {126, y, 11, 10, 117, 61, 128, 71}, {108, y, 18, 19, 38, 109, 56, 128}, {33, y, 11, 19, 27, 109, 38, 128},
            {25, y - 5, 8, 18, 20, 84, 28, 102}, {44, y, 64, 5, 24, 46, 40, 51},
            {44, y + 5, 50, 14, 92, 72, 128, 86},                       // a talk not heard yet: the locked plate
            {94, y + 5, 7, 14, 65, 86, 72, 100}, {101, y + 5, 7, 14, 65, 86, 72, 100},  // and blank numbers
        });
        // clang-format on
        for (const SpriteNode* s : r) EXPECT_FLOAT_EQ(s->depth, 0.9f) << "talk row " << i;
    }
    // Row 1 is at y 145 and its plate 5 lower. It lies where a locked plate would, but takes other
    // texels, because flag 2701 marks this talk as heard.
    EXPECT_TRUE(test::pieceShows(page->talkRows[1], 44, 150, 50, 14, 49, 57, 100, 107, 114))
        << "the heard talk's plate";
    std::vector<ui::MenuRegion> regions = MenuRig::regionsOf(*page);
    // The two halves run from y -1 to 511, but the region is cut to the 448 lines of the screen.
    test::expectRegionAt(regions, 32, 211, 0, 256, 448, kPadR3);  // the picture, within the screen
    test::expectRegionAt(regions, 0, 31, 123, 112, 22, kPadCross);
    test::expectRegionAt(regions, 7, 31, 270, 112, 22, kPadCross);
    test::expectRegionAt(regions, 16, 25, 76, 18, 21, kPadLeft);
    test::expectRegionAt(regions, 17, 221, 76, 18, 21, kPadRight);
    // Regions 18 and 19 scroll the talk list; with eight talks in eight rows there is nothing to
    // scroll.
    EXPECT_EQ(test::regionOf(regions, 18), nullptr);
    EXPECT_EQ(test::regionOf(regions, 19), nullptr) << "eight talks fit";

    rig.tick(0, kPadDown);
    test::expectSpriteBox(page->cursorBar, 31, 144, 112, 22, "on the second talk");
    // The box is placed when its text is written, so it is emptied to have it written again under
    // the other language. The language is shared, so it is set back right after the tick.
    stringsSetLanguage(TextLanguage::Japanese);
    TextBoxes::instance().clear(0);
    rig.tick();
    stringsSetLanguage(TextLanguage::English);
    test::expectHelpBox(36, 351, 360, 120, "Japanese text");

    GameFlags::instance().set(3086);  // character 1, who has no talks
    // Characters change on a newly pressed button, and the list then fades in again, which the 11
    // ticks wait for.
    rig.tick(kPadRight);
    ASSERT_EQ(statics().characterListIndex, 1);
    rig.ticksN(11);
    // The sprites may still exist after a character with talks, so the check is that none of them
    // is visible.
    EXPECT_FALSE(shows(page->cursorBar)) << "no talks, no cursor bar";
    for (const auto& r : page->talkRows)
        for (const SpriteNode* s : r) EXPECT_FALSE(shows(s)) << "no talks, no talk rows";
    EXPECT_EQ(test::regionOf(MenuRig::regionsOf(*page), 0), nullptr);
}

// Character 45 has one picture, character 17 three, each where its layout puts it.
TEST_F(DatabasePagesTest, TheCharacterPicturesLieInTheirLayouts) {
    // SetUp doesn't write the pictures of character 17, so they are made here, 256 square like the
    // other character pictures.
    for (int slot : {186, 187, 188}) {
        zimbrel::test::FontPageDesc desc;
        desc.width = 256;
        desc.height = 256;
        ASSERT_TRUE(zimbrel::test::writeFontPage(rig.bank.assets.path() / TextureBank::instance().path(slot), desc));
    }
    GameFlags::instance().set(3105);          // character 17
    GameFlags::instance().set(3240 + 3 * 4);  // character 45
    statics().characterListIndex = 17;
    auto* page = open<ui::CharacterListPage>(5);
    ASSERT_NE(page, nullptr);
    // 17 is unlocked, so the page must open on it and not move ahead to 45.
    ASSERT_EQ(statics().characterListIndex, 17);
    expectPlaces({
        {"left third", page->picture[0], 128, 0, 128, 256},
        {"upper right", page->picture[1], 256, -1, 256, 256},
        {"lower right", page->picture[2], 256, 255, 256, 256},
    });
    EXPECT_TRUE(test::spriteShowsTexels(page->picture[0], 186, 0, 0, 128, 256));
    // One region covers all three pieces: from x 128 to 512, which is 384 wide, and cut to the
    // screen's height.
    test::expectRegionAt(MenuRig::regionsOf(*page), 32, 128, 0, 384, 448, kPadR3);
    rig.tick(kPadRight);  // the next one unlocked
    ASSERT_EQ(statics().characterListIndex, 45);
    expectPlaces({{"the one picture", page->picture[0], 212, 93, 256, 256}});
    // The layout of character 45 has one piece, so the places after the first are set back to null
    // when the character changes.
    EXPECT_EQ(page->picture[1], nullptr);
    test::expectRegionAt(MenuRig::regionsOf(*page), 32, 212, 93, 256, 256, kPadR3);
}

// The placeholder of a database entry with no page names it at (63, 200).
TEST_F(DatabasePagesTest, TheDatabaseStubNamesItsEntryInItsPlace) {
    MenuRig::loadMenuTextures();
    TextureBank::instance().load(37);  // the help window's body, as in the option scene
    // Entry 9 lies beyond the seven built pages, so the factory returns the placeholder.
    std::unique_ptr<ui::MenuPage> page = ui::databasePageMake(9);
    // The page is run without the menu host, so the test makes the calls that the host would make:
    // enter, update and finally leave.
    page->enter();
    // Forgets whatever was printed while entering, so the text found below was printed by
    // update().
    TextPrinter::instance().clear();
    page->update();
    test::expectPrinted("the entry", "KEY ASSIGN - not translated yet", 63, 200, {8.0f, 9.0f});
    test::expectSpriteBox(page->panelFill, 26, 399, 460, 30, "a help window of one line");
    // The title spells the same entry: "KEY ASSIGN", a gap of 16 at the space.
    const std::string title = "KEY ASSIGN";
    // Goes through all the letter places, also those behind the title: a space and the unused
    // places have to be null. The length is compared first, so title[i] is not read past the text.
    for (std::size_t i = 0; i < page->titleLetters.size(); ++i)
        EXPECT_EQ(page->titleLetters[i] != nullptr, i < title.size() && title[i] != ' ') << i;
    page->leave();
}

}  // namespace
}  // namespace zimbrel::game
