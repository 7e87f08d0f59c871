// Bulk copies on Windows: the system offers no copy between byte ranges of two open
// files, so every copy goes through a buffer.
#include "file_copy.h"
#include "os_internal.h"

#include "windows_win32.h"

#include <algorithm>
#include <array>

namespace zimbrel::os {

namespace {

// Must stay equal to the -1 that the header gives handle_ at first and that isOpen tests for.
constexpr std::intptr_t kClosed = -1;

HANDLE copyHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Full sharing lets others read, write, rename or delete the file while it is open here. A failure
// is turned into kClosed, so callers test for one value only.
std::intptr_t openHandle(const std::filesystem::path& path, DWORD access, DWORD disposition) {
    HANDLE handle = ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    return handle == INVALID_HANDLE_VALUE ? kClosed : reinterpret_cast<std::intptr_t>(handle);
}

// Takes the handle by reference and marks it closed, so a repeated call cannot close it twice.
void closeHandle(std::intptr_t& handle) {
    if (handle != kClosed) ::CloseHandle(copyHandle(handle));
    handle = kClosed;
}

bool writeFileBytes(std::intptr_t handle, const std::uint8_t* data, std::size_t length) {
    while (length > 0) {
        // WriteFile counts in 32 bits, and a plain cast would turn 4 GiB into 0. Pieces of at most
        // 1 GiB avoid that: 3 GiB goes out in three.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(length, 1u << 30));
        DWORD written = 0;
        // Zero bytes written counts as a failure, as the loop would otherwise never end.
        if (!::WriteFile(copyHandle(handle), data, chunk, &written, nullptr) || written == 0) return false;
        data += written;
        length -= written;
    }
    return true;
}

}  // namespace

InputFile::~InputFile() { closeHandle(handle_); }

bool InputFile::open(const std::filesystem::path& path) {
    closeHandle(handle_);
    handle_ = openHandle(path, GENERIC_READ, OPEN_EXISTING);
    return isOpen();
}

bool InputFile::readAt(std::uint64_t offset, void* destination, std::size_t length) {
    auto* out = static_cast<std::uint8_t*>(destination);
    while (length > 0) {
        // On a handle opened for synchronous use, OVERLAPPED only carries the position, so no
        // separate seek is needed. Offset 5 GiB (0x140000000) splits into high 1 and low
        // 0x40000000.
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(length, 1u << 30));
        DWORD n = 0;
        // The end of the file before length bytes is a failure too; destination may then be partly
        // filled.
        if (!::ReadFile(copyHandle(handle_), out, chunk, &n, &at) || n == 0) return false;
        out += n;
        offset += n;
        length -= n;
    }
    return true;
}

OutputFile::~OutputFile() { closeHandle(handle_); }

bool OutputFile::create(const std::filesystem::path& path) {
    closeHandle(handle_);
    // The install writes only temporary names here: a link planted at one is removed, never
    // written through (CREATE_ALWAYS would follow it into its target).
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing file would
    // look like a link.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        ::DeleteFileW(path.c_str());
    }
    handle_ = openHandle(path, GENERIC_WRITE, CREATE_ALWAYS);
    path_ = path;
    // There is no system copy on this platform; copyFrom here does not consult the flag.
    systemCopy_ = false;
    written_ = 0;
    return handle_ != kClosed;
}

bool OutputFile::write(const void* data, std::size_t length) {
    // The fault hook is asked only when a file is open. On failure written_ stays as it was,
    // though some bytes may have reached the file.
    if (handle_ == kClosed || detail::writeFaultWanted(path_, WriteStep::Write) ||
        !writeFileBytes(handle_, static_cast<const std::uint8_t*>(data), length))
        return false;
    written_ += length;
    return true;
}

// Appends at the file's current position, chunk by chunk. With no scratch, 40000 bytes go as
// 16384, 16384 and 7232. A failure leaves the chunks already copied in place, and the result tells
// which side failed.
OutputFile::CopyResult OutputFile::copyFrom(InputFile& from, std::uint64_t offset, std::uint64_t length,
                                            std::span<std::uint8_t> scratch) {
    if (handle_ == kClosed) return CopyResult::WriteFailed;
    if (!from.isOpen()) return CopyResult::ReadFailed;
    // Asked once for the whole copy, not for each chunk.
    if (detail::writeFaultWanted(path_, WriteStep::Write)) return CopyResult::WriteFailed;
    // Without the caller's buffer, one of our own carries the bytes.
    std::array<std::uint8_t, 16384> own;
    if (scratch.empty()) scratch = own;
    while (length > 0) {
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(scratch.size(), length));
        if (!from.readAt(offset, scratch.data(), chunk)) return CopyResult::ReadFailed;
        if (!writeFileBytes(handle_, scratch.data(), chunk)) return CopyResult::WriteFailed;
        written_ += chunk;
        offset += chunk;
        length -= chunk;
    }
    return CopyResult::Done;
}

// The system's lazy writer starts on its own; there is no hint to give it.
void OutputFile::startWriteback() {}

// The handle is given up even when closing fails, so a second call returns true and the destructor
// has nothing left to close. The destructor drops the result, so only this call reports a failure.
bool OutputFile::close() {
    if (handle_ == kClosed) return true;
    const bool ok = ::CloseHandle(copyHandle(handle_)) != 0;
    handle_ = kClosed;
    return ok;
}

}  // namespace zimbrel::os
