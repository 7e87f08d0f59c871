// The program's one little-endian byte reader: the value loads every file reader
// uses, the bounds-checked view of game data files built on them, the readers'
// shared exception and the entry pattern that turns it into an error text.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "data/sjis.h"

namespace zimbrel::data {

// Little-endian values at `p`. The caller has checked that the bytes exist: DataSpan's
// reads below with need(), other readers (IGB, animation streams, archives, disc
// images) against their own cursor or block sizes.
inline std::uint16_t loadLe16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t loadLe32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
inline std::uint64_t loadLe64(const std::uint8_t* p) { return loadLe32(p) | std::uint64_t(loadLe32(p + 4)) << 32; }
inline float loadLeF32(const std::uint8_t* p) { return std::bit_cast<float>(loadLe32(p)); }

// Every fault a data reader finds in a file. Thrown inside the readers only.
class FormatError : public std::runtime_error {
public:
    explicit FormatError(const std::string& message) : std::runtime_error(message) {}
};

// "0x" and lower-case hexadecimal digits without leading zeros.
std::string dataHexOffset(std::uint64_t offset);

// A read-only view of a file's bytes. Owns nothing: the caller keeps the bytes
// alive for as long as the view (and any string view taken from it) is used.
// Offsets are unsigned 64-bit offsets from the start of the view.
class DataSpan {
public:
    constexpr DataSpan() = default;
    constexpr DataSpan(const std::uint8_t* data, std::uint64_t size) : data_(data), size_(size) {}
    DataSpan(std::span<const std::uint8_t> bytes) : data_(bytes.data()), size_(bytes.size()) {}
    DataSpan(const std::vector<std::uint8_t>& bytes) : data_(bytes.data()), size_(bytes.size()) {}

    const std::uint8_t* data() const { return data_; }
    std::uint64_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // True when `count` bytes exist at `offset` (no overflow for any values).
    bool has(std::uint64_t offset, std::uint64_t count) const {
        return count <= size_ && offset <= size_ - count;
    }
    // Throws "read of N bytes past end at 0x.." unless `count` bytes exist at `offset`.
    void need(std::uint64_t offset, std::uint64_t count) const;

    // Little-endian fixed-size values, each checked with need().
    std::uint8_t u8(std::uint64_t offset) const;
    std::uint16_t u16(std::uint64_t offset) const;
    std::int16_t i16(std::uint64_t offset) const;
    std::uint32_t u32(std::uint64_t offset) const;
    std::int32_t i32(std::uint64_t offset) const;
    float f32(std::uint64_t offset) const;

    // The `count` bytes at `offset` as a view, checked with need().
    DataSpan sub(std::uint64_t offset, std::uint64_t count) const;
    std::span<const std::uint8_t> bytes() const { return {data_, static_cast<std::size_t>(size_)}; }

    // Zero-terminated string at `offset`, terminator excluded.
    // Throws "string offset past end at 0x.." or "unterminated string at 0x..".
    std::string_view stringAt(std::uint64_t offset) const;
    // At most `count` bytes at `offset`, cut at the first zero byte; checked with need().
    std::string_view fixedString(std::uint64_t offset, std::uint64_t count) const;
    // `raw` = a copy of the bytes, `utf8` = sjisToUtf8 of them.
    static SjisString sjisText(std::string_view bytes);

private:
    const std::uint8_t* data_ = nullptr;
    std::uint64_t size_ = 0;
};

// The public entry of every reader: runs the parser, turns a FormatError into an
// empty result and (when `error` is not null) its message. Only FormatError is caught.
template <class Parse>
auto runReader(std::string* error, Parse&& parse) -> std::optional<decltype(parse())> {
    try {
        return std::optional<decltype(parse())>(parse());
    } catch (const FormatError& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

}  // namespace zimbrel::data
