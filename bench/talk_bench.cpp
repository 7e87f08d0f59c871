// Cost of the talk triggers' per-tick scan with 32 characters on the floor:
// the player and 31 non-player characters of the talk speakers around him,
// some facing him within talk reach, one hit by him, in a room, with the
// story gate open so that the periodic check scans all 1590 entries, and the
// program's own condition and story tables. Beside it, as the baseline of the
// same run: one pass over the same characters that only measures each one's
// distance to the player (the least any approach scan does).
#include <benchmark/benchmark.h>

#include <cmath>

#include "fixtures/fake_talk_world.h"
#include "game/app/session_control.h"
#include "game/shell/game_flags.h"
#include "game/talk/talk_manager.h"

namespace {

using namespace zimbrel;
using namespace zimbrel::game;

constexpr int kNpcs = 31;

struct TalkFloor {
    test::FakeTalkWorld world;

    TalkFloor() {
        gameSessionReset();
        world.add(Chr::Player, "C01A", {0, 0, 0});
        for (int i = 0; i < kNpcs; ++i) {
            const float angle = 0.2f * static_cast<float>(i);
            const float distance = 120.0f + 25.0f * static_cast<float>(i);
            const alchemy::Vec3 at{distance * std::sin(angle), 0, distance * std::cos(angle)};
            alchemy::Vec3 towards = -at;
            vec3Normalize(towards);
            const char* code = talkEntrySpeaker(30 + 40 * (i % 30));
            world.add(Chr::Npc, code[0] != '\0' ? code : "C05A", at, i % 3 == 0 ? towards : -towards);
        }
        world.hits[world.chrs[5].get()] = {{world.playerChr, 1, 1}};
        world.rooms[world.playerChr] = 1;
        world.roomClasses[1] = 9;
        world.voice = 4;
        GameFlags::instance().set(757);  // the story gate: the periodic check scans every entry each tick
        setTalkWorld(&world);
        TalkManager& talk = talkManager();
        talk.reset();
        talk.delayCountdown = 0;
        talk.approachDelay = 20;
    }
    ~TalkFloor() { gameSessionReset(); }
};

void BM_TalkTriggerScan32(benchmark::State& state) {
    TalkFloor floor;
    TalkManager& talk = talkManager();
    for (auto _ : state) {
        benchmark::DoNotOptimize(talk.dispatchTriggers());
        // Keep the scan at its steady cost: no talk left loading between ticks.
        talk.state = TalkManager::Idle;
        talk.active = 0;
        talk.loaded = 0;
        if (floor.world.calls.size() > 256) floor.world.calls.clear();
    }
}
BENCHMARK(BM_TalkTriggerScan32);

void BM_TalkDistancePassBaseline(benchmark::State& state) {
    TalkFloor floor;
    TalkWorld& world = floor.world;
    for (auto _ : state) {
        alchemy::Vec3 p;
        world.position(world.player(), p);
        float nearest = 1e30f;
        for (int32_t i = 0; i < world.characterCount(); ++i) {
            Chr* chr = world.characterAt(i);
            if (world.characterKind(chr) != Chr::Npc) continue;
            alchemy::Vec3 q;
            world.position(chr, q);
            nearest = std::min(nearest, vec3Length(q - p));
        }
        benchmark::DoNotOptimize(nearest);
    }
}
BENCHMARK(BM_TalkDistancePassBaseline);

}  // namespace
