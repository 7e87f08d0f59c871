/*
 * Turns a format and its arguments into text in one pass over the format. Each directive is cut
 * into flags, length letters and a conversion letter; if the next argument fits, formatPiece
 * rebuilds a description from these and printPiece runs it through snprintf. Every piece is told
 * how much room is left, so the output stays within the limit. The buffer version wraps the string
 * version and adds the terminator.
 */
#include "game/ui2d/text_format.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace zimbrel::game {

namespace {

// There is no `*` here, so a width cannot be drawn from the arguments: `%*d` stops at the star, is
// copied as `%*`, and the d follows as plain text.
constexpr std::string_view kFlagChars = "0123456789-+ #.";
constexpr size_t kMaxFlags = 14;
constexpr std::string_view kLengthChars = "hlLjzt";

enum class Wants { Nothing, Int, Float, Text };

Wants wantsFor(char c) {
    switch (c) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o':
        case 'c': return Wants::Int;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A': return Wants::Float;
        case 's': return Wants::Text;
        default: return Wants::Nothing;
    }
}

bool matches(Wants wants, const FormatArg& arg) {
    switch (wants) {
        case Wants::Int: return arg.kind == FormatArg::Kind::Int;
        case Wants::Float: return arg.kind == FormatArg::Kind::Float;
        case Wants::Text: return arg.kind == FormatArg::Kind::Text;
        case Wants::Nothing: return false;
    }
    return false;
}

// printf of one directive, at most `room` characters of it.
template <typename T>
std::string printPiece(const std::string& desc, size_t room, T value) {
    // The first call only measures. The second writes into at most room + 1 bytes, the extra one
    // for the terminator, which pop_back removes. 42 under `%07d` needs 7 characters; with room
    // for 4 the result is `0000`.
    const int needed = std::snprintf(nullptr, 0, desc.c_str(), value);
    if (needed <= 0) return {};
    std::string piece(std::min(static_cast<size_t>(needed), room) + 1, '\0');
    std::snprintf(piece.data(), piece.size(), desc.c_str(), value);
    piece.pop_back();
    return piece;
}

// Formats one checked directive, at most `room` characters of it; `flags`
// holds only characters of kFlagChars.
std::string formatPiece(std::string_view flags, char c, const FormatArg& arg, size_t room) {
    std::string desc = "%";
    desc += flags;
    if (c == 's') {
        // The view need not end in a NUL, which `%s` relies on, hence the copy.
        const std::string text(arg.text);
        desc += 's';
        return printPiece(desc, room, text.c_str());
    }
    if (c == 'c') {
        desc += 'c';
        const int character = static_cast<unsigned char>(arg.value);
        if (character == 0) return {};  // a NUL would end the text early
        return printPiece(desc, room, character);
    }
    if (c == 'd' || c == 'i') {
        desc += "lld";
        // A narrow value is cut to 32 bits again, so an unsigned 4294967295 shows as -1 under
        // `%d`; in the unsigned branch below, an int of -1 shows as ffffffff under `%x`.
        const long long v = arg.wide ? arg.value : static_cast<int32_t>(arg.value);
        return printPiece(desc, room, v);
    }
    if (wantsFor(c) == Wants::Int) {
        desc += "ll";
        desc += c;
        const unsigned long long v = arg.wide ? static_cast<uint64_t>(arg.value) : static_cast<uint32_t>(arg.value);
        return printPiece(desc, room, v);
    }
    desc += c;
    return printPiece(desc, room, arg.real);
}

}  // namespace

std::string formatCheckedString(size_t limit, std::string_view format, std::span<const FormatArg> args) {
    std::string out;
    size_t next = 0;
    auto append = [&](std::string_view piece) {
        if (out.size() < limit) out.append(piece.substr(0, limit - out.size()));
    };
    for (size_t i = 0; i < format.size() && out.size() < limit; ++i) {
        if (format[i] != '%') {
            out.push_back(format[i]);
            continue;
        }
        size_t start = i;
        size_t j = i + 1;
        while (j < format.size() && j - (i + 1) < kMaxFlags && kFlagChars.find(format[j]) != std::string_view::npos)
            ++j;
        std::string_view flags = format.substr(i + 1, j - (i + 1));
        // At most two length letters are passed over and not handed on, since formatPiece picks
        // the length from the argument.
        size_t lengthStart = j;
        while (j < format.size() && j - lengthStart < 2 && kLengthChars.find(format[j]) != std::string_view::npos) ++j;
        if (j >= format.size()) {  // a directive cut by the end of the format is copied as it is
            append(format.substr(start));
            break;
        }
        char c = format[j];
        i = j;
        if (c == '%' && j == start + 1) {
            append("%");
            continue;
        }
        Wants wants = wantsFor(c);
        if (next < args.size() && matches(wants, args[next])) {
            append(formatPiece(flags, c, args[next], limit - out.size()));
            ++next;
        } else {
            // The argument stays for the next directive: `%s %d` with the single integer 5 gives
            // `%s 5`.
            append(format.substr(start, j + 1 - start));
        }
    }
    return out;
}

size_t formatChecked(char* out, size_t size, std::string_view format, std::span<const FormatArg> args) {
    if (size == 0 || out == nullptr) return 0;
    // One byte is held back for the terminator, so a size of 1 stores just that and returns 0.
    std::string text = formatCheckedString(size - 1, format, args);
    text.copy(out, text.size());
    out[text.size()] = '\0';
    return text.size();
}

}  // namespace zimbrel::game
