// The dubbed movies' sound walks over two arbitrary program streams: the first
// 4 bytes split the rest into the European movie and the USA one. The sound is
// collected from the first, compared with the second and written into it in
// place, as the install does: the second keeps its size and every byte outside
// its sound, and afterwards carries exactly the first one's sound.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "host/pss_audio.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    std::uint32_t split = 0;
    std::memcpy(&split, data, 4);
    data += 4;
    size -= 4;
    const std::size_t cut = std::min<std::size_t>(split, size);
    const std::vector<std::uint8_t> europe(data, data + cut);
    std::vector<std::uint8_t> usa(data + cut, data + size);

    std::vector<std::uint8_t> europeSound;
    const bool collected = zimbrel::pssCollectAudio(europe, europeSound);
    FUZZ_CHECK(europeSound.size() <= europe.size());
    std::uint64_t offset = 0;
    bool identical = true;
    const bool compared = zimbrel::pssCompareAudio(usa, europeSound, offset, identical);
    FUZZ_CHECK(offset <= usa.size());

    const std::vector<std::uint8_t> before = usa;
    zimbrel::pssReplaceAudio(usa, europeSound);
    FUZZ_CHECK(usa.size() == before.size());
    std::vector<std::uint8_t> usaSound;
    const bool again = zimbrel::pssCollectAudio(before, usaSound);
    if (collected && compared && offset == europeSound.size()) {
        // The install's case: the sound of equal length is transplanted whole.
        std::vector<std::uint8_t> after;
        FUZZ_CHECK(zimbrel::pssCollectAudio(usa, after) == again);
        if (again) FUZZ_CHECK(after == europeSound);
        std::uint64_t recheck = 0;
        bool same = true;
        FUZZ_CHECK(zimbrel::pssCompareAudio(usa, europeSound, recheck, same));
        FUZZ_CHECK(same && recheck == offset);
        if (identical) FUZZ_CHECK(usa == before);
    }
    return 0;
}
