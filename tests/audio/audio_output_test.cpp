/*
 * Checks the audio output's frame queue and a raylib stream's shutdown against a null device, so
 * no sound hardware is needed. Frames go in through push and come out either by a direct
 * deviceCallback call or by a pull through the null device. The device choice is set before
 * InitAudioDevice and put back after CloseAudioDevice, because it outlives a single test.
 */
#include "audio/audio_output.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform_test_seam.h"
#include "raylib.h"

namespace zimbrel::audio {
namespace {

namespace seam = platform::seam;

// The null audio device, reporting itself ready so outputs open.
struct NullDevice : testing::Test {
    void SetUp() override {
        seam::useAudioDevice(seam::AudioDeviceChoice::Null, true);
        InitAudioDevice();
    }
    void TearDown() override {
        CloseAudioDevice();
        seam::useAudioDevice(seam::AudioDeviceChoice::Real);
    }
};

// Interleaved stereo, the right sample being the negative of the left, so swapped or shifted
// samples show up: frames(2, 5) gives 5, -5, 6, -6.
std::vector<int16_t> frames(int count, int16_t first) {
    std::vector<int16_t> f;
    for (int i = 0; i < count; ++i) {
        f.push_back(static_cast<int16_t>(first + i));
        f.push_back(static_cast<int16_t>(-(first + i)));
    }
    return f;
}

using AudioOutputRing = NullDevice;

TEST_F(AudioOutputRing, ACallbackTakesWhatIsQueuedThenSilence) {
    AudioOutput out;
    ASSERT_TRUE(out.open());
    out.push(frames(100, 1).data(), 100);
    // Filled with 99 so that the zeros after sample 200 can only come from the callback.
    std::vector<int16_t> buffer(1024, 99);
    AudioOutput::deviceCallback(buffer.data(), 512);
    EXPECT_EQ(std::vector<int16_t>(buffer.begin(), buffer.begin() + 200), frames(100, 1));
    for (std::size_t i = 200; i < 1024; ++i) EXPECT_EQ(buffer[i], 0);
    EXPECT_EQ(out.queued(), 0);
}

TEST_F(AudioOutputRing, AFullRingDropsTheNewestFrames) {
    AudioOutput out;
    ASSERT_TRUE(out.open());
    const std::vector<int16_t> filler(2 * 23000, 5);
    out.push(filler.data(), 23000);
    // The ring holds 24000 frames, so beside the 23000 of filler only the first 1000 of these 2000
    // fit.
    out.push(frames(2000, 1).data(), 2000);
    EXPECT_EQ(out.queued(), 24000);
    std::vector<int16_t> buffer(2 * 24000);
    AudioOutput::deviceCallback(buffer.data(), 24000);
    EXPECT_EQ(std::vector<int16_t>(buffer.begin() + 2 * 23000, buffer.end()), frames(1000, 1));
}

TEST_F(AudioOutputRing, OneOutputAtATimeAndReopeningStartsEmpty) {
    AudioOutput first;
    AudioOutput second;
    ASSERT_TRUE(first.open());
    EXPECT_TRUE(first.open()) << "already open";
    EXPECT_FALSE(second.open());
    // Left unplayed on purpose: these ten frames must be gone when the same output opens again.
    first.push(frames(10, 1).data(), 10);
    first.close();
    EXPECT_TRUE(second.open());
    second.close();
    ASSERT_TRUE(first.open());
    EXPECT_EQ(first.queued(), 0);
}

TEST_F(AudioOutputRing, TheDeviceThreadPullsThroughTheStream) {
    AudioOutput out;
    ASSERT_TRUE(out.open());
    out.push(frames(300, 100).data(), 300);
    std::vector<int16_t> pulled(600);
    ASSERT_TRUE(seam::pullNullAudio(pulled.data(), 300));
    // The layer resamples 48000 to 48000 Hz linearly and converts through floats: exact.
    EXPECT_EQ(pulled, frames(300, 100));
}

TEST(AudioOutputNoDevice, DoesNotOpenAndDropsPushes) {
    // The false makes the device report itself as not ready, so open fails and the push queues
    // nothing.
    seam::useAudioDevice(seam::AudioDeviceChoice::Null, false);
    InitAudioDevice();
    AudioOutput out;
    EXPECT_FALSE(out.open());
    out.push(frames(10, 1).data(), 10);
    EXPECT_EQ(out.queued(), 0);
    CloseAudioDevice();
    seam::useAudioDevice(seam::AudioDeviceChoice::Real);
}

// StopAudioStream and UnloadAudioStream return only once no callback of the stream runs.
std::atomic<bool> inCallback{false};
std::atomic<int> callbacks{0};
void slowCallback(void* buffer, unsigned int frames) {
    // Raised before the count, so whoever sees a nonzero count knows the callback was entered.
    inCallback = true;
    ++callbacks;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::fill_n(static_cast<int16_t*>(buffer), 2 * frames, int16_t{0});
    inCallback = false;
}

TEST_F(NullDevice, StoppingAStreamWaitsForItsCallback) {
    AudioStream stream = LoadAudioStream(48000, 16, 2);
    ASSERT_TRUE(IsAudioStreamValid(stream));
    SetAudioStreamCallback(stream, &slowCallback);
    PlayAudioStream(stream);
    std::atomic<bool> stop{false};
    std::thread device([&] {
        std::vector<int16_t> out(2 * 256);
        // A device asks again a little later, as a real one does; the mixer lock is no fair queue.
        while (!stop) {
            seam::pullNullAudio(out.data(), 256);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    while (callbacks == 0) std::this_thread::yield();
    // The first callback sleeps 20 ms, so this stop normally arrives while it is still running.
    StopAudioStream(stream);
    EXPECT_FALSE(inCallback.load());
    const int after = callbacks.load();
    // Long enough for many pulls by the device thread; a callback still attached would raise the
    // count.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(callbacks.load(), after);
    UnloadAudioStream(stream);
    // The thread uses this local flag, so it must be joined before the test returns.
    stop = true;
    device.join();
}

}  // namespace
}  // namespace zimbrel::audio
