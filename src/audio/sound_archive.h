// The sound archive ZMBSOUND.SFS: a table of first sectors (2048-byte sectors),
// then the entries back to back. The archive says nothing of an entry's kind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "file_status.h"

namespace zimbrel::audio {

class SoundArchive {
public:
    static constexpr uint64_t kSectorBytes = 2048;
    // The table takes 1..64 sectors; more would be no archive of this game.
    static constexpr uint32_t kMaxTableSectors = 64;

    struct Span {
        uint64_t offset = 0;
        uint64_t length = 0;
    };

    // On false error() holds the reason.
    bool open(const std::filesystem::path& path);
    bool isOpen() const { return file_.isOpen(); }
    // Entries of the table (0 when nothing is open).
    uint64_t entryCount() const { return table_.size() < 2 ? 0 : table_.size() - 1; }
    // (0, 0) when the index has no following word.
    Span span(int64_t index) const;
    // Bytes read, cut at the file's end; 0 on a read error.
    int64_t readAt(int64_t offset, void* buffer, int64_t length);
    // The first min(entry length, wanted) bytes of the entry, cut to what could be read.
    std::vector<uint8_t> readEntry(int64_t index, uint64_t wanted);

    int64_t size() const { return size_; }
    const std::string& error() const { return error_; }
    const std::vector<uint32_t>& table() const { return table_; }

private:
    bool fail(std::string reason);

    RegularFile file_;
    int64_t size_ = -1;
    std::vector<uint32_t> table_;
    std::string error_;
};

}  // namespace zimbrel::audio
