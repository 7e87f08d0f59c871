// Poses are pinned bit for bit: two characters played through a fixed clock
// sequence (plays, fades, speed changes, a pause, backward play, the four-track
// limit) must give exactly these bone matrices in the optimised build, run after
// run. The poses depend on the clock's absolute value: the test starts it at 0.
#include "alchemy/actor_anim.h"
#include "alchemy/anim_clock.h"
#include "fixtures/anim_character.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>

using namespace zimbrel::alchemy;
using namespace zimbrel::test;

namespace {

struct PoseHash {
    uint64_t value = 0xcbf29ce484222325ull;  // FNV-1a
    void add(const std::vector<Mat4>& bones) {
        for (const Mat4& m : bones)
            for (float f : m.m) {
                uint32_t bits;
                std::memcpy(&bits, &f, 4);
                for (int i = 0; i < 4; ++i) value = (value ^ ((bits >> (8 * i)) & 0xFF)) * 0x100000001b3ull;
            }
    }
};

struct TwoCharacters {
    AnimCharacter a = makeAnimCharacter({.bones = 24, .clips = 3, .frames = 45});
    AnimCharacter b = makeAnimCharacter({.bones = 24, .clips = 3, .frames = 45});
    ActorAnim first, second;
    TwoCharacters() {
        first.init(&a.clips, &a.skeleton);
        second.init(&b.clips, &b.skeleton);
    }
};

}  // namespace

TEST(PoseDeterminism, AFixedClockSequenceGivesPinnedPoses) {
    animClockReset();
    TwoCharacters run;
    ActorAnim& p = run.first;
    ActorAnim& q = run.second;

    // Orders per tick; ticks without an entry only advance.
    const std::map<int, std::function<void()>> orders = {
        {0, [&] { actorAnimPlayDefault(p, run.a.clips, *run.a.file); q.play(1); }},
        {20, [&] { p.blendTo(0.2f, 1.0f, 1, 0); }},
        {35, [&] { p.setSpeedFactor(0.5f, 0); }},
        {50, [&] { q.blendTo(0.3f, 1.5f, 2, 4); }},
        {60, [&] { p.blendTo(0.25f, 0.5f, 2, 4); }},
        {90, [&] { p.setTimeScale(-0.75f); }},
        {100, [&] { q.blendTo(0.5f, 1.0f, 0, 0); }},
        {102, [&] { q.blendTo(0.5f, 1.0f, 1, 2); }},
        {104, [&] { q.blendTo(0.5f, 1.0f, 2, 0); }},
        {106, [&] { q.blendTo(0.5f, 1.0f, 0, 1); }},
        {130, [&] { p.setSpeedFactor(animAttackSpeed({true, 3, true, 200}), 1); }},
        {150, [&] { p.play(0); q.blendTo(0.1f, 2.0f, 0, 0); }},
    };
    PoseHash hash;
    std::vector<Mat4> bones;
    for (int tick = 0; tick < 200; ++tick) {
        if (auto order = orders.find(tick); order != orders.end()) order->second();
        for (ActorAnim* player : {&p, &q}) {
            player->update();
            player->computeBones(bones);
            ASSERT_EQ(bones.size(), 24u);
            for (const Mat4& m : bones) {
                // Rotation rows stay near unit length (blends are not renormalised).
                const float row = m[0] * m[0] + m[1] * m[1] + m[2] * m[2];
                ASSERT_TRUE(row > 0.8f && row < 1.2f) << "tick " << tick;
                ASSERT_TRUE(std::abs(m[12]) < 100.0f && std::abs(m[13]) < 100.0f) << "tick " << tick;
            }
            hash.add(bones);
        }
        const bool paused = tick >= 120 && tick < 126;
        if (!paused) animClockAdvance(kAnimClockTickNs);
    }
    EXPECT_EQ(hash.value, 0x73d95d87ea48b976ull) << std::hex << "pose hash 0x" << hash.value;
}
