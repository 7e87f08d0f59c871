// File system status questions shared by the install, the sound folders and the
// developer options, and the one way files are read: the installed game data, the
// settings files and the small outside files the options name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zimbrel {

// The path names a regular file (a failed status query answers no).
bool isRegularFile(const std::filesystem::path& path);

// An installed file larger than this is refused rather than read whole: far above
// any file of the game that is read whole, and small enough that a damaged file
// system reporting an absurd size cannot take all the memory.
inline constexpr std::uint64_t kMaxInstalledFileBytes = 256ull << 20;

// A regular file open for reading at chosen offsets. Opening never waits: a named
// pipe, a device or a folder is refused, so neither a pipe without a writer nor an
// endless device can hold the caller. Every failure comes back as false with the
// reason ("not a regular file", or the system's own words for the error); nothing
// is thrown.
class RegularFile {
public:
    RegularFile() = default;
    ~RegularFile();
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool open(const std::filesystem::path& path, std::string* errorText = nullptr);
    void close();
    bool isOpen() const { return handle_ != -1; }
    // The file's size when it was opened.
    std::uint64_t size() const { return size_; }
    // Exactly `count` bytes at `offset`; a file that ends sooner fails too.
    bool readAt(std::uint64_t offset, void* data, std::size_t count, std::string* errorText = nullptr);

private:
    std::intptr_t handle_ = -1;  // an os::FileHandle
    std::uint64_t size_ = 0;
};

// The whole of a regular file of at most `maxBytes`; empty, with the reason in
// `errorText` (when given), when it cannot be read. An empty file gives an empty vector.
std::optional<std::vector<std::uint8_t>> readWholeFile(const std::filesystem::path& path,
                                                       std::string* errorText = nullptr,
                                                       std::uint64_t maxBytes = kMaxInstalledFileBytes);

// Reads at most `maxBytes` of a small outside file (settings, option files) as text;
// a longer file is cut there and `truncated` (when given) says so. Empty, with the
// reason in `errorText` (when given), when the file cannot be read.
std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::uint64_t maxBytes,
                                           bool* truncated = nullptr, std::string* errorText = nullptr);

}  // namespace zimbrel
