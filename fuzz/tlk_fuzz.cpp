// libFuzzer target: talk control streams decoded from arbitrary bytes.
#include <cstdint>
#include <cstdlib>

#include "data/tlk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zimbrel::data;
    const auto commands = decodeTlkCommands(DataSpan(data, size));
    if (commands.size() > kTlkMaxCommands) std::abort();
    for (const TlkCommand& c : commands) {
        // Each decoded command needs a known length and a kind that agrees with its code: 103 goes
        // with kind 3.
        if (tlkCommandWords(c.code) == 0 || c.kind != c.code - 100) std::abort();
        // Names longer than eight characters fail.
        if (tlkCommandName(c).size() > 8) std::abort();
    }
    return 0;
}
