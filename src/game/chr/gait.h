// The player's gait: walk, run, strafe and idle actions chosen each tick from
// the stick, the pad, the camera and the player's status, with the weapon
// suffix of the animation set.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace zimbrel::game {

struct Phys;
struct OrientFrame;
struct PlayerControl;
struct MoveOutputs;

using GaitPlay = std::function<void(std::string_view)>;

// "_S1", "_S2", "_S3", "_G1" for stances 0 to 3, "_H1" otherwise.
const char* weaponAnimSuffix(int32_t stance);
void chrPlayGait(const GaitPlay& play, const char* gait, const MoveOutputs& outputs);
// Plays the idle gait and stops the body's external velocity.
void chrPlayIdle(Phys& body, const MoveOutputs& outputs, const GaitPlay& play);
void playerMoveStep(PlayerControl& control, OrientFrame& frame, Phys& body, const MoveOutputs& outputs,
                    const GaitPlay& play, uint32_t& randomState, bool turnOnly);

}  // namespace zimbrel::game
