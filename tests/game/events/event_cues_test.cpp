// Cue operations as a script plays them: texts from the header, unknown and
// unhandled opcodes, the wait word, the selector, movers, holds, the overlay,
// the letterbox, the moving light and effect slots.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "event_rig.h"
#include "game/events/event_bindings.h"
#include "game/events/scene_lights.h"
#include "game/shell/game_flags.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/text_boxes.h"

namespace zimbrel::game {
namespace {

using test_events::cue;
using test_events::cueScript;
using test_events::EventRig;
using test_events::tagOf;

const int32_t kPlayer = tagOf("C00A");
const int32_t kOther = tagOf("C01A");

// Plays the cues of frame 0 (and an end far later) for `ticks` ticks.
void play(EventRig& rig, std::vector<test::EvtCueDesc> cues, int ticks = 1) {
    rig.write(2, cueScript({{0, std::move(cues)}, {900, {cue(200)}}}));
    eventStart(2);
    rig.ticks(ticks);
}

// Cue 112 tints a character's model with the mode its kind names.
TEST(EventCues, TheTintCuesKindNamesTheTintMode) {
    // clang-format off
    const struct { int32_t kind; uint32_t mode; } rows[] = {
        {1, 17}, {2, 1}, {3, 16}, {4, 2}, {5, 3}, {6, 19}, {7, 2}, {8, 0}, {9, 16}, {10, 0},
    };
    // clang-format on
    for (const auto& row : rows) {
        EventRig rig;
        play(rig, {cue(112, {kPlayer, row.kind, 30, 10, 20, 30, 40, 5, 15, 25, 35}), cue(190, {708}), cue(999)});
        EXPECT_EQ(rig.player->model.tint.mode & 0xFFu, row.mode) << row.kind;
        // Colours are given in tenths.
        EXPECT_EQ(rig.player->model.tint.targetColour, (ChrTint::Colour{0.5f, 1.5f, 2.5f, 3.5f})) << row.kind;
        EXPECT_EQ(rig.player->model.tint.startColour, (ChrTint::Colour{1.0f, 2.0f, 3.0f, 4.0f})) << row.kind;
        EXPECT_TRUE(GameFlags::instance().test(708)) << "the cue goes on";
    }
}

// Cues 30 and 48 spawn a character at the script position; the cue goes on after them.
TEST(EventCues, SpawnCuesPlaceANewCharacterAndTheCueGoesOn) {
    for (const int32_t op : {30, 48}) {
        EventRig rig;
        play(rig, {cue(op, {kOther, 10, -20, 30}), cue(190, {705}), cue(999)});
        Chr* spawned = nullptr;
        for (Chr* chr : characterList().live)
            if (chr->tag == static_cast<uint32_t>(kOther)) spawned = chr;
        ASSERT_NE(spawned, nullptr) << op;
        EXPECT_EQ(spawned->frame.position.x, rig.state().roomOrigin.x + 10.0f) << op;
        EXPECT_EQ(spawned->frame.position.y, -20.0f) << op;
        EXPECT_EQ(spawned->frame.position.z, rig.state().roomOrigin.z + 30.0f) << op;
        EXPECT_EQ(spawned->previousPosition.z, spawned->frame.position.z) << op;
        EXPECT_TRUE(GameFlags::instance().test(705)) << op;
    }
}

// Cue 33 sets a character's animation speed (operand / 10); cue 105 hands a part
// animation the character cannot play to the fallback slot, when it is filled.
TEST(EventCues, AnimationSpeedAndThePartAnimationFallback) {
    EventRig rig;
    play(rig, {cue(33, {kPlayer, 25}), cue(190, {707}), cue(999)});
    EXPECT_EQ(rig.player->model.anim.baseSpeed, 2.5f);
    EXPECT_TRUE(GameFlags::instance().test(707));

    for (const bool filled : {false, true}) {
        EventRig again;
        std::string called;
        if (filled)
            eventBindings().partAnimFallback = [&](Chr&, const char* name, float start, float speed) {
                called = std::string(name) + " " + std::to_string(start) + " " + std::to_string(speed);
            };
        play(again, {cue(105, {kPlayer, tagOf("WAVE"), tagOf("_ARM"), 25, 5}), cue(190, {706}), cue(999)});
        EXPECT_EQ(called, filled ? "WAVE_ARM 0.500000 2.500000" : "") << filled;
        EXPECT_TRUE(GameFlags::instance().test(706)) << filled;
    }
}

// Cue 50 sets a mover's frames, velocity (/ 10) and acceleration (/ 1000).
TEST(EventCues, AMoveCueWithAcceleration) {
    EventRig rig;
    play(rig, {cue(50, {kPlayer, 12, 10, 20, -30, 1000, 2000, -3000}), cue(999)});
    const EventMover* mover = nullptr;
    for (const EventMover& m : rig.state().movers)
        if (m.character.get() == rig.player) mover = &m;
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover->moveFrames, 12);
    EXPECT_FLOAT_EQ(mover->velocity.z, -3.0f);
    EXPECT_FLOAT_EQ(mover->acceleration.x, 1.0f);
    EXPECT_FLOAT_EQ(mover->acceleration.z, -3.0f);
}

// Cues 45 and 46 set the projection; a 0 operand takes back the value saved at begin.
TEST(EventCues, ProjectionCuesAndTheirSavedValues) {
    EventRig rig;
    std::vector<std::pair<float, float>> projections;
    EventBindings& b = eventBindings();
    b.farPlane = [] { return 900.0f; };
    b.fieldOfView = [] { return 60.0f; };
    b.setProjection = [&](float far, float fov) { projections.emplace_back(far, fov); };
    play(rig, {cue(45, {0}), cue(45, {700}), cue(46, {0}), cue(46, {455}), cue(999)});
    const std::vector<std::pair<float, float>> expected = {{900, 55}, {700, 55}, {900, 60}, {900, 45.5f}};
    EXPECT_EQ(projections, expected);
}

TEST(EventCues, TextCuesPrintHeaderPiecesIntoCheckedBoxes) {
    EventRig rig;
    testing::internal::CaptureStderr();
    play(rig, {cue(27, {1, 2, 40, 300, 400, 60}), cue(27, {0, 12, 0, 0, 0, 0}), cue(27, {0, 1, 40, 300, 400, 60}),
               cue(999)});
    const std::string log = testing::internal::GetCapturedStderr();
    const TextBox& box = TextBoxes::instance().boxes[2];
    EXPECT_STREQ(box.text.data(), "Who goes there?");
    EXPECT_STREQ(TextBoxes::instance().boxes[1].text.data(), "Hello.");  // the header's first text
    EXPECT_EQ(box.x, 40.0f);
    EXPECT_EQ(box.colour, 0xBBBBBBu);
    EXPECT_NE(log.find("text box 12"), std::string::npos);
}

TEST(EventCues, UnknownAndUnhandledOpcodesAbandonTheCue) {
    struct Case {
        int32_t op;
        const char* line;
    };
    for (const Case& c : {Case{64, "event: unknown cue op 64"}, Case{118, "event: op 118 (unhandled in the original)"},
                          Case{5000, "event: unknown cue op 5000"}}) {
        EventRig rig;
        testing::internal::CaptureStderr();
        play(rig, {cue(c.op), cue(190, {703})});
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.line), std::string::npos) << c.op;
        EXPECT_FALSE(GameFlags::instance().test(703)) << c.op;
        EXPECT_EQ(rig.state().frame, 1) << c.op;  // the frame still advances
    }
}

TEST(EventCues, TheWaitWordHoldsThePerFrameWorkForItsFrame) {
    EventRig rig;
    play(rig, {cue(55), cue(63, {3, 10, 0, -5}), cue(999)});
    const std::array<float, 3> start = sceneLights().sets[1].position;
    EXPECT_EQ(rig.state().lightStepFrames, 3);  // not moved on the frame of the cue
    rig.ticks(5);
    EXPECT_EQ(sceneLights().sets[1].position[0], start[0] + 30.0f);
    EXPECT_EQ(sceneLights().sets[1].position[2], start[2] - 15.0f);
}

TEST(EventCues, TheSelectorPicksOneOfSeveralCharactersOfATag) {
    EventRig rig;
    Chr* first = rig.spawn("C01A", Chr::Npc);
    Chr* second = rig.spawn("C01A", Chr::Npc);
    play(rig,
         {cue(41, {1}), cue(51, {kOther, 20, 20, 20}), cue(189, {kOther, 0}), cue(34, {kOther, 5, 6, 7}), cue(999)});
    EXPECT_EQ(first->scale[0], 1.0f);
    EXPECT_EQ(second->scale[0], 2.0f);
    EXPECT_EQ(second->frame.position.x, 5.0f);  // 189 with k 0: the last one
    EXPECT_EQ(first->frame.position.x, 0.0f);
}

// 189 counts only what the tag operations can reach: an enemy the event hid is left out.
TEST(EventCues, TheSelectionCountLeavesOutHiddenEnemies) {
    EventRig rig;
    Chr* hidden = rig.spawn("EQ01", Chr::Enemy);
    Chr* shown = rig.spawn("EQ01", Chr::Enemy);
    hidden->state |= Chr::kStateHeldByEvent;
    const int32_t tag = tagOf("EQ01");
    play(rig, {cue(189, {tag, 0}), cue(51, {tag, 20, 20, 20}), cue(999)});
    EXPECT_EQ(shown->scale[0], 2.0f);
    EXPECT_EQ(hidden->scale[0], 1.0f);
}

TEST(EventCues, MoversWalkPeopleFlatAndObjectsThroughTheAir) {
    EventRig rig;
    Chr* object = rig.spawn("C01A", Chr::Item);
    play(rig, {cue(35, {kPlayer, 1, 10, 50, 0}), cue(35, {kOther, 2, 0, 50, 0})}, 3);
    EXPECT_EQ(rig.player->frame.position.x, 1.0f);
    EXPECT_EQ(rig.player->frame.position.y, 0.0f);
    EXPECT_EQ(object->frame.position.y, 10.0f);
    for (const EventMover& m : rig.state().movers) EXPECT_EQ(m.character.id(), 0);  // all free again
}

// Cues 100, 37 and 101 turn a character about its right, up and forward axis by
// their degrees for as many frames as they give: here twice 45, a quarter turn.
TEST(EventCues, TurnCuesTurnAboutEachAxisForTheirFrames) {
    const auto dot = [](const alchemy::Vec3& a, const alchemy::Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    for (const int32_t op : {100, 37, 101}) {
        EventRig rig;
        const OrientFrame start = rig.player->frame;
        // A still move of five frames keeps the mover busy after the turn.
        play(rig, {cue(op, {kPlayer, 2, 45}), cue(35, {kPlayer, 5, 0, 0, 0})}, 4);
        const OrientFrame& now = rig.player->frame;
        const alchemy::Vec3& kept = op == 100 ? start.right : op == 37 ? start.up : start.forward;
        const alchemy::Vec3& keptNow = op == 100 ? now.right : op == 37 ? now.up : now.forward;
        const alchemy::Vec3& turned = op == 101 ? start.up : start.forward;
        const alchemy::Vec3& turnedNow = op == 101 ? now.up : now.forward;
        EXPECT_NEAR(dot(keptNow, kept), 1.0f, 1e-4f) << op;
        EXPECT_NEAR(dot(turnedNow, turned), 0.0f, 1e-4f) << op;
    }
}

TEST(EventCues, AHoldWithAMoveCarriesThePinnedPositionVerticallyToo) {
    EventRig rig;
    play(rig, {cue(38, {kPlayer, 5, 40}), cue(35, {kPlayer, 2, 10, 10, 0})}, 1);
    EXPECT_EQ(rig.player->overrideActive, 1);
    EXPECT_EQ(rig.player->overridePosition.y, 41.0f);
    EXPECT_EQ(rig.player->overridePosition.x, 1.0f);
    EXPECT_EQ(rig.player->frame.position.x, 0.0f);  // the character itself stays
}

TEST(EventCues, AMoverEndsWhenItsCharacterIsDestroyed) {
    EventRig rig;
    Chr* walker = rig.spawn("C01A", Chr::Npc);
    play(rig, {cue(35, {kOther, 50, 10, 0, 0})}, 2);
    walker->flags |= Chr::kFlagRemoved;
    characterList().purge();
    rig.ticks(1);
    for (const EventMover& m : rig.state().movers) EXPECT_EQ(m.character.id(), 0);
}

TEST(EventCues, TheOverlayFadesByWholeStepsAndGoesBelowZero) {
    struct Case {
        int32_t frames;
        uint32_t colour;
        int ticks;
        int64_t alpha;  // -1: freed
    };
    // clang-format off
    const Case cases[] = {
        {64,  0x00102030u, 1,   2},
        {64,  0x00102030u, 80,  128},
        {200, 0x40000000u, 10,  0x40},   // d = 0
        {64,  0x90000000u, 10,  0x90},   // above 128: never changes
    };
    // clang-format on
    for (const Case& c : cases) {
        EventRig rig;
        play(rig, {cue(40, {c.frames, static_cast<int32_t>(c.colour)})}, c.ticks);
        ASSERT_NE(rig.state().overlay, nullptr) << c.frames;
        EXPECT_EQ(rig.state().overlay->colour >> 24, c.alpha) << c.frames << " " << c.ticks;
        EXPECT_EQ(rig.state().overlay->colour & 0xFFFFFFu, c.colour & 0xFFFFFFu);
    }
    EventRig rig;
    rig.write(2, cueScript({{0, {cue(40, {1, static_cast<int32_t>(0x80000000u)}), cue(999)}},
                            {1, {cue(39, {32}), cue(999)}},
                            {900, {cue(200)}}}));
    eventStart(2);
    rig.ticks(3);
    EXPECT_EQ(rig.state().overlay->colour >> 24, 124u);
    rig.ticks(30);
    EXPECT_EQ(rig.state().overlay->colour >> 24, 4u);
    rig.ticks(1);
    EXPECT_EQ(rig.state().overlay->colour >> 24, 0u);
    rig.ticks(1);
    EXPECT_EQ(rig.state().overlay, nullptr);

    // The lowest int32 as the step count negates to itself: 128 / it is 0, nothing fades.
    EventRig lowest;
    lowest.write(2, cueScript({{0, {cue(40, {1, 0x40000000}), cue(999)}},
                               {1, {cue(39, {std::numeric_limits<int32_t>::min()}), cue(999)}},
                               {900, {cue(200)}}}));
    eventStart(2);
    lowest.ticks(10);
    ASSERT_NE(lowest.state().overlay, nullptr);
    EXPECT_EQ(lowest.state().overlay->colour >> 24, 0x40u);
    EXPECT_EQ(lowest.state().overlaySteps, std::numeric_limits<int32_t>::min());
}

TEST(EventCues, TheLetterboxSlidesInOverThirtyOneFramesAndOutAtTheEnd) {
    EventRig rig;
    rig.write(2, cueScript({{0, {cue(198), cue(999)}}, {10, {cue(199), cue(999)}}, {60, {cue(200)}}}));
    eventStart(2);
    rig.ticks(1);
    ASSERT_NE(rig.state().letterboxTop, nullptr);
    const float top = rig.state().letterboxTop->cy;
    const float bottom = rig.state().letterboxBottom->cy;
    rig.ticks(30);  // frame 10's close arrives while still opening: ignored
    EXPECT_EQ(rig.state().letterboxState, 1);
    rig.ticks(1);
    EXPECT_EQ(rig.state().letterboxState, 2);
    EXPECT_NEAR(rig.state().letterboxTop->cy - top, 49.6f, 1e-3f);
    EXPECT_NEAR(bottom - rig.state().letterboxBottom->cy, 66.1333f, 1e-2f);
    rig.ticks(29);  // the end closes them
    EXPECT_FALSE(eventIsRunning());
    EXPECT_EQ(rig.state().letterboxState, 3);
    rig.ticks(31);
    EXPECT_EQ(rig.state().letterboxTop, nullptr);
    EXPECT_EQ(rig.state().letterboxState, 0);
}

TEST(EventCues, EffectSlotsSpawnMoveAndDie) {
    EventRig rig;
    std::vector<std::array<float, 3>> moves;
    int killed = 0;
    EventBindings& b = eventBindings();
    b.spawnEffect = [](float, int effect, const float*, const float*, const float*) { return effect + 100; };
    b.setEffectPosition = [&](int, const float* p) { moves.push_back({p[0], p[1], p[2]}); };
    b.effectAlive = [](int) { return true; };
    b.killEffect = [&](int) { ++killed; };
    rig.write(2, cueScript({{0, {cue(90, {17, 5, 0, 0, 0}), cue(90, {1, 6, 50, 0, 0}), cue(91, {1, 2, 10, 0, 0})}},
                            {4, {cue(97, {1}), cue(999)}},
                            {900, {cue(200)}}}));
    eventStart(2);
    rig.ticks(5);
    EXPECT_EQ(rig.state().effects[1].handle, 0);  // slot 17 & 15 = 1, killed by 97
    EXPECT_EQ(killed, 1);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[1][0], 52.0f);  // the second spawn only moved the stored position
}

TEST(EventCues, AMissingAnimationIsLoggedPerCharacter) {
    EventRig rig;
    rig.player->model.clips.emplace_back();
    rig.player->model.clips.back().name = "WAVE";
    testing::internal::CaptureStderr();
    play(rig, {cue(32, {kPlayer, tagOf("WAVE"), 0, 10, 0}), cue(32, {kPlayer, tagOf("BOW\0"), 0, 10, 0}), cue(999)});
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("has no animation WAVE"), std::string::npos);
    EXPECT_EQ(rig.player->model.anim.requestedClip, 0);
    EXPECT_NE(log.find("event: C00A has no animation BOW"), std::string::npos);
}

}  // namespace
}  // namespace zimbrel::game
