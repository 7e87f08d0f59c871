/*
 * Bounds-checked reads on a borrowed byte range. The fixed-size reads and the slices go through
 * need(), which turns a range that does not fit into a FormatError naming the offset, and then
 * load from the raw pointer. stringAt() makes its own checks because its length is unknown until
 * the zero byte is found.
 */
#include "data/byte_reader.h"

#include <cstring>

namespace zimbrel::data {

std::string dataHexOffset(std::uint64_t offset) {
    static constexpr char kDigits[] = "0123456789abcdef";
    char buffer[16];
    int n = 0;
    // Digits come out lowest first and are reversed below: 0x1a3 fills the buffer with 3, a, 1.
    // Testing at the end gives offset 0 one digit, "0x0"; 64 bits need at most the 16 places.
    do {
        buffer[n++] = kDigits[offset & 0xF];
        offset >>= 4;
    } while (offset != 0);
    std::string text = "0x";
    while (n > 0) text.push_back(buffer[--n]);
    return text;
}

void DataSpan::need(std::uint64_t offset, std::uint64_t count) const {
    if (!has(offset, count))
        throw FormatError("read of " + std::to_string(count) + " bytes past end at " + dataHexOffset(offset));
}

std::uint8_t DataSpan::u8(std::uint64_t offset) const {
    need(offset, 1);
    return data_[offset];
}

std::uint16_t DataSpan::u16(std::uint64_t offset) const {
    need(offset, 2);
    return loadLe16(data_ + offset);
}

std::int16_t DataSpan::i16(std::uint64_t offset) const { return static_cast<std::int16_t>(u16(offset)); }

std::uint32_t DataSpan::u32(std::uint64_t offset) const {
    need(offset, 4);
    return loadLe32(data_ + offset);
}

std::int32_t DataSpan::i32(std::uint64_t offset) const { return static_cast<std::int32_t>(u32(offset)); }

float DataSpan::f32(std::uint64_t offset) const {
    need(offset, 4);
    return loadLeF32(data_ + offset);
}

DataSpan DataSpan::sub(std::uint64_t offset, std::uint64_t count) const {
    need(offset, count);
    return DataSpan(data_ + offset, count);
}

std::string_view DataSpan::stringAt(std::uint64_t offset) const {
    // An offset equal to the size passes here, skips the search and is reported as unterminated.
    if (offset > size_) throw FormatError("string offset past end at " + dataHexOffset(offset));
    const std::uint8_t* zero = nullptr;
    const std::uint8_t* start = data_ + offset;
    if (offset < size_)
        zero = static_cast<const std::uint8_t*>(std::memchr(start, 0, static_cast<std::size_t>(size_ - offset)));
    if (zero == nullptr) throw FormatError("unterminated string at " + dataHexOffset(offset));
    return {reinterpret_cast<const char*>(start), static_cast<std::size_t>(zero - start)};
}

std::string_view DataSpan::fixedString(std::uint64_t offset, std::uint64_t count) const {
    need(offset, count);
    const auto* start = reinterpret_cast<const char*>(data_ + offset);
    // A zero count skips memchr, since an empty view may hold a null pointer. Without a zero byte
    // the full count is the length.
    const auto* zero = count ? static_cast<const char*>(std::memchr(start, 0, static_cast<std::size_t>(count))) : nullptr;
    return {start, zero ? static_cast<std::size_t>(zero - start) : static_cast<std::size_t>(count)};
}

SjisString DataSpan::sjisText(std::string_view bytes) {
    SjisString text;
    text.raw.assign(bytes.begin(), bytes.end());
    text.utf8 = sjisToUtf8(bytes);
    return text;
}

}  // namespace zimbrel::data
