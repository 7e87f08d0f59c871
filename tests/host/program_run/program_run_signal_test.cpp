// Runs of the built program ended by a signal, as a terminal's Ctrl+C, a closed
// terminal or the system's shutdown end it: the program ends the way closing its
// window does, and a save being written is finished first.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#endif

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/save_file_writer.h"
#include "game/shell/save_file.h"
#include "game/shell/save_layout.h"
#include "game/shell/save_record.h"
#include "host/program_run/program_run_support.h"

namespace zimbrel {
namespace {

using program_run::countOf;
using program_run::GameFolder;
using program_run::Install;
#ifndef _WIN32
using program_run::runAndSignal;
using program_run::SignalledRun;
#endif

// A save file one byte too long: the boot scene's check logs it in the loop's first
// ticks, which tells the test that the loop runs.
void writeDamagedSave(const GameFolder& game) {
    test::Bytes bytes = test::saveFileBytes(test::SaveFileDesc{});
    bytes.push_back(0);
    std::filesystem::create_directories(game / "save");
    test::writeWholeFile(game / "save/BASLUS-48305_DATA", bytes);
}

// A plain start (no test run) asked to end by each signal: the normal shutdown runs
// and the exit code is 0, as when the window is closed.
TEST(ProgramRunSignal, EachSignalEndsThePlainStartAsClosingTheWindowDoes) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no signals; its console events are caught instead";
#else
    struct SignalCase {
        int signal;
        const char* name;
    };
    for (const SignalCase c :
         {SignalCase{SIGTERM, "SIGTERM"}, SignalCase{SIGINT, "SIGINT"}, SignalCase{SIGHUP, "SIGHUP"}}) {
        SCOPED_TRACE(c.name);
        GameFolder game;
        writeDamagedSave(game);
        const std::filesystem::path output = game / "run-output.txt";
        SignalledRun run = runAndSignal(game, {}, {}, c.signal, [&] {
            return test::readFile(output).find("save: bad size ") != std::string::npos;
        });
        ASSERT_TRUE(run.reached) << run.output;
        EXPECT_EQ(run.endSignal, 0) << "killed by the signal\n" << run.output;
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(
            countOf(run.output, std::string("main: ") + c.name + " received: ending as if the window were closed\n"), 1)
            << run.output;
    }
#endif
}

// A save asked for in the game, whose write is held on the writer's thread as on a
// slow disk, and a SIGTERM while it is held: the program waits for the write, ends
// with 0, and the file on disk is the new one, whole and verified, with the slot it
// did not touch as it was. Killed at the signal, the old file would have stayed.
TEST(ProgramRunSignal, ASaveInFlightAtSIGTERMIsOnDiskAfterwards) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no signals; its console events are caught instead";
#else
    GameFolder game(Install::Synthetic);
    test::SaveFileDesc desc;
    test::SaveSlotDesc kept;
    kept.name = "OLD";
    kept.level = 9;
    kept.resumeFloor = 120;
    desc.slots[1] = kept;
    const test::Bytes before = test::saveFileBytes(desc);
    const std::filesystem::path file = game / "save/BASLUS-48305_DATA";
    std::filesystem::create_directories(file.parent_path());
    test::writeWholeFile(file, before);

    const std::filesystem::path output = game / "run-output.txt";
    test::Bytes atSignal;
    SignalledRun run = runAndSignal(
        game, {"--floor", "101", "--save-at", "0", "60", "--save-hold", "3000"}, {}, SIGTERM,
        [&] {
            return test::readFile(output).find("save: writing slot 0 after a hold of 3000 ms\n") != std::string::npos;
        },
        [&] { atSignal = test::readWholeFile(file); });
    ASSERT_TRUE(run.reached) << run.output;
    EXPECT_EQ(atSignal, before) << "the signal came while the save was held";
    EXPECT_EQ(run.endSignal, 0) << "killed by the signal\n" << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(countOf(run.output, "--save-at: saving slot 0\n"), 1) << run.output;
    EXPECT_EQ(countOf(run.output, "main: SIGTERM received: ending as if the window were closed\n"), 1) << run.output;

    const game::SaveFileRead after = game::saveFileRead(file);
    ASSERT_EQ(after.result, 0) << "the file verifies";
    ASSERT_EQ(after.image.size(), game::kSaveFileSize);
    EXPECT_NE(after.image, before);
    EXPECT_EQ(game::saveSlotCheck(after.image.data() + game::saveSlotOffset(0)), game::SaveSlotCheck::Sound);
    const auto slot1 = static_cast<std::ptrdiff_t>(game::saveSlotOffset(1));
    EXPECT_TRUE(std::equal(after.image.begin() + slot1, after.image.begin() + slot1 + game::kSaveSlotSize,
                           before.begin() + slot1))
        << "the other slot is kept";
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".partial"));
#endif
}

}  // namespace
}  // namespace zimbrel
