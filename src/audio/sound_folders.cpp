/*
 * Picks the sound archive to open from the voice preference, the installed copies and a digest
 * check on the base copy. The free functions build a new SoundFolders from the current disc folder
 * and preference on each call, so a changed setting counts from the next query on. SoundFolders
 * holds the rules, and its base-archive check goes through one process-wide cache behind a mutex.
 * That cache keeps the wanted digest and the answer for the last path checked; giving another
 * digest drops the answer.
 */
#include "audio/sound_folders.h"

#include <array>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>

#include "base_folders.h"
#include "file_status.h"

namespace zimbrel::audio {

namespace {

// A digest given from outside matches only while both constants and kArchiveIdentityBytes stay as
// they are.
constexpr std::uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;

std::atomic<bool> englishVoices{true};

// The base-archive check reads the file once per path; a failed read is remembered too.
// It also holds the digest that names the Japanese-voiced archive: none is known, so no
// archive is taken for it unless a digest is given (by a test, or by the environment).
struct BaseArchiveCache {
    // Guards the fields below and stays held while the archive is read, so two threads asking at
    // once cause one read.
    std::mutex mutex;
    // Empty while no answer is remembered. Only one path is kept, so switching between two disc
    // folders reads the file again each time.
    std::filesystem::path path;
    bool japanese = false;
    // Tells "not looked up yet" from "looked up, none given", which an empty japaneseDigest alone
    // could not.
    bool digestRead = false;
    std::optional<std::uint64_t> japaneseDigest;
};

BaseArchiveCache& baseArchiveCache() {
    static BaseArchiveCache cache;
    return cache;
}

// ZIMBREL_JAPANESE_ARCHIVE_DIGEST: the digest as hexadecimal digits, read once.
std::optional<std::uint64_t> digestFromEnvironment() {
    const char* text = std::getenv("ZIMBREL_JAPANESE_ARCHIVE_DIGEST");
    if (text == nullptr || *text == '\0') return std::nullopt;
    std::uint64_t value = 0;
    const char* end = text + std::strlen(text);
    const auto [ptr, ec] = std::from_chars(text, end, value, 16);
    // The whole text has to be hexadecimal digits that fit 64 bits. from_chars takes no prefix, so
    // "0x12" stops at the x and counts as no digest.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// The caller holds cache.mutex: this function reads and fills the cache without locking, since a
// std::mutex must not be locked twice by one thread.
const std::optional<std::uint64_t>& japaneseDigest(BaseArchiveCache& cache) {
    if (!cache.digestRead) {
        cache.japaneseDigest = digestFromEnvironment();
        cache.digestRead = true;
    }
    return cache.japaneseDigest;
}

bool readIsJapaneseVoiced(const std::filesystem::path& archive, const std::optional<std::uint64_t>& digest) {
    // With no digest to compare against, the file is not even opened.
    if (!digest) return false;
    const std::optional<std::uint64_t> read = soundArchiveFileDigest(archive);
    return read && *read == *digest;
}

bool archiveIsJapaneseVoiced(const std::filesystem::path& archive) {
    BaseArchiveCache& cache = baseArchiveCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    // The test for an empty path keeps an unfilled cache from matching an empty archive path.
    if (!cache.path.empty() && cache.path == archive) return cache.japanese;
    cache.japanese = readIsJapaneseVoiced(archive, japaneseDigest(cache));
    cache.path = archive;
    return cache.japanese;
}

}  // namespace

// Each byte is mixed in before the multiplication, which wraps modulo 2^64. An empty span yields
// the offset basis.
std::uint64_t soundArchiveDigest(std::span<const std::uint8_t> bytes) {
    std::uint64_t h = kFnvOffsetBasis;
    for (std::uint8_t b : bytes) {
        h ^= b;
        h *= kFnvPrime;
    }
    return h;
}

std::optional<std::uint64_t> soundArchiveFileDigest(const std::filesystem::path& archive) {
    RegularFile file;
    std::array<std::uint8_t, kArchiveIdentityBytes> head{};
    if (!file.open(archive) || !file.readAt(0, head.data(), head.size())) return std::nullopt;
    return soundArchiveDigest(head);
}

bool soundDigestIsJapaneseVoiced(std::uint64_t digest) {
    BaseArchiveCache& cache = baseArchiveCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    const std::optional<std::uint64_t>& known = japaneseDigest(cache);
    return known && digest == *known;
}

void soundSetJapaneseVoicedDigest(std::optional<std::uint64_t> digest) {
    BaseArchiveCache& cache = baseArchiveCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.japaneseDigest = digest;
    // Marks the lookup as done even for nullopt, so the environment variable cannot replace what
    // was given here.
    cache.digestRead = true;
    cache.path.clear();
}

SoundFolders::SoundFolders(std::filesystem::path discFolder, bool englishPreferred)
    : discFolder_(std::move(discFolder)), englishPreferred_(englishPreferred) {}

std::filesystem::path SoundFolders::archive(std::string_view folder) const {
    return discFolder_ / std::filesystem::path(folder) / "ZMBSOUND.SFS";
}

bool SoundFolders::baseArchiveIsJapanese() const { return archiveIsJapaneseVoiced(archive("SOUND_EN")); }

// The dub is considered only over a Japanese base, and SOUND_JP only over a base that is not
// Japanese. If the wanted copy is not installed, the base path is returned without checking that
// it exists.
std::filesystem::path SoundFolders::activeArchive() const {
    const bool japaneseBase = baseArchiveIsJapanese();
    if (englishPreferred_ && japaneseBase) {
        std::filesystem::path dub = archive("SOUND_EN_DUB");
        if (isRegularFile(dub)) return dub;
    }
    if (!englishPreferred_ && !japaneseBase) {
        std::filesystem::path jp = archive("SOUND_JP");
        if (isRegularFile(jp)) return jp;
    }
    return archive("SOUND_EN");
}

// The folder name settles the language for SOUND_JP and the dub; the base copy needs the digest
// check.
bool SoundFolders::voicesJapanese() const {
    const std::filesystem::path active = activeArchive();
    if (active == archive("SOUND_JP")) return true;
    if (active == archive("SOUND_EN")) return baseArchiveIsJapanese();
    return false;
}

bool SoundFolders::dubActive() const { return activeArchive() == archive("SOUND_EN_DUB"); }

// With a base that is not Japanese, English is available at once (true != false), while Japanese
// needs the SOUND_JP file.
bool SoundFolders::voiceChoiceAvailable(bool english) const {
    // The base archive carries Japanese voices exactly when it is the Japanese-voiced one.
    if (english != baseArchiveIsJapanese()) return true;
    return isRegularFile(archive(english ? "SOUND_EN_DUB" : "SOUND_JP"));
}

namespace {

// While this is empty, installedFolders() uses the "disc" folder beside assets.
std::optional<std::filesystem::path>& discFolderOverride() {
    static std::optional<std::filesystem::path> folder;
    return folder;
}

SoundFolders installedFolders() {
    const std::optional<std::filesystem::path>& folder = discFolderOverride();
    return SoundFolders(folder ? *folder : assetsDir().parent_path() / "disc", englishVoices.load());
}

}  // namespace

void soundSetDiscFolder(std::optional<std::filesystem::path> folder) { discFolderOverride() = std::move(folder); }

std::filesystem::path soundArchivePath(std::string_view folder) { return installedFolders().archive(folder); }
void soundSetEnglishVoices(bool english) { englishVoices.store(english); }
bool soundEnglishVoicesPreferred() { return englishVoices.load(); }
bool soundBaseArchiveIsJapanese() { return installedFolders().baseArchiveIsJapanese(); }
std::filesystem::path soundActiveFolder() { return installedFolders().activeArchive(); }
bool soundVoicesJapanese() { return installedFolders().voicesJapanese(); }
bool soundDubActive() { return installedFolders().dubActive(); }
bool soundVoiceChoiceAvailable(bool english) { return installedFolders().voiceChoiceAvailable(english); }

}  // namespace zimbrel::audio
