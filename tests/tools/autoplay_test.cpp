/*
 * Drives the autoplay bot through its public calls and checks four results: the presses and stick
 * in padLog(), the fields of autoplayState(), the queued screenshot names and the lines written to
 * stderr. Option tests feed command words through parse(); the others set up messages, floors,
 * scenes or characters, move the tick counter by hand and call autoplayTick() or
 * autoplayFloorChanged(). Bot and game state are process-wide, so the fixture resets them around
 * each test, and some table tests reset again per row. Each stderr capture has to be fetched
 * before the next one starts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "autoplay_support.h"
#include "game/items/inventory.h"
#include "game/shell/four_cc.h"
#include "game/shell/scene_manager.h"
#include "game/talk/talk_manager.h"
#include "game/ui2d/system_message.h"
#include "game/world/game_runtime.h"
#include "game/world/game_scene.h"
#include "option_values.h"
#include "test_support.h"

namespace zimbrel::tools::test {
namespace {

// The refusals of the bot's options.
std::vector<std::string> parse(std::vector<std::string> words) {
    // The program name takes slot 0, as in a real argv. It goes in before the pointers are
    // collected, because inserting later would move the strings and leave argv dangling.
    words.insert(words.begin(), "zimbrel");
    std::vector<char*> argv;
    // The pointers refer into words, so words must stay unchanged until autoplayParseArgs returns.
    // No null entry ends the array; argc alone bounds it.
    for (std::string& w : words) argv.push_back(w.data());
    OptionReader reader;
    autoplayParseArgs(static_cast<int>(argv.size()), argv.data(), reader);
    // Each call has its own reader, so the result holds the refusals of these words only.
    return reader.messages();
}

// An open system message of the kind, ready for input, with the highlighted choice.
void openMessage(int32_t kind, int32_t choice) {
    // The message and its frame are separate singletons, and both are filled in here: the message
    // holds kind, highlight and input delay, the frame says it is built with no opening steps
    // left. A later call replaces the earlier message.
    game::SystemMessage& m = game::SystemMessage::instance();
    m.isOpen = 1;
    m.kind = kind;
    m.m_choice = choice;
    m.inputDelay = 0;
    game::MessageFrame::instance().built = true;
    game::MessageFrame::instance().openStepsLeft = 0;
}

using AutoplayBot = AutoplayTest;

// Fields a row does not name must show the start values: save every 5 floors, phase 0, stall limit
// 30000. Out-of-range numbers for two options are clamped, not refused: save-every 0 becomes 1,
// phase 9 becomes 4 and phase -3 becomes 0. Order does not matter, and the stray word x is passed
// over without a message.
TEST_F(AutoplayBot, OptionsAreReadWithTheirLimits) {
    struct Case {
        std::vector<std::string> args;
        bool enabled;
        int64_t start;
        int32_t saveEvery, phase;
        int64_t stall;
        bool keepHp, story;
        std::string shots;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {{"--autoplay", "40"},                              true,  40, 5, 0, 30000, false, false, ""},
        {{"--autoplay-save-every", "0", "--autoplay", "1"}, true,  1,  1, 0, 30000, false, false, ""},
        {{"--autoplay-save-every", "7"},                    false, 0,  7, 0, 30000, false, false, ""},
        {{"--autoplay-phase", "9"},                         false, 0,  5, 4, 30000, false, false, ""},
        {{"--autoplay-phase", "-3", "--autoplay-story"},    false, 0,  5, 0, 30000, false, true,  ""},
        {{"--autoplay-max-stall", "500", "--autoplay-keep-hp-now"}, false, 0, 5, 0, 500, true, false, ""},
        {{"--autoplay-shots", "shots", "x"},                false, 0,  5, 0, 30000, false, false, "shots"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The rows share one bot state, so without this reset a value set by one row would show up
        // as a wrong start value in the next.
        autoplayReset();
        testing::internal::CaptureStderr();
        EXPECT_TRUE(parse(c.args).empty());
        // Options are read before the log opens: the start line waits for it.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        // A second capture separates the start line from the reading, which had to stay silent.
        testing::internal::CaptureStderr();
        autoplayLogStart();
        const std::string log = testing::internal::GetCapturedStderr();
        const AutoplayState& s = autoplayState();
        SCOPED_TRACE(c.args[0]);
        EXPECT_EQ(s.enabled, c.enabled);
        EXPECT_EQ(s.startTick, c.start);
        EXPECT_EQ(s.saveEvery, c.saveEvery);
        EXPECT_EQ(s.phase, c.phase);
        EXPECT_EQ(s.maxStall, c.stall);
        EXPECT_EQ(s.keepHp, c.keepHp);
        EXPECT_EQ(s.story, c.story);
        EXPECT_EQ(s.shotDir, c.shots);
        // The comparison works both ways: the start line must appear when --autoplay was given and
        // must be absent when it was not.
        EXPECT_EQ(log.find("autoplay t=0 enabled from tick") != std::string::npos, c.enabled) << log;
    }
}

// A value that is no whole number, a screenshot folder that cannot be one and a
// value missing at the end are refused, and the option keeps its start value.
TEST_F(AutoplayBot, BadOptionValuesAreRefusedByName) {
    zimbrel::test::TempDir dir;
    // A regular file gives a path that exists but is no folder, which is the case the
    // --autoplay-shots row needs.
    zimbrel::test::writeFile(dir / "file", "x");
    const std::string file = (dir / "file").string();
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Values are refused for different reasons: 40x and 1e9 start with digits but are not whole
    // numbers throughout, while -1 is a whole number outside the range. In the last row
    // --autoplay-phase takes its value properly and only the --autoplay at the end lacks one.
    const Case cases[] = {
        {{"--autoplay", "40x"}, "--autoplay: 40x is not a whole number"},
        {{"--autoplay", "-1"}, "--autoplay: -1 is out of range (0 to 2147483647)"},
        {{"--autoplay-max-stall", "1e9"}, "--autoplay-max-stall: 1e9 is not a whole number"},
        {{"--autoplay-phase", "two"}, "--autoplay-phase: two is not a whole number"},
        {{"--autoplay-shots", file}, "--autoplay-shots: " + file + " is not a folder"},
        {{"--autoplay-shots", ""}, "--autoplay-shots: an empty value is not a folder name"},
        {{"--autoplay-phase", "1", "--autoplay"}, "--autoplay needs N"},
    };
    for (const Case& c : cases) {
        autoplayReset();
        testing::internal::CaptureStderr();
        // Comparing the whole list also proves that one bad value yields exactly one message.
        EXPECT_EQ(parse(c.args), std::vector<std::string>{c.message});
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(autoplayState().enabled) << c.message;
        EXPECT_TRUE(autoplayState().shotDir.empty()) << c.message;
        // 30000 is the start value, so the refused 1e9 left no partly read number such as 1
        // behind.
        EXPECT_EQ(autoplayState().maxStall, 30000) << c.message;
    }
}

// The shots' folder is made apart from reading, so that a run refused for any value,
// or turned away by the folder's lock, leaves no folder behind; it is made only when
// the bot plays, itself and never its parents; one that cannot be made is refused then.
TEST_F(AutoplayBot, TheShotFolderIsMadeApartFromReadingAndOnlyForTheBot) {
    zimbrel::test::TempDir dir;
    const std::string made = (dir / "shots").string();
    autoplayReset();
    EXPECT_TRUE(parse({"--autoplay-shots", made}).empty());
    // This one reader serves all three autoplayMakeShotFolder calls of the test, so its messages
    // add up. The count of 1 at the end therefore also shows that the two successful calls
    // reported nothing.
    OptionReader reader;
    // Without the bot there is nothing to make, and that counts as success, not as a refusal.
    EXPECT_TRUE(autoplayMakeShotFolder(reader));
    EXPECT_FALSE(std::filesystem::exists(made)) << "no bot, no folder";

    autoplayReset();
    // Start tick 0 still turns the bot on: it is giving --autoplay that enables it, not a start
    // tick above zero.
    EXPECT_TRUE(parse({"--autoplay", "0", "--autoplay-shots", made}).empty());
    EXPECT_FALSE(std::filesystem::exists(made));
    EXPECT_TRUE(autoplayMakeShotFolder(reader));
    EXPECT_TRUE(std::filesystem::is_directory(made));

    const std::string missingParent = (dir / "none" / "shots").string();
    autoplayReset();
    // The missing parent is already noticed while reading, so this refusal comes without a call to
    // autoplayMakeShotFolder.
    EXPECT_EQ(parse({"--autoplay", "0", "--autoplay-shots", missingParent}),
              std::vector<std::string>{"--autoplay-shots: " + missingParent + " is not in an existing folder"});

    // A parent taken away between the reading and the making.
    std::filesystem::create_directory(dir / "gone");
    const std::string orphan = (dir / "gone" / "shots").string();
    autoplayReset();
    EXPECT_TRUE(parse({"--autoplay", "0", "--autoplay-shots", orphan}).empty());
    // The parent existed during parsing, so the path was accepted; removing it now makes the later
    // step fail by itself.
    std::filesystem::remove(dir / "gone");
    EXPECT_FALSE(autoplayMakeShotFolder(reader));
    ASSERT_EQ(reader.messages().size(), 1u);
    // rfind with position 0 tests for a prefix. Whatever follows the last colon is left unchecked.
    EXPECT_EQ(reader.messages()[0].rfind("--autoplay-shots: " + orphan + " cannot be made a folder: ", 0), 0u)
        << reader.messages()[0];
    EXPECT_FALSE(std::filesystem::exists(dir / "gone"));
}

// A name is built from the folder, the tick in six digits, the floor and the tag: tick 123 on
// floor 105 gives t000123_f105_arrive.png. Names come out in the order they were queued, and an
// empty queue gives a null pointer. Without a folder the request is dropped rather than kept for
// later.
TEST_F(AutoplayBot, ScreenshotNamesAreQueuedOnlyWithAFolder) {
    autoplayQueueShot("arrive");
    EXPECT_EQ(autoplayPopShotName(), nullptr);
    autoplayState().shotDir = "out";
    autoplayState().floor = 105;
    setTick(123);
    testing::internal::CaptureStderr();
    autoplayQueueShot("arrive");
    autoplayQueueShot("final");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("autoplay t=123 shot out/t000123_f105_arrive.png\n"), std::string::npos) << log;
    EXPECT_STREQ(autoplayPopShotName(), "out/t000123_f105_arrive.png");
    EXPECT_STREQ(autoplayPopShotName(), "out/t000123_f105_final.png");
    EXPECT_EQ(autoplayPopShotName(), nullptr);
    // A folder whose name alone is longer than 255 bytes keeps the whole shot name.
    autoplayState().shotDir = std::string(300, 'd');
    autoplayQueueShot("arrive");
    // One side is a std::string, so this compares the characters, not the pointers. It would fail
    // if the name were cut to a fixed-size buffer.
    EXPECT_EQ(autoplayPopShotName(), std::string(300, 'd') + "/t000123_f105_arrive.png");
}

// Each row gives the highlighted choice and the one press expected on that tick. If the highlight
// is already on the wanted choice the bot presses cross, otherwise it moves toward it: message 58
// with a save due wants 4, so highlight 3 gives down; once answer4 is set it wants 3, so highlight
// 4 gives up. When dead, the choice after 4 is 5 instead, also in story mode.
TEST_F(AutoplayBot, MessagesGetTheirWantedChoice) {
    struct Case {
        const char* what;
        int32_t kind, phase;
        uint8_t saveDue, answer4, answer5;
        bool story;
        int32_t highlighted;
        uint32_t press;
    };
    // clang-format off
    const Case cases[] = {
        {"yes on 18",                 18, kPhaseRun1, 0, 0, 0, false, 1, kBotCross},
        {"move right toward yes",     18, kPhaseRun1, 0, 0, 0, false, 2, kBotRight},
        {"right toward yes on 35",    35, kPhaseRun1, 0, 0, 0, false, 2, kBotRight},
        {"no on 53",                  53, kPhaseRun1, 0, 0, 0, false, 2, kBotCross},
        {"57 without answer 5",       57, kPhaseRun1, 0, 0, 0, false, 1, kBotRight},
        {"57 after answer 5",         57, kPhaseRun1, 0, 0, 1, false, 1, kBotCross},
        {"58 save due: down to 4",    58, kPhaseRun1, 1, 0, 0, false, 3, kBotDown},
        {"58 saved: up to 3",         58, kPhaseRun1, 1, 1, 0, false, 4, kBotUp},
        {"58 dead: 4",                58, kPhaseDead, 0, 0, 0, false, 4, kBotCross},
        {"58 dead after 4: 5",        58, kPhaseDead, 0, 1, 0, false, 4, kBotDown},
        {"59 story: 4",               59, kPhaseHub,  0, 0, 0, true,  4, kBotCross},
        {"59 story after 4: 3",       59, kPhaseHub,  0, 1, 0, true,  4, kBotUp},
        {"59 dead in story after 4: 5", 59, kPhaseDead, 0, 1, 0, true, 4, kBotDown},
        {"66 down to 18",             66, kPhaseRun1, 0, 0, 0, false, 3, kBotDown},
        {"0x13 is left alone",        0x13, kPhaseRun1, 0, 0, 0, false, 1, 0},
        {"0x26 is left alone",        0x26, kPhaseRun1, 0, 0, 0, false, 1, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        autoplayReset();
        // Both resets come before the fields are set, since they would otherwise wipe the row's
        // own phase, flags and message.
        game::gameSessionReset();
        AutoplayState& s = autoplayState();
        s.enabled = true;
        s.phase = c.phase;
        s.saveDue = c.saveDue;
        s.answer4 = c.answer4;
        s.answer5 = c.answer5;
        s.story = c.story;
        openMessage(c.kind, c.highlighted);
        // Clearing the log makes 0 mean that nothing was pressed, which is what the two rows left
        // alone expect.
        padLog() = PadLog{};
        setTick(100);
        testing::internal::CaptureStderr();
        autoplayTick();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(padLog().lastButtons, c.press) << c.what;
    }
}

// Once per message, and only for the messages of the list.
TEST_F(AutoplayBot, AMessageOfTheShotListIsShotOnce) {
    AutoplayState& s = autoplayState();
    s.enabled = true;
    s.shotDir = "out";
    testing::internal::CaptureStderr();
    // 0x13 stands for a message that is not on the list and 0x27 for one that is. Each stays open
    // for three ticks, so a shot per tick would show up as three names.
    for (int32_t kind : {0x13, 0x27}) {
        openMessage(kind, 1);
        for (uint64_t tick = 100; tick < 103; ++tick) {
            setTick(tick);
            autoplayTick();
        }
    }
    testing::internal::GetCapturedStderr();
    std::vector<std::string> shots;
    while (const char* name = autoplayPopShotName()) {
        // The queue may also hold shots taken for other reasons; only names with the _msg tag
        // count here.
        if (std::string(name).find("_msg") != std::string::npos) shots.push_back(name);
    }
    // The single name carries tick 100, the first on which the message was seen. Floor -1 is
    // padded to three characters including its sign, hence f-01.
    EXPECT_EQ(shots, std::vector<std::string>{"out/t000100_f-01_msg27.png"});
}

// Fifty ticks at one answer per ten ticks make five answers: three times cross, then circle for
// the remaining two. Kind 39 is the 0x27 of the log line.
TEST_F(AutoplayBot, AMessageOutsideTheTableIsConfirmedThreeTimesThenCancelledOneAnswerInTenTicks) {
    AutoplayState& s = autoplayState();
    s.enabled = true;
    openMessage(39, 1);
    testing::internal::CaptureStderr();
    for (uint64_t tick = 100; tick < 150; ++tick) {
        setTick(tick);
        autoplayTick();
    }
    const std::string log = testing::internal::GetCapturedStderr();
    const std::vector<uint32_t> expected = {kBotCross, kBotCross, kBotCross, kBotCircle, kBotCircle};
    // The full list of presses is compared, so an extra press between the answers would fail the
    // test as well as a wrong button.
    EXPECT_EQ(padLog().buttons, expected);
    EXPECT_EQ(s.saveConfirmSeen, 1);
    EXPECT_NE(log.find("autoplay t=100 message 0x27 opened (highlight 1) phase RUN1 floor -1"), std::string::npos);
    EXPECT_EQ(log.find(" shot "), std::string::npos);  // no folder: no shot line
}

// Message 58 is asked twice. The first time choice 4 is taken, which sets answer4; the second time
// choice 3 is taken, which closes the cycle by clearing both saveDue and answer4. The highlight is
// already on the wanted choice each time, so one tick is enough.
TEST_F(AutoplayBot, ChoosingAnAnswerOfTheSaveQuestionsSetsTheAnswerFlags) {
    AutoplayState& s = autoplayState();
    s.enabled = true;
    s.saveDue = 1;
    // Starts at 1 so that the later check for 0 proves that choosing 4 clears it.
    s.saveConfirmSeen = 1;
    openMessage(58, 4);
    setTick(10);
    testing::internal::CaptureStderr();
    autoplayTick();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("message 0x3a choose 4"), std::string::npos);
    EXPECT_EQ(s.answer4, 1);
    EXPECT_EQ(s.saveConfirmSeen, 0);
    openMessage(58, 3);  // saved: the next question answers 3
    // Ten ticks after the first answer, which respects the bot's spacing of one answer in ten
    // ticks.
    setTick(20);
    testing::internal::CaptureStderr();
    autoplayTick();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.saveDue, 0);
    EXPECT_EQ(s.answer4, 0);
}

// The calls form one long walk, and each result depends on the floor and counters left by the call
// before, so steps cannot be reordered or dropped. Flags the bot raises are lowered by hand
// between steps to show that the next call raises them anew.
TEST_F(AutoplayBot, FloorChangesKeepTheRunsBooks) {
    AutoplayState& s = autoplayState();
    s.shotDir = "out";
    testing::internal::CaptureStderr();
    autoplayFloorChanged(101);  // the first floor of 101 or more in RUN1 asks for a save at once
    EXPECT_EQ(s.saveDue, 1);
    EXPECT_EQ(s.deepest, 101);
    s.saveDue = 0;
    // Together with the cleared saveDue this plays the part of a finished save on floor 101. From
    // here the count decides: floors 102 to 105 bring it to 4 with no save due, and floor 106
    // reaches the start value of 5.
    s.saves = 1;
    for (int32_t floor = 102; floor <= 105; ++floor) autoplayFloorChanged(floor);
    EXPECT_EQ(s.floorsSinceSave, 4);
    EXPECT_EQ(s.saveDue, 0);
    autoplayFloorChanged(106);
    EXPECT_EQ(s.saveDue, 1);
    autoplayFloorChanged(99);  // the angel floor counts as 141
    EXPECT_EQ(s.deepest, 141);
    // Seven changes so far: 101 to 106 are six, and floor 99 is the seventh.
    EXPECT_EQ(s.floorsVisited, 7);
    EXPECT_FALSE(s.runEndPending);  // RUN1: no run end
    s.phase = kPhaseDescent;
    // The floor before this was 99, and leaving it for 100 in DESCENT is what ends the run.
    // Arriving at 100 from 101 further down does not.
    autoplayFloorChanged(100);
    EXPECT_TRUE(s.runEndPending);
    s.runEndPending = false;
    autoplayFloorChanged(95);
    EXPECT_TRUE(s.runEndPending);
    s.runEndPending = false;
    s.floorsSinceSave = 0;
    autoplayFloorChanged(100);
    autoplayFloorChanged(101);  // from floor 100 on every floor counts toward the save
    autoplayFloorChanged(100);
    // Three changes since the count was set to 0 leave it at 2, not 3.
    EXPECT_EQ(s.floorsSinceSave, 2);
    EXPECT_FALSE(s.runEndPending);  // DESCENT ends after the angel floor or on floor 95 only
    s.story = true;
    autoplayFloorChanged(95);
    EXPECT_FALSE(s.runEndPending);  // and not in story mode
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("ANGEL FLOOR LEFT -> floor 100 (run end after the angel)"), std::string::npos);
    EXPECT_NE(log.find("DUNGEON CLEARED -> floor 0x5f (new cycle)"), std::string::npos);
}

// A new floor starts clean: no ignored characters, blocked edges, targets or
// angel shot, the hub waypoints from the first and a fresh walk.
TEST_F(AutoplayBot, AFloorChangeForgetsTheOldFloorsTargetsAndWalk) {
    AutoplayState& s = autoplayState();
    game::Chr& player = addPlayer(0, 0);
    game::Chr& foe = addChr(game::Chr::Enemy, "E01A", 100, 0);
    // From here on every field gets a value different from its clean one, so that a reset missing
    // from the floor change cannot go unnoticed.
    s.ignored[foe.id] = 5000;
    navGrid().blocked.insert(navEdgeKey(0, 1));
    s.combatTarget = game::ChrHandle(&foe);
    // Any live character will do for the handle; the player is used only to have something that
    // resolves before the change.
    s.itemTarget = game::ChrHandle(&player);
    s.angelLastShot = 40;
    s.hubWaypoint = 2;
    s.bestDistance = 10;
    s.noProgress = 7;
    s.sideStepTicks = 5;
    s.pauseTicks = 3;
    testing::internal::CaptureStderr();
    autoplayFloorChanged(106);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(s.ignored.empty());
    EXPECT_TRUE(navGrid().blocked.empty());
    EXPECT_EQ(s.combatTarget.get(), nullptr);
    EXPECT_EQ(s.itemTarget.get(), nullptr);
    EXPECT_EQ(s.angelLastShot, -1);
    EXPECT_EQ(s.hubWaypoint, 0);
    EXPECT_EQ(s.bestDistance, kNoDistance);
    EXPECT_EQ(s.noProgress, 0);
    EXPECT_EQ(s.sideStepTicks, 0);
    EXPECT_EQ(s.pauseTicks, 0);
}

// On floor 92 in story mode the bot walks straight at an IS01 lying there,
// saying so every 300 ticks; other floors below 99 and other modes do nothing.
TEST_F(AutoplayBot, Floor92InStoryModeWalksToIs01) {
    // clang-format off
    const struct { int32_t floor; bool story; bool walks; } rows[] = {
        {92, true, true}, {92, false, false}, {93, true, false},
    };
    // clang-format on
    for (const auto& r : rows) {
        // Runs the fixture's own end and start by hand, so each row begins with no characters, no
        // recorded stick and a fresh bot. The framework calls them only once per test.
        TearDown();
        SetUp();
        AutoplayState& s = autoplayState();
        s.enabled = true;
        s.story = r.story;
        game::gameRuntime().currentFloor = r.floor;
        game::gameRuntime().sceneActive = 1;
        addPlayer(0, 0);
        game::ItemInstance is01;
        is01.code = game::fourCc("IS01");
        addChr(game::Chr::Item, "IT00", 0, 500).itemLink = &is01;
        // The 300-tick rhythm counts from one more than the counter, so 299 is the tick on which
        // the line is due.
        setTick(299);  // t = 300
        testing::internal::CaptureStderr();
        autoplayTick();
        const std::string log = testing::internal::GetCapturedStderr();
        const std::string what = "floor " + std::to_string(r.floor) + " story " + std::to_string(r.story);
        // The item lies toward +z, which is the camera's back axis, so walking to it means the
        // stick pulled fully back, 255. Untouched, stickY stays at -1.
        EXPECT_EQ(padLog().stickY == 255, r.walks) << what;
        EXPECT_EQ(log.find("0x5c: walking to IS01 (0 500)") != std::string::npos, r.walks) << what << log;
        // The item instance is a local of this loop pass while the characters live on until the
        // next reset, so the links are cut before they would dangle.
        for (game::Chr* c : game::characterList().live) c->itemLink = nullptr;
    }
}

// Trace of the run: the floor is noticed at tick 10, the arrival shot follows 45 ticks later at
// 55, and the stall comes at 111, the first tick more than 100 after the change. The final shot
// and the closing line follow at 113.
TEST_F(AutoplayBot, OneArrivalShotPerFloorAndAStallEndsTheRun) {
    AutoplayState& s = autoplayState();
    s.enabled = true;
    s.shotDir = "out";
    s.maxStall = 100;
    game::gameRuntime().currentFloor = 105;
    game::gameRuntime().sceneActive = 1;
    testing::internal::CaptureStderr();
    // The bound of 200 only keeps the loop from running forever if the bot never finishes;
    // normally autoplayFinished() ends it.
    for (uint64_t tick = 10; tick < 200 && !autoplayFinished(); ++tick) {
        setTick(tick);
        autoplayTick();
    }
    const std::string log = testing::internal::GetCapturedStderr();
    std::vector<std::string> shots;
    while (const char* name = autoplayPopShotName()) shots.emplace_back(name);
    const std::vector<std::string> expected = {"out/t000055_f105_arrive.png", "out/t000111_f105_stall.png",
                                               "out/t000113_f105_final.png"};
    EXPECT_EQ(shots, expected);
    EXPECT_NE(log.find("autoplay t=10 FLOOR -1 -> 105 (phase RUN1, level -1)"), std::string::npos) << log;
    EXPECT_NE(log.find("autoplay t=111 STALL: floor 105 unchanged for 100 ticks"), std::string::npos) << log;
    EXPECT_NE(log.find("autoplay t=113 FINISHED: phase RUN1 deepest floor 105 floors visited 1 deaths 0 saves 0 "
                       "item uses 0 angel shots 0"),
              std::string::npos)
        << log;
    EXPECT_TRUE(autoplayFinished());
}

// Start is pressed every 40 ticks, counted from one more than the tick counter, so ticks 39 and 79
// are the ones that press. The loop stops right after the second.
TEST_F(AutoplayBot, TheTitleIsContinuedFromAfterADeath) {
    AutoplayState& s = autoplayState();
    s.enabled = true;
    s.phase = kPhaseDead;
    game::SceneManager::instance().currentId = game::sceneIdPack("Title...");
    testing::internal::CaptureStderr();
    for (uint64_t tick = 0; tick < 80; ++tick) {
        setTick(tick);
        autoplayTick();
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.phase, kPhaseContinue);
    EXPECT_NE(log.find("phase CONTINUE"), std::string::npos);
    EXPECT_EQ(padLog().buttons, (std::vector<uint32_t>{kBotStart, kBotStart}));  // t = 40 and 80
}

TEST_F(AutoplayBot, KeepHpFillsHpAndMarksTheStatusBit) {
    AutoplayState& s = autoplayState();
    s.enabled = true;
    s.keepHp = true;
    game::gameRuntime().sceneActive = 1;
    game::Chr& player = addPlayer(0, 0);
    player.status.hp = 3;
    testing::internal::CaptureStderr();
    autoplayTick();
    // A second tick is needed because the bit set on the first one would only then appear as a
    // change of the status mask.
    setTick(1);
    autoplayTick();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(player.status.hp, 100);
    EXPECT_NE(player.status.statusBits & 0x10000u, 0u);
    EXPECT_EQ(log.find("status mask"), std::string::npos);  // the bot's own bit never shows
    // In story mode the hub floors 91 and 92 are left alone.
    struct Floor {
        bool story;
        int32_t floor;
        bool kept;
    };
    for (const Floor& f :
         {Floor{true, 91, false}, Floor{true, 92, false}, Floor{true, 105, true}, Floor{false, 91, true}}) {
        s.story = f.story;
        game::gameRuntime().currentFloor = f.floor;
        // Lowered again for each row, since a row that fills HP would otherwise hide that the next
        // one does nothing.
        player.status.hp = 3;
        testing::internal::CaptureStderr();
        autoplayTick();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(player.status.hp, f.kept ? 100 : 3) << f.story << " " << f.floor;
    }
}

// A talk holds the bot; while the talk loads, cross is pressed every 30 ticks.
TEST_F(AutoplayBot, ATalkBeingLoadedGetsCrossEvery30Ticks) {
    AutoplayState& s = autoplayState();
    s.enabled = true;
    game::gameRuntime().sceneActive = 1;
    addPlayer(0, 0);
    game::talkManager().active = 1;
    game::talkManager().state = game::TalkManager::Loading;
    std::vector<uint64_t> pressed;
    testing::internal::CaptureStderr();
    for (uint64_t tick = 20; tick < 110; ++tick) {
        game::gameRuntime().sceneActive = tick >= 50 ? 1 : 0;  // outside the game scene nothing
        // Emptied on each tick, so that lastButtons tells whether this very tick pressed
        // something.
        padLog() = PadLog{};
        setTick(tick);
        autoplayTick();
        if (padLog().lastButtons != 0) {
            EXPECT_EQ(padLog().lastButtons, kBotCross);
            pressed.push_back(tick);
        }
    }
    testing::internal::GetCapturedStderr();
    // The scene is active for the 60 ticks from 50 to 109, which hold exactly two presses 30 ticks
    // apart. A third would mean that the bot also pressed while the scene was inactive.
    ASSERT_EQ(pressed.size(), 2u);
    EXPECT_EQ(pressed[1] - pressed[0], 30u);
}

}  // namespace
}  // namespace zimbrel::tools::test
