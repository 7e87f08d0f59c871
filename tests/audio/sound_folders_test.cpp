/*
 * Checks how SoundFolders picks the archive to play from the copies in a disc folder and the
 * preferred voice language. Whether the base archive in SOUND_EN is Japanese-voiced is decided by
 * a digest of its first kArchiveIdentityBytes, compared with one digest set for the whole process.
 * That answer then decides if a dub or a Japanese copy is needed and which voice choices are
 * offered. The digest has to be set before the base archive is first examined, because the answer
 * is remembered by path.
 */
#include "audio/sound_folders.h"

#include <gtest/gtest.h>

#include "fixtures/sound_archive_writer.h"
#include "base_folders.h"
#include "test_support.h"

namespace zimbrel::audio {
namespace {

using fixtures::japaneseVoicedSoundArchive;
using fixtures::japaneseVoicedSoundArchiveDigest;
using fixtures::soundArchiveSample;
using test::TempDir;
using test::writeFile;

// Views the first n bytes without copying: n must not exceed s.size(), and s must outlive the
// span.
std::span<const std::uint8_t> bytesOf(const std::string& s, std::size_t n) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), n};
}

TEST(SoundArchiveDigest, IsPublishedFnv1a) {
    // With no input the hash is still at its 64-bit starting value. The exact function matters,
    // since a digest computed elsewhere is matched only if both sides hash alike.
    EXPECT_EQ(soundArchiveDigest({}), 0xcbf29ce484222325ull);
    const std::string a = "a";
    EXPECT_EQ(soundArchiveDigest(bytesOf(a, 1)), 0xaf63dc4c8601ec8cull);
    const std::string foobar = "foobar";
    EXPECT_EQ(soundArchiveDigest(bytesOf(foobar, 6)), 0x85944171f73967e8ull);
}

// The tests' stand-in for the Japanese-voiced archive is recognised only while its
// digest is given; the program itself knows none.
struct WithJapaneseDigest : testing::Test {
    // The digest is state of the process, not of the fixture. Without the reset in TearDown it
    // would reach later tests, which count on none being known.
    void SetUp() override { soundSetJapaneseVoicedDigest(japaneseVoicedSoundArchiveDigest()); }
    void TearDown() override { soundSetJapaneseVoicedDigest(std::nullopt); }
};

TEST(SoundArchiveDigest, NoneIsKnownUntilOneIsGiven) {
    const std::string jp = japaneseVoicedSoundArchive();
    // Stops the test here if the sample is too short, as the span below would otherwise read past
    // the string.
    ASSERT_GE(jp.size(), kArchiveIdentityBytes);
    const std::uint64_t digest = soundArchiveDigest(bytesOf(jp, kArchiveIdentityBytes));
    EXPECT_EQ(digest, japaneseVoicedSoundArchiveDigest());
    EXPECT_FALSE(soundDigestIsJapaneseVoiced(digest));
    soundSetJapaneseVoicedDigest(digest);
    EXPECT_TRUE(soundDigestIsJapaneseVoiced(digest));
    const std::string en = soundArchiveSample('E');
    EXPECT_FALSE(soundDigestIsJapaneseVoiced(soundArchiveDigest(bytesOf(en, kArchiveIdentityBytes))));
    // No fixture clears the digest for this test, so it does so itself.
    soundSetJapaneseVoicedDigest(std::nullopt);
    EXPECT_FALSE(soundDigestIsJapaneseVoiced(digest));
}

TEST(SoundFolders, WithoutAKnownDigestTheBaseArchiveIsNeverJapanese) {
    TempDir dir;
    writeFile(dir.path() / "disc/SOUND_EN/ZMBSOUND.SFS", japaneseVoicedSoundArchive());
    SoundFolders folders(dir.path() / "disc", true);
    EXPECT_FALSE(folders.baseArchiveIsJapanese());
    EXPECT_FALSE(folders.voicesJapanese());
}

// What lies in the disc folder: the base archive's kind and which extra copies exist.
struct Installed {
    enum Base { None, English, Japanese, ShortJapanese } base;
    bool dub;
    bool jp;
};

void install(const std::filesystem::path& disc, const Installed& what) {
    const std::string jp = japaneseVoicedSoundArchive();
    switch (what.base) {
        case Installed::None: break;
        case Installed::English: writeFile(disc / "SOUND_EN/ZMBSOUND.SFS", soundArchiveSample('E')); break;
        case Installed::Japanese: writeFile(disc / "SOUND_EN/ZMBSOUND.SFS", jp); break;
        // The right first bytes, one byte short of the identity range.
        case Installed::ShortJapanese:
            // The range must be there in full: a file one byte short is not recognised, even
            // though the bytes it has are the right ones.
            writeFile(disc / "SOUND_EN/ZMBSOUND.SFS", jp.substr(0, kArchiveIdentityBytes - 1));
            break;
    }
    if (what.dub) writeFile(disc / "SOUND_EN_DUB/ZMBSOUND.SFS", soundArchiveSample('D'));
    if (what.jp) writeFile(disc / "SOUND_JP/ZMBSOUND.SFS", jp);
}

struct ChoiceCase {
    const char* name;
    Installed installed;
    bool englishPreferred;
    const char* active;  // folder of the archive in use
    bool voicesJapanese;
    bool englishAvailable;
    bool japaneseAvailable;
};

// WithJapaneseDigest already derives from testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class SoundFolderChoice : public WithJapaneseDigest, public testing::WithParamInterface<ChoiceCase> {};

TEST_P(SoundFolderChoice, FollowsPreferenceAndInstalledCopies) {
    const ChoiceCase& c = GetParam();
    // Each case needs a path not used before, since the base check is remembered per path.
    TempDir dir;
    const auto disc = dir.path() / "disc";
    install(disc, c.installed);
    SoundFolders folders(disc, c.englishPreferred);
    EXPECT_EQ(folders.activeArchive(), disc / c.active / "ZMBSOUND.SFS");
    EXPECT_EQ(folders.voicesJapanese(), c.voicesJapanese);
    // Made a std::string because == on two char pointers would compare addresses, not text.
    EXPECT_EQ(folders.dubActive(), std::string(c.active) == "SOUND_EN_DUB");
    // The argument names the language asked about: true is English, false Japanese.
    EXPECT_EQ(folders.voiceChoiceAvailable(true), c.englishAvailable);
    EXPECT_EQ(folders.voiceChoiceAvailable(false), c.japaneseAvailable);
}

// With an English base, SOUND_JP is used only if Japanese is wanted and the copy exists. With a
// Japanese base, SOUND_EN_DUB is used only if English is wanted and the copy exists; otherwise the
// base stays in use, even when a SOUND_JP copy lies beside it. A missing or short base is not
// recognised as Japanese and so counts as English, which is why nothing_installed still offers
// English.
INSTANTIATE_TEST_SUITE_P(
    Cases, SoundFolderChoice,
    testing::Values(
        ChoiceCase{"english_base_only", {Installed::English, false, false}, true, "SOUND_EN", false, true, false},
        ChoiceCase{"english_base_japanese_wanted_missing", {Installed::English, false, false}, false, "SOUND_EN",
                   false, true, false},
        ChoiceCase{"english_base_with_jp_copy", {Installed::English, false, true}, false, "SOUND_JP", true, true,
                   true},
        // A dub copy is never used over an English-voiced base.
        ChoiceCase{"english_base_with_dub_copy", {Installed::English, true, false}, true, "SOUND_EN", false, true,
                   false},
        ChoiceCase{"japanese_base_english_wanted_no_dub", {Installed::Japanese, false, false}, true, "SOUND_EN",
                   true, false, true},
        ChoiceCase{"japanese_base_with_dub", {Installed::Japanese, true, false}, true, "SOUND_EN_DUB", false, true,
                   true},
        ChoiceCase{"japanese_base_japanese_wanted", {Installed::Japanese, true, true}, false, "SOUND_EN", true, true,
                   true},
        ChoiceCase{"short_base_is_not_japanese", {Installed::ShortJapanese, true, false}, true, "SOUND_EN", false,
                   true, false},
        ChoiceCase{"nothing_installed", {Installed::None, false, true}, false, "SOUND_JP", true, true, true}),
    [](const testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

TEST_F(WithJapaneseDigest, BaseCheckIsRememberedPerPath) {
    TempDir dir;
    const auto disc = dir.path() / "disc";
    install(disc, {Installed::Japanese, false, false});
    SoundFolders folders(disc, true);
    EXPECT_TRUE(folders.baseArchiveIsJapanese());
    // The file is read once; a later change at the same path is not seen.
    writeFile(disc / "SOUND_EN/ZMBSOUND.SFS", soundArchiveSample('E'));
    EXPECT_TRUE(folders.baseArchiveIsJapanese());
    // A failed read is remembered as well.
    TempDir other;
    // No file exists at this path yet, so the first check fails, and that answer holds after the
    // archive is installed below.
    SoundFolders later(other.path() / "disc", true);
    EXPECT_FALSE(later.baseArchiveIsJapanese());
    install(other.path() / "disc", {Installed::Japanese, false, false});
    EXPECT_FALSE(later.baseArchiveIsJapanese());
    // A folder that holds no regular file does not count as an installed copy.
    std::filesystem::create_directories(other.path() / "disc/SOUND_JP/ZMBSOUND.SFS");
    // This is a new object, but the base check is remembered per path and not per object. The
    // Japanese base now at this path therefore still counts as not Japanese, and only the SOUND_JP
    // copy could make the choice available; a directory of that name does not.
    EXPECT_FALSE(SoundFolders(other.path() / "disc", false).voiceChoiceAvailable(false));
}

TEST(SoundFolders, InstalledPathsLieInTheDiscFolderBesideAssets) {
    // Only the path is compared: the test installs nothing there.
    EXPECT_EQ(soundArchivePath("SOUND_JP"), exeDir() / "disc/SOUND_JP/ZMBSOUND.SFS");
}

}  // namespace
}  // namespace zimbrel::audio
