/*
 * Reads the bag, cursor and tracking state for player control, and runs the mini-map button and
 * the fall into floor holes. Both behaviours are called from PlayerControl::update, the hole check
 * first, and a fall ends that tick. Their progress lasts between ticks in miniMapWanted and the
 * hole tick counters of the PlayerControl record.
 */
#include "game/player/player_hooks.h"

#include <cmath>
#include <string>

#include "game/chr/chr.h"
#include "game/combat/move_hooks.h"
#include "game/player/player_control.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_flags.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

constexpr uint32_t kMiniMapButton = 0x100;  // a fixed pad bit, whatever the button map says
constexpr int kFloorWithoutMiniMap = 91;
constexpr uint32_t kTrackingFlags[] = {757, 758, 759, 919, 920, 921, 922, 923, 924, 925};
constexpr char kHoleRoom = 0x20;
constexpr int kHoleLogEvery = 30;
constexpr int kFallTicks = 10;

bool holeFloor(int floor) { return floor == 139 || floor == 216 || floor == 222 || floor == 230; }

}  // namespace

// The result points into the bag, so callers must not free it; it is null without the hook.
ItemInstance* playerInventoryItem(int32_t index) {
    const MoveHooks& h = moveHooks();
    // The slot hands out the bag's own records; the bag is the only owner.
    return h.bagItem ? static_cast<ItemInstance*>(const_cast<void*>(h.bagItem(index))) : nullptr;
}

int32_t playerSelectedItemSlot() {
    const MoveHooks& h = moveHooks();
    return h.itemCursor ? h.itemCursor() : -1;
}

bool playerTrackingActive() {
    if (playerFloorNumber() == kFloorWithoutMiniMap) return false;
    const GameFlags& flags = GameFlags::instance();
    for (uint32_t flag : kTrackingFlags)
        if (flags.test(flag)) return true;
    return false;
}

// Each press moves one step on: hidden, small, full screen, hidden. miniMapWanted remembers the
// choice while something else hides the map.
void PlayerControl::updateMiniMap() {
    const MoveHooks& h = moveHooks();
    const auto shown = [&h] { return h.miniMapShown && h.miniMapShown(); };
    if ((padState().pressed & kMiniMapButton) != 0) {
        if (shown()) {
            if (h.miniMapFullScreen && h.miniMapFullScreen()) {
                playerSetMiniMapFullScreen(false);
                if (h.hideMiniMap) h.hideMiniMap();
                miniMapWanted = 0;
            } else {
                playerSetMiniMapFullScreen(true);
            }
        } else {
            playerSetMiniMapFullScreen(false);
            playerShowMiniMap();
            if (playerTrackingActive()) GameFlags::instance().set(kFlagTrackedMiniMap);
            miniMapWanted = 1;
        }
    }
    if (miniMapWanted != 1) return;
    // A wanted map comes back after fades, except on the floor that has none.
    if (shown() || (h.fadeFramesLeft && h.fadeFramesLeft() != 0)) return;
    if (playerFloorNumber() == kFloorWithoutMiniMap)
        miniMapWanted = 0;
    else
        playerShowMiniMap();
}

bool playerHoleFall(PlayerControl& pc, Chr& player) {
    const MoveHooks& h = moveHooks();
    if (!h.floorNumber || !holeFloor(h.floorNumber())) {
        pc.holeTicks = 0;
        return false;
    }
    // Bits 12 to 15 of the cell must be 1, and the low four bits are the room: 0x1003 passes as
    // room 3.
    if (player.cell == nullptr || ((*player.cell >> 12) & 0xf) != 1) return false;
    const int room = static_cast<int>(*player.cell & 0xf);
    if (!h.roomKind || h.roomKind(room) != kHoleRoom) return false;
    // Measured from the room's origin, so the same limits fit the hole wherever the room lies.
    const float dx = player.frame.position.x - roomOriginX(room);
    const float dz = player.frame.position.z - roomOriginZ(room);
    const float vz = player.body.extraVelocity.z;

    int32_t& calls = holeLogCalls();
    // Logs every 30th call that gets as far as a hole room, not every tick.
    if (++calls >= kHoleLogEvery) {
        calls = 0;
        logLine("hole: room ' ' local x " + std::to_string(static_cast<int>(dx)) + " z " +
                std::to_string(static_cast<int>(dz)) + " moveVel z " + std::to_string(vz) + " ticks " +
                std::to_string(pc.holeTicks));
    }
    if (dx > 1050.0f && dx < 1350.0f && dz < 1450.0f) {
        // Ten ticks in a row inside the box are not enough; the eleventh starts the event. One
        // tick outside starts the count again.
        if (++pc.holeTicksWide > kFallTicks) {
            pc.holeTicks = 0;
            pc.holeTicksWide = 0;
            playerStartEvent(kHoleFallEvent);
            return true;
        }
    } else {
        pc.holeTicksWide = 0;
    }
    // This narrower box also asks for velocity towards negative z, and a single tick that fails it
    // resets holeTicks.
    if (dx > 1100.0f && dx < 1300.0f && dz < 1400.0f && vz < 0.0f)
        ++pc.holeTicks;
    else
        pc.holeTicks = 0;
    return false;
}

}  // namespace zimbrel::game
