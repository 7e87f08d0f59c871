#include "file_copy.h"
#include "os_internal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zimbrel::os {

namespace {

constexpr std::uint64_t kPageBytes = 4096;

bool writeFileBytes(int fd, const std::uint8_t* data, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

InputFile::~InputFile() {
    if (handle_ >= 0) ::close(handle_);
}

bool InputFile::open(const std::filesystem::path& path) {
    if (handle_ >= 0) ::close(handle_);
    handle_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return handle_ >= 0;
}

bool InputFile::readAt(std::uint64_t offset, void* destination, std::size_t length) {
    auto* out = static_cast<std::uint8_t*>(destination);
    while (length > 0) {
        const ssize_t n = ::pread(handle_, out, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n;
        offset += static_cast<std::uint64_t>(n);
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

OutputFile::~OutputFile() {
    if (handle_ >= 0) ::close(handle_);
}

bool OutputFile::create(const std::filesystem::path& path) {
    if (handle_ >= 0) ::close(handle_);
    // The install writes only temporary names here: a link planted at one is refused
    // (ELOOP), never written through.
    handle_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    path_ = path;
    systemCopy_ = true;
    written_ = 0;
    return handle_ >= 0;
}

bool OutputFile::write(const void* data, std::size_t length) {
    if (handle_ < 0 || detail::writeFaultWanted(path_, WriteStep::Write) ||
        !writeFileBytes(handle_, static_cast<const std::uint8_t*>(data), length))
        return false;
    written_ += length;
    return true;
}

OutputFile::CopyResult OutputFile::copyFrom(InputFile& from, std::uint64_t offset, std::uint64_t length,
                                            std::span<std::uint8_t> scratch) {
    if (handle_ < 0) return CopyResult::WriteFailed;
    if (!from.isOpen()) return CopyResult::ReadFailed;
    if (detail::writeFaultWanted(path_, WriteStep::Write)) return CopyResult::WriteFailed;
    // The system copies page by page. When the source bytes and the end of this file
    // sit at different places within a page (disc images keep files on 2048-byte
    // sectors), every page is split and the system copy runs slower than a read and a
    // write through scratch, so it is used only when the two line up.
    const bool linedUp = offset % kPageBytes == written_ % kPageBytes;
    while (length > 0 && systemCopy_ && (linedUp || scratch.empty())) {
        loff_t in = static_cast<loff_t>(offset);
        const ssize_t n = ::copy_file_range(from.handle_, &in, handle_, nullptr, length, 0);
        if (n < 0 && errno == EINTR) continue;
        // Refused, failed or short of the end: the buffered copy below carries on
        // and tells a read failure from a write failure.
        if (n <= 0) {
            if (n < 0) systemCopy_ = false;
            break;
        }
        offset += static_cast<std::uint64_t>(n);
        length -= static_cast<std::uint64_t>(n);
        written_ += static_cast<std::uint64_t>(n);
    }
    if (length > 0 && scratch.empty()) return CopyResult::ReadFailed;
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

void OutputFile::startWriteback() {
#if defined(__linux__)
    if (handle_ >= 0) ::sync_file_range(handle_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

bool OutputFile::close() {
    if (handle_ < 0) return true;
    const int rc = ::close(handle_);
    handle_ = -1;
    return rc == 0;
}

}  // namespace zimbrel::os
