/*
 * Loads files into memory through RegularFile, which owns one open handle and the size measured
 * when it was opened. Both loaders open the file, compare that size with a limit and read from
 * offset 0 through readStart; readWholeFile refuses a larger file, while readRegularFile cuts it
 * short. Failures come back as an empty optional, with the reason in errorText if the caller
 * passed one.
 */
#include "file_status.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

#include "os.h"

namespace zimbrel {

// With the error_code overload, a missing or unreachable path gives false instead of an exception.
bool isRegularFile(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

RegularFile::~RegularFile() { close(); }

// The source is left with kInvalidFile and size 0, so the handle has a single owner and is not
// closed twice.
RegularFile::RegularFile(RegularFile&& other) noexcept
    : handle_(std::exchange(other.handle_, os::kInvalidFile)), size_(std::exchange(other.size_, 0)) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    // Without this test, moving a file onto itself would close its own handle.
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, os::kInvalidFile);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

// The members are set only after both the opening and the size query succeed, so a failed open
// leaves the object closed, even if it held a file before.
bool RegularFile::open(const std::filesystem::path& path, std::string* errorText) {
    close();
    const os::FileHandle file = os::openRegularForReading(path, errorText);
    if (file == os::kInvalidFile) return false;
    const std::optional<std::uint64_t> size = os::fileSize(file);
    if (!size) {
        // Fetched before closeFile, which could replace the system's last error.
        if (errorText) *errorText = os::lastErrorMessage();
        os::closeFile(file);
        return false;
    }
    handle_ = file;
    size_ = *size;
    return true;
}

void RegularFile::close() {
    os::closeFile(handle_);
    handle_ = os::kInvalidFile;
    size_ = 0;
}

bool RegularFile::readAt(std::uint64_t offset, void* data, std::size_t count, std::string* errorText) {
    return os::readAt(handle_, offset, data, count, errorText);
}

namespace {

// The first `count` bytes of an open file; false with the reason when they cannot be read.
template <typename Buffer>
bool readStart(RegularFile& file, std::uint64_t count, Buffer& bytes, std::string* errorText) {
    // A huge size can throw bad_alloc or length_error; both are reported as lack of memory.
    try {
        bytes.resize(static_cast<std::size_t>(count));
    } catch (const std::exception&) {
        if (errorText) *errorText = std::make_error_code(std::errc::not_enough_memory).message();
        return false;
    }
    // An empty request succeeds without a read.
    return bytes.empty() || file.readAt(0, bytes.data(), bytes.size(), errorText);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> readWholeFile(const std::filesystem::path& path, std::string* errorText,
                                                       std::uint64_t maxBytes) {
    RegularFile file;
    if (!file.open(path, errorText)) return std::nullopt;
    // A file of exactly maxBytes is still accepted.
    if (file.size() > maxBytes) {
        if (errorText) *errorText = "larger than " + std::to_string(maxBytes) + " bytes";
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    if (!readStart(file, file.size(), bytes, errorText)) return std::nullopt;
    return bytes;
}

std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::uint64_t maxBytes, bool* truncated,
                                           std::string* errorText) {
    if (truncated) *truncated = false;
    RegularFile file;
    if (!file.open(path, errorText)) return std::nullopt;
    std::string text;
    if (!readStart(file, std::min(file.size(), maxBytes), text, errorText)) return std::nullopt;
    // With maxBytes 100, a file of 250 bytes gives its first 100 and sets truncated; one of
    // exactly 100 does not.
    if (truncated) *truncated = file.size() > maxBytes;
    return text;
}

}  // namespace zimbrel
