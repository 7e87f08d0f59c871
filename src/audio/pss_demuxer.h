// Reads a PSS movie (an MPEG program stream) from start to end in one pass: hands
// out the MPEG-2 video payloads with their time stamps and decodes the movie sound
// carried in private stream 1 ("SShd" header, "SSbd" body of 16-bit PCM or console
// ADPCM) into interleaved 16-bit stereo. The file is outside input: nothing in it
// can make the reader read outside its buffer or allocate without bound.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "file_status.h"

namespace zimbrel::audio {

struct MovieAudioFormat {
    std::uint32_t headerSize = 0;
    std::uint32_t format = 0;  // 1 = 16-bit PCM, 16 = console ADPCM
    std::uint32_t sampleRate = 0;
    std::uint32_t channels = 0;
    std::uint32_t interleave = 0;  // bytes of one channel in one block
    std::uint32_t bodySize = 0;
    bool valid = false;
};

struct PssVideoPayload {
    std::vector<std::uint8_t> bytes;
    std::int64_t pts = -1;
    std::int64_t dts = -1;
};

enum class PssPacket { Video = 0, Sound = 1, End = 2 };

class PssDemuxer {
public:
    PssDemuxer() = default;
    ~PssDemuxer() { close(); }
    PssDemuxer(const PssDemuxer&) = delete;
    PssDemuxer& operator=(const PssDemuxer&) = delete;

    bool open(const std::filesystem::path& path, std::string& errorOut);
    void close();

    // Clears both outputs and reads on until one video payload (Video), newly decoded
    // stereo samples (Sound) or the end of the stream (End, also on every later call).
    PssPacket nextPacket(PssVideoPayload& videoOut, std::vector<std::int16_t>& soundOut);

    // Makes at least n bytes available from the read position if the file has them.
    bool fillTo(std::uint64_t n);

    // The open movie's path as the log lines name it.
    const std::string& path() const { return path_; }
    std::int64_t firstSoundPts() const { return firstSoundPts_; }
    const MovieAudioFormat& audioFormat() const { return format_; }
    bool finished() const { return finished_; }
    // No more sound can come: the body has been taken and decoded, or sound is disabled.
    bool soundComplete() const;

private:
    static constexpr std::uint64_t kNotCut = ~std::uint64_t{0};
    // Ends the stream; cutAt is the file offset of a packet the file ends inside.
    PssPacket finish(std::uint64_t cutAt);
    bool takeSound(const std::uint8_t* payload, std::size_t size, std::int64_t pts);
    void parseHeader();
    void failHeader(const std::string& message);
    void decodeAudio(std::vector<std::int16_t>& soundOut);
    void decodePcmBlock(const std::uint8_t* block, std::vector<std::int16_t>& soundOut) const;
    void decodeAdpcmBlock(const std::uint8_t* block, std::vector<std::int16_t>& soundOut);
    void reportOddPackets();

    RegularFile file_;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t bufferBase_ = 0;  // file offset of buffer_[0]
    std::size_t readPos_ = 0;
    std::size_t readPiece_ = 0;  // bytes read from the file at a time
    bool eof_ = false;
    bool finished_ = false;
    MovieAudioFormat format_;
    std::vector<std::uint8_t> headerBytes_;
    std::vector<std::uint8_t> pendingSound_;
    std::uint64_t bodyTaken_ = 0;
    bool soundDisabled_ = false;
    std::array<std::array<double, 2>, 2> history_{};  // per channel {newest, previous}
    std::int64_t firstSoundPts_ = -1;
    std::uint64_t badPrefixCount_ = 0;  // private stream 1 payloads that were not movie sound
    std::uint64_t notMpeg2Count_ = 0;   // video or sound packets without an MPEG-2 PES header
    std::string path_;                  // for log lines
};

}  // namespace zimbrel::audio
