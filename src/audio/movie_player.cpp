#include "audio/movie_player.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "path_text.h"
#include "platform/log.h"
#include "rlgl.h"

namespace zimbrel::audio {

namespace {

constexpr std::uint32_t kDefaultRate = 48000;
// The audio layer takes no faster stream; a header asking more is not followed, so
// a movie file cannot make the player allocate a ring of any size it likes.
constexpr std::uint32_t kMaxSoundRate = 384000;
constexpr std::size_t kMaxQueuedPictures = 48;
constexpr int kFirstFill = 64;                // pictures decoded at most on the first update
constexpr int kLaterFill = 8;                 // and on each later one
constexpr double kDecodeAhead = 0.5;          // seconds of sound and pictures kept ready
constexpr double kStartWait = 0.05;           // seconds open waits for the stream to run
constexpr std::uint64_t kStartCallbacks = 2;  // silent callbacks that show it runs
constexpr double kShowSlack = 0.000001;

// The player whose stream the audio callback serves; null when none.
std::atomic<MoviePlayer*> publishedPlayer{nullptr};

}  // namespace

void movieAudioCallback(void* buffer, unsigned int frames) {
    auto* out = static_cast<std::int16_t*>(buffer);
    MoviePlayer* player = publishedPlayer.load(std::memory_order_acquire);
    if (player == nullptr) {
        std::memset(out, 0, std::size_t{frames} * 2 * sizeof(std::int16_t));
        return;
    }
    player->audioCallback(out, frames);
}

MoviePlayer::~MoviePlayer() { close(); }

bool MoviePlayer::open(const std::filesystem::path& path, std::string& errorOut) {
    close();
    if (!decoder_.open(path, errorOut)) return false;
    MovieFrame first;
    if (!decoder_.nextFrame(first)) {
        // A file without a single picture is no movie: the caller takes its failure path.
        decoder_.close();
        errorOut = "no picture in " + utf8Text(path);
        return false;
    }
    opened_ = true;
    queue_.push_back(std::move(first));
    const MovieAudioFormat& format = decoder_.audioFormat();
    bool sound = format.valid;
    if (sound && format.sampleRate > kMaxSoundRate) {
        logLine("movie_player: sound rate " + std::to_string(format.sampleRate) + " Hz of " + decoder_.path() +
                " unsupported, playing silently");
        sound = false;
    }
    sampleRate_ = sound ? format.sampleRate : kDefaultRate;
    capacity_ = 2 * std::uint64_t{sampleRate_};
    ring_.assign(static_cast<std::size_t>(capacity_) * 2, 0);
    writePos_.store(0);
    readPos_.store(0);
    silentCallbacks_.store(0);
    lastDelivered_.store(0);
    lastCallbackTime_.store(0.0);
    audioStarted_.store(false);
    audioActive_ = false;
    if (sound && IsAudioDeviceReady()) startAudio();
    return true;
}

void MoviePlayer::startAudio() {
    stream_ = LoadAudioStream(sampleRate_, 16, 2);
    if (stream_.buffer == nullptr) {
        logLine("movie_player: audio stream unavailable, using wall clock");
        stream_ = AudioStream{};
        return;
    }
    publishedPlayer.exchange(this);
    SetAudioStreamCallback(stream_, movieAudioCallback);
    SetAudioStreamVolume(stream_, volume_);
    audioActive_ = true;
    PlayAudioStream(stream_);
    // Let the device reach the stream before the clock can start.
    const double begin = GetTime();
    while (silentCallbacks_.load() < kStartCallbacks && GetTime() - begin < kStartWait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void MoviePlayer::close() {
    if (audioActive_) {
        // Stopped and unloaded first: once the stream is gone the device thread
        // cannot be inside the callback for it.
        StopAudioStream(stream_);
        UnloadAudioStream(stream_);
        MoviePlayer* self = this;
        publishedPlayer.compare_exchange_strong(self, nullptr);
        audioActive_ = false;
        stream_ = AudioStream{};
    }
    // A player destroyed after the window closed has no GL context to free into;
    // the context took the texture with it.
    if (texture_.id != 0 && IsWindowReady()) UnloadTexture(texture_);
    texture_ = Texture2D{};
    decoder_.close();
    queue_.clear();
    current_ = MovieFrame{};
    hasCurrent_ = newPicture_ = decodingEnded_ = opened_ = finished_ = started_ = false;
    audioStarted_.store(false);
    ring_.clear();
    ring_.shrink_to_fit();
    capacity_ = 0;
    writePos_.store(0);
    readPos_.store(0);
    silentCallbacks_.store(0);
    lastDelivered_.store(0);
    lastCallbackTime_.store(0.0);
    audioEndTime_ = -1.0;
    audioEndWall_ = 0.0;
}

double MoviePlayer::clock() const {
    if (!started_) return 0.0;
    const double now = GetTime();
    if (!audioActive_) return now - startTime_;
    if (audioEndTime_ >= 0.0) return audioEndTime_ + (now - audioEndWall_);
    const double rate = sampleRate_;
    const double played = static_cast<double>(readPos_.load(std::memory_order_acquire)) / rate;
    // Between callbacks the sound goes on; never further than the last callback delivered.
    const double since = now - lastCallbackTime_.load(std::memory_order_acquire);
    const double limit = lastDelivered_.load(std::memory_order_acquire) / rate;
    return played + std::clamp(since, 0.0, limit);
}

void MoviePlayer::fill(int n) {
    const double x = clock();
    const double rate = sampleRate_;
    while (!decodingEnded_ && n > 0 && queue_.size() < kMaxQueuedPictures) {
        const std::uint64_t buffered = writePos_.load() - readPos_.load();
        const bool soundReady =
            !audioActive_ || decoder_.demuxerEnded() || static_cast<double>(buffered) / rate >= kDecodeAhead;
        const bool picturesReady = !queue_.empty() && queue_.back().time >= x + kDecodeAhead;
        if (soundReady && picturesReady) break;
        if (audioActive_ && capacity_ - buffered < sampleRate_ / 10) break;
        MovieFrame frame;
        if (!decoder_.nextFrame(frame)) {
            decodingEnded_ = true;
            break;
        }
        queue_.push_back(std::move(frame));
        pushAudio();
        --n;
    }
    pushAudio();
}

void MoviePlayer::pushAudio() {
    std::vector<std::int16_t>& pending = decoder_.pendingSound();
    if (!audioActive_) {
        // Kept until the first update, then dropped: without a stream nobody plays it.
        if (started_) pending.clear();
        return;
    }
    const std::uint64_t write = writePos_.load(std::memory_order_relaxed);
    const std::uint64_t read = readPos_.load(std::memory_order_acquire);
    const std::uint64_t room = capacity_ + read - write;
    const std::uint64_t k = std::min<std::uint64_t>(room, pending.size() / 2);
    std::uint64_t done = 0;
    while (done < k) {
        const std::uint64_t slot = (write + done) % capacity_;
        const std::uint64_t run = std::min(k - done, capacity_ - slot);
        std::memcpy(ring_.data() + slot * 2, pending.data() + done * 2, run * 2 * sizeof(std::int16_t));
        done += run;
    }
    writePos_.store(write + k, std::memory_order_release);
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(k * 2));
}

void MoviePlayer::audioCallback(std::int16_t* out, unsigned int frames) {
    if (!audioStarted_.load(std::memory_order_acquire)) {
        std::memset(out, 0, std::size_t{frames} * 2 * sizeof(std::int16_t));
        silentCallbacks_.fetch_add(1);
        return;
    }
    const std::uint64_t read = readPos_.load(std::memory_order_relaxed);
    const std::uint64_t write = writePos_.load(std::memory_order_acquire);
    const std::uint64_t n = std::min<std::uint64_t>(frames, write - read);
    std::uint64_t done = 0;
    while (done < n) {
        const std::uint64_t slot = (read + done) % capacity_;
        const std::uint64_t run = std::min(n - done, capacity_ - slot);
        std::memcpy(out + done * 2, ring_.data() + slot * 2, run * 2 * sizeof(std::int16_t));
        done += run;
    }
    readPos_.store(read + n, std::memory_order_release);
    std::memset(out + n * 2, 0, (frames - n) * 2 * sizeof(std::int16_t));
    lastDelivered_.store(static_cast<std::uint32_t>(n), std::memory_order_release);
    lastCallbackTime_.store(GetTime(), std::memory_order_release);
}

void MoviePlayer::showDue(double x) {
    while (!queue_.empty() && (!hasCurrent_ || queue_.front().time <= x + kShowSlack)) {
        current_ = std::move(queue_.front());
        queue_.pop_front();
        hasCurrent_ = true;
        newPicture_ = true;
        ++picturesShown_;
    }
}

void MoviePlayer::uploadPicture() {
    newPicture_ = false;
    if (texture_.id != 0 && texture_.width == current_.width && texture_.height == current_.height) {
        UpdateTexture(texture_, current_.pixels.data());
        return;
    }
    if (texture_.id != 0) UnloadTexture(texture_);
    const Image image{current_.pixels.data(), current_.width, current_.height, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
    texture_ = LoadTextureFromImage(image);
    SetTextureFilter(texture_, TEXTURE_FILTER_BILINEAR);
}

void MoviePlayer::update() {
    if (!opened_ || finished_) return;
    if (!started_) {
        started_ = true;
        startTime_ = GetTime();
        fill(kFirstFill);
        // The sound starts with the first picture.
        if (audioActive_) audioStarted_.store(true, std::memory_order_release);
    } else {
        fill(kLaterFill);
    }
    showDue(clock());
    if (newPicture_) uploadPicture();
    if (audioActive_ && audioEndTime_ < 0.0) {
        // The sound can be over before the pictures: its body is all played, or the
        // queue is full while the ring is dry, so waiting for more sound would stop
        // the clock (and the movie) for good.
        const bool noMoreSound = decodingEnded_ || decoder_.soundComplete() || queue_.size() >= kMaxQueuedPictures;
        if (!noMoreSound) return;
        const std::uint64_t read = readPos_.load(std::memory_order_acquire);
        if (decoder_.pendingSound().empty() && read == writePos_.load()) {
            audioEndTime_ = static_cast<double>(read) / sampleRate_;
            audioEndWall_ = GetTime();
        }
    }
    if (!decodingEnded_ || !queue_.empty() || (audioActive_ && audioEndTime_ < 0.0)) return;
    const double end = hasCurrent_ ? current_.time + decoder_.frameDuration() : 0.0;
    if (clock() >= end) {
        finished_ = true;
        if (audioActive_) StopAudioStream(stream_);
    }
}

void MoviePlayer::draw(int width, int height) {
    if (texture_.id == 0) return;
    rlDrawRenderBatchActive();
    rlViewport(0, 0, width, height);
    rlMatrixMode(RL_PROJECTION);
    rlPushMatrix();
    rlLoadIdentity();
    rlOrtho(0, width, height, 0, -1, 1);
    rlMatrixMode(RL_MODELVIEW);
    rlLoadIdentity();
    rlSetBlendMode(RL_BLEND_ALPHA);
    // The largest 4:3 box the target holds, centred: bars left and right or above and below.
    float boxWidth = static_cast<float>(width);
    float boxHeight = static_cast<float>(width) * 3.0f / 4.0f;
    if (boxHeight > static_cast<float>(height)) {
        boxWidth = static_cast<float>(height) * 4.0f / 3.0f;
        boxHeight = static_cast<float>(height);
    }
    const Rectangle source{0.0f, 0.0f, static_cast<float>(texture_.width), static_cast<float>(texture_.height)};
    const Rectangle box{(static_cast<float>(width) - boxWidth) / 2.0f, (static_cast<float>(height) - boxHeight) / 2.0f,
                        boxWidth, boxHeight};
    DrawTexturePro(texture_, source, box, Vector2{0.0f, 0.0f}, 0.0f, WHITE);
    rlDrawRenderBatchActive();
    rlMatrixMode(RL_PROJECTION);
    rlPopMatrix();
    rlMatrixMode(RL_MODELVIEW);
    rlLoadIdentity();
}

void MoviePlayer::setVolume(int percent) {
    volume_ = static_cast<float>(std::clamp(percent, 0, 100)) / 100.0f;
    if (audioActive_) SetAudioStreamVolume(stream_, volume_);
}

void MoviePlayer::stop() {
    if (!opened_ || finished_) return;
    finished_ = true;
    if (audioActive_) StopAudioStream(stream_);
}

}  // namespace zimbrel::audio
