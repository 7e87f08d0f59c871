// Reader of ISO 9660 disc images (2048-byte sectors in one .iso file): the primary
// volume descriptor and plain directory records, which is all the game discs need.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_status.h"

namespace zimbrel {

// One directory entry of an image; a plain value.
struct IsoEntry {
    std::string name;  // identifier without its ";1" version suffix and trailing dot
    std::uint32_t extent = 0;  // first logical block
    std::uint32_t size = 0;    // bytes
    bool isDirectory = false;
};

enum class DiscEdition : int { None = 0, NorthAmerica = 1, Europe = 2, Japan = 3 };

class IsoImage {
public:
    static constexpr std::uint32_t kSectorSize = 2048;

    IsoImage() = default;
    IsoImage(const IsoImage&) = delete;
    IsoImage& operator=(const IsoImage&) = delete;

    // Opens the file and finds the primary volume descriptor. On false, errorText
    // (when given) holds the reason. Must succeed before any other call. Only a
    // regular file is opened: a named pipe or a device is refused, never waited on.
    bool open(const std::filesystem::path& path, std::string* errorText = nullptr);

    // Reads `length` bytes at byte `offset`; false when the range is not wholly
    // inside the file or the read fails.
    bool readAt(std::uint64_t offset, void* destination, std::uint64_t length);

    // The entries of a directory in on-disc order, without "." and "..". An
    // unreadable extent gives an empty list; a malformed record ends the list.
    std::vector<IsoEntry> listDirectory(const IsoEntry& directory);

    // Resolves "A/B/C" from the root, comparing names without regard to ASCII case.
    std::optional<IsoEntry> findPath(std::string_view path);

    const IsoEntry& root() const { return root_; }
    std::uint64_t fileSize() const { return fileSize_; }
    std::uint32_t blockSize() const { return blockSize_; }
    // Byte offset of an entry's data in the image file (64-bit).
    std::uint64_t dataOffset(const IsoEntry& entry) const { return std::uint64_t(entry.extent) * blockSize_; }

private:
    bool findPrimaryDescriptor();

    RegularFile file_;
    std::uint64_t fileSize_ = 0;
    std::uint32_t blockSize_ = 0;
    IsoEntry root_;
};

// The edition, told by the boot executable in the image's root (North American
// first); DiscEdition::None when the image does not open or has none of them.
DiscEdition imageEdition(const std::filesystem::path& path);

// The regular files in `folder` whose extension is ".iso" in any case, largest
// first; images of equal size in order of their file names.
std::vector<std::filesystem::path> findDiscImages(const std::filesystem::path& folder);

}  // namespace zimbrel
