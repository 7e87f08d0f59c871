// Runs of the built program for the tests of this folder: a copy of the
// program in a folder of its own beside faked or synthetic installed data,
// started with arguments and environment, its output and exit code kept.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/chr_files.h"
#include "fixtures/map_writers.h"
#include "fixtures/prm_writer.h"
#include "fixtures/synthetic_install.h"
#include "test_process.h"
#include "test_support.h"

namespace zimbrel::program_run {

namespace fs = std::filesystem;

struct RunResult {
    int exitCode = -1;
    std::string output;  // standard output and standard error together
};

// The synthetic installation that ctest writes before this program runs; run by
// hand, the program writes one of its own once.
inline const fs::path& syntheticInstall() {
    static test::TempDir own;
    static const fs::path folder = [] {
        const char* given = std::getenv("ZIMBREL_SYNTHETIC_INSTALL");
        if (given != nullptr && fs::exists(fs::path(given) / "disc" / "SLUS_483.05")) return fs::path(given);
        test::writeSyntheticInstall(own.path());
        return own.path();
    }();
    return folder;
}

enum class Install {
    Empty,      // the folders and files that make the data count as present, all empty
    Synthetic,  // the synthetic installation
};

// A copy of the program beside faked installed data.
class GameFolder {
public:
    explicit GameFolder(Install install = Install::Empty) {
        fs::copy_file(test::gameExe(), exe());
        if (install == Install::Synthetic) {
            for (const char* part : {"assets", "disc"})
                fs::copy(syntheticInstall() / part, dir_ / part, fs::copy_options::recursive);
            return;
        }
        fs::create_directories(dir_.path() / "assets" / "DATA");
        test::writeFile(dir_ / "disc/SOUND_EN/ZMBSOUND.SFS", "");
        test::writeFile(dir_ / "disc/MOVIE_EN/OPENING.PSS", "");
        test::writeFile(dir_ / "disc/SLUS_483.05", "");
    }
    fs::path exe() const { return dir_.path() / test::gameExe().filename(); }
    fs::path operator/(const std::string& name) const { return dir_ / name; }

    // Runs the program with its folder as working folder; unset names the
    // environment variables to remove, set adds NAME=VALUE entries.
    RunResult run(const std::vector<std::string>& args, const std::vector<std::string>& unset = {},
                  const std::vector<std::string>& set = {}, int timeoutSeconds = 30) const {
        test::ProcessRun process;
        process.program = exe();
        process.args = args;
        process.workingDir = dir_.path();
        process.outputFile = dir_ / "run-output.txt";
        process.unsetEnv = unset;
        process.setEnv = set;
        process.timeoutSeconds = timeoutSeconds;
        const test::ProcessResult ended = test::runProcess(process);
        RunResult result;
        if (!ended.started) return result;
        if (ended.timedOut) ADD_FAILURE() << "the program did not end within " << timeoutSeconds << " s";
        result.exitCode = ended.exitCode;
        result.output = test::readFile(process.outputFile);
        return result;
    }

private:
    test::TempDir dir_;
};

// A floor of the install: PRMCHAR with a record for every character tag it
// spawns, one room with the player's start and an enemy, objects from the
// floor table; no model or texture files.
inline void writeOneRoomFloor(const GameFolder& game,
                              std::vector<std::pair<std::uint32_t, std::uint32_t>> entities = {{test::fourCC("O00A"),
                                                                                                1}},
                              int floorNumber = 105) {
    test::PrmCharFileDesc params;
    params.records.clear();
    for (const char* tag : {"C00A", "E01A"}) {
        test::ChrParamsDesc p;
        p.tag = tag;
        params.records.push_back(test::chrParamsRecord(p));
    }
    test::writeAssetFile(game / "assets", "DATA/PARAM/PRMCHAR.PRM", test::writePrmChar(params));
    const test::FloorFilesDesc floor =
        test::oneRoomFloor(floorNumber, {test::rdtSpawn("PLAY", 300, 0, 300, 90), test::rdtSpawn("E01A", 500, 0, 500)},
                           std::move(entities));
    test::writeFloorFiles(game / "assets", floor);
}

inline int countOf(const std::string& text, const std::string& needle) {
    int n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

}  // namespace zimbrel::program_run
