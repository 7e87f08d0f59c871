// The command line as a player or tester meets it: asked for help, the program
// answers and ends; given an option it does not know, it says which and ends,
// instead of starting the game and leaving a harness waiting. Either answer
// comes before anything is read or written: no log, no install, no window.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/disc_image.h"
#include "fixtures/edition_discs.h"
#include "host/program_run/program_run_support.h"

namespace zimbrel::program_run {
namespace {

TEST(ProgramRunCommandLine, HelpAndUnknownOptionsAreAnsweredBeforeAnythingStarts) {
    GameFolder game;
    // No game data: an answer must not need it (nor ask for it).
    fs::remove_all(game / "assets");
    fs::remove_all(game / "disc");

    RunResult run = game.run({"--help"}, {}, {}, 20);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.rfind("usage: zimbrel [image.iso]\n", 0), 0u) << run.output;
    for (const char* line : {"  Screenshot runs", "--shot-window-ms FILE MS", "  Boss fights:\n", "--autoplay TICK"})
        EXPECT_EQ(countOf(run.output, line), 1) << line << "\n" << run.output;

    run = game.run({"--flooor", "101"}, {}, {}, 20);
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_EQ(countOf(run.output, "usage error: --flooor is not an option (did you mean --floor?)\n"), 1) << run.output;
    EXPECT_EQ(countOf(run.output, "usage: zimbrel [image.iso]\n"), 1) << run.output;
    EXPECT_EQ(countOf(run.output, "--help"), 1) << "the usage, not the help:\n" << run.output;

    run = game.run({"--shoot", "s.png", "30"}, {}, {}, 20);
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_EQ(countOf(run.output, "usage error: --shoot is not an option (did you mean --shot?)\n"), 1) << run.output;

    EXPECT_FALSE(fs::exists(game / "zimbrel.log"));
    EXPECT_FALSE(fs::exists(game / "assets"));
    EXPECT_FALSE(fs::exists(game / "s.png"));
}

// A value the program refuses stops it before the folder lock, the log's rotation
// and the installation: the previous start's log stays where it was, and a disc
// image beside the program is not installed.
TEST(ProgramRunCommandLine, ABadOptionValueIsRefusedBeforeAnythingIsTouched) {
    GameFolder game;
    fs::remove_all(game / "assets");
    fs::remove_all(game / "disc");
    fixtures::buildDiscImage(game / "staging", game / "game.iso", fixtures::usaDisc().files);
    fs::remove_all(game / "staging");
    const std::string previousLog = "Zimbrel log of the start before\n";
    test::writeFile(game / "zimbrel.log", previousLog);

    RunResult run = game.run({"--seed", "x", "--floor", "101"}, {}, {}, 60);
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_EQ(countOf(run.output, "usage error: --seed"), 1) << run.output;
    EXPECT_EQ(test::readFile(game / "zimbrel.log"), previousLog);
    for (const char* name : {"zimbrel.old.log", "zimbrel.lock", "assets", "disc"})
        EXPECT_FALSE(fs::exists(game / name)) << name;
}

}  // namespace
}  // namespace zimbrel::program_run
