/*
 * Runs the English and Japanese voice installers against small disc images built in a temporary
 * folder, then checks the files, error text, log and progress they leave. A test places the
 * installed movies it needs, builds an image, and starts a run through a helper that passes the
 * shared error string and progress object. Successful runs are compared byte for byte with the
 * fixture data; failing or cancelled runs must return false with an exact message and leave no
 * voice files. A parameter table holds the failures tied to image contents or missing movies, and
 * a last test covers the atomic file write by itself.
 */
#include "host/voice_install.h"

#include <gtest/gtest.h>

#include "fixtures/disc_image.h"
#include "fixtures/edition_discs.h"
#include "fixtures/pss_writer.h"
#include "fixtures/sound_archive_writer.h"
#include "host/data_install.h"
#include "platform/file_status.h"
#include "test_support.h"

namespace zimbrel {
namespace {

namespace fs = std::filesystem;
using fixtures::buildDiscImage;
using fixtures::EuropeDiscDesc;
using fixtures::europeDiscFiles;
using fixtures::japanDiscFiles;
using fixtures::pssMovie;
using test::readFile;
using test::TempDir;
using test::writeFile;

class VoiceInstallTest : public testing::Test {
protected:
    VoiceInstallTest() { fs::create_directories(disc); }

    // The North American movies as the data installation leaves them.
    void installUsaMovies() {
        // The first number picks the video and the second the sound, so a dubbed result can be
        // recognised from its pair: video 1 with sound 7 can only be a mix of two sources.
        writeFile(disc / "MOVIE_EN/OPENING.PSS", pssMovie(1, 2));
        writeFile(disc / "MOVIE_EN/ENDING.PSS", pssMovie(3, 4));
        writeFile(disc / "MOVIE_EN/STAFF.PSS", pssMovie(5, 6));
    }

    bool english() {
        // The string is shared by all runs in a test, so it is emptied first; otherwise text from
        // an earlier run could satisfy a later check.
        error.clear();
        return setupEnglishVoicesIn(image, disc, progress, error);
    }

    bool japanese() {
        error.clear();
        return setupJapaneseVoicesIn(image, disc, progress, error);
    }

    // Must stay ahead of the two paths: members are initialised in declaration order, and both are
    // built from it.
    TempDir dir;
    fs::path image = dir / "voices.iso";
    // The constructor creates this folder but not the image, so a test that builds no image
    // exercises the open failure.
    fs::path disc = dir / "game/disc";
    SetupProgress progress;
    std::string error;
};

TEST_F(VoiceInstallTest, EuropeanImageAddsEnglishVoicesAndDubbedMovies) {
    installUsaMovies();
    EuropeDiscDesc desc;
    desc.movies = {
        {"OPENING.PSS", pssMovie(101, 7)},       // other video, English sound that lines up: dubbed
        {"ENDING.PSS", pssMovie(103, 4)},        // the same sound as the USA movie: nothing to write
        {"STAFF.PSS", pssMovie(105, 8, 4, 65)},  // one sound byte more per packet: kept
        {"EXTRA.PSS", pssMovie(9, 9)},           // no USA namesake: skipped
    };
    buildDiscImage(dir / "staging", image, europeDiscFiles(desc));
    // Capture ends before the first ASSERT, because a failing ASSERT returns at once and would
    // leave stderr captured.
    testing::internal::CaptureStderr();
    const bool ok = english();
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << error;

    EXPECT_EQ(readFile(disc / "SOUND_EN_DUB/ZMBSOUND.SFS"), desc.sound);
    // The USA movie's video with the European movie's sound.
    EXPECT_EQ(readFile(disc / "MOVIE_EN_DUB/OPENING.PSS"), pssMovie(1, 7));
    // Listing the folder proves that the other three movies wrote nothing, under any name. With
    // one expected entry, the unspecified order of directory_iterator does not matter.
    std::vector<std::string> dubbed;
    for (const auto& e : fs::directory_iterator(disc / "MOVIE_EN_DUB")) dubbed.push_back(e.path().filename().string());
    EXPECT_EQ(dubbed, std::vector<std::string>{"OPENING.PSS"});
    // The dub goes to its own folder; the installed movie must keep its own sound.
    EXPECT_EQ(readFile(disc / "MOVIE_EN/OPENING.PSS"), pssMovie(1, 2));

    // A movie whose sound already matches is passed over silently, unlike the kept and skipped
    // ones, which each log a line.
    EXPECT_EQ(log.find("ENDING.PSS"), std::string::npos) << log;
    EXPECT_NE(log.find("dub setup: STAFF.PSS kept (audio tracks do not line up)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("dub setup: EXTRA.PSS skipped (no USA movie / read error)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("dub setup: English voices in " + (disc / "SOUND_EN_DUB/ZMBSOUND.SFS").string() +
                       ", 1 movie(s) with English audio in " + (disc / "MOVIE_EN_DUB").string() + "\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(progress.phase.load(), SetupPhase::Done);
    // Four movies plus the sound archive make five, so movies that produce no output still count
    // as done. The byte counter must likewise reach its total.
    EXPECT_EQ(progress.filesDone.load(), 5u);
    EXPECT_EQ(progress.bytesDone.load(), progress.bytesTotal.load());
}

TEST_F(VoiceInstallTest, CancelDuringMoviesLeavesNoArchive) {
    installUsaMovies();
    EuropeDiscDesc desc;
    desc.movies = {{"OPENING.PSS", pssMovie(1, 7)}};
    buildDiscImage(dir / "staging", image, europeDiscFiles(desc));
    // Set before the run starts, so this also requires that the installer does not reset the flag
    // on entry.
    progress.cancel = true;
    EXPECT_FALSE(english());
    EXPECT_EQ(error, "cancelled");
    // The folders themselves must be absent, not just the files in them.
    EXPECT_FALSE(fs::exists(disc / "SOUND_EN_DUB"));
    EXPECT_FALSE(fs::exists(disc / "MOVIE_EN_DUB"));
}

TEST_F(VoiceInstallTest, JapaneseImageAddsJapaneseVoices) {
    const std::string sound = fixtures::japaneseVoicedSoundArchive();
    buildDiscImage(dir / "staging", image, japanDiscFiles(sound));
    testing::internal::CaptureStderr();
    const bool ok = japanese();
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(readFile(disc / "SOUND_JP/ZMBSOUND.SFS"), sound);
    // The archive is first written under the .partial name, which must be gone once the run
    // succeeds.
    EXPECT_FALSE(fs::exists(disc / "SOUND_JP/ZMBSOUND.SFS.partial"));
    EXPECT_NE(log.find("voice setup: Japanese voices in " + (disc / "SOUND_JP/ZMBSOUND.SFS").string() + "\n"),
              std::string::npos)
        << log;
    // Progress covers the archive alone: its exact size and one file.
    EXPECT_EQ(progress.bytesDone.load(), sound.size());
    EXPECT_EQ(progress.filesDone.load(), 1u);
}

TEST_F(VoiceInstallTest, JapaneseCancelLeavesNothing) {
    buildDiscImage(dir / "staging", image, japanDiscFiles(fixtures::japaneseVoicedSoundArchive()));
    progress.cancel = true;
    EXPECT_FALSE(japanese());
    EXPECT_EQ(error, "cancelled");
    // Only the file and its partial are ruled out here; an empty SOUND_JP folder would pass.
    EXPECT_FALSE(fs::exists(disc / "SOUND_JP/ZMBSOUND.SFS"));
    EXPECT_FALSE(fs::exists(disc / "SOUND_JP/ZMBSOUND.SFS.partial"));
}

// An image that cannot be opened: either run stops with the reader's words and writes nothing.
TEST_F(VoiceInstallTest, AnImageThatCannotBeOpenedIsNamedByEitherRun) {
    installUsaMovies();
    for (const bool englishRun : {true, false}) {
        SCOPED_TRACE(englishRun ? "English" : "Japanese");
        EXPECT_FALSE(englishRun ? english() : japanese());
        // The message carries the image's file name without its folder, followed by the system's
        // text for a missing file.
        EXPECT_EQ(error, "cannot open voices.iso: No such file or directory");
        EXPECT_FALSE(fs::exists(disc / "SOUND_EN_DUB"));
        EXPECT_FALSE(fs::exists(disc / "SOUND_JP"));
    }
}

// One failing run: what to put on the image, whether the USA movies are present, which installer
// to start and the exact message expected.
struct VoiceFailure {
    // Becomes the test's name suffix, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    bool englishRun;
    // A function rather than a ready list, so the disc contents are made inside the test that uses
    // them and not when the table is registered.
    std::function<std::vector<fixtures::DiscFile>()> files;
    bool usaMovies;
    std::string reason;
    // Edits the built image: a record renamed after the image is made.
    std::function<void(const fs::path& image)> afterBuild = {};
};

class VoiceInstallFailure : public VoiceInstallTest, public testing::WithParamInterface<VoiceFailure> {};

TEST_P(VoiceInstallFailure, ReportsItsReasonAndWritesNothing) {
    const VoiceFailure& c = GetParam();
    if (c.usaMovies) installUsaMovies();
    buildDiscImage(dir / "staging", image, c.files());
    // Most cases leave this empty, and calling an empty std::function throws.
    if (c.afterBuild) c.afterBuild(image);
    EXPECT_FALSE(c.englishRun ? english() : japanese());
    EXPECT_EQ(error, c.reason);
    EXPECT_FALSE(fs::exists(disc / "SOUND_EN_DUB"));
    EXPECT_FALSE(fs::exists(disc / "MOVIE_EN_DUB"));
    EXPECT_FALSE(fs::exists(disc / "SOUND_JP/ZMBSOUND.SFS"));
}

// Sound 7 differs from the installed movie's sound 2, so this movie would be dubbed if the run got
// that far; the cases using it fail for their own reason.
std::vector<fixtures::DiscFile> europeWithMovie() {
    EuropeDiscDesc desc;
    desc.movies = {{"OPENING.PSS", pssMovie(1, 7)}};
    return europeDiscFiles(desc);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VoiceInstallFailure,
    testing::Values(VoiceFailure{"japan_image_for_english", true,
                                 [] { return japanDiscFiles(fixtures::japaneseVoicedSoundArchive()); }, true,
                                 "voices.iso is not Zimbrel (Europe, SLES-69027)."},
                    VoiceFailure{"europe_without_movies", true, [] { return europeDiscFiles(EuropeDiscDesc{}); }, true,
                                 "the Europe disc image is missing SOUND_EN / MOVIE_P"},
                    VoiceFailure{"usa_movies_not_installed", true, europeWithMovie, false, "set up the USA disc first"},
                    VoiceFailure{"europe_image_for_japanese", false, europeWithMovie, false,
                                 "voices.iso is not Zimbrel (Japan, SLPM-71358)."},
                    VoiceFailure{"japan_without_archive", false,
                                 [] {
                                     auto files = japanDiscFiles("");
                                     // Replaces the last entry, which relies on japanDiscFiles
                                     // listing the archive last. The rest still identifies the
                                     // disc as Japan, so the run gets past that check and reports
                                     // the missing archive.
                                     files.back() = {"SOUND/OTHER.SFS", "x"};
                                     return files;
                                 },
                                 false, "the Japan disc image is missing SOUND/ZMBSOUND.SFS"},
                    // A movie name that would leave MOVIE_EN_DUB stops the run before anything is written.
                    VoiceFailure{"unsafe_movie_name", true, europeWithMovie, true,
                                 "the Europe disc image has an unusable file name in MOVIE_P",
                                 [](const fs::path& image) {
                                     fixtures::patchRecord(image, "OPENING.PSS;1",
                                                           [](fixtures::DiscImageBytes& b, std::uint64_t r) {
                                                               // Both names are 13 characters long, so the new one
                                                               // fits the old record exactly. Joined to
                                                               // MOVIE_EN_DUB, the two parent steps would climb
                                                               // past the disc folder and land at game/XY.PS.
                                                               b.renameRecord(r, "../../XY.PS;1");
                                                           });
                                 }}),
    [](const testing::TestParamInfo<VoiceFailure>& info) { return std::string(info.param.name); });

TEST(WriteFileAtomic, WritesThroughAPartialNameAndReplaces) {
    TempDir dir;
    const fs::path target = dir / "a/b/file.bin";
    std::string error;
    // The folders a and b do not exist yet, so the call has to create them.
    ASSERT_TRUE(writeFileAtomic(target, {1, 2, 3}, error)) << error;
    // The second content is shorter on purpose: bytes left from the first write would show up as a
    // trailing 3.
    ASSERT_TRUE(writeFileAtomic(target, {4, 5}, error)) << error;
    EXPECT_EQ(readWholeFile(target), (std::vector<std::uint8_t>{4, 5}));
    EXPECT_FALSE(fs::exists(dir / "a/b/file.bin.partial"));
    EXPECT_FALSE(readWholeFile(dir / "missing"));

    // A folder in the way of the final name: the move fails with the system's text.
    fs::create_directories(dir / "c/taken/inside");
    EXPECT_FALSE(writeFileAtomic(dir / "c/taken", {1}, error));
    // rfind with position 0 is a starts-with test; the system's text after the prefix varies by
    // platform, so it is not compared.
    EXPECT_EQ(error.rfind("cannot write " + (dir / "c/taken").string() + ": ", 0), 0u) << error;
}

}  // namespace
}  // namespace zimbrel
