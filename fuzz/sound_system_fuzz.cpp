// The sound archive from arbitrary bytes, installed through the sound system on the
// null audio device and played: sound effects flat and placed, every BGM of the
// fixture's numbering, a voice, some twenty ticks and their pulled mix; never a
// fault and never a read outside the archive.
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "audio/game_sound_manager.h"
#include "audio/sound_folders.h"
#include "audio/sound_manager.h"
#include "audio/sound_system.h"
#include "fuzz_check.h"
#include "fuzz_world.h"
#include "platform_test_seam.h"
#include "raylib.h"

namespace {

using namespace zimbrel;
namespace seam = platform::seam;

// Each kind of sound is asked for once a round, a tick apart: the mix of a tick is
// most of an input's time, and a sound's first ticks read its header, its first
// blocks and the archive's bounds as later ticks would.
constexpr int kRounds = 3;
constexpr int kTicksPerRound = 6;
constexpr size_t kPullFrames = 1600;

const std::filesystem::path& discDir() {
    static const std::filesystem::path dir = [] {
        const std::filesystem::path d = fuzz::scratchDir("sound") / "disc";
        std::filesystem::create_directories(d / "SOUND_EN");
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(discDir() / "SOUND_EN/ZMBSOUND.SFS", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        FUZZ_CHECK(out.good());
    }
    audio::soundSetDiscFolder(discDir());
    seam::useAudioDevice(seam::AudioDeviceChoice::Null, true);
    InitAudioDevice();
    audio::SoundSystem* system = audio::audioInstall(true);
    if (system != nullptr) {
        game::SoundManager& sound = game::soundManager();
        sound.start();
        const float at[3] = {100.0f, 0.0f, -50.0f};
        static int16_t pulled[kPullFrames * 2];
        for (int t = 0; t < kRounds * kTicksPerRound; ++t) {
            const int round = t / kTicksPerRound;
            switch (t % kTicksPerRound) {
                case 0: sound.playSe(1.0f, round); break;
                case 1: system->playSe3D(0.8f, 1 + round, at); break;
                case 2: sound.playBgm(round, 0, 1); break;
                case 3: system->playVoice(1.0f, round, false); break;
                case 5: system->stopBgm(4); break;
                default: break;
            }
            system->tick();
            seam::pullNullAudio(pulled, kPullFrames);
        }
    }
    audio::audioShutdown();
    CloseAudioDevice();
    seam::useAudioDevice(seam::AudioDeviceChoice::Real);
    audio::soundSetDiscFolder(std::nullopt);
    return 0;
}
