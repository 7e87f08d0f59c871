// The autoplay bot on the synthetic install: it plays the floor for a bounded
// number of ticks (walks to the exit, answers the exit's questions), writes its
// lines and screenshots, ends the run by itself and plays the same way twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "program_run_support.h"

namespace zimbrel::program_run {
namespace {

// The bot's lines of a run without the memory lines, whose figures vary.
std::vector<std::string> botLines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("autoplay t=", 0) != 0 || line.find(" mem ws=") != std::string::npos) continue;
        lines.push_back(line);
    }
    return lines;
}

std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> sortedNames(const fs::path& folder) {
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool hasLine(const std::vector<std::string>& lines, const std::string& start) {
    for (const std::string& line : lines)
        if (line.rfind(start, 0) == 0) return true;
    return false;
}

TEST(ProgramRunAutoplay, TheBotPlaysAFloorEndsOnAStallAndPlaysAlikeTwice) {
    GameFolder game(Install::Synthetic);
    const std::vector<std::string> args = {"--floor",
                                           "101",
                                           "--seed",
                                           "7",
                                           "--shot",
                                           "end.png",
                                           "1500",
                                           "--aspect",
                                           "64",
                                           "48",
                                           "--autoplay",
                                           "0",
                                           "--autoplay-max-stall",
                                           "1200",
                                           "--autoplay-shots",
                                           "shots"};
    RunResult first = game.run(args, {}, {}, 300);
    ASSERT_EQ(first.exitCode, 0) << first.output;
    const std::vector<std::string> lines = botLines(first.output);
    const std::vector<std::string> shots = sortedNames(game / "shots");
    std::vector<std::string> pictures;
    for (const std::string& name : shots) pictures.push_back(bytesOf(game / ("shots/" + name)));

    EXPECT_TRUE(hasLine(lines, "autoplay t=0 enabled from tick 0, save every 5 floors, shots shots")) << first.output;
    // The options are read before the log opens: the start line reaches the log all the same.
    const std::string log = test::readFile(game / "zimbrel.log");
    EXPECT_EQ(countOf(log, "] autoplay t=0 enabled from tick 0, save every 5 floors, shots shots\r\n"), 1) << log;
    EXPECT_TRUE(hasLine(lines, "autoplay t=")) << first.output;
    // clang-format off
    const std::vector<std::string> wanted = {
        " FLOOR -1 -> 101 (phase RUN1, level 1)",
        " floor 101 exit PT00 at (2900 0 1100)",
        " exit (2900 1100) path len ",                    // the walk to the exit
        " message 0x34 opened (highlight 1) phase RUN1 floor 101",
        " message 0x34 choose 1",                         // the exit's question: go on
        " STALL: floor 101 unchanged for 1200 ticks",     // the next floor is not in the install
        " FINISHED: phase RUN1 deepest floor 101 floors visited 1 deaths 0 saves 0",
    };
    // clang-format on
    for (const std::string& part : wanted) {
        bool found = false;
        for (const std::string& line : lines) found = found || line.find(part) != std::string::npos;
        EXPECT_TRUE(found) << part << "\n" << first.output;
    }
    // One arrival shot for the one floor, the stall and the final shot, each a PNG.
    int arrivals = 0;
    for (const std::string& name : shots) arrivals += name.find("_f101_arrive.png") != std::string::npos;
    EXPECT_EQ(arrivals, 1) << testing::PrintToString(shots);
    int exitQuestions = 0;
    for (const std::string& name : shots) exitQuestions += name.find("_f101_msg34.png") != std::string::npos;
    EXPECT_GE(exitQuestions, 1) << testing::PrintToString(shots);
    ASSERT_GE(shots.size(), 3u) << testing::PrintToString(shots);
    EXPECT_NE(shots.back().find("_final.png"), std::string::npos);
    for (const std::string& bytes : pictures) EXPECT_EQ(bytes.substr(1, 3), "PNG");

    fs::remove_all(game / "shots");
    RunResult second = game.run(args, {}, {}, 300);
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_EQ(botLines(second.output), lines);
    ASSERT_EQ(sortedNames(game / "shots"), shots);
    for (size_t i = 0; i < shots.size(); ++i) EXPECT_EQ(bytesOf(game / ("shots/" + shots[i])), pictures[i]) << shots[i];
}

}  // namespace
}  // namespace zimbrel::program_run
