/*
 * Turns a stream of 32-bit words into command records and derives names and file paths for them.
 * The byte overload converts a bounded number of words and hands them to the word overload, which
 * walks the stream by each code's length and copies the operands into the fields that code uses. A
 * code without a length ends the walk.
 */
#include "data/tlk.h"

#include <array>
#include <cstring>

namespace zimbrel::data {
namespace {

// The console converted through a float and truncated back; 2^31 and beyond
// have no 32-bit value and give the processor's "integer indefinite", INT32_MIN.
std::int32_t throughFloat(std::int32_t w) {
    // A float keeps 24 significant bits, so 16777217 comes back as 16777216, and INT32_MAX rounds
    // up to 2^31 and becomes INT32_MIN.
    const float f = static_cast<float>(w);
    if (!(f < 2147483648.0f) || f < -2147483648.0f) return INT32_MIN;
    return static_cast<std::int32_t>(f);
}

// Unsigned through a float and back; values that round up to 2^32 saturate.
std::int32_t throughFloatUnsigned(std::int32_t w) {
    const float f = static_cast<float>(static_cast<std::uint32_t>(w));
    // An input of -1 is 4294967295 unsigned, which rounds to 2^32; without this test the cast back
    // would be undefined. The result is -1 again.
    if (!(f < 4294967296.0f)) return static_cast<std::int32_t>(UINT32_MAX);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(f));
}

// Indexed by code - 101. The largest length, 6, is also the factor in the byte overload's word
// limit, so a longer command must raise both.
constexpr std::array<int, 15> kWordsByKind = {6, 3, 2, 6, 4, 6, 6, 3, 3, 6, 3, 6, 3, 2, 2};

}  // namespace

int tlkCommandWords(std::int32_t code) {
    if (code < 101 || code > 115) return 0;
    return kWordsByKind[code - 101];
}

std::vector<TlkCommand> decodeTlkCommands(std::span<const std::int32_t> words) {
    std::vector<TlkCommand> out;
    std::size_t pos = 0;
    // Operands past the end read as 0, so a command cut short by the end of the stream is still
    // emitted.
    auto word = [&](std::size_t i) -> std::int32_t { return pos + i < words.size() ? words[pos + i] : 0; };
    while (pos < words.size() && out.size() < kTlkMaxCommands) {
        const std::int32_t code = words[pos];
        const int length = tlkCommandWords(code);
        // With no known length there is no way to find the next command, so decoding stops here
        // and keeps what it has.
        if (code == 0 || length == 0) break;
        TlkCommand c;
        c.code = code;
        c.kind = code - 100;
        c.arg = throughFloat(word(1));
        switch (code) {
            case 101:
            case 110:
                c.intA = word(2);
                c.floatA = static_cast<float>(word(3));
                c.floatB = static_cast<float>(word(4));
                c.floatC = static_cast<float>(word(5));
                break;
            case 104:
            case 106:
            case 107:
                c.intB = word(2);
                c.intC = word(3);
                c.floatD = static_cast<float>(word(4));
                c.floatE = static_cast<float>(word(5));
                break;
            case 105:
                c.intB = word(2);
                c.intC = word(3);
                break;
            case 112:
                c.intB = word(2);
                c.intC = word(3);
                c.intD = word(4);
                c.intA = throughFloatUnsigned(word(5));
                break;
            case 102:
            case 108:
            case 109:
            case 111:
            case 113:
                c.intA = word(2);
                break;
            default:  // 103, 114, 115: nothing beyond arg
                break;
        }
        out.push_back(c);
        pos += static_cast<std::size_t>(length);
    }
    return out;
}

std::vector<TlkCommand> decodeTlkCommands(DataSpan bytes) {
    // Only as many words as the commands can reach are converted.
    const std::uint64_t available = bytes.size() / 4;
    // 33 commands of at most 6 words make 198 words, or 792 bytes.
    const std::uint64_t reachable = kTlkMaxCommands * 6;
    std::vector<std::int32_t> words(static_cast<std::size_t>(available < reachable ? available : reachable));
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = bytes.i32(4 * i);
    return decodeTlkCommands(words);
}

std::string tlkCommandName(const TlkCommand& command) {
    char bytes[8];
    for (int i = 0; i < 4; ++i) {
        // The lowest byte comes first: intB 0x44434241 yields "ABCD".
        bytes[i] = static_cast<char>(static_cast<std::uint32_t>(command.intB) >> (8 * i));
        bytes[4 + i] = static_cast<char>(static_cast<std::uint32_t>(command.intC) >> (8 * i));
    }
    // A name that fills all eight bytes has no terminator, so the length falls back to the array
    // size.
    const void* zero = std::memchr(bytes, 0, sizeof bytes);
    return std::string(bytes, zero ? static_cast<const char*>(zero) - bytes : sizeof bytes);
}

std::string tlkPath(bool japanese, std::string_view talkName) {
    std::string path = japanese ? "DATA/TALK/" : "DATA/TALK_EN/";
    path += talkName;
    path += ".TLK";
    return path;
}

}  // namespace zimbrel::data
