// Gamepads on Windows through XInput, in the layout of GLFW's mapping for XInput
// pads: face buttons by position, the y axes pointing down, triggers from -1
// (released) to 1. XInput is loaded at run time, so a system without it has no
// pads instead of no program.
#include "raylib_win32.h"

#include <xinput.h>

#include <chrono>

#include "raylib_internal.h"

namespace zimbrel::platform {
namespace {

using GetState = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);

GetState xinputGetState() {
    static GetState getState = [] {
        for (const wchar_t* name : {L"xinput1_4.dll", L"xinput1_3.dll", L"xinput9_1_0.dll"}) {
            HMODULE module = LoadLibraryW(name);
            if (module == nullptr) continue;
            auto proc = reinterpret_cast<GetState>(reinterpret_cast<void*>(GetProcAddress(module, "XInputGetState")));
            if (proc != nullptr) return proc;
        }
        return static_cast<GetState>(nullptr);
    }();
    return getState;
}

// Asking for an absent pad costs about a millisecond on some systems: a pad found
// missing is asked again only after a second.
struct PadSlot {
    std::chrono::steady_clock::time_point retryAfter{};
    bool absent = false;
};

PadSlot& slot(int pad) {
    static PadSlot slots[kMaxGamepads];
    return slots[pad];
}

float stick(SHORT value) { return (static_cast<float>(value) + 0.5f) / 32767.5f; }
float trigger(BYTE value) { return static_cast<float>(value) / 127.5f - 1.0f; }

struct ButtonMap {
    WORD mask;
    int button;
};

constexpr ButtonMap kButtons[] = {
    {XINPUT_GAMEPAD_A, GAMEPAD_BUTTON_RIGHT_FACE_DOWN},
    {XINPUT_GAMEPAD_B, GAMEPAD_BUTTON_RIGHT_FACE_RIGHT},
    {XINPUT_GAMEPAD_X, GAMEPAD_BUTTON_RIGHT_FACE_LEFT},
    {XINPUT_GAMEPAD_Y, GAMEPAD_BUTTON_RIGHT_FACE_UP},
    {XINPUT_GAMEPAD_LEFT_SHOULDER, GAMEPAD_BUTTON_LEFT_TRIGGER_1},
    {XINPUT_GAMEPAD_RIGHT_SHOULDER, GAMEPAD_BUTTON_RIGHT_TRIGGER_1},
    {XINPUT_GAMEPAD_BACK, GAMEPAD_BUTTON_MIDDLE_LEFT},
    {XINPUT_GAMEPAD_START, GAMEPAD_BUTTON_MIDDLE_RIGHT},
    {XINPUT_GAMEPAD_LEFT_THUMB, GAMEPAD_BUTTON_LEFT_THUMB},
    {XINPUT_GAMEPAD_RIGHT_THUMB, GAMEPAD_BUTTON_RIGHT_THUMB},
    {XINPUT_GAMEPAD_DPAD_UP, GAMEPAD_BUTTON_LEFT_FACE_UP},
    {XINPUT_GAMEPAD_DPAD_RIGHT, GAMEPAD_BUTTON_LEFT_FACE_RIGHT},
    {XINPUT_GAMEPAD_DPAD_DOWN, GAMEPAD_BUTTON_LEFT_FACE_DOWN},
    {XINPUT_GAMEPAD_DPAD_LEFT, GAMEPAD_BUTTON_LEFT_FACE_LEFT},
};

}  // namespace

bool gamepadRead(int pad, GamepadReading& reading) {
    GetState getState = xinputGetState();
    if (getState == nullptr || pad < 0 || pad >= kMaxGamepads) return false;
    PadSlot& s = slot(pad);
    auto now = std::chrono::steady_clock::now();
    if (s.absent && now < s.retryAfter) return false;
    XINPUT_STATE state{};
    if (getState(static_cast<DWORD>(pad), &state) != ERROR_SUCCESS) {
        s.absent = true;
        s.retryAfter = now + std::chrono::seconds(1);
        return false;
    }
    s.absent = false;
    reading = GamepadReading{};
    reading.mapped = true;
    const XINPUT_GAMEPAD& g = state.Gamepad;
    for (const ButtonMap& map : kButtons) reading.buttons[map.button] = (g.wButtons & map.mask) != 0;
    reading.axes[GAMEPAD_AXIS_LEFT_X] = stick(g.sThumbLX);
    reading.axes[GAMEPAD_AXIS_LEFT_Y] = -stick(g.sThumbLY);
    reading.axes[GAMEPAD_AXIS_RIGHT_X] = stick(g.sThumbRX);
    reading.axes[GAMEPAD_AXIS_RIGHT_Y] = -stick(g.sThumbRY);
    reading.axes[GAMEPAD_AXIS_LEFT_TRIGGER] = trigger(g.bLeftTrigger);
    reading.axes[GAMEPAD_AXIS_RIGHT_TRIGGER] = trigger(g.bRightTrigger);
    return true;
}

const char* gamepadName(int) { return "XInput Gamepad"; }

// XInput pads come in one layout; there is nothing to map.
int gamepadUpdateMappings(const char*) { return 0; }

}  // namespace zimbrel::platform
