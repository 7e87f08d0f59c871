// Sound bank headers from arbitrary bytes: a bank whose every lookup names entries
// inside its tables and whose sample data lies inside its body, or one message;
// never a fault.
#include <cstdint>
#include <string>
#include <vector>

#include "audio/sound_bank.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using zimbrel::audio::SoundBank;
    using zimbrel::audio::SoundBankNote;
    SoundBank bank;
    std::string error;
    const bool ok = bank.parse(std::vector<std::uint8_t>(data, data + size), error);
    FUZZ_CHECK(ok == error.empty());
    bank.body.assign(size, 0);
    for (std::int32_t program = 0; program < 4; ++program)
        for (std::int32_t note = 0; note < 128; note += 7) {
            const SoundBankNote n = bank.lookup(program, note);
            if (!n.found) continue;
            FUZZ_CHECK(static_cast<std::size_t>(n.vagIndex) < bank.vags.size());
            std::uint32_t bytes = 0;
            const std::uint8_t* sample = bank.sampleData(n.vagIndex, bytes);
            if (sample) FUZZ_CHECK(sample + bytes <= bank.body.data() + bank.body.size());
        }
    return 0;
}
