// Runs of the built program as a player meets its folder and its machine: one copy
// at a time, a folder it cannot write in, no display, no sound device, and installed
// data that cannot be played.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/save_file_writer.h"
#include "host/program_run/program_run_support.h"
#include "test_process.h"
#include "test_support.h"

namespace zimbrel {
namespace {

namespace fs = std::filesystem;
using program_run::countOf;
using program_run::GameFolder;
using program_run::Install;
using program_run::RunResult;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A run of the folder's program with its own output file, so that two can run at once.
test::ProcessResult runInto(const GameFolder& game, const std::vector<std::string>& args, const fs::path& output,
                            int timeoutSeconds) {
    test::ProcessRun process;
    process.program = game.exe();
    process.args = args;
    process.workingDir = game.exe().parent_path();
    process.outputFile = output;
    process.timeoutSeconds = timeoutSeconds;
    return test::runProcess(process);
}

std::string logOf(const GameFolder& game) {
    std::error_code ec;
    return fs::exists(game / "zimbrel.log", ec) ? test::readFile(game / "zimbrel.log") : std::string();
}

// Two copies in one folder would share its save file: the second one's save of a slot
// wrote the file over the first one's. The second copy is refused before it reads or
// writes anything there; the first runs to its end with its save as it was.
TEST(ProgramRunFolder, ASecondCopyInTheSameFolderStopsAtOnceAndTheFirstRunsOn) {
    GameFolder game(Install::Synthetic);
    test::SaveFileDesc desc;
    test::SaveSlotDesc slot;
    slot.name = "FIRST";
    slot.level = 4;
    slot.resumeFloor = 101;
    desc.slots[0] = slot;
    const test::Bytes save = test::saveFileBytes(desc);
    fs::create_directories(game / "save");
    test::writeWholeFile(game / "save/BASLUS-48305_DATA", save);

    // The first copy plays long enough for the second to start meanwhile.
    test::ProcessResult first;
    std::thread firstRun([&] {
        first = runInto(game, {"--shot", "first.png", "3000", "--aspect", "16", "16"}, game / "first.txt", 300);
    });
    // The lock comes before the log: once the first copy's log has its start lines, it holds the folder.
    bool started = false;
    for (int i = 0; i < 6000 && !started; ++i) {
        started = contains(logOf(game), "] asset root ");
        if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const test::ProcessResult second =
        runInto(game, {"--shot", "second.png", "10", "--aspect", "16", "16"}, game / "second.txt", 60);
    const bool firstStillRunning = !fs::exists(game / "first.png");
    firstRun.join();
    ASSERT_TRUE(started) << test::readFile(game / "first.txt");
    ASSERT_TRUE(firstStillRunning) << "the first copy ended before the second started";

    const std::string secondOutput = test::readFile(game / "second.txt");
    EXPECT_EQ(second.exitCode, 4) << secondOutput;
    const std::string refusal = "error: Zimbrel - already running: Zimbrel is already running from this folder: " +
                                game.exe().parent_path().string() +
                                "; Only one copy at a time can use the game data, saves and settings there. Close "
                                "the other copy of zimbrel first.";
    EXPECT_TRUE(contains(secondOutput, refusal + "\n")) << secondOutput;
    EXPECT_FALSE(contains(secondOutput, "save:")) << secondOutput;
    EXPECT_FALSE(fs::exists(game / "second.png"));

    EXPECT_EQ(first.exitCode, 0) << test::readFile(game / "first.txt");
    EXPECT_TRUE(fs::exists(game / "first.png"));
    EXPECT_EQ(test::readWholeFile(game / "save/BASLUS-48305_DATA"), save);
    // The second copy added its lines to the first one's log and moved nothing aside.
    const std::string log = logOf(game);
    EXPECT_EQ(log.rfind("Zimbrel log, started ", 0), 0u) << log;
    EXPECT_EQ(countOf(log, "] " + refusal + "\r\n"), 1) << log;
    EXPECT_FALSE(fs::exists(game / "zimbrel.old.log"));

    // The lock went with the first copy: a copy started now runs.
    RunResult third = game.run({"--shot", "third.png", "10", "--aspect", "16", "16"});
    EXPECT_EQ(third.exitCode, 0) << third.output;
}

// A folder the program cannot write in: it says so once at the start, with the
// system's reason, rather than failing each save and settings file later with a reason
// that hides the cause. Two causes a player meets: the folder's permissions, and a
// read-only file system (a disc, or a share mounted that way).
TEST(ProgramRunFolder, AFolderThatCannotBeWrittenIsToldOnceWithTheSystemsReason) {
    if (test::kOnWindows) GTEST_SKIP() << "the folder's permissions and mounts are set the POSIX way";
    struct Case {
        const char* reason;
        bool readOnlyMount;
    };
    for (const Case& c : {Case{"Permission denied", false}, Case{"Read-only file system", true}}) {
        SCOPED_TRACE(c.reason);
        GameFolder game;
        const fs::path folder = game.exe().parent_path();
        test::TempDir logHome;  // where the log goes when the program folder takes none
        fs::permissions(logHome.path(), fs::perms::all);
        test::ProcessRun process;
        process.program = game.exe();
        process.args = {"--console"};
        if (c.readOnlyMount) {
            // The folder mounted read-only over itself, in a mount namespace of the run's
            // own (a user namespace too, so no privilege is needed where the system
            // allows them).
            process.program = "/usr/bin/unshare";
            process.args = {"-rm",
                            "sh",
                            "-c",
                            "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" || exit 97; exec \"$1\" "
                            "--console",
                            folder.string(),
                            game.exe().string()};
        } else {
            fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
            // The superuser writes anywhere: the program then runs as nobody.
            if (::geteuid() == 0) {
                process.program = "/usr/bin/setpriv";
                process.args = {"--reuid=65534", "--regid=65534", "--clear-groups", game.exe().string(), "--console"};
            }
        }
        process.outputFile = logHome.path() / "output.txt";
        process.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "LOCALAPPDATA"};
        process.setEnv = {"XDG_DATA_HOME=" + logHome.path().string()};
        const test::ProcessResult ended = test::runProcess(process);
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
        const std::string output = test::readFile(process.outputFile);
        if (c.readOnlyMount && ended.exitCode == 97) {
            GTEST_SKIP() << "this system lets no process mount a folder read-only: " << output;
        }
        // Without a display the game window then fails.
        EXPECT_EQ(ended.exitCode, 1) << output;
        const std::string warning =
            "warning: Zimbrel - saves cannot be kept: Zimbrel cannot write in its folder: " + folder.string() + " (" +
            c.reason +
            "); Saves and settings cannot be kept there. Move the game to a folder you can write in to keep "
            "them.";
        EXPECT_EQ(countOf(output, warning), 1) << output;
        const std::string log = test::readFile(logHome.path() / "Zimbrel/zimbrel.log");
        EXPECT_EQ(countOf(log, "] " + warning + "\r\n"), 1) << log;
    }
}

// Without a display the window cannot open, and the message says that, not that the
// graphics driver is too old; a display that is there but cannot give OpenGL 3.3 keeps
// the driver's message (Mesa, which the test display runs on, is told to offer 2.1 at
// most). Standard error says it once: a plain start's message box, with no desktop to
// show it, is its text there, and the log's line goes to the log file alone.
TEST(ProgramRunFolder, NoDisplayIsToldApartFromAnOldGraphicsDriver) {
    GameFolder game;
    struct Case {
        std::vector<std::string> args, unset, set;
        std::string why;
        std::string before;  // what comes before the message on standard error
    };
    const std::vector<std::string> noDisplay = {"DISPLAY", "WAYLAND_DISPLAY"};
    const std::string neither = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    const std::string logged = "error: Zimbrel: ", box = "\nZimbrel\n\n";
    const std::vector<Case> cases = {
        {{"--console"}, noDisplay, {}, neither, logged},
        {{"--console"}, {"WAYLAND_DISPLAY"}, {"DISPLAY=:987"}, "no X server answers on DISPLAY :987", logged},
        {{}, noDisplay, {}, neither, box},
    };
    for (const Case& c : cases) {
        // A Windows program always has its desktop, and a box there waits for a click.
        if (c.args.empty() && test::kOnWindows) continue;
        SCOPED_TRACE(c.why + (c.args.empty() ? " (plain start)" : ""));
        RunResult run = game.run(c.args, c.unset, c.set);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        const std::string message = "Could not open the game window: there is no display to show it on (" + c.why +
                                    "). Start zimbrel from your desktop session. Details are in zimbrel.log.";
        EXPECT_EQ(countOf(run.output, message), 1) << run.output;
        EXPECT_TRUE(contains(run.output, c.before + message + "\n")) << run.output;
        const std::string log = logOf(game);
        EXPECT_EQ(countOf(log, "] error: Zimbrel: " + message + "\r\n"), 1) << log;
        EXPECT_FALSE(contains(run.output, "graphics driver")) << run.output;
    }
    RunResult old = game.run({"--shot", "o.png", "3", "--aspect", "16", "16"}, {}, {"MESA_GL_VERSION_OVERRIDE=2.1"});
    if (old.exitCode == 0) GTEST_SKIP() << "the display's OpenGL is not Mesa's: it gave 3.3 all the same";
    EXPECT_EQ(old.exitCode, 1) << old.output;
    EXPECT_EQ(countOf(old.output,
                      "error: Zimbrel: Could not open the game window (OpenGL 3.3 is required). Please "
                      "update your graphics driver. Details are in zimbrel.log.\n"),
              1)
        << old.output;
}

// A display that is named but refuses the connection (here nothing listens on its
// port) is said as such, naming it, not as a graphics driver without OpenGL 3.3.
TEST(ProgramRunFolder, ADisplayThatRefusesTheConnectionIsNamed) {
    GameFolder game;
    RunResult run = game.run({"--console"}, {"WAYLAND_DISPLAY"}, {"DISPLAY=127.0.0.1:77"});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    const std::string says =
        "error: Zimbrel: Could not open the game window: the display DISPLAY=127.0.0.1:77 could not be reached (";
    ASSERT_EQ(countOf(run.output, says), 1) << run.output;
    const std::string rest = run.output.substr(run.output.find(says) + says.size());
    const std::string why = rest.substr(0, rest.find(')'));
    EXPECT_TRUE(contains(why, "127.0.0.1:77")) << "the window system's own words name it: " << why;
    EXPECT_FALSE(contains(why, "Description: ")) << "its words alone, without the log line's heading: " << why;
    EXPECT_TRUE(contains(rest,
                         "). Check that it runs and lets this user in, or start zimbrel from your desktop "
                         "session. Details are in zimbrel.log.\n"))
        << run.output;
    EXPECT_FALSE(contains(run.output, "graphics driver")) << run.output;
}

// Without a sound device the program writes one line about it, where the sound
// libraries' own probing wrote some sixty. (With a device there is none.)
TEST(ProgramRunFolder, ASoundDeviceIsMissingInOneLineAtMost) {
    GameFolder game;
    RunResult run = game.run({"--shot", "s.png", "5", "--aspect", "16", "16"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    int soundLines = 0;
    for (const char* word : {"ALSA", "alsa", "jack", "Jack", "JACK", "AUDIO:", "PortAudio"})
        soundLines += countOf(run.output, word);
    EXPECT_LE(soundLines, 1) << run.output;
}

// A floor whose files are missing or refused cannot be played: the player learns
// which file and what to do, and the run fails, where it used to log one line and
// leave the window black (and a shot run passed).
TEST(ProgramRunFolder, AFloorThatCannotBeLoadedEndsTheGameNamingTheFile) {
    GameFolder game;
    struct Case {
        const char* floor;
        const char* reason;
    };
    program_run::writeOneRoomFloor(game, {}, 105);
    test::writeFile(game / "assets/DATA/MAP/FLOOR/F106.FDT", "not a floor table");
    const std::vector<Case> cases = {
        {"101", "floor 101: missing DATA/MAP/FLOOR/F101.FDT"},
        {"106", "floor 106: DATA/MAP/FLOOR/F106.FDT: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.floor);
        RunResult run = game.run({"--floor", c.floor, "--shot", "f.png", "30", "--aspect", "16", "16"});
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_FALSE(fs::exists(game / "f.png"));
        const std::string message =
            "error: Zimbrel - game data damaged: The game cannot go on: " + std::string(c.reason);
        EXPECT_EQ(countOf(run.output, message), 1) << run.output;
        EXPECT_TRUE(contains(run.output,
                             ". The installed game data is incomplete or damaged. Delete the folder "
                             "'assets' in " +
                                 game.exe().parent_path().string() +
                                 " and start zimbrel again with your disc image: it installs the data "
                                 "anew. Details are in zimbrel.log.\n"))
            << run.output;
    }
    // A floor that loads plays on.
    RunResult good = game.run({"--floor", "105", "--shot", "f.png", "10", "--aspect", "16", "16"});
    EXPECT_EQ(good.exitCode, 0) << good.output;
    EXPECT_FALSE(contains(good.output, "game data damaged")) << good.output;
}

// A folder in place of an installed file (a damaged copy, an unpacking gone wrong) is
// never read: the game names the file and why, then goes on without it, or ends with
// the damaged-data or incomplete-data message as it does when that file is missing.
// Such a folder used to end the program by an uncaught exception (exit 134) that named
// no file. Every kind of installed file the game reads has a row; files whose loss
// does not touch each other share a run, and the last row has the boot file missing.
TEST(ProgramRunFolder, AFolderInPlaceOfAnInstalledFileIsNamedAndNeverCrashes) {
    GameFolder game(Install::Synthetic);
    auto shot = [](std::vector<std::string> args) {
        args.insert(args.end(), {"--shot", "s.png", "10", "--aspect", "16", "16"});
        return args;
    };
    const std::vector<std::string> title = shot({"--start-scene", "Title..."});
    const std::vector<std::string> floor = shot({"--floor", "101", "--seed", "1"});
    auto full = [&](const char* relative) { return (game / relative).string(); };
    auto refused = [&](const char* relative) { return full(relative) + ": is a folder\n"; };
    auto notAFile = [&](const char* relative) { return full(relative) + " is not a file: delete it"; };
    const std::string incomplete = "error: Zimbrel - game data incomplete: The installed game data is incomplete: ";
    struct Row {
        std::vector<const char*> files;  // below the game's folder
        bool folder;                     // a folder in each one's place, else the files are missing
        std::vector<std::string> args;
        int exitCode;
        std::vector<std::string> lines;  // what names each file
    };
    const std::vector<Row> rows = {
        {{"assets/DATA/EXI/ZM.EXI", "assets/DATA/EXI/ZM.PNG", "assets/DATA/AI/AISEQ.BIN",
          "assets/DATA/2D_EN/UI/BG00A_00.PNG"},
         true,
         title,
         0,
         {"effects: cannot open " + refused("assets/DATA/EXI/ZM.EXI"),
          "effects: cannot open " + refused("assets/DATA/EXI/ZM.PNG"), "ai: DATA/AI/AISEQ.BIN: is a folder\n",
          "texture: failed to load " + refused("assets/DATA/2D_EN/UI/BG00A_00.PNG")}},
        {{"assets/DATA/CHR/C00/C00A.IGB"}, true, floor, 0, {"cannot open " + refused("assets/DATA/CHR/C00/C00A.IGB")}},
        {{"assets/DATA/CHR/C00/C00A_BODY.IGB", "assets/DATA/CHR/E01/E01A.IGB", "assets/DATA/PARAM_EN/PRMITEM00.PRM"},
         true,
         floor,
         0,
         {"cannot open " + refused("assets/DATA/CHR/C00/C00A_BODY.IGB"),
          "cannot open " + refused("assets/DATA/CHR/E01/E01A.IGB"),
          "items: DATA/PARAM_EN/PRMITEM00.PRM: is a folder\n"}},
        {{"assets/DATA/ACTION/C00A.ACT", "assets/DATA/MAP/M01/MR01_01.IGB"},
         true,
         floor,
         0,
         {"chr C00A: ACT DATA/ACTION/C00A.ACT: is a folder\n", "game: DATA/MAP/M01/MR01_01.IGB: is a folder\n"}},
        {{"assets/DATA/PARAM/PRMCHAR.PRM"}, true, floor, 0, {"game: PRMCHAR DATA/PARAM/PRMCHAR.PRM: is a folder\n"}},
        {{"assets/DATA/EVENT_EN/E07.EVT"},
         true,
         shot({"--floor", "101", "--seed", "1", "--event", "7"}),
         0,
         {"event: cannot read DATA/EVENT_EN/E07.EVT: is a folder\n"}},
        {{"assets/DATA/MAP/FLOOR/F101.FDT"},
         true,
         floor,
         1,
         {"error: Zimbrel - game data damaged: The game cannot go on: floor 101: DATA/MAP/FLOOR/F101.FDT: is a folder. "
          "The installed game data is incomplete or damaged."}},
        {{"disc/SLUS_483.05", "disc/SOUND_EN/ZMBSOUND.SFS", "disc/MOVIE_EN/OPENING.PSS"},
         true,
         title,
         2,
         {incomplete + notAFile("disc/SOUND_EN/ZMBSOUND.SFS") + " " + notAFile("disc/MOVIE_EN/OPENING.PSS") + " " +
          notAFile("disc/SLUS_483.05") + "; Put the .iso image of your disc in this folder: "}},
        {{"disc/SLUS_483.05"},
         false,
         title,
         2,
         {incomplete + full("disc/SLUS_483.05") +
          " is missing; Put the .iso image of your disc in this folder: " + game.exe().parent_path().string() +
          "; Then start zimbrel again, or drag the .iso onto zimbrel: the game copies the missing files from it "
          "(the .iso can be deleted afterwards).\n"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.files.front()) + (row.folder ? " (folders)" : " (missing)"));
        const fs::path kept = game / "kept";
        fs::create_directories(kept);
        for (const char* file : row.files) {
            if (fs::exists(game / file)) fs::rename(game / file, kept / fs::path(file).filename());
            if (row.folder) fs::create_directories(game / file / "inside");
        }
        const RunResult result = game.run(row.args);
        for (const char* file : row.files) {
            fs::remove_all(game / file);
            if (fs::exists(kept / fs::path(file).filename())) fs::rename(kept / fs::path(file).filename(), game / file);
        }

        EXPECT_EQ(result.exitCode, row.exitCode) << result.output;
        EXPECT_EQ(countOf(result.output, "crash:"), 0) << result.output;
        for (const std::string& line : row.lines) EXPECT_TRUE(contains(result.output, line)) << line << result.output;
    }
    // Every file back in its place, the game plays as before.
    RunResult plain = game.run(floor);
    EXPECT_EQ(plain.exitCode, 0) << plain.output;
    EXPECT_FALSE(contains(plain.output, "is a folder")) << plain.output;
}

}  // namespace
}  // namespace zimbrel
