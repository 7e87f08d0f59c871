// The character tick: loading, the reaction states (flinch, knock-back, pull,
// dying and revival, throws), priorities, the update's once-per-tick rule and
// the surfaces, with exact tick counts and positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <utility>

#include "audio/sound_manager.h"
#include "chr_pass.h"
#include "fixtures/collision_meshes.h"
#include "game/app/session_control.h"
#include "game/chr/act_runner_rig.h"
#include "game/chr/chr_joints.h"
#include "game/chr/chr_kinds.h"
#include "game/chr/chr_reaction.h"
#include "game/chr/chr_runtime_hooks.h"
#include "game/chr/chr_tag.h"
#include "game/chr/player_control_record.h"
#include "game/combat/status_rules.h"
#include "game/events/event_mode.h"
#include "game/floor/collision.h"
#include "game/floor/dungeon_harness.h"
#include "game/floor/floor_info.h"
#include "game/hud/game_ui.h"
#include "game/objects/obj_data.h"
#include "game/shell/game_flags.h"
#include "game/shell/game_random.h"
#include "game/world/chr_routines.h"
#include "game/world/chr_tick.h"

namespace {

using namespace zimbrel::game;
using namespace zimbrel::test;

// Reaction actions that play a 5-frame clip and end at its fourth frame.
ActActionDesc shortAction(const std::string& name) {
    return actAction(name, {cmd("Initial", {}, {cmd("AnmSet", ActOperandBytes().s4("M003"))}), frame(4, {cmd("End")})});
}

ActFileDesc reactionActs(const std::string& suffix) {
    return actFile({shortAction("DM01" + suffix), shortAction("DM02" + suffix), shortAction("DD01" + suffix),
                    shortAction("DD02" + suffix), shortAction("TH00_00"), actAction("WAIT", {})});
}

const ChrModelDesc kModel{.clips = {{"M001", 10}, {"M003", 5}}};

class ChrTick : public testing::Test {
protected:
    ChrTick() : world({{.tag = "C00A", .hp = 50}, {.tag = "E01A", .hp = 40, .radius = 20.0f}}) {
        world.files("E01A", reactionActs("_E1"), kModel);
        world.files("C00A", reactionActs("_H1"), kModel);
        chrRuntimeHooks().spawnEffect = [this](int e, const zimbrel::alchemy::Vec3& at, const zimbrel::alchemy::Vec3*,
                                               float scale) {
            effects.push_back(e);
            effectAt.push_back(at);
            effectScales.push_back(scale);
        };
        chrRuntimeHooks().defeat = [this](Chr&) { ++defeats; };
        // A floor under everyone, so that bodies stand instead of falling.
        collisionBuildSet(*floor, clsFromTriangles(floorSquare(-400.0f, -400.0f, 400.0f, 400.0f, 0.0f)));
        auto set = std::make_shared<CollisionSet>();
        set->instances.push_back({floor, {}});
        collisionSetActive(set);
    }

    Chr* loaded(const char* text) {
        Chr* chr = characterList().spawnNamed(text, true);
        chrPassTick();
        EXPECT_TRUE(chr->active());
        chrPassTick();
        EXPECT_EQ(chr->reaction.state, 0u);
        return chr;
    }

    ChrWorld world;
    std::shared_ptr<CollisionMesh> floor = std::make_shared<CollisionMesh>();
    std::vector<int> effects;
    std::vector<zimbrel::alchemy::Vec3> effectAt;
    std::vector<float> effectScales;
    int defeats = 0;
};

TEST_F(ChrTick, LoadingTakesOneTickAndEndsTheNext) {
    Chr* chr = characterList().spawnNamed("E01A", true);
    EXPECT_EQ(chr->reaction.requested, ChrReaction::Loading);
    chrPassTick();
    EXPECT_EQ(chr->reaction.state, static_cast<uint32_t>(ChrReaction::Loading));
    EXPECT_EQ(chr->actLoaded, 1);
    EXPECT_TRUE(chr->model.animated());
    EXPECT_TRUE(chr->active());
    EXPECT_EQ(chr->reaction.end, 1);
    EXPECT_EQ(chr->ai.steps, 1u);
    chrPassTick();
    EXPECT_EQ(chr->reaction.state, 0u);
    EXPECT_EQ(chr->reaction.current, 0u);
    EXPECT_EQ(chr->previousReaction, static_cast<uint32_t>(ChrReaction::Loading));
}

// Without its ACT file (missing, or a folder in its place) a character names the
// file once and stays loading.
TEST_F(ChrTick, WithoutAnActFileTheCharacterLogsOnceAndStaysLoading) {
    std::filesystem::create_directories(world.root() / "DATA/ACTION/E03A.ACT");
    for (const auto& [tag, line] : {std::pair{"E02A", "chr E02A: ACT DATA/ACTION/E02A.ACT: "},
                                    std::pair{"E03A", "chr E03A: ACT DATA/ACTION/E03A.ACT: is a folder\n"}}) {
        Chr* chr = characterList().spawnNamed(tag, true);
        testing::internal::CaptureStderr();
        chrPassTicks(5);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(line), std::string::npos) << log;
        EXPECT_EQ(log.find(line), log.rfind(line)) << log;
        EXPECT_EQ(log.find("chr model"), std::string::npos) << log;
        EXPECT_EQ(chr->reaction.state, static_cast<uint32_t>(ChrReaction::Loading)) << tag;
        EXPECT_FALSE(chr->active()) << tag;
    }
}

TEST_F(ChrTick, AKnockBackOfThirtySlidesThirtyOneTicks) {
    Chr* chr = loaded("E01A");
    chr->body.knockVelocity = {30.0f, 0.0f, 0.0f};
    ASSERT_TRUE(chr->reaction.request(ChrReaction::KnockBack, 0, 0));
    float expected = 0.0f;
    for (int k = 0; k < 31; ++k) {
        chrPassTick();
        expected += static_cast<float>(30 - k);
        ASSERT_EQ(chr->frame.position.x, expected) << k;
        ASSERT_EQ(chr->reaction.state, static_cast<uint32_t>(ChrReaction::KnockBack)) << k;
    }
    EXPECT_EQ(expected, 465.0f);
    chrPassTick();
    EXPECT_EQ(chr->reaction.state, 0u);
    EXPECT_EQ(chr->frame.position.x, 465.0f);
    EXPECT_EQ(effects, std::vector<int>{219});
}

TEST_F(ChrTick, APullMovesFiveUnitsATickForTenTicks) {
    Chr* chr = loaded("E01A");
    chr->body.knockVelocity = {0.0f, 0.0f, -1.0f};
    ASSERT_TRUE(chr->reaction.request(ChrReaction::Pull, 0, 0));
    chrPassTicks(10);
    EXPECT_EQ(chr->frame.position.z, -50.0f);
    chrPassTick();
    EXPECT_EQ(chr->reaction.state, 0u);
    EXPECT_EQ(chr->frame.position.z, -50.0f);
}

TEST_F(ChrTick, AFlinchShakesTenTicksWithShrinkingOffsets) {
    Chr* chr = loaded("E01A");
    chr->frame.position = {100.0f, 0.0f, 100.0f};
    chr->body.knockVelocity = {1.0f, 0.0f, 0.0f};
    ASSERT_TRUE(chr->reaction.request(ChrReaction::Flinch, 0, 0));
    for (int k = 0; k < 10; ++k) {
        chrPassTick();
        const float n = static_cast<float>(10 - k);
        ASSERT_EQ(chr->overrideActive, 1) << k;
        EXPECT_LE(std::fabs(chr->overridePosition.x - 100.0f), n / 2.0f);
        EXPECT_LE(std::fabs(chr->overridePosition.y), n / 4.0f);
        EXPECT_LE(std::fabs(chr->overridePosition.z - 100.0f), n / 2.0f);
    }
    EXPECT_STREQ(chr->runner.currentName(), nullptr);  // DM01_E1 ended at its fourth frame
    chrPassTick();
    EXPECT_EQ(chr->reaction.state, 0u);
    EXPECT_EQ(chr->overrideActive, 0);
    EXPECT_EQ(chr->frame.position.x, 100.0f);
    // The shake of count n: three draws u of the game random state, (u - 0.5) n
    // in x and z and (u - 0.5) n / 2 in y.
    uint32_t state = gameRandomState();
    auto draw = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>((uint64_t{state} * 32769u) >> 32) / 32768.0f;
    };
    const float u1 = draw(), u2 = draw(), u3 = draw();
    chr->reaction.state = ChrReaction::Flinch;
    chr->counter = 10;
    chrFlinchStep(chr);
    EXPECT_EQ(chr->counter, 9);
    EXPECT_FLOAT_EQ(chr->overridePosition.x, 100.0f + (u1 - 0.5f) * 10.0f);
    EXPECT_FLOAT_EQ(chr->overridePosition.y, (u2 - 0.5f) * 5.0f);
    EXPECT_FLOAT_EQ(chr->overridePosition.z, 100.0f + (u3 - 0.5f) * 10.0f);

    // At count 0 the step draws nothing and moves nothing. It ends the flinch unless DM01 still
    // plays.
    for (const bool dm01 : {false, true}) {
        chr->runner.stop();
        if (dm01) chr->runner.play("DM01_E1");
        chr->reaction.end = 0;
        chr->counter = 0;
        chr->overrideActive = 0;
        const uint32_t before = gameRandomState();
        chrFlinchStep(chr);
        EXPECT_EQ(chr->counter, 0) << dm01;
        EXPECT_EQ(gameRandomState(), before) << dm01;
        EXPECT_EQ(chr->overrideActive, 0) << dm01;
        EXPECT_EQ(chr->reaction.end, dm01 ? 0 : 1) << dm01;
    }

    // The first-person player counts down without a shake; others shake as before.
    PlayerControl control;
    control.flags = PlayerControl::kFirstPerson;
    setPlayerControl(&control);
    Chr* player = loaded("C00A");
    for (Chr* c : {player, chr}) {
        c->state &= ~Chr::kStateOverrideKept;
        c->overrideActive = 0;
        c->counter = 5;
        chrFlinchStep(c);
        EXPECT_EQ(c->counter, 4);
        EXPECT_EQ(c->overrideActive, c == player ? 0 : 1);
        EXPECT_EQ((c->state & Chr::kStateOverrideKept) != 0, c != player);
    }
    setPlayerControl(nullptr);
}

// A flinch plays DM01 unless the reaction vector points toward -x (a zero vector plays it); only
// the player's own flinch takes back its knocked-back control flag.
TEST_F(ChrTick, AFlinchAnimatesUnlessPushedTowardMinusXAndFreesOnlyThePlayer) {
    PlayerControl control;
    setPlayerControl(&control);
    Chr* player = loaded("C00A");
    Chr* enemy = loaded("E01A");
    const struct {
        Chr* chr;
        float x;
        const char* played;
        bool knockedBackAfter;
    } rows[] = {{enemy, 0.0f, "DM01_E1", true},
                {enemy, -0.5f, nullptr, true},
                {player, 2.0f, "DM01_H1", false},
                {player, -1.0f, nullptr, false}};
    for (const auto& row : rows) {
        control.flags = PlayerControl::kKnockedBack;
        row.chr->runner.stop();
        row.chr->body.knockVelocity = {row.x, 0.0f, 0.0f};
        ASSERT_TRUE(row.chr->reaction.request(ChrReaction::Flinch, 0, 0));
        chrPassTick();
        EXPECT_STREQ(row.chr->runner.currentName(), row.played) << row.x;
        EXPECT_EQ((control.flags & PlayerControl::kKnockedBack) != 0, row.knockedBackAfter) << row.x;
        chrPassTicks(11);
    }
    setPlayerControl(nullptr);
}

TEST_F(ChrTick, APositivePriorityKeepsLowerRequestsOut) {
    Chr* chr = loaded("E01A");
    eventState().running = 1;  // the post-event routine waits for the event, so the reaction stays
    ASSERT_TRUE(chr->reaction.request(ChrReaction::PostEvent, 0, 2));
    chrPassTick();
    EXPECT_EQ(chr->reaction.state, static_cast<uint32_t>(ChrReaction::PostEvent));
    EXPECT_FALSE(chr->reaction.request(ChrReaction::KnockBack, 0, 0));
    chr->status.hp = 0;
    chrPassTick();  // chrStartDying asks with priority 0: refused
    EXPECT_EQ(chr->reaction.state, static_cast<uint32_t>(ChrReaction::PostEvent));
    EXPECT_EQ(chr->reaction.requested, 0);
}

// A reaction that ended and a request made before the next tick: the transition takes the request.
TEST_F(ChrTick, ARequestMadeAfterAnEndIsTakenByTheNextTransition) {
    Chr* chr = loaded("E01A");
    chr->body.knockVelocity = {0.0f, 0.0f, 1.0f};
    ASSERT_TRUE(chr->reaction.request(ChrReaction::Pull, 0, 0));
    chrPassTick();
    ASSERT_EQ(chr->reaction.state, static_cast<uint32_t>(ChrReaction::Pull));
    chr->reaction.finish();
    ASSERT_TRUE(chr->reaction.request(ChrReaction::Flinch, 0, 0));
    chrPassTick();
    EXPECT_EQ(chr->reaction.state, static_cast<uint32_t>(ChrReaction::Flinch));
    EXPECT_EQ(chr->reaction.current, static_cast<uint32_t>(ChrReaction::Flinch));
    EXPECT_EQ(chr->previousReaction, static_cast<uint32_t>(ChrReaction::Pull));
}

TEST_F(ChrTick, UpdateMovesOncePerTickAndHeldOrStoppedCharactersSkipIt) {
    Chr* chr = loaded("E01A");
    chr->body.extraVelocity = {2.0f, 0.0f, 0.0f};
    chrPassTick();
    EXPECT_EQ(chr->frame.position.x, 2.0f);
    chr->state |= Chr::kStateUpdated;  // as after the reaction step's own update
    chr->update();
    EXPECT_EQ(chr->frame.position.x, 2.0f);
    chr->state &= ~Chr::kStateUpdated;
    chr->state |= Chr::kStateHeldByEvent;
    chrPassTick();
    EXPECT_EQ(chr->frame.position.x, 2.0f);
    chr->state &= ~Chr::kStateHeldByEvent;
    chr->flags |= Chr::kFlagStopped;
    chr->body.knockVelocity = {0.0f, 0.0f, 1.0f};
    ASSERT_TRUE(chr->reaction.request(ChrReaction::Pull, 0, 0));
    chrPassTick();  // the reaction step still moves it, with the pull in place of the push
    EXPECT_EQ(chr->frame.position.z, 5.0f);
    EXPECT_EQ(chr->frame.position.x, 2.0f);
    EXPECT_EQ(chr->ai.steps, 3u);  // two loading ticks and the plain one; not the held or stopped one

    // The collider's top follows the body: its height offset above the feet, wherever they stand.
    chr->frame.position.y = 300.0f;
    chr->state &= ~Chr::kStateUpdated;
    chr->update();
    ASSERT_GT(chr->frame.position.y, 0.0f);
    EXPECT_FLOAT_EQ(chr->collider.top, chr->collider.heightOffset + chr->frame.position.y);

    // With a floor layout, only the player's update reports its height to the status display.
    DungeonHarness harness;
    setCurrentDungeon(&harness.dungeon);
    Chr* player = loaded("C00A");
    characterList().player = player;
    for (Chr* who : {chr, player}) {
        itemsStatusHud().depthTarget = -12345;
        who->state &= ~Chr::kStateUpdated;
        who->update();
        EXPECT_EQ(itemsStatusHud().depthTarget != -12345, who == player) << chrTagText(*who);
    }
    setCurrentDungeon(nullptr);
}

TEST_F(ChrTick, ADyingEnemyIsRemovedTheTickAfterItsAnimationAndPurgedTheNext) {
    // The defeat effect stands a third of the hit height (byte 172) plus 1 above the feet; E03B and
    // E09B (which wear the A models) show the small one.
    world.setParams({{.tag = "C00A", .hp = 50},
                     {.tag = "E01A", .hp = 40, .hitB = 30.0f},
                     {.tag = "E03B", .hp = 40, .hitB = 30.0f},
                     {.tag = "E09B", .hp = 40, .hitB = 30.0f}});
    for (const char* tag : {"E03B", "E09B"}) {
        world.files(tag, reactionActs("_E1"), kModel);
        world.files(std::string(tag, 3) + "A", reactionActs("_E1"), kModel);
        Chr* small = loaded(tag);
        small->status.hp = 0;
        chrPassTicks(2);  // asked to die, then dying
        ASSERT_EQ(effects, std::vector<int>{235}) << tag;
        EXPECT_FLOAT_EQ(effectAt[0].y, small->frame.position.y + 11.0f) << tag;
        small->flags |= Chr::kFlagRemoved;
        chrPassTick();
        effects.clear();
        effectAt.clear();
        effectScales.clear();
    }
    {  // A fade-out death shows effect 18 one unit above the feet instead, and no defeat.
        Chr* fading = loaded("E01A");
        fading->frame.position = {30.0f, 0.0f, -20.0f};
        ASSERT_TRUE(fading->reaction.request(ChrReaction::DyingFade, 0, 0));
        for (int k = 0; k < 30 && !fading->removed(); ++k) chrPassTick();
        ASSERT_TRUE(fading->removed());
        ASSERT_EQ(effects, std::vector<int>{18});
        EXPECT_EQ(effectAt[0].x, fading->frame.position.x);
        EXPECT_FLOAT_EQ(effectAt[0].y, fading->frame.position.y + 1.0f);
        EXPECT_EQ(effectAt[0].z, fading->frame.position.z);
        EXPECT_EQ(effectScales[0], 100.0f);
        EXPECT_EQ(defeats, 0);
        chrPassTick();
        effects.clear();
        effectAt.clear();
        effectScales.clear();
    }
    Chr* chr = loaded("E01A");
    chr->status.hp = 0;
    const ChrHandle handle(chr);
    int ticks = 0;
    while (!chr->removed() && ticks < 30) {
        chrPassTick();
        ++ticks;
        if (!chr->removed()) {
            EXPECT_EQ(defeats, 0);
        }
    }
    ASSERT_TRUE(chr->removed());
    EXPECT_EQ(defeats, 1);
    ASSERT_EQ(effects, std::vector<int>{21});
    EXPECT_EQ(effectAt[0].x, chr->frame.position.x);
    EXPECT_FLOAT_EQ(effectAt[0].y, chr->frame.position.y + 11.0f);
    EXPECT_EQ(effectAt[0].z, chr->frame.position.z);
    EXPECT_EQ(effectScales[0], 100.0f);
    EXPECT_EQ(chr->reaction.state, static_cast<uint32_t>(ChrReaction::Dying));
    chrPassTick();
    EXPECT_EQ(handle.get(), nullptr);
    EXPECT_TRUE(characterList().live.empty());
}

// The death tint starts when the count set from the death clip (its ticks less 10, at least 1; 36
// for E18) runs out, in the colours of the death's kind.
TEST_F(ChrTick, TheDeathTintStartsTenTicksBeforeTheDeathClipEnds) {
    const ActActionDesc longDeath = actAction(
        "DD01_E1", {cmd("Initial", {}, {cmd("AnmSet", ActOperandBytes().s4("M009"))}), frame(90, {cmd("End")})});
    for (const auto& [tag, frames] : {std::pair{"E02A", 30}, std::pair{"E18A", 60}})
        world.files(tag, actFile({longDeath, actAction("WAIT", {})}), {.clips = {{"M001", 10}, {"M009", frames}}});
    // The death clip as the model's first clip (index 0).
    world.files("E04A", actFile({longDeath, actAction("WAIT", {})}), {.clips = {{"M009", 30}, {"M001", 10}}});
    world.setParams({{.tag = "E01A", .hp = 40},
                     {.tag = "E02A", .hp = 30, .hitB = 30.0f},
                     {.tag = "E18A", .hp = 30, .hitB = 30.0f},
                     {.tag = "E04A", .hp = 30}});
    const struct {
        const char* tag;
        bool fade;
        int count;  // -1: the long clip's ticks less 10
    } rows[] = {{"E02A", false, -1}, {"E02A", true, -1}, {"E01A", false, 1}, {"E18A", false, 36}, {"E04A", false, -1}};
    for (const auto& row : rows) {
        Chr* chr = loaded(row.tag);
        int count = row.count;
        if (count < 0) {
            const auto clip = std::find_if(chr->model.clips.begin(), chr->model.clips.end(),
                                           [](const auto& c) { return c.name == "M009"; });
            ASSERT_NE(clip, chr->model.clips.end());
            count = static_cast<int>(clip->duration / static_cast<int64_t>(zimbrel::alchemy::kAnimClockTickNs)) - 10;
            ASSERT_GE(count, 10);
        }
        effects.clear();
        effectAt.clear();
        ASSERT_TRUE(chr->reaction.request(row.fade ? ChrReaction::DyingFade : ChrReaction::Dying, 0, 0));
        int startedAt = 0;
        for (int k = 1; k <= 45 && startedAt == 0; ++k) {
            chrPassTick();
            if (k == 1) {  // a fade death has no defeat effect; E18's stands at hit height / 1.5 + 1
                const float height = std::string(row.tag) == "E18A"   ? 21.0f
                                     : std::string(row.tag) == "E02A" ? 11.0f
                                                                      : 1.0f;
                ASSERT_EQ(effects, row.fade ? std::vector<int>{} : std::vector<int>{21}) << row.tag;
                if (!row.fade) EXPECT_FLOAT_EQ(effectAt[0].y, chr->frame.position.y + height) << row.tag;
            }
            if (k == 1 && row.fade) {  // the fade-in from black toward a red glow over 3 frames
                EXPECT_EQ(chr->model.tint.startColour, (ChrTint::Colour{0.0f, 0.0f, 0.0f, 0.0f}));
                EXPECT_EQ(chr->model.tint.targetColour, (ChrTint::Colour{1.0f, 0.15f, 0.05f, 0.0f}));
                EXPECT_EQ(chr->model.tint.frames, 3);
            }
            if (chr->model.tint.startColour[1] == 0.75f) startedAt = k;
        }
        // Tick 1 counts -3 to -2, tick 2 reaches -1 and takes the count, which then runs down.
        EXPECT_EQ(startedAt, 2 + count) << row.tag << row.fade;
        const ChrTint::Colour from =
            row.fade ? ChrTint::Colour{1.0f, 0.75f, 0.5f, 1.0f} : ChrTint::Colour{0.5f, 0.75f, 1.0f, 1.0f};
        EXPECT_EQ(chr->model.tint.startColour, from) << row.tag << row.fade;
        // Toward black over 10 frames in the death mode.
        EXPECT_EQ(chr->model.tint.targetColour, (ChrTint::Colour{0.0f, 0.0f, 0.0f, 1.0f})) << row.tag << row.fade;
        EXPECT_EQ(chr->model.tint.frames, 10) << row.tag << row.fade;
        EXPECT_EQ(chr->model.tint.mode, 16u) << row.tag << row.fade;
        // The count stays at 0; a fade-out death shrinks every tick from then on.
        const std::array<float, 3> scale = chr->scale;
        chrPassTick();
        EXPECT_EQ(chr->counter, 0) << row.tag << row.fade;
        EXPECT_FLOAT_EQ(chr->scale[0], row.fade ? scale[0] * 0.75f : scale[0]) << row.tag;
        EXPECT_FLOAT_EQ(chr->scale[1], row.fade ? scale[1] * 1.1f : scale[1]) << row.tag;
        EXPECT_FLOAT_EQ(chr->scale[2], row.fade ? scale[2] * 0.75f : scale[2]) << row.tag;
        chrPassTick();
        EXPECT_EQ(chr->counter, 0) << row.tag << row.fade;
        chr->flags |= Chr::kFlagRemoved;
    }
}

struct SeRecorder : SoundManager {
    uint32_t playSe(float volume, int32_t id) override {
        played.emplace_back(id, volume);
        return 0;
    }
    std::vector<std::pair<int32_t, float>> played;
};

// The start of dying by kind: the player's sound and its first-person dark tint, E23's blown-up
// death and its defeat effect at an eighth of the hit height, and an enemy without a PRMCHAR record.
TEST_F(ChrTick, TheStartOfDyingByKind) {
    world.setParams({{.tag = "C00A", .hp = 50}, {.tag = "E23A", .hp = 40, .hitB = 30.0f}});
    world.files("E23A", reactionActs("_E1"), kModel);
    world.files("E05A", reactionActs("_E1"), kModel);
    SeRecorder sound;
    soundSetManager(&sound);
    PlayerControl control;
    setPlayerControl(&control);
    const ChrTint::Colour dim{0.0001f, 0.0001f, 0.0001f, 0.0001f};
    const struct {
        const char* tag;
        bool firstPerson;
        uint8_t groupState;
        const char* played;
        std::vector<int> effects;
        float height;  // of the defeat effect above the feet
    } rows[] = {{"C00A", false, 0, "DD01_H1", {}, 0.0f},
                {"C00A", true, 0, "DD01_H1", {}, 0.0f},
                {"E23A", false, 1, "DD02_E1", {}, 0.0f},
                {"E23A", false, 0, "DD01_E1", {235}, 4.75f},
                {"E05A", false, 0, "DD01_E1", {21}, 1.0f}};
    for (const auto& row : rows) {
        Chr* chr = characterList().spawnNamed(row.tag, true);
        chr->status.hp = std::max<int32_t>(chr->status.hp, 1);  // a record-less enemy has no HP of its own
        chrPassTicks(2);
        ASSERT_EQ(chr->reaction.state, 0u) << row.tag;
        control.flags = row.firstPerson ? PlayerControl::kFirstPerson : 0u;
        chr->groupState = row.groupState;
        chr->deathPhase = 2;
        chr->wait = 1;
        chr->model.tint.reset();
        effects.clear();
        effectAt.clear();
        sound.played.clear();
        chrStartDeath(chr, false);
        EXPECT_STREQ(chr->runner.currentName(), row.played) << row.tag;
        EXPECT_EQ(chr->deathPhase, 0) << row.tag;
        EXPECT_EQ(chr->wait, 0) << row.tag;
        EXPECT_EQ(chr->deathVariant != 0, row.groupState != 0) << row.tag;
        EXPECT_EQ(chr->counter, -3) << row.tag;
        ASSERT_EQ(effects, row.effects) << row.tag;
        if (!effects.empty()) EXPECT_FLOAT_EQ(effectAt[0].y, chr->frame.position.y + row.height) << row.tag;
        const bool player = std::string(row.tag) == "C00A";
        using Played = std::vector<std::pair<int32_t, float>>;
        EXPECT_EQ(sound.played, (player ? Played{{70, 1.0f}} : Played{})) << row.tag;
        EXPECT_EQ(chr->model.tint.active, row.firstPerson) << row.tag;
        if (row.firstPerson) {
            EXPECT_EQ(chr->model.tint.mode, 0u);
            EXPECT_EQ(chr->model.tint.startColour, dim);
            EXPECT_EQ(chr->model.tint.targetColour, dim);
        }
        chr->flags |= Chr::kFlagRemoved;
        chrPassTick();
    }
    setPlayerControl(nullptr);
    soundSetManager(nullptr);
}

TEST_F(ChrTick, ThePlayerRevivesWithST05AndWaitsWithout) {
    Chr* player = loaded("C00A");
    characterList().player = player;
    SeRecorder sound;
    soundSetManager(&sound);
    player->status.wornItem = chrTagFromText("ST05");
    player->status.hp = 0;
    int ticks = 0;
    bool refilled = false;
    int deathClipTicks = 0;
    while ((player->reaction.state != 0 && ticks < 60) || ticks < 2) {
        chrPassTick();
        ++ticks;
        const std::string playing = player->runner.current != nullptr ? player->runner.currentName() : "";
        // The revival waits for the death clip's end, the refill for the revival clip's.
        if (playing == "DD01_H1") {
            deathClipTicks++;
            EXPECT_EQ(player->status.wornItem, chrTagFromText("ST05")) << ticks;
        }
        if (playing == "DD02_H1") EXPECT_EQ(player->status.hp, 0) << ticks;
        if (player->status.hp == 50 && !refilled) {
            refilled = true;
            // The revival ends its reaction at priority 1: an equal request is taken, a lower one is not.
            EXPECT_FALSE(player->reaction.request(ChrReaction::Flinch, 0, 0));
            EXPECT_TRUE(player->reaction.request(ChrReaction::Flinch, 0, 1));
        }
    }
    EXPECT_GT(deathClipTicks, 0);
    EXPECT_TRUE(refilled);
    EXPECT_EQ(player->status.wornItem, chrTagFromText("ST09"));
    EXPECT_EQ(player->status.hp, 50);
    EXPECT_EQ(sound.played, (std::vector<std::pair<int32_t, float>>{{70, 1.0f}, {71, 1.0f}}));
    soundSetManager(nullptr);
    const auto revive = std::find(effects.begin(), effects.end(), 104);
    ASSERT_NE(revive, effects.end());
    EXPECT_EQ(effectScales[static_cast<size_t>(revive - effects.begin())], 100.0f);
    // At the head: its bone's world point, above the feet.
    const zimbrel::alchemy::Vec3 head = chrJointWorldPoint(*player, chrJointIndex(*player, "Head"), 0, 0, 0);
    const zimbrel::alchemy::Vec3& at = effectAt[static_cast<size_t>(revive - effects.begin())];
    EXPECT_FLOAT_EQ(at.x, head.x);
    EXPECT_FLOAT_EQ(at.y, head.y);
    EXPECT_FLOAT_EQ(at.z, head.z);
    EXPECT_GT(at.y, player->frame.position.y);
    EXPECT_EQ(player->previousReaction, static_cast<uint32_t>(ChrReaction::Dying));
    EXPECT_FALSE(player->removed());

    player->status.hp = 0;
    chrPassTicks(30);
    EXPECT_EQ(player->wait, 1);
    EXPECT_EQ(player->reaction.state, static_cast<uint32_t>(ChrReaction::Dying));
    EXPECT_FALSE(player->removed());
    EXPECT_EQ(player->status.wornItem, chrTagFromText("ST09"));
}

TEST_F(ChrTick, ThrowReactionsPlayTheirActionAndEndWithIt) {
    Chr* player = loaded("C00A");
    characterList().player = player;
    EXPECT_FALSE(playerThrowReaction("TH01"));
    EXPECT_FALSE(playerThrowReaction(nullptr));
    characterList().player = nullptr;
    EXPECT_FALSE(playerThrowReaction("TH00"));  // no player: no throw
    EXPECT_EQ(player->reaction.requested, 0);
    characterList().player = player;
    // The first four characters name the throw.
    for (const auto& [code, state] :
         {std::pair{"TH00_00", ChrReaction::ThrowForward}, std::pair{"TH06_00", ChrReaction::PutDown},
          std::pair{"TH07x", ChrReaction::HandOver}}) {
        EXPECT_TRUE(playerThrowReaction(code));
        EXPECT_EQ(player->reaction.requested, state) << code;
    }
    EXPECT_TRUE(playerThrowReaction("TH00"));
    chrPassTick();
    EXPECT_EQ(player->reaction.state, static_cast<uint32_t>(ChrReaction::ThrowForward));
    EXPECT_STREQ(player->runner.currentName(), "TH00_00");
    EXPECT_EQ(player->throwPending, 1);
    chrPassTicks(8);
    EXPECT_EQ(player->reaction.state, 0u);
    EXPECT_EQ(player->throwPending, 0);
    // Both throws wait for their action's throw point, then throw once: the forward throw finishes
    // the bag's pending throw, the throw from the hand throws the held item.
    int released = 0;
    chrItemHooks().finishPendingThrow = [&released](Chr&, const zimbrel::alchemy::Vec3&) { ++released; };
    for (const auto& [state, finishes] :
         {std::pair{ChrReaction::ThrowForward, 1}, std::pair{ChrReaction::ThrowFromHand, 0}}) {
        released = 0;
        player->reaction.state = state;
        ASSERT_TRUE(player->runner.play("TH00_00"));
        player->throwPending = 1;
        player->runner.flags &= ~ActRunner::kThrowDue;
        chrStateStep(player);
        EXPECT_EQ(player->throwPending, 1) << state;
        EXPECT_EQ(released, 0) << state;
        player->runner.flags |= ActRunner::kThrowDue;
        chrStateStep(player);
        chrStateStep(player);
        EXPECT_EQ(player->throwPending, 0) << state;
        EXPECT_EQ(released, finishes) << state;
    }
    chrItemHooks().finishPendingThrow = nullptr;

    // Handing over, the player turns toward the target in the horizontal plane, 90 degrees a tick
    // at most: from +z toward a target behind to the left (135 degrees away), first to -x, then
    // onto it. Putting down turns nobody, nor does a hand-over without a target or to one that
    // stands right above the player.
    using zimbrel::alchemy::Vec3;
    std::optional<Vec3> target;
    chrItemHooks().handOverTarget = [&target](Vec3& at) {
        if (target) at = *target;
        return target.has_value();
    };
    const float half = std::sqrt(0.5f);
    const Vec3 behindLeft{-50.0f, 50.0f, -50.0f};  // from (50, 0, 50)
    const struct {
        ChrReaction::State state;
        std::optional<Vec3> target;
        Vec3 first, second;
    } turns[] = {{ChrReaction::HandOver, behindLeft, {-1, 0, 0}, {-half, 0, -half}},
                 {ChrReaction::PutDown, behindLeft, {0, 0, 1}, {0, 0, 1}},
                 {ChrReaction::HandOver, {}, {0, 0, 1}, {0, 0, 1}},
                 {ChrReaction::HandOver, Vec3{50.0f, 80.0f, 50.0f}, {0, 0, 1}, {0, 0, 1}}};
    for (const auto& row : turns) {
        player->frame.reset();
        player->frame.position = {50.0f, 0.0f, 50.0f};
        target = row.target;
        player->reaction.state = row.state;
        ASSERT_TRUE(player->runner.play("TH00_00"));
        for (const Vec3& facing : {row.first, row.second}) {
            chrStateStep(player);
            EXPECT_NEAR(player->frame.forward.x, facing.x, 1e-4f) << row.state << row.target.has_value();
            EXPECT_NEAR(player->frame.forward.y, facing.y, 1e-4f) << row.state << row.target.has_value();
            EXPECT_NEAR(player->frame.forward.z, facing.z, 1e-4f) << row.state << row.target.has_value();
        }
    }
    chrItemHooks().handOverTarget = nullptr;
}

TEST_F(ChrTick, ReactionAnimationNames) {
    Chr* enemy = characterList().spawnNamed("E01A", true);
    enemy->ai.flags = 6;
    EXPECT_EQ(chrReactionAnim(enemy, "DM01"), "DM01_E4");
    Chr* player = characterList().spawnNamed("C00", true);
    EXPECT_EQ(chrReactionAnim(player, "DD01"), "DD01_H1");
    chrRuntimeHooks().weaponType = [] { return 3; };
    EXPECT_EQ(chrReactionAnim(player, "DD01"), "DD01_G1");
}

TEST_F(ChrTick, StatusFloorsAndDamageFloors) {
    // The ground probe finds the floor faces under the body; their attribute texts are the codes.
    const auto code = [&](const char* text) {
        for (CollisionTriangle& t : floor->triangles) std::copy_n(text, 4, t.attr.begin());
    };
    Chr* chr = loaded("E01A");
    code("FAD0");
    chrPassTick();
    EXPECT_EQ(chr->status.statusBits, 4u);
    EXPECT_TRUE(chr->state & Chr::kStateOnStatusSurface);
    code("FDA0");
    effects.clear();
    chrPassTick();
    EXPECT_EQ(chr->status.hp, 39);                     // 40 x 0.02 / 10, at least 1
    EXPECT_EQ(effects, (std::vector<int>{212, 242}));  // the floor's effect, then element 4's hit feedback
    EXPECT_FALSE(chr->state & Chr::kStateOnStatusSurface);
    EXPECT_EQ(chr->reaction.requested, ChrReaction::Flinch);
    chrPassTick();  // the flinch it started holds further damage off
    EXPECT_EQ(chr->reaction.state, static_cast<uint32_t>(ChrReaction::Flinch));
    EXPECT_EQ(chr->status.hp, 39);
    EXPECT_TRUE(wdCodeAllowed("WD00") == GameFlags::instance().test(73));

    // A status face that is the only one under the body counts.
    code("AAA0");
    Chr* other = loaded("E01A");
    CollisionTriangle face;
    std::copy_n("FAE0", 4, face.attr.begin());
    other->body.floorCount = 1;
    other->body.floors[0] = &face;
    chrStatusSurface(*other);
    EXPECT_EQ(other->status.statusBits, 2u);

    // An enemy's damage floor takes a tenth of what it takes from others: 1050 x 0.02 / 10.
    Chr* strong = loaded("E01A");
    strong->status.maxHp = strong->status.hp = 1050;
    code("FDA0");
    chrPassTick();
    EXPECT_EQ(strong->status.hp, 1050 - 2);

    // Others take the whole 2 %: a player of 525 HP loses 10 (10.5 truncated).
    code("AAA0");
    Chr* walker = loaded("C00A");
    walker->status.maxHp = walker->status.hp = 525;
    code("FDA0");
    chrPassTick();
    EXPECT_EQ(walker->status.hp, 515);
    // A full guard bonus scales the damage by 0.75: 525 x 0.02 x 0.75 = 7.875, truncated 7.
    code("AAA0");
    Chr* guarded = loaded("C00A");
    guarded->status.maxHp = guarded->status.hp = 525;
    guarded->status.flagBonus[kGuardBonus] = 255;
    code("FDA0");
    chrPassTick();
    EXPECT_EQ(guarded->status.hp, 525 - 7);

    // A player or an enemy at 0 HP meets no surface.
    for (const char* tag : {"C00A", "E01A"}) {
        code("AAA0");
        Chr* dead = loaded(tag);
        dead->status.hp = 0;
        code("FAD0");
        chrPassTick();
        EXPECT_EQ(dead->status.statusBits, 0u) << tag;
        EXPECT_FALSE(dead->state & Chr::kStateOnStatusSurface) << tag;
    }
}

// A "WD" wall on floors where flag 73 is set: (floor level + a tenth of the maximum HP), raised by
// the weakness to element 1, pushes back along the wall's normal x 5 with DM02.
TEST_F(ChrTick, AWdWallHurtsByFloorLevelAndMaxHpAndPushesBack) {
    GameFlags::instance().set(73);
    gameRuntime().currentFloor = 108;
    Chr* chr = loaded("E01A");
    chr->status.resist = {0, 7, 7, 0, 0, 0};  // weak to element 1 only: bonus 0.7
    CollisionTriangle wall;
    std::copy_n("WD00", 4, wall.attr.begin());
    wall.normal = {0.48f, 0.6f, -0.64f};
    chr->body.wallCount = 1;
    chr->body.walls[0] = &wall;
    // Other walls do not hurt, flag 73 or not.
    for (const char* other : {"WA00", "AD00"}) {
        std::copy_n(other, 4, wall.attr.begin());
        chrDamagingSurface(*chr);
        EXPECT_EQ(chr->status.hp, 40) << other;
        EXPECT_EQ(chr->reaction.requested, 0) << other;
    }
    std::copy_n("WD00", 4, wall.attr.begin());
    effects.clear();
    chrDamagingSurface(*chr);
    EXPECT_EQ(effects, std::vector<int>{240});         // the hit feedback of element 1 without an attacker
    EXPECT_EQ(chr->status.hp, 40 - 20);                // (8 + 4) x 1.7 = 20.4
    EXPECT_FLOAT_EQ(chr->body.knockVelocity.x, 2.4f);  // the wall's normal x 5
    EXPECT_FLOAT_EQ(chr->body.knockVelocity.y, 3.0f);
    EXPECT_FLOAT_EQ(chr->body.knockVelocity.z, -3.2f);
    EXPECT_EQ(chr->reaction.requested, ChrReaction::KnockBack);
    EXPECT_EQ(chr->reaction.requestedPriority, 0);  // asked at priority 0: an equal request may replace it
    EXPECT_STREQ(chr->runner.currentName(), "DM02_E1");
    // At least 1: on floor 100 (level 0) a character of 5 HP takes (0 + 0.5) x 1.7, truncated 0, so 1.
    gameRuntime().currentFloor = 100;
    chr->status.maxHp = chr->status.hp = 5;
    chrDamagingSurface(*chr);
    EXPECT_EQ(chr->status.hp, 4);
    // Items lying in the world ask the same: a code beginning with "WD", while flag 73 is set.
    EXPECT_TRUE(wdCodeAllowed("WD00"));
    EXPECT_FALSE(wdCodeAllowed("WA00"));
    EXPECT_FALSE(wdCodeAllowed("AD00"));
    EXPECT_FALSE(wdCodeAllowed(nullptr));
    GameFlags::instance().clear(73);
}

TEST_F(ChrTick, StoryHits) {
    GameFlags& flags = GameFlags::instance();
    Chr* shot = characterList().spawnNamed("J030", true);
    for (const char* t : {"C05A", "C05B", "C05C", "C05D", "C05E", "C05F", "C05G", "C05H", "C05I", "C05J"}) {
        EXPECT_TRUE(chrHitAnswer(characterList().spawnNamed(t, true), shot, 0));
        EXPECT_FALSE(flags.test(812));
    }
    EXPECT_TRUE(flags.test(801));
    chrHitAnswer(characterList().spawnNamed("C05K", true), shot, 0);
    EXPECT_TRUE(flags.test(811));
    EXPECT_TRUE(flags.test(812));
    Chr* group4 = characterList().spawnNamed("C08A", true);
    EXPECT_FALSE(chrHitAnswer(group4, shot, 0));
    group4->groupState = 1;
    EXPECT_TRUE(chrHitAnswer(group4, shot, 0));
    EXPECT_FALSE(chrHitAnswer(characterList().spawnNamed("E01A", true), shot, 0));
    // Hitting C10A marks flag 222 and counts one into counter 2.
    const uint32_t before = GameCounters::instance().words[2];
    chrHitAnswer(characterList().spawnNamed("C10A", true), shot, 0);
    EXPECT_TRUE(flags.test(222));
    EXPECT_EQ(GameCounters::instance().words[2], before + 1);
    // The shot at C19A on its approach starts its leave routine; a request pending holds it back.
    Chr* c19 = characterList().spawnNamed("C19A", true);
    c19->reaction.state = ChrReaction::Approach;
    EXPECT_TRUE(chrHitAnswer(c19, shot, 0));
    EXPECT_EQ(c19->routine, 0);
    c19->reaction.requested = 0;
    EXPECT_TRUE(chrHitAnswer(c19, shot, 0));
    EXPECT_EQ(c19->routine, static_cast<int32_t>(ChrRoutine::Leaving));
    // A world object answers with its own touch answer, whatever its group; without one it answers no.
    Chr* thing = characterList().spawnNamed("C08A", true);
    thing->object = std::make_shared<ObjData>();
    thing->groupState = 1;
    auto& hit = chrKindOps(Chr::WorldObject).hit;
    const auto kept = hit;
    hit = nullptr;
    EXPECT_FALSE(chrHitAnswer(thing, shot, 1));
    hit = [](Chr&, Chr*, int32_t value) { return value; };
    EXPECT_TRUE(chrHitAnswer(thing, shot, 1));
    EXPECT_FALSE(chrHitAnswer(thing, shot, 0));
    hit = kept;
}

}  // namespace

namespace {

struct SoundCounter : zimbrel::game::SoundManager {
    uint32_t playSe3D(float volume, int32_t id, const float*) override {
        EXPECT_EQ(volume, 1.0f);
        sounds.push_back(id);
        return 0;
    }
    std::vector<int32_t> sounds;
};

// On floors whose floor information asks for it, the first touch of a wall sounds once.
TEST(ChrWallSound, FirstWallTouchSoundsOnlyWhereTheFloorAsks) {
    using namespace zimbrel::game;
    gameSessionReset();
    SoundCounter sound;
    soundSetManager(&sound);
    Chr chr;
    chrDamagingSurface(chr);
    EXPECT_TRUE(sound.sounds.empty());
    chr.state = 0;
    floorInfo().forcedOn = FloorInfo::kWallSound;
    chrDamagingSurface(chr);
    EXPECT_EQ(sound.sounds, std::vector<int32_t>{108});  // at the first touch
    chrDamagingSurface(chr);                             // still touching
    EXPECT_EQ(sound.sounds, std::vector<int32_t>{108});
    // A status floor sounds (54) at the first step onto it, not while the body stays on it.
    CollisionTriangle face;
    std::copy_n("FAD0", 4, face.attr.begin());
    chr.body.floorCount = 1;
    chr.body.floors[0] = &face;
    sound.sounds.clear();
    chrStatusSurface(chr);
    EXPECT_EQ(sound.sounds, std::vector<int32_t>{54});
    chrStatusSurface(chr);
    EXPECT_EQ(sound.sounds, std::vector<int32_t>{54});
    soundSetManager(nullptr);
    gameSessionReset();
}

}  // namespace
