// The console's sound data formats: 4-bit PS-ADPCM sample blocks, VAGp single
// sounds and STER stereo streams (left and right 16-byte blocks interleaved).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zimbrel::audio {

inline constexpr int kAdpcmBlockBytes = 16;
inline constexpr int kAdpcmBlockSamples = 28;
inline constexpr int kStreamHeaderBytes = 48;

// Decoder history of one channel: the newest sample and the one before.
struct AdpcmHistory {
    int32_t s1 = 0;
    int32_t s2 = 0;
};

// Decodes one 16-byte block into 28 samples; the history carries over to the
// next block. Returns the block's flags byte, uninterpreted.
uint8_t adpcmDecodeBlock(const uint8_t* block, AdpcmHistory& history, int16_t* out);

// Either header. VAGp: first = version, second = data size. STER: first = data
// size per channel, second = loop offset (negative: no loop).
struct AudioStreamHeader {
    uint32_t first = 0;
    uint32_t second = 0;
    uint32_t sampleRate = 0;
    std::string name;
};

bool parseVagHeader(const uint8_t* bytes, uint64_t length, AudioStreamHeader& out);
bool parseSterHeader(const uint8_t* bytes, uint64_t length, AudioStreamHeader& out);

// Pulls a STER stream from a byte source in 8 KB reads and hands out one left
// and one right block at a time, looping at the stream's loop offset.
class SterStreamReader {
public:
    class Source {
    public:
        virtual ~Source() = default;
        // Bytes delivered at `offset` of the stream (fewer at its end).
        virtual int64_t read(int64_t offset, uint8_t* buffer, int64_t length) = 0;
    };

    static constexpr int64_t kBufferBytes = 8192;
    static constexpr int64_t kPairBytes = 2 * kAdpcmBlockBytes;

    // A start slot above 0 starts that many sixteenths of the entry in, at the
    // block pair boundary there, so left stays left.
    void open(Source& source, const AudioStreamHeader& header, uint32_t entrySize, int32_t startSlot);
    // False once the stream has ended.
    bool nextPair(int16_t* left, int16_t* right, uint8_t* leftFlags = nullptr, uint8_t* rightFlags = nullptr);

    bool finished() const { return finished_; }
    bool looped() const { return looped_; }
    uint32_t sampleRate() const { return sampleRate_; }
    uint32_t dataSize() const { return dataSize_; }
    uint32_t entrySize() const { return entrySize_; }
    int64_t offset() const { return offset_; }
    const std::string& name() const { return name_; }

private:
    bool refill();

    Source* source_ = nullptr;
    uint32_t dataSize_ = 0;
    int64_t loopOffset_ = -1;
    uint32_t sampleRate_ = 0;
    std::string name_;
    uint32_t entrySize_ = 0;
    int64_t offset_ = 0;
    int64_t remaining_ = 0;
    bool finished_ = true;
    bool looped_ = false;
    AdpcmHistory leftHistory_;
    AdpcmHistory rightHistory_;
    std::array<uint8_t, kBufferBytes> buffer_{};
    int64_t position_ = 0;
    int64_t fill_ = 0;
};

}  // namespace zimbrel::audio
