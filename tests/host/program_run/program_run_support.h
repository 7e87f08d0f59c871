// Runs of the built program for the tests of this folder: a copy of the
// program in a folder of its own beside faked or synthetic installed data,
// started with arguments and environment, its output and exit code kept.
#pragma once

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fixtures/chr_files.h"
#include "fixtures/map_writers.h"
#include "fixtures/prm_writer.h"
#include "fixtures/synthetic_install.h"
#include "test_process.h"
#include "test_support.h"

#ifndef _WIN32
extern char** environ;
#endif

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

#ifndef _WIN32

struct SignalledRun {
    bool reached = false;  // the moment to send the signal came
    int exitCode = -1;     // -1 when a signal ended it
    int endSignal = 0;
    std::string output;
};

// Starts the program in its folder with `set` added to the environment, waits until
// `ready` holds (asked every 20 ms), sends `signal`, then runs `afterSignal` and waits
// for the program to end. Gives up (and kills it) after 120 s.
inline SignalledRun runAndSignal(const GameFolder& game, const std::vector<std::string>& args,
                                 const std::vector<std::string>& set, int signal, const std::function<bool()>& ready,
                                 const std::function<void()>& afterSignal = {}) {
    const std::filesystem::path output = game / "run-output.txt";
    std::vector<std::string> argStrings{game.exe().string()};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
    envStrings.insert(envStrings.end(), set.begin(), set.end());
    auto pointers = [](std::vector<std::string>& strings) {
        std::vector<char*> out;
        for (std::string& s : strings) out.push_back(s.data());
        out.push_back(nullptr);
        return out;
    };
    std::vector<char*> argv = pointers(argStrings);
    std::vector<char*> envp = pointers(envStrings);
    const std::string folder = (game / "").string();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // The program keeps a signal it was started ignoring (nohup, a background job of a
    // shell without job control), and a blocked one never reaches it: whatever the
    // runner of these tests ignores or blocks, the program starts with the defaults.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&defaults, s);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    SignalledRun run;
    const int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "the program did not start";
        return run;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int status = 0;
    bool ended = false;
    while (!run.reached && !ended && std::chrono::steady_clock::now() < deadline) {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!ended && ready()) run.reached = true;
        if (!run.reached) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (run.reached) {
        kill(pid, signal);
        if (afterSignal) afterSignal();
    }
    while (!ended && waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the program did not end";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.endSignal = WTERMSIG(status);
    run.output = test::readFile(output);
    return run;
}

#endif

inline int countOf(const std::string& text, const std::string& needle) {
    int n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

}  // namespace zimbrel::program_run
