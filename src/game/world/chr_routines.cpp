/*
 * Runs short story scripts as a small state machine whose state is the character's routine word.
 * One group is picked from the last started event and runs once that event is over; the other
 * watches the player's approach, or is started by a shot, and waits for a long fade before it
 * changes the run's progress. Both lock player control and finish by asking the reaction machine
 * to end the current reaction.
 */
#include "game/world/chr_routines.h"

#include "audio/sound_manager.h"
#include "audio/sound_system.h"
#include "game/chr/chr.h"
#include "game/chr/equip_models.h"
#include "game/events/event_bindings.h"
#include "game/events/event_mode.h"
#include "game/items/inventory.h"
#include "game/items/item_world.h"
#include "game/items/items.h"
#include "game/objects/game_adapter.h"
#include "game/player/player_control.h"
#include "game/progress/run_progress.h"
#include "game/progress/run_state.h"
#include "game/shell/four_cc.h"
#include "game/shell/game_flags.h"
#include "game/shell/scene_manager.h"
#include "game/ui2d/screen_fade.h"
#include "game/world/game_scene.h"
#include "game/world/point_triggers.h"

namespace zimbrel::game {

namespace {

constexpr uint32_t kBlack = 0xff000000u;
// Compared with a squared distance, which spares the square root.
constexpr float kApproachRadiusSquared = 40000.0f;  // 200 units
constexpr int32_t kApproachTicks = 30;
constexpr int32_t kApproachFade = 150;
constexpr int32_t kShotFade = 170;
constexpr uint32_t kFlagNoApproach = 33;
constexpr uint32_t kFlagToggled = 88;
constexpr uint32_t kFlagFallSave = 30;
constexpr uint32_t kFlagFallSaved = 957;

void lockControl() {
    if (PlayerControl* pc = playerControl()) pc->flags |= PlayerControl::kLocked;
}

ChrRoutine routineOf(const Chr& chr) { return static_cast<ChrRoutine>(chr.routine); }

// Does nothing when no sound system is bound or when the stub manager is the one in use.
void fadeOutMusic() {
    audio::SoundSystem* system = eventBoundSoundSystem();
    if (system != nullptr && &soundManager() != &soundStubManager()) system->fadeOutBgm(0);
}

// The fade that ends an approach or a shot: clear at once, then to black, held.
void startLongFade(int32_t frames) {
    ScreenFade& fade = ScreenFade::instance();
    fade.start(0, 0, 0);
    fade.start(kBlack, frames, 1);
}

void askSave() { pointTriggerAskSave(pointTriggerCreate(fourCc("PT99"))); }

// Spawns the item character and puts its item in the bag; the item character when the bag refused it.
Chr* handOver(uint32_t tag, bool& refused) {
    // Null means there is no item to deal with: the spawn failed or the character carries none.
    // The refused flag has a meaning only together with a returned character.
    refused = false;
    Chr* chr = characterList().spawn(tag, true);
    if (chr == nullptr || chr->itemLink == nullptr) return nullptr;
    if (!itemsInventory().add(itemsContext(), chr->itemLink)) refused = true;
    return chr;
}

void giveIs01() {
    bool refused = false;
    // An item the bag refuses is destroyed here, while giveIs04 drops it into the world. The black
    // screen and the save prompt follow whatever happened to the item.
    if (Chr* chr = handOver(fourCc("IS01"), refused); chr != nullptr && refused) itemsGame().destroyItem(chr->itemLink);
    chrFadeToBlack();
    askSave();
}

void giveIs04() {
    bool refused = false;
    Chr* chr = handOver(fourCc("IS04"), refused);
    if (chr == nullptr || !refused) return;
    // A full bag: the item falls at the player's feet.
    if (const Chr* player = characterList().player) {
        // Both positions are set before the launch: the character's frame and the linked item's
        // own. Without a player they stay where the spawn put them.
        chr->frame.position = player->frame.position;
        chr->itemLink->position = player->frame.position;
    }
    itemLaunch(itemsContext(), chr->itemLink, -1.0f, nullptr);
}

}  // namespace

// Events 1, 51, 52 and 53 share a routine that looks at the event number again when it runs. An
// unlisted number gives Idle, which has no effect of its own but still goes through the end of the
// reaction and so releases control.
ChrRoutine chrPostEventRoutineFor(int32_t lastEvent) {
    switch (lastEvent) {
        case 1:
        case 51:
        case 52:
        case 53: return ChrRoutine::EndOrFloor91;
        case 6:
        case 62: return ChrRoutine::GiveIs01;
        case 13: return ChrRoutine::GiveIs04;
        case 10:
        case 83: return ChrRoutine::EndRun;
        case 71:
        case 72: return ChrRoutine::ToggleFlag88;
        case 11: return ChrRoutine::EndRunAfter11;
        case 15: return ChrRoutine::Ending;
        case 50: return ChrRoutine::AfterFall;
        default: return ChrRoutine::Idle;
    }
}

void chrFadeToBlack() {
    ScreenFade& fade = ScreenFade::instance();
    fade.start(kBlack, 0, 0);
    fade.start(kBlack, 1, 0);
}

// Leaves a reaction of positive priority alone. Otherwise it drops a pending request and raises
// the end flag, and the next transition in chrTick then clears the current reaction.
void chrRequestIdle(Chr& chr) {
    ChrReaction& r = chr.reaction;
    if ((r.current != 0 || r.requested != 0) && r.priority > 0) return;
    r.requested = 0;
    r.end = 1;
    r.value = 0;
    r.priority = 0;
    r.requestedPriority = 0;
}

void playerControlUnlock() {
    if (PlayerControl* pc = playerControl()) pc->flags &= ~PlayerControl::kLocked;
}

// The lock taken here is released by leaveState in the character tick when the PostEvent reaction
// is left, so the two must stay paired.
void chrPickPostEventRoutine(Chr& chr) {
    lockControl();
    chr.routine = static_cast<int32_t>(chrPostEventRoutineFor(eventState().lastStarted));
}

void chrRunPostEventRoutine(Chr& chr) {
    // Called every tick of the reaction: it waits here until the event is over, so that the
    // routine's effects do not land in the middle of it.
    if (eventIsRunning() || chr.routine == 0) return;
    RunState& rt = runState();
    GameFlags& flags = GameFlags::instance();
    switch (routineOf(chr)) {
        case ChrRoutine::Idle: break;
        case ChrRoutine::EndOrFloor91:
            chrFadeToBlack();
            // Only event 1 leads on to floor 91, with the screen fade frozen; 51, 52 and 53 end
            // the run.
            if (eventState().lastStarted == 1) {
                ScreenFade::instance().freeze(1);
                progressSetNextFloor(rt, 91, 1);
            } else {
                progressEndRun(rt);
            }
            break;
        case ChrRoutine::GiveIs01: giveIs01(); break;
        case ChrRoutine::GiveIs04: giveIs04(); break;
        case ChrRoutine::EndRun:
        case ChrRoutine::EndRunAfter11:
            chrFadeToBlack();
            progressEndRun(rt);
            break;
        case ChrRoutine::ToggleFlag88:
            chrFadeToBlack();
            // The flag changes before the run ends, so each pass through this routine leaves it
            // the other way round.
            if (flags.test(kFlagToggled))
                flags.clear(kFlagToggled);
            else
                flags.set(kFlagToggled);
            progressEndRun(rt);
            break;
        case ChrRoutine::Ending:
            chrFadeToBlack();
            SceneManager::instance().request(sceneIdPack("Ending.."));
            break;
        case ChrRoutine::AfterFall:
            chrFadeToBlack();
            // The save prompt comes up unless flag 30 is set while flag 957 is still clear; that
            // one combination goes to the ending trigger.
            if (!flags.test(kFlagFallSave) || flags.test(kFlagFallSaved))
                askSave();
            else
                progressOnTriggerEnding(rt);
            break;
        // An approach state or an unknown value leaves without ending the reaction.
        default: return;
    }
    // The routine ran once: back to no reaction, which unlocks control.
    ChrReaction& r = chr.reaction;
    // A stricter limit than in chrRequestIdle: priorities 1 and 2 give way here, and only 3 or
    // more keeps the reaction.
    if ((r.current != 0 || r.requested != 0) && r.priority >= 3) return;
    r.requested = 0;
    r.end = 1;
    r.value = 0;
    r.priority = 2;
    r.requestedPriority = 2;
}

// With flag 33 set or an event running, the routine word becomes 0 and chrRunApproachRoutine does
// nothing for this character.
void chrArmApproachRoutine(Chr& chr) {
    const bool disarmed = GameFlags::instance().test(kFlagNoApproach) || eventIsRunning();
    chr.routine = disarmed ? 0 : static_cast<int32_t>(ChrRoutine::ApproachArmed);
    chr.approachTicks = 0;
}

void chrRunApproachRoutine(Chr& chr) {
    switch (routineOf(chr)) {
        case ChrRoutine::ApproachArmed: {
            Chr* player = characterList().player;
            if (player == nullptr) return;
            const float dx = chr.frame.position.x - player->frame.position.x;
            const float dz = chr.frame.position.z - player->frame.position.z;
            const alchemy::Vec3& v = player->body.extraVelocity;
            // The offset points from the player to the character, so a positive dot product with
            // the player's velocity means walking closer. Height is ignored. An offset of (150,
            // 100) gives 32500, which is inside the radius; (150, 150) gives 45000, which is
            // outside.
            if (dx * dx + dz * dz < kApproachRadiusSquared && v.x * dx + v.z * dz > 0.0f)
                ++chr.approachTicks;
            else
                chr.approachTicks = 0;
            // The count restarts on any tick that fails the test, so it takes 31 ticks in a row to
            // fire.
            if (chr.approachTicks <= kApproachTicks) return;
            lockControl();
            linkPlayerIdle(*player);
            startLongFade(kApproachFade);
            chr.routine = static_cast<int32_t>(ChrRoutine::ApproachFired);
            fadeOutMusic();
            return;
        }
        case ChrRoutine::ApproachFired:
            // The progress change waits for the fade to run out, so it happens behind a black
            // screen.
            if (ScreenFade::instance().framesLeft != 0) return;
            progressOnTriggerEnding(runState());
            chrRequestIdle(chr);
            return;
        case ChrRoutine::Leaving:
            if (ScreenFade::instance().framesLeft != 0) return;
            progressOnTriggerExit(runState());
            chrRequestIdle(chr);
            return;
        default: return;
    }
}

// The shot's way into the state that chrRunApproachRoutine finishes: it overwrites an armed or
// fired approach, and the run then leaves by the exit trigger and not the ending one.
void chrStartLeaveRoutine(Chr& chr) {
    audio::SoundSystem* system = eventBoundSoundSystem();
    const bool gameSound = system != nullptr && &soundManager() != &soundStubManager();
    // The running voice is stopped before the new line is asked for. Flag 22 wins when flag 5 is
    // set too; with neither, no line is played.
    if (gameSound) system->stopVoice();
    const GameFlags& flags = GameFlags::instance();
    if (flags.test(22))
        soundManager().playVoice(1.0f, 1130);
    else if (flags.test(5))
        soundManager().playVoice(1.0f, 1127);
    lockControl();
    if (Chr* player = characterList().player) linkPlayerIdle(*player);
    startLongFade(kShotFade);
    chr.routine = static_cast<int32_t>(ChrRoutine::Leaving);
    fadeOutMusic();
}

}  // namespace zimbrel::game
