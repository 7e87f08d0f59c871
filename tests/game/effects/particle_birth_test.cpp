// Particle birth: where an emitter puts a new particle (its spawn shape), how
// it turns it (its direction mode), the particle's scale, the emitter's own
// transform, the instance placement, the life rule and the rate jitter. Every
// expected matrix is worked out here from the draws of the effects' generator
// and the emitter's numbers, with the turns built by Rodrigues' rule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "alchemy/table_trig.h"
#include "effects_fixture.h"

namespace zimbrel::game {
namespace {

using alchemy::Mat4;
using alchemy::Vec3;

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;

// The draws one tick makes from seed, in order (the generator written out).
std::vector<float> drawsFrom(uint32_t seed, int count) {
    std::vector<float> out;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1566083941u + 1u;
        out.push_back(static_cast<float>(seed & 0xffffu) / 65536.0f);
    }
    return out;
}

// A 3 x 3 part in row-vector order: row i is the image of axis i.
struct Rows {
    double r[3][3];
};

Rows identityRows() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }

Rows diagonal(double x, double y, double z) { return {{{x, 0, 0}, {0, y, 0}, {0, 0, z}}}; }

// The right-handed turn by angle about axis k (normalised here): each axis e
// goes to e cos + (k x e) sin + k (k . e)(1 - cos).
Rows turn(double angle, Vec3 axis) {
    const double l = std::sqrt(double{axis.x} * axis.x + double{axis.y} * axis.y + double{axis.z} * axis.z);
    const double k[3] = {axis.x / l, axis.y / l, axis.z / l};
    const double c = std::cos(angle), s = std::sin(angle);
    Rows out;
    for (int i = 0; i < 3; ++i) {
        double e[3] = {0, 0, 0};
        e[i] = 1;
        const double cross[3] = {k[1] * e[2] - k[2] * e[1], k[2] * e[0] - k[0] * e[2], k[0] * e[1] - k[1] * e[0]};
        const double dot = k[i];
        for (int j = 0; j < 3; ++j) out.r[i][j] = e[j] * c + cross[j] * s + k[j] * dot * (1 - c);
    }
    return out;
}

// The emitter's rotation about one axis only, from the sine table: x turns y
// toward z, y turns x toward -z, z turns x toward y.
Rows tableTurnAboutX(float turns) {
    const double s = alchemy::tableSin(turns * kTwoPi), c = alchemy::tableCos(turns * kTwoPi);
    return {{{1, 0, 0}, {0, c, s}, {0, -s, c}}};
}
Rows tableTurnAboutY(float turns) {
    const double s = alchemy::tableSin(turns * kTwoPi), c = alchemy::tableCos(turns * kTwoPi);
    return {{{c, 0, -s}, {0, 1, 0}, {s, 0, c}}};
}
Rows tableTurnAboutZ(float turns) {
    const double s = alchemy::tableSin(turns * kTwoPi), c = alchemy::tableCos(turns * kTwoPi);
    return {{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}};
}

Vec3 times(Vec3 p, const Rows& m) {
    return {static_cast<float>(p.x * m.r[0][0] + p.y * m.r[1][0] + p.z * m.r[2][0]),
            static_cast<float>(p.x * m.r[0][1] + p.y * m.r[1][1] + p.z * m.r[2][1]),
            static_cast<float>(p.x * m.r[0][2] + p.y * m.r[1][2] + p.z * m.r[2][2])};
}

Vec3 plus(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

Vec3 unit(Vec3 v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / l, v.y / l, v.z / l};
}

void expectParticle(const Mat4& m, const Rows& rows, Vec3 at, const std::string& name) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(m.m[i * 4 + j], rows.r[i][j], 2e-5) << name << " row " << i << " col " << j;
        EXPECT_EQ(m.m[i * 4 + 3], 0.0f) << name << " row " << i;
    }
    EXPECT_NEAR(m.m[12], at.x, 2e-5) << name << " x";
    EXPECT_NEAR(m.m[13], at.y, 2e-5) << name << " y";
    EXPECT_NEAR(m.m[14], at.z, 2e-5) << name << " z";
    EXPECT_EQ(m.m[15], 1.0f) << name;
}

// Effect 2 of the quad archive: emitter 0 alone, emitting object 1. Every
// track reads 0 except the scales and the rate (1: one particle a tick) and
// the life scale (1); each case sets what it turns on.
class ParticleBirth : public EffectsTest {
protected:
    test::ExiDesc desc = test::exiQuadEffectDesc();

    test::ExiEmitterDesc& emitter() { return desc.emitters[0]; }
    void track(unsigned t, float value) {
        desc.keys.push_back({value, 0});
        emitter().tracks[t] = test::exiConstantTrack(static_cast<uint32_t>(desc.keys.size() - 1));
    }
    void tracks(unsigned first, Vec3 v) {
        track(first, v.x);
        track(first + 1, v.y);
        track(first + 2, v.z);
    }
    // Installs the archive, spawns effect 2 and steps its first tick from seed;
    // the particles born, in order.
    std::vector<EffectNode> birth(uint32_t seed, const Vec3* position = nullptr) {
        install(desc);
        const int32_t id = world().spawn(0.0f, 2, position);
        world().random = seed;
        world().stepAll(effectsTestCamera(), nullptr, nullptr);
        std::vector<EffectNode> out;
        for (int32_t p = node(world().findInstance(id)->roots).firstChild; p != kEffectNone; p = node(p).next)
            out.push_back(node(p));
        return out;
    }
};

const Vec3 kRaise{0.0f, kEffectRaise, 0.0f};
const uint32_t kSeeds[] = {0x1234u, 0xbadfaceu, 77u};

TEST_F(ParticleBirth, EachShapePutsTheParticleAtItsOwnOffsetAndTakesItsOwnDraws) {
    // Sizes 1 to 4: B = 3. Draw 0 is the rate's, 1 the scale jitter's, the
    // shape's follow; then the direction's two and the life's, whose place
    // (life jitter 1 about 2) shows how many draws the shape took.
    struct Case {
        const char* name;
        uint8_t shape;
        int shapeDraws;
        Vec3 (*offset)(const std::vector<float>& r);
    } cases[] = {
        {"point", 0, 0, [](const std::vector<float>&) { return Vec3{}; }},
        {"box", 1, 3,
         [](const std::vector<float>& r) {
             return Vec3{(r[2] - 0.5f) * 6.0f, (r[3] - 0.5f) * 6.0f, (r[4] - 0.5f) * 6.0f};
         }},
        {"sphere", 2, 4,
         [](const std::vector<float>& r) {
             const Vec3 u = unit({r[3] - 0.5f, r[4] - 0.5f, r[5] - 0.5f});
             const float radius = r[2] * 3.0f;
             return Vec3{u.x * radius, u.y * radius, u.z * radius};
         }},
        {"ring", 3, 2,
         [](const std::vector<float>& r) {
             return unit({r[2] - 0.5f, 0.0f, r[3] - 0.5f});
         }},
    };
    for (const Case& c : cases) {
        for (uint32_t seed : kSeeds) {
            desc = test::exiQuadEffectDesc();
            emitter().shape = c.shape;
            emitter().sizeMin = 1.0f;
            emitter().sizeMax = 4.0f;
            emitter().lifeJitter = 1.0f;
            track(16, 2.0f);
            const std::vector<EffectNode> born = birth(seed);
            const std::string name = std::string(c.name) + " seed " + std::to_string(seed);
            ASSERT_EQ(born.size(), 1u) << name;
            const std::vector<float> r = drawsFrom(seed, 10);
            expectParticle(born[0].local, identityRows(), plus(c.offset(r), kRaise), name);
            const float life = (r[static_cast<size_t>(4 + c.shapeDraws)] - 0.5f) * 1.0f + 2.0f;
            EXPECT_FLOAT_EQ(born[0].step, 1.0f / life) << name;
        }
    }
}

TEST_F(ParticleBirth, AnUnknownShapeKeepsThePreviousParticlesOffsetWithinATick) {
    // Two particles a tick, offset (1, 0, 0): the first starts from zero, the
    // second from where the first was put.
    struct Case {
        uint8_t shape;
        float secondX;
    } cases[] = {{4, 2.0f}, {255, 2.0f}, {0, 1.0f}};
    for (const Case& c : cases) {
        desc = test::exiQuadEffectDesc();
        emitter().shape = c.shape;
        track(15, 2.0f);
        tracks(0, {1, 0, 0});
        const std::vector<EffectNode> born = birth(0x1234u);
        ASSERT_EQ(born.size(), 2u) << int{c.shape};
        expectParticle(born[0].local, identityRows(), plus({1, 0, 0}, kRaise), "first of " + std::to_string(c.shape));
        expectParticle(born[1].local, identityRows(), plus({c.secondX, 0, 0}, kRaise),
                       "second of " + std::to_string(c.shape));
    }
}

TEST_F(ParticleBirth, DirectionModeZeroTiltsAboutAnAxisTurnedByTheAzimuth) {
    // A point: draw 2 is the azimuth's jitter, 3 the tilt's.
    struct Case {
        float azimuth, tilt, jitter;
    } cases[] = {
        {0.1f, 0.05f, 0.0f}, {0.35f, -0.2f, 0.0f}, {0.1f, 0.05f, 0.5f}, {0.8f, 0.3f, 0.25f}, {0.0f, 0.1f, 0.0f},
    };
    for (const Case& c : cases) {
        for (uint32_t seed : kSeeds) {
            desc = test::exiQuadEffectDesc();
            emitter().angleJitter = c.jitter;
            track(12, c.azimuth);
            track(13, c.tilt);
            const std::vector<EffectNode> born = birth(seed);
            const std::vector<float> r = drawsFrom(seed, 4);
            const float azimuth = ((r[2] - 0.5f) * c.jitter + c.azimuth) * kTwoPi;
            const float tilt = ((r[3] - 0.5f) * c.jitter + c.tilt) * kTwoPi;
            const Vec3 axis{alchemy::tableCos(azimuth), 0.0f, -alchemy::tableSin(azimuth)};
            const std::string name = "azimuth " + std::to_string(c.azimuth) + " tilt " + std::to_string(c.tilt) +
                                     " jitter " + std::to_string(c.jitter) + " seed " + std::to_string(seed);
            ASSERT_EQ(born.size(), 1u) << name;
            expectParticle(born[0].local, turn(tilt, axis), kRaise, name);
        }
    }
}

TEST_F(ParticleBirth, OtherDirectionModesTurnTheUpAxisOntoTheSpawnOffset) {
    // A ring offset is level: the turn is about up x D by the table's acos of
    // 0 (a right angle), plus the jitter's 2 (a - 0.5) x jitter x pi; without
    // jitter the particle's y axis becomes D. Draws: 2 and 3 the ring's, 4 a.
    for (uint8_t mode : {1, 2}) {
        for (float jitter : {0.0f, 0.3f}) {
            for (uint32_t seed : kSeeds) {
                desc = test::exiQuadEffectDesc();
                emitter().shape = 3;
                emitter().directionMode = mode;
                emitter().angleJitter = jitter;
                const std::vector<EffectNode> born = birth(seed);
                const std::vector<float> r = drawsFrom(seed, 5);
                const Vec3 d = unit({r[2] - 0.5f, 0.0f, r[3] - 0.5f});
                const float angle = alchemy::tableAcos(0.0f) + 2.0f * (r[4] - 0.5f) * jitter * kPi;
                const std::string name = "mode " + std::to_string(mode) + " jitter " + std::to_string(jitter) +
                                         " seed " + std::to_string(seed);
                ASSERT_EQ(born.size(), 1u) << name;
                expectParticle(born[0].local, turn(angle, {d.z, 0.0f, -d.x}), plus(d, kRaise), name);
                if (jitter == 0.0f) {
                    EXPECT_NEAR(born[0].local.m[4], d.x, 2e-3) << name;
                    EXPECT_NEAR(born[0].local.m[5], 0.0f, 2e-3) << name;
                    EXPECT_NEAR(born[0].local.m[6], d.z, 2e-3) << name;
                }
            }
        }
    }
}

TEST_F(ParticleBirth, AnOffsetOfHeightOneOrMoreTurnsAboutTheForwardReference) {
    // An unknown shape makes the second particle's D the first one's offset:
    // D . up below 1 in size turns about up x D, else about D x forward.
    struct Case {
        Vec3 d;
        Vec3 axis;  // worked out by hand
        float dot;
    } cases[] = {
        {{0.5f, 0.99f, 0.0f}, {0, 0, -1}, 0.99f},   {{0.5f, 1.0f, 0.0f}, {1, -0.5f, 0}, 0.0f},
        {{0.5f, -0.99f, 0.0f}, {0, 0, -1}, -0.99f}, {{0.5f, -1.0f, 0.0f}, {-1, -0.5f, 0}, 0.0f},
        {{0.0f, 1.5f, 0.5f}, {1.5f, 0, 0}, 0.5f},   {{0.25f, 0.5f, 0.0f}, {0, 0, -0.25f}, 0.5f},
    };
    for (const Case& c : cases) {
        desc = test::exiQuadEffectDesc();
        emitter().shape = 4;
        emitter().directionMode = 1;
        track(15, 2.0f);
        tracks(0, c.d);
        const std::vector<EffectNode> born = birth(0x1234u);
        const std::string name =
            "D (" + std::to_string(c.d.x) + ", " + std::to_string(c.d.y) + ", " + std::to_string(c.d.z) + ")";
        ASSERT_EQ(born.size(), 2u) << name;
        // The first particle's D is zero: no axis, no turn.
        expectParticle(born[0].local, identityRows(), plus(c.d, kRaise), name + " first");
        expectParticle(born[1].local, turn(alchemy::tableAcos(c.dot), c.axis), plus(plus(c.d, c.d), kRaise), name);
    }
}

TEST_F(ParticleBirth, ParticleScaleTakesTheScaleJitterOnEveryAxis) {
    for (float jitter : {0.0f, 0.4f}) {
        for (uint32_t seed : kSeeds) {
            desc = test::exiQuadEffectDesc();
            emitter().scaleJitter = jitter;
            tracks(9, {1.5f, 2.0f, 0.5f});
            const std::vector<EffectNode> born = birth(seed);
            const float j = (drawsFrom(seed, 2)[1] - 0.5f) * jitter;
            ASSERT_EQ(born.size(), 1u);
            expectParticle(born[0].local, diagonal(1.5f + j, 2.0f + j, 0.5f + j), kRaise,
                           "jitter " + std::to_string(jitter) + " seed " + std::to_string(seed));
        }
    }
}

TEST_F(ParticleBirth, TheEmitterScalesTurnsAndMovesTheOffsetAndTurnsTheParticle) {
    // A box offset is scaled by the emitter's scale, then turned by its
    // rotation (about x, y or z, in turns), then moved by its offset; the
    // particle takes the rotation too.
    struct Case {
        const char* name;
        Vec3 rotation;
        Rows turned;
    } cases[] = {
        {"about x", {0.2f, 0, 0}, tableTurnAboutX(0.2f)},
        {"about y", {0, 0.1f, 0}, tableTurnAboutY(0.1f)},
        {"about z", {0, 0, 0.3f}, tableTurnAboutZ(0.3f)},
        {"none", {0, 0, 0}, identityRows()},
    };
    const Vec3 scale{2.0f, 3.0f, 0.5f}, offset{1.0f, 2.0f, 3.0f};
    for (const Case& c : cases) {
        for (uint32_t seed : kSeeds) {
            desc = test::exiQuadEffectDesc();
            emitter().shape = 1;
            emitter().sizeMin = 1.0f;
            emitter().sizeMax = 4.0f;
            tracks(3, scale);
            tracks(6, c.rotation);
            tracks(0, offset);
            const std::vector<EffectNode> born = birth(seed);
            const std::vector<float> r = drawsFrom(seed, 5);
            const Vec3 d{(r[2] - 0.5f) * 6.0f * scale.x, (r[3] - 0.5f) * 6.0f * scale.y,
                         (r[4] - 0.5f) * 6.0f * scale.z};
            ASSERT_EQ(born.size(), 1u) << c.name;
            expectParticle(born[0].local, c.turned, plus(plus(times(d, c.turned), offset), kRaise),
                           std::string(c.name) + " seed " + std::to_string(seed));
        }
    }
}

TEST_F(ParticleBirth, TheRowPlacementAppliesThenTheInstancesUnlessTheEmitterIsLocal) {
    // The row turns a quarter about y (x to -z) and stands 7 along z; the
    // instance stands at (5, 0, 0). The offset (1, 0, 0) goes through the row
    // first: (0, 0, -1) + (0, 0, 7).
    desc = test::exiQuadEffectDesc();
    desc.sequences[1].placement = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 7, 1};
    tracks(0, {1, 0, 0});
    const Rows quarter{{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
    const Vec3 position{5, 0, 0};
    struct Case {
        uint16_t localFlag;
        Vec3 at;
    } cases[] = {{0, {5.0f, kEffectRaise, 6.0f}}, {1, {0.0f, 0.0f, 6.0f}}, {2, {0.0f, 0.0f, 6.0f}}};
    for (const Case& c : cases) {
        emitter().localFlag = c.localFlag;
        const std::vector<EffectNode> born = birth(0x1234u, &position);
        ASSERT_EQ(born.size(), 1u);
        expectParticle(born[0].local, quarter, c.at, "local flag " + std::to_string(c.localFlag));
    }
}

TEST_F(ParticleBirth, LifeScaleGivesTheAgeStepAndTheObjectItsFrames) {
    // Step = 1 / L; a negative L counts as its size, 0 as 1.
    struct Case {
        float lifeScale;
        float step;
    } cases[] = {
        {2.0f, 0.5f}, {-2.0f, 0.5f}, {0.5f, 2.0f}, {-0.5f, 2.0f}, {0.0f, 1.0f}, {0.25f, 4.0f}, {1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        desc = test::exiQuadEffectDesc();
        track(16, c.lifeScale);
        const std::vector<EffectNode> born = birth(0x1234u);
        ASSERT_EQ(born.size(), 1u) << c.lifeScale;
        EXPECT_EQ(born[0].step, c.step) << c.lifeScale;
        EXPECT_EQ(born[0].start, 0.0f) << c.lifeScale;
        EXPECT_EQ(born[0].end, 10.0f) << c.lifeScale;    // object 1's life frames
        EXPECT_EQ(born[0].time, c.step) << c.lifeScale;  // aged once in its first tick
    }
}

TEST_F(ParticleBirth, AParticleAgesWhileItsAgeIsWithinItsLifeFrames) {
    // One particle (the emitter's row is active at frame 0 only); life frames
    // read as signed 16 bits. It is released on the tick its age is past them.
    struct Case {
        int16_t lifeFrames;
        float lifeScale;
        std::vector<int32_t> counts;
    } cases[] = {
        {2, 1.0f, {1, 1, 1, 0}},
        {2, 2.0f, {1, 1, 1, 1, 1, 0}},
        {0, 1.0f, {1, 0}},
        {-3, 1.0f, {0}},
    };
    for (const Case& c : cases) {
        desc = test::exiQuadEffectDesc();
        desc.objects[1].life = c.lifeFrames;
        desc.sequences[1].length = 0;
        track(16, c.lifeScale);
        install(desc);
        const int32_t id = world().spawn(0.0f, 2);
        std::vector<int32_t> counts;
        for (size_t i = 0; i < c.counts.size(); ++i) {
            world().stepAll(effectsTestCamera(), nullptr, nullptr);
            counts.push_back(node(world().findInstance(id)->roots).childCount);
        }
        EXPECT_EQ(counts, c.counts) << "life " << c.lifeFrames << " scale " << c.lifeScale;
    }
}

TEST_F(ParticleBirth, RateJitterMovesTheCountAboutTheEmission) {
    // Rate 1 with jitter 1: n = (draw 0 - 0.5) + 1. Below 1 nothing is born and
    // the emission keeps its 1; from 1 on, the emission keeps n's fraction.
    for (bool below : {true, false}) {
        uint32_t seed = 1;
        while ((drawsFrom(seed, 1)[0] < 0.5f) != below) ++seed;
        desc = test::exiQuadEffectDesc();
        emitter().rateJitter = 1.0f;
        const std::vector<EffectNode> born = birth(seed);
        const float n = (drawsFrom(seed, 1)[0] - 0.5f) + 1.0f;
        const EffectNode& root = node(world().findInstance(world().lastId)->roots);
        if (below) {
            EXPECT_TRUE(born.empty()) << seed;
            EXPECT_EQ(root.emission, 1.0f) << seed;
        } else {
            EXPECT_FALSE(born.empty()) << seed;
            EXPECT_FLOAT_EQ(root.emission, n - 1.0f) << seed;
        }
    }
}

}  // namespace
}  // namespace zimbrel::game
