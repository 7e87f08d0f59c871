// What both movie decoders hand the player, the one with FFmpeg and the stand-in
// without it: the decoded pictures, oldest first, and the movie's sound collected on
// the way.
#include "audio/movie_video_decoder.h"

#include "platform/log.h"

namespace zimbrel::audio {

namespace {

// Sound decoded ahead of the pictures is kept up to about three minutes at 48000 Hz;
// a file whose sound runs further ahead loses the rest instead of filling memory.
constexpr std::size_t kMaxPendingSamples = std::size_t{16} << 20;

}  // namespace

bool MovieVideoDecoder::nextFrame(MovieFrame& out) {
    while (decoded_.empty()) {
        if (!step()) return false;
    }
    out = std::move(decoded_.front());
    decoded_.pop_front();
    return true;
}

void MovieVideoDecoder::keepSound() {
    if (pendingSound_.size() + sound_.size() <= kMaxPendingSamples) {
        pendingSound_.insert(pendingSound_.end(), sound_.begin(), sound_.end());
    } else if (!soundOverflowLogged_) {
        logLine("movie_player: the sound of " + demuxer_.path() +
                " runs too far ahead of the pictures; the excess is dropped");
        soundOverflowLogged_ = true;
    }
}

}  // namespace zimbrel::audio
