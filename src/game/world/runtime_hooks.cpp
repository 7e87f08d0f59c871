#include "game/world/runtime_hooks.h"

#include "audio/sound_manager.h"
#include "audio/sound_system.h"
#include "game/chr/act_runner.h"
#include "game/chr/chr.h"
#include "game/combat/act_executor.h"
#include "game/combat/chr_runtime_hooks.h"
#include "game/effects/effects_world.h"
#include "game/events/event_bindings.h"
#include "game/events/event_mode.h"
#include "game/items/game_ui.h"
#include "game/items/item_hooks.h"
#include "game/player/player_control.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_config.h"
#include "game/shell/game_flags.h"
#include "game/shell/text_language.h"
#include "game/ui2d/message_window.h"
#include "game/world/game_camera.h"

namespace zimbrel::game {

namespace {

float* xyz(alchemy::Vec3& v) { return &v.x; }

void spawnEffect(int effect, const alchemy::Vec3& position, const alchemy::Vec3* rotation, float scale) {
    const alchemy::Vec3 scales{scale, scale, scale};
    effectsWorld().spawn(0.0f, effect, &position, rotation, &scales);
}

// The combat runtime's mute slot: on silences sound effects and voices, while
// the game's own sound system is the current manager.
void muteSoundEffects(bool on) {
    audio::SoundSystem* system = eventBoundSoundSystem();
    if (!system || &soundManager() == &soundStubManager()) return;
    if (on) {
        system->muteSeAndVoice();
    } else {
        system->unmuteSeAndVoice();
    }
}

void fillCombatRuntime(ChrRuntimeHooks& hooks) {
    hooks.endEffect = [](int id) { effectsWorld().stop(id); };
    hooks.muteSeAndVoice = &muteSoundEffects;
    hooks.spawnEffect = [](int effect, const alchemy::Vec3& position, const alchemy::Vec3* rotation, float scale) {
        spawnEffect(effect, position, rotation, scale);
    };
}

void fillActionRunner(ActRunnerHooks& hooks) {
    hooks.playSe3D = [](float volume, int id, alchemy::Vec3 position) {
        return static_cast<int>(soundManager().playSe3D(volume, id, xyz(position)));
    };
    hooks.startLoopSe = hooks.playSe3D;
    hooks.stopSound = [](int handle, int value) { soundManager().stopSe(static_cast<uint32_t>(handle), value); };
    hooks.playVoice = [](int id) { soundManager().playVoice(1.0f, id); };
    hooks.playBgm = [](int id) { soundManager().playBgm(id, 0, 1); };
    hooks.spawnEffect = [](int effect, alchemy::Vec3 position, const alchemy::Vec3* rotation, float scale) {
        const ChrRuntimeHooks& combat = chrRuntimeHooks();
        if (!combat.spawnEffect) return;
        combat.spawnEffect(effect, position, rotation, scale);
    };
    hooks.jointEffectCommand = &chrJointEffectCommand;
    hooks.killJointEffects = &chrKillJointEffects;
    hooks.startEvent = [](int n) { eventStart(n); };
    hooks.padPressed = [] { return padState().pressed; };
    hooks.actionButton = [](int action) { return ButtonMap::instance().buttons[static_cast<size_t>(action & 7)]; };
    hooks.playerControl = [] { return playerControl(); };
    hooks.addCounter = [](int counter, int amount) {
        GameCounters::instance().add(static_cast<uint32_t>(counter), static_cast<uint32_t>(amount));
    };
}

}  // namespace

void installRuntimeHooks() {
    fillCombatRuntime(chrRuntimeHooks());
    fillActionRunner(actRunnerHooks());
    itemsInstallRuntimeHooks();
}

void installSceneRuntimeHooks() {
    setPlayerControlHook([](Chr& chr) {
        if (PlayerControl* control = playerControl()) control->update(chr);
    });
    ChrRuntimeHooks& hooks = chrRuntimeHooks();
    hooks.showMessage = [](int text, int number) {
        const char* format = stringsGet(text);
        if (format) itemsMessageWindow().printf(format, number);
    };
    hooks.hudSetHp = [](int hp) { statusHudSetHp(hp); };
    hooks.hudSetVt = [](int vt) { statusHudSetVt(vt); };
    hooks.cameraEye = [] {
        const PlayerControl* control = playerControl();
        if (!control || !control->camera) return alchemy::Vec3{};
        const alchemy::Mat4& world = control->camera->matrix;
        return alchemy::Vec3{world[12], world[13], world[14]};
    };
}

void installCharacterRuntimeHooks() {
    EventBindings& bindings = eventBindings();
    bindings.holdPlayer = [](Chr& chr) { chr.reaction.request(ChrReaction::PostEvent, 0, 2); };
    bindings.statusVisual = [](int status, bool on) {
        if (Chr* player = characterList().player) player->status.setStatusVisual(status, on);
    };
}

}  // namespace zimbrel::game
