// Audio streams mixed into the 48000 Hz stereo 16-bit output, pulled on the
// null device (and on a real device when the machine has one).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform_test_seam.h"
#include "raylib.h"
#include "test_process.h"
#include "test_support.h"

namespace {

namespace seam = zimbrel::platform::seam;

// What the test callbacks produce, and how often they were asked.
std::atomic<int> callbackCalls{0};
// Only constantStereo16 adds to this total. The counters are atomic because in the real-device
// tests the test thread polls callbackCalls while the device drives the callback.
std::atomic<long> callbackFrames{0};
// Index of the next ramp sample. It outlives a single callback, so the ramp carries on from one
// request to the next until SetUp resets it.
std::atomic<int> rampNext{0};

// A frame is one left/right pair, so the buffer holds 2 * frames samples. The two sides differ in
// size and sign, which makes swapped or merged channels visible.
void constantStereo16(void* buffer, unsigned int frames) {
    callbackCalls++;
    callbackFrames += frames;
    auto* out = static_cast<std::int16_t*>(buffer);
    for (unsigned int i = 0; i < frames; ++i) {
        out[2 * i] = 1000;
        out[2 * i + 1] = -2000;
    }
}

// Mono means one sample per frame. Sample n is 100 * n, which fits 16 bits up to n = 327.
void rampMono16(void* buffer, unsigned int frames) {
    callbackCalls++;
    auto* out = static_cast<std::int16_t*>(buffer);
    for (unsigned int i = 0; i < frames; ++i) out[i] = static_cast<std::int16_t>(100 * rampNext++);
}

void halfUnsigned8(void* buffer, unsigned int frames) {
    // memset counts bytes, which equals frames only because the format is 8-bit mono. Unsigned
    // samples centre on 128, so 192 is (192 - 128) / 128 = 0.5.
    std::memset(buffer, 192, frames);  // mono, +0.5
}

void quarterFloatStereo(void* buffer, unsigned int frames) {
    auto* out = static_cast<float*>(buffer);
    for (unsigned int i = 0; i < frames; ++i) {
        out[2 * i] = 0.25f;
        out[2 * i + 1] = -0.25f;
    }
}

void loud(void* buffer, unsigned int frames) {
    auto* out = static_cast<std::int16_t*>(buffer);
    for (unsigned int i = 0; i < frames * 2; ++i) out[i] = 30000;
}

// Returns interleaved output, with frame i at indices 2 * i and 2 * i + 1. The buffer starts at
// 12345, so samples the mixer failed to write cannot pass for silence.
std::vector<std::int16_t> pull(size_t frames) {
    std::vector<std::int16_t> out(frames * 2, 12345);
    EXPECT_TRUE(seam::pullNullAudio(out.data(), frames));
    return out;
}

class NullAudio : public ::testing::Test {
protected:
    // The device choice comes before InitAudioDevice, which acts on it. Counters, ramp and master
    // volume are shared by the whole process, so each test starts by resetting them.
    void SetUp() override {
        SetTraceLogLevel(LOG_WARNING);
        callbackCalls = 0;
        callbackFrames = 0;
        rampNext = 0;
        seam::useAudioDevice(seam::AudioDeviceChoice::Null);
        InitAudioDevice();
        SetMasterVolume(1.0f);
    }
    // Streams are unloaded while their device is still open. The choice then goes back to Real so
    // that tests outside this fixture do not inherit the null device.
    void TearDown() override {
        for (AudioStream& s : streams_) UnloadAudioStream(s);
        CloseAudioDevice();
        seam::useAudioDevice(seam::AudioDeviceChoice::Real);
    }
    // Keeps a copy of the stream for TearDown, so it is unloaded even when a failed ASSERT leaves
    // the test early.
    AudioStream load(unsigned int rate, unsigned int bits, unsigned int channels) {
        AudioStream s = LoadAudioStream(rate, bits, channels);
        streams_.push_back(s);
        return s;
    }
    std::vector<AudioStream> streams_;
};

TEST_F(NullAudio, DeviceIsNotReadyButStreamsMix) {
    EXPECT_FALSE(IsAudioDeviceReady());
    AudioStream stream = load(48000, 16, 2);
    ASSERT_TRUE(IsAudioStreamValid(stream));
    SetAudioStreamCallback(stream, constantStereo16);

    std::vector<std::int16_t> silent = pull(64);  // not playing yet
    EXPECT_EQ(callbackCalls, 0);
    for (std::int16_t s : silent) EXPECT_EQ(s, 0);

    PlayAudioStream(stream);
    EXPECT_TRUE(IsAudioStreamPlaying(stream));
    std::vector<std::int16_t> out = pull(480);
    EXPECT_GE(callbackCalls, 1);
    EXPECT_GE(callbackFrames, 480);
    // Source and output rates are equal, so 480 output frames need 480 source frames. The mixer
    // may fetch up to four more in advance.
    EXPECT_LE(callbackFrames, 480 + 4);
    for (size_t i = 0; i < 480; ++i) {
        ASSERT_EQ(out[2 * i], 1000) << "frame " << i;
        ASSERT_EQ(out[2 * i + 1], -2000) << "frame " << i;
    }

    StopAudioStream(stream);
    // The count is taken after the stop, so a single further callback during the next pull would
    // show.
    int calls = callbackCalls;
    out = pull(64);
    EXPECT_EQ(callbackCalls, calls);
    EXPECT_EQ(out[0], 0);
}

TEST_F(NullAudio, ReadyCanBeReportedForTests) {
    // The fixture has already opened a null device, so it is closed before another is opened with
    // the ready flag. TearDown closes the second one.
    CloseAudioDevice();
    seam::useAudioDevice(seam::AudioDeviceChoice::Null, true);
    InitAudioDevice();
    EXPECT_TRUE(IsAudioDeviceReady());
}

TEST_F(NullAudio, MonoAtHalfRateIsInterpolated) {
    AudioStream stream = load(24000, 16, 1);
    SetAudioStreamCallback(stream, rampMono16);
    PlayAudioStream(stream);
    std::vector<std::int16_t> out = pull(200);
    for (size_t i = 0; i < 200; ++i) {
        // At 24000 Hz each source frame spans two output frames. Source samples 0, 100, 200 become
        // 0, 50, 100, 150, 200, so output frame 3 lies halfway between 100 and 200.
        ASSERT_EQ(out[2 * i], static_cast<std::int16_t>(50 * i)) << "frame " << i;
        ASSERT_EQ(out[2 * i + 1], out[2 * i]);  // mono feeds both sides
    }
    // The next pull continues the same ramp without a seam.
    out = pull(10);
    EXPECT_EQ(out[0], static_cast<std::int16_t>(50 * 200));
}

TEST_F(NullAudio, SampleFormatsConvert) {
    AudioStream u8 = load(48000, 8, 1);
    SetAudioStreamCallback(u8, halfUnsigned8);
    PlayAudioStream(u8);
    std::vector<std::int16_t> out = pull(16);
    // Index 10 is the left side of frame 5, and 0.5 * 32768 = 16384.
    EXPECT_EQ(out[10], 16384);
    // Left playing, this stream would add its 16384 to the next result.
    StopAudioStream(u8);

    // Two source frames go into each output frame here, but the signal is constant, so the rate
    // change leaves 0.25 * 32768 = 8192.
    AudioStream f32 = load(96000, 32, 2);
    SetAudioStreamCallback(f32, quarterFloatStereo);
    PlayAudioStream(f32);
    out = pull(16);
    EXPECT_EQ(out[10], 8192);
    EXPECT_EQ(out[11], -8192);
}

TEST_F(NullAudio, VolumesScaleAndTheMixClips) {
    AudioStream a = load(48000, 16, 2);
    SetAudioStreamCallback(a, constantStereo16);
    SetAudioStreamVolume(a, 0.5f);
    PlayAudioStream(a);
    std::vector<std::int16_t> out = pull(8);
    EXPECT_EQ(out[4], 500);
    SetMasterVolume(0.5f);
    out = pull(8);
    // Stream and master volume multiply: 1000 * 0.5 * 0.5 = 250.
    EXPECT_EQ(out[4], 250);
    SetMasterVolume(1.0f);

    AudioStream b = load(48000, 16, 2);
    SetAudioStreamCallback(b, loud);
    PlayAudioStream(b);
    out = pull(8);
    EXPECT_EQ(out[4], 30500);  // 500 + 30000
    // The sum is now 500 + 60000 = 60500. Wrapped to 16 bits it would read -5036.
    SetAudioStreamVolume(b, 2.0f);
    out = pull(8);
    EXPECT_EQ(out[4], 32767);  // clipped, not wrapped

    PauseAudioStream(b);
    EXPECT_FALSE(IsAudioStreamPlaying(b));
    out = pull(8);
    EXPECT_EQ(out[4], 500);
    ResumeAudioStream(b);
    EXPECT_TRUE(IsAudioStreamPlaying(b));
}

TEST_F(NullAudio, PushedSubBuffersPlayInOrderThenSilence) {
    // The size applies to streams loaded while it is set, giving this one sub-buffers of 100
    // frames. It is put back to 0 right after the load so that it does not reach later tests.
    SetAudioStreamBufferSizeDefault(100);
    AudioStream stream = load(48000, 16, 2);
    SetAudioStreamBufferSizeDefault(0);
    ASSERT_TRUE(IsAudioStreamProcessed(stream));  // both sub-buffers free

    std::vector<std::int16_t> first(200, 1000), second(200, 2000), third(200, 3000);
    UpdateAudioStream(stream, first.data(), 100);
    EXPECT_TRUE(IsAudioStreamProcessed(stream));
    UpdateAudioStream(stream, second.data(), 100);
    EXPECT_FALSE(IsAudioStreamProcessed(stream));
    SetTraceLogLevel(LOG_NONE);
    UpdateAudioStream(stream, third.data(), 100);  // no room: dropped
    std::vector<std::int16_t> tooMany(400, 1);
    SetTraceLogLevel(LOG_WARNING);

    PlayAudioStream(stream);
    std::vector<std::int16_t> out = pull(100);
    EXPECT_EQ(out[0], 1000);
    // Index 199 is the right side of frame 99, the last sample of the first sub-buffer.
    EXPECT_EQ(out[199], 1000);
    EXPECT_TRUE(IsAudioStreamProcessed(stream));
    UpdateAudioStream(stream, third.data(), 50);  // refills the first half; padded with silence
    out = pull(100);
    EXPECT_EQ(out[0], 2000);
    EXPECT_EQ(out[199], 2000);
    out = pull(100);
    EXPECT_EQ(out[0], 3000);
    EXPECT_EQ(out[99], 3000);
    // The 50 pushed frames fill indices 0 to 99, so index 100 is the first padded sample.
    EXPECT_EQ(out[100], 0);
    out = pull(50);  // starved
    EXPECT_EQ(out[0], 0);
    SetTraceLogLevel(LOG_NONE);
    UpdateAudioStream(stream, tooMany.data(), 200);  // more than a sub-buffer: refused
    SetTraceLogLevel(LOG_WARNING);
    // Had the oversized push been accepted even in part, the first sample would be 1.
    out = pull(10);
    EXPECT_EQ(out[0], 0);
}

// Runs outside the fixture with no device open. Each call has to return normally on the invalid
// stream, and the pull must report failure.
TEST(NoAudioDevice, StreamsAreInvalidAndEverythingIsSafe) {
    SetTraceLogLevel(LOG_NONE);
    EXPECT_FALSE(IsAudioDeviceReady());
    AudioStream stream = LoadAudioStream(48000, 16, 2);
    EXPECT_FALSE(IsAudioStreamValid(stream));
    SetAudioStreamCallback(stream, constantStereo16);
    PlayAudioStream(stream);
    UpdateAudioStream(stream, nullptr, 0);
    EXPECT_FALSE(IsAudioStreamProcessed(stream));
    StopAudioStream(stream);
    UnloadAudioStream(stream);
    std::int16_t out[8];
    EXPECT_FALSE(seam::pullNullAudio(out, 4));
    CloseAudioDevice();
    SetTraceLogLevel(LOG_WARNING);
}

// Machines without sound hardware still run the PortAudio path through ALSA's
// null PCM, configured by a private ~/.asoundrc. ALSA reads its configuration
// once per process, so this must be the process's first device.
TEST(RealAudioDevice, PortAudioPathOverAlsaNullDevice) {
    zimbrel::test::TempDir home;
    // Written before InitAudioDevice, because ALSA looks for this file under HOME when the device
    // is opened.
    zimbrel::test::writeFile(home / ".asoundrc", "pcm.!default {\n    type null\n}\n");
    const char* oldHome = std::getenv("HOME");
    // Copied because changing HOME may invalidate the pointer from getenv. Afterwards oldHome
    // serves only to tell an unset variable from an empty one.
    std::string savedHome = oldHome != nullptr ? oldHome : "";
    zimbrel::test::setEnvironment("HOME", home.path().string());
    SetTraceLogLevel(LOG_NONE);
    seam::useAudioDevice(seam::AudioDeviceChoice::Real);
    InitAudioDevice();
    // HOME is restored before the skip below can return, so later tests see the original
    // environment.
    if (oldHome != nullptr)
        zimbrel::test::setEnvironment("HOME", savedHome);
    else
        zimbrel::test::setEnvironment("HOME", std::nullopt);
    if (!IsAudioDeviceReady()) {
        CloseAudioDevice();
        SetTraceLogLevel(LOG_WARNING);
        GTEST_SKIP() << "no ALSA null device";
    }
    callbackCalls = 0;
    AudioStream stream = LoadAudioStream(22050, 16, 2);
    ASSERT_TRUE(IsAudioStreamValid(stream));
    SetAudioStreamCallback(stream, constantStereo16);
    PlayAudioStream(stream);
    // The callback arrives in the device's own time, so the test polls for it. The limit of two
    // seconds turns a silent device into a failure instead of a hang.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (callbackCalls == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GT(callbackCalls, 0);
    StopAudioStream(stream);
    UnloadAudioStream(stream);
    CloseAudioDevice();
    EXPECT_FALSE(IsAudioDeviceReady());
    SetTraceLogLevel(LOG_WARNING);
}

TEST(RealAudioDevice, CallbackIsPulledWhenADeviceExists) {
    SetTraceLogLevel(LOG_NONE);
    seam::useAudioDevice(seam::AudioDeviceChoice::Real);
    InitAudioDevice();
    if (!IsAudioDeviceReady()) {
        // No sound hardware here: the program runs silently.
        AudioStream stream = LoadAudioStream(48000, 16, 2);
        EXPECT_FALSE(IsAudioStreamValid(stream));
        CloseAudioDevice();
        SetTraceLogLevel(LOG_WARNING);
        GTEST_SKIP() << "no audio output device";
    }
    callbackCalls = 0;
    AudioStream stream = LoadAudioStream(44100, 16, 2);
    ASSERT_TRUE(IsAudioStreamValid(stream));
    SetAudioStreamCallback(stream, constantStereo16);
    // Volume zero keeps real speakers quiet, yet the callback must still be pulled.
    SetAudioStreamVolume(stream, 0.0f);
    PlayAudioStream(stream);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (callbackCalls == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GT(callbackCalls, 0);
    StopAudioStream(stream);
    UnloadAudioStream(stream);
    CloseAudioDevice();
    SetTraceLogLevel(LOG_WARNING);
}

}  // namespace
