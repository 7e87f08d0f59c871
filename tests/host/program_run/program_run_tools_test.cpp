// The test tools in runs of the program on the synthetic install: the boss
// switches and the trace, map and walking tools write their lines.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "program_run_support.h"

namespace zimbrel::program_run {
namespace {

std::vector<std::string> linesStarting(const std::string& output, const std::string& prefix) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < output.size()) {
        std::size_t end = output.find('\n', at);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(at, end - at);
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
        at = end + 1;
    }
    return out;
}

TEST(ProgramRunTools, BossSwitchesAndTracesWriteTheirLinesOnTheSyntheticFloor) {
    GameFolder game(Install::Synthetic);
    RunResult run = game.run({"--floor",
                              "101",
                              "--shot",
                              "b.png",
                              "41",
                              "--aspect",
                              "16",
                              "16",
                              "--warp-player-to",
                              "E01A",
                              "3",
                              "--warp-offset",
                              "120",
                              "--boss-hp-at",
                              "5",
                              "50",
                              "--boss-kill-at",
                              "30",
                              "--boss-log",
                              "10",
                              "--trace-pos",
                              "20",
                              "--trace-flag",
                              "0x19",
                              "--goto",
                              "-5000",
                              "-5000",
                              "21"},
                             {}, {}, 120);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* line : {"boss dev: player placed on E01A at t=3\n", "boss dev: enemies HP 50% at t=5\n",
                             "boss dev: enemies HP 0 at t=30\n",
                             "boss-log t=10 player hp=", "boss-log t=10 E01A hp=", "trace map cells x "})
        EXPECT_EQ(countOf(run.output, line), 1) << line << "\n" << run.output;
    EXPECT_EQ(countOf(run.output, "boss-log t=20 player hp="), 1) << run.output;
    EXPECT_EQ(countOf(run.output, "talk dev:"), 0) << run.output;

    // Trace lines on ticks 0, 20 and 40 of the frame counter; the walk toward
    // the far corner from tick 21 moves the player between the last two.
    std::vector<std::string> traces = linesStarting(run.output, "trace t=");
    ASSERT_EQ(traces.size(), 3u) << run.output;
    traces.erase(traces.begin());
    const std::regex form(R"(trace t=(\d+) floor=101 pos=\((-?\d+) -?\d+ (-?\d+)\) fwd=\(\S+ \S+\) hp=\d+/\d+ )"
                          R"(vt=\d+/\d+ talk=0 active=0 cat=-1 spk= f25=[01])");
    std::smatch first, second;
    ASSERT_TRUE(std::regex_match(traces[0], first, form)) << traces[0];
    ASSERT_TRUE(std::regex_match(traces[1], second, form)) << traces[1];
    EXPECT_EQ(first[1], "20");
    EXPECT_EQ(second[1], "40");
    EXPECT_TRUE(first[2] != second[2] || first[3] != second[3]) << traces[0] << "\n" << traces[1];
}

// The boss flags set on the floor's second tick enter the floor again: the
// re-entered floor counts its ticks from 1 again and the player is placed again,
// although its Dungeon is usually made where the last one lay. The floor is the
// smallest there is: one room with the player and an enemy.
TEST(ProgramRunTools, AFloorEnteredAgainByTheBossFlagsCountsItsTicksFromOne) {
    GameFolder game;
    writeOneRoomFloor(game, {}, 12);
    RunResult run = game.run({"--floor", "12", "--boss-flag", "5", "--boss-log", "1", "--warp-player-to", "E01A", "1",
                              "--shot", "f.png", "8", "--aspect", "16", "16"},
                             {}, {}, 120);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string reentry = "boss dev: flags set, re-entering floor 12\n";
    ASSERT_EQ(countOf(run.output, reentry), 1) << run.output;
    const std::string reentered = run.output.substr(run.output.find(reentry) + reentry.size());
    const std::vector<std::string> lines = linesStarting(reentered, "boss-log t=");
    ASSERT_FALSE(lines.empty()) << run.output;
    EXPECT_EQ(lines[0].rfind("boss-log t=1 ", 0), 0u) << run.output;
    EXPECT_EQ(countOf(run.output, "boss dev: player placed on E01A at t=1\n"), 2) << run.output;
    EXPECT_EQ(countOf(reentered, "boss dev: player placed on E01A at t=1\n"), 1) << run.output;
}

// The talk tools reach the game's talk system: a named talk is started (the
// synthetic install has no talk files, so the talk system says so) and the
// talk trace writes its lines.
TEST(ProgramRunTools, TalkOptionsPlaceThePlayerAndStartTalksByName) {
    GameFolder game(Install::Synthetic);
    RunResult run = game.run(
        {"--floor", "101", "--shot", "t.png", "35", "--aspect", "16", "16", "--talk-name", "T0001", "--talk", "C99A"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(countOf(run.output, "talk dev: no NPC C99A on this floor\n"), 1) << run.output;
    EXPECT_EQ(countOf(run.output, "talk dev: talk is not available"), 0) << run.output;

    RunResult named = game.run(
        {"--floor", "101", "--shot", "t.png", "35", "--aspect", "16", "16", "--talk-name", "C01A_V16", "--talk-trace"});
    ASSERT_EQ(named.exitCode, 0) << named.output;
    EXPECT_EQ(countOf(named.output, "talk dev: playing C01A_V16\n"), 1) << named.output;
    EXPECT_EQ(countOf(named.output, "talk: cannot open DATA/TALK_EN/C01A_V16.TLK\n"), 1) << named.output;
    EXPECT_EQ(countOf(named.output, "talk dev: talk is not available"), 0) << named.output;
    EXPECT_GE(countOf(named.output, "talk trace t="), 1) << named.output;
}

}  // namespace
}  // namespace zimbrel::program_run
