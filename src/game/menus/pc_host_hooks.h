// What the PC pages reach of the program around the game: the presentation
// settings (zimbrel_port.ini), the controls record (controls.ini) and the key names of controls.ini. The live
// keyboard and mouse the pages read from the raylib layer itself. The game keeps no host record itself: the program
// fills these slots at start-up (hooksInstall) over its own records; a clean session has none, and the pages then
// change nothing outside the game.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zimbrel::game::ui {

inline constexpr int kPcPadInputs = 25;
inline constexpr int kPcKeySlots = 4;
inline constexpr int kPcMouseSlots = 2;
inline constexpr int kPcGamepadSlots = 2;

// The fields of zimbrel_port.ini the pages show and change.
struct PcPortValues {
    int32_t fpsMode = 0;  // 0 vsync, 1 30, 2 60, 3 120, 4 144, 5 uncapped
    bool interpolation = true;
    uint8_t hud = 0;    // 0 edge, 1 classic
    uint8_t voice = 1;  // 0 Japanese, 1 English
    float maxAspect = 7.0f / 3.0f;
    float windowAspect = 16.0f / 9.0f;
    uint8_t window = 0;      // 0 windowed, 1 borderless
    uint8_t seeThrough = 0;  // 0 object, 1 silhouette
    bool operator==(const PcPortValues&) const = default;
};

// Which PC inputs press one pad input; 0 is an empty slot.
struct PcBinding {
    std::array<int32_t, kPcKeySlots> keys{};
    std::array<int32_t, kPcMouseSlots> mouse{};
    std::array<int32_t, kPcGamepadSlots> gamepad{};
    bool operator==(const PcBinding&) const = default;
};

// The fields of controls.ini the pages show and change.
struct PcControlValues {
    std::array<PcBinding, kPcPadInputs> inputs{};
    float sensitivityX = 0.15f;
    float sensitivityY = 0.12f;
    bool invertX = false;
    bool invertY = false;
    int32_t freeCamera = 0;  // 0 auto, 1 on, 2 off
    int32_t releaseCursor = 290;
    bool operator==(const PcControlValues&) const = default;
};

struct PcHostHooks {
    std::function<PcPortValues()> readPort;
    // Stores the values in the live record (nothing is applied or saved).
    std::function<void(const PcPortValues&)> writePort;
    std::function<void()> applyFrameRate;
    // Writes zimbrel_port.ini from the live record; false (logged by the writer) when it cannot.
    std::function<bool()> savePort;

    std::function<PcControlValues()> readControls;
    // Installs a copy of the live controls record carrying these values.
    std::function<void(const PcControlValues&)> writeControls;
    std::function<PcControlValues()> defaultControls;
    // Writes controls.ini from the live record; false (logged by the writer) when it cannot.
    std::function<bool()> saveControls;

    std::function<std::string(int32_t code)> keyNameFromCode;
    std::function<int32_t(std::string_view name)> keyCodeFromName;
};

PcHostHooks& pcHostHooks();

}  // namespace zimbrel::game::ui
