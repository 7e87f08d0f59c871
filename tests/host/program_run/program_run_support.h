// Runs of the built program for the tests of this folder: a copy of the
// program in a folder of its own beside faked or synthetic installed data,
// started with arguments and environment, its output and exit code kept.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fixtures/chr_files.h"
#include "fixtures/map_writers.h"
#include "fixtures/prm_writer.h"
#include "fixtures/synthetic_install.h"
#include "test_support.h"

extern char** environ;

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
    fs::path exe() const { return dir_.path() / "zimbrel"; }
    fs::path operator/(const std::string& name) const { return dir_ / name; }

    // Runs the program with its folder as working folder; unset names the
    // environment variables to remove, set adds NAME=VALUE entries.
    RunResult run(const std::vector<std::string>& args, const std::vector<std::string>& unset = {},
                  const std::vector<std::string>& set = {}, int timeoutSeconds = 30) const {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            bool drop = false;
            for (const std::string& name : unset) drop = drop || entry.rfind(name + "=", 0) == 0;
            for (const std::string& s : set) drop = drop || entry.rfind(s.substr(0, s.find('=') + 1), 0) == 0;
            if (!drop) env.push_back(entry);
        }
        env.insert(env.end(), set.begin(), set.end());
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        std::vector<std::string> argStrings{exe().string()};
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : argStrings) argv.push_back(a.data());
        argv.push_back(nullptr);

        fs::path outputPath = dir_ / "run-output.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawn_file_actions_addchdir_np(&actions, dir_.path().c_str());
        pid_t pid = 0;
        RunResult result;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) return result;
        posix_spawn_file_actions_destroy(&actions);

        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                ADD_FAILURE() << "the program did not end within " << timeoutSeconds << " s";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
        result.output = test::readFile(outputPath);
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
