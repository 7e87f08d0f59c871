// libFuzzer target: the byte reader's string access and the Shift-JIS
// conversion on arbitrary bytes; the first 8 bytes give an offset.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "data/byte_reader.h"

namespace {

// The conversion must always give well-formed UTF-8.
bool validUtf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the sequence length: 0xE3 >> 4 is 14, so three bytes. A
        // continuation byte in lead position, such as 0x80, fits no pattern and gives 0, which
        // fails the string, as does a sequence cut off by its end.
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += n;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zimbrel::data;
    if (size < 8) return 0;
    std::uint64_t offset = 0;
    std::memcpy(&offset, data, 8);
    const DataSpan span(data + 8, size - 8);
    // The raw offset is mostly far outside the span, so a second one is folded close to it: for 10
    // bytes it runs from 0 to 11, covering the last bytes, the end itself and one past it.
    const std::uint64_t near = span.size() ? offset % (span.size() + 2) : offset % 2;
    for (std::uint64_t at : {offset, near}) {
        try {
            auto s = span.stringAt(at);
            // The string must end strictly before the span does, so at least one byte of the span
            // follows it. A FormatError is an accepted answer; a view reaching outside is not.
            if (s.data() < reinterpret_cast<const char*>(span.data()) ||
                s.data() + s.size() >= reinterpret_cast<const char*>(span.data() + span.size()))
                std::abort();
        } catch (const FormatError&) {
        }
        try {
            auto s = span.fixedString(at, 8);
            if (s.size() > 8) std::abort();
        } catch (const FormatError&) {
        }
        try {
            span.u32(at);
        } catch (const FormatError&) {
        }
    }
    const SjisString text = DataSpan::sjisText(
        std::string_view(reinterpret_cast<const char*>(span.data()), static_cast<std::size_t>(span.size())));
    if (!validUtf8(text.utf8) || text.raw.size() != span.size()) std::abort();
    return 0;
}
