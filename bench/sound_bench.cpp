// The sound system's tick: decoding and mixing 1600 frames with all 24 voices keyed
// (PS-ADPCM sources, two pitches, exponential envelopes), next to the same tick with
// no voice (the mixer's fixed cost) and to decoding the same blocks alone. Each run
// reports the allocations made per tick (allocs_per_tick), which must stay 0. A second
// benchmark runs 300 ticks of the whole sound system on the null device, the device
// pulling a logic tick's worth of frames (1601.6) after each, and reports the lowest
// and highest number of frames queued right after a tick (ring_min, ring_max).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "audio/iop_sound.h"
#include "audio/sound_folders.h"
#include "audio/sound_manager.h"
#include "audio/sound_system.h"
#include "fixtures/sound_archive_writer.h"
#include "platform_test_seam.h"
#include "raylib.h"
#include "test_support.h"

namespace {

std::atomic<long> allocations{0};

}  // namespace

// Counting replacements of the global allocation functions (malloc and free pair up).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace zimbrel;
using namespace zimbrel::audio;

constexpr int kStepsPerTick = 8;
constexpr int kFramesPerStep = 200;

// A looping noise sample for every voice.
struct VoiceRig {
    std::string adpcm = fixtures::adpcmNoise(5, 400, false, 3);
    std::vector<MemoryVagSource> sources{IopSound::kVoices};
    IopSound driver;
    std::vector<int16_t> out = std::vector<int16_t>(2 * kFramesPerStep);

    explicit VoiceRig(bool keyed) {
        adpcm[1] = 4;  // loop from the first block
        for (int v = 0; keyed && v < IopSound::kVoices; ++v) {
            MemoryVagSource& s = sources[static_cast<std::size_t>(v)];
            s.init(reinterpret_cast<const uint8_t*>(adpcm.data()), adpcm.size());
            IopVoice& voice = driver.voices[static_cast<std::size_t>(v)];
            // Exponential attack and exponential decreasing sustain; two pitches.
            voice.keyOn(&s, v % 2 ? 4096 : 3763, 0x8a0f, 0xd5c0);
            voice.leftGain = voice.rightGain = 0x1000;
        }
        tick();  // the accumulators take their size once
    }
    void tick() {
        for (int s = 0; s < kStepsPerTick; ++s) {
            driver.tick();
            driver.mix(out.data(), kFramesPerStep);
        }
    }
};

void reportAllocations(benchmark::State& state, long before) {
    state.counters["allocs_per_tick"] =
        benchmark::Counter(static_cast<double>(allocations - before) / static_cast<double>(state.iterations()));
}

void BM_MixTick24Voices(benchmark::State& state) {
    VoiceRig rig(true);
    const long before = allocations;
    for (auto _ : state) {
        rig.tick();
        benchmark::DoNotOptimize(rig.out.data());
    }
    reportAllocations(state, before);
}
BENCHMARK(BM_MixTick24Voices)->Unit(benchmark::kMillisecond);

void BM_MixTickNoVoice(benchmark::State& state) {
    VoiceRig rig(false);
    const long before = allocations;
    for (auto _ : state) {
        rig.tick();
        benchmark::DoNotOptimize(rig.out.data());
    }
    reportAllocations(state, before);
}
BENCHMARK(BM_MixTickNoVoice)->Unit(benchmark::kMillisecond);

// The blocks 24 voices decode in one tick (1600 frames at pitches near 4096: 58 blocks each).
void BM_DecodeTickBlocksOnly(benchmark::State& state) {
    const std::string adpcm = fixtures::adpcmNoise(5, 58, false);
    int16_t samples[28];
    for (auto _ : state) {
        for (int v = 0; v < IopSound::kVoices; ++v) {
            AdpcmHistory h;
            for (std::size_t b = 0; b < adpcm.size(); b += 16)
                adpcmDecodeBlock(reinterpret_cast<const uint8_t*>(adpcm.data()) + b, h, samples);
        }
        benchmark::DoNotOptimize(samples);
    }
}
BENCHMARK(BM_DecodeTickBlocksOnly)->Unit(benchmark::kMillisecond);

void BM_RingOver300Ticks(benchmark::State& state) {
    namespace seam = platform::seam;
    test::TempDir dir;
    test::writeFile(dir / "disc/SOUND_EN/ZMBSOUND.SFS",
                    fixtures::writeGameSoundArchive(fixtures::gameSoundArchiveSample()));
    soundSetDiscFolder(dir.path() / "disc");
    SetTraceLogLevel(LOG_WARNING);
    seam::useAudioDevice(seam::AudioDeviceChoice::Null, true);
    InitAudioDevice();
    SoundSystem* system = audioInstall(true);
    if (system == nullptr) {
        state.SkipWithError("no sound system");
        return;
    }
    game::soundManager().start();
    game::soundManager().playBgm(0, 0, 1);
    std::vector<int16_t> pulled(2 * 2000);
    int32_t low = INT32_MAX;
    int32_t high = 0;
    for (auto _ : state) {
        double owed = 0.0;
        for (int t = 0; t < 300; ++t) {
            system->tick();
            low = std::min(low, system->output().queued());
            high = std::max(high, system->output().queued());
            owed += 48000.0 * 1.001 / 30.0;
            const int frames = static_cast<int>(owed);
            owed -= frames;
            seam::pullNullAudio(pulled.data(), static_cast<std::size_t>(frames));
        }
        state.PauseTiming();
        audioInstall(true);  // from an empty ring again
        system = audioInstalledSystem();
        game::soundManager().start();
        game::soundManager().playBgm(0, 0, 1);
        state.ResumeTiming();
    }
    state.counters["ring_min"] = low;
    state.counters["ring_max"] = high;
    audioShutdown();
    CloseAudioDevice();
    soundSetDiscFolder(std::nullopt);
}
BENCHMARK(BM_RingOver300Ticks)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
