// The one printf-like formatter of the 2D text. Formats may come from the
// disc's string table, so a format is never handed to printf: each directive
// is checked against the argument it would take, and only a directive whose
// conversion matches that argument's kind is formatted (%d %i %u %x %X %o %c
// take integers, %f %e %g %a floating values, %s texts). Anything else,
// `%n` and `%p` included, is copied into the output unchanged and takes no
// argument; a directive without an argument left is copied the same way.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zimbrel::game {

struct FormatArg {
    enum class Kind : uint8_t { Int, Float, Text };
    Kind kind = Kind::Int;
    bool wide = false;  // a 64-bit integer: %x and %u show all 64 bits
    int64_t value = 0;
    double real = 0;
    std::string_view text;

    FormatArg() = default;
    template <std::integral T>
    FormatArg(T v) : kind(Kind::Int), wide(sizeof(T) > 4), value(static_cast<int64_t>(v)) {}
    template <std::floating_point T>
    FormatArg(T v) : kind(Kind::Float), real(static_cast<double>(v)) {}
    FormatArg(const char* s) : kind(Kind::Text), text(s ? std::string_view(s) : std::string_view()) {}
    FormatArg(std::string_view s) : kind(Kind::Text), text(s) {}
    FormatArg(const std::string& s) : kind(Kind::Text), text(s) {}
};

// Formats into `out` (NUL-terminated when size > 0, cut to fit); returns the
// number of characters stored.
size_t formatChecked(char* out, size_t size, std::string_view format, std::span<const FormatArg> args);

// The same into a string of at most `limit` characters.
std::string formatCheckedString(size_t limit, std::string_view format, std::span<const FormatArg> args);

}  // namespace zimbrel::game
