/*
 * Pulls packets from the PSS demultiplexer one step at a time. FFmpeg's parser joins the video
 * payloads into whole pictures, which are decoded, converted to RGBA, timed in seconds and
 * appended to decoded_, while sound is set aside by keepSound(). Once the demultiplexer has ended,
 * two more steps flush the parser and then the decoder, in that order, because each still holds
 * pictures back. step() does nothing until open() has succeeded, and close() clears the per-movie
 * state for the next open().
 */
#include "audio/movie_video_decoder.h"

#include <cmath>
#include <cstring>

#include "platform/log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace zimbrel::audio {

namespace {

// The demultiplexer marks a missing stamp with -1, FFmpeg with AV_NOPTS_VALUE; passed on as it is,
// -1 would count as a real time.
std::int64_t stampOrNone(std::int64_t v) { return v < 0 ? AV_NOPTS_VALUE : v; }

// Rows of a multiple of this many bytes (64 pixels) take any of libswscale's blocks whole.
constexpr std::size_t kConverterRowAlign = 256;

}  // namespace

// The scaler fits one size and pixel format, so it is kept from picture to picture and rebuilt
// only when either changes.
bool MoviePictureConverter::toRgba(const AVFrame& frame, std::uint8_t* dst) {
    const int w = frame.width;
    const int h = frame.height;
    if (scaler_ == nullptr || w != width_ || h != height_ || frame.format != format_) {
        reset();
        scaler_ = sws_getContext(w, h, static_cast<AVPixelFormat>(frame.format), w, h, AV_PIX_FMT_RGBA, SWS_BILINEAR,
                                 nullptr, nullptr, nullptr);
        if (scaler_ == nullptr) return false;
        width_ = w;
        height_ = h;
        format_ = frame.format;
    }
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    // Rounds the row up to whole blocks: 720 pixels are 2880 bytes and become 3072, while 640
    // pixels are 2560, already ten blocks, and go straight to dst.
    const std::size_t paddedRow = (row + kConverterRowAlign - 1) / kConverterRowAlign * kConverterRowAlign;
    std::uint8_t* target = dst;
    if (paddedRow != row) {
        scratch_.resize(paddedRow * static_cast<std::size_t>(h));
        target = scratch_.data();
    }
    std::uint8_t* planes[4] = {target, nullptr, nullptr, nullptr};
    const int strides[4] = {static_cast<int>(paddedRow), 0, 0, 0};
    sws_scale(scaler_, frame.data, frame.linesize, 0, h, planes, strides);
    if (target != dst) {
        // Only the first row bytes of each wide row are picture; the padding stays behind in
        // scratch_.
        for (int y = 0; y < h; ++y) std::memcpy(dst + y * row, target + y * paddedRow, row);
    }
    return true;
}

void MoviePictureConverter::reset() {
    if (scaler_ != nullptr) sws_freeContext(scaler_);
    scaler_ = nullptr;
    width_ = height_ = 0;
    format_ = -1;
}

// A failure after the demultiplexer has opened closes it again, so the player never holds a
// half-open decoder. A non-null context_ is what step() takes as open.
bool MovieVideoDecoder::open(const std::filesystem::path& path, std::string& errorOut) {
    close();
    if (!demuxer_.open(path, errorOut)) return false;
    av_log_set_level(AV_LOG_ERROR);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
    if (codec == nullptr) {
        errorOut = "libavcodec has no mpeg2video decoder";
        demuxer_.close();
        return false;
    }
    context_ = avcodec_alloc_context3(codec);
    parser_ = av_parser_init(AV_CODEC_ID_MPEG2VIDEO);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    // The four results are checked together because close() frees whichever of them were made.
    if (context_ == nullptr || parser_ == nullptr || packet_ == nullptr || frame_ == nullptr) {
        errorOut = "libavcodec allocation failed";
        close();
        return false;
    }
    // One thread: pictures come out in the order and at the moment they are asked for.
    context_->thread_count = 1;
    context_->pkt_timebase = AVRational{1, 90000};
    if (avcodec_open2(context_, codec, nullptr) < 0) {
        errorOut = "avcodec_open2(mpeg2video) failed";
        close();
        return false;
    }
    return true;
}

// Can run at any stage of open() and more than once: the FFmpeg free functions used here accept a
// null object and null the pointer, and the parser gets the same treatment by hand.
void MovieVideoDecoder::freeFfmpeg() {
    converter_.reset();
    if (parser_ != nullptr) av_parser_close(parser_);
    parser_ = nullptr;
    avcodec_free_context(&context_);
    av_packet_free(&packet_);
    av_frame_free(&frame_);
}

void MovieVideoDecoder::close() {
    freeFfmpeg();
    demuxer_.close();
    decoded_.clear();
    pendingSound_.clear();
    pendingSound_.shrink_to_fit();
    parserPosition_ = 0;
    demuxerEnded_ = parserFlushed_ = decoderDrained_ = false;
    videoWidth_ = videoHeight_ = 0;
    frameDuration_ = kMovieDefaultFrameDuration;
    frameRateKnown_ = false;
    timeOrigin_ = -1;
    previousTime_ = 0.0;
    hasPrevious_ = false;
    soundOverflowLogged_ = pictureSizeLogged_ = false;
}

// Does one piece of work and returns false only when nothing is left. True does not promise a
// picture: the step may have read sound or part of a picture.
bool MovieVideoDecoder::step() {
    if (context_ == nullptr) return false;
    if (demuxerEnded_) {
        // The parser sees where a picture ends when the next one starts, so the last picture comes
        // out only on this flush. It must reach the decoder before the drain below, after which no
        // packet is accepted.
        if (!parserFlushed_) {
            parse(nullptr, 0, -1, -1);
            parserFlushed_ = true;
        } else if (!decoderDrained_) {
            // A null packet starts draining: the decoder gives up the pictures it kept back for
            // reordering.
            avcodec_send_packet(context_, nullptr);
            receiveFrames();
            decoderDrained_ = true;
        } else {
            return false;
        }
        return true;
    }
    switch (demuxer_.nextPacket(payload_, sound_)) {
        case PssPacket::Video: {
            // FFmpeg's parser reads up to AV_INPUT_BUFFER_PADDING_SIZE bytes past the data it
            // is given (it copies a frame that ends near the end with that much after it).
            const std::size_t size = payload_.bytes.size();
            // The size is taken before the buffer grows, so the zero padding can be read but is
            // not parsed as video.
            payload_.bytes.resize(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
            parse(payload_.bytes.data(), size, payload_.pts, payload_.dts);
            break;
        }
        case PssPacket::Sound: keepSound(); break;
        case PssPacket::End: demuxerEnded_ = true; break;
    }
    return true;
}

void MovieVideoDecoder::parse(const std::uint8_t* bytes, std::size_t size, std::int64_t pts, std::int64_t dts) {
    // A flush (size 0) is exactly one parser call; data is fed until the parser took it all.
    do {
        std::uint8_t* out = nullptr;
        int outSize = 0;
        const int used = av_parser_parse2(parser_, context_, &out, &outSize, bytes, static_cast<int>(size),
                                          stampOrNone(pts), stampOrNone(dts), parserPosition_);
        if (used < 0) return;
        parserPosition_ += used;
        bytes += used;
        size -= static_cast<std::size_t>(used);
        if (outSize > 0) {
            packet_->data = out;
            packet_->size = outSize;
            // The stamps come from the parser, not from the arguments, since the finished picture
            // may have begun in an earlier payload.
            packet_->pts = parser_->pts;
            packet_->dts = parser_->dts;
            // Decoder errors are skipped: the next packet starts afresh.
            avcodec_send_packet(context_, packet_);
            receiveFrames();
            // packet_ only borrows the parser's bytes, so the pointer is dropped before the next
            // parser call can replace them.
            packet_->data = nullptr;
            packet_->size = 0;
        }
        if (used == 0 && size > 0 && outSize == 0) return;  // the parser took nothing: it never will
    } while (size > 0);
}

// One packet may yield no picture or several, so this loops until the decoder has none ready. A
// picture that convert() refuses is dropped and leaves the timing state alone.
void MovieVideoDecoder::receiveFrames() {
    for (;;) {
        const int result = avcodec_receive_frame(context_, frame_);
        if (result < 0) return;  // EAGAIN, end of stream or an error
        MovieFrame picture;
        if (convert(*frame_, picture)) {
            std::int64_t pts = frame_->pts;
            if (pts == AV_NOPTS_VALUE) pts = frame_->best_effort_timestamp;
            if (pts == AV_NOPTS_VALUE || pts < 0) pts = -1;
            picture.pts = pts;
            if (timeOrigin_ < 0) {
                // Sound and pictures share one time line when the movie has sound.
                const std::int64_t sound = demuxer_.firstSoundPts();
                timeOrigin_ = sound >= 0 ? sound : (pts >= 0 ? pts : 0);
            }
            const double t = pts >= 0 ? static_cast<double>(pts - timeOrigin_) / kMovieTimeStampRate : 0.0;
            double time = t;
            if (hasPrevious_) {
                // Small jitter is smoothed to a steady frame rate; a real jump is taken at once.
                const double expected = previousTime_ + frameDuration_;
                time = expected;
                // With a duration of 0.0334 and a previous time of 1.0, 1.0334 is expected: a
                // stamp at 1.05 is smoothed to 1.0334, one at 1.08 is more than a duration off and
                // is taken. A picture without a stamp gets the expected time.
                if (pts >= 0 && std::fabs(t - expected) > frameDuration_) time = t;
            }
            picture.time = time;
            previousTime_ = time;
            hasPrevious_ = true;
            decoded_.push_back(std::move(picture));
        }
        av_frame_unref(frame_);
    }
}

bool MovieVideoDecoder::convert(const AVFrame& frame, MovieFrame& out) {
    const int w = frame.width;
    const int h = frame.height;
    if (w <= 0 || h <= 0) return false;
    if (w > kMovieMaxPictureWidth || h > kMovieMaxPictureHeight) {
        if (!pictureSizeLogged_) {
            logLine("movie_player: pictures of " + std::to_string(w) + " x " + std::to_string(h) + " in " +
                    demuxer_.path() + " are too large, skipped");
            pictureSizeLogged_ = true;
        }
        return false;
    }
    out.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    if (!converter_.toRgba(frame, out.pixels.data())) return false;
    // Only the first converted picture sets the movie's size and frame rate. This happens before
    // receiveFrames() predicts the second picture's time, which needs the duration.
    if (videoWidth_ == 0) {
        videoWidth_ = w;
        videoHeight_ = h;
        const AVRational rate = context_->framerate;
        if (!frameRateKnown_ && rate.num > 0 && rate.den > 0) {
            // The duration is the rate turned over: 25/1 pictures a second gives 0.04 seconds.
            frameDuration_ = static_cast<double>(rate.den) / rate.num;
            frameRateKnown_ = true;
        }
    }
    out.width = w;
    out.height = h;
    out.pts = frame.pts == AV_NOPTS_VALUE ? -1 : frame.pts;
    return true;
}

}  // namespace zimbrel::audio
