// Plays one PSS movie: decodes pictures ahead into a bounded queue, plays the
// movie's sound on its own audio stream, keeps a movie clock that follows the sound
// actually played, shows each picture when its time has come and draws it in a
// centred 4:3 box. Main thread only, apart from movieAudioCallback.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/movie_video_decoder.h"
#include "raylib.h"

namespace zimbrel::audio {

class MoviePlayer {
public:
    MoviePlayer() = default;
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    // Starts a movie; on failure errorOut holds the reason and the player stays idle.
    bool open(const std::filesystem::path& path, std::string& errorOut);
    // Once per logic tick of the movie scene: decodes, shows what is due, sees the end.
    void update();
    // Draws the current picture in a centred 4:3 box fitted to the target.
    void draw(int width, int height);
    // Percent, clamped to 0..100; applies at once to a playing stream.
    void setVolume(int percent);
    // Ends the movie now.
    void stop();
    void close();

    bool finished() const { return finished_; }

    // Read access for tests and benchmarks.
    double clock() const;
    bool hasPicture() const { return hasCurrent_; }
    // Pictures made current since the movie opened.
    std::uint32_t picturesShown() const { return picturesShown_; }
    const MovieFrame& currentPicture() const { return current_; }
    bool audioActive() const { return audioActive_; }
    std::uint32_t sampleRate() const { return sampleRate_; }
    float volume() const { return volume_; }
    std::size_t queuedPictures() const { return queue_.size(); }
    const Texture2D& texture() const { return texture_; }

    // The audio stream's callback: fills `frames` stereo 16-bit frames from the ring.
    void audioCallback(std::int16_t* out, unsigned int frames);

private:
    void fill(int n);
    void pushAudio();
    void showDue(double x);
    void uploadPicture();
    void startAudio();

    MovieVideoDecoder decoder_;
    std::deque<MovieFrame> queue_;
    MovieFrame current_;
    bool hasCurrent_ = false;
    std::uint32_t picturesShown_ = 0;
    bool newPicture_ = false;
    bool decodingEnded_ = false;
    bool opened_ = false;
    bool finished_ = false;
    bool started_ = false;
    Texture2D texture_{};
    std::vector<std::int16_t> ring_;
    std::uint64_t capacity_ = 0;  // stereo frames
    std::atomic<std::uint64_t> writePos_{0};
    std::atomic<std::uint64_t> readPos_{0};
    std::atomic<std::uint64_t> silentCallbacks_{0};
    std::atomic<std::uint32_t> lastDelivered_{0};
    std::atomic<double> lastCallbackTime_{0.0};
    AudioStream stream_{};
    bool audioActive_ = false;
    std::atomic<bool> audioStarted_{false};
    std::uint32_t sampleRate_ = 48000;
    float volume_ = 1.0f;
    double startTime_ = 0.0;
    double audioEndTime_ = -1.0;
    double audioEndWall_ = 0.0;
};

// The callback given to the audio stream (raylib's AudioCallback): serves the player
// whose stream is playing, or silence when there is none.
void movieAudioCallback(void* buffer, unsigned int frames);

}  // namespace zimbrel::audio
