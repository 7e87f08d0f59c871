/*
 * Decodes PS-ADPCM blocks into 16-bit samples, reads the 48-byte VAGp and STER headers, and plays
 * out STER streams pair by pair. A caller parses a header, hands it to SterStreamReader::open()
 * and calls nextPair() until it returns false; refill() fetches whole block pairs as the buffer
 * runs dry. The reader keeps a pointer to its source, which must outlive the reading. Each channel
 * has its own decoder history that runs on across refills and loops, so pairs must be decoded in
 * stream order.
 */
#include "audio/sound_formats.h"

#include <algorithm>
#include <cstring>

namespace zimbrel::audio {

namespace {

// The five standard PS-ADPCM prediction pairs; higher filter numbers predict nothing.
constexpr int32_t kFilters[5][2] = {{0, 0}, {60, 0}, {115, -52}, {98, -55}, {122, -60}};

// The bytes are widened to unsigned first: a promoted byte of 0x80 or more shifted by 24 would not
// fit a signed int.
uint32_t bigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

uint32_t littleEndian32(const uint8_t* p) {
    return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// The 16-byte name field may lack a terminator, so the length is bounded. Callers check for 48
// bytes first.
std::string headerName(const uint8_t* bytes) {
    const char* text = reinterpret_cast<const char*>(bytes + 32);
    return std::string(text, strnlen(text, 16));
}

}  // namespace

// Byte 0 holds the shift (low half) and the filter (high half), byte 1 the flags, and the 14 bytes
// after them two samples each, low nibble first.
uint8_t adpcmDecodeBlock(const uint8_t* block, AdpcmHistory& history, int16_t* out) {
    const int shift = block[0] & 15;
    const int filter = block[0] >> 4;
    const int32_t f0 = filter < 5 ? kFilters[filter][0] : 0;
    const int32_t f1 = filter < 5 ? kFilters[filter][1] : 0;
    int32_t s1 = history.s1;
    int32_t s2 = history.s2;
    for (int i = 0; i < 28; ++i) {
        const uint8_t byte = block[2 + i / 2];
        const int nibble = (i & 1) ? byte >> 4 : byte & 15;
        const int32_t n = nibble >= 8 ? nibble - 16 : nibble;
        // Nibble 14 is -2: with shift 4 it gives -8192 >> 4 = -512. Filter 1 with s1 = 1000
        // predicts (60000 + 32) >> 6 = 938, so the sample is 426.
        int32_t s = ((n * 4096) >> shift) + ((f0 * s1 + f1 * s2 + 32) >> 6);
        // Out of range only on loud, badly predicted blocks: a branch keeps the common path short.
        if (static_cast<uint32_t>(s + 32768) > 65535u) s = s < 0 ? -32768 : 32767;
        out[i] = static_cast<int16_t>(s);
        // The history takes the clamped sample, so the next prediction builds on what was put out.
        s2 = s1;
        s1 = s;
    }
    history.s1 = s1;
    history.s2 = s2;
    return block[1];
}

bool parseVagHeader(const uint8_t* bytes, uint64_t length, AudioStreamHeader& out) {
    if (length < kStreamHeaderBytes || std::memcmp(bytes, "VAGp", 4) != 0) return false;
    out.first = bigEndian32(bytes + 4);
    out.second = bigEndian32(bytes + 12);
    out.sampleRate = bigEndian32(bytes + 16);
    out.name = headerName(bytes);
    return true;
}

bool parseSterHeader(const uint8_t* bytes, uint64_t length, AudioStreamHeader& out) {
    if (length < kStreamHeaderBytes || std::memcmp(bytes, "STER", 4) != 0) return false;
    // The size is stored in both byte orders, and a mismatch rejects the header before out is
    // touched.
    if (bigEndian32(bytes + 12) != littleEndian32(bytes + 4)) return false;
    out.first = littleEndian32(bytes + 4);
    out.second = littleEndian32(bytes + 8);
    out.sampleRate = bigEndian32(bytes + 16);
    out.name = headerName(bytes);
    return true;
}

void SterStreamReader::open(Source& source, const AudioStreamHeader& header, uint32_t entrySize, int32_t startSlot) {
    source_ = &source;
    dataSize_ = header.first;
    sampleRate_ = header.sampleRate;
    name_ = header.name;
    entrySize_ = entrySize;
    finished_ = false;
    looped_ = false;
    leftHistory_ = {};
    rightHistory_ = {};
    position_ = 0;
    fill_ = 0;
    const int64_t streamBytes = 2 * int64_t{dataSize_};
    if (startSlot > 0) {
        // A sixteenth of an entry of whole sectors lies 16 bytes into a block pair
        // (the header is 48 bytes): start at the pair boundary before it.
        const int64_t raw = int64_t{startSlot} * (entrySize / 16);
        // With an entry of 32768 bytes and slot 3, raw is 6144: 6096 bytes past the header, cut to
        // 6080, so the offset is 6128.
        offset_ = raw < kStreamHeaderBytes ? kStreamHeaderBytes
                                           : kStreamHeaderBytes + (raw - kStreamHeaderBytes) / kPairBytes * kPairBytes;
        remaining_ = streamBytes + kStreamHeaderBytes - offset_;
    } else {
        offset_ = kStreamHeaderBytes;
        remaining_ = streamBytes;
    }
    // A start at or past the end finishes the stream at once, even if it has a loop offset.
    if (remaining_ <= 0) {
        remaining_ = 0;
        finished_ = true;
    }
    const int32_t loopWord = static_cast<int32_t>(header.second);
    loopOffset_ = loopWord < 0 ? -1 : loopWord;
}

bool SterStreamReader::refill() {
    if (source_ == nullptr || remaining_ < kPairBytes) return false;
    const int64_t n = remaining_ >= kBufferBytes ? kBufferBytes : remaining_ / kPairBytes * kPairBytes;
    int64_t got = source_->read(offset_, buffer_.data(), n);
    if (got < kPairBytes) return false;
    // After a short read only whole pairs count; offset_ moves by the same amount, so a cut pair
    // is read again next time.
    got = std::min(got, n) / kPairBytes * kPairBytes;
    position_ = 0;
    fill_ = got;
    offset_ += got;
    remaining_ -= got;
    return true;
}

bool SterStreamReader::nextPair(int16_t* left, int16_t* right, uint8_t* leftFlags, uint8_t* rightFlags) {
    if (source_ == nullptr || finished_) return false;
    if (fill_ - position_ < kPairBytes) {
        bool ok = refill();
        // Only a stream read to its end loops. A read that fails with data remaining ends it.
        if (!ok && remaining_ < 1 && loopOffset_ >= 0) {
            offset_ = loopOffset_;
            looped_ = true;
            // The loop offset counts from the start of the entry, header included: 48 replays all
            // 2 * dataSize_ bytes.
            remaining_ = 2 * int64_t{dataSize_} - loopOffset_ + kStreamHeaderBytes;
            ok = refill();
        }
        if (!ok) {
            finished_ = true;
            return false;
        }
    }
    const uint8_t lf = adpcmDecodeBlock(buffer_.data() + position_, leftHistory_, left);
    const uint8_t rf = adpcmDecodeBlock(buffer_.data() + position_ + kAdpcmBlockBytes, rightHistory_, right);
    position_ += kPairBytes;
    if (leftFlags) *leftFlags = lf;
    if (rightFlags) *rightFlags = rf;
    return true;
}

}  // namespace zimbrel::audio
