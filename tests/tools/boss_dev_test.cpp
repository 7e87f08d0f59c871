/*
 * Checks a developer tool for boss fights in two stages: how command-line arguments become
 * options, and what its per-tick function then does to a small test floor. The option tests
 * compare the parsed values or the refusal messages. The floor tests add characters, parse
 * options, run ticks, and compare the log lines with the changed characters and game flags.
 * Options and tick counter live in one state shared by the whole process, so tests reset it
 * between parses, and successive runs of ticks continue the same count until a reset or a floor
 * reload.
 */
#include "tools/boss_dev.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/chr/chr_runtime_hooks.h"
#include "game/floor/dungeon.h"
#include "game/floor/dungeon_harness.h"
#include "game/shell/four_cc.h"
#include "game/shell/game_flags.h"
#include "game/world/game_runtime.h"
#include "game/world/game_scene.h"
#include "game/world/point_triggers.h"
#include "option_values.h"
#include "tools/dev_tools_state.h"
#include "tools_test_support.h"

namespace zimbrel::test {
namespace {

using game::Chr;
using game::fourCc;

// Starts from a reset state, so one case cannot inherit another's options, and returns a copy that
// outlives the next reset. Without a list for the refusals, a refused argument fails the test; the
// message is only streamed on failure, so front() is not reached on an empty list.
tools::BossDevOptions parsed(std::vector<const char*> args, std::vector<std::string>* refused = nullptr) {
    tools::devToolsReset();
    args.insert(args.begin(), "zimbrel");
    OptionReader reader;
    tools::bossDevParseArgs(static_cast<int>(args.size()), args.data(), reader);
    if (refused != nullptr) *refused = reader.messages();
    EXPECT_TRUE(refused != nullptr || reader.ok()) << reader.messages().front();
    return tools::bossDevState().options;
}

// Flag numbers follow C notation: 0x3bc is 3*256 + 11*16 + 12 = 956, and 010 is octal for 8. The
// tick after a warp tag is optional, so an option name in its place ends the warp values and is
// still read as an option itself.
TEST(BossDevOptions, ReadEachOptionWithItsValues) {
    struct Case {
        const char* name;
        std::vector<const char*> args;
        // A lambda without captures converts to a plain function pointer, which lets each row
        // carry its own checks.
        void (*check)(const tools::BossDevOptions&);
    };
    using O = const tools::BossDevOptions&;
    // clang-format off
    const Case cases[] = {
        {"warp tag and tick", {"--warp-player-to", "E05A", "12"},
         [](O o) { EXPECT_EQ(o.warpTag, "E05A"); EXPECT_EQ(o.warpTick, 12); }},
        {"a tag followed by an option keeps T = 30", {"--warp-player-to", "E05A", "--boss-log", "5"},
         [](O o) { EXPECT_EQ(o.warpTick, 30); EXPECT_EQ(o.bossLog, 5); }},
        {"a tag as the last argument keeps T = 30", {"--warp-player-to", "E05A"},
         [](O o) { EXPECT_EQ(o.warpTag, "E05A"); EXPECT_EQ(o.warpTick, 30); }},
        {"hp-at with both", {"--boss-hp-at", "40", "25"},
         [](O o) { EXPECT_EQ(o.hpAt, 40); EXPECT_EQ(o.hpPercent, 25); }},
        {"flags in C notation, repeatable", {"--boss-flag", "0x3bc", "--boss-flag", "010", "--boss-flag", "7"},
         [](O o) { EXPECT_EQ(o.flags, (std::vector<uint32_t>{956, 8, 7})); }},
        {"keep HP, J030, offset", {"--player-keep-hp", "--fire-j030-at", "9", "--warp-offset", "-120.5"},
         [](O o) { EXPECT_TRUE(o.keepHp); EXPECT_EQ(o.j030At, 9); EXPECT_FLOAT_EQ(o.warpOffset, -120.5f); }},
        {"the offset alone activates nothing", {"--warp-offset", "50"},
         [](O o) { EXPECT_FALSE(o.anyActive()); }},
        {"the largest values", {"--warp-offset", "-1e6", "--boss-hp-at", "0", "100", "--boss-flag", "3999"},
         [](O o) {
             // Both limits are inclusive; 101 percent and flag 4000 are refused in the next test.
             EXPECT_FLOAT_EQ(o.warpOffset, -1e6f); EXPECT_EQ(o.hpPercent, 100); EXPECT_EQ(o.flags.back(), 3999u);
         }},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(parsed(c.args));
    }
    tools::devToolsReset();
}

// Every value is read whole, before the window opens: one the tool cannot use,
// and an option without its values, is refused by name and the option keeps its
// start value (a nan offset would put the player at nan).
TEST(BossDevOptions, BadValuesAndMissingValuesAreRefusedByName) {
    struct Case {
        std::vector<const char*> args;
        std::string message;
    };
    // A flag number is read as unsigned, so -1 is not a whole number there, while the signed tick
    // options read -3 and refuse it by range. In the row with two options the first is complete
    // and valid; only the second, which lacks its percentage, is refused.
    const Case cases[] = {
        {{"--warp-offset", "nan"}, "--warp-offset: nan is not a number"},
        {{"--warp-offset", "inf"}, "--warp-offset: inf is not a number"},
        {{"--warp-offset", "1e7"}, "--warp-offset: 1e7 is out of range (-1e+06 to 1e+06)"},
        {{"--warp-offset", "50cm"}, "--warp-offset: 50cm is not a number"},
        {{"--warp-player-to", "E05AB", "12"}, "--warp-player-to: E05AB is not a code of 4 characters"},
        {{"--warp-player-to", "E05A", "12x"}, "--warp-player-to: 12x is not a whole number"},
        {{"--boss-log", "-3"}, "--boss-log: -3 is out of range (0 to 2147483647)"},
        {{"--boss-kill-at", "ten"}, "--boss-kill-at: ten is not a whole number"},
        {{"--boss-kill-at", "99999999999"}, "--boss-kill-at: 99999999999 is out of range (0 to 2147483647)"},
        {{"--boss-hp-at", "40", "101"}, "--boss-hp-at: 101 is out of range (0 to 100)"},
        {{"--boss-hp-at", "40", "-1"}, "--boss-hp-at: -1 is out of range (0 to 100)"},
        {{"--fire-j030-at", "1.5"}, "--fire-j030-at: 1.5 is not a whole number"},
        {{"--boss-flag", "4000"}, "--boss-flag: 4000 is out of range (0 to 3999)"},
        {{"--boss-flag", "-1"}, "--boss-flag: -1 is not a whole number"},
        {{"--boss-flag", "--player-keep-hp"}, "--boss-flag: --player-keep-hp is not a whole number"},
        {{"--boss-kill-at", "3", "--boss-hp-at", "40"}, "--boss-hp-at needs T PCT"},
        {{"--boss-hp-at"}, "--boss-hp-at needs T PCT"},
        {{"--warp-player-to"}, "--warp-player-to needs TAG [T]"},
    };
    const tools::BossDevOptions defaults;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> refused;
        const tools::BossDevOptions o = parsed(c.args, &refused);
        // Comparing the whole list also demands exactly one message per row: the 12 after the bad
        // tag E05AB, for instance, must not cause a second one.
        EXPECT_EQ(refused, std::vector<std::string>{c.message});
        EXPECT_EQ(o.warpOffset, defaults.warpOffset);
        EXPECT_EQ(o.warpTick, defaults.warpTick);
        EXPECT_EQ(o.bossLog, defaults.bossLog);
        // T and PCT are taken together or not at all: with 40 and 101, the valid 40 is dropped
        // too.
        EXPECT_EQ(o.hpAt, defaults.hpAt);
        EXPECT_EQ(o.hpPercent, defaults.hpPercent);
        EXPECT_EQ(o.j030At, defaults.j030At);
        EXPECT_TRUE(o.flags.empty());
    }
    tools::devToolsReset();
}

// Short text is padded with spaces to four characters and longer text is cut after the fourth, so
// J0 packs like J0 with two spaces and E05AXYZ like E05A.
TEST(BossDevOptions, TagsPackLowByteFirstWithSpaces) {
    EXPECT_EQ(tools::tagFromString("E05A"), fourCc("E05A"));
    EXPECT_EQ(tools::tagFromString("J0"), fourCc("J0  "));
    EXPECT_EQ(tools::tagFromString(""), fourCc("    "));
    EXPECT_EQ(tools::tagFromString("E05AXYZ"), fourCc("E05A"));
}

// Floor with a player at 50 of 50 HP, a value distinct from the 999 that the keep-HP option
// writes. options() resets nothing itself, so a test that parses twice calls bossDevReset() in
// between.
class BossFloor : public ToolsFloor {
protected:
    BossFloor() { player->status.maxHp = player->status.hp = 50; }

    void options(std::vector<const char*> args) {
        args.insert(args.begin(), "zimbrel");
        OptionReader reader;
        tools::bossDevParseArgs(static_cast<int>(args.size()), args.data(), reader);
        // A failed ASSERT leaves only this helper; the calling test runs on with the failure
        // recorded.
        ASSERT_TRUE(reader.ok()) << reader.messages().front();
    }
    // Each call captures its own log, so the result holds only the lines of these n ticks. The
    // tool's counter is not restarted: ticks(2) followed by ticks(1) ends on t=3.
    std::vector<std::string> ticks(int n) {
        LogCapture log;
        for (int i = 0; i < n; ++i) tools::bossDevTick();
        return log.lines();
    }
};

TEST_F(BossFloor, WithoutOptionsTheTickDoesNothing) {
    EXPECT_TRUE(ticks(3).empty());
    EXPECT_EQ(tools::bossDevState().t, 0u);  // no option: the floor's ticks are not even counted
    // The item steal and death drop are the session's, not the tools'.
    EXPECT_TRUE(game::chrRuntimeHooks().steal);
    EXPECT_TRUE(game::chrRuntimeHooks().defeat);
}

TEST_F(BossFloor, WarpCutKillAndKeepHpAtTheirTicks) {
    Chr* target = add("E05A", Chr::Enemy);
    target->frame.position = {1000.0f, 50.0f, 2000.0f};
    target->frame.forward = {0.0f, 0.0f, 1.0f};
    target->status.maxHp = target->status.hp = 90;
    // A second enemy that is not the warp target shows that the HP cut reaches more than the
    // tagged one.
    Chr* other = add("E06A", Chr::Enemy);
    other->status.maxHp = other->status.hp = 7;
    // The orders fall on ticks 2, 3 and 4, so each step below sees one of them alone.
    options({"--warp-player-to", "E05A", "2", "--warp-offset", "100", "--boss-hp-at", "3", "0", "--boss-kill-at", "4",
             "--player-keep-hp"});

    std::vector<std::string> lines = ticks(2);
    EXPECT_EQ(lines, std::vector<std::string>{"boss dev: player placed on E05A at t=2"});
    EXPECT_FLOAT_EQ(player->frame.position.x, 1000.0f);
    EXPECT_FLOAT_EQ(player->frame.position.y, 50.0f);
    // The place is the target's position plus its forward direction times the offset: 2000 + 1 *
    // 100 = 2100.
    EXPECT_FLOAT_EQ(player->frame.position.z, 2100.0f);
    // The previous position moves along with the current one, so the jump leaves no distance
    // between the two.
    EXPECT_FLOAT_EQ(player->previousPosition.z, 2100.0f);
    EXPECT_FLOAT_EQ(player->frame.forward.z, -1.0f);  // facing back at the target
    // The right axis has to turn with forward: for forward (x, z) it is (z, -x), so (0, -1) gives
    // (-1, 0).
    EXPECT_FLOAT_EQ(player->frame.right.x, -1.0f);
    EXPECT_EQ(player->status.hp, 999);
    EXPECT_EQ(player->status.maxHp, 999);

    // Zero percent of 90 or of 7 is 0, but the cut stops at 1; bringing enemies to 0 is left to
    // the kill order one tick later.
    lines = ticks(1);
    EXPECT_EQ(lines, std::vector<std::string>{"boss dev: enemies HP 0% at t=3"});
    EXPECT_EQ(target->status.hp, 1);  // never below 1
    EXPECT_EQ(other->status.hp, 1);

    lines = ticks(1);
    EXPECT_EQ(lines, std::vector<std::string>{"boss dev: enemies HP 0 at t=4"});
    EXPECT_EQ(target->status.hp, 0);

    // The floor entered again, its Dungeon at the same address: the counter restarts and
    // the player is placed again.
    reloadFloor();
    // Without the restart these would be ticks 5 and 6, and the line could not say t=2.
    lines = ticks(2);
    EXPECT_EQ(lines, std::vector<std::string>{"boss dev: player placed on E05A at t=2"});
}

TEST_F(BossFloor, AMissingWarpTargetIsNamedOnceAtItsTick) {
    options({"--warp-player-to", "E09A", "2"});
    // The target is absent on ticks 2 to 5, yet one line is written. The order stays open, which
    // is why tick 6 can still carry it out.
    EXPECT_EQ(ticks(5), std::vector<std::string>{"boss dev: no entity E09A"});
    Chr* late = add("E09A", Chr::Enemy);
    late->frame.position = {10.0f, 0.0f, 20.0f};
    std::vector<Chr*>& live = game::characterList().live;
    // The last entry moves to the front and the others shift by one, so a search that skipped the
    // first entry would fail here.
    std::rotate(live.begin(), live.end() - 1, live.end());  // first in the live list
    EXPECT_EQ(ticks(1), std::vector<std::string>{"boss dev: player placed on E09A at t=6"});
    EXPECT_FLOAT_EQ(player->frame.position.x, 10.0f);
}

// At namespace scope, so the hook's lambda can write it without a capture. -1 means that no floor
// was requested.
int32_t reenteredFloor = -1;

TEST_F(BossFloor, FlagsAreSetOnceOnTheSecondTickAndTheFloorReentered) {
    reenteredFloor = -1;
    // Both floor hooks are replaced: the tool is told it is on floor 105, and its request to enter
    // a floor is only recorded.
    game::pointTriggerHooks().currentFloor = [] { return 105; };
    game::pointTriggerHooks().gotoFloor = [](int32_t floor) { reenteredFloor = floor; };
    // With an interval of 1000 no status line falls into these few ticks; the flag word is written
    // on change and does not wait for the interval.
    options({"--boss-flag", "0x3bc", "--boss-flag", "30", "--boss-log", "1000"});

    std::vector<std::string> lines = ticks(2);
    EXPECT_EQ(lines, std::vector<std::string>{"boss dev: flags set, re-entering floor 105"});
    EXPECT_TRUE(game::GameFlags::instance().test(956));
    EXPECT_EQ(reenteredFloor, 105);

    // The next tick writes the flag word (bits 0 and 11); then nothing until it changes.
    lines = ticks(2);
    // Flags 0x3bc to 0x3c5 take bits 0 to 9, then 0x19, 0x1e and 5 take bits 10, 11 and 12. Flag
    // 956 gives 0x1 and flag 30 gives 0x800, together 801.
    EXPECT_EQ(lines, std::vector<std::string>{"boss-log t=3 flags(3bc..3c5,19,1e,5)=801"});
    game::GameFlags::instance().clear(956);
    reloadFloor();
    lines = ticks(2);  // the flags are set once per run, not again on the re-entered floor
    // With 956 cleared only flag 30 is left, hence 800. If the tool set its flags again, 956 would
    // be back and the word 801.
    EXPECT_EQ(lines, std::vector<std::string>{"boss-log t=1 flags(3bc..3c5,19,1e,5)=800"});
    EXPECT_FALSE(game::GameFlags::instance().test(956));
    game::GameFlags::instance().set(964);  // bit 8
    game::GameFlags::instance().set(5);    // bit 12, the last
    // Bit 8 is 0x100, bit 11 still 0x800 and bit 12 0x1000, together 1900.
    EXPECT_EQ(ticks(1), std::vector<std::string>{"boss-log t=3 flags(3bc..3c5,19,1e,5)=1900"});
}

// Bit i of the flag word is flag i of the logged list, each alone.
TEST_F(BossFloor, EachLoggedFlagHasItsBit) {
    const uint32_t logged[] = {956, 957, 958, 959, 960, 961, 962, 963, 964, 965, 25, 30, 5};
    for (uint32_t flag : logged) game::GameFlags::instance().clear(flag);
    game::GameFlags::instance().set(0);  // not one of them
    options({"--boss-log", "1000"});
    // Each round moves the single set flag one place along the list, so the word differs from the
    // round before and every tick writes one line. For i = 10, flag 25, the word is 400.
    for (size_t i = 0; i < std::size(logged); ++i) {
        for (uint32_t flag : logged) game::GameFlags::instance().clear(flag);
        game::GameFlags::instance().set(logged[i]);
        const std::vector<std::string> lines = ticks(1);
        char word[32];
        std::snprintf(word, sizeof word, "%x", 1u << i);
        ASSERT_EQ(lines.size(), 1u) << logged[i];
        EXPECT_NE(lines[0].find(std::string("flags(3bc..3c5,19,1e,5)=") + word), std::string::npos)
            << logged[i] << ": " << lines[0];
    }
    game::GameFlags::instance().clear(0);
}

TEST_F(BossFloor, StatusLinesEveryNTicks) {
    player->frame.position = {1.0f, 2.0f, 3.0f};
    Chr* enemy = add("E05A", Chr::Enemy);
    enemy->status.maxHp = 90;
    enemy->status.hp = 80;
    enemy->ai.flags = 0x7;
    enemy->frame.position = {4.0f, 5.0f, 6.0f};
    Chr* pillar = add("O42N", Chr::WorldObject);
    pillar->frame.position.y = 12.5f;
    add("O42A", Chr::WorldObject);
    options({"--boss-log", "2"});
    EXPECT_TRUE(ticks(1).empty());
    const std::vector<std::string> lines = ticks(1);
    // Four characters are on the floor besides none of the others, but O42A gets no line. The
    // pillar O42N comes before the enemy although it was added later.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "boss-log t=2 player hp=50/50 pos=(1,2,3) act=- stages=0");
    EXPECT_EQ(lines[1], "boss-log t=2 O42N y=12.5");
    EXPECT_EQ(lines[2],
              "boss-log t=2 E05A hp=80/90 act=- FLAG=1 MODE=3 aiflags=00000007 pos=(4,5,6) sm=0/0/0/0 task=00000000");
}

// The J030 shot comes once, at its tick, and only while there is a player.
TEST_F(BossFloor, TheJ030ShotComesOnceAtItsTickWithAPlayer) {
    options({"--fire-j030-at", "2"});
    EXPECT_TRUE(ticks(1).empty());
    EXPECT_EQ(ticks(1), std::vector<std::string>{"boss dev: J030 fired at t=2"});
    EXPECT_TRUE(ticks(2).empty());
    // The counter already stands past tick 2 and the shot is spent, so the second half needs a
    // fresh state.
    tools::bossDevReset();
    options({"--fire-j030-at", "2"});
    Chr* const kept = game::characterList().player;
    game::characterList().player = nullptr;
    // Tick 2 passes within these three without a shot or a message.
    EXPECT_TRUE(ticks(3).empty());
    game::characterList().player = kept;
}

// Keeping the HP up does not bring a dead player back.
TEST_F(BossFloor, KeepHpHoldsOnlyALivingPlayer) {
    options({"--player-keep-hp"});
    player->status.hp = 0;
    ticks(1);
    EXPECT_EQ(player->status.hp, 0);
    // One HP is the smallest living value, so this pins the limit between left alone and raised to
    // 999.
    player->status.hp = 1;
    ticks(1);
    EXPECT_EQ(player->status.hp, 999);
}

// Each option runs the tool by itself, a boss log of every tick too.
TEST_F(BossFloor, EachOptionAloneRunsTheTool) {
    struct Row {
        std::vector<const char*> args;
        std::vector<std::string> lines;  // of the first tick
    };
    // The order of the rows matters. The log row expects a maximum of 50, which --player-keep-hp
    // raises to 999, and nothing in the loop clears flag 30, so the row that sets it comes last.
    // An empty list means that the first tick logs nothing.
    const Row rows[] = {
        {{"--boss-log", "1"}, {"boss-log t=1 player hp=3/50 pos=(0,0,0) act=- stages=0"}},
        {{"--boss-kill-at", "1"}, {"boss dev: enemies HP 0 at t=1"}},
        {{"--boss-hp-at", "1", "50"}, {"boss dev: enemies HP 50% at t=1"}},
        {{"--player-keep-hp"}, {}},
        {{"--fire-j030-at", "1"}, {"boss dev: J030 fired at t=1"}},
        {{"--boss-flag", "30"}, {}},
    };
    for (const Row& r : rows) {
        tools::bossDevReset();
        player->status.hp = 3;
        options(r.args);
        EXPECT_EQ(ticks(1), r.lines) << r.args[0];
        // Flags are set on the second tick, so the check of flag 30 needs this one.
        ticks(1);
        // HP was put back to 3 for this row, so only the keep-HP option may have changed it.
        EXPECT_EQ(player->status.hp, std::string(r.args[0]) == "--player-keep-hp" ? 999 : 3) << r.args[0];
        EXPECT_EQ(game::GameFlags::instance().test(30), std::string(r.args[0]) == "--boss-flag") << r.args[0];
    }
}

}  // namespace
}  // namespace zimbrel::test
