// Turns a PSS movie's MPEG-2 video into RGBA pictures with presentation times, and
// collects the movie sound that the demultiplexer decodes on the way. Decoding and
// colour conversion are FFmpeg's (libavcodec, libswscale); main thread only. Builds
// without FFmpeg take a stand-in (movie_video_decoder_none.cpp) that shows the pictures
// black; what both hand the player is movie_decoder_output.cpp's.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/pss_demuxer.h"

struct AVCodecContext;
struct AVCodecParserContext;
struct AVPacket;
struct AVFrame;
struct SwsContext;

namespace zimbrel::audio {

// One decoded picture.
struct MovieFrame {
    std::vector<std::uint8_t> pixels;  // width x height x 4 bytes, R G B A, rows from the top
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int64_t pts = -1;  // 90 kHz units, -1 when the picture has none
    double time = 0.0;      // seconds from the movie's time origin
};

// The frame duration until the stream tells its frame rate: NTSC's 29.97 pictures a second.
constexpr double kMovieDefaultFrameDuration = 1001.0 / 30000.0;
constexpr double kMovieTimeStampRate = 90000.0;  // MPEG time stamps count 90 kHz ticks
// The largest picture taken: MPEG-2's high level. A file cannot make the queue of
// decoded pictures (up to 48 of them) take more than some hundred megabytes.
constexpr int kMovieMaxPictureWidth = 1920;
constexpr int kMovieMaxPictureHeight = 1088;

// Converts decoded pictures to RGBA rows of exactly width x 4 bytes. libswscale's
// converters write whole blocks of pixels to each row (16 of them on x86: a row of 12
// pixels gets 64 bytes, the last row's excess landing past the picture), so a picture
// whose rows are not whole blocks is converted into a scratch picture of wider rows and
// its rows copied.
class MoviePictureConverter {
public:
    MoviePictureConverter() = default;
    ~MoviePictureConverter() { reset(); }
    MoviePictureConverter(const MoviePictureConverter&) = delete;
    MoviePictureConverter& operator=(const MoviePictureConverter&) = delete;

    // Writes the frame's picture to dst, frame.width x frame.height x 4 bytes; false when
    // libswscale has no conversion for its format (the next picture tries again).
    bool toRgba(const AVFrame& frame, std::uint8_t* dst);
    void reset();

private:
    SwsContext* scaler_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int format_ = -1;
    std::vector<std::uint8_t> scratch_;
};

class MovieVideoDecoder {
public:
    MovieVideoDecoder() = default;
    ~MovieVideoDecoder() { close(); }
    MovieVideoDecoder(const MovieVideoDecoder&) = delete;
    MovieVideoDecoder& operator=(const MovieVideoDecoder&) = delete;

    bool open(const std::filesystem::path& path, std::string& errorOut);
    void close();

    // Moves the oldest decoded picture into out; false when the movie has no more.
    bool nextFrame(MovieFrame& out);

    // Stereo 16-bit samples decoded so far and not yet taken by the player.
    std::vector<std::int16_t>& pendingSound() { return pendingSound_; }
    bool demuxerEnded() const { return demuxerEnded_; }
    bool soundComplete() const { return demuxer_.soundComplete(); }
    double frameDuration() const { return frameDuration_; }
    const MovieAudioFormat& audioFormat() const { return demuxer_.audioFormat(); }
    const std::string& path() const { return demuxer_.path(); }
    std::int32_t videoWidth() const { return videoWidth_; }
    std::int32_t videoHeight() const { return videoHeight_; }

private:
    bool step();
    // Adds the sound packet just read (sound_) to the pending sound, within its bound.
    void keepSound();
    void parse(const std::uint8_t* bytes, std::size_t size, std::int64_t pts, std::int64_t dts);
    void receiveFrames();
    bool convert(const AVFrame& frame, MovieFrame& out);
    void freeFfmpeg();

    PssDemuxer demuxer_;
    AVCodecContext* context_ = nullptr;
    AVCodecParserContext* parser_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    MoviePictureConverter converter_;
    std::deque<MovieFrame> decoded_;
    std::vector<std::int16_t> pendingSound_;
    std::int64_t parserPosition_ = 0;
    bool demuxerEnded_ = false;
    bool parserFlushed_ = false;
    bool decoderDrained_ = false;
    std::int32_t videoWidth_ = 0;
    std::int32_t videoHeight_ = 0;
    double frameDuration_ = kMovieDefaultFrameDuration;
    bool frameRateKnown_ = false;
    std::int64_t timeOrigin_ = -1;
    double previousTime_ = 0.0;
    bool hasPrevious_ = false;
    bool soundOverflowLogged_ = false;  // each of these problems is logged once per movie
    bool pictureSizeLogged_ = false;
    // Reused across steps so a step allocates only when a payload outgrows them.
    PssVideoPayload payload_;
    std::vector<std::int16_t> sound_;
};

}  // namespace zimbrel::audio
