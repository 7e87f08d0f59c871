// The mini-map button's cycle and the return of a wanted map after fades, the
// fall into a hole room, and the accessors' fallbacks when a slot is empty.
#include <gtest/gtest.h>

#include <vector>

#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/combat/move_hooks.h"
#include "game/player/player_control.h"
#include "game/player/player_hooks.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_flags.h"

namespace zimbrel::game {
namespace {

// A bit in the pad's mask of pressed buttons; step() sets the mask to this bit alone or to 0.
constexpr uint32_t kMiniMapButton = 0x100;

// A mini-map whose slots record what player control asks of it.
struct MapDouble {
    bool shown = false;
    bool fullScreen = false;
    int fade = 0;
    // A floor on which the map may be shown; the tests switch to 91 for the one where it may not.
    int floor = 105;
    int shows = 0;

    // The reset must come before the hooks are installed, since it empties them. The hooks capture
    // this, so a MapDouble must not be copied or moved, and the destructor resets again before
    // they could outlive it.
    MapDouble() {
        gameSessionReset();
        MoveHooks& h = moveHooks();
        h.miniMapShown = [this] { return shown; };
        h.showMiniMap = [this] { shown = true, ++shows; };
        h.hideMiniMap = [this] { shown = false; };
        h.miniMapFullScreen = [this] { return fullScreen; };
        h.setMiniMapFullScreen = [this](bool on) { fullScreen = on; };
        h.fadeFramesLeft = [this] { return fade; };
        h.floorNumber = [this] { return floor; };
    }
    ~MapDouble() { gameSessionReset(); }
    // Runs one update of player control. The mask is rewritten on each call, so a press lasts for
    // a single step.
    void step(bool press) {
        padState().pressed = press ? kMiniMapButton : 0;
        control.updateMiniMap();
    }
    PlayerControl control;
};

TEST(PlayerMiniMap, PressesCycleCornerFullScreenHidden) {
    MapDouble map;
    map.step(true);
    EXPECT_TRUE(map.shown);
    EXPECT_FALSE(map.fullScreen);
    map.step(true);
    EXPECT_TRUE(map.shown);
    EXPECT_TRUE(map.fullScreen);
    map.step(true);
    EXPECT_FALSE(map.shown);
    EXPECT_FALSE(map.fullScreen);
    // The third press also withdraws the wish for a map. The idle steps that follow would
    // otherwise bring it back, as they do after a fade.
    EXPECT_EQ(map.control.miniMapWanted, 0);
    for (int i = 0; i < 5; ++i) map.step(false);
    EXPECT_FALSE(map.shown) << "a hidden map does not come back by itself";
}

TEST(PlayerMiniMap, AWantedMapReturnsAfterAFadeExceptOnFloor91) {
    MapDouble map;
    map.step(true);
    // Written past player control, so miniMapWanted keeps its value. That is what sets a map
    // hidden by a fade apart from one the player closed.
    map.shown = false;  // a fade hid it
    map.fade = 10;
    map.step(false);
    EXPECT_FALSE(map.shown) << "not while the fade runs";
    map.fade = 0;
    map.step(false);
    EXPECT_TRUE(map.shown);

    map.shown = false;
    map.floor = 91;
    map.step(false);
    EXPECT_FALSE(map.shown);
    // Floor 91 drops the wish itself rather than merely delaying the map.
    EXPECT_EQ(map.control.miniMapWanted, 0);
}

TEST(PlayerMiniMap, TheFirstUseWhileTrackingSetsItsFlag) {
    MapDouble map;
    // Flag 921 is one of those that turn tracking on, and it has to be set before the press for
    // the use to be recorded.
    GameFlags::instance().set(921);
    map.step(true);
    EXPECT_TRUE(GameFlags::instance().test(kFlagTrackedMiniMap));
    map.floor = 91;
    // Flag 921 is still set, so the floor takes precedence over the flags.
    EXPECT_FALSE(playerTrackingActive()) << "no tracking on floor 91";
}

// Any one of the game flags 757..759 and 919..925 turns action tracking on; their neighbours do not.
TEST(PlayerMiniMap, EachTrackingFlagAloneTurnsTrackingOn) {
    const struct {
        uint32_t flag;
        bool tracking;
    } rows[] = {{757, true}, {758, true}, {759, true}, {919, true},  {920, true},  {921, true},  {922, true},
                {923, true}, {924, true}, {925, true}, {756, false}, {760, false}, {918, false}, {926, false}};
    for (const auto& row : rows) {
        // A new double for each row resets the session, which leaves the row's flag as the only
        // one under test, and supplies floor 105, where tracking is allowed.
        MapDouble map;
        GameFlags::instance().set(row.flag);
        EXPECT_EQ(playerTrackingActive(), row.tracking) << row.flag;
    }
}

// A player standing in room 3, a hole room whose origin is (1600, 3200).
struct HoleDouble {
    // The low part holds the room number and the 0x1000 bit marks a room cell. Both are needed for
    // a fall, as the cells tried further down show.
    uint32_t cell = 0x1000 | 3;
    int floor = 139;
    int events = 0;
    int eventNumber = 0;
    Chr player;
    PlayerControl control;

    HoleDouble() {
        gameSessionReset();
        MoveHooks& h = moveHooks();
        h.floorNumber = [this] { return floor; };
        // The hole kind is 0x20, the space character, which is why the log line shows the room as
        // ' '.
        h.roomKind = [](int room) -> char { return room == 3 ? 0x20 : 0; };
        h.roomOriginX = [](int) { return 1600.0f; };
        h.roomOriginZ = [](int) { return 3200.0f; };
        h.startEvent = [this](int n) { ++events, eventNumber = n; };
        // The player points at this object's own cell, so changing the cell member moves the
        // player between cells, and the object must stay where it is.
        player.cell = &cell;
    }
    ~HoleDouble() { gameSessionReset(); }
    void at(float localX, float localZ) { player.frame.position = {1600.0f + localX, 0.0f, 3200.0f + localZ}; }
    // The tick (1-based) of the fall within n, 0 for none.
    int fallTick(int n) {
        // Stops at the first fall, so a later call carries on from the counters that fall left
        // behind.
        for (int i = 1; i <= n; ++i)
            if (playerHoleFall(control, player)) return i;
        return 0;
    }
};

// The box reaches from x 1050 to 1350 with both edges outside, so 1051 and 1349 fall while 1050
// and 1350 do not. In z, 1449 is inside and 1450 outside. Of the floors tried, 139, 216, 222 and
// 230 have the fall and 105 does not.
TEST(PlayerHoleFall, ElevenTicksInTheFallBoxStartTheFallEvent) {
    struct Case {
        float x, z;
        int floor;
        int fallTick;
    };
    // clang-format off
    const Case cases[] = {
        {1200, 1000, 139, 11},
        {1320, 1000, 216, 11},
        {1000, 1000, 222, 0},
        {1200, 1450, 230, 0},
        {1200, 1000, 105, 0},
        {1050, 1000, 139, 0},   // the box's edges lie outside it
        {1051, 1000, 139, 11},
        {1350, 1000, 139, 0},
        {1349, 1000, 139, 11},
        {1200, 1449, 139, 11},
        {1200, 1000, 222, 11},
        {1200, 1000, 230, 11},
    };
    // clang-format on
    for (const Case& c : cases) {
        HoleDouble hole;
        hole.floor = c.floor;
        hole.at(c.x, c.z);
        hole.player.body.extraVelocity = {0.0f, 0.0f, 5.0f};  // whatever the motion
        // Twenty ticks leave room beyond the eleventh, so a row expecting 0 shows that no fall
        // came late.
        EXPECT_EQ(hole.fallTick(20), c.fallTick) << c.x << "," << c.z << " floor " << c.floor;
        EXPECT_EQ(hole.events, c.fallTick != 0 ? 1 : 0);
        if (c.fallTick != 0) {
            EXPECT_EQ(hole.eventNumber, kHoleFallEvent);
        }
    }
}

TEST(PlayerHoleFall, LeavingTheBoxRestartsTheCountAndOtherFloorsClearTheLogCount) {
    HoleDouble hole;
    hole.at(1200.0f, 1000.0f);
    hole.player.body.extraVelocity = {0.0f, 0.0f, -5.0f};
    // Ten ticks stop just short of the fall, leaving a count that the next step can be seen to
    // discard.
    EXPECT_EQ(hole.fallTick(10), 0);
    EXPECT_EQ(hole.control.holeTicks, 10) << "moving toward smaller z in the inner box";
    hole.at(1000.0f, 1000.0f);
    EXPECT_EQ(hole.fallTick(1), 0);
    EXPECT_EQ(hole.control.holeTicksWide, 0);
    hole.at(1200.0f, 1000.0f);
    // Had the single tick outside not cleared the count, the fall would come on the first tick
    // here instead of the eleventh.
    EXPECT_EQ(hole.fallTick(11), 11);
    EXPECT_EQ(hole.fallTick(20), 11) << "after a fall the count starts again from 0";

    HoleDouble elsewhere;
    elsewhere.control.holeTicks = 7;
    // A floor without the fall clears the count, unlike a cell that is no room cell, which leaves
    // it untouched.
    elsewhere.floor = 140;
    EXPECT_EQ(elsewhere.fallTick(1), 0);
    EXPECT_EQ(elsewhere.control.holeTicks, 0);
    // Off a room cell the counters stay as they are.
    HoleDouble corridor;
    corridor.cell = 0;
    corridor.control.holeTicks = 4;
    corridor.at(1200.0f, 1000.0f);
    EXPECT_EQ(corridor.fallTick(12), 0);
    EXPECT_EQ(corridor.control.holeTicks, 4);
    // Nor in a room of another kind, or on a cell of the hole room that is no room cell.
    for (const uint32_t cell : {0x1000u | 2u, 0x2000u | 3u}) {
        HoleDouble other;
        // The first cell is a room cell of room 2, whose kind is 0; the second names room 3
        // without the room bit. Either one must prevent the fall though the position is inside the
        // box.
        other.cell = cell;
        other.at(1200.0f, 1000.0f);
        EXPECT_EQ(other.fallTick(12), 0) << cell;
    }
}

TEST(PlayerHoleFall, LogsEveryThirtiethCall) {
    HoleDouble hole;
    // This place is outside the fall box, so the count stays at 0 and all 60 calls run, giving a
    // line at each multiple of 30.
    hole.at(500.0f, 600.0f);
    testing::internal::CaptureStderr();
    hole.fallTick(60);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("hole: room ' ' local x 500 z 600 moveVel z 0.000000 ticks 0\n"), std::string::npos) << log;
    size_t lines = 0;
    // Searching again from one past the last match counts the lines without finding the same one
    // twice.
    for (size_t at = log.find("hole: "); at != std::string::npos; at = log.find("hole: ", at + 1)) ++lines;
    EXPECT_EQ(lines, 2u);
}

TEST(PlayerHooks, EmptySlotsGiveTheirFallbacks) {
    // No double is used here, so the test empties the slots itself and resets again at the end to
    // remove the hook it installs.
    gameSessionReset();
    EXPECT_EQ(playerSelectedItemSlot(), -1);
    EXPECT_EQ(playerInventoryItem(0), nullptr);
    EXPECT_EQ(playerEventRunning(), 0);
    EXPECT_EQ(playerWeaponStance(), -1);
    EXPECT_FALSE(playerTalkCameraActive());
    EXPECT_EQ(roomOriginX(2), 0.0f);
    moveHooks().eventRunning = [] { return 1; };
    // Once the slot is filled, the accessor returns the hook's value in place of the fallback 0.
    EXPECT_EQ(playerEventRunning(), 1);
    gameSessionReset();
}

}  // namespace
}  // namespace zimbrel::game
