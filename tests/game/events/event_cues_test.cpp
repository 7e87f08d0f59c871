// Cue operations as a script plays them: texts from the header, unknown and
// unhandled opcodes, the wait word, the selector, movers, holds, the overlay,
// the letterbox, the moving light and effect slots.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "audio/sound_manager.h"
#include "event_rig.h"
#include "game/events/event_bindings.h"
#include "game/events/scene_lights.h"
#include "game/items/item_world_tables.h"
#include "game/items/items.h"
#include "game/shell/game_flags.h"
#include "game/shell/text_language.h"
#include "game/ui2d/message_window.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/text_boxes.h"
#include "game/ui2d/text_printer.h"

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

// Appends one call as its words and a closing ';'.
template <typename... T>
void addCall(std::string& calls, const T&... v) {
    std::ostringstream out;
    ((out << v << ' '), ...);
    std::string call = out.str();
    call.back() = ';';
    calls += call;
}

// The sound requests the cues make, in order.
class SoundCalls : public SoundManager {
public:
    explicit SoundCalls(std::string& calls) : calls_(calls) { soundSetManager(this); }
    ~SoundCalls() override { soundSetManager(nullptr); }
    SoundCalls(const SoundCalls&) = delete;
    SoundCalls& operator=(const SoundCalls&) = delete;
    uint32_t playSe(float volume, int32_t id) override {
        addCall(calls_, "se", volume, id);
        return 0;
    }
    void playBgm(int32_t id, int32_t fade, int32_t loop) override { addCall(calls_, "bgm", id, fade, loop); }
    void stopBgm(int32_t fade) override { addCall(calls_, "stopBgm", fade); }
    void fadeBgmLevel(float level, int32_t fade) override { addCall(calls_, "bgmLevel", level, fade); }
    void playVoice(float volume, int32_t id) override { addCall(calls_, "playVoice", volume, id); }

private:
    std::string& calls_;
};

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
    // Walking three frames: the velocity grows after each step (x 1 + 2 + 3, z -3 - 6 - 9).
    EventRig walking;
    play(walking, {cue(50, {kPlayer, 12, 10, 20, -30, 1000, 2000, -3000})}, 3);
    EXPECT_FLOAT_EQ(walking.player->frame.position.x, 6.0f);
    EXPECT_FLOAT_EQ(walking.player->frame.position.z, -18.0f);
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
    gameMessageWindow().enabled = 0;
    testing::internal::CaptureStderr();
    play(rig,
         {cue(27, {1, 2, 40, 300, 400, 60}), cue(27, {0, 12, 0, 0, 0, 0}), cue(27, {0, 10, 0, 0, 0, 0}),
          cue(27, {1, 0, 40, 300, 400, 60}), cue(27, {0, 1, 40, 300, 400, 60}), cue(110, {2, 3}), cue(111, {2, 50, 0}),
          cue(111, {1, 25, 7}), cue(110, {10, 3}), cue(111, {-1, 50, 0}), cue(110, {0, 4}), cue(190, {711}), cue(999)});
    const std::string log = testing::internal::GetCapturedStderr();
    const TextBox& box = TextBoxes::instance().boxes[2];
    EXPECT_STREQ(box.text.data(), "Who goes there?");
    EXPECT_STREQ(TextBoxes::instance().boxes[1].text.data(), "Hello.");  // the header's first text
    EXPECT_EQ(box.x, 40.0f);
    EXPECT_EQ(box.colour, 0xBBBBBBu);
    EXPECT_FLOAT_EQ(box.scale, 1.16f);
    EXPECT_FLOAT_EQ(box.sizeY, 1.22f);
    EXPECT_NE(log.find("text box 12"), std::string::npos);
    EXPECT_NE(log.find("op 27 names text box 10"), std::string::npos);  // ten boxes: 0 to 9
    EXPECT_NE(log.find("op 110 names text box 10"), std::string::npos);
    EXPECT_NE(log.find("op 111 names text box -1"), std::string::npos);
    // 110 sets the characters revealed per frame; 111 with which 0 the alpha step, else the alpha.
    EXPECT_EQ(box.revealStep, 3);
    EXPECT_FLOAT_EQ(box.alphaStep, 0.5f);
    EXPECT_FLOAT_EQ(TextBoxes::instance().boxes[1].alpha, 0.25f);
    EXPECT_EQ(TextBoxes::instance().boxes[0].revealStep, 4);  // box 0 is a box
    EXPECT_STREQ(TextBoxes::instance().boxes[0].text.data(), "Who goes there?");
    EXPECT_EQ(gameMessageWindow().enabled, 1);  // a text cue switches the message window on
    EXPECT_TRUE(GameFlags::instance().test(711));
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

    // One character of the tag: 189 selects 0 whatever k is, so a later tag
    // operation reaches only the first of two others.
    EventRig lone;
    lone.spawn("C01A", Chr::Npc);
    Chr* firstEnemy = lone.spawn("EQ01", Chr::Enemy);
    Chr* secondEnemy = lone.spawn("EQ01", Chr::Enemy);
    play(lone, {cue(189, {kOther, 1}), cue(51, {tagOf("EQ01"), 20, 20, 20}), cue(999)});
    EXPECT_EQ(firstEnemy->scale[0], 2.0f);
    EXPECT_EQ(secondEnemy->scale[0], 1.0f);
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
    play(rig, {cue(35, {kPlayer, 1, 10, 50, -30}), cue(35, {kOther, 2, 0, 50, 0})}, 3);
    EXPECT_EQ(rig.player->frame.position.x, 1.0f);
    EXPECT_EQ(rig.player->frame.position.y, 0.0f);
    EXPECT_EQ(rig.player->frame.position.z, -3.0f);
    EXPECT_EQ(object->frame.position.y, 10.0f);
    for (const EventMover& m : rig.state().movers) EXPECT_EQ(m.character.id(), 0);  // all free again
}

// Cues 100, 37 and 101 turn a character about its right, up and forward axis by
// their degrees for as many frames as they give: here twice 45, a quarter turn.
// An object carrying an item, turned 30 degrees for one frame alone, hands its
// axes to the item.
TEST(EventCues, TurnCuesTurnAboutEachAxisForTheirFrames) {
    const auto dot = [](const alchemy::Vec3& a, const alchemy::Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    for (const int32_t op : {100, 37, 101}) {
        ItemInstance item;
        EventRig rig;
        Chr* carrier = rig.spawn("C01A", Chr::Item);
        carrier->itemLink = &item;
        const OrientFrame start = rig.player->frame;
        // A still move of five frames keeps the mover busy after the turn.
        play(rig,
             {cue(op, {kPlayer, 2, 45}), cue(35, {kPlayer, 5, 0, 0, 0}), cue(op, {kOther, 1, 30}), cue(190, {710})}, 4);
        EXPECT_TRUE(GameFlags::instance().test(710)) << op;
        const OrientFrame& now = rig.player->frame;
        const alchemy::Vec3& kept = op == 100 ? start.right : op == 37 ? start.up : start.forward;
        const alchemy::Vec3& keptNow = op == 100 ? now.right : op == 37 ? now.up : now.forward;
        const alchemy::Vec3& turned = op == 101 ? start.up : start.forward;
        const alchemy::Vec3& turnedNow = op == 101 ? now.up : now.forward;
        EXPECT_NEAR(dot(keptNow, kept), 1.0f, 1e-4f) << op;
        EXPECT_NEAR(dot(turnedNow, turned), 0.0f, 1e-4f) << op;
        const alchemy::Vec3& carrierTurned = op == 101 ? carrier->frame.up : carrier->frame.forward;
        EXPECT_NEAR(dot(carrierTurned, turned), std::cos(30.0f * 3.1415927f / 180.0f), 1e-4f) << op;
        EXPECT_NEAR(dot(item.right, carrier->frame.right), 1.0f, 1e-5f) << op;
        EXPECT_NEAR(dot(item.up, carrier->frame.up), 1.0f, 1e-5f) << op;
        EXPECT_NEAR(dot(item.forward, carrier->frame.forward), 1.0f, 1e-5f) << op;
    }
}

// Cue 52 lets an object's carried item fall where it is; cue 53 leaves it. Both
// mark the item identified.
TEST(EventCues, AReleaseCueLetsTheCarriedItemFallOnlyFor52) {
    for (const int32_t op : {52, 53}) {
        ItemInstance item;
        EventRig rig;
        Chr* carrier = rig.spawn("C01A", Chr::Item);
        carrier->itemLink = &item;
        play(rig, {cue(op, {kOther}), cue(190, {711})});
        EXPECT_TRUE(GameFlags::instance().test(711)) << op;
        EXPECT_TRUE(item.identified()) << op;
        EXPECT_EQ(item.nextWorldState, op == 52 ? static_cast<int32_t>(ItemWorldState::Falling) : 0) << op;
        EXPECT_EQ(item.inWorld != 0, op == 52) << op;
    }
}

TEST(EventCues, AHoldWithAMoveCarriesThePinnedPositionVerticallyToo) {
    EventRig rig;
    play(rig, {cue(38, {kPlayer, 5, 40}), cue(35, {kPlayer, 2, 10, 10, 0})}, 1);
    EXPECT_EQ(rig.player->overrideActive, 1);
    EXPECT_EQ(rig.player->overridePosition.y, 41.0f);
    EXPECT_EQ(rig.player->overridePosition.x, 1.0f);
    EXPECT_EQ(rig.player->frame.position.x, 0.0f);  // the character itself stays
    // A placement moves the pinned position along, and only its own character's.
    EventRig placed;
    placed.spawn("C01A", Chr::Npc);
    play(placed, {cue(38, {kOther, 5, 40}), cue(38, {kPlayer, 5, 40}), cue(34, {kPlayer, 7, 8, 9}), cue(999)});
    EXPECT_EQ(placed.state().movers[0].heldPosition.y, 40.0f);  // the other's hold, taken first
    const EventMover* mover = nullptr;
    for (const EventMover& m : placed.state().movers)
        if (m.character.get() == placed.player) mover = &m;
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover->heldPosition.x, 7.0f);
    EXPECT_EQ(mover->heldPosition.y, 8.0f);
    EXPECT_EQ(mover->heldPosition.z, 9.0f);
}

// A hold of one frame pins its character in that frame, alone or carried by a move;
// a mover that only turns pins nothing, nor does a hold of a character whose model
// is not loaded.
TEST(EventCues, AHoldOfOneFramePinsInThatFrame) {
    EventRig still;
    play(still, {cue(38, {kPlayer, 1, 40})}, 1);
    EXPECT_EQ(still.player->overrideActive, 1);
    EXPECT_EQ(still.player->overridePosition.y, 40.0f);
    EventRig carried;
    play(carried, {cue(38, {kPlayer, 1, 40}), cue(35, {kPlayer, 2, 10, 10, 0})}, 1);
    EXPECT_EQ(carried.player->overridePosition.x, 1.0f);
    EXPECT_EQ(carried.player->frame.position.x, 0.0f);
    EventRig turning;
    play(turning, {cue(100, {kPlayer, 2, 45})}, 1);
    EXPECT_EQ(turning.player->overrideActive, 0);
    // An object whose model is not loaded is not pinned, and the item it carries stays where it lies.
    ItemInstance item;
    item.position = {1, 2, 3};
    EventRig unloaded;
    Chr* object = unloaded.spawn("C01A", Chr::Item);
    object->model.flags &= ~ChrModel::kFlagAnimated;
    object->frame.position = {5, 0, 0};
    object->itemLink = &item;
    play(unloaded, {cue(38, {kOther, 1, 40})}, 1);
    EXPECT_EQ(object->overrideActive, 0);
    EXPECT_EQ(item.position.x, 1.0f);
    EXPECT_EQ(item.position.y, 2.0f);
    EXPECT_EQ(item.position.z, 3.0f);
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

TEST(EventCues, ARemovalCueReleasesOnlyTheRemovedCharactersMover) {
    EventRig rig;
    Chr* walker = rig.spawn("C01A", Chr::Npc);
    play(rig, {cue(35, {kOther, 50, 10, 0, 0}), cue(35, {kPlayer, 50, 10, 0, 0}), cue(31, {kOther, 0}), cue(999)});
    EXPECT_TRUE(walker->removed());
    int tiedToPlayer = 0;
    for (const EventMover& m : rig.state().movers) {
        EXPECT_NE(m.character.get(), walker);
        if (m.character.get() == rig.player) ++tiedToPlayer;
    }
    EXPECT_EQ(tiedToPlayer, 1);
}

// Cue 47 asks for a crossfade of its frames at level 10, and the cue goes on.
TEST(EventCues, ACrossfadeCueAsksForItsFrames) {
    EventRig rig;
    play(rig, {cue(47, {12, 3}), cue(190, {708}), cue(999)});
    EXPECT_EQ(rig.state().crossfadeRequestFrames, 12);
    EXPECT_EQ(rig.state().crossfadeValue, 10.0f);
    EXPECT_TRUE(GameFlags::instance().test(708));
}

// A header piece keeps at most 263 characters; the last byte of the 2048 is read
// as a piece of its own after a ';' in the byte before it.
TEST(EventCues, HeaderPiecesKeepAtMost263CharactersAndReachTheLastByte) {
    EventRig rig;
    test::EvtDesc desc = cueScript({{0, {cue(27, {1, 2, 40, 300, 400, 60}), cue(999)}}, {900, {cue(200)}}});
    desc.texts = {"Hello.", std::string(300, 'a')};
    rig.write(2, desc);
    eventStart(2);
    rig.ticks(1);
    EXPECT_EQ(std::string(TextBoxes::instance().boxes[2].text.data()), std::string(263, 'a'));

    EventRig last;
    desc = cueScript({{0, {cue(27, {2, 3, 40, 300, 400, 60}), cue(999)}}, {900, {cue(200)}}});
    desc.texts = {"Hello.", std::string(2039, 'b'), "z"};  // ';' in byte 2046, "z" in byte 2047
    last.write(2, desc);
    eventStart(2);
    last.ticks(1);
    EXPECT_STREQ(TextBoxes::instance().boxes[3].text.data(), "z");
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

// Cue 199 closes the bars once they are shown: the top bar goes back up and the
// bottom bar down, 31 frames, and both are freed. Both bars stand 522 wide from x -5,
// at depth 3.
TEST(EventCues, TheLetterboxClosesByItsCueOnceShown) {
    EventRig rig;
    rig.write(2, cueScript({{0, {cue(198), cue(999)}}, {40, {cue(199), cue(999)}}, {200, {cue(200)}}}));
    eventStart(2);
    rig.ticks(1);
    ASSERT_NE(rig.state().letterboxBottom, nullptr);
    EXPECT_FLOAT_EQ(rig.state().letterboxTop->cx, 256.0f);
    EXPECT_FLOAT_EQ(rig.state().letterboxBottom->cx, 256.0f);
    EXPECT_EQ(rig.state().letterboxTop->hh, 29.0f);     // 58 high
    EXPECT_EQ(rig.state().letterboxBottom->hh, 37.0f);  // 74 high
    EXPECT_EQ(rig.state().letterboxTop->depth, 3.0f);
    EXPECT_EQ(rig.state().letterboxBottom->depth, 3.0f);
    EXPECT_EQ(rig.state().letterboxTop->layer, 0);  // ordinary: the bars write depth
    EXPECT_EQ(rig.state().letterboxBottom->layer, 0);
    rig.ticks(35);
    ASSERT_EQ(rig.state().letterboxState, 2);
    const float top = rig.state().letterboxTop->cy;
    const float bottom = rig.state().letterboxBottom->cy;
    EXPECT_NEAR(top, -53.0f + 29.0f + 31 * 1.6f, 1e-3f);  // made at y -53 and y 443
    EXPECT_NEAR(bottom, 443.0f + 37.0f - 31 * 2.1333334f, 1e-3f);
    rig.ticks(6);
    ASSERT_EQ(rig.state().letterboxState, 3);
    EXPECT_LT(rig.state().letterboxTop->cy, top);
    EXPECT_GT(rig.state().letterboxBottom->cy, bottom);
    rig.ticks(31);
    EXPECT_EQ(rig.state().letterboxTop, nullptr);
    EXPECT_EQ(rig.state().letterboxState, 0);
    EXPECT_TRUE(eventIsRunning());
}

// The end closes bars that are still sliding in (30 frames on from the end), and
// leaves bars already closing as they run (31 frames on from their cue).
TEST(EventCues, TheEndClosesOpeningBarsAndLetsClosingBarsFinish) {
    struct Row {
        int32_t closeFrame;  // -1: no closing cue
        int32_t endFrame;
        int freedAt;  // the update that frees the bars
    };
    for (const Row& row : {Row{40, 45, 72}, Row{-1, 10, 42}}) {
        EventRig rig;
        std::vector<std::pair<int32_t, std::vector<test::EvtCueDesc>>> blocks{{0, {cue(198), cue(999)}}};
        if (row.closeFrame >= 0) blocks.push_back({row.closeFrame, {cue(199), cue(999)}});
        blocks.push_back({row.endFrame, {cue(200)}});
        rig.write(2, cueScript(blocks));
        eventStart(2);
        rig.ticks(row.endFrame + 1);
        ASSERT_FALSE(eventIsRunning()) << row.endFrame;
        EXPECT_EQ(rig.state().letterboxState, 3) << row.endFrame;
        rig.ticks(row.freedAt - row.endFrame - 2);
        EXPECT_NE(rig.state().letterboxTop, nullptr) << row.endFrame;
        rig.ticks(1);
        EXPECT_EQ(rig.state().letterboxTop, nullptr) << row.endFrame;
        EXPECT_EQ(rig.state().letterboxState, 0) << row.endFrame;
    }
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
    rig.player->model.anim.blender.init(&rig.player->model.clips, nullptr);
    testing::internal::CaptureStderr();
    play(rig, {cue(32, {kPlayer, tagOf("WAVE"), 0, 10, 0}), cue(32, {kPlayer, tagOf("BOW\0"), 0, 10, 0}), cue(999)});
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("has no animation WAVE"), std::string::npos);
    EXPECT_EQ(rig.player->model.anim.requestedClip, 0);
    const alchemy::AnimTrack* track = rig.player->model.anim.currentTrack();
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->startOffset, 0);  // the clip starts at its frame 0
    EXPECT_NE(log.find("event: C00A has no animation BOW"), std::string::npos);
}

// Cues that reach a binding call it with their operands scaled as the script
// gives them, only on a live effect slot where they steer one, and the cue goes
// on after each.
TEST(EventCues, BindingCuesCallTheirSlotsWithScaledOperands) {
    struct Row {
        std::vector<test::EvtCueDesc> cues;
        std::string calls;
    };
    const char* const spawned = "spawn 0 5 0 0 0 rot 0 0 0 scale 100 100 100;";
    const std::string steered =
        std::string(spawned) + "loop 105 4 -1 -1;rotate 105 1.5 -2.5 36;speed 105 7;flag 105 1;flag 105 0;";
    const std::string scaled = std::string(spawned) + "scale 105 3 4 5 1;";
    const Row rows[] = {
        {{cue(29, {7, 1, 2, 3})}, "spawn 0 7 1 2 3 rot 0 0 0 scale 100 100 100;"},
        {{cue(44, {0, 0})}, "fog 120 3400;"},  // both 0: the range saved at begin
        {{cue(44, {50, 0})}, "fog 50 0;"},
        {{cue(44, {0, 900})}, "fog 0 900;"},
        {{cue(75, {30, 50, 9})}, "overlay 0.5 30;"},
        {{cue(76, {12})}, "overlayOff 12;"},
        {{cue(80, {20, 150, 75})}, "bloom 1.5 0.75 20;"},
        {{cue(81, {8})}, "bloomOff 8;"},
        {{cue(85, {16, 250, 9})}, "dof 2.5 16;"},
        {{cue(86, {6})}, "dofOff 6;"},
        {{cue(87)}, "shadow 1;"},
        {{cue(88)}, "shadow 0;"},
        {{cue(90, {18, 5, 0, 0, 0}), cue(92, {2, 3, 4, 5})}, scaled},  // slot 18 is slot 2
        {{cue(90, {2, 5, 0, 0, 0}), cue(93, {2, 4}), cue(94, {2, 150, -250, 3600}), cue(95, {2, 7}), cue(96, {2, 5}),
          cue(96, {2, 0})},
         steered},
        {{cue(90, {2, 5, 0, 0, 0}), cue(91, {2, 3, 10, 0, 0}), cue(98, {2, 4, 10, 0, 0, 1000, 0, 0})}, spawned},
        {{cue(91, {2, 3, 10, 0, 0}), cue(92, {2, 3, 4, 5}), cue(93, {2, 4}), cue(94, {2, 1, 1, 1}), cue(95, {2, 7}),
          cue(96, {2, 1})},
         ""},  // nothing live in slot 2
        {{cue(90, {2, 5, 0, 0, 0}), cue(97, {2}), cue(92, {2, 3, 4, 5})},
         std::string(spawned) + "alive 105;"},  // not alive: no kill, yet the slot is freed
        {{cue(121, {40, 1, 2, 3}), cue(124, {41, 4, 5, 6})}, "sound 1 40 1 2 3;sound 1 41 4 5 6;"},
        {{cue(140, {6}), cue(125, {9})}, "find 9;stopSe 1009 6;"},
        {{cue(126, {9})}, "find 9;seHook 1009;"},
        {{cue(137, {3}), cue(138, {4}), cue(139, {1}), cue(139, {0})}, "hookA 3;hookB 4;hold 1;hold 0;"},
        {{cue(132, {21, 1, 2}), cue(133, {22, 1, 2, 3})}, "voice 1 21;voice 1 22;"},
        {{cue(192, {5, 0x1FF, 7})}, "hook 0 255 7;hook 1 5 7;"},
        {{cue(142, {5})}, ""},
        {{cue(150, {kPlayer, tagOf("WALK"), 0})}, ""},  // no actions loaded: nothing
        {{cue(28, {-1}), cue(39, {0}), cue(31, {kOther, 0}), cue(34, {kPlayer, 1, 2, 3}), cue(36, {kPlayer})}, ""},
        {{cue(52, {kPlayer}), cue(53, {kPlayer}), cue(113, {kPlayer}), cue(42, {2}), cue(43)}, ""},
        {{cue(120, {14, 5, 9}), cue(123, {15, 12, 9})}, "se 0.5 14;se 1.2 15;"},
        {{cue(128, {33}), cue(130, {7, 20}), cue(129), cue(141, {12})},
         "bgm 33 0 1;bgmLevel 0.7 20;stopBgm 8;stopBgm 12;"},
    };
    for (const Row& row : rows) {
        EventRig rig;
        std::string calls;
        const auto put = [&calls](const auto&... v) { addCall(calls, v...); };
        SoundCalls sound(calls);
        EventBindings& b = eventBindings();
        b.spawnEffect = [&](float forward, int effect, const float* p, const float* r, const float* sc) {
            put("spawn", forward, effect, p[0], p[1], p[2], "rot", r[0], r[1], r[2], "scale", sc[0], sc[1], sc[2]);
            return effect + 100;
        };
        b.setEffectScale = [&](int id, const float* sc) { put("scale", id, sc[0], sc[1], sc[2], sc[3]); };
        b.loopOverride = [&](int id, int repeat, int at, int to) { put("loop", id, repeat, at, to); };
        b.setEffectRotation = [&](int id, const float* r) { put("rotate", id, r[0], r[1], r[2]); };
        b.setEffectSpeed = [&](int id, int speed) { put("speed", id, speed); };
        b.setEffectFlag = [&](int id, bool on) { put("flag", id, on); };
        b.effectAlive = [&](int id) {
            put("alive", id);
            return false;
        };
        b.killEffect = [&](int id) { put("kill", id); };
        b.fogRange = [](float* nearValue, float* farValue) {
            *nearValue = 120.0f;
            *farValue = 3400.0f;
        };
        b.setFogRange = [&](float nearValue, float farValue) { put("fog", nearValue, farValue); };
        b.overlayTo = [&](float level, int frames) { put("overlay", level, frames); };
        b.overlayOff = [&](int frames) { put("overlayOff", frames); };
        b.bloomTo = [&](float a, float c, int frames) { put("bloom", a, c, frames); };
        b.bloomOff = [&](int frames) { put("bloomOff", frames); };
        b.depthOfFieldTo = [&](float distance, int frames) { put("dof", distance, frames); };
        b.depthOfFieldOff = [&](int frames) { put("dofOff", frames); };
        b.shadowPass = [&](bool on) { put("shadow", on); };
        b.positionalSound = [&](float volume, int id, const float* p) { put("sound", volume, id, p[0], p[1], p[2]); };
        b.findSeHandle = [&](int id) {
            put("find", id);
            return static_cast<uint32_t>(id + 1000);
        };
        b.stopSe = [&](uint32_t handle, int fade) {
            if (handle != 0xFFFE) put("stopSe", handle, fade);  // begin's stop of every sound effect is not a cue's
        };
        b.seHandleHook = [&](uint32_t handle) { put("seHook", handle); };
        b.voiceHookA = [&](int n) { put("hookA", n); };
        b.voiceHookB = [&](int n) { put("hookB", n); };
        b.voiceHold = [&](bool on) { put("hold", on); };
        b.playVoiceFull = [&](float volume, int voice) { put("voice", volume, voice); };
        b.cueHook = [&](int phase, int a, int c) { put("hook", phase, a, c); };
        std::vector<test::EvtCueDesc> cues = row.cues;
        cues.push_back(cue(190, {709}));
        cues.push_back(cue(999));
        play(rig, cues);
        EXPECT_EQ(calls, row.calls) << row.cues.front().opcode;
        EXPECT_TRUE(GameFlags::instance().test(709)) << row.calls;
    }
    // 125 and 126 look a handle up only when the slot that takes it is filled too.
    EventRig rig;
    std::string calls;
    eventBindings().findSeHandle = [&](int id) {
        addCall(calls, "find", id);
        return 1u;
    };
    play(rig, {cue(125, {9}), cue(126, {9}), cue(190, {709}), cue(999)});
    EXPECT_EQ(calls, "");
    EXPECT_TRUE(GameFlags::instance().test(709));

    // Without slot 33 a voice goes to the sound manager at full volume.
    EventRig unbound;
    std::string voices;
    SoundCalls sound(voices);
    play(unbound, {cue(132, {21, 1, 2}), cue(999)});
    EXPECT_NE(voices.find("playVoice 1 21;"), std::string::npos) << voices;
}

// Cue 55 takes one point light set and lights it from camera key 0; a second 55
// takes no other. After 59 releases it, 56 to 58 still write to it. 61 and 62
// colour the current set; 60 fixes the light's direction.
TEST(EventCues, LightCuesHoldOneSetAndKeepWritingItAfterItsRelease) {
    EventRig rig;
    play(rig, {cue(55), cue(55), cue(57, {50, 25, 200}), cue(58, {10000, 20, 3}), cue(59), cue(56, {1, 2, 3}),
               cue(60, {100, -50, 0}), cue(61, {10, 20, 30}), cue(62, {40, 50, 60}), cue(63, {3, 10, 0, -5}),
               cue(190, {709}), cue(999)});
    const SceneLights& lights = sceneLights();
    EXPECT_EQ(rig.state().lightSet, 1);
    EXPECT_EQ(lights.sets[1].inUse, 0);
    EXPECT_EQ(lights.sets[2].inUse, 0);
    EXPECT_EQ(lights.sets[1].position, (std::array<float, 3>{1.0f, 2.0f, 3.0f}));
    EXPECT_FLOAT_EQ(lights.sets[1].diffuse[0], 0.5f);
    EXPECT_FLOAT_EQ(lights.sets[1].diffuse[2], 2.0f);
    EXPECT_FLOAT_EQ(lights.sets[1].diffuse[3], 1.0f);
    EXPECT_FLOAT_EQ(lights.sets[1].attenuation[0], 1.0f);
    EXPECT_FLOAT_EQ(lights.sets[1].attenuation[1], 0.002f);
    EXPECT_FLOAT_EQ(lights.sets[1].attenuation[2], 0.0003f);
    EXPECT_EQ(lights.sets[1].thirdColor, (std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_FLOAT_EQ(rig.state().lightDirection.x, 1.0f);
    EXPECT_FLOAT_EQ(rig.state().lightDirection.y, -0.5f);
    const SceneLightSet& current = lights.sets[static_cast<size_t>(lights.current)];
    EXPECT_FLOAT_EQ(current.diffuse[1], 0.2f);
    EXPECT_FLOAT_EQ(current.ambient[2], 0.6f);
    EXPECT_FLOAT_EQ(current.ambient[3], 1.0f);
    EXPECT_EQ(rig.state().lightStepFrames, 3);
    EXPECT_TRUE(GameFlags::instance().test(709));

    // 55 alone: a white-yellow light without ambient at camera key 0.
    EventRig lit;
    play(lit, {cue(55), cue(999)});
    const SceneLightSet& set = sceneLights().sets[1];
    const alchemy::Vec3& key = lit.state().keys[0].position;
    EXPECT_EQ(set.enabled, 1);
    EXPECT_EQ(set.position, (std::array<float, 3>{key.x, key.y, key.z}));
    EXPECT_EQ(set.diffuse, (std::array<float, 4>{1.0f, 1.0f, 0.0f, 1.0f}));
    EXPECT_EQ(set.ambient, (std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(set.attenuation, (std::array<float, 3>{1.0f, 0.0f, 0.0f}));

    // With sets 1 to 3 taken, 55 takes the last point set, 4, and 56 places it.
    EventRig crowded;
    for (int i = 0; i < 3; ++i) sceneLights().acquire(1);
    play(crowded, {cue(55), cue(56, {7, 8, 9}), cue(999)});
    EXPECT_EQ(crowded.state().lightSet, 4);
    EXPECT_EQ(sceneLights().sets[4].position, (std::array<float, 3>{7.0f, 8.0f, 9.0f}));
}

// A text cue at x -999 is centred on the 512-wide screen: x = (512 - w) / 2 with w
// measured at the language's scale, (9.28, 10.98) or (8.56, 9.63) for Japanese,
// whose boxes are drawn at 1.07 x 1.07 in the grey 0x7F.
TEST(EventCues, ACentredTextCueMeasuresAtTheLanguagesScale) {
    const TextLanguage before = stringsLanguage();
    for (const bool japanese : {false, true}) {
        EventRig rig;
        stringsSetLanguage(japanese ? TextLanguage::Japanese : TextLanguage::English);
        rig.write(2, cueScript({{0, {cue(27, {1, 2, -999, 300, 400, 60}), cue(999)}}, {900, {cue(200)}}}),
                  japanese ? "DATA/EVENT/" : "DATA/EVENT_EN/");
        eventStart(2);
        rig.ticks(1);
        TextPrinter& printer = TextPrinter::instance();
        EXPECT_FLOAT_EQ(printer.scaleX, japanese ? 8.56f : 9.28f);  // the cue leaves its scale set
        EXPECT_FLOAT_EQ(printer.scaleY, japanese ? 9.63f : 10.98f);
        printer.scaleX = japanese ? 8.56f : 9.28f;
        printer.scaleY = japanese ? 9.63f : 10.98f;
        const float w = printer.measure("%s", std::string("Who goes there?"));
        ASSERT_GT(w, 0.0f);
        const TextBox& box = TextBoxes::instance().boxes[2];
        EXPECT_FLOAT_EQ(box.x, (512.0f - w) / 2.0f) << japanese;
        EXPECT_EQ(box.width, 512.0f);
        EXPECT_FLOAT_EQ(box.scale, japanese ? 1.07f : 1.16f);
        EXPECT_FLOAT_EQ(box.sizeY, japanese ? 1.07f : 1.22f);
        EXPECT_EQ(box.colour, japanese ? 0x7F7F7Fu : 0xBBBBBBu);
    }
    stringsSetLanguage(before);
}

}  // namespace
}  // namespace zimbrel::game
