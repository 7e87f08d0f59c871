#include "game/player/player_control.h"

#include "game/chr/chr.h"
#include "game/chr/gait.h"
#include "game/shell/frame_state.h"
#include "game/world/game_camera.h"
#include "game/world/game_random.h"

namespace zimbrel::game {

namespace {

// The movement inputs of this tick: the left stick and the pad as the game
// reads them, and the camera's back and right axes that the stick is taken along.
MoveOutputs moveOutputsOf(const Chr& player, const GameCamera* camera) {
    const PadState& pad = padState();
    MoveOutputs out;
    out.stickX = pad.leftStick.x;
    out.stickY = pad.leftStick.y;
    out.stickMagnitude = pad.leftStick.magnitude;
    out.held = pad.held;
    if (camera != nullptr) {
        out.cameraA = camera->axisZ;
        out.cameraB = camera->axisX;
    }
    out.statusBits = player.status.statusBits;
    out.hp = player.status.hp;
    out.maxHp = player.status.maxHpEffective();
    return out;
}

}  // namespace

void PlayerControl::update(Chr& player) {
    if (camera != nullptr) camera->applyPadInput(padState());
    if ((flags & kLocked) != 0) {
        player.body.extraVelocity = {};
        return;
    }
    const MoveOutputs outputs = moveOutputsOf(player, camera);
    const GaitPlay play = [&player](std::string_view name) { player.runner.playUnlessCurrent(name); };
    playerMoveStep(*this, player.frame, player.body, outputs, play, gameRandomState(), false);
}

ItemInstance* playerInventoryItem(int32_t) { return nullptr; }
int32_t playerSelectedItemSlot() { return 0; }

}  // namespace zimbrel::game
