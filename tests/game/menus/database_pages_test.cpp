// The database list pages and the sound test over flags, texts and pictures
// of our own, with the music and sound effects they ask for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/fake_talk_world.h"
#include "fixtures/font_page_writer.h"
#include "fixtures/item_tables.h"
#include "fixtures/tlk_writer.h"
#include "game/app/menu_scenes.h"
#include "game/items/items.h"
#include "game/menus/character_list_page.h"
#include "game/menus/database_page.h"
#include "game/menus/event_list_page.h"
#include "game/menus/item_list_page.h"
#include "game/menus/menu_test_support.h"
#include "game/menus/sound_test_page.h"
#include "game/menus/voice_list_page.h"
#include "game/menus/zimbrel_list_page.h"
#include "game/shell/game_flags.h"
#include "game/talk/talk_conditions.h"
#include "game/talk/talk_manager.h"
#include "game/talk/talk_world.h"
#include "game/ui2d/screen_fade.h"
#include "game/ui2d/text_boxes.h"

namespace zimbrel::game {
namespace {

using test::MenuRig;

// Plays music as a sound system would report it: a track runs until the test ends it.
class MusicSound final : public SoundManager {
public:
    uint32_t playSe(float, int32_t id) override {
        effects.push_back(id);
        return 0;
    }
    void playBgm(int32_t id, int32_t fade, int32_t loop) override {
        requests.push_back("play " + std::to_string(id) + " fade " + std::to_string(fade) + " loop " +
                           std::to_string(loop));
        playing = id;
    }
    void stopBgm(int32_t fade) override {
        requests.push_back("stop fade " + std::to_string(fade));
        playing = -1;
    }
    int32_t currentBgm() override { return playing; }
    int32_t bgmStatus() override { return status; }
    int32_t voicePlaying() override { return 0; }

    std::vector<int32_t> effects;
    std::vector<std::string> requests;
    int32_t playing = -1;
    int32_t status = 0;
};

class DatabasePagesTest : public testing::Test {
protected:
    void SetUp() override {
        // The pictures of the database pages, as plain pages of our own.
        std::vector<int> slots;
        for (int slot = 51; slot <= 60; ++slot) slots.push_back(slot);
        for (int slot = 67; slot <= 80; ++slot) slots.push_back(slot);
        for (int slot : {143, 144, 145, 146, 147, 148, 268}) slots.push_back(slot);
        for (int slot : slots) {
            zimbrel::test::FontPageDesc desc;
            desc.width = slot >= 143 ? 256 : 128;
            desc.height = desc.width;
            ASSERT_TRUE(
                zimbrel::test::writeFontPage(rig.bank.assets.path() / TextureBank::instance().path(slot), desc));
        }
        std::map<int, std::string> texts = test::menuTexts();
        texts[127] = "not found yet";
        texts[130] = "FIRST";
        texts[194] = "about the first";
        texts[258] = "unknown entry";
        texts[259] = "talks";
        texts[360] = "pick a track";
        for (int i = 0; i < 24; ++i) texts[102 + i] = "event " + std::to_string(i);
        texts[126] = "not seen yet";
        test::installStrings(texts);
        soundSetManager(&sound);
        setTalkWorld(&talkWorld);  // the talks the voice and character lists play
        MenuRig::inOptionScene();
    }
    void TearDown() override {
        setTalkWorld(nullptr);
        soundSetManager(nullptr);
    }
    template <typename Page>
    Page* open(int32_t type) {
        ui::menuHostOpen(type);
        rig.ticksN(45);
        sound.effects.clear();
        sound.requests.clear();
        return dynamic_cast<Page*>(MenuRig::page());
    }
    static ui::DatabaseStatics& statics() { return ui::databaseStatics(); }
    static const char* help() { return TextBoxes::instance().boxes[0].text.data(); }
    static bool shows(const SpriteNode* s) { return s && (s->colour >> 24) != 0; }

    MenuRig rig;
    MusicSound sound;
    test::FakeTalkWorld talkWorld;
};

TEST_F(DatabasePagesTest, TheFactoryBuildsEveryDatabasePage) {
    const char* titles[] = {"RANKING",      "EVENT LIST",     "ITEM LIST", "VOICE LIST",
                            "ZIMBREL LIST", "CHARACTER LIST", "SOUND TEST"};
    for (int i = 0; i < 7; ++i) EXPECT_STREQ(ui::databasePageMake(i)->title(), titles[i]);
    EXPECT_STREQ(ui::databasePageMake(7)->title(), "DATABASE (not translated)");
}

TEST_F(DatabasePagesTest, TheSoundTestPlaysTheNextPlayableTrackWhenOneEnds) {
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
    sound.status = 108000 + 61 * 30;
    rig.tick();
    // "01:01" in the time glyphs: '0' at u 63, '1' at u 0, ':' at u 123.
    EXPECT_FLOAT_EQ(page->timeGlyphs[0]->uL * 128, 63);
    EXPECT_FLOAT_EQ(page->timeGlyphs[1]->uL * 128, 0);
    EXPECT_FLOAT_EQ(page->timeGlyphs[2]->uL * 128, 123);
    rig.tick(kPadCircle);
    EXPECT_EQ(page->playingTrack, ui::SoundTestPage::kNone);
    EXPECT_EQ(sound.requests.back(), "stop fade 8");
    EXPECT_EQ(sound.effects, std::vector<int32_t>{2});
}

TEST_F(DatabasePagesTest, TheSoundTestCursorMovesWithinAndBetweenItsPages) {
    statics().soundTestTrack = 12;
    open<ui::SoundTestPage>(6);
    struct Step {
        uint32_t repeat;
        int track;
        int listPage;
    };
    // clang-format off
    const std::vector<Step> steps = {
        {kPadRight, 18, 1}, {kPadUp, 26, 1}, {kPadDown, 18, 1}, {kPadLeft, 0, 0},
        {kPadUp, 17, 0}, {kPadLeft, 8, 0}, {kPadLeft, 8, 0}, {kPadRight, 17, 0},
    };
    // clang-format on
    for (const Step& s : steps) {
        rig.tick(0, s.repeat);
        EXPECT_EQ(statics().soundTestTrack, s.track) << s.repeat;
        EXPECT_EQ(statics().soundTestListPage, s.listPage) << s.repeat;
    }
    rig.tick(kPadCross);
    EXPECT_EQ(sound.effects.back(), 3) << "track 17 is locked";
    rig.tick(kPadCircle);
    rig.tick();
    EXPECT_STREQ(MenuRig::page()->title(), "OPTION");
    EXPECT_EQ(sound.requests.back(), "play 24 fade 8 loop 1");
}

TEST_F(DatabasePagesTest, TheSoundTestRequestsReachTheLoggingStub) {
    soundSetManager(nullptr);
    soundStubManager().start();
    GameFlags::instance().set(926 + 2);
    statics().soundTestTrack = 2;
    testing::internal::CaptureStderr();
    ui::menuHostOpen(6);
    rig.ticksN(45);
    rig.tick(kPadCross);
    rig.tick(kPadCircle);
    const std::string log = testing::internal::GetCapturedStderr();
    const std::vector<std::string> lines = {
        "[sound-stub] bgm stop fade 8", "[sound-stub] bgm play 2 vol 0 loop|0x20000", "[sound-stub] bgm stop fade 8"};
    size_t at = 0;
    for (const std::string& line : lines) {
        at = log.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << log;
        at += line.size();
    }
    soundStubManager().active = false;
}

TEST_F(DatabasePagesTest, TheZimbrelListScrollsByWholeColumns) {
    GameFlags::instance().set(1155);
    auto* page = open<ui::ZimbrelListPage>(4);
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(help(), "about the first");
    rig.tick(0, kPadDown);
    EXPECT_STREQ(help(), "unknown entry");
    statics().zimbrelListTop = 45;
    statics().zimbrelListCursor = 5;
    rig.tick(0, kPadRight);
    EXPECT_EQ(statics().zimbrelListCursor, 14);
    rig.tick(0, kPadRight);
    EXPECT_EQ(statics().zimbrelListTop, 54);
    EXPECT_EQ(statics().zimbrelListCursor, 9) << "entry 68 does not exist";
    rig.tick(0, kPadDown);
    EXPECT_EQ(statics().zimbrelListCursor, 9);
    rig.tick(0, kPadLeft);
    EXPECT_EQ(statics().zimbrelListCursor, 0);
    EXPECT_TRUE(shows(page->arrows[0]));
    EXPECT_FALSE(shows(page->arrows[2]));
    EXPECT_EQ(sound.effects, (std::vector<int32_t>{6, 6, 6, 6}));
}

// The entries' click rows (30 high) are centred on their text, 9 below the pen.
TEST_F(DatabasePagesTest, TheZimbrelListClickRowsAreCentredOnTheirText) {
    statics().zimbrelListTop = 0;
    auto* page = open<ui::ZimbrelListPage>(4);
    ASSERT_NE(page, nullptr);
    int rows = 0;
    for (const ui::MenuRegion& r : MenuRig::regionsOf(*page)) {
        if (r.index >= ui::ZimbrelListPage::kShown) continue;
        const float pen = 75 + 30 * static_cast<float>(r.index % 9);
        EXPECT_FLOAT_EQ(r.y0, pen + 9 - 15) << r.index;
        EXPECT_FLOAT_EQ(r.y1, pen + 9 + 15) << r.index;
        ++rows;
    }
    EXPECT_EQ(rows, ui::ZimbrelListPage::kShown);
}

TEST_F(DatabasePagesTest, AViewableEventLeavesForItsMovie) {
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
    EXPECT_EQ(statics().eventListPage, 1);
    EXPECT_EQ(sound.effects, (std::vector<int32_t>{6, 6, 8}));
    rig.tick(0, kPadLeft);
    EXPECT_EQ(statics().eventListColumn, 3) << "the new list page fades in first";
    rig.ticksN(22);
    rig.tick(0, kPadLeft);
    rig.tick(0, kPadDown);
    rig.tick(0, kPadDown);
    rig.ticksN(60);
    EXPECT_STREQ(help(), "event 22\n");
    EXPECT_EQ(page->covers[10]->colour >> 24, 0u) << "the cover of the viewable event has faded";
    EXPECT_NE(page->covers[9]->colour >> 24, 0u);
    rig.tick(kPadCross);
    EXPECT_EQ(eventMovieIndex(), 24);
    EXPECT_EQ(eventMovieReturnPage(), 1);
    EXPECT_EQ(SceneManager::instance().requestedId, sceneIdPack("EvMovie."));
    EXPECT_EQ(sound.requests.back(), "stop fade 8");
    rig.tick();
    EXPECT_EQ(MenuRig::page(), nullptr) << "the page left by itself: the menu closes";
}

TEST_F(DatabasePagesTest, TheItemListShowsFoundItemsAndTheirDescriptions) {
    const auto& entries = ui::itemListEntries();
    EXPECT_STREQ(entries[0].code, "SD00");
    EXPECT_EQ(entries[0].flag, 300);
    EXPECT_STREQ(entries[62].code, "GN00");
    EXPECT_EQ(entries[62].flag, 365);
    EXPECT_STREQ(entries[308].code, "IS36");
    EXPECT_STREQ(entries[309].code, "IS37");
    EXPECT_EQ(entries[309].flag, 648);
    EXPECT_EQ(entries[310].flag, -1);
    // The swords' table with SD01's description; the list reads it from the item rules.
    zimbrel::test::PrmItemRecordDesc sd01;
    sd01.description = "category 0 item 1";
    ASSERT_TRUE(zimbrel::test::itemTableInstall(itemTables(), zimbrel::test::itemTableDesc(0, {{}, sd01})));
    GameFlags::instance().set(301);
    auto* page = open<ui::ItemListPage>(2);
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(help(), "not found yet\n");
    EXPECT_EQ(sound.effects, std::vector<int32_t>{});
    rig.tick(kPadCross);
    EXPECT_EQ(sound.effects, std::vector<int32_t>{3});
    rig.tick(0, kPadRight);
    EXPECT_STREQ(help(), "category 0 item 1\n");
    EXPECT_EQ(page->icons[7]->colour, 0x407f7f7fu) << "column 1, row 0: found";
    EXPECT_EQ(page->icons[0]->colour, 0x402f2f2fu);
    statics().itemListTop = 16;
    statics().itemListRow = 6;
    rig.tick(0, kPadDown);
    EXPECT_EQ(statics().itemListTop, 16);
    rig.tick();
    EXPECT_EQ(page->icons[6]->colour >> 24, 0x40u) << "IS36";
    EXPECT_EQ(page->icons[2 * 7 + 6]->colour, 0u) << "the cells after the last item are empty";
}

TEST_F(DatabasePagesTest, TheCharacterListPagesThroughUnlockedCharacters) {
    auto* page = open<ui::CharacterListPage>(5);
    ASSERT_NE(page, nullptr);
    rig.tick(kPadRight);
    EXPECT_EQ(statics().characterListIndex, 0) << "nobody else is unlocked";
    rig.ticksN(11);  // the list fades in again after every change
    rig.tick(kPadLeft);
    EXPECT_EQ(statics().characterListIndex, 0);
    rig.ticksN(11);
    EXPECT_EQ(page->picture[0]->texture, 143);
    GameFlags::instance().set(3084);
    GameFlags::instance().set(3112);
    rig.tick(kPadR3);
    EXPECT_EQ(page->picture[0]->texture, 145);
    rig.tick(kPadR3);
    EXPECT_EQ(page->picture[0]->texture, 147);
    rig.tick(kPadR3);
    EXPECT_EQ(page->picture[0]->texture, 143);
    EXPECT_EQ(ui::characterTalkNumber(12, 7), 2654);
    EXPECT_EQ(ui::characterTalkNumber(13, 7), 2664);
    EXPECT_EQ(ui::characterListTable()[45].talkCount, 28);
    GameFlags::instance().set(3240 + 3 * 4);  // the first picture of character 45
    rig.tick(kPadLeft);
    EXPECT_EQ(statics().characterListIndex, 45);
    EXPECT_EQ(page->picture[0]->texture, 256 + 3 * 4);
    EXPECT_EQ(page->talkCount, 28);
    rig.ticksN(11);
    for (int i = 0; i < 40; ++i) rig.tick(0, kPadDown);
    EXPECT_EQ(page->talkTop, 20);
    EXPECT_EQ(page->talkRow, 7);
}

std::string talkPath(const char* name) { return std::string("DATA/TALK_EN/") + name + ".TLK"; }

TEST_F(DatabasePagesTest, TheCharacterListPlaysAvailableTalks) {
    // Talk number 2701 is entry 5 of a table of our own.
    constexpr int32_t entry = 5;
    talkEntrySource().name = [](int32_t e) { return e == entry ? "C20_V0701" : ""; };
    talkEntrySource().number = [](int32_t e) { return e == entry ? "2701" : ""; };
    talkWorld.files[talkPath("C20_V0701")] = zimbrel::test::writeTlkFile({"A talk.", {201}});
    talkWorld.voice = 4;  // the talk's voice plays until the page ends it
    open<ui::CharacterListPage>(5);
    rig.tick(kPadCross);
    EXPECT_EQ(sound.effects, std::vector<int32_t>{3});
    EXPECT_TRUE(talkWorld.calls.empty()) << "a talk not heard yet is refused";
    GameFlags::instance().set(2701);
    rig.tick(0, kPadDown);
    rig.tick(kPadCross);
    EXPECT_EQ(talkWorld.calls.front(), "read " + talkPath(talkEntryName(entry)));
    EXPECT_EQ(talkManager().entry, entry);
    EXPECT_TRUE(talkRunning());
    rig.tick(kPadCircle);
    EXPECT_FALSE(talkRunning()) << "back ends the talk first";
    EXPECT_STREQ(MenuRig::page()->title(), "CHARACTER LIST");
}

TEST_F(DatabasePagesTest, ACompleteVoiceRowUnlocksItsPicture) {
    for (int flag = 3267; flag <= 3279; ++flag) GameFlags::instance().set(flag);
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
    rig.tick(0, kPadLeft);
    EXPECT_TRUE(sound.effects.empty());
    for (int i = 0; i < 13; ++i) rig.tick(0, kPadRight);
    EXPECT_EQ(statics().voiceListColumn, 13);
    EXPECT_EQ(TextBoxes::instance().isActive(0), false) << "the picture column shows no number";
    rig.tick(kPadCross);
    EXPECT_EQ(page->pictureRow, 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(page->picture[static_cast<size_t>(i)]->texture, 71 + i);
    EXPECT_EQ(ScreenFade::instance().framesLeft, 30) << "the menu behind darkens";
    ScreenFade::instance().reset();  // the common tick runs the fade, not the menus
    rig.ticksN(11);
    rig.tick(kPadCircle);
    EXPECT_EQ(page->pictureRow, -1);
    EXPECT_FALSE(TextureBank::instance().isLoaded(71));
    statics().voiceListTop = 11;
    statics().voiceListRow = 6;
    statics().voiceListColumn = 12;
    ScreenFade::instance().reset();
    rig.ticksN(11);
    rig.tick(0, kPadDown);
    EXPECT_EQ(statics().voiceListTop, 11);
    TextBoxes::instance().clear(0);
    rig.tick();
    EXPECT_NE(std::string(help()).find("234"), std::string::npos) << help();
}

}  // namespace
}  // namespace zimbrel::game
