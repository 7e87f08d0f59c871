// Loading event scripts: the start view as key 0, the room origin, the cue
// limit, operands past the end of the file and unknown stream codes.
#include <gtest/gtest.h>

#include <array>

#include "event_rig.h"
#include "game/events/event_bindings.h"

namespace zimbrel::game {
namespace {

using test::EvtDesc;
using test::EvtOpDesc;
using test_events::cue;
using test_events::EventRig;

// Builds a stream operation with no cue list; operations that carry cues come from test::evtBlock
// instead.
EvtOpDesc op(int32_t code, std::vector<int32_t> operands = {}) { return {code, std::move(operands), {}}; }

// The game camera of the bindings stands at (1, 2, 3) looking down -z.
void gameCameraAt123() {
    eventBindings().cameraMatrix = [](float* m) {
        // The position sits in the last row, so 1, 2, 3 land in m[12] to m[14].
        const float rows[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 1, 2, 3, 1};
        for (int i = 0; i < 16; ++i) m[i] = rows[i];
        return true;
    };
}

TEST(EventScript, AFirstKeyAfterFrameZeroKeepsTheStartViewAsKeyZero) {
    EventRig rig;
    gameCameraAt123();
    EvtDesc desc;
    desc.entryWord = 10;
    // Operation 1 sets the frame and operation 5 starts a key at it. As 30 is after frame 0, the
    // new key takes slot 1 and slot 0 keeps the camera's (1, 2, 3).
    desc.ops = {op(1, {30}), op(5), op(7, {100, 0, 0}), op(201)};
    rig.write(2, desc);
    eventStart(2);
    const EventState& s = rig.state();
    EXPECT_EQ(s.keys[0].position.z, 3.0f);
    EXPECT_EQ(s.keys[1].frame, 30);
    EXPECT_EQ(s.keys[1].position.x, 100.0f);
    EXPECT_EQ(s.cameraEye.y, 2.0f);
    // The bindings give a matrix and no angles, so this value is worked out from the axes and
    // compared with a tolerance.
    EXPECT_NEAR(s.keys[0].angles[1], 0.0f, 0.1f);
}

TEST(EventScript, AFirstKeyAtFrameZeroReplacesTheStartView) {
    EventRig rig;
    gameCameraAt123();
    EvtDesc desc;
    // The key at frame 0 takes slot 0 itself, so the one at frame 20 lands in slot 1; had the
    // start view been kept, it would be in slot 2.
    desc.ops = {op(1, {0}), op(5), op(7, {100, 0, 0}), op(10, {90}), op(1, {20}), op(5), op(201)};
    rig.write(2, desc);
    eventStart(2);
    EXPECT_EQ(rig.state().cameraEye.x, 100.0f);
    EXPECT_EQ(rig.state().cameraAngles[1], 90.0f);
    EXPECT_EQ(rig.state().keys[1].frame, 20);
}

// Each key operation fills its field of the key most recently started; before
// the first key they are read and ignored, and a curve of 0 percent is none.
TEST(EventScript, EachKeyOperationFillsItsFieldOfTheLatestKey) {
    EventRig rig;
    EvtDesc desc;
    desc.entryWord = 10;
    // clang-format off
    desc.ops = {op(6, {3}),      op(1, {30}),  op(5),        op(6, {2}),      op(7, {100, 200, 300}),
                op(8, {4, 5, 6}), op(9, {10}), op(10, {20}), op(11, {-1}),    op(12, {1}),
                op(13, {2}),     op(14, {3}),  op(15, {1, 4}), op(16, {7, 8, 9, 50}),
                op(1, {60}),     op(5),        op(16, {7, 8, 9, 0}), op(201)};
    // clang-format on
    rig.write(2, desc);
    eventStart(2);
    const EventState& s = rig.state();
    // The leading operation 6 with 3 comes before any key is started, so it must not reach the
    // start view in slot 0.
    EXPECT_EQ(s.keys[0].mode, 0);
    const EventCameraKey& k = s.keys[1];
    EXPECT_EQ(k.frame, 30);
    EXPECT_EQ(k.mode, 2);
    EXPECT_EQ(k.position.z, 300.0f);
    EXPECT_EQ(k.targetFlag, 1);
    EXPECT_EQ(k.target.y, 5.0f);
    EXPECT_EQ(k.angles[0], 10.0f);
    EXPECT_EQ(k.angles[1], 20.0f);
    // A float cannot hold 4294967295 exactly: the literal and the loaded value both round to
    // 4294967296, so the exact comparison holds.
    EXPECT_EQ(k.angles[2], 4294967295.0f);  // read as unsigned
    EXPECT_EQ(k.wrapFlags, (std::array<int32_t, 3>{1, 2, 3}));
    EXPECT_EQ(k.arcMode, 1);
    EXPECT_EQ(k.arcFlag, 4);
    EXPECT_EQ(k.curvePoint.z, 9.0f);
    EXPECT_EQ(k.curvePercent, 50.0f);
    EXPECT_EQ(s.keys[2].frame, 60);
    // The second curve names the same point 7, 8, 9, but its 0 percent drops the point too, so x
    // below is 0 and not 7.
    EXPECT_EQ(s.keys[2].curvePercent, 0.0f);
    EXPECT_EQ(s.keys[2].curvePoint.x, 0.0f);
}

TEST(EventScript, TheRoomCodeFindsItsRoomOrigin) {
    struct Case {
        int32_t code;
        int32_t index;
        float x;
    };
    // Code 9 matches the second room id, giving index 1. Code 4 matches neither 5 nor 9, so the
    // index keeps the code itself and the origin stays at zero, as it does for -1.
    for (const Case& c : {Case{9, 1, 3300.0f}, Case{4, 4, 0.0f}, Case{-1, -1, 0.0f}}) {
        EventRig rig;
        EventBindings& b = eventBindings();
        b.roomCount = [] { return 2; };
        b.roomId = [](int k) { return k == 0 ? 5 : 9; };
        b.ordinaryFloor = [] { return true; };
        // The two axes differ in sign, so mixing up x and z would show in the origin.
        b.roomGrid = [](int, int axis) { return axis == 0 ? 2 : -1; };
        EvtDesc desc;
        desc.room = c.code;
        desc.ops = {op(1, {0}), op(5), op(7, {10, 0, 10}), op(201)};
        rig.write(2, desc);
        eventStart(2);
        EXPECT_EQ(rig.state().roomIndex, c.index) << c.code;
        EXPECT_EQ(rig.state().roomOrigin.x, c.x) << c.code;
        // Key positions are relative to the room: 10 becomes 3310 in the room found and stays 10
        // in the other cases.
        EXPECT_EQ(rig.state().keys[0].position.x, c.x + 10.0f) << c.code;
        if (c.x != 0.0f) {
            EXPECT_EQ(rig.state().roomOrigin.z, -1500.0f);
        }
    }
}

TEST(EventScript, FourHundredCuesLoadAndTheFourHundredAndFirstEndsTheEvent) {
    for (int count : {400, 401}) {
        EventRig rig;
        EvtDesc desc;
        desc.entryWord = 500;
        desc.ops.clear();
        // Each cue gets a frame and a block of its own, so the limit is met across blocks and not
        // inside one.
        for (int i = 0; i < count; ++i) {
            desc.ops.push_back(op(1, {i}));
            desc.ops.push_back(test::evtBlock({cue(999)}));
        }
        desc.ops.push_back(op(201));
        rig.write(2, desc);
        testing::internal::CaptureStderr();
        eventStart(2);
        // Reading the log also ends the capture, which has to happen before the next round starts
        // another.
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(eventIsRunning(), count == 400);
        EXPECT_EQ(log.find("more than 400 cues") != std::string::npos, count == 401);
        if (count == 400) {
            // lastCue is an index from 0, so 400 cues end at 399.
            EXPECT_EQ(rig.state().lastCue, 399);
        }
    }
}

TEST(EventScript, OperandsPastTheEndReadZeroAndUnknownCodesStopTheStream) {
    EventRig rig;
    EvtDesc desc;
    desc.ops = {op(1, {0}), op(5), op(7, {100})};
    // Five words of the stream remain: 1, 0, 5, 7 and 100. The end operation 201 is absent as
    // well, yet the event must still run.
    desc.size = 2056 + 4 * 5;  // the position's y and z lie past the end
    rig.write(2, desc);
    eventStart(2);
    ASSERT_TRUE(eventIsRunning());
    EXPECT_EQ(rig.state().cameraEye.x, 100.0f);
    EXPECT_EQ(rig.state().cameraEye.y, 0.0f);

    // Building a second rig resets the session while the first still lives. Both list the same
    // script path, and the later removal finds nothing, which the error_code form of remove
    // tolerates.
    EventRig again;
    desc = EvtDesc{};
    desc.entryWord = 10;
    desc.ops = {op(1, {0}), op(20, {}), op(77), op(1, {5}), test::evtBlock({cue(190, {704})}), op(201)};
    // Replaces the placeholder at index 1 with a real block, the only one ahead of the unknown
    // code 77.
    desc.ops[1] = test::evtBlock({cue(999)});
    again.write(2, desc);
    eventStart(2);
    EXPECT_EQ(again.state().lastCue, 0);
    // The block with cue 190 follows code 77, so slot 1 stays empty.
    EXPECT_EQ(again.state().cues[1].words[0], 0);
}

}  // namespace
}  // namespace zimbrel::game
