/*
 * Runs the player for one logic tick: update turns the pad, the current action and the lock-on
 * target into camera input, item use, an attack or movement. The steps stand in order of priority,
 * and a step that claims the tick returns before the later ones run. Camera mode branches off to
 * updateCameraMode, which shares the item, attack and charge helpers. What must last between
 * ticks, such as the charge, the steer ticks and the cancelled aim, is kept in the PlayerControl
 * record. MoveHooks slots may be empty, so each is tested before it is called.
 */
#include "game/player/player_control.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/chr/chr.h"
#include "game/chr/gait.h"
#include "game/chr/orient_frame.h"
#include "game/combat/move_hooks.h"
#include "game/floor/free_camera.h"
#include "game/floor/game_camera.h"
#include "game/player/aim_assist.h"
#include "game/player/gun_aim.h"
#include "game/player/player_hooks.h"
#include "game/player/throw_aim.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_config.h"
#include "game/shell/game_flags.h"
#include "game/shell/game_random.h"

namespace zimbrel::game {

using alchemy::Vec3;

namespace {

constexpr uint32_t kStatusConfused = 1u << 1;  // status effect 1: attacks misfire
constexpr uint32_t kCameraOptionBit = 4;       // of the options record's option word
constexpr uint32_t kCancelButton = 0x20;       // a fixed pad bit, whatever the button map says
constexpr uint32_t kStrongAttackCounter = 11;
constexpr int kFlinch = 2;
constexpr float kTurnRate = 90.0f;

// Indices into ButtonMap's buttons, not pad bits; mapped() turns one into the mask to test against
// the pad.
enum ButtonMapEntry : int {
    kNormalAttack = 1,
    kStrongAttack = 2,
    kNextItem = 4,
    kItemButton = 5,
    kPreviousItem = 6,
    kLockOn = 7
};

uint32_t mapped(int entry) { return ButtonMap::instance().buttons[static_cast<size_t>(entry)]; }

// A null name matches nothing, so callers can pass currentName() straight in while no action runs.
bool startsWith(const char* name, const char* prefix) {
    return name != nullptr && std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

// Compares the four code characters only, so "AT12" matches whatever weapon suffix follows it.
bool codeIs(const char* name, const char* code) { return name != nullptr && std::strncmp(name, code, 4) == 0; }

// A shot of the stance-3 weapon: the code followed by exactly "_G1".
bool isGunShot(const char* name) {
    // The length test comes first because name + 4 is inside the string only when the name is long
    // enough. "AT01_G1" passes.
    return name != nullptr && std::strlen(name) == 7 && std::strcmp(name + 4, "_G1") == 0;
}

// The callback holds the player by reference, so it must not outlive the call it is passed to.
GaitPlay playOn(Chr& player) {
    return [&player](std::string_view name) { player.runner.playUnlessCurrent(name); };
}

void applyPreset(GameCamera* camera, const CameraPreset& preset) {
    if (camera != nullptr) camera->setFollowParams(preset);
}

// Step 3: the camera option of the options record switches camera mode.
void followCameraOption(PlayerControl& pc, Chr& player) {
    const uint32_t option = (GameConfig::instance().optionBits & kCameraOptionBit) != 0 ? 1u : 0u;
    // Acts on a change of the option only; flags and camera preset are otherwise left alone from
    // tick to tick.
    if (option == pc.cameraOption) return;
    pc.cameraOption = option;
    if (option != 0) {
        pc.flags |= PlayerControl::kCameraMode;
        applyPreset(pc.camera, kCameraPresetFirstPerson);
        return;
    }
    // Leaving camera mode drops a running "MV" action and the leftover velocity, so neither
    // carries over into normal control.
    if (startsWith(player.runner.currentName(), "MV")) player.runner.stop();
    player.body.extraVelocity = {};
    pc.flags &= ~PlayerControl::kCameraMode;
    const int floor = playerFloorNumber();
    applyPreset(pc.camera, floor == 99 || floor == 91 ? kCameraPresetWide : kCameraPresetStandard);
}

// Step 4: the camera gets the pad unless an event runs, control is locked or the player is dead.
void handPadToCamera(PlayerControl& pc, const Chr& player) {
    const MoveHooks& hooks = moveHooks();
    if (hooks.eventRunning && hooks.eventRunning() != 0) return;
    if ((pc.flags & PlayerControl::kLocked) != 0 || !chrUsable(player) || pc.camera == nullptr) return;
    // The target gets this tick's flags, control state and aim state before applyPadInput runs.
    if (CameraTarget* target = pc.camera->target) {
        target->controlFlags = pc.flags;
        target->controlState = pc.controlState();
        target->throwAiming = pc.throwAiming;
    }
    pc.camera->applyPadInput(padState());
}

// Step 11: the remembered bag cursor stays within the bag.
void keepItemCursorValid() {
    const MoveHooks& hooks = moveHooks();
    const int count = hooks.bagCount ? hooks.bagCount() : 0;
    int sel = playerSelectedItemSlot();
    // An empty bag needs its own case, as clamp with an upper bound of -1 is undefined. With four
    // items a cursor of 5 becomes 3, and a cursor of -1 becomes 0.
    sel = count == 0 ? -1 : std::clamp(sel, 0, count - 1);
    if (hooks.setItemCursor) hooks.setItemCursor(sel);
}

void requestThrow(Chr& player) {
    ChrReaction& r = player.reaction;
    // A reaction that is running, requested or ending keeps its place if its priority is above 0;
    // otherwise the throw replaces it.
    if ((r.current != 0 || r.requested != 0 || r.end != 0) && r.priority > 0) return;
    r.requested = ChrReaction::ThrowFromHand;
    r.end = 0;
    r.value = 0;
    r.priority = 0;
    r.requestedPriority = 0;
}

// End closes the tick; Attack lets the caller go on to the attack buttons and movement.
enum class ItemStep { End, Attack };

// The item button: quick-item cycling, and the throw aim while it is held.
ItemStep itemButton(PlayerControl& pc, Chr& player) {
    const MoveHooks& hooks = moveHooks();
    const PadState& pad = padState();
    const int sel = playerSelectedItemSlot();
    const bool aiming = pc.throwAiming != 0;
    const bool cancelled = (pc.flags & PlayerControl::kAimCancelled) != 0;
    // With no item to select, a running or cancelled aim is closed and the player goes back to
    // idle.
    if (!hooks.itemCursor || sel < 0) {
        if (!aiming && !cancelled) return ItemStep::Attack;
        pc.flags &= ~PlayerControl::kAimCancelled;
        playerCancelToIdle(player, pc);
        return ItemStep::End;
    }
    if ((pad.pressed & kCancelButton) != 0) {
        // The cancel button counts only during an aim not yet cancelled. The flag then outlasts
        // the press, while update clears throwAiming once an action is running again.
        if (!aiming || cancelled) return ItemStep::Attack;
        pc.flags |= PlayerControl::kAimCancelled;
        playerCancelToIdle(player, pc);
        return ItemStep::End;
    }
    if ((pad.held & mapped(kItemButton)) != 0) {
        // After a cancel the button has to be released before a new aim can start.
        if (cancelled) return ItemStep::Attack;
        // Only an item in no equipment slot (-1) can be aimed.
        if (!hooks.equipSlotOf || hooks.equipSlotOf(sel) != -1) return ItemStep::Attack;
        playerThrowAim(pc, player, playerInventoryItem(sel));
        return ItemStep::End;
    }
    // Tested before the aim, so letting go of the button after a cancel clears the flag and throws
    // nothing.
    if (cancelled) {
        pc.flags &= ~PlayerControl::kAimCancelled;
        return ItemStep::Attack;
    }
    // The button was released during a live aim: this is what throws the item.
    if (aiming) {
        requestThrow(player);
        return ItemStep::End;
    }
    if (hooks.cycleQuickItem) {
        // Reached only with the item button up and no aim running. If both are pressed, previous
        // wins.
        if ((pad.pressed & mapped(kPreviousItem)) != 0)
            hooks.cycleQuickItem(false);
        else if ((pad.pressed & mapped(kNextItem)) != 0)
            hooks.cycleQuickItem(true);
    }
    return ItemStep::Attack;
}

// The strong attack's code by the attack bonus, the worn ring and the equipment's modifiers.
const char* strongAttackCode(const Chr& player, int stance) {
    const int32_t bonus = player.status.flagBonus[2];
    // For stance -1 the bonus alone decides: 69 gives AT18, 70 to 139 AT13, 140 and up AT06.
    if (stance == -1) return bonus < 70 ? "AT18" : bonus < 140 ? "AT13" : "AT06";
    if (stance == 3) return "AT18";
    // The ring's code packed with its first character in the lowest byte, to compare with wornItem
    // as one integer.
    static const uint32_t kRingSt13 = 'S' | ('T' << 8) | ('1' << 16) | (uint32_t('3') << 24);
    // A bonus above 95 and the ring add one level each, then the equipment may change the sum.
    // Bonus 100 with the ring gives 2, so AT06 if no modifier applies.
    int level = (bonus > 95 ? 1 : 0) + (player.status.wornItem == kRingSt13 ? 1 : 0);
    if (const MoveHooks& hooks = moveHooks(); hooks.applyModifiers) level = hooks.applyModifiers(level, 6);
    return level == 0 ? "AT18" : level == 1 ? "AT13" : "AT06";
}

}  // namespace

// HP counts for players and enemies only, so an NPC at 0 HP still passes and can stay a lock-on
// target.
bool chrUsable(const Chr& chr) { return !((chr.kind == Chr::Player || chr.kind == Chr::Enemy) && chr.status.hp == 0); }

// Centres 500 apart with radii 50 and 40 give 410; overlapping bodies give 0. The test relies on
// the kinds with a body radius being numbered below Item.
float chrSurfaceDistance(const Chr& a, const Chr& b) {
    const Vec3 d = b.frame.position - a.frame.position;
    float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (a.kind < Chr::Item) distance -= a.body.radius;
    if (b.kind < Chr::Item) distance -= b.body.radius;
    return std::max(distance, 0.0f);
}

std::string playerActionName(const char* code) { return std::string(code) + weaponAnimSuffix(playerWeaponStance()); }

void PlayerControl::update(Chr& player) {
    flags &= ~kTurned;
    const ChrReaction& r = player.reaction;
    // A flinch holds the guard at 2. On the first tick after it the guard drops to 1 and still
    // blocks the item button; on the second it reaches 0 and the button works again.
    if (r.current == kFlinch && r.requested == 0 && r.end == 0)
        itemGuard = 2;
    else if (itemGuard > 0)
        --itemGuard;
    followCameraOption(*this, player);
    handPadToCamera(*this, player);

    // Read after followCameraOption, which may have stopped the action.
    const char* name = player.runner.currentName();
    if (name != nullptr) {
        // Aiming keeps the runner without an action, so a name here means something interrupted
        // the aim; the arc goes with it.
        if (throwAiming != 0) {
            throwAiming = 0;
            arcValid = 0;
            if (startsWith(name, "TH")) return;
        }
        if (startsWith(name, "DM") || startsWith(name, "DD") || startsWith(name, "TH")) return;
    }
    // Only event state 1 stops the player here, whereas handPadToCamera holds back the pad on any
    // non-zero state.
    if (const MoveHooks& hooks = moveHooks(); hooks.eventRunning && hooks.eventRunning() == 1) return;
    if ((flags & kLocked) != 0 || !chrUsable(player)) return;
    if (playerHoleFall(*this, player)) return;
    if (const MoveHooks& hooks = moveHooks(); hooks.applyFloorItemEffects) hooks.applyFloorItemEffects();
    keepItemCursorValid();

    updateMiniMap();
    updateLockOn(player, padState().held);
    // lockOnDirection reads the target, so it may be called only while there is one.
    const Vec3 dir = lockOnTarget != nullptr ? lockOnDirection(player) : Vec3{};
    if ((flags & kCameraMode) != 0) {
        updateCameraMode(player, name, dir);
        return;
    }
    if (startsWith(name, "AT")) {
        // A gun shot gets no steering and no charge; the tick ends here.
        if (isGunShot(name)) return;
        // The first kSteerTicks ticks of an attack can still be steered, by the stick or towards
        // the locked target. playerChooseAttack restarts the count.
        if (steerTicks < kSteerTicks) {
            ++steerTicks;
            if (lockOnTarget == nullptr)
                playerMove(*this, player, true);
            else
                OrientFrame::turnToward(kTurnRate, player.frame, dir, true);
        }
        // AT12 is the normal attack, which cannot be charged.
        if (!codeIs(name, "AT12")) playerAttackCharge(*this, player);
        return;
    }
    if (lockOnTarget != nullptr) OrientFrame::turnToward(kTurnRate, player.frame, dir, true);
    if (itemGuard == 0 && itemButton(*this, player) == ItemStep::End) return;
    if (playerChooseAttack(*this, player) == 1) return;
    playerMove(*this, player, false);
}

// Unlike normal control, movement runs during attacks too, gun shots included, and on the tick an
// attack starts. Only the item button can end the tick before it.
void PlayerControl::updateCameraMode(Chr& player, const char* name, const Vec3& dir) {
    if (startsWith(name, "AT")) {
        if (!isGunShot(name)) {
            if (steerTicks < kSteerTicks) ++steerTicks;
            if (!codeIs(name, "AT12")) playerAttackCharge(*this, player);
        }
        if (lockOnTarget != nullptr) OrientFrame::turnToward(kTurnRate, player.frame, dir, true);
        playerMove(*this, player, false);
        return;
    }
    if (lockOnTarget != nullptr) OrientFrame::turnToward(kTurnRate, player.frame, dir, true);
    if (updateItemsCameraMode(player) == 1) return;
    playerChooseAttack(*this, player);
    playerMove(*this, player, false);
}

int PlayerControl::updateItemsCameraMode(Chr& player) {
    if (itemGuard != 0) return 0;
    return itemButton(*this, player) == ItemStep::End ? 1 : 0;
}

// Lock-on lasts while its button is held. A target is kept until it becomes invalid or leaves
// kLockOnRange, even if another character comes closer; a dropped one can be replaced in the same
// tick.
void PlayerControl::updateLockOn(Chr& player, uint32_t held) {
    const auto drop = [this] {
        lockOnTarget = nullptr;
        lockOnActive = 0.0f;
    };
    if ((held & mapped(kLockOn)) == 0) {
        drop();
        return;
    }
    const CharacterList& list = characterList();
    if (lockOnTarget != nullptr) {
        // The stored pointer is only compared until it is found in the live list, as its character
        // may be gone. The id tells apart a new character at the same address.
        const auto same = [this](const Chr* c) {
            return c == lockOnTarget && !c->removed() && c->id == lockOnTargetId;
        };
        const auto it = std::find_if(list.live.begin(), list.live.end(), same);
        const bool stays = it != list.live.end() && chrUsable(**it) && chrSurfaceDistance(player, **it) <= kLockOnRange;
        if (!stays) drop();
    }
    const Chr* enemy = nullptr;
    const Chr* npc = nullptr;
    float enemyDistance = 0.0f;
    float npcDistance = 0.0f;
    for (const Chr* c : list.live) {
        if (c == nullptr || c->removed()) continue;
        if (c->kind == Chr::Enemy && c->status.hp != 0) {
            const float d = chrSurfaceDistance(player, *c);
            if (enemy == nullptr || d < enemyDistance) enemy = c, enemyDistance = d;
        } else if (c->kind == Chr::Npc) {
            const float d = chrSurfaceDistance(player, *c);
            if (npc == nullptr || d < npcDistance) npc = c, npcDistance = d;
        }
    }
    if (enemy != nullptr && enemyDistance > kLockOnRange) enemy = nullptr;
    if (npc != nullptr && npcDistance > kLockOnRange) npc = nullptr;
    if (enemy == nullptr && npc == nullptr) {
        drop();
        return;
    }
    // The nearer of the two wins, and the NPC on a tie: enemy and NPC both at 300 choose the NPC.
    const Chr* chosen = npc != nullptr && (enemy == nullptr || enemyDistance >= npcDistance) ? npc : enemy;
    if (lockOnTarget != nullptr) return;
    lockOnTarget = const_cast<Chr*>(chosen);
    lockOnActive = 1.0f;
    lockOnTargetId = chosen->id;
}

// Height is left out, so the player turns on the ground plane only. Needs a non-null lockOnTarget.
Vec3 PlayerControl::lockOnDirection(const Chr& player) const {
    Vec3 d{lockOnTarget->frame.position.x - player.frame.position.x, 0.0f,
           lockOnTarget->frame.position.z - player.frame.position.z};
    alchemy::vec3Normalize(d);
    return d;
}

// Strong wins when both buttons are pressed. A return of 0 lets update go on to movement in the
// same tick.
int playerChooseAttack(PlayerControl& pc, Chr& player) {
    const uint32_t pressed = padState().pressed;
    const bool normal = (pressed & mapped(kNormalAttack)) != 0;
    const bool strong = (pressed & mapped(kStrongAttack)) != 0;
    if (!normal && !strong) return 0;
    // While confused, normal attacks do nothing and a strong one fails when the draw has its top
    // bit set. The draw advances the game's random state, which playerMove uses as well.
    if ((player.status.statusBits & kStatusConfused) != 0) {
        if (!strong) return 0;
        if (static_cast<int32_t>(randomNext(gameRandomState())) < 0) return 0;
    }
    // Cleared before the action starts, because update and playerAttackCharge count up from 0
    // during it.
    pc.steerTicks = 0;
    pc.charge = 0;
    player.body.extraVelocity = {};
    const int stance = playerWeaponStance();
    const char* code;
    if (!strong) {
        // Stance 3 has no normal attack, and its strong one needs a weapon with a counter.
        if (stance == 3) return 0;
        code = "AT12";
    } else if (stance == 3) {
        const MoveHooks& hooks = moveHooks();
        if (!hooks.weaponHasCounter || !hooks.weaponHasCounter()) return 0;
        code = "AT01";
    } else {
        // Strong attacks of stance 3 are left out of this count and of the tracking flag.
        GameCounters::instance().add(kStrongAttackCounter, 1);
        if (playerTrackingActive()) GameFlags::instance().set(kFlagTrackedStrongAttack);
        code = strongAttackCode(player, stance);
    }
    // The aim rules turn the player first: the aim assist's, then the gun's.
    aimAttackStart(pc, player, stance);
    gunAimAttackStart(pc, player, stance);
    player.runner.play(playerActionName(code));
    return 1;
}

// Charging has two stages. Holding the strong button through the opening attack counts to 8 and
// starts AT05; within AT05 the count begins again and grows to kChargeMax until release. A
// released or refused charge stays so until playerChooseAttack resets it.
void playerAttackCharge(PlayerControl& pc, Chr& player) {
    if ((player.status.statusBits & kStatusConfused) != 0) return;
    if ((pc.charge & (PlayerControl::kChargeReleased | PlayerControl::kChargeRefused)) != 0) return;
    const bool held = (padState().held & mapped(kStrongAttack)) != 0;
    if (codeIs(player.runner.currentName(), "AT05")) {
        const bool hold = (player.runner.flags & ActRunner::kPadWindow2) != 0;
        // Counting in AT05 starts only once the action opens its second pad window.
        if (pc.charge == PlayerControl::kChargeStarting && hold) pc.charge = 0;
        if (!held) {
            // Released before the window opened: there is no charge to let go, so the player may
            // move instead.
            if (pc.charge == PlayerControl::kChargeStarting) {
                playerMove(pc, player, false);
            } else {
                // The flag is added to the count, which keeps the charge reached. Outside the
                // window the animation returns to normal speed.
                pc.charge |= PlayerControl::kChargeReleased;
                if (!hold && player.runner.anim != nullptr) player.runner.anim->setTimeScale(1.0f);
            }
        } else if (pc.charge != PlayerControl::kChargeStarting) {
            pc.charge = std::min(pc.charge + 1, PlayerControl::kChargeMax);
        }
        return;
    }
    if (!held) {
        // Letting go early rules out a charge for the rest of this attack.
        pc.charge = PlayerControl::kChargeRefused;
        return;
    }
    pc.charge += 1;
    // The count starts at 0, so the eighth tick with the button held starts AT05.
    if (pc.charge > 7) {
        pc.charge = PlayerControl::kChargeStarting;
        player.runner.play(playerActionName("AT05"));
    }
}

// Gathers pad, camera axes, talk camera and status into one record. Without a camera the axes keep
// their defaults; an active free camera replaces them.
MoveOutputs playerMoveInput(const PlayerControl& pc, const Chr& player) {
    MoveOutputs in;
    const PadState& pad = padState();
    in.stickX = pad.leftStick.x;
    in.stickY = pad.leftStick.y;
    in.stickMagnitude = pad.leftStick.magnitude;
    in.held = pad.held;
    if (pc.camera != nullptr) {
        in.cameraA = {pc.camera->direction.x, 0.0f, pc.camera->direction.z};
        in.cameraB = {pc.camera->axisX.x, 0.0f, pc.camera->axisX.z};
    }
    if (freeCameraState().active != 0) freeCameraAxes(in.cameraA, in.cameraB);
    if (const MoveHooks& hooks = moveHooks(); hooks.talkCamera) {
        float eye[3] = {};
        float target[3] = {};
        // The first call writes to scratch arrays, so the record stays untouched when there is no
        // talk camera. The next two store one vector each and send the other to scratch.
        if (hooks.talkCamera(eye, target)) {
            in.talkCamera = 1;
            hooks.talkCamera(&in.talkEye.x, target);
            hooks.talkCamera(eye, &in.talkTarget.x);
        }
    }
    in.statusBits = player.status.statusBits;
    in.moveSpeedBonus = player.status.flagBonus[0];
    in.hp = player.status.hp;
    in.maxHp = player.status.effectiveMaxHp();
    in.action = player.runner.currentName();
    in.weaponStance = playerWeaponStance();
    return in;
}

void playerMove(PlayerControl& pc, Chr& player, bool useStoredDirection) {
    MoveOutputs in = playerMoveInput(pc, player);
    Vec3 d;
    if (useStoredDirection && in.stickMagnitude > 0.0f && in.talkCamera == 0 && aimStoredDirection(pc, player, d)) {
        // The stick is rewritten so that the gait turns the player along the stored direction.
        Vec3 c{in.cameraA.x, 0.0f, in.cameraA.z};
        // The direction is projected on the camera's axes. With cameraA (0,0,1), cameraB (1,0,0)
        // and a stored direction of (1,0,0), the stick becomes x 1, y 0; its magnitude is
        // unchanged.
        alchemy::vec3Normalize(c);
        in.stickY = d.z * c.z + d.x * c.x;
        in.stickX = d.z * in.cameraB.z + d.x * in.cameraB.x;
    }
    playerMoveStep(pc, player.frame, player.body, in, playOn(player), gameRandomState(), useStoredDirection);
}

void playerCancelToIdle(Chr& player, const PlayerControl& pc) {
    chrPlayIdle(player.body, playerMoveInput(pc, player), playOn(player));
}

}  // namespace zimbrel::game
