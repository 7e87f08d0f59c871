// Movie playback on a 60 s, 640 x 448 MPEG-2 movie at 29.97 pictures a second with
// 48000 Hz console ADPCM sound, made once per run by the ffmpeg tool. Needs a display
// (run under xvfb-run). Each figure has its baseline beside it, measured in the same
// run on the same file:
// - MovieUpdate: one logic tick (800 frames of sound pulled from the null audio
//   device, then MoviePlayer::update), per tick; baseline DecodePicture, one picture
//   decoded and converted by the video decoder alone. Counter max_late_frames: the
//   largest distance from the picture shown to the movie clock, in frame durations,
//   over the whole movie.
// - MovieFirstUpdate: the first update after open; baseline DecodePicture.
// - PssDemux: the whole file through the demultiplexer (sound decoded, video payloads
//   copied); baseline FileRead, the same file read in the same 1 MiB pieces.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>

#include "audio/movie_player.h"
#include "audio/pss_demuxer.h"
#include "bench_support.h"
#include "fixtures/pss_writer.h"
#include "platform_test_seam.h"
#include "raylib.h"
#include "test_support.h"

namespace {

using namespace zimbrel;
namespace seam = platform::seam;

constexpr int kTickFrames = 800;  // sound frames of one logic tick at 60 ticks a second

class MovieBenchWorld {
public:
    MovieBenchWorld() {
        zimbrel::bench::benchWindow(64, 64);
        seam::useAudioDevice(seam::AudioDeviceChoice::Null, true);
        InitAudioDevice();
        fixtures::Mpeg2StreamDesc desc;
        desc.width = 640;
        desc.height = 448;
        desc.rate = "30000/1001";
        desc.frames = 1798;  // 60 s
        desc.extraArgs = "-b:v 4M -maxrate 6M -bufsize 2M";
        const std::string video = fixtures::ffmpegMpeg2Stream(dir_ / "v.mpg", desc);
        fixtures::MovieSoundDesc sound;
        sound.interleave = 256;
        // 60 s of stereo ADPCM: 28 frames per 16-byte unit and channel.
        sound.body = fixtures::adpcmUnits(48000 * 60 / 28 * 2, std::string("\x0A\x1B\x2A\x39\x48", 5), 5);
        sound.body.resize(sound.body.size() / 512 * 512);
        const std::string movie =
            fixtures::pssInjectSound(video, fixtures::movieSoundStream(sound), 2016, fixtures::pssFirstVideoPts(video));
        test::writeFile(path(), movie);
        bytes_ = movie.size();
    }
    ~MovieBenchWorld() { CloseAudioDevice(); }
    std::filesystem::path path() const { return dir_ / "movie.pss"; }
    std::size_t bytes() const { return bytes_; }

private:
    test::TempDir dir_;
    std::size_t bytes_ = 0;
};

MovieBenchWorld& movieWorld() {
    static MovieBenchWorld w;
    return w;
}

void openOrSkip(audio::MoviePlayer& player, benchmark::State& state) {
    std::string error;
    if (!player.open(movieWorld().path(), error)) state.SkipWithError(error.c_str());
}

void pullTick() {
    static std::vector<std::int16_t> out(kTickFrames * 2);
    seam::pullNullAudio(out.data(), kTickFrames);
}

void BM_MovieUpdate(benchmark::State& state) {
    auto player = std::make_unique<audio::MoviePlayer>();
    openOrSkip(*player, state);
    player->update();
    double maxLate = 0.0;
    const double frame = 1001.0 / 30000.0;
    for (auto _ : state) {
        pullTick();
        player->update();
        if (player->hasPicture() && !player->finished()) {
            const double late = (player->clock() - player->currentPicture().time) / frame;
            maxLate = std::max(maxLate, std::fabs(late));
        }
        if (player->finished()) {
            state.PauseTiming();
            openOrSkip(*player, state);
            player->update();
            state.ResumeTiming();
        }
    }
    state.counters["max_late_frames"] = maxLate;
}
// A whole movie and a bit: 60 s is 3600 ticks.
BENCHMARK(BM_MovieUpdate)->Iterations(3700)->Unit(benchmark::kMillisecond);

void BM_MovieFirstUpdate(benchmark::State& state) {
    audio::MoviePlayer player;
    for (auto _ : state) {
        state.PauseTiming();
        openOrSkip(player, state);
        state.ResumeTiming();
        player.update();
    }
}
BENCHMARK(BM_MovieFirstUpdate)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_DecodePicture(benchmark::State& state) {
    audio::MovieVideoDecoder decoder;
    std::string error;
    if (!decoder.open(movieWorld().path(), error)) state.SkipWithError(error.c_str());
    audio::MovieFrame frame;
    for (auto _ : state) {
        if (!decoder.nextFrame(frame)) {
            state.PauseTiming();
            decoder.open(movieWorld().path(), error);
            state.ResumeTiming();
            decoder.nextFrame(frame);
        }
        decoder.pendingSound().clear();
    }
}
BENCHMARK(BM_DecodePicture)->Iterations(1000)->Unit(benchmark::kMillisecond);

void BM_PssDemux(benchmark::State& state) {
    audio::PssVideoPayload video;
    std::vector<std::int16_t> sound;
    for (auto _ : state) {
        audio::PssDemuxer demuxer;
        std::string error;
        if (!demuxer.open(movieWorld().path(), error)) state.SkipWithError(error.c_str());
        while (demuxer.nextPacket(video, sound) != audio::PssPacket::End) benchmark::DoNotOptimize(video.bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(movieWorld().bytes()));
}
BENCHMARK(BM_PssDemux)->Unit(benchmark::kMillisecond);

void BM_FileRead(benchmark::State& state) {
    std::vector<char> piece(1048576);
    for (auto _ : state) {
        std::ifstream in(movieWorld().path(), std::ios::binary);
        while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
            benchmark::DoNotOptimize(piece.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(movieWorld().bytes()));
}
BENCHMARK(BM_FileRead)->Unit(benchmark::kMillisecond);

}  // namespace
