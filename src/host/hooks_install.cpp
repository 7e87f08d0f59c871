/*
 * Wires the host's pad, settings and sound functions into the game, scene and tool layers by
 * handing over function pointers and lambdas. The installed functions are called later by those
 * layers, so what they capture or point to has to stay valid after hooksInstall() returns.
 */
#include "host/hooks_install.h"

#include "alchemy/anim_clock.h"
#include "alchemy/scene_clock.h"
#include "audio/sound_system.h"
#include "game/events/event_bindings.h"
#include "game/events/event_mode.h"
#include "game/shell/frame_state.h"
#include "game/ui2d/button_label.h"
#include "game/ui2d/display_layout.h"
#include "game/ui2d/menu_pointer.h"
#include "game/world/game_view.h"
#include "game/world/listener_hooks.h"
#include "host/command_line_flags.h"
#include "host/key_labels.h"
#include "host/main_options.h"
#include "host/pad_input.h"
#include "host/pc_page_hooks.h"
#include "host/port_settings.h"
#include "host/setup_entry.h"
#include "raylib.h"
#include "tools/dev_tools.h"

namespace zimbrel {

namespace {

// A shot run draws one frame per tick and must give the same picture every
// time: its frames last one tick, whatever the wall clock says.
game::GameViewSettingsFn viewSettings(bool shotRun) {
    // The flag is captured by value because the callback can outlive this call. The settings are
    // read anew each time it runs, so a changed setting shows up without installing the callback
    // again.
    return [shotRun] {
        const PortSettingsRecord& settings = portSettings();
        game::GameViewSettings out;
        out.interpolation = settings.interpolation;
        out.silhouette = settings.seeThrough == SeeThrough::Silhouette;
        out.freeCameraEnabled = freeCameraEnabled();
        // The fixed value is one logic tick, 1.001 / 30 = about 0.03337 s, matching kTickSeconds
        // of the frame pacer.
        out.frameTime = shotRun ? 1.001f / 30.0f : GetFrameTime();
        return out;
    };
}

}  // namespace

void hooksInstall(const MainOptions& options, audio::SoundSystem* sound) {
    alchemy::sceneSetClock([] { return static_cast<int64_t>(alchemy::animClockNow()); });

    game::FrameState& frame = game::FrameState::instance();
    frame.padSource = &padBuildRecord;
    padSetExtraButtonsHook(&game::ui::menuPadHook);

    game::setDisplayLayoutFn(&portDisplayLayout);
    game::setButtonLabelHook(&padButtonKeyLabel);
    installPcPageHooks();

    // Sound is optional: with a null pointer these three hooks are left untouched. The lambda
    // keeps the bare pointer, so the sound system must live as long as the hook can be called.
    if (sound) {
        frame.endOfTickHook = [sound] { sound->tick(); };
        game::eventBindSoundSystem(sound);
        game::soundInstallListenerHooks(sound);
    }

    game::eventSetDiagnostics(!isPlainStart());
    tools::devToolsInstall(tools::DevToolsHost{&padForceButtons, &padForceStick, options.isShotRun()});
    game::gameViewSetSettings(viewSettings(options.isShotRun()));
    installCommandLineFlags(options.flagEdits, options.ctlFlagBits);
}

}  // namespace zimbrel
