/*
 * Opens a sector-indexed archive and serves its entries as byte ranges. open loads the leading
 * table of sector numbers and accepts it only after checking its order and its end; span turns two
 * neighbouring words into an offset and length, and readEntry reads that range through readAt.
 * open must come first, since the others rely on the table and size it stores.
 */
#include "audio/sound_archive.h"

#include <algorithm>
#include <limits>
#include <string>
#include <system_error>

#include "data/byte_reader.h"
#include "path_text.h"

namespace zimbrel::audio {

// A table that failed its checks gives no entries.
bool SoundArchive::fail(std::string reason) {
    error_ = std::move(reason);
    table_.clear();
    return false;
}

bool SoundArchive::open(const std::filesystem::path& path) {
    error_.clear();
    table_.clear();
    size_ = -1;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return fail("cannot stat " + utf8Text(path));
    std::string reason;
    if (!file_.open(path, &reason)) return fail("cannot open " + utf8Text(path) + ": " + reason);
    // Set before the first readAt, which refuses every offset while size_ is -1.
    size_ = static_cast<int64_t>(std::min<uint64_t>(file_.size(), std::numeric_limits<int64_t>::max()));

    std::vector<uint8_t> sector(kSectorBytes, 0);
    if (size_ == 0 || readAt(0, sector.data(), kSectorBytes) < static_cast<int64_t>(kSectorBytes))
        return fail("short read of table sector");
    const data::DataSpan first(sector);
    const uint32_t tableSectors = first.u32(0);
    if (tableSectors < 1 || tableSectors > kMaxTableSectors)
        return fail("implausible table sector count " + std::to_string(tableSectors));

    const uint64_t tableBytes = tableSectors * kSectorBytes;
    std::vector<uint8_t> buffer(tableBytes, 0);
    const int64_t wanted = static_cast<int64_t>(std::min<uint64_t>(tableBytes, static_cast<uint64_t>(size_)));
    if (static_cast<uint64_t>(readAt(0, buffer.data(), wanted)) < tableBytes) return fail("short read of table");

    const data::DataSpan words(buffer);
    // Word 0 is both the table's length in sectors and the first entry's start, and a later zero
    // word ends the list. Words 1, 3, 7, 0 give two entries, at bytes 2048 and 6144, in a file of
    // 14336 bytes.
    table_.push_back(words.u32(0));
    for (uint64_t at = 4; words.has(at, 4); at += 4) {
        const uint32_t word = words.u32(at);
        if (word == 0) break;
        table_.push_back(word);
    }
    if (table_.size() < 2) return fail("empty table");
    // Equal neighbours pass and make an empty entry; a falling pair would wrap the unsigned
    // subtraction in span.
    for (std::size_t i = 1; i < table_.size(); ++i)
        if (table_[i] < table_[i - 1]) return fail("table not ascending");
    if (uint64_t{table_.back()} * kSectorBytes != static_cast<uint64_t>(size_))
        return fail("table end sector does not match file size");
    return true;
}

SoundArchive::Span SoundArchive::span(int64_t index) const {
    if (index < 0 || static_cast<uint64_t>(index) + 1 >= table_.size()) return {};
    const uint64_t begin = uint64_t{table_[static_cast<std::size_t>(index)]} * kSectorBytes;
    const uint64_t end = uint64_t{table_[static_cast<std::size_t>(index) + 1]} * kSectorBytes;
    return {begin, end - begin};
}

int64_t SoundArchive::readAt(int64_t offset, void* buffer, int64_t length) {
    if (!file_.isOpen() || length <= 0 || offset < 0 || offset >= size_) return 0;
    // The offset check above keeps this difference positive.
    const int64_t count = std::min(length, size_ - offset);
    if (!file_.readAt(static_cast<uint64_t>(offset), buffer, static_cast<std::size_t>(count))) return 0;
    return count;
}

std::vector<uint8_t> SoundArchive::readEntry(int64_t index, uint64_t wanted) {
    const Span s = span(index);
    const uint64_t n = std::min(s.length, wanted);
    std::vector<uint8_t> bytes(n, 0);
    // An unknown index has a zero-length span and ends here with an empty vector.
    if (n == 0) return bytes;
    const int64_t got = readAt(static_cast<int64_t>(s.offset), bytes.data(), static_cast<int64_t>(n));
    bytes.resize(static_cast<std::size_t>(std::max<int64_t>(got, 0)));
    return bytes;
}

}  // namespace zimbrel::audio
