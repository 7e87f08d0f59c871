/*
 * Builds disc images, runs the data setup on them and compares the installed tree, the progress
 * counters and the error text with what the image holds. In the fixture tests `makeImage` comes
 * first, because it fills `disc`, the description that supplies the expected bytes, and then
 * `install` runs the setup into `exe` and leaves its message in `error`. Ordering and disk
 * failures are observed through the write hook in `os`, which sees a path and a step and makes
 * that step fail by returning true. A table of spoiled images covers the refusals. The last tests
 * call `copyImageRange` directly, without the fixture, to check range limits, chunking and
 * cancelling.
 */
#include "host/data_install.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <optional>
#include <set>
#include <thread>

#include "file_copy.h"
#include "fixtures/disc_image.h"
#include "fixtures/edition_discs.h"
#include "fixtures/pss_writer.h"
#include "host/install_paths.h"
#include "host/iso_reader.h"
#include "os.h"
#include "test_process.h"
#include "test_support.h"

namespace zimbrel {
namespace {

namespace fs = std::filesystem;
using fixtures::buildDiscImage;
using fixtures::DiscImageBytes;
using fixtures::patchRecord;
using fixtures::UsaDisc;
using fixtures::usaDisc;
using fixtures::UsaDiscDesc;
using test::readFile;
using test::TempDir;
using test::writeFile;

// Every path below root, "/"-separated and sorted.
std::vector<std::string> treeOf(const fs::path& root) {
    // A root that does not exist gives the same empty list as an empty folder, so a test that
    // expects an empty tree accepts both. The sort is needed because directory iteration has no
    // fixed order and the lists are compared whole.
    std::vector<std::string> out;
    std::error_code ec;
    if (!fs::exists(root, ec)) return out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        out.push_back(fs::relative(e.path(), root).generic_string());
    std::sort(out.begin(), out.end());
    return out;
}

bool anyPartial(const fs::path& root) {
    for (const std::string& p : treeOf(root))
        if (p.find(".partial") != std::string::npos) return true;
    return false;
}

// Each test gets its own temporary folder holding the image and the game folder side by side.
// `progress` lives as long as the test, so a cancel flag set before `install` is seen by the
// setup, and the counters can be read after it returns.
class DataInstallTest : public testing::Test {
protected:
    // The members are initialised before this body runs, so `exe` already has its path although it
    // is declared further down.
    DataInstallTest() { fs::create_directories(exe); }

    // Builds the image; the executable's folder is `exe`.
    void makeImage(const UsaDiscDesc& desc = {}, const std::vector<std::string>& xorrisoArgs = {}) {
        // `disc` must stay in step with the image on disk: the checks take their expected bytes
        // from it, not from the image.
        disc = usaDisc(desc);
        buildDiscImage(dir / "staging", image, disc.files, xorrisoArgs);
    }

    bool install(bool doData = true, bool doDisc = true) {
        // Cleared so that a message left by an earlier run in the same test cannot satisfy a later
        // check.
        error.clear();
        return setupUsaData(image, exe, doData, doDisc, progress, error);
    }

    // Expects a disc with both movies under their usual names, so it suits the default description
    // and not one that replaces `movies`.
    void expectInstalledFiles() {
        for (const auto& f : disc.archive.files) {
            SCOPED_TRACE(f.outputPath);
            EXPECT_EQ(readFile(exe / "assets" / f.outputPath), f.bytes);
        }
        EXPECT_EQ(readFile(exe / "disc/SLUS_483.05"), disc.fileBytes("SLUS_483.05"));
        EXPECT_EQ(readFile(exe / "disc/SOUND_EN/ZMBSOUND.SFS"), disc.fileBytes("SOUND_EN/ZMBSOUND.SFS"));
        EXPECT_EQ(readFile(exe / "disc/MOVIE_EN/OPENING.PSS"), disc.fileBytes("MOVIE_EN/OPENING.PSS"));
        EXPECT_EQ(readFile(exe / "disc/MOVIE_EN/ENDING.PSS"), disc.fileBytes("MOVIE_EN/ENDING.PSS"));
    }

    // Must stay the first member: `image` and `exe` are built from it, and members are initialised
    // in the order of declaration.
    TempDir dir;
    fs::path image = dir / "usa.iso";
    fs::path exe = dir / "game";
    UsaDisc disc;
    SetupProgress progress;
    std::string error;
};

TEST_F(DataInstallTest, FullInstallWritesEveryFileWholeAndLogsIt) {
    makeImage();
    EXPECT_FALSE(gameDataPresentIn(exe).dataPresent);
    testing::internal::CaptureStderr();
    // The result is stored and checked after the capture has been read, so a failing assertion
    // cannot leave the test while stderr is still captured.
    const bool ok = install();
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << error;
    expectInstalledFiles();
    EXPECT_TRUE(fs::is_regular_file(exe / "assets/DATA/EMPTY.DAT"));
    EXPECT_TRUE(fs::is_regular_file(exe / "assets/DATA/F001.pack"));
    EXPECT_FALSE(anyPartial(exe));
    EXPECT_FALSE(fs::exists(exe / "assets.partial"));

    const InstallState state = gameDataPresentIn(exe);
    EXPECT_TRUE(state.dataPresent);
    EXPECT_TRUE(state.discPresent);
    EXPECT_EQ(progress.phase.load(), SetupPhase::Done);
    EXPECT_EQ(progress.bytesDone.load(), progress.bytesTotal.load());
    EXPECT_EQ(progress.filesDone.load(), progress.filesTotal.load());
    // The 4 are the executable, the sound file and the two movies, which are counted together with
    // the archive's files.
    EXPECT_EQ(progress.filesTotal.load(), disc.archive.files.size() + 4);

    EXPECT_NE(log.find("data setup: " + std::to_string(disc.archive.files.size()) + " files extracted to " +
                       (exe / "assets").string() + "\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("data setup: 4 movie / sound files copied to " + (exe / "disc").string() + "\n"),
              std::string::npos)
        << log;
}

// A power cut must never leave an empty file that the completeness test accepts:
// every file and folder reaches the disk before the rename that makes it final. The
// install flushes what it wrote and nothing else (no flush of the whole disk, which
// waits for other programs' writes too): each file of the data tree and each of its
// folders before the tree is renamed, the disc files one by one.
TEST_F(DataInstallTest, EveryFileAndFolderIsFlushedBeforeItBecomesFinal) {
    makeImage();
    struct Flush {
        std::string path;  // relative to the executable's folder
        bool assetsFinal;  // whether the assets folder already existed then
    };
    std::vector<Flush> flushes;
    // The hook only records: it returns false, so each step goes on as usual. Whether assets
    // exists is sampled at the moment of the flush, which is what shows the order of flush and
    // rename afterwards.
    os::setWriteFaultHook([&](const fs::path& p, os::WriteStep step) {
        if (step == os::WriteStep::Sync)
            flushes.push_back({fs::relative(p, exe).generic_string(), fs::exists(exe / "assets")});
        return false;
    });
    const bool ok = install();
    // Removed before the assertion below can leave the test, because the hook holds references to
    // local variables.
    os::setWriteFaultHook({});
    ASSERT_TRUE(ok) << error;
    // Gives the state at the first flush of the path, or no value if it was never flushed. An
    // empty optional equals neither true nor false, so the EXPECT_EQ checks below also fail when a
    // flush is missing.
    auto flushed = [&](const std::string& path) {
        for (const Flush& f : flushes)
            if (f.path == path) return std::optional<bool>(f.assetsFinal);
        return std::optional<bool>();
    };
    // Collects each path the install may flush. It starts with the folders and grows in the loops
    // below; the last loop then rejects a flush of anything else.
    std::set<std::string> written = {".", "disc", "disc/SOUND_EN", "disc/MOVIE_EN", "assets.partial"};
    for (const auto& f : disc.archive.files) {
        const std::string file = "assets.partial/" + f.outputPath;
        EXPECT_EQ(flushed(file), false) << file;
        written.insert(file);
        // Climbs from the file to the top of the tree. For assets.partial/DATA/CHR/C00A.IGB it
        // checks assets.partial/DATA/CHR, then assets.partial/DATA, and stops at assets.partial,
        // which has its own check below.
        for (fs::path folder = fs::path(file).parent_path(); folder != "assets.partial";
             folder = folder.parent_path()) {
            EXPECT_EQ(flushed(folder.generic_string()), false) << folder;
            written.insert(folder.generic_string());
        }
    }
    EXPECT_EQ(flushed("assets.partial"), false) << "before the assets folder is renamed";
    // Since the first flush counts, this also says that the executable's folder was not flushed
    // before assets had its final name.
    EXPECT_EQ(flushed("."), true) << "the rename of the assets folder";
    for (const char* file : {"SLUS_483.05", "SOUND_EN/ZMBSOUND.SFS", "MOVIE_EN/OPENING.PSS", "MOVIE_EN/ENDING.PSS"}) {
        // Here the optional is tested only for having a value: the file must have been flushed
        // under its .partial name, whatever the state of assets was.
        EXPECT_TRUE(flushed(std::string("disc/") + file + ".partial")) << file;
        written.insert(std::string("disc/") + file + ".partial");
    }
    for (const char* folder : {"disc", "disc/SOUND_EN", "disc/MOVIE_EN"}) EXPECT_TRUE(flushed(folder)) << folder;
    for (const Flush& f : flushes) EXPECT_TRUE(written.count(f.path)) << f.path << " was not written by the install";
}

// A full disk fails a chunk's write in the middle of a copy, or only the flush of what
// was written (some file systems, an I/O error): the install fails and leaves nothing
// to mistake for a finished one. Disc files moved into place before the failure stay.
TEST_F(DataInstallTest, AFailedWriteOrFlushFailsTheInstallAndLeavesNothing) {
    UsaDiscDesc desc;
    // The chunks are kCopyBufferBytes, kCopyBufferBytes and 100 bytes long, so a fault that lets
    // one write pass strikes in the middle of the file.
    desc.boot = std::string(2 * kCopyBufferBytes + 100, 'b');  // three chunks
    makeImage(desc);
    struct Failing {
        std::string name;
        os::WriteStep step;
        int writesBefore;  // chunk writes of the file that pass before the failing one
        // What follows the path in the message. The message is compared whole, so an empty reason
        // means that it ends with the path.
        std::string reason;
    };
    const Failing failing[] = {
        {"assets.partial", os::WriteStep::Sync, 0, ": No space left on device"},
        {"assets.partial/DATA/EMPTY.DAT", os::WriteStep::Sync, 0, ": No space left on device"},
        {"disc/SOUND_EN/ZMBSOUND.SFS.partial", os::WriteStep::Sync, 0, ""},
        {"assets.partial/DATA/CHR/C00A.IGB", os::WriteStep::Write, 0, ""},
        {"disc/SLUS_483.05.partial", os::WriteStep::Write, 1, ""},
    };
    for (const auto& [name, step, writesBefore, reason] : failing) {
        SCOPED_TRACE(name);
        // Each round starts from an empty folder. Disc files left by the round before would count
        // as done and would not be written again, so the fault might never be reached.
        fs::remove_all(exe);
        fs::create_directories(exe);
        int writes = 0;
        os::setWriteFaultHook(
            [&, &name = name, step = step, writesBefore = writesBefore](const fs::path& p, os::WriteStep s) {
                // The counter moves only when path and step both match, so writes to other files
                // do not shift it. With writesBefore = 1 the first chunk compares 0 with 1 and
                // passes, and the second compares 1 with 1 and fails. A Sync fault strikes at the
                // first flush of its path.
                return p == exe / name && s == step && (s == os::WriteStep::Sync || writes++ == writesBefore);
            });
        const bool ok = install();
        os::setWriteFaultHook({});
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, "write error (disk full?) at " + (exe / name).string() + reason);
        EXPECT_FALSE(anyPartial(exe));
        EXPECT_FALSE(gameDataPresentIn(exe).discPresent);
        // This holds in every round: a data failure ends the run before the disc files, the second
        // disc case fails on this very file, and the executable, which fails in the last case, is
        // copied before it.
        EXPECT_FALSE(fs::exists(exe / "disc/SOUND_EN/ZMBSOUND.SFS"));
        // The data phase comes first: its failure stops before the rename, and before the
        // first disc file.
        const bool discPhase = name.rfind("disc/", 0) == 0;
        EXPECT_EQ(fs::exists(exe / "assets"), discPhase);
        // The opening movie is in place when either the executable or the sound file fails, so it
        // has to be copied before both. This is an assertion so that the next line does not read a
        // file that is not there.
        ASSERT_EQ(fs::exists(exe / "disc/MOVIE_EN/OPENING.PSS"), discPhase);
        if (discPhase) EXPECT_EQ(readFile(exe / "disc/MOVIE_EN/OPENING.PSS"), disc.fileBytes("MOVIE_EN/OPENING.PSS"));
    }
}

TEST_F(DataInstallTest, DiscRunCopiesOnlyWhatIsMissingOrDiffers) {
    makeImage();
    writeFile(exe / "disc/SOUND_EN/ZMBSOUND.SFS", disc.fileBytes("SOUND_EN/ZMBSOUND.SFS"));
    writeFile(exe / "disc/MOVIE_EN/OPENING.PSS", disc.fileBytes("MOVIE_EN/OPENING.PSS"));
    // Same size, other bytes: counted as done and left alone.
    writeFile(exe / "disc/MOVIE_EN/ENDING.PSS", std::string(disc.fileBytes("MOVIE_EN/ENDING.PSS").size(), 'z'));
    // Other size: copied again.
    writeFile(exe / "disc/SLUS_483.05", "old");
    ASSERT_TRUE(install(false, true)) << error;
    // Only the bytes still to be copied enter the total, here those of the executable, while
    // `filesDone` also counts the three files that were left alone.
    EXPECT_EQ(progress.bytesTotal.load(), disc.fileBytes("SLUS_483.05").size());
    EXPECT_EQ(progress.filesDone.load(), 4u);
    EXPECT_EQ(readFile(exe / "disc/SLUS_483.05"), disc.fileBytes("SLUS_483.05"));
    EXPECT_EQ(readFile(exe / "disc/MOVIE_EN/ENDING.PSS"),
              std::string(disc.fileBytes("MOVIE_EN/ENDING.PSS").size(), 'z'));
    // With the data phase switched off, not even an empty assets folder may appear.
    EXPECT_FALSE(fs::exists(exe / "assets"));
}

// A folder with something in it stands where a disc file goes: the copy cannot be moved
// over it, and the run stops naming it with the system's reason. The files moved into
// place before it stay.
TEST_F(DataInstallTest, AFolderInPlaceOfADiscFileStopsTheRunNamingIt) {
    makeImage();
    writeFile(exe / "disc/SOUND_EN/ZMBSOUND.SFS/mine.txt", "mine");
    EXPECT_FALSE(install(false, true));
    const std::string says = "cannot write " + (exe / "disc/SOUND_EN/ZMBSOUND.SFS").string() + ": ";
    // The system's own text differs between platforms, so only the fixed beginning is compared;
    // the size check on the next line then makes sure that some reason follows it.
    EXPECT_EQ(error.substr(0, says.size()), says) << error;
    EXPECT_GT(error.size(), says.size()) << error;
    EXPECT_EQ(readFile(exe / "disc/SOUND_EN/ZMBSOUND.SFS/mine.txt"), "mine");
    // The executable is moved into place before the sound file is tried, and the failure does not
    // take it back.
    EXPECT_EQ(readFile(exe / "disc/SLUS_483.05"), disc.fileBytes("SLUS_483.05"));
}

// The game-data tree cannot be made, or cannot take its final name: the run stops with
// the system's reason before any disc file. A tree written whole stays as assets.partial.
TEST_F(DataInstallTest, ADataTreeThatCannotBeMadeOrRenamedStopsTheRunNamingIt) {
    makeImage();
    {
        SCOPED_TRACE("an assets folder with something in it appears while the tree is flushed");
        bool appeared = false;
        os::setWriteFaultHook([&](const fs::path&, os::WriteStep step) {
            // The first flush comes after the setup has looked at the assets folder and before the
            // rename. Creating the folder any earlier would end in the refusal that the
            // assets_not_empty case tests, and the rename would never be tried.
            if (step == os::WriteStep::Sync && !appeared) {
                writeFile(exe / "assets/mine.txt", "mine");
                appeared = true;
            }
            return false;
        });
        const bool ok = install();
        os::setWriteFaultHook({});
        EXPECT_FALSE(ok);
        const std::string says = "cannot rename assets.partial to assets: ";
        EXPECT_EQ(error.substr(0, says.size()), says) << error;
        EXPECT_GT(error.size(), says.size()) << error;
        EXPECT_EQ(readFile(exe / "assets/mine.txt"), "mine");
        // The finished tree is kept in full under its temporary name, unlike after a failed write,
        // where it is removed.
        for (const auto& f : disc.archive.files) EXPECT_EQ(readFile(exe / "assets.partial" / f.outputPath), f.bytes);
        EXPECT_FALSE(fs::exists(exe / "disc"));
    }
    if (test::kOnWindows) return;
    {
        SCOPED_TRACE("a folder whose path fits with assets but not with assets.partial");
        // The system takes paths of up to PATH_MAX - 1 bytes.
        std::string deep = (dir / "deep").string();
        // Picks the length at which the temporary name is one byte too long. With a PATH_MAX of
        // 4096, "/assets.partial" has 15 bytes, so length is 4081: adding the 15 gives 4096, one
        // more than the 4095 allowed, while "/assets" would give 4088 and fit.
        const std::size_t length = PATH_MAX - 1 - std::string("/assets.partial").size() + 1;
        while (deep.size() + 201 < length) deep += "/" + std::string(200, 'd');
        // The loop above stops when at most 201 bytes are left, so this last name has at most 200
        // bytes and stays below the usual limit of 255 for one name.
        deep += "/" + std::string(length - deep.size() - 1, 'f');
        ASSERT_EQ(deep.size(), length);
        // Replaces the fixture's folder, so that `install` and the checks below work on the deep
        // path.
        exe = deep;
        fs::create_directories(exe);
        EXPECT_FALSE(install());
        const std::string says = "cannot write " + (exe / "assets.partial").string() + ": ";
        EXPECT_EQ(error.substr(0, says.size()), says) << error;
        EXPECT_GT(error.size(), says.size()) << error;
        EXPECT_TRUE(fs::is_empty(exe));
    }
}

TEST_F(DataInstallTest, EmptyAssetsFolderIsReplaced) {
    makeImage();
    // An empty folder is no obstacle, in contrast to the assets_not_empty case, where a single
    // file inside makes the setup refuse.
    fs::create_directories(exe / "assets");
    ASSERT_TRUE(install()) << error;
    expectInstalledFiles();
}

TEST_F(DataInstallTest, LowerCaseNamesOnTheImageAreInstalledUpperCase) {
    UsaDiscDesc desc;
    desc.movies = {{"opening.pss", fixtures::pssMovie(1, 2)}};
    makeImage(desc, {"-allow-lowercase"});
    {
        // Checks the fixture before the setup: the listing shows the spelling stored on the image,
        // which a successful lookup alone might not. The block ends the life of `iso` before the
        // install opens the same image.
        IsoImage iso;
        ASSERT_TRUE(iso.open(image));
        ASSERT_TRUE(iso.findPath("MOVIE_EN/opening.pss"));
        bool lowerListed = false;
        for (const IsoEntry& e : iso.listDirectory(*iso.findPath("MOVIE_EN"))) lowerListed |= e.name == "opening.pss";
        ASSERT_TRUE(lowerListed) << "xorriso kept the name upper-case; the case is not exercised";
    }
    ASSERT_TRUE(install()) << error;
    // The whole listing is compared, so a second, lower-case copy would be noticed too. This disc
    // has no ending movie, and the disc data still counts as present.
    EXPECT_EQ(treeOf(exe / "disc/MOVIE_EN"), std::vector<std::string>{"OPENING.PSS"});
    EXPECT_TRUE(gameDataPresentIn(exe).discPresent);
}

TEST_F(DataInstallTest, PresetCancelStopsBeforeTheFirstByteAndLeavesNothing) {
    makeImage();
    progress.cancel = true;
    EXPECT_FALSE(install());
    EXPECT_EQ(error, "cancelled");
    EXPECT_EQ(progress.bytesDone.load(), 0u);
    // The list must be empty, so a cancelled run may not even leave the assets.partial folder
    // behind.
    EXPECT_EQ(treeOf(exe), std::vector<std::string>{});
}

// A failure case: how the good image is spoiled, and the reason the run must give.
struct FailureCase {
    // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* name;
    // Changes the description from which the image is built. Either function may be empty and is
    // then skipped.
    std::function<void(const fs::path& image, const fs::path& exe, UsaDiscDesc& desc)> beforeBuild;
    // Changes the finished image, or puts something into the game folder before the setup runs.
    std::function<void(const fs::path& image, const fs::path& exe)> afterBuild;
    std::string reason;  // "*" at the end: a prefix
};

class DataInstallFailure : public DataInstallTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(DataInstallFailure, ReportsItsReasonAndWritesNothing) {
    const FailureCase& c = GetParam();
    UsaDiscDesc desc;
    if (c.beforeBuild) c.beforeBuild(image, exe, desc);
    makeImage(desc);
    if (c.afterBuild) c.afterBuild(image, exe);
    // Taken after both preparation steps, so files that a case itself puts into the game folder,
    // such as assets/notes.txt, belong to the expected tree.
    const auto before = treeOf(exe);
    EXPECT_FALSE(install());
    // The star itself is not compared: "DATA.BIN is truncated (*" asks for an error that starts
    // with "DATA.BIN is truncated (". This serves the messages that go on with details.
    if (!c.reason.empty() && c.reason.back() == '*')
        EXPECT_EQ(error.substr(0, c.reason.size() - 1), c.reason.substr(0, c.reason.size() - 1)) << error;
    else
        EXPECT_EQ(error, c.reason);
    // Compares paths only, not contents. It fails if the run adds a file or folder, and also if it
    // removes one that was there.
    EXPECT_EQ(treeOf(exe), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DataInstallFailure,
    testing::Values(
        FailureCase{"missing_image",
                    {},
                    [](const fs::path& image, const fs::path&) { fs::remove(image); },
                    "cannot open usa.iso: No such file or directory"},
        FailureCase{"image_is_a_folder",
                    {},
                    [](const fs::path& image, const fs::path&) {
                        fs::remove(image);
                        fs::create_directory(image);
                    },
                    "cannot open usa.iso: is a folder"},
        FailureCase{"not_an_iso",
                    {},
                    [](const fs::path& image, const fs::path&) { writeFile(image, std::string(40000, 'x')); },
                    "usa.iso is not an ISO 9660 disc image (a 2048-byte-sector .iso is required)"},
        FailureCase{"no_system_cnf",
                    [](const fs::path&, const fs::path&, UsaDiscDesc& s) { s.systemCnf = false; },
                    {},
                    "usa.iso is not Zimbrel (USA, SLUS-48305). The port needs the North American disc."},
        FailureCase{"no_movies",
                    [](const fs::path&, const fs::path&, UsaDiscDesc& s) { s.movies.clear(); },
                    {},
                    "the disc image is missing MOVIE_EN"},
        // Only what is missing is named.
        FailureCase{"no_sound_and_no_data_bin",
                    {},
                    [](const fs::path& image, const fs::path&) {
                        for (const auto& [from, to] :
                             {std::pair{"DATA.BIN;1", "DATA.BIX;1"}, std::pair{"ZMBSOUND.SFS;1", "ZMBSOUND.SFX;1"}}) {
                            // The new names are as long as the old ones, so each record keeps its
                            // layout and only the lookup by name fails. The capture is written `to
                            // = to` because C++17 does not let a lambda capture a structured
                            // binding by its plain name.
                            patchRecord(image, from,
                                        [to = to](DiscImageBytes& b, std::uint64_t r) { b.renameRecord(r, to); });
                        }
                    },
                    "the disc image is missing DATA.BIN, SOUND_EN/ZMBSOUND.SFS"},
        // The game starts with the opening movie: an image without it is refused before
        // anything is written, not installed as far as it goes.
        FailureCase{"no_opening_movie",
                    [](const fs::path&, const fs::path&, UsaDiscDesc& s) {
                        s.movies = {{"ENDING.PSS", fixtures::pssMovie(3, 4)}};
                    },
                    {},
                    "usa.iso is not the game's North American disc: it has no MOVIE_EN/OPENING.PSS, which the game "
                    "starts with."},
        FailureCase{"data_dir_unreadable",
                    {},
                    [](const fs::path& image, const fs::path&) {
                        // Sector 0x00FFFFFF at 2048 bytes each lies almost 32 GiB into the image,
                        // far past its end. The record is still found, but its data cannot be
                        // read.
                        patchRecord(image, "DATA.DIR;1",
                                    [](DiscImageBytes& b, std::uint64_t r) { b.setExtent(r, 0x00FFFFFF); });
                    },
                    "cannot read DATA.DIR"},
        FailureCase{"data_dir_too_small",
                    {},
                    [](const fs::path& image, const fs::path&) {
                        patchRecord(image, "DATA.DIR;1", [](DiscImageBytes& b, std::uint64_t r) { b.setSize(r, 100); });
                    },
                    "DATA.DIR is too small"},
        FailureCase{"data_bin_truncated",
                    {},
                    [](const fs::path& image, const fs::path&) {
                        patchRecord(image, "DATA.BIN;1", [](DiscImageBytes& b, std::uint64_t r) { b.setSize(r, 20); });
                    },
                    "DATA.BIN is truncated (*"},
        FailureCase{"unsafe_movie_name",
                    {},
                    [](const fs::path& image, const fs::path&) {
                        // Both names have 12 characters, so the record can be renamed in place.
                        // The new one would climb out of the target folder if it were used as a
                        // path.
                        patchRecord(image, "ENDING.PSS;1",
                                    [](DiscImageBytes& b, std::uint64_t r) { b.renameRecord(r, "../../X.PS;1"); });
                    },
                    "the disc image has an unusable file name in MOVIE_EN"},
        FailureCase{"assets_not_empty",
                    {},
                    [](const fs::path&, const fs::path& exe) { writeFile(exe / "assets/notes.txt", "mine"); },
                    "the folder 'assets' next to " + programName() +
                        " exists but has no DATA folder. Delete it and start again."},
        FailureCase{"assets_is_a_file",
                    {},
                    [](const fs::path&, const fs::path& exe) { writeFile(exe / "assets", "x"); },
                    "the folder 'assets' next to " + programName() +
                        " exists but has no DATA folder. Delete it and start again."},
        // DATA.BIN claims 4 GiB and 4000 overlapping files of nearly 4 GiB: more
        // than any disk holds, refused before anything is written.
        FailureCase{"not_enough_space",
                    [](const fs::path&, const fs::path&, UsaDiscDesc& s) {
                        // Each file claims 0xF0000000 bytes, which is 3.75 GiB, so 4000 of them
                        // ask for 15000 GiB, while the image itself holds none of that data.
                        for (int i = 0; i < 4000; ++i)
                            s.archive.main.dirs[0].files.push_back({"HUGE" + std::to_string(i), "", 0xF0000000u, 0u});
                    },
                    [](const fs::path& image, const fs::path&) {
                        // The claimed size has to be larger than the 3.75 GiB of one entry, or the
                        // run would stop at the truncation check before it looked at the free
                        // space.
                        patchRecord(image, "DATA.BIN;1",
                                    [](DiscImageBytes& b, std::uint64_t r) { b.setSize(r, 0xFFFFFFFFu); });
                    },
                    "not enough free disk space: *"},
        // DATA.BIN's extent moved to the image's end: planning passes, the copy reads
        // past the file and the partial tree is removed again.
        FailureCase{"image_read_error",
                    {},
                    [](const fs::path& image, const fs::path&) {
                        // For an image of 300 sectors the data would start at sector 299, which
                        // leaves 2048 bytes to read before the image ends.
                        const auto sectors = static_cast<std::uint32_t>(fs::file_size(image) / 2048);
                        patchRecord(image, "DATA.BIN;1",
                                    [&](DiscImageBytes& b, std::uint64_t r) { b.setExtent(r, sectors - 1); });
                    },
                    "read error in the disc image"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(CopyImageRange, CopiesThroughBufferOrSystemAndChecksTheRange) {
    TempDir dir;
    const std::string bytes = "0123456789abcdef";
    buildDiscImage(dir / "staging", dir / "a.iso", std::vector<fixtures::DiscFile>{{"A.BIN", bytes}});
    IsoImage iso;
    ASSERT_TRUE(iso.open(dir / "a.iso"));
    // The ranges below are absolute positions in the image, so the file's own offset is added to
    // each.
    const std::uint64_t at = iso.dataOffset(*iso.findPath("A.BIN"));
    // A second handle on the same image. Passed as `source` it selects the system copy, while a
    // null pointer selects the copy through `buffer`; both must give the same results.
    os::InputFile direct;
    ASSERT_TRUE(direct.open(dir / "a.iso"));
    SetupProgress progress;
    // With 5 bytes, a buffered copy of 12 takes chunks of 5, 5 and 2, and one of 11 takes 5, 5 and
    // 1.
    std::vector<std::uint8_t> buffer(5);  // several chunks per copy
    std::string error;
    for (os::InputFile* source : {static_cast<os::InputFile*>(nullptr), &direct}) {
        SCOPED_TRACE(source ? "system copy" : "buffered copy");
        // Each copy adds to this counter, so it is set back before the copy whose count is
        // checked.
        progress.bytesDone = 0;
        // Nothing has created the out folder in the first round, so the copy has to make the
        // parent folder itself.
        ASSERT_TRUE(copyImageRange(iso, at + 2, 12, dir / "out/part", progress, buffer, error, source)) << error;
        EXPECT_EQ(readFile(dir / "out/part"), bytes.substr(2, 12));
        EXPECT_EQ(progress.bytesDone.load(), 12u);
        // A last chunk of one byte.
        ASSERT_TRUE(copyImageRange(iso, at + 4, 11, dir / "out/odd", progress, buffer, error, source)) << error;
        EXPECT_EQ(readFile(dir / "out/odd"), bytes.substr(4, 11));
        // A range that ends at the image's last byte, and one that passes it.
        ASSERT_TRUE(copyImageRange(iso, iso.fileSize() - 3, 3, dir / "out/end", progress, buffer, error, source))
            << error;
        EXPECT_EQ(readFile(dir / "out/end"), readFile(dir / "a.iso").substr(iso.fileSize() - 3));
        // Asks for one byte more than the three that are left; the copy must fail and not return a
        // short file as a success.
        EXPECT_FALSE(copyImageRange(iso, iso.fileSize() - 3, 4, dir / "out/past", progress, buffer, error, source));
        EXPECT_EQ(error, "read error in the disc image");
    }
    // An empty range must still create the file, since the archive can hold files without content.
    ASSERT_TRUE(copyImageRange(iso, 0, 0, dir / "out/empty", progress, buffer, error)) << error;
    EXPECT_EQ(fs::file_size(dir / "out/empty"), 0u);

    fs::create_directories(dir / "out/folder");
    // A folder cannot be opened as the output file. This message is the path alone, with no system
    // reason after it.
    EXPECT_FALSE(copyImageRange(iso, 0, 10, dir / "out/folder", progress, buffer, error));
    EXPECT_EQ(error, "cannot write " + (dir / "out/folder").string());
}

// The destination is a pipe. Its writer cannot finish the first chunk before the
// reader has taken all but a pipe's capacity of it, and the reader sets cancel just
// before that point: the copy must stop right after the first chunk.
TEST(CopyImageRange, CancelTakesEffectAtTheNextChunk) {
#ifdef _WIN32
    GTEST_SKIP() << "the reader at the other end is a named pipe in the file system, which Windows has not";
#else
    TempDir dir;
    std::string big(3 * kCopyBufferBytes, '\0');
    // Marks the start of each 4096-byte block with the low byte of its number, so the file is not
    // one long run of zeros.
    for (std::size_t i = 0; i < big.size(); i += 4096) big[i] = static_cast<char>(i >> 12);
    buildDiscImage(dir / "staging", dir / "a.iso", std::vector<fixtures::DiscFile>{{"BIG.BIN", big}});
    IsoImage iso;
    ASSERT_TRUE(iso.open(dir / "a.iso"));
    os::InputFile direct;
    ASSERT_TRUE(direct.open(dir / "a.iso"));
    const fs::path pipe = dir / "pipe";
    ASSERT_TRUE(test::makeFifo(pipe));

    SetupProgress progress;
    std::uint64_t received = 0;
    // Has to run beside the copy: opening a named pipe waits until the other end is opened too,
    // and the writer stalls once the pipe is full.
    std::thread reader([&] {
        const int fd = ::open(pipe.c_str(), O_RDONLY);
        const std::uint64_t capacity = static_cast<std::uint64_t>(fcntl(fd, F_GETPIPE_SZ));
        // At this count, capacity + 1 bytes of the first chunk are still to come, one more than
        // the pipe can hold, so the writer must still be inside that chunk. With a capacity of
        // 65536, 65537 bytes are left.
        const std::uint64_t cancelAt = kCopyBufferBytes - capacity - 1;
        std::vector<char> chunk(65536);
        for (;;) {
            std::uint64_t want = chunk.size();
            // Shortens the read so that the count lands exactly on `cancelAt`. A full 64 KiB read
            // could step over it, and the equality test on the next line would never be true.
            if (received < cancelAt) want = std::min(want, cancelAt - received);
            if (received == cancelAt) progress.cancel = true;
            const ssize_t n = ::read(fd, chunk.data(), static_cast<std::size_t>(want));
            // Zero means that the writer has closed its end, which is how the loop finishes after
            // the cancelled copy.
            if (n <= 0) break;
            received += static_cast<std::uint64_t>(n);
        }
        ::close(fd);
    });
    std::vector<std::uint8_t> buffer;
    std::string error;
    const bool ok = copyImageRange(iso, iso.dataOffset(*iso.findPath("BIG.BIN")), big.size(), pipe, progress, buffer,
                                   error, &direct);
    // Joined before the checks: destroying a running thread object would end the program, and
    // `received` is a plain variable that may be read only once the reader has finished.
    reader.join();
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, "cancelled");
    // Exactly one chunk is counted: the cancel flag does not cut the chunk being written, and it
    // is seen before the second one starts.
    EXPECT_EQ(progress.bytesDone.load(), kCopyBufferBytes);
    // What was already in the pipe still reaches the reader, so it receives the first chunk whole
    // and nothing of the second.
    EXPECT_EQ(received, kCopyBufferBytes);
#endif
}

}  // namespace
}  // namespace zimbrel
