// Which installed copy of the sound archive is in use, and which voice languages
// can be chosen. Up to three copies lie under the disc folder: SOUND_EN (from the
// base disc image), SOUND_EN_DUB (English voices from a European image) and
// SOUND_JP (Japanese voices from a Japanese image).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace zimbrel::audio {

// The base-archive check hashes this many bytes from the start of the file.
inline constexpr std::size_t kArchiveIdentityBytes = 10240;

// disc folder / folder / "ZMBSOUND.SFS", the disc folder lying beside assets.
std::filesystem::path soundArchivePath(std::string_view folder);

// Another disc folder in place of the one beside assets (tests); nullopt restores it.
void soundSetDiscFolder(std::optional<std::filesystem::path> folder);

// The player's voice preference (initially English).
void soundSetEnglishVoices(bool english);
bool soundEnglishVoicesPreferred();

// Whether the SOUND_EN archive is the Japanese-voiced one (read once per path, a failed
// read included).
bool soundBaseArchiveIsJapanese();
// The archive to open, by the preference and by what is installed.
std::filesystem::path soundActiveFolder();
// The voices in use are Japanese.
bool soundVoicesJapanese();
// The archive in use is the SOUND_EN_DUB copy (movie scenes then take the dubbed movies).
bool soundDubActive();
// The wanted voice language can be used with what is installed.
bool soundVoiceChoiceAvailable(bool english);

// The same rules over an explicit disc folder and preference.
class SoundFolders {
public:
    SoundFolders(std::filesystem::path discFolder, bool englishPreferred);

    std::filesystem::path archive(std::string_view folder) const;
    bool baseArchiveIsJapanese() const;
    std::filesystem::path activeArchive() const;
    bool voicesJapanese() const;
    bool dubActive() const;
    bool voiceChoiceAvailable(bool english) const;

private:
    std::filesystem::path discFolder_;
    bool englishPreferred_;
};

// 64-bit FNV-1a of the bytes (published offset basis and prime).
std::uint64_t soundArchiveDigest(std::span<const std::uint8_t> bytes);
// The digest of an archive file's first kArchiveIdentityBytes; empty when they cannot be read.
std::optional<std::uint64_t> soundArchiveFileDigest(const std::filesystem::path& archive);
// Whether a digest of the first kArchiveIdentityBytes names the Japanese-voiced archive.
// No digest is known: unless one is given, no archive is taken for the Japanese-voiced
// one. The environment variable ZIMBREL_JAPANESE_ARCHIVE_DIGEST (hexadecimal) gives one.
bool soundDigestIsJapaneseVoiced(std::uint64_t digest);
// Gives the digest (tests); nullopt: none known. Forgets the remembered base-archive check.
void soundSetJapaneseVoicedDigest(std::optional<std::uint64_t> digest);

}  // namespace zimbrel::audio
