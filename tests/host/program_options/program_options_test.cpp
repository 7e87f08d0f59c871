// The developer options as a tester meets them: a value the program cannot use
// stops it before its window opens, with a message naming the option and the
// usage text, and with exit code 2; none of them hangs on a pipe or a device or
// starts a run that never ends. Each run has a time limit.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "host/program_run/program_run_support.h"
#include "os.h"

namespace zimbrel::program_run {
namespace {

// Every path in the game's folder, with its size for files, but the runs' own output.
std::vector<std::string> folderListing(const GameFolder& game) {
    std::vector<std::string> out;
    const fs::path root = game / "";
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).generic_string();
        if (name == "run-output.txt") continue;
        std::error_code ec;
        const bool file = entry.is_regular_file(ec);
        out.push_back(name + (file ? " " + std::to_string(entry.file_size(ec)) : std::string("/")));
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ProgramOptions, BadValuesAreUsageErrorsWithinTheTimeLimit) {
    GameFolder game;
    fs::create_directory(game / "folder");
    test::writeFile(game / "file", "x");
    ASSERT_EQ(::mkfifo((game / "pipe").c_str(), 0600), 0);
    fs::create_directory_symlink("nowhere/shots", game / "dangling");
    fs::create_directory_symlink("nowhere/d", game / "d");
    const std::string longName(252, 'n');
    const std::string longFolder(300, 's');
    // The program's own files, reached by their names, by links and in another case.
    test::writeFile(game / "zimbrel.lock", "");
    test::writeFile(game / "zimbrel.log", "log");
    test::writeFile(game / "save/slot.sav", "save");
    fs::create_hard_link(game / "zimbrel.log", game / "hard.txt");
    fs::create_symlink("zimbrel.lock", game / "lock-link.png");
    fs::create_directory_symlink("assets", game / "linked-assets");
    fs::create_symlink("x.png", game / "x-link.png");
    const std::string program = game.exe().filename().string();
    const std::string ownFile =
        " would replace one of the program's own files (its lock, log, settings, saves, game data or the program)";
    // A folder of the bot's that fits the system's limit on a path only without the
    // pictures written in it: folders of 200 bytes down to 20 bytes short of the limit.
    std::string deep;
    const std::size_t base = fs::absolute(game / "").string().size();
    while (base + deep.size() + 201 < PATH_MAX - 20) deep += std::string(200, 'd') + "/";
    fs::create_directories(game / deep);
    const std::string deepFolder = deep + std::string(PATH_MAX - 21 - base - deep.size(), 'b');
    // The bot's folder, refused before it is made: before the lock, the log and the run.
    auto botShots = [](const std::string& folder) {
        return std::vector<std::string>{"--shot", "s.png", "5", "--autoplay", "0", "--autoplay-shots", folder};
    };
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--warp-to", "nan", "0", "0", "5"}, "--warp-to: nan is not a number"},
        {{"--warp-to", "0", "0", "1e39", "5"}, "--warp-to: 1e39 is not a finite number"},
        {{"--spawn-at", "E01A", "nan", "0", "0", "5"}, "--spawn-at: nan is not a number"},
        {{"--seed", "12abc"}, "--seed: 12abc is not a whole number"},
        {{"--kill", "-1"}, "--kill: -1 is out of range (0 to 2147483647)"},
        {{"--shot", "f.png"}, "--shot needs FILE TICK"},
        {{"--shot", "", "5"}, "--shot: an empty value is not a file name"},
        {{"--floor", "3", "--flag"}, "--flag needs N"},
        {{"--restore-state", "pipe"}, "--restore-state: pipe is not a regular file"},
        {{"--restore-state", "/dev/zero"}, "--restore-state: /dev/zero is not a regular file"},
        {{"--restore-state", "folder"}, "--restore-state: folder is not a regular file"},
        {{"--restore-state", "none.txt"}, "--restore-state: none.txt does not exist"},
        {{"--talk-batch", "pipe"}, "--talk-batch: pipe is not a regular file"},
        {{"--talk-batch", "/dev/zero"}, "--talk-batch: /dev/zero is not a regular file"},
        {{"--logic-hash", "pipe"}, "--logic-hash: pipe is not a regular file"},
        {{"--logic-hash", "/dev/full"}, "--logic-hash: /dev/full is not a regular file"},
        {{"--logic-hash", "folder"}, "--logic-hash: folder is not a regular file"},
        {{"--logic-hash", "no/such/h.txt"}, "--logic-hash: no/such/h.txt is not in an existing folder"},
        {{"--autoplay-shots", "file"}, "--autoplay-shots: file is not a folder"},
        {{"--talk", "C10"}, "--talk: C10 is not a code of 4 characters"},
        {{"--flooor", "101"}, "--flooor is not an option (did you mean --floor?)"},
        {{"--shoot", "s.png", "30"}, "--shoot is not an option (did you mean --shot?)"},
        {{"--floor", "101", "102"}, "unexpected argument 102"},
        {{"--autoplay", "5"}, "--autoplay plays only in a shot run (--shot FILE TICK)"},
        {{"--shot", "aux.png", "30"},
         "--shot: aux.png is named like a Windows device (CON, PRN, AUX, NUL, COM1-9, LPT1-9)"},
        {{"--shot-also", "folder/Com1.x.png", "3"},
         "--shot-also: folder/Com1.x.png is named like a Windows device (CON, PRN, AUX, NUL, COM1-9, LPT1-9)"},
        {{"--logic-hash", "nul"},
         "--logic-hash: nul is named like a Windows device (CON, PRN, AUX, NUL, COM1-9, LPT1-9)"},
        {{"--mouse-at", "1e30", "10", "7"}, "--mouse-at: 1e30 is out of range (-16384 to 16384)"},
        {{"--click-at", "10", "1e30", "5"}, "--click-at: 1e30 is out of range (-16384 to 16384)"},
        {{"--wheel-at", "1e30", "6"}, "--wheel-at: 1e30 is out of range (-100 to 100)"},
        {{"--warp-offset", "nan"}, "--warp-offset: nan is not a number"},
        {{"--warp-player-to", "E05A", "1x"}, "--warp-player-to: 1x is not a whole number"},
        {{"--boss-log", "-1"}, "--boss-log: -1 is out of range (0 to 2147483647)"},
        {{"--boss-kill-at", "5s"}, "--boss-kill-at: 5s is not a whole number"},
        {{"--boss-hp-at", "5", "150"}, "--boss-hp-at: 150 is out of range (0 to 100)"},
        {{"--fire-j030-at", ""}, "--fire-j030-at: an empty value is not a whole number"},
        {{"--boss-flag", "0x10000"}, "--boss-flag: 0x10000 is out of range (0 to 3999)"},
        {{"--boss-hp-at", "5"}, "--boss-hp-at needs T PCT"},
        {{"--input-device", "keybaord", "5"}, "--input-device: keybaord is not keyboard or gamepad"},
        {{"--input-device", "", "5"}, "--input-device: an empty value is not keyboard or gamepad"},
        // Names the picture writer cannot write are refused at the start, not after the run.
        {{"--shot", "shot.txt", "5"}, "--shot: shot.txt is not a picture file name (.png, .bmp, .tga, .jpg or .jpeg)"},
        {{"--shot-also", "trail.png.", "5"},
         "--shot-also: trail.png. is not a picture file name (.png, .bmp, .tga, .jpg or .jpeg)"},
        {{"--shot-window", "a<b.png", "5"},
         "--shot-window: a<b.png has a character Windows does not allow in a file name (< > : \" | ? *)"},
        // Any file name Windows cannot hold, or longer than the system takes, is refused
        // at the start, not by the write after the run.
        {{"--logic-hash", "a|b.txt"},
         "--logic-hash: a|b.txt has a character Windows does not allow in a file name (< > : \" | ? *)"},
        {{"--shot", longName + ".png", "5"},
         "--shot: " + longName.substr(0, 160) +
             "... has a name longer than 247 bytes: it is written as its name + .partial first, which must fit the "
             "255 bytes a file name may have"},
        // The setup's own option, refused before the folder lock and the log.
        {{"--setup-data"}, "--setup-data needs IMAGE"},
        // The bot's folder is made, never its parents.
        {{"--autoplay-shots", "none/shots"}, "--autoplay-shots: none/shots is not in an existing folder"},
        // Its name keeps the rules of a file's, and a link in its place must lead somewhere.
        {botShots(longFolder), "--autoplay-shots: " + longFolder.substr(0, 160) +
                                   "... has a name longer than the 255 bytes a file name may have"},
        {botShots("sh?ts"),
         "--autoplay-shots: sh?ts has a character Windows does not allow in a file name (< > : \" | ? *)"},
        {botShots("sh<ts"),
         "--autoplay-shots: sh<ts has a character Windows does not allow in a file name (< > : \" | ? *)"},
        {botShots("dangling"), "--autoplay-shots: dangling is a link whose target does not exist"},
        {botShots("d/"), "--autoplay-shots: d/ is a link whose target does not exist"},
        // The program's own files, however the name reaches them.
        {{"--logic-hash", "zimbrel.lock"}, "--logic-hash: zimbrel.lock" + ownFile},
        {{"--logic-hash", "./ZIMBREL.LOCK"}, "--logic-hash: ./ZIMBREL.LOCK" + ownFile},
        {{"--logic-hash", "zimbrel.lock. "}, "--logic-hash: zimbrel.lock. " + ownFile},
        {{"--logic-hash", "folder/../zimbrel.log"}, "--logic-hash: folder/../zimbrel.log" + ownFile},
        {{"--logic-hash", "hard.txt"}, "--logic-hash: hard.txt" + ownFile},
        {{"--logic-hash", "zimbrel.old.log"}, "--logic-hash: zimbrel.old.log" + ownFile},
        {{"--logic-hash", "controls.ini"}, "--logic-hash: controls.ini" + ownFile},
        {{"--logic-hash", "zimbrel_port.ini"}, "--logic-hash: zimbrel_port.ini" + ownFile},
        {{"--logic-hash", program}, "--logic-hash: " + program + ownFile},
        {{"--logic-hash", "save/slot.sav"}, "--logic-hash: save/slot.sav" + ownFile},
        {{"--shot-also", "lock-link.png", "5"}, "--shot-also: lock-link.png" + ownFile},
        {{"--shot", "assets/DATA/ZM.PNG", "60"}, "--shot: assets/DATA/ZM.PNG" + ownFile},
        {{"--shot", "linked-assets/DATA/ZM.PNG", "60"}, "--shot: linked-assets/DATA/ZM.PNG" + ownFile},
        {{"--shot-window", "disc/new.png", "60"}, "--shot-window: disc/new.png" + ownFile},
        {botShots("save"), "--autoplay-shots: save" + ownFile},
        {botShots("assets/shots"), "--autoplay-shots: assets/shots" + ownFile},
        // Two outputs of one run that would write one file.
        {{"--shot", "x.png", "60", "--logic-hash", "x.png"}, "--logic-hash: x.png names the same file as --shot x.png"},
        {{"--shot", "x.png", "60", "--shot-also", "x-link.png", "5"},
         "--shot-also: x-link.png names the same file as --shot x.png"},
        {{"--shot-also", "y.png", "5", "--shot-also", "./y.png", "9"},
         "--shot-also: ./y.png names the same file as --shot-also y.png"},
        {{"--shot", "x.png", "60", "--shot-also", "x_960x540.png", "5", "--window-test", "0"},
         "--window-test: x_960x540.png names the same file as --shot-also x_960x540.png"},
        // Each of the bot's pictures in its folder, under its temporary name, fits too.
        {botShots(deepFolder),
         "--autoplay-shots: " + deepFolder.substr(0, 160) +
             "... is too long for the files written in it (t2147483647_f141_event_start.png): such a file has a "
             "path longer than " +
             std::to_string(PATH_MAX - 1 - 8) +
             " bytes: it is written as its path + .partial first, which must fit the " + std::to_string(PATH_MAX - 1) +
             " bytes this system takes"},
        // A refused value anywhere on the line: the bot's folder is not made, its start
        // line not written.
        {{"--shot", "s.png", "5", "--autoplay", "0", "--autoplay-shots", "made", "--kill", "x"},
         "--kill: x is not a whole number"},
    };
    const std::vector<std::string> before = folderListing(game);
    for (const Case& c : cases) {
        const RunResult run = game.run(c.args, {}, {}, 20);
        EXPECT_EQ(run.exitCode, 2) << c.message << "\n" << run.output;
        EXPECT_EQ(countOf(run.output, "usage error: " + c.message + "\n"), 1) << run.output;
        EXPECT_EQ(countOf(run.output, "usage: zimbrel [image.iso]\n"), 1) << run.output;
        EXPECT_EQ(countOf(run.output, "autoplay t="), 0) << run.output;
        // Nothing is touched: no lock, no log, no folder, no file.
        EXPECT_EQ(folderListing(game), before) << c.message;
    }
    EXPECT_FALSE(fs::exists(game / "made"));
    EXPECT_FALSE(fs::exists(game / "f.png"));
    EXPECT_FALSE(fs::exists(game / "s.png"));
    EXPECT_FALSE(fs::exists(game / "aux.png"));
    EXPECT_EQ(test::readFile(game / "file"), "x");
}

// A picture the disk cannot hold whole (here past the system's limit on a file's size,
// which a full disk meets the same way) fails the run with the write's own reason and
// leaves no part of it, under its name or its temporary one.
TEST(ProgramOptions, APictureThatCannotBeWrittenWholeLeavesNothing) {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
        GTEST_SKIP() << "a shot run needs a display";
    GameFolder game;
    RunResult run;
    {
        test::FileSizeLimit limit(100000);
        if (!limit.ok()) GTEST_SKIP() << "this system has no limit on the size of a process's files";
        // An uncompressed picture of 192 KB; the run's log and output stay far below the limit.
        run = game.run({"--shot", "s.bmp", "3", "--aspect", "256", "256"}, {}, {}, 60);
    }
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(countOf(run.output, "shot: cannot write s.bmp: " + std::generic_category().message(EFBIG) + "\n"), 1)
        << run.output;
    EXPECT_FALSE(fs::exists(game / "s.bmp"));
    EXPECT_FALSE(fs::exists(game / "s.bmp.partial"));
}

// The bot's picture folder is made only for a run in which the bot plays, once the
// program holds its folder: a run without --autoplay, and a copy the folder's lock
// turns away, make none.
TEST(ProgramOptions, TheBotsFolderIsMadeOnlyForARunThatPlaysIt) {
    GameFolder game;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool lockHeld;
        int exitCode;  // -1: whatever the run on faked data gives
        bool made;
        std::string said;  // a line the run writes, with no usage text: empty for none
    };
    const std::vector<std::string> bot = {"--shot", "s.png", "3", "--aspect", "16", "16"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = bot;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    const Case cases[] = {
        {"without --autoplay", with({"--autoplay-shots", "shots"}), false, -1, false},
        {"the lock held by another copy", with({"--autoplay", "0", "--autoplay-shots", "shots"}), true, 4, false},
        {"the bot plays", with({"--autoplay", "0", "--autoplay-shots", "shots"}), false, -1, true},
        // The options were right and the system could not make it (as on a read-only
        // disk): a failed run with the system's reason, not a usage error.
        {"the folder cannot be made", with({"--autoplay", "0", "--autoplay-shots", "/proc/shots"}), false, 1, false,
         "--autoplay-shots: /proc/shots cannot be made a folder: " + std::generic_category().message(ENOENT)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(game / "shots");
        os::FileLock lock;
        if (c.lockHeld) ASSERT_EQ(lock.take(game / "zimbrel.lock"), os::LockResult::Taken);
        const RunResult run = game.run(c.args, {"DISPLAY", "WAYLAND_DISPLAY"}, {}, 60);
        lock.release();
        if (c.exitCode >= 0) EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_EQ(fs::is_directory(game / "shots"), c.made) << run.output;
        if (c.said.empty()) continue;
        EXPECT_EQ(countOf(run.output, c.said + "\n"), 1) << run.output;
        EXPECT_EQ(countOf(run.output, "usage"), 0) << run.output;
        EXPECT_EQ(countOf(run.output, "autoplay t="), 0) << run.output;
    }
}

}  // namespace
}  // namespace zimbrel::program_run
