// Hands the game's mixed sound to the audio device: the game thread pushes
// 48000 Hz stereo frames into a ring of 24000 frames once per tick; the device
// thread pulls them through a raylib stream callback, taking silence when it is empty.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "raylib.h"

namespace zimbrel::audio {

class AudioOutput {
public:
    static constexpr int32_t kRingFrames = 24000;  // half a second

    AudioOutput() = default;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;
    ~AudioOutput();

    bool open();
    void push(const int16_t* frames, int32_t count);
    int32_t queued();
    void close();
    bool isOpen() const { return open_; }

    // The stream callback (device thread).
    static void deviceCallback(void* buffer, unsigned int frames);

private:
    bool open_ = false;
    std::vector<int16_t> ring_;
    int32_t readIndex_ = 0;
    int32_t writeIndex_ = 0;
    int32_t queued_ = 0;
    std::mutex mutex_;
    std::unique_ptr<AudioStream> stream_;
};

}  // namespace zimbrel::audio
