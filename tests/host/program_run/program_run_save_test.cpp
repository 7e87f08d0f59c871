// Runs of the built program over a damaged save file: what the start's check of
// the file logs of the slots it still holds, and that reading never replaces it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures/save_file_writer.h"
#include "host/program_run/program_run_support.h"

namespace zimbrel {
namespace {

using program_run::countOf;
using program_run::GameFolder;
using program_run::Install;
using program_run::RunResult;

// A save file one byte too long, with slots 0 and 2 in use: the check at the
// start finds both slots, logs what it kept, and leaves the file as it was.
TEST(ProgramRunSave, TheStartsCheckLogsTheSlotsADamagedFileStillHolds) {
    GameFolder game;
    test::SaveFileDesc desc;
    test::SaveSlotDesc slot;
    slot.name = "KEPT";
    slot.level = 9;
    slot.resumeFloor = 120;
    slot.saveTime = {1, 2, 3, 4, 5, 26};
    desc.slots[0] = slot;
    desc.slots[2] = slot;
    test::Bytes bytes = test::saveFileBytes(desc);
    bytes.push_back(0);
    const std::filesystem::path file = game / "save/BASLUS-48305_DATA";
    std::filesystem::create_directories(file.parent_path());
    test::writeWholeFile(file, bytes);
    // A kill in the last moment of a save left a whole newer save beside it: named, not used.
    const test::Bytes newer = test::saveFileBytes(desc);
    test::writeWholeFile(file.string() + ".partial", newer);

    RunResult run = game.run({"--shot", "boot.png", "10", "--aspect", "16", "16"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(countOf(run.output, "save: " + file.string() +
                                      ".partial was left by a save that did not finish; it "
                                      "holds a whole save file, which may be newer than BASLUS-48305_DATA"),
              1)
        << run.output;
    EXPECT_EQ(test::readWholeFile(file.string() + ".partial"), newer);
    for (const char* line : {"BASLUS-48305_DATA\n", "save: the file holds 128877 bytes, 128876 expected\n",
                             "save: slot 0 in use, kept\n", "save: slot 1 empty\n", "save: slot 2 in use, kept\n"}) {
        EXPECT_EQ(countOf(run.output, line), 1) << line << run.output;
    }
    EXPECT_EQ(countOf(run.output, "save: bad size "), 1) << run.output;
    EXPECT_EQ(test::readWholeFile(file), bytes);
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".1.bak"));
}

// The file page's message over a damaged file names the folder the file is in,
// under the game's own texts (the picture shows it).
TEST(ProgramRunSave, TheFilePagesMessageOverADamagedFileNamesTheSaveFolder) {
    GameFolder game(Install::Synthetic);
    const std::filesystem::path file = game / "save/BASLUS-48305_DATA";
    std::filesystem::create_directories(file.parent_path());
    test::writeWholeFile(file, test::Bytes(100, 0));

    RunResult run = game.run({"--start-scene", "GameLoad", "--shot", "note.png", "90", "--aspect", "512", "448"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(countOf(run.output, "system message 24: The save file is in " + file.parent_path().string() + "\n"), 1)
        << run.output;
    EXPECT_TRUE(std::filesystem::exists(game / "note.png"));
}

// A --save-at whose tick never comes in the game scene fails the run with a line,
// as a screenshot not taken does, instead of ending well without a save.
TEST(ProgramRunSave, ASaveAtThatNeverHappensFailsTheRun) {
    GameFolder game;
    RunResult run =
        game.run({"--start-scene", "Title...", "--save-at", "1", "5", "--shot", "t.png", "12", "--aspect", "16", "16"});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(countOf(run.output, "--save-at: the run ended before tick 5 in the game scene: slot 1 was not saved\n"),
              1)
        << run.output;
    EXPECT_TRUE(std::filesystem::exists(game / "t.png")) << "the shot itself was taken";
    EXPECT_FALSE(std::filesystem::exists(game / "save/BASLUS-48305_DATA"));
}

}  // namespace
}  // namespace zimbrel
