// Installation of the game data from the North American disc image: the data
// archive into assets, the movies, the sound archive and the boot executable into
// disc. Everything is written under a ".partial" name and moved into place only
// when whole, so whatever the completeness test finds is complete.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zimbrel {

class IsoImage;
namespace os {
class InputFile;
}

enum class SetupPhase : std::int32_t {
    ReadingImage = 0,
    CopyingData = 1,
    CopyingDisc = 2,  // movies and sound, or voices
    Done = 3,
};

// Shared between the setup worker (which writes everything but cancel) and the
// progress window (which reads it and sets cancel).
struct SetupProgress {
    std::atomic<std::uint64_t> bytesDone{0};
    std::atomic<std::uint64_t> bytesTotal{0};
    std::atomic<std::uint32_t> filesDone{0};
    std::atomic<std::uint32_t> filesTotal{0};
    std::atomic<SetupPhase> phase{SetupPhase::ReadingImage};
    std::atomic<bool> cancel{false};

    void reset();
};

struct InstallState {
    bool dataPresent = false;  // assets/DATA exists
    bool discPresent = false;  // the sound archive, the opening movie and the boot executable exist
};

// One file copied from the image into the disc folder.
struct DiscCopyEntry {
    std::string relativePath;  // below disc, "/"-separated
    std::string sourceName;
    std::uint32_t extent = 0;
    std::uint32_t size = 0;
    bool isDirectory = false;
};

// One reused copy buffer per installation run; also the chunk after which a cancel
// takes effect. Each byte is copied twice through it (page cache to buffer, buffer
// to page cache): at 128 KiB it stays in the processor's cache between the two, where
// a buffer of some MiB has to go out to memory and back (measured near 30 % slower).
inline constexpr std::size_t kCopyBufferBytes = 131072;
// Room left over on the disk beyond what an installation writes.
inline constexpr std::uint64_t kFreeSpaceMargin = 67108864;

// The reason every cancelled copy reports; the setup entry recognises it.
inline constexpr const char* kCancelledReason = "cancelled";

InstallState gameDataPresent();
// The same test for the assets and disc folders beside another executable folder.
InstallState gameDataPresentIn(const std::filesystem::path& exeFolder);
// The files of the disc folder that the completeness test asks for and does not find
// as files, as paths below it ("SLUS_483.05"), in the test's order.
std::vector<std::string> discFilesMissingIn(const std::filesystem::path& exeFolder);

// Installs assets (doData) and the disc files (doDisc) beside exeFolder.
bool setupUsaData(const std::filesystem::path& image, const std::filesystem::path& exeFolder, bool doData,
                  bool doDisc, SetupProgress& progress, std::string& errorText);

// Copies length bytes from byte offset of the image into destination (created or
// truncated), chunk by chunk, adding to bytesDone and stopping with "cancelled" at
// the first chunk after cancel is set. Chunks pass through buffer, or, when the
// image file is also open as `direct`, are copied by the system where it can. The
// copy, and any folder made on the way to it, is flushed to the disk before it
// returns true, so that the rename that makes it final can never leave an empty or
// short file behind after a power cut.
bool copyImageRange(IsoImage& image, std::uint64_t offset, std::uint64_t length,
                    const std::filesystem::path& destination, SetupProgress& progress,
                    std::vector<std::uint8_t>& buffer, std::string& errorText, os::InputFile* direct = nullptr);

// Moves a finished (flushed) partial file over its destination and flushes the
// folder, so the new name is on the disk too. On false errorText holds
// "cannot write " + destination + ": " + the system's message.
bool finishPartialFile(const std::filesystem::path& partial, const std::filesystem::path& destination,
                       std::string& errorText);

}  // namespace zimbrel
