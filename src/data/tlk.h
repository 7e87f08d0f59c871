// TLK talk control streams and the built-in talk voice table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/byte_reader.h"

namespace zimbrel::data {

// One decoded control command; members a code does not fill stay 0.
struct TlkCommand {
    std::int32_t code = 0;  // 101 to 115
    std::int32_t kind = 0;  // code - 100
    std::int32_t arg = 0;   // w1 through a float and back (truncating)
    float floatA = 0.0f;
    float floatB = 0.0f;
    float floatC = 0.0f;
    std::int32_t intA = 0;
    std::int32_t intB = 0;  // intB and intC: an eight-character name for codes 104-107 and 112
    std::int32_t intC = 0;
    std::int32_t intD = 0;
    float floatD = 0.0f;
    float floatE = 0.0f;
};

// A stream stops after this many commands.
inline constexpr std::size_t kTlkMaxCommands = 33;

std::vector<TlkCommand> decodeTlkCommands(std::span<const std::int32_t> words);
// The same over a file's bytes read as little-endian words (1-3 trailing bytes ignored).
std::vector<TlkCommand> decodeTlkCommands(DataSpan bytes);
// Words a code takes, the code word included; 0 for codes outside 101 to 115.
int tlkCommandWords(std::int32_t code);
// The name held in intB and intC, at most 8 characters.
std::string tlkCommandName(const TlkCommand& command);
// "DATA/TALK/" with the flag (Japanese text), else "DATA/TALK_EN/"; then the name and ".TLK".
std::string tlkPath(bool japanese, std::string_view talkName);

// One row of the talk voice table: the talk's TLK file name (also its voice
// clip name), its four-digit voice number and its speaker tag.
struct TalkVoiceEntry {
    const char* clip;
    const char* number;
    const char* speaker;
};

inline constexpr std::size_t kTalkVoiceCount = 1590;
// The first of the kTalkVoiceCount rows; a talk number is a row index. Rows whose
// contents are not known have empty texts.
const TalkVoiceEntry* talkVoiceTable();
// The row of a talk number, or null when the number is out of range or its row
// is not known.
const TalkVoiceEntry* talkVoiceEntry(std::int64_t talkNumber);

}  // namespace zimbrel::data
