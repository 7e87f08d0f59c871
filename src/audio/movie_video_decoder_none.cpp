// Movies without pictures, where the build has no MPEG-2 decoder (Windows): the movie's
// sound plays, and each picture the stream stamps is shown black, at the size its
// sequence header gives, so the movie keeps its length and its skip and end rules.
#include "audio/movie_video_decoder.h"

#include "platform/log.h"

namespace zimbrel::audio {

namespace {

constexpr std::int32_t kDefaultWidth = 640;
constexpr std::int32_t kDefaultHeight = 448;

// The picture size of an MPEG-2 sequence header (00 00 01 B3, then 12 bits of width
// and 12 of height) found in the payload; false when there is none.
bool sequenceSize(const std::vector<std::uint8_t>& bytes, std::int32_t& width, std::int32_t& height) {
    for (std::size_t i = 0; i + 6 < bytes.size(); ++i) {
        if (bytes[i] != 0 || bytes[i + 1] != 0 || bytes[i + 2] != 1 || bytes[i + 3] != 0xB3) continue;
        const std::int32_t w = (bytes[i + 4] << 4) | (bytes[i + 5] >> 4);
        const std::int32_t h = ((bytes[i + 5] & 0x0F) << 8) | bytes[i + 6];
        if (w <= 0 || h <= 0 || w > kMovieMaxPictureWidth || h > kMovieMaxPictureHeight) return false;
        width = w;
        height = h;
        return true;
    }
    return false;
}

}  // namespace

// Nothing to convert without a decoder.
bool MoviePictureConverter::toRgba(const AVFrame&, std::uint8_t*) { return false; }
void MoviePictureConverter::reset() {}

bool MovieVideoDecoder::open(const std::filesystem::path& path, std::string& errorOut) {
    close();
    if (!demuxer_.open(path, errorOut)) return false;
    logLine("movie_player: this build shows no movie pictures; the sound plays");
    return true;
}

void MovieVideoDecoder::close() {
    demuxer_.close();
    decoded_.clear();
    pendingSound_.clear();
    pendingSound_.shrink_to_fit();
    demuxerEnded_ = false;
    videoWidth_ = videoHeight_ = 0;
    frameDuration_ = kMovieDefaultFrameDuration;
    timeOrigin_ = -1;
    previousTime_ = 0.0;
    hasPrevious_ = false;
    soundOverflowLogged_ = false;
}

bool MovieVideoDecoder::step() {
    if (demuxerEnded_) return false;
    switch (demuxer_.nextPacket(payload_, sound_)) {
        case PssPacket::Video: {
            if (videoWidth_ == 0) sequenceSize(payload_.bytes, videoWidth_, videoHeight_);
            if (payload_.pts < 0) break;  // a picture continued from the packet before
            if (timeOrigin_ < 0) {
                const std::int64_t sound = demuxer_.firstSoundPts();
                timeOrigin_ = sound >= 0 ? sound : payload_.pts;
            }
            MovieFrame picture;
            picture.width = videoWidth_ > 0 ? videoWidth_ : kDefaultWidth;
            picture.height = videoHeight_ > 0 ? videoHeight_ : kDefaultHeight;
            picture.pixels.assign(static_cast<std::size_t>(picture.width) * picture.height * 4, 0);
            for (std::size_t i = 3; i < picture.pixels.size(); i += 4) picture.pixels[i] = 0xFF;
            picture.pts = payload_.pts;
            // Stamps come in decoding order; black pictures need only a time that never goes back.
            picture.time = static_cast<double>(payload_.pts - timeOrigin_) / kMovieTimeStampRate;
            if (hasPrevious_ && picture.time < previousTime_) picture.time = previousTime_;
            previousTime_ = picture.time;
            hasPrevious_ = true;
            decoded_.push_back(std::move(picture));
            break;
        }
        case PssPacket::Sound: keepSound(); break;
        case PssPacket::End: demuxerEnded_ = true; break;
    }
    return true;
}

}  // namespace zimbrel::audio
