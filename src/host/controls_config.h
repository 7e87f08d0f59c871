// controls.ini: which PC keys, mouse inputs and gamepad buttons press each of
// the pad's 25 inputs, and the tuning of mouse look, gamepad and aiming. One
// process-wide record, read from the file on first use.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace zimbrel {

inline constexpr int kPadInputCount = 25;
// Inputs 0..15 press button bit 1 << i; the rest drive the sticks.
inline constexpr int kPadButtonInputCount = 16;
inline constexpr int kInputLeftStickUp = 16;
inline constexpr int kInputLeftStickDown = 17;
inline constexpr int kInputLeftStickLeft = 18;
inline constexpr int kInputLeftStickRight = 19;
inline constexpr int kInputRightStickUp = 20;
inline constexpr int kInputRightStickDown = 21;
inline constexpr int kInputRightStickLeft = 22;
inline constexpr int kInputRightStickRight = 23;
inline constexpr int kInputWalk = 24;

inline constexpr int kBindingKeySlots = 4;
inline constexpr int kBindingMouseSlots = 2;
inline constexpr int kBindingGamepadSlots = 2;

// Mouse input codes: 1..7 are mouse buttons 0..6, then the wheel.
inline constexpr int32_t kMouseWheelUp = 8;
inline constexpr int32_t kMouseWheelDown = 9;
// Gamepad button codes (raylib's values) that also have an analog trigger.
inline constexpr int32_t kGamepadLeftTrigger2 = 10;
inline constexpr int32_t kGamepadRightTrigger2 = 12;

inline constexpr int32_t kKeyF1 = 290;

// Which PC inputs press one pad input; 0 is an empty slot.
struct InputBinding {
    std::array<int32_t, kBindingKeySlots> keys{};
    std::array<int32_t, kBindingMouseSlots> mouse{};
    std::array<int32_t, kBindingGamepadSlots> gamepad{};
    bool operator==(const InputBinding&) const = default;
};

struct ControlsConfig {
    std::array<InputBinding, kPadInputCount> inputs;
    float walkMagnitude = 0.6f;     // left-stick magnitude while walk is held, 0.05..0.85
    float sensitivityX = 0.15f;     // camera yaw degrees per mouse pixel
    float sensitivityY = 0.12f;     // camera pitch degrees per mouse pixel
    bool invertY = false;
    bool invertX = false;
    int32_t freeCamera = 0;         // mouse orbit camera: 0 auto, 1 on, 2 off
    bool gamepadEnabled = true;
    int32_t gamepadIndex = -1;      // -1 first connected, else 0..3
    float triggerThreshold = 0.3f;  // trigger travel at which L2 / R2 are held, 0.05..0.95
    int32_t releaseCursorKey = kKeyF1;
    int32_t aimAssist = 1;          // 0 off, 1 subtle, 2 strong
    bool cameraRelativeAttacks = true;

    ControlsConfig();
    bool operator==(const ControlsConfig&) const = default;
};

// The live record; the first use of it (or of the pad mapping) reads the file.
ControlsConfig& controlsConfig();
// Copies a whole record into the live one; a later first use does not load over it.
void setControlsConfig(const ControlsConfig& config);
ControlsConfig defaultControlsConfig();
// The next use of the live record reads the file again.
void controlsForgetLoaded();
// Whether the first use may write a missing file with the defaults (shot runs
// pass false so that test runs leave no files behind).
void setControlsDefaultsWritable(bool writable);

// Reads and parses the file; a missing file gives the defaults and, when
// allowed, is written with them. An existing file is never rewritten here.
ControlsConfig loadControls(bool writeDefaultsIfMissing);
// Parses a whole file text starting from the defaults; one message per bad
// line or item is appended to `messages`, each ending in a line feed.
ControlsConfig parseControls(std::string_view text, std::string& messages);
using InputCodeFromName = int32_t (*)(std::string_view name);
// Fills one kind of binding of one input from a comma-separated list.
void parseInputList(std::string_view value, int32_t* slots, int slotCount, InputCodeFromName nameToCode,
                    std::string_view linePrefix, std::string& messages);
bool saveControls(const ControlsConfig& config);
std::string controlsText(const ControlsConfig& config);

std::filesystem::path controlsPath();
// Points the file elsewhere (tests); an empty path restores the default.
void setControlsPath(const std::filesystem::path& path);

int32_t keyCodeFromName(std::string_view name);
std::string keyNameFromCode(int32_t code);
int32_t mouseCodeFromName(std::string_view name);
std::string mouseNameFromCode(int32_t code);
int32_t gamepadCodeFromName(std::string_view name);
std::string gamepadNameFromCode(int32_t code);
// "l2" .. "walk", "?" for any other index.
std::string_view padInputName(int index);

}  // namespace zimbrel
