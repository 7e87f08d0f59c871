// The talk manager with its TLK file: starting by name and by number, the
// header, the text window in text box 3, the step-by-step commands, the end of
// a talk, the per-tick update with the common tick's talk step, and the failures
// (missing file, no world).
#include "game/talk/talk_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixtures/tlk_writer.h"
#include "game/floor/floor_info.h"
#include "game/shell/game_flags.h"
#include "game/shell/text_language.h"
#include "game/ui2d/text_boxes.h"
#include "game/ui2d/text_printer.h"
#include "talk_test_support.h"

namespace zimbrel::game {
namespace {

using test::FakeTalkWorld;
using test::TalkTest;
using zimbrel::test::TlkCommandDesc;
using zimbrel::test::TlkFileDesc;
using zimbrel::test::tlkHeaderCommands;
using zimbrel::test::tlkNameWords;
using zimbrel::test::TlkStreamDesc;
using zimbrel::test::writeTlkFile;

const TextBox& box3() { return TextBoxes::instance().boxes[3]; }
std::string box3Text() { return std::string(box3().text.data()); }

std::vector<int32_t> header(std::initializer_list<std::vector<int32_t>> parts) {
    std::vector<int32_t> words;
    for (const auto& p : parts) words.insert(words.end(), p.begin(), p.end());
    return words;
}

// Flag on (kind 8) at a phase.
TlkCommandDesc flagOn(int32_t phase, int32_t flag) { return {108, {phase, flag}}; }

class TalkFileTest : public TalkTest {
protected:
    void SetUp() override {
        TalkTest::SetUp();
        speaker = &world.add(Chr::Npc, "C03A", {0, 0, 0});
        world.add(Chr::Player, "C01A", {0, 0, 100});
        entries.put(80, "C03A", "C03_V100", {0, -1, -1, -1});
        entries.numbers[80] = "1234";
    }
    void file(const TlkFileDesc& desc) { world.files["DATA/TALK_EN/C03_V100.TLK"] = writeTlkFile(desc); }
    void start() { talk().startByName("C03_V100"); }

    Chr* speaker = nullptr;
};

TEST_F(TalkFileTest, StartByNameReadsTheHeaderAndOpensTheWindow) {
    file({"HELLO;WORLD %d;THIRD", header({{2, 3, 77, 4, 1, 7, 2, 8, 3, 9, 0, 201}})});
    world.setFlags = 12;
    start();
    const TalkManager& m = talk();
    EXPECT_EQ(m.active, 1);
    EXPECT_EQ(m.state, TalkManager::Talking);
    EXPECT_EQ(m.entry, 80);
    EXPECT_EQ(m.speaker, talkCode("C03A"));
    EXPECT_EQ(m.facingCharacter, talkCode("C03A"));
    EXPECT_EQ(m.voiceId, 77);
    EXPECT_EQ(m.textSpeed, 2);
    EXPECT_EQ(m.layout, 3);
    EXPECT_EQ(m.textNumber, 12);
    EXPECT_EQ(m.silent, 0);
    EXPECT_EQ(m.speakerNameIndex, 3);
    EXPECT_TRUE(m.talkBytes.empty());
    EXPECT_EQ(world.take(), (std::vector<std::string>{"read DATA/TALK_EN/C03_V100.TLK", "voice 77", "music 0.3 4"}));

    EXPECT_EQ(box3Text(), "WORLD 12");
    EXPECT_EQ(box3().x, 184);
    EXPECT_EQ(box3().y, 208);
    EXPECT_EQ(box3().width, 200);
    EXPECT_EQ(box3().height, 100);
    EXPECT_EQ(box3().revealStep, 2);
    EXPECT_FLOAT_EQ(box3().scale, 1.16f);
    EXPECT_FLOAT_EQ(box3().sizeY, 1.22f);
    EXPECT_EQ(box3().colour, 0xCCCCCCu);

    // The speaker's name label: 27 above layout 0's window, depth 3.5, alpha by the voice volume.
    talk().voiceVolume = 0.5f;
    talk().updateWindow();
    const TextPrinter& printer = TextPrinter::instance();
    EXPECT_EQ(printer.penY, 351.0f - 27.0f);
    EXPECT_EQ(printer.depth, 3.5f);
    EXPECT_EQ(printer.layer, 1);
    EXPECT_EQ(printer.scaleX, 9.28f);
    EXPECT_EQ(printer.scaleY, 10.98f);
    EXPECT_EQ(printer.colour, (32u << 24) + 0xCCCCCCu);

    // The same talk by its number; paused, the voice is held.
    world.paused = true;
    talkStartById(1234);
    EXPECT_EQ(talk().entry, 80);
    EXPECT_EQ(world.take("voice"), (std::vector<std::string>{"voice held 77"}));
    talkStartById(999);  // no entry has it: nothing happens
    EXPECT_EQ(talk().entry, 80);

    // The first entry of the table is found by its name too.
    entries.put(0, "C03A", "C03_V000", {0, -1, -1, -1});
    world.files["DATA/TALK_EN/C03_V000.TLK"] = writeTlkFile({"ZERO", header({{201}})});
    talk().startByName("C03_V000");
    EXPECT_EQ(talk().entry, 0);
    EXPECT_EQ(talk().state, TalkManager::Talking);

    // Speaker C18A's English text is set without proportional spacing and, in the game scene, unscaled.
    world.add(Chr::Npc, "C18A", {0, 0, 0});
    entries.put(81, "C18A", "C18_V001", {0, -1, -1, -1});
    world.files["DATA/TALK_EN/C18_V001.TLK"] =
        writeTlkFile({"HELLO;WORLD %d;THIRD", header({{2, 3, 77, 4, 1, 7, 2, 8, 3, 9, 0, 201}})});
    world.paused = false;
    talk().startByName("C18_V001");
    EXPECT_EQ(talk().entry, 81);
    EXPECT_EQ(box3().proportional, 0);
    EXPECT_FLOAT_EQ(box3().scale, 1.0f);
    EXPECT_FLOAT_EQ(box3().sizeY, 1.0f);
}

struct HeaderCase {
    const char* what;
    std::string text;
    std::vector<int32_t> words;
    bool gameScene;
    int32_t voice;
    int32_t layout;
    int32_t number;
    std::string shown;
};

TEST_F(TalkFileTest, HeaderWords) {
    world.storage = 2;  // with no capacity flag the capacity is 5
    // clang-format off
    const std::vector<HeaderCase> cases = {
        {"second begin mark stops", "A;B", {2, 3, 5, 2, 4, 1, 201},        true,  5,  0, -1, "A"},
        {"unknown word stops",      "A;B", {2, 3, 5, 55, 4, 1, 201},       true,  5,  0, -1, "A"},
        {"layout outside 0..11",    "A;B", {2, 3, 5, 8, 12, 201},          true,  5,  0, -1, "A"},
        {"layout 11",               "A;B", {2, 3, 5, 8, 11, 201},          true,  5,  11, -1, "A"},
        {"layout off the game",     "A;B", {2, 3, 5, 8, 4, 201},           false, 5,  0, -1, "A"},
        {"number: capacity - count", "%d", {2, 3, 5, 9, 1, 201},           true,  5,  0, 3, "3"},
        {"number mode missing",     "%d",  {2, 3, 5, 9},                   true,  5,  0, 3, "3"},
        {"number mode -1",          "%d",  {2, 3, 5, 9, -1, 201},          true,  5,  0, -1, "%d"},
        {"no end mark",             "A;B", {2, 3, 6, 4, 1},                true,  6,  0, -1, "B"},
        {"other conversions stay",  "%s %n %x", {3, 9, 201},               true,  9,  0, -1, "%s %n %x"},
    };
    // clang-format on
    for (const HeaderCase& c : cases) {
        world.gameScene = c.gameScene;
        file({c.text, c.words});
        talk().end();
        start();
        EXPECT_EQ(talk().voiceId, c.voice) << c.what;
        EXPECT_EQ(talk().layout, c.layout) << c.what;
        EXPECT_EQ(talk().textNumber, c.number) << c.what;
        EXPECT_EQ(box3Text(), c.shown) << c.what;
    }
}

TEST_F(TalkFileTest, AShortFileHasNoTextAndNoHeader) {
    world.files["DATA/TALK_EN/C03_V100.TLK"] = std::vector<uint8_t>(600, 'A');
    start();
    EXPECT_EQ(talk().state, TalkManager::Talking);
    EXPECT_EQ(talk().voiceId, 0);  // kept from the reset
    EXPECT_EQ(box3Text(), "");
    EXPECT_EQ(world.take("voice"), (std::vector<std::string>{"voice 0"}));
}

TEST_F(TalkFileTest, TheNamedTalkShowsTheFirstStoryName) {
    entries.put(81, "C24A", "C24_V073", {0, -1, -1, -1});
    world.files["DATA/TALK_EN/C24_V073.TLK"] = writeTlkFile({"NAME:%s.", {3, 4, 201}});
    talk().startByName("C24_V073");
    EXPECT_EQ(box3Text(), "NAME:\x81\x40.");
    GameFlags::instance().set(131 + 961);
    talk().startByName("C24_V073");
    EXPECT_EQ(box3Text(), "NAME:" + std::string(stringsGet(131)) + ".");
}

// The text window of each layout in each text language; a layout outside the
// table takes layout 0.
TEST(TalkTextPiece, WindowGeometryByLayoutAndLanguage) {
    // clang-format off
    const float english[12][4] = {
        {36, 351, 320, 120}, {184, 160, 200, 200}, {380, 280, 100, 360}, {184, 208, 200, 100},
        {193, 160, 200, 200}, {193, 208, 200, 100}, {193, 200, 200, 100}, {76, 200, 360, 100},
        {157, 200, 200, 100}, {148, 200, 200, 100}, {32, 96, 448, 256},   {32, 96, 448, 256},
    };
    // clang-format on
    for (int32_t layout = -1; layout <= 12; ++layout) {
        for (int32_t language : {0, 1}) {
            const float* row = english[layout >= 0 && layout < 12 ? layout : 0];
            const float y = layout == 2 && language == 1 ? 80.0f : row[1];  // Japanese layout 2 sits higher
            const TalkWindowRect r = talkWindowGeometry(layout, language);
            EXPECT_EQ(r.x, row[0]) << layout << " " << language;
            EXPECT_EQ(r.y, y) << layout << " " << language;
            EXPECT_EQ(r.width, row[2]) << layout << " " << language;
            EXPECT_EQ(r.height, row[3]) << layout << " " << language;
        }
    }
}

struct PieceCase {
    std::string text;
    int32_t piece;
    std::string expected;
};

TEST(TalkTextPiece, PiecesBetweenSemicolons) {
    // clang-format off
    const std::vector<PieceCase> cases = {
        {"A;B;C", 0, "A"}, {"A;B;C", 1, "B"}, {"A;B;C", 2, "C"}, {"A;B;C", 5, "C"},
        {";X;Y", 0, ";X"}, {";X;Y", 1, "Y"},  {"ONE", 0, "ONE"}, {"", 3, ""},
        {"AB;;C", 1, ";C"}, {"AB;;C", 2, ";C"},  // the ';' right after a separator is text
    };
    // clang-format on
    for (const PieceCase& c : cases) {
        std::array<char, TalkManager::kTextBytes> text{};
        std::memcpy(text.data(), c.text.data(), c.text.size());
        std::array<char, kTalkPieceBytes> out{};
        talkTextPiece(text.data(), c.piece, out.data());
        EXPECT_EQ(std::string(out.data()), c.expected) << c.text << " piece " << c.piece;
    }
    // A full block without separators is copied whole and stays terminated.
    std::array<char, TalkManager::kTextBytes> full;
    full.fill('x');
    std::array<char, kTalkPieceBytes> out{};
    talkTextPiece(full.data(), 0, out.data());
    EXPECT_EQ(std::string(out.data()).size(), TalkManager::kTextBytes);
    // A ';' separates up to byte 1022; in the last byte it is text.
    full[1022] = ';';
    full[1023] = 'y';
    talkTextPiece(full.data(), 0, out.data());
    EXPECT_EQ(std::string(out.data()), std::string(1022, 'x'));
    talkTextPiece(full.data(), 1, out.data());
    EXPECT_EQ(std::string(out.data()), "y");
    full[1022] = 'x';
    full[1023] = ';';
    talkTextPiece(full.data(), 0, out.data());
    EXPECT_EQ(std::string(out.data()), std::string(1023, 'x') + ";");

    // The speaker's index names its label; a code outside the 52 has none.
    EXPECT_EQ(talkSpeakerIndex(talkCode("C00A")), 0);
    EXPECT_EQ(talkSpeakerIndex(talkCode("C27A")), 51);
    EXPECT_EQ(talkSpeakerIndex(talkCode("C99A")), -1);
}

TEST_F(TalkFileTest, ASilentTalkRunsSixStepsAndEnds) {
    TlkStreamDesc stream;
    for (int32_t phase = 0; phase <= 6; ++phase) stream.commands.push_back(flagOn(phase, 3000 + phase));
    stream.commands.push_back(flagOn(-2, 3010));  // a silent talk ends in state 5: the early end's phase
    file({"SILENT", header({{2, 3, -1}, tlkHeaderCommands(stream), {201}})});
    start();
    EXPECT_EQ(talk().silent, 1);
    EXPECT_EQ(talk().speakerNameIndex, -1);
    EXPECT_EQ(box3Text(), "");  // a silent talk shows no window
    for (int tick = 0; tick < 6; ++tick) {
        ASSERT_EQ(talk().active, 1) << tick;
        talk().updateWindow();
    }
    EXPECT_EQ(talk().active, 0);
    const GameFlags& flags = GameFlags::instance();
    for (uint32_t f = 3000; f <= 3005; ++f) EXPECT_TRUE(flags.test(f)) << f;
    // The closing run takes the early end's phase and the commands of the step it ends on.
    EXPECT_TRUE(flags.test(3010));
    EXPECT_TRUE(flags.test(3006));
    EXPECT_EQ(world.take("stop voice"), std::vector<std::string>{});  // no voice to stop
    EXPECT_EQ(talk().step, -1);
    EXPECT_EQ(talk().entry, -1);
    EXPECT_EQ(talk().speakerNameIndex, -1);
    EXPECT_EQ(talk().textNumber, -1);
}

TEST_F(TalkFileTest, AVoicedTalkStepsWhileTheVoicePlaysAndClosesAfterIt) {
    TlkStreamDesc stream;
    stream.commands = {flagOn(0, 3000), flagOn(1, 3001), flagOn(-1, 3002), flagOn(-2, 3003)};
    file({"TALKING", header({{2, 3, 9}, tlkHeaderCommands(stream), {201}})});
    start();
    world.take();
    world.voice = 4;
    talk().updateWindow();
    EXPECT_EQ(talk().step, 1);
    talk().updateWindow();
    EXPECT_EQ(talk().step, 2);
    world.voice = 0;
    talk().updateWindow();
    EXPECT_EQ(talk().active, 0);
    EXPECT_EQ(talk().state, TalkManager::Idle);
    const GameFlags& flags = GameFlags::instance();
    EXPECT_TRUE(flags.test(3000) && flags.test(3001) && flags.test(3002));
    EXPECT_FALSE(flags.test(3003));
    EXPECT_EQ(world.take(), (std::vector<std::string>{"anim C03A 1 F01 0.2 1", "stop voice", "music 1 4"}));
    EXPECT_EQ(box3Text(), "");
    EXPECT_EQ(talk().voiceVolume, 1.0f);
}

TEST_F(TalkFileTest, EndingEarlyRunsStepZeroAndTheEarlyPhase) {
    TlkStreamDesc stream;
    stream.commands = {flagOn(0, 3000), flagOn(-1, 3002), flagOn(-2, 3003)};
    file({"TALKING", header({{2, 3, 9}, tlkHeaderCommands(stream), {201}})});
    start();
    talk().end();
    const GameFlags& flags = GameFlags::instance();
    EXPECT_TRUE(flags.test(3000));
    EXPECT_FALSE(flags.test(3002));
    EXPECT_TRUE(flags.test(3003));
    EXPECT_EQ(talk().followUpCountdown, -1);
}

TEST_F(TalkFileTest, OnlyThirtyTwoCommandsRunAndAKindZeroRecordStopsThem) {
    TlkStreamDesc stream;
    for (int32_t i = 0; i < 33; ++i) stream.commands.push_back({108, {0, 3100 + i}});
    file({"T", header({{3, -1}, tlkHeaderCommands(stream), {201}})});
    start();
    talk().updateWindow();
    const GameFlags& flags = GameFlags::instance();
    EXPECT_TRUE(flags.test(3100 + 31));
    EXPECT_FALSE(flags.test(3100 + 32));

    talk().commands[2].kind = 0;
    talk().step = 0;
    GameFlags::instance().clearAll();
    talk().runCommand(0);
    EXPECT_TRUE(flags.test(3100) && flags.test(3101));
    EXPECT_FALSE(flags.test(3102) || flags.test(3103));
}

TEST_F(TalkFileTest, CommandsActOnTheSpeakerAndTheWindow) {
    const auto idle = tlkNameWords("IDLE_01");
    const auto act = tlkNameWords("WAVE");
    const auto part = tlkNameWords("HEAD");
    const auto sched = tlkNameWords("C03_V100");
    TlkStreamDesc stream;
    // clang-format off
    stream.commands = {
        {101, {0, 17, 10, 20, 30}},                   // effect 17 at the speaker + (10, 20, 30)
        {104, {0, idle[0], idle[1], 15, 5}},           // body motion: start 0.5, rate 1.5
        {105, {0, act[0], act[1]}},                    // action
        {106, {0, part[0], part[1], 10, 20}},          // part motion 1
        {110, {0, 3, 1, 2, 3}},                        // slide 3 ticks by (1, 2, 3)
        {111, {1, 7}},                                 // layout 7 ...
        {102, {1, 1}},                                 // ... then piece 1 in it
        {112, {1, sched[0], sched[1], 0, 40}},         // scheduled talk in 40 ticks
        {113, {1, 5}},                                 // counter 5
        {109, {1, 3000}},                              // flag off
        {114, {1}},                                    // mute the speaker
        {115, {1}},                                    // no camera
        {103, {2}},                                    // clear the window
    };
    // clang-format on
    GameFlags::instance().set(3000);
    file({"FIRST;SECOND", header({{3, 9}, tlkHeaderCommands(stream), {201}})});
    start();
    world.take();
    world.voice = 4;
    talk().updateWindow();
    EXPECT_EQ(world.take(), (std::vector<std::string>{"effect 17 10 20 30 1", "anim C03A 0 IDLE_01 0.5 1.5",
                                                      "action C03A WAVE", "anim C03A 1 HEAD 2 1"}));
    EXPECT_EQ(talk().slideTicks, 3);
    EXPECT_EQ(talk().slideCharacter, talkCode("C03A"));
    talk().updateWindow();
    EXPECT_EQ(talk().layout, 7);
    EXPECT_EQ(box3Text(), "SECOND");
    EXPECT_EQ(box3().x, 76);
    EXPECT_EQ(std::string(talk().scheduledName.data()), "C03_V100");
    EXPECT_EQ(talk().scheduledCountdown, 40);
    EXPECT_FALSE(GameFlags::instance().test(3000));
    EXPECT_EQ(talk().mutedCharacter, talkCode("C03A"));
    EXPECT_EQ(talk().cameraAllowed, 0);
    talk().updateWindow();
    EXPECT_EQ(box3Text(), "");

    // The slide moves the speaker by its step each tick, then stops.
    talk().approachDelay = 20;
    talk().delayCountdown = 0;
    for (int i = 0; i < 6; ++i) talk().update();
    EXPECT_FLOAT_EQ(speaker->frame.position.x, 4.0f);
    EXPECT_FLOAT_EQ(speaker->frame.position.z, 12.0f);
    EXPECT_EQ(talk().slideStep, (alchemy::Vec3{}));
}

TEST_F(TalkFileTest, SpeakerCommandsNeedTheSpeakerAndTheGameScene) {
    TlkStreamDesc stream;
    stream.commands = {{101, {0, 17, 0, 0, 0}}, {108, {0, 3000}}, {115, {0}}};
    file({"T", header({{3, 9}, tlkHeaderCommands(stream), {201}})});
    world.gameScene = false;
    start();
    world.take();
    world.voice = 4;
    talk().updateWindow();
    EXPECT_FALSE(GameFlags::instance().test(3000));
    EXPECT_EQ(talk().cameraAllowed, 1);
    EXPECT_EQ(world.take("effect"), std::vector<std::string>{});

    world.gameScene = true;
    speaker->tag = talkCode("C04A");  // the speaker left
    start();
    world.take();
    talk().updateWindow();
    EXPECT_EQ(talk().speaker, 0u);
    EXPECT_TRUE(GameFlags::instance().test(3000));
    EXPECT_EQ(world.take("effect"), std::vector<std::string>{});
}

TEST_F(TalkFileTest, AMissingFileEndsTheTalkAtOnce) {
    testing::internal::CaptureStderr();
    start();
    EXPECT_EQ(talk().active, 0);
    EXPECT_EQ(talk().state, TalkManager::Idle);
    EXPECT_EQ(world.take("read").size(), 1u);

    // Started by a trigger: ended at once too, and the file is not asked for again.
    talk().startByIndex(80, 4, 0);
    EXPECT_EQ(talk().active, 0);
    EXPECT_EQ(talk().state, TalkManager::Idle);
    talk().startByIndex(80, 4, 0);
    EXPECT_EQ(world.take("read").size(), 1u);
    testing::internal::GetCapturedStderr();

    // A name no entry has keeps the talk active without entry and reads nothing.
    talk().startByName("NOPE");
    EXPECT_EQ(talk().active, 1);
    EXPECT_EQ(talk().entry, -1);
    EXPECT_EQ(talk().state, TalkManager::Idle);
    EXPECT_EQ(world.take("read").size(), 0u);
}

TEST_F(TalkFileTest, ATriggeredTalkLoadsAndStartsOnTheNextUpdate) {
    file({"LOADED", header({{3, 9, 201}})});
    world.voice = 4;
    talk().startByIndex(80, 4, 0);
    talk().delayCountdown = 0;  // triggers only start talks once the delay has run out
    EXPECT_EQ(talk().state, TalkManager::Loading);
    EXPECT_EQ(talk().speaker, talkCode("C03A"));
    talk().end();  // a talk still loading is not ended
    EXPECT_EQ(talk().active, 1);
    EXPECT_EQ(talk().state, TalkManager::Loading);
    talk().update();
    EXPECT_EQ(talk().state, TalkManager::Talking);
    EXPECT_EQ(box3Text(), "LOADED");
    EXPECT_TRUE(talk().talkBytes.empty());

    // Not talkable when it is loaded (an event runs): back to idle, still active.
    talk().end();
    talk().startByIndex(80, 4, 0);
    world.eventRunning = true;
    talk().update();
    EXPECT_EQ(talk().state, TalkManager::Idle);
    EXPECT_EQ(talk().active, 1);
}

TEST_F(TalkFileTest, MenusAndPauseHideTheWindowUntilTheNextUpdate) {
    file({"SHOWN", header({{3, 9, 201}})});
    start();
    world.voice = 4;
    world.menu = true;
    const int32_t step = talk().step;
    talk().update();
    EXPECT_EQ(box3().visible, 0);
    EXPECT_EQ(box3().hold, 1);
    EXPECT_EQ(talk().step, step);  // nothing else ran
    world.menu = false;
    talk().updateWindow();
    EXPECT_EQ(box3().visible, 1);
    EXPECT_EQ(box3().hold, 0);
}

TEST_F(TalkFileTest, AnUntalkableGameEndsTheTalkAndAFloorWithoutTalksResetsTheTriggers) {
    file({"SHOWN", header({{3, 9, 201}})});
    start();
    world.eventMode = 1;
    talk().scheduledCountdown = 30;
    talk().update();
    EXPECT_EQ(talk().active, 0);
    EXPECT_EQ(talk().scheduledCountdown, -1);
    talk().delayCountdown = 0;
    talk().update();
    EXPECT_EQ(talk().delayCountdown, 15) << "no talk while the game is not talkable: the delay starts again";

    world.eventMode = 0;
    world.flags = 0;
    talk().roomClass = 4;
    talk().update();
    EXPECT_EQ(talk().roomClass, -1);
    EXPECT_EQ(talk().delayCountdown, 15);
}

// The common tick's talk step: the update, then the floor information bytes
// the item menu and the status HUD read: the talk view offered (2), a talk
// loading (4), a silent talk (5). A talk holds the event player and the
// database pages only while it loads or talks.
TEST_F(TalkFileTest, TheStepUpdatesAndWritesTheFloorInformation) {
    FloorInfo& info = floorInfo();
    EXPECT_FALSE(talkRunning());
    talk().active = 1;
    talk().state = TalkManager::Loading;
    talk().silent = 1;
    info.stateBytes[2] = 1;
    talkStep();
    EXPECT_EQ(talk().delayCountdown, 14) << "the step runs the update";
    EXPECT_EQ(info.stateBytes[2], 0);
    EXPECT_EQ(info.stateBytes[4], 1);
    EXPECT_EQ(info.stateBytes[5], 1);
    EXPECT_TRUE(talkRunning());

    // A voiced talk whose speaker faces the player offers the talk view; an open
    // menu page holds the talk where it is.
    file({"SHOWN", header({{3, 9, 201}})});
    world.voice = 4;
    start();
    talk().speakerInView = 1;
    world.menu = true;
    talkStep();
    EXPECT_EQ(info.stateBytes[2], 1);
    EXPECT_EQ(info.stateBytes[4], 0);
    EXPECT_EQ(info.stateBytes[5], 0);
    EXPECT_TRUE(talkRunning());

    // A talk left active while idle holds nothing.
    talk().state = TalkManager::Idle;
    EXPECT_EQ(talk().active, 1);
    EXPECT_FALSE(talkRunning());
}

TEST(TalkEntries, NamesOutsideTheTableAreEmpty) {
    gameSessionReset();
    EXPECT_EQ(std::string(talkEntryName(-1)), "");
    EXPECT_EQ(std::string(talkEntryName(1590)), "");
    EXPECT_EQ(std::string(talkEntryName(0)), "C00A_V15B");
}

TEST(TalkWithoutWorld, OperationsLogOnceAndDoNothing) {
    gameSessionReset();
    setTalkWorld(nullptr);
    testing::internal::CaptureStderr();
    TalkManager& m = talkManager();
    m.startByName("C00A_V15B");
    m.update();
    m.startByIndex(0, 3, 0);
    EXPECT_EQ(m.active, 0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(test::countLines(log, "talk: no talk world is installed"), 1);
    gameSessionReset();
}

}  // namespace
}  // namespace zimbrel::game
