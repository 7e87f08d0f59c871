/*
 * Drives the talk batch, the talk trace and the text measure of the dev tools and compares their
 * log lines exactly or by their heads. The batch and trace tests swap the tools' port for a fake
 * talk whose view the test edits between ticks, so a case is a series of edits with ticks run in
 * between. One test installs the game's own port instead and fills the talk manager and a fake
 * talk world by hand. Port, talk world, strings and text printer are shared by the whole process,
 * so whatever a test changes there it puts back before the next one runs.
 */
#include "tools/talk_tools.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixtures/fake_talk_world.h"
#include "game/events/event_mode.h"
#include "game/shell/frame_state.h"
#include "game/talk/talk_manager.h"
#include "game/talk/talk_world.h"
#include "game/ui2d/text_boxes.h"
#include "game/ui2d/text_printer.h"
#include "game/ui2d/ui2d_test_support.h"
#include "tools/dev_tools.h"
#include "tools_test_support.h"

namespace zimbrel::test {
namespace {

// A talk manager as the tools see it: startByName starts the named entry,
// a test ends or replaces it.
struct FakeTalk {
    tools::TalkView view;
    std::vector<std::string> calls;
};
// At namespace scope, so that the port's lambdas, which capture nothing, and the test bodies work
// on the same talk.
FakeTalk fake;

// Each test starts with a fresh fake talk behind the port, and the destructor empties the port
// again. In the port, view copies the fake's state and returns true, which tells the tools that a
// talk system exists; start and end change that state and record the call, so a test can check the
// order of calls.
class TalkTools : public ToolsFloor {
protected:
    TalkTools() {
        fake = FakeTalk{};
        tools::talkToolsPort() = tools::TalkToolsPort{[](tools::TalkView& v) {
                                                          v = fake.view;
                                                          return true;
                                                      },
                                                      [](const std::string& name) {
                                                          fake.calls.push_back("start " + name);
                                                          fake.view.active = 1;
                                                          // Any index of 0 or more would do as the running
                                                          // entry; a test that wants another one overwrites
                                                          // it.
                                                          fake.view.entry = 7;
                                                          fake.view.entryName = name;
                                                      },
                                                      [] {
                                                          fake.calls.push_back("end");
                                                          fake.view.active = 0;
                                                      }};
        // The batch fills vt up to this maximum, and the first batch test reads 100 back.
        player->status.maxVt = 100;
    }
    ~TalkTools() override { tools::talkToolsPort() = {}; }

    // Batch ticks up to and including `last`.
    std::vector<std::string> batchUntil(uint64_t last) {
        // The capture lives for one call, so the result holds just the lines of the ticks run
        // here. The loop goes on from the member tick and leaves it at last + 1: after
        // batchUntil(130) the next call begins at 131, and no tick runs twice or is skipped.
        LogCapture log;
        for (; tick <= last; ++tick) {
            game::FrameState::instance().tickCounter = tick;
            tools::talkBatchTick(names);
        }
        return log.lines();
    }

    std::vector<std::string> names{"T0001", "T0002", "T0003"};
    uint64_t tick = 100;
};

// Walks the three entries through the three ways to end: by itself, replaced by another talk, and
// timed out. The first start comes 30 ticks after the first tick (100 to 130), each later one 10
// ticks after the end before it.
TEST_F(TalkTools, TheBatchPlaysEachEntryAndSaysHowItEnded) {
    EXPECT_EQ(batchUntil(130), std::vector<std::string>{"talk batch start T0001 t=130"});
    EXPECT_EQ(player->status.vt, 100);  // topped up every tick
    EXPECT_TRUE(batchUntil(160).empty());
    // The talk ends by itself after tick 160, so the batch sees it at 161: 161 - 130 = 31 ticks,
    // and the next start is due at 171.
    fake.view.active = 0;
    EXPECT_EQ(batchUntil(171),
              (std::vector<std::string>{"talk batch end T0001 ticks=31 result=ended", "talk batch start T0002 t=171"}));
    EXPECT_TRUE(batchUntil(180).empty());
    // Name and index change together, so this case does not tell which of them the batch compares.
    // Tick 181 is the first to see it, 10 ticks after the start at 171.
    fake.view.entryName = "T0999";  // a trigger's talk took over
    fake.view.entry = 0;            // the table's first entry
    EXPECT_EQ(batchUntil(191), (std::vector<std::string>{"talk batch end T0002 ticks=10 result=REPLACED",
                                                         "talk batch start T0003 t=191"}));
    // An entry may run for 2400 ticks without a word; the tick after that is the timeout. The done
    // line takes the usual gap of 10 ticks more.
    EXPECT_TRUE(batchUntil(191 + 2400).empty());
    EXPECT_EQ(batchUntil(191 + 2401 + 10),
              (std::vector<std::string>{"talk batch end T0003 ticks=2401 result=TIMEOUT", "talk batch done"}));
    // The port's end is called for the replaced and the timed-out entry, not for T0001, which was
    // already over.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"start T0001", "start T0002", "end", "start T0003", "end"}));
    EXPECT_TRUE(batchUntil(3000).empty());
}

// The wait is counted from the tick the start was due, not from the start of the event: due at 130
// and free at 201 gives 71 ticks.
TEST_F(TalkTools, AnEventBetweenEntriesHoldsTheBatchBack) {
    game::eventState().running = 1;
    EXPECT_EQ(batchUntil(200), std::vector<std::string>{"talk batch waiting for event t=130"});
    game::eventState().running = 0;
    EXPECT_EQ(batchUntil(201),
              (std::vector<std::string>{"talk batch event over after 71 ticks", "talk batch start T0001 t=201"}));
    // An event that never ends lets the batch go on after 6000 ticks.
    fake.view.active = 0;
    // Tick 202 logs the end of T0001, and that line is dropped here. The next start is then due at
    // 212, and the event has to be running by then to hold it back.
    batchUntil(202);
    game::eventState().running = 1;
    const std::vector<std::string> lines = batchUntil(212 + 6000);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"talk batch waiting for event t=212", "talk batch event over after 6000 ticks",
                                        "talk batch start T0002 t=6212"}));
}

// The first tick logs state, name and layout even though they hold their defaults; after that a
// line appears only for what changed. The box is set up beforehand, but its empty text logs
// nothing until tick 12.
TEST_F(TalkTools, TheTraceLogsChangesOfStateNameLayoutAndText) {
    game::TextBox& box = game::TextBoxes::instance().boxes[3];
    box.x = 40;
    box.y = 300;
    box.width = 400;
    box.height = 80;
    box.scale = 1.0f;
    box.sizeY = 1.0f;
    box.colour = 0x80808080u;
    auto trace = [](uint64_t t) {
        LogCapture log;
        game::FrameState::instance().tickCounter = t;
        tools::talkTraceTick();
        return log.lines();
    };
    EXPECT_EQ(trace(10),
              (std::vector<std::string>{
                  "talk trace t=10 state=0 active=0 idx=-1 file= cat=-1 spk= frame=-1 noVoice=0 voice=0 vs=0",
                  "talk trace t=10 name=-1 \"\"", "talk trace t=10 layout=0"}));
    EXPECT_TRUE(trace(11).empty());

    fake.view.state = 2;
    fake.view.active = 1;
    fake.view.entry = 4;
    fake.view.entryName = "T0004";
    fake.view.speaker = game::fourCc("C10A");
    fake.view.nameIndex = 3;
    fake.view.name = "Kid";
    std::strcpy(box.text.data(), "Hello\nthere");
    const std::vector<std::string> lines = trace(12);
    // State, gates, name and text. The layout is still 0, so it has no line.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0],
              "talk trace t=12 state=2 active=1 idx=4 file=T0004 cat=-1 spk=C10A frame=-1 noVoice=0 voice=0 vs=0");
    EXPECT_EQ(lines[1].rfind("talk gates t=12 item=0 menu=0 paused=0 msg=0 floor&1=0 event=0 ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "talk trace t=12 name=3 \"Kid\"");
    EXPECT_EQ(lines[3].rfind("talk text t=12 frame=-1 rect=(40 300 400 80) style=0 speed=0 scale=(1.00 1.00) prop=0 "
                             "col=808080 lines=2 ",
                             0),
              0u)
        << lines[3];
    // 330.6 is printed rounded to 331, and the newline shows as a bar, which keeps the log entry
    // on one line.
    EXPECT_NE(lines[3].find(" reach=331 text=Hello|there"), std::string::npos) << lines[3];  // 2 x 15.3 + 300

    // A change of the voice status alone gets a short line of its own instead of the full state
    // line.
    fake.view.voiceStatus = 2;
    box.text.fill(0);
    EXPECT_EQ(trace(13), (std::vector<std::string>{"talk trace t=13 voiceStatus 0 -> 2 frame=-1",
                                                   "talk text t=13 frame=-1 cleared"}));
    // The gates were last logged at 12, so 12 + 60 = 72 is the next time.
    EXPECT_EQ(trace(72).size(), 1u);  // the gates every 60 ticks while the talk runs
}

// The game's port: the trace reads the real talk manager and the gates of its talk world.
TEST(TalkToolsGame, TheTraceReadsTheTalkManagerAndTheGatesOfItsWorld) {
    tools::talkToolsInstallGame();
    game::setTalkWorld(nullptr);
    tools::TalkView unseen;
    EXPECT_FALSE(tools::talkToolsPort().view(unseen)) << "no talk world, nothing to trace";
    // Speaker names are looked up from string 365 on: index 0 gives 365, "Hero", and index 2 gives
    // 367, "Kid".
    game::test::installStrings({{365, "Hero"}, {367, "Kid"}});
    const game::TalkEntrySource savedSource = game::talkEntrySource();
    game::talkEntrySource().name = [](int32_t e) { return e == 0 ? "T0000" : ""; };
    game::test::FakeTalkWorld world;
    world.itemMenu = true;
    world.menu = false;
    world.paused = true;
    world.systemMessage = true;
    // Bit 0 is the one the gate line shows, so 3 appears as floor&1=1.
    world.flags = 3;
    world.eventRunning = true;
    world.eventMode = 2;
    world.run = 0x1234;
    world.voice = 2;
    world.add(game::Chr::Player, "PL00", {0.0f, 0.0f, 0.0f}).status.hp = 77;
    game::setTalkWorld(&world);
    game::TalkManager& m = game::talkManager();
    m.state = game::TalkManager::Talking;
    m.active = 1;
    // No entry: the trace prints idx=-1 and an empty file name.
    m.entry = -1;
    m.triggerKind = 3;
    m.speaker = game::fourCc("C10A");
    m.step = 4;
    m.silent = 1;
    m.voiceId = 42;
    m.speakerNameIndex = 2;
    m.layout = 1;
    m.delayCountdown = 9;
    m.triggersEnabled = 0;
    m.voiceVolume = 0.5f;
    m.speakerInView = 1;
    std::vector<std::string> lines;
    const auto trace = [&lines](uint64_t t) {
        game::FrameState::instance().tickCounter = t;
        LogCapture log;
        tools::talkTraceTick();
        lines = log.lines();
    };
    trace(600);
    // Finds a line by its head, so the order and number of the other lines do not matter. If none
    // matches, the returned text names the missing head in the failure message.
    const auto starting = [&lines](const std::string& head) {
        for (const std::string& line : lines)
            if (line.rfind(head, 0) == 0) return line;
        return std::string("none starts with: " + head);
    };
    EXPECT_EQ(starting("talk trace t=600 state="),
              "talk trace t=600 state=5 active=1 idx=-1 file= cat=3 spk=C10A frame=4 noVoice=1 voice=42 vs=2");
    const std::string gates = starting("talk gates t=600 ");
    EXPECT_EQ(gates.rfind("talk gates t=600 item=1 menu=0 paused=1 msg=1 floor&1=1 event=1 mode=2 cooldown=9 "
                          "enabled=0 player=1 hp=77 ctl=00001234 frame=4 volume=0.50 ",
                          0),
              0u)
        << gates;
    EXPECT_NE(gates.find(" facing=1"), std::string::npos) << gates;
    EXPECT_EQ(starting("talk trace t=600 name="), "talk trace t=600 name=2 \"Kid\"");
    EXPECT_EQ(starting("talk trace t=600 layout="), "talk trace t=600 layout=1");

    // Every gate the other way, and the first entry and the first name.
    world.itemMenu = false;
    world.menu = true;
    world.paused = false;
    world.systemMessage = false;
    world.eventRunning = false;
    m.entry = 0;
    m.speakerNameIndex = 0;
    // 60 ticks after the first trace, so the gates are due again.
    trace(660);
    EXPECT_EQ(starting("talk trace t=660 state="),
              "talk trace t=660 state=5 active=1 idx=0 file=T0000 cat=3 spk=C10A frame=4 noVoice=1 voice=42 vs=2");
    EXPECT_EQ(
        starting("talk gates t=660 ").rfind("talk gates t=660 item=0 menu=1 paused=0 msg=0 floor&1=1 event=0 ", 0), 0u)
        << starting("talk gates t=660 ");
    EXPECT_EQ(starting("talk trace t=660 name="), "talk trace t=660 name=0 \"Hero\"");

    // The fake world keeps its player in a separate pointer, which has to go along with the list.
    world.chrs.clear();
    world.playerChr = nullptr;
    tools::TalkView v;
    ASSERT_TRUE(tools::talkToolsPort().view(v));
    EXPECT_EQ(v.hasPlayer, 0);
    EXPECT_EQ(v.playerHp, -1) << "no player, no HP";
    tools::talkToolsPort().end();
    EXPECT_EQ(m.active, 0) << "the port ends the manager's talk";

    // Manager, entry source, talk world, port and strings outlive the test, so each is put back by
    // hand.
    m.reset();
    game::talkEntrySource() = savedSource;
    game::setTalkWorld(nullptr);
    tools::talkToolsPort() = {};
    game::test::installStrings({});
}

// The wrap width is the box's width in drawing style 0 and its height in style 1; a line
// wider than it breaks before every second byte. reach adds the lines' height (2 x 9 x 0.85
// at scale 1) to the box's y in style 0 and to its x in style 1.
TEST(TalkText, TheMeasureWrapsAtTheBoxsWidthOrHeightByItsStyle) {
    game::TextBox box;
    box.x = 40;
    box.y = 300;
    box.width = 1000;
    box.height = 1;
    box.scale = 1.0f;
    box.sizeY = 1.0f;
    std::strcpy(box.text.data(), "AAAAAAAA");
    const tools::TalkTextMetrics flat = tools::talkTextMeasure(box);
    EXPECT_EQ(flat.lines, 1);
    EXPECT_FLOAT_EQ(flat.reach, 15.3f + 300.0f);
    box.layout = 1;
    const tools::TalkTextMetrics upright = tools::talkTextMeasure(box);
    // The eight bytes fall into lines of 1, 2, 2, 2 and 1, since even a single "A" is wider than a
    // wrap of 1.
    EXPECT_EQ(upright.lines, 5);  // breaks before the 2nd, 4th, 6th and 8th byte
    EXPECT_FLOAT_EQ(upright.reach, 5 * 15.3f + 40.0f);
    EXPECT_GT(upright.widest, 0.0f);
    EXPECT_LT(upright.widest, flat.widest);
    // A line exactly as wide as the wrap does not break: "A" fits, "AAA" breaks.
    game::TextPrinter& printer = game::TextPrinter::instance();
    // The printer is shared, so its settings are saved before "A" is measured and put back before
    // the box is. The width must be taken at the scale the box is measured with, or the wrap would
    // not equal one "A" exactly.
    const float savedX = printer.scaleX, savedY = printer.scaleY;
    const int savedProportional = printer.proportional;
    printer.scaleX = 8.0f;
    printer.scaleY = 9.0f;
    printer.proportional = 0;
    box.height = printer.measure("%s\n", "A");
    printer.scaleX = savedX;
    printer.scaleY = savedY;
    printer.proportional = savedProportional;
    // "A" just fits, so the first break comes before the 4th byte: lines of 3, 2, 2 and 1.
    EXPECT_EQ(tools::talkTextMeasure(box).lines, 4);
    // A newline after the second byte keeps the line whole: "AA", then "A".
    box.height = 1;
    std::strcpy(box.text.data(), "AA\nA");
    EXPECT_EQ(tools::talkTextMeasure(box).lines, 2);
    std::strcpy(box.text.data(), "AA\n");  // the newline the text's last byte, the end an empty line
    EXPECT_EQ(tools::talkTextMeasure(box).lines, 2);
}

TEST(TalkText, NewlinesBecomeBarsForTheLog) {
    // Each newline gives its own bar, so an empty line stays visible as two in a row.
    EXPECT_EQ(tools::talkTextForLog("a\nb\n\nc"), "a|b||c");
    EXPECT_EQ(tools::talkTextForLog(""), "");
}

// With no talk system behind the port, the trace complains once and not on each tick, while the
// named talk still waits for the 30th tick.
TEST_F(ToolsFloor, TalkOptionsWithoutTheTalkSystemSayItOnce) {
    std::vector<std::string> args{"zimbrel", "--talk-name", "T0001", "--talk-trace", "x"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    tools::devToolsParseArgs(static_cast<int>(argv.size()), argv.data());
    std::vector<std::string> before;
    {
        // The inner block closes this capture before the next one opens, so the 30th tick's line
        // is checked apart from the first 29.
        LogCapture log;
        for (int i = 0; i < 29; ++i) tools::devToolsTick();
        before = log.lines();
    }
    EXPECT_EQ(before, std::vector<std::string>{"talk dev: talk is not available (talk trace)"});
    LogCapture log;
    tools::devToolsTick();  // the 30th tick
    EXPECT_EQ(log.lines(), std::vector<std::string>{"talk dev: playing T0001"});
}

}  // namespace
}  // namespace zimbrel::test
