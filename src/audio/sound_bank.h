// A sound bank of the console's sound library: the header (HD, a walk of "IECS"
// chunks) with its programs, key splits, sample sets, samples and VAG entries,
// and the body (BD, the PS-ADPCM sample data).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zimbrel::audio {

// What plays for one program and note.
struct SoundBankNote {
    int32_t program = 0;
    int32_t note = 0;
    int32_t setIndex = -1;
    int32_t sampleIndex = -1;
    int32_t vagIndex = -1;
    uint32_t vagOffset = 0;
    uint32_t vagSize = 0;
    uint16_t vagRate = 0;
    uint8_t centreNote = 0;
    uint16_t adsr1 = 0;
    uint16_t adsr2 = 0;
    uint8_t sampleVolume = 0;
    uint8_t sampleByte13 = 0;
    uint8_t splitVolume = 0;
    uint8_t splitByte17 = 0;
    uint8_t programVolume = 0;
    uint8_t programByte7 = 0;
    uint8_t sampleByte15 = 0;
    int8_t sampleFine = 0;
    int8_t splitCoarse = 0;
    int8_t splitFine = 0;
    int8_t programCoarse = 0;
    int8_t programFine = 0;
    bool found = false;
};

class SoundBank {
public:
    static constexpr std::size_t kSampleRecordBytes = 42;
    static constexpr std::size_t kSplitBytes = 20;
    static constexpr std::size_t kProgramHeadBytes = 36;
    static constexpr uint16_t kNoVag = 0xffff;

    struct Vag {
        uint32_t offset = 0;
        uint32_t size = 0;
        uint16_t rate = 0;
        uint8_t flag = 0;
    };
    using Sample = std::array<uint8_t, kSampleRecordBytes>;
    struct SampleSet {
        std::array<uint8_t, 3> head{};
        std::vector<uint16_t> samples;
    };
    using Split = std::array<uint8_t, kSplitBytes>;
    struct Program {
        uint32_t word = 0;
        std::array<uint8_t, 9> head{};  // bytes +4..+12
        std::vector<Split> splits;
        bool present = false;
    };

    // On false `error` holds the first failure; tables parsed before it keep their new contents.
    bool parse(const std::vector<uint8_t>& header, std::string& error);
    SoundBankNote lookup(int32_t program, int32_t note) const;
    // The entry's ADPCM bytes inside the body, or null.
    const uint8_t* sampleData(int32_t vagIndex, uint32_t& size) const;

    uint32_t sizeWord = 0;
    uint32_t bodySize = 0;
    std::vector<Vag> vags;
    std::vector<Sample> samples;
    std::vector<SampleSet> sets;
    std::vector<Program> programs;
    std::vector<uint8_t> body;
};

}  // namespace zimbrel::audio
