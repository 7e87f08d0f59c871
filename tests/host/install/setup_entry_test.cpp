// The setup entry as the player meets it: the built game copied into a folder of
// its own (the executable's folder is where assets, disc and the log land) and run
// with disc images made by xorriso.
#include "host/setup_entry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>

#include "audio/sound_folders.h"
#include "fixtures/disc_image.h"
#include "fixtures/edition_discs.h"
#include "fixtures/pss_writer.h"
#include "fixtures/sound_archive_writer.h"
#include "test_process.h"
#include "test_support.h"

namespace zimbrel {
namespace {

namespace fs = std::filesystem;
using fixtures::buildDiscImage;
using fixtures::pssMovie;
using fixtures::UsaDisc;
using fixtures::usaDisc;
using fixtures::UsaDiscDesc;
using test::readFile;
using test::TempDir;
using test::writeFile;

struct RunResult {
    int exitCode = -1;
    std::string output;  // standard output and error
    std::string log;     // zimbrel.log in the game's folder
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Every path below root, sorted.
std::vector<std::string> filesUnder(const fs::path& root) {
    std::vector<std::string> out;
    std::error_code ec;
    if (!fs::exists(root, ec)) return out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        out.push_back(fs::relative(e.path(), root).generic_string());
    std::sort(out.begin(), out.end());
    return out;
}

class GameFolder {
public:
    GameFolder() {
        fs::create_directories(exe);
        std::error_code ec;
        fs::create_hard_link(test::gameExe(), program, ec);
        if (ec) fs::copy_file(test::gameExe(), program);
    }

    // Runs the game without a display (message boxes then go to standard error).
    RunResult run(const std::vector<std::string>& args, const fs::path& workingDir = {}) {
        test::ProcessRun process;
        process.program = program;
        process.args = args;
        process.workingDir = workingDir;
        process.outputFile = dir / "output.txt";
        process.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
        process.timeoutSeconds = 60;
        const test::ProcessResult ended = test::runProcess(process);
        RunResult result;
        if (!ended.started) ADD_FAILURE() << "cannot start " << program;
        if (ended.timedOut) ADD_FAILURE() << "the game did not end";
        result.exitCode = ended.exitCode;
        result.output = readFile(process.outputFile);
        std::error_code ec;
        if (fs::exists(exe / "zimbrel.log", ec)) result.log = readFile(exe / "zimbrel.log");
        return result;
    }

    // The installed folders and anything left beside them, without the program and its log.
    std::vector<std::string> written() const {
        std::vector<std::string> out;
        for (const std::string& p : filesUnder(exe))
            if (p != "zimbrel" && p.rfind("zimbrel.", 0) != 0 && p.find(".iso") == std::string::npos) out.push_back(p);
        return out;
    }

    TempDir dir;
    fs::path exe = dir / "game";
    fs::path program = exe / test::gameExe().filename();
};

class SetupEntryTest : public testing::Test {
protected:
    void SetUp() override {
        // These runs rely on a missing display sending message boxes to standard error;
        // a Windows program always has its desktop, and a box there waits for a click.
        if (test::kOnWindows) GTEST_SKIP() << "message boxes of a Windows program wait for a click";
    }

    fs::path makeUsaImage(const fs::path& image, const UsaDiscDesc& desc = {}) {
        usa = usaDisc(desc);
        buildDiscImage(game.dir / ("staging-" + image.stem().string()), image, usa.files);
        return image;
    }

    fs::path makeImage(const fs::path& image, const std::vector<fixtures::DiscFile>& files) {
        buildDiscImage(game.dir / ("staging-" + image.stem().string()), image, files);
        return image;
    }

    void expectGameDataInstalled() {
        for (const auto& f : usa.archive.files) {
            SCOPED_TRACE(f.outputPath);
            EXPECT_EQ(readFile(game.exe / "assets" / f.outputPath), f.bytes);
        }
        for (const auto& f : usa.files) {
            if (f.path == "SLUS_483.05" || f.path.rfind("MOVIE_EN/", 0) == 0 || f.path.rfind("SOUND_EN/", 0) == 0) {
                EXPECT_EQ(readFile(game.exe / "disc" / f.path), f.bytes) << f.path;
            }
        }
        for (const std::string& p : game.written()) EXPECT_EQ(p.find(".partial"), std::string::npos) << p;
    }

    GameFolder game;
    UsaDisc usa;
};

TEST_F(SetupEntryTest, SetupDataInstallsEverythingThenFindsItPresent) {
    const fs::path image = makeUsaImage(game.dir / "usa.iso");
    const RunResult first = game.run({"--setup-data", image.string()});
    ASSERT_EQ(first.exitCode, 0) << first.output;
    expectGameDataInstalled();
    const std::string& log = first.log;
    EXPECT_EQ(log.rfind("Zimbrel log, started ", 0), 0u) << log;
    EXPECT_TRUE(contains(log, "] Zimbrel native port 0.3.1, exe " + game.exe.string() + ", args: --setup-data " +
                                  image.string() + "\r\n"))
        << log;
    EXPECT_TRUE(contains(log, "] asset root " + (game.exe / "assets").string() + ", disc " +
                                  (game.exe / "disc").string() + ", log " + (game.exe / "zimbrel.log").string() +
                                  "\r\n"))
        << log;
    EXPECT_TRUE(contains(log, "] data setup: extracting from " + image.string() + " [game data] [movies + sound]\r\n"))
        << log;
    // The first progress line shows however far the worker got before the first poll, which
    // depends on the machine's load: 0 % on an idle machine, more on a busy one.
    EXPECT_TRUE(std::regex_search(log, std::regex("\\] data setup: [0-9]+%\r\n"))) << log;
    EXPECT_TRUE(contains(log, "] data setup: " + std::to_string(usa.archive.files.size()) + " files extracted to " +
                                  (game.exe / "assets").string() + "\r\n"))
        << log;
    EXPECT_TRUE(contains(log, "] data setup: 4 movie / sound files copied to " + (game.exe / "disc").string() + "\r\n"))
        << log;
    EXPECT_TRUE(contains(log, "] data setup: complete\r\n")) << log;

    const auto before = game.written();
    const RunResult second = game.run({"--setup-data", image.string()});
    EXPECT_EQ(second.exitCode, 0) << second.output;
    EXPECT_TRUE(contains(second.log, "] data setup: game data already present\r\n")) << second.log;
    EXPECT_FALSE(contains(second.log, "extracting")) << second.log;
    EXPECT_EQ(game.written(), before);
    EXPECT_TRUE(fs::exists(game.exe / "zimbrel.old.log"));
}

// An image given to a game that is installed already gets an answer in one line, and
// the game starts as usual (its window then cannot open without a display): a missing,
// unreadable or foreign image is said, in a box too when started without options; the
// North American disc is noted. Nothing installed changes.
TEST_F(SetupEntryTest, AnImageGivenToAnInstalledGameGetsAnAnswer) {
    const fs::path usaImage = makeUsaImage(game.dir / "usa.iso");
    ASSERT_EQ(game.run({"--setup-data", usaImage.string()}).exitCode, 0);
    game.run({});  // the first start writes its settings file
    const auto installed = game.written();
    writeFile(game.dir / "junk.iso", std::string(40000, 'x'));
    const fs::path other = makeImage(game.dir / "other.iso", {{"README.TXT", "another disc"}});
    fs::create_directory(game.dir / "folder.iso");
    const std::string notUsed = "] warning: Zimbrel - disc image not used: The disc image ";
    const std::string startsAsUsual = "); the game installed here starts as usual.\r\n";
    struct Case {
        fs::path image;
        std::string logLine;
    };
    const Case cases[] = {
        {game.dir / "missing.iso",
         notUsed + (game.dir / "missing.iso").string() + " cannot be used (there is no such file" + startsAsUsual},
        {game.dir / "junk.iso", notUsed + (game.dir / "junk.iso").string() +
                                    " cannot be used (junk.iso is not an ISO 9660 disc image (a 2048-byte-sector .iso "
                                    "is required)" +
                                    startsAsUsual},
        {game.dir / "folder.iso", notUsed + (game.dir / "folder.iso").string() +
                                      " cannot be used (cannot open folder.iso: is a folder" + startsAsUsual},
        {other, notUsed + other.string() + " cannot be used (other.iso is not a disc of this game" + startsAsUsual},
        {usaImage, "] data setup: " + usaImage.string() +
                       " is the North American disc, whose game data is installed already\r\n"},
    };
    for (const Case& c : cases) {
        const RunResult r = game.run({c.image.string()});
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_TRUE(contains(r.log, c.logLine)) << r.log;
        EXPECT_FALSE(contains(r.log, "extracting")) << r.log;
        const bool said = c.image != usaImage;
        EXPECT_EQ(contains(r.output, "Zimbrel - disc image not used\n"), said) << "the box's text\n" << r.output;
        EXPECT_EQ(game.written(), installed) << c.image;
    }
    // Given with an option, the line is logged and no box is shown.
    const RunResult withOption = game.run({(game.dir / "missing.iso").string(), "--floor", "101"});
    EXPECT_TRUE(contains(withOption.log, notUsed)) << withOption.log;
    EXPECT_FALSE(contains(withOption.output, "Zimbrel - disc image not used\n")) << withOption.output;
}

TEST_F(SetupEntryTest, NoImageAnywhereNeedsTheGameData) {
    const RunResult plain = game.run({});
    EXPECT_EQ(plain.exitCode, 2);
    const std::string text = gameDataNeededText();
    // gameDataNeededText names this test's folder; the game names its own.
    const std::string folderLine = "put it in this folder:\n" + game.exe.string() + "\n\n";
    EXPECT_TRUE(contains(plain.output, "Zimbrel - game data needed")) << plain.output;
    EXPECT_TRUE(contains(plain.output, folderLine)) << plain.output;
    // The log has the box's text as one entry.
    EXPECT_TRUE(contains(plain.log,
                         "] error: Zimbrel - game data needed: Zimbrel needs the game data from your own "
                         "copy of Zimbrel (USA, PlayStation 2). Make an .iso image of your disc and put it in this "
                         "folder: " +
                             game.exe.string() + "; Then start "))
        << plain.log;
    // The program as the system shows it.
    EXPECT_TRUE(contains(plain.log, "; Then start " + game.program.filename().string() + " again.")) << plain.log;
    EXPECT_TRUE(
        contains(plain.log, "You can also drag the .iso file onto " + game.program.filename().string() + ".\r\n"))
        << plain.log;
    EXPECT_EQ(game.written(), std::vector<std::string>{});
}

// A voice disc given while nothing is installed is never used for the game data; the
// player is told which edition it is, what it adds and that the North American disc
// comes first, not given the general text.
TEST_F(SetupEntryTest, AVoiceDiscWithNothingInstalledSaysTheNorthAmericanDiscComesFirst) {
    struct Case {
        const char* image;
        std::vector<fixtures::DiscFile> files;
        std::vector<std::string> args;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"eu.iso",
         fixtures::europeDiscFiles({}),
         {"--setup-data"},
         "eu.iso is the European edition of Zimbrel (SLES-69027). It adds English voices and the dubbed movies to an "
         "installed game whose voices are Japanese, but it does not hold the game data."},
        {"jp.iso",
         fixtures::japanDiscFiles("sound"),
         {},
         "jp.iso is the Japanese edition of Zimbrel (SLPM-71358). It adds the Japanese voices to an installed game, "
         "but it does not hold the game data."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        const fs::path image = makeImage(game.dir / c.image, c.files);
        std::vector<std::string> args = c.args;
        args.push_back(image.string());
        const RunResult r = game.run(args);
        EXPECT_EQ(r.exitCode, 2) << r.output;
        // The box's lines make one log entry.
        const std::string text = c.says +
                                 " Install the game first from the North American disc (SLUS-48305): make an .iso "
                                 "image of it and put it in this folder: " +
                                 game.exe.string() + "; Then start " + game.program.filename().string() +
                                 " again. After that, this image can add its voices.";
        EXPECT_TRUE(contains(r.log, "] error: Zimbrel - game data needed: " + text + "\r\n")) << r.log;
        EXPECT_FALSE(contains(r.log, "your own copy of Zimbrel (USA, PlayStation 2)")) << r.log;
        EXPECT_EQ(game.written(), std::vector<std::string>{});
    }
}

// A failed installation: the image, the exit code 3, the message and nothing written.
struct EntryFailure {
    const char* name;
    std::function<void(UsaDiscDesc&)> spoil;
    std::function<void(const fs::path& exe)> prepare;
    std::string message;  // after the image path in "Could not prepare the game data from"
};

class SetupEntryFailure : public SetupEntryTest, public testing::WithParamInterface<EntryFailure> {};

TEST_P(SetupEntryFailure, ExitsWithThreeAndWritesNothing) {
    const EntryFailure& c = GetParam();
    UsaDiscDesc desc;
    if (c.spoil) c.spoil(desc);
    const fs::path image = makeUsaImage(game.dir / "usa.iso", desc);
    if (c.prepare) c.prepare(game.exe);
    const auto before = game.written();
    const RunResult r = game.run({"--setup-data", image.string()});
    EXPECT_EQ(r.exitCode, 3) << r.output;
    // One log entry, the box's lines and paragraphs joined.
    const std::size_t at = r.log.find("] error: Zimbrel - setup failed: ");
    ASSERT_NE(at, std::string::npos) << r.log;
    const std::string entry = r.log.substr(at, r.log.find("\r\n", at) - at);
    EXPECT_EQ(entry.rfind("] error: Zimbrel - setup failed: Could not prepare the game data from " + image.string() +
                              "; " + c.message,
                          0),
              0u)
        << entry;
    EXPECT_TRUE(entry.ends_with(" Details are in zimbrel.log.")) << entry;
    EXPECT_EQ(entry.find('\n'), std::string::npos) << entry;
    // Started with an option: no message box, only the log and standard error.
    EXPECT_FALSE(contains(r.output, "Zimbrel - setup failed\n\n")) << r.output;
    EXPECT_TRUE(contains(r.output, "error: Zimbrel - setup failed: ")) << r.output;
    EXPECT_EQ(game.written(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetupEntryFailure,
    testing::Values(
        EntryFailure{"not_the_usa_disc",
                     [](UsaDiscDesc& s) { s.systemCnf = false; },
                     {},
                     "usa.iso is not Zimbrel (USA, SLUS-48305). The port needs the North American disc."},
        EntryFailure{"no_movies", [](UsaDiscDesc& s) { s.movies.clear(); }, {}, "the disc image is missing MOVIE_EN"},
        EntryFailure{"bad_data_dir",
                     [](UsaDiscDesc& s) { s.archive.main.name = "NOTDATA"; },
                     {},
                     "DATA.DIR has an unexpected layout (not the Zimbrel USA disc?)"},
        EntryFailure{"two_names_one_file",
                     [](UsaDiscDesc& s) {
                         s.archive.main.files.push_back({"system.bin", "other bytes", {}, {}});
                     },
                     {},
                     "DATA.DIR lists two files under one name: DATA/SYSTEM.BIN and DATA/system.bin"},
        EntryFailure{"assets_in_the_way",
                     {},
                     [](const fs::path& exe) { writeFile(exe / "assets/mine.txt", "keep me"); },
                     "the folder 'assets' next to zimbrel exists but has no DATA folder. Delete it and start "
                     "again."},
        // An image whose install would lack what the game starts with is refused.
        EntryFailure{"no_opening_movie",
                     [](UsaDiscDesc& s) {
                         s.movies = {{"ENDING.PSS", pssMovie(3, 4)}};
                     },
                     {},
                     "usa.iso is not the game's North American disc: it has no MOVIE_EN/OPENING.PSS, which "
                     "the game starts with."}),
    [](const testing::TestParamInfo<EntryFailure>& info) { return std::string(info.param.name); });

TEST_F(SetupEntryTest, DroppedImageIsAPlainStartWithMessageBoxes) {
    UsaDiscDesc desc;
    desc.systemCnf = false;
    const fs::path image = makeUsaImage(game.dir / "game.ISO", desc);
    const RunResult r = game.run({image.string()});
    EXPECT_EQ(r.exitCode, 3) << r.output;
    // Without a desktop the message box text goes to standard error.
    EXPECT_TRUE(contains(r.output, "Zimbrel - setup failed\n\nCould not prepare the game data from\n" + image.string() +
                                       "\n\ngame.ISO is not Zimbrel (USA, SLUS-48305)."))
        << r.output;
    EXPECT_EQ(game.written(), std::vector<std::string>{});
}

// The image argument: a first argument of five characters ending in ".iso" (in the
// working folder here), or the one right after "--setup-data" whatever follows it;
// ".iso" alone is too short to count, and the game data is still needed.
TEST_F(SetupEntryTest, TheImageIsTheFirstArgumentOrTheOneAfterSetupData) {
    UsaDiscDesc desc;
    desc.systemCnf = false;
    makeUsaImage(game.dir / "a.iso", desc);
    fs::copy_file(game.dir / "a.iso", game.dir / ".iso");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string says;
    };
    const Case cases[] = {
        {{"a.iso"}, 3, "\n\na.iso is not Zimbrel (USA, SLUS-48305)."},
        {{"--setup-data", "a.iso", "--console"},
         3,
         "the game data from a.iso; a.iso is not Zimbrel (USA, SLUS-48305)."},
        {{".iso"}, 2, "Zimbrel - game data needed\n\nZimbrel needs the game data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const RunResult r = game.run(c.args, game.dir.path());
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        EXPECT_TRUE(contains(r.output, c.says)) << r.output;
        EXPECT_EQ(game.written(), std::vector<std::string>{});
    }
}

// An image of another format dropped on the program (or given alone) is named, and the
// player learns that only a plain .iso copy is taken, whether the game data is still
// needed or installed already.
TEST_F(SetupEntryTest, ADroppedImageOfAnotherFormatIsNamed) {
    struct Case {
        const char* name;
        bool installed;
        int exitCode;  // an installed game then fails to open its window: no display here
        std::string title;
    };
    const Case cases[] = {
        {"disc.bin", false, 2, "Zimbrel - game data needed"},
        {"Disc.CUE", false, 2, "Zimbrel - game data needed"},
        {"disc.nrg", true, 1, "Zimbrel - disc image not used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.installed) {
            fs::create_directories(game.exe / "assets" / "DATA");
            for (const char* file : {"disc/SOUND_EN/ZMBSOUND.SFS", "disc/MOVIE_EN/OPENING.PSS", "disc/SLUS_483.05"})
                writeFile(game.exe / file, "");
        }
        const fs::path image = game.dir / c.name;
        writeFile(image, std::string(4096, 'x'));
        const RunResult r = game.run({image.string()});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        const std::string named = std::string(c.name) +
                                  " is a disc image of another kind. Zimbrel takes only a plain .iso copy of the disc "
                                  "(its 2048-byte sectors in one file), not a BIN/CUE, IMG, MDF or NRG image.";
        EXPECT_TRUE(contains(r.output, c.title + "\n\n" + named)) << r.output;
        EXPECT_TRUE(contains(r.log, "] error: " + c.title + ": " + named) ||
                    contains(r.log, "] warning: " + c.title + ": " + named))
            << r.log;
    }
}

// The image's name reaches the failure message that the log keeps: a line feed in
// it cannot start a forged log line, whether the image is missing or no ISO.
TEST_F(SetupEntryTest, AnImageNameCannotForgeLogLines) {
    const std::string forged = "a\n[    0.000] forged: data setup: complete";
    writeFile(game.dir / ("junk" + forged), std::string(40000, 'x'));
    for (const fs::path& image : {fs::path("/x") / forged, game.dir / ("junk" + forged)}) {
        const RunResult r = game.run({"--setup-data", image.string()});
        EXPECT_EQ(r.exitCode, 3) << r.output;
        for (const std::string& text : {r.output, r.log}) {
            EXPECT_FALSE(contains(text, "\n[    0.000] forged")) << text;
            EXPECT_TRUE(contains(text, "a\\x0a[    0.000] forged: data setup: complete")) << text;
        }
    }
}

TEST_F(SetupEntryTest, DroppedJapaneseImageAddsItsVoicesAfterTheData) {
    const fs::path usaImage = makeUsaImage(game.exe / "usa.iso");
    const fs::path japan =
        makeImage(game.dir / "jp.iso", fixtures::japanDiscFiles(fixtures::japaneseVoicedSoundArchive()));
    const RunResult r = game.run({japan.string()});
    // Both installations succeed; then the game starts, and its window cannot open
    // without a display.
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_TRUE(contains(r.log, "] data setup: extracting from " + usaImage.string())) << r.log;
    EXPECT_TRUE(contains(r.log, "] data setup: complete\r\n")) << r.log;
    EXPECT_TRUE(contains(r.log, "] voice setup: Japanese voices in ")) << r.log;
    EXPECT_TRUE(fs::exists(game.exe / "disc/SOUND_JP/ZMBSOUND.SFS"));
    expectGameDataInstalled();
}

// A plain start with a North American and a Japanese image beside the game: the data
// comes from the one, the voices from the other.
TEST_F(SetupEntryTest, ImagesBesideTheGameGiveTheDataAndTheVoicesOfTheirEditions) {
    const fs::path japan =
        makeImage(game.exe / "jp.iso", fixtures::japanDiscFiles(fixtures::japaneseVoicedSoundArchive()));
    const fs::path usaImage = makeUsaImage(game.exe / "usa.iso");
    const RunResult r = game.run({});
    // Then the game starts, and its window cannot open without a display.
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_TRUE(contains(r.log, "] data setup: extracting from " + usaImage.string() + " [game data]")) << r.log;
    EXPECT_TRUE(contains(r.log, "] voice setup: Japanese voices from " + japan.string() + "\r\n")) << r.log;
    EXPECT_TRUE(fs::exists(game.exe / "disc/SOUND_JP/ZMBSOUND.SFS"));
    expectGameDataInstalled();
}

TEST_F(SetupEntryTest, LargerNorthAmericanImageBesideTheGameIsUsed) {
    const fs::path small = makeUsaImage(game.exe / "a.iso");
    UsaDiscDesc bigger;
    bigger.boot = std::string(300000, 'b');
    const fs::path large = makeUsaImage(game.exe / "b.iso", bigger);
    ASSERT_GT(fs::file_size(large), fs::file_size(small));
    // A European image given: it never supplies the data; the larger North American
    // image beside the game does.
    const fs::path europe = makeImage(game.dir / "eu.iso", fixtures::europeDiscFiles({}));
    const RunResult r = game.run({"--setup-data", europe.string()});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(contains(r.log, "] data setup: extracting from " + large.string() + " [game data]")) << r.log;
    EXPECT_EQ(readFile(game.exe / "disc/SLUS_483.05"), bigger.boot);
}

TEST_F(SetupEntryTest, JapaneseImageAddsJapaneseVoices) {
    ASSERT_EQ(game.run({"--setup-data", makeUsaImage(game.dir / "usa.iso").string()}).exitCode, 0);
    const std::string sound = fixtures::japaneseVoicedSoundArchive();
    const fs::path japan = makeImage(game.dir / "jp.iso", fixtures::japanDiscFiles(sound));
    const RunResult r = game.run({"--setup-data", japan.string()});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(readFile(game.exe / "disc/SOUND_JP/ZMBSOUND.SFS"), sound);
    EXPECT_TRUE(contains(r.log, "] voice setup: Japanese voices from " + japan.string() + "\r\n")) << r.log;
    EXPECT_TRUE(contains(
        r.log, "] voice setup: Japanese voices in " + (game.exe / "disc/SOUND_JP/ZMBSOUND.SFS").string() + "\r\n"))
        << r.log;

    // Installed once: a second run has nothing to do, and says so.
    const RunResult again = game.run({"--setup-data", japan.string()});
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_TRUE(contains(
        again.log, "] voice setup: " + japan.string() + " adds the Japanese voices, which are installed already\r\n"))
        << again.log;
    EXPECT_FALSE(contains(again.log, "voice setup: Japanese voices from")) << again.log;
}

TEST_F(SetupEntryTest, JapaneseVoiceFailureExitsWithThreeInASetupRun) {
    ASSERT_EQ(game.run({"--setup-data", makeUsaImage(game.dir / "usa.iso").string()}).exitCode, 0);
    auto files = fixtures::japanDiscFiles("");
    files.back() = {"SOUND/OTHER.SFS", "x"};
    const fs::path japan = makeImage(game.dir / "jp.iso", files);
    const auto before = game.written();
    const RunResult r = game.run({"--setup-data", japan.string()});
    EXPECT_EQ(r.exitCode, 3) << r.output;
    EXPECT_TRUE(contains(r.log, "] voice setup: failed: the Japan disc image is missing SOUND/ZMBSOUND.SFS\r\n"))
        << r.log;
    EXPECT_TRUE(contains(r.log, "] error: Zimbrel - Japanese voices: Could not prepare the Japanese voices from " +
                                    japan.string() +
                                    "; the Japan disc image is missing SOUND/ZMBSOUND.SFS; The game runs with "
                                    "the English voices.\r\n"))
        << r.log;
    EXPECT_EQ(game.written(), before);
}

TEST_F(SetupEntryTest, EuropeanImageDubsAJapaneseVoicedInstallation) {
    // A North American image carrying the Japanese-voiced sound archive.
    UsaDiscDesc desc;
    desc.sound = fixtures::japaneseVoicedSoundArchive();
    const fs::path usaImage = makeUsaImage(game.exe / "usa.iso", desc);
    fixtures::EuropeDiscDesc europe;
    europe.movies = {{"OPENING.PSS", pssMovie(101, 7)}, {"ENDING.PSS", pssMovie(103, 4)}};
    const fs::path europeImage = makeImage(game.dir / "eu.iso", fixtures::europeDiscFiles(europe));

    // The data is missing: it comes from the image beside the game, then the voices
    // from the European image given. The game knows the stand-in archive by its digest.
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx",
                  static_cast<unsigned long long>(fixtures::japaneseVoicedSoundArchiveDigest()));
    test::setEnvironment("ZIMBREL_JAPANESE_ARCHIVE_DIGEST", digest);
    const RunResult r = game.run({"--setup-data", europeImage.string()});
    test::setEnvironment("ZIMBREL_JAPANESE_ARCHIVE_DIGEST", std::nullopt);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(contains(r.log, "] data setup: extracting from " + usaImage.string())) << r.log;
    EXPECT_TRUE(contains(r.log, "] voice setup: English voices from " + europeImage.string() + "\r\n")) << r.log;
    EXPECT_EQ(readFile(game.exe / "disc/SOUND_EN_DUB/ZMBSOUND.SFS"), europe.sound);
    EXPECT_EQ(readFile(game.exe / "disc/MOVIE_EN_DUB/OPENING.PSS"), pssMovie(1, 7));
    EXPECT_FALSE(fs::exists(game.exe / "disc/MOVIE_EN_DUB/ENDING.PSS"));
    EXPECT_TRUE(contains(r.log, ", 1 movie(s) with English audio in ")) << r.log;
}

TEST_F(SetupEntryTest, EuropeanImageHasNothingToAddToEnglishVoices) {
    ASSERT_EQ(game.run({"--setup-data", makeUsaImage(game.dir / "usa.iso").string()}).exitCode, 0);
    fixtures::EuropeDiscDesc europe;
    europe.movies = {{"OPENING.PSS", pssMovie(101, 7)}};
    const fs::path europeImage = makeImage(game.dir / "eu.iso", fixtures::europeDiscFiles(europe));
    const RunResult r = game.run({"--setup-data", europeImage.string()});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(contains(r.log, "voice setup: English voices from")) << r.log;
    EXPECT_FALSE(fs::exists(game.exe / "disc/SOUND_EN_DUB"));
    // Not ignored without a word: the player learns what the image adds and why nothing
    // was added, with the digest to give when the installed voices are Japanese.
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx",
                  static_cast<unsigned long long>(audio::soundArchiveDigest(
                      std::span(reinterpret_cast<const std::uint8_t*>(usa.fileBytes("SOUND_EN/ZMBSOUND.SFS").data()),
                                audio::kArchiveIdentityBytes))));
    EXPECT_TRUE(contains(r.log,
                         "] warning: Zimbrel - English voices: eu.iso is the European edition of Zimbrel "
                         "(SLES-69027). It adds English voices and the dubbed movies to an installed game whose "
                         "voices are Japanese. The installed sound archive counts as English-voiced, so "
                         "nothing was added. If its voices are Japanese, start the game with the environment "
                         "variable ZIMBREL_JAPANESE_ARCHIVE_DIGEST=" +
                             std::string(digest) + " and give the image again.\r\n"))
        << r.log;
    // The voice check names the installed archive's digest on every start.
    EXPECT_TRUE(contains(r.log, "] voice check: the installed sound archive " +
                                    (game.exe / "disc/SOUND_EN/ZMBSOUND.SFS").string() + " has the digest " + digest +
                                    ", taken for the English-voiced one\r\n"))
        << r.log;
}

}  // namespace
}  // namespace zimbrel
