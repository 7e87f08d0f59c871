/*
 * Copies settings between the host's live records and the value structs the menu pages edit, and
 * hands the pages the functions that do it. Port values are written straight into the live record,
 * while control values go through a copy of the config passed to setControlsConfig. Writing
 * changes only the running program; the files change through the separate save hooks or the aim
 * setters' save flag.
 */
#include "host/pc_page_hooks.h"

#include "game/menus/pc_page_base.h"
#include "game/player/player_control.h"
#include "host/controls_config.h"
#include "host/port_settings.h"
#include "host/port_window.h"

namespace zimbrel {

namespace {

using game::ui::PcControlValues;
using game::ui::PcPortValues;

// Enums cross to the pages as plain uint8_t numbers, which storePortValues casts back without a
// check, so the pages must hand back numbers of existing enumerators. A setting added here needs
// its line there too, or edits to it are lost.
PcPortValues portValues() {
    const PortSettingsRecord& r = portSettings();
    PcPortValues v;
    v.fpsMode = r.fpsMode;
    v.interpolation = r.interpolation;
    v.hud = static_cast<uint8_t>(r.hudLayout);
    v.voice = static_cast<uint8_t>(r.voice);
    v.maxAspect = r.maxAspect;
    v.windowAspect = r.windowAspect;
    v.window = static_cast<uint8_t>(r.windowMode);
    v.seeThrough = static_cast<uint8_t>(r.seeThrough);
    return v;
}

void storePortValues(const PcPortValues& v) {
    PortSettingsRecord& r = portSettings();
    r.fpsMode = v.fpsMode;
    r.interpolation = v.interpolation;
    r.hudLayout = static_cast<HudLayout>(v.hud);
    r.voice = static_cast<VoiceLanguage>(v.voice);
    r.maxAspect = v.maxAspect;
    r.windowAspect = v.windowAspect;
    r.windowMode = static_cast<WindowMode>(v.window);
    r.seeThrough = static_cast<SeeThrough>(v.seeThrough);
}

PcControlValues controlValues(const ControlsConfig& c) {
    PcControlValues v;
    // The page struct sets the count, so the config's inputs need at least as many entries, in the
    // same order.
    for (size_t i = 0; i < v.inputs.size(); ++i) {
        v.inputs[i].keys = c.inputs[i].keys;
        v.inputs[i].mouse = c.inputs[i].mouse;
        v.inputs[i].gamepad = c.inputs[i].gamepad;
    }
    v.sensitivityX = c.sensitivityX;
    v.sensitivityY = c.sensitivityY;
    v.invertX = c.invertX;
    v.invertY = c.invertY;
    v.freeCamera = c.freeCamera;
    v.releaseCursor = c.releaseCursorKey;
    return v;
}

// Starts from the live config, not an empty one, so that fields the pages don't carry, such as
// aimAssist and cameraRelativeAttacks, keep their values.
void storeControlValues(const PcControlValues& v) {
    ControlsConfig c = controlsConfig();
    for (size_t i = 0; i < v.inputs.size(); ++i) {
        c.inputs[i].keys = v.inputs[i].keys;
        c.inputs[i].mouse = v.inputs[i].mouse;
        c.inputs[i].gamepad = v.inputs[i].gamepad;
    }
    c.sensitivityX = v.sensitivityX;
    c.sensitivityY = v.sensitivityY;
    c.invertX = v.invertX;
    c.invertY = v.invertY;
    c.freeCamera = v.freeCamera;
    c.releaseCursorKey = v.releaseCursor;
    setControlsConfig(c);
}

}  // namespace

void installPcPageHooks() {
    game::ui::PcHostHooks& h = game::ui::pcHostHooks();
    h.readPort = &portValues;
    h.writePort = &storePortValues;
    h.applyFrameRate = &applyFrameRate;
    h.savePort = &savePortSettings;
    h.readControls = [] { return controlValues(controlsConfig()); };
    h.writeControls = &storeControlValues;
    // Only returns the defaults; they take effect once the caller passes them to writeControls.
    h.defaultControls = [] { return controlValues(defaultControlsConfig()); };
    h.saveControls = [] { return saveControls(controlsConfig()); };
    // The aim rules read and change the aim settings of controls.ini; the pages
    // show the rules' view of them, in which the environment overrides win.
    game::PlayerAimHooks& aim = game::playerAimHooks();
    aim.settingsAssistLevel = [] { return controlsConfig().aimAssist; };
    aim.settingsCameraAttacks = [] { return controlsConfig().cameraRelativeAttacks; };
    // A save writes the whole config, so control changes made earlier through writeControls but
    // not yet saved go to the file as well.
    aim.settingsSetAssistLevel = [](int32_t level, bool save) {
        ControlsConfig c = controlsConfig();
        c.aimAssist = level;
        setControlsConfig(c);
        if (save) saveControls(c);
    };
    aim.settingsSetCameraAttacks = [](bool on, bool save) {
        ControlsConfig c = controlsConfig();
        c.cameraRelativeAttacks = on;
        setControlsConfig(c);
        if (save) saveControls(c);
    };
    h.keyNameFromCode = &keyNameFromCode;
    h.keyCodeFromName = &keyCodeFromName;
}

}  // namespace zimbrel
