// Cost of one event frame while a story scene plays: 8 actors on the floor, 4
// of them walking and turning under movers, 10 effect instances flying from
// their slots, the point light drifting and the letterbox shown. Beside it, as
// the baseline of the same run: the common tick's event step with no event.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "base_folders.h"
#include "fixtures/evt_writer.h"
#include "game/app/session_control.h"
#include "game/events/event_bindings.h"
#include "game/events/event_mode.h"
#include "game/shell/scene.h"
#include "game/shell/scene_manager.h"

namespace {

using namespace zimbrel;
using namespace zimbrel::game;

constexpr int kActors = 8;
constexpr int kMovers = 4;
constexpr int kEffects = 10;
constexpr int32_t kLong = 1 << 30;  // frames: longer than any run of the benchmark

int32_t tagOf(const char* t) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint8_t>(t[0])) |
                                static_cast<uint32_t>(static_cast<uint8_t>(t[1])) << 8 |
                                static_cast<uint32_t>(static_cast<uint8_t>(t[2])) << 16 |
                                static_cast<uint32_t>(static_cast<uint8_t>(t[3])) << 24);
}

void writeScript() {
    std::vector<test::EvtCueDesc> cues{{198, {}}, {55, {}}, {63, {kLong, 1, 0, 1}}};
    for (int i = 0; i < kMovers; ++i) {
        cues.push_back({41, {i}});
        cues.push_back({35, {tagOf("C01A"), kLong, 5, 0, 3}});
        cues.push_back({37, {tagOf("C01A"), kLong, 2}});
    }
    cues.push_back({41, {-1}});
    test::EvtDesc desc;
    desc.entryWord = 10;
    desc.ops = {test::evtFrame(0), test::evtBlock(cues)};
    // Five effect slots per cue block: each spawn and its motion take 12 of the block's 64 words.
    for (int block = 0; block < 2; ++block) {
        std::vector<test::EvtCueDesc> effects;
        for (int i = block * kEffects / 2; i < (block + 1) * kEffects / 2; ++i) {
            effects.push_back({90, {i, 7, i * 10, 0, 0}});
            effects.push_back({91, {i, kLong, 1, 2, 3}});
        }
        desc.ops.push_back(test::evtFrame(block + 1));
        desc.ops.push_back(test::evtBlock(effects));
    }
    desc.ops.push_back(test::evtEnd());
    const test::Bytes bytes = test::writeEvt(desc);
    const std::filesystem::path p = assetsDir() / "DATA" / "EVENT_EN" / "E99.EVT";
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void setUpGame() {
    gameSessionReset();
    SceneManager::instance().currentId = sceneIdPack("Game....");
    for (int i = 0; i < kActors; ++i) {
        Chr* chr = characterList().spawnNamed(i == 0 ? "C00A" : "C01A", true);
        chr->kind = i == 0 ? Chr::Player : Chr::Npc;
        chr->state |= Chr::kStateActive;
        chr->model.flags |= ChrModel::kFlagAnimated;
        chr->status.hp = 100;
        if (i == 0) characterList().player = chr;
    }
    EventBindings& b = eventBindings();
    int next = 1;
    b.spawnEffect = [next](float, int, const float*, const float*, const float*) mutable { return next++; };
    b.setEffectPosition = [](int, const float*) {};
}

void BM_EventFrame(benchmark::State& state) {
    writeScript();
    setUpGame();
    eventStart(99);
    for (int i = 0; i < 3; ++i) eventFrame(false);
    for (auto _ : state) {
        eventFrame(false);
        benchmark::DoNotOptimize(eventState().frame);
    }
    int movers = 0;
    int effects = 0;
    for (const EventMover& m : eventState().movers) movers += m.character ? 1 : 0;
    for (const EventEffectSlot& e : eventState().effects) effects += e.frames > 0 ? 1 : 0;
    state.counters["movers"] = movers;
    state.counters["effects"] = effects;
    state.counters["running"] = eventIsRunning() ? 1 : 0;
    gameSessionReset();
}
BENCHMARK(BM_EventFrame);

void BM_EventFrameIdle(benchmark::State& state) {
    setUpGame();
    for (auto _ : state) {
        eventFrame(false);
        benchmark::DoNotOptimize(eventState().framesSinceStart);
    }
    gameSessionReset();
}
BENCHMARK(BM_EventFrameIdle);

}  // namespace
