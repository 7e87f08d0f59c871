// Test seam of the raylib layer: input injected as if the window system had
// delivered it, a null audio device whose mix a test pulls by hand, and a look
// at each finished frame before it is shown.
// The game itself never calls these; the shot runs' scripted key taps do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace zimbrel::platform::seam {

// Input events queued here are delivered by the next PollInputEvents (EndDrawing
// polls once per frame), in the order given, through the same handlers as the
// window system's callbacks: edges (IsKeyPressed and the like) behave identically.
void injectKey(int key, bool down);  // raylib KeyboardKey
void injectChar(int codepoint);
void injectMouseButton(int button, bool down);  // raylib MouseButton
void injectMousePosition(float x, float y);     // window coordinates
void injectMouseMove(float dx, float dy);       // relative to the position at delivery
void injectMouseWheel(float dx, float dy);

// An injected gamepad stands in for the device at that index from the next poll
// on, and holds its buttons and axes until changed or disconnected. Buttons and
// axes use raylib's numbering; the trigger buttons (LEFT_TRIGGER_2 and
// RIGHT_TRIGGER_2) follow their axes as on a real pad, so injecting one of them
// moves its trigger axis to 1 (down) or -1 (up).
void injectGamepadConnected(int gamepad, bool connected);
void injectGamepadButton(int gamepad, int button, bool down);
void injectGamepadAxis(int gamepad, int axis, float value);

// Drops queued events and injected gamepads.
void clearInjectedInput();

// Audio device selection, read by InitAudioDevice.
enum class AudioDeviceChoice {
    Real,  // the default output through PortAudio
    Null,  // no output: streams are mixed only when a test pulls the mix
};
// With the null device IsAudioDeviceReady reports `reportReady` (false by default,
// as with no device at all), but streams load and mix so a test can pull them.
void useAudioDevice(AudioDeviceChoice choice, bool reportReady = false);

// Mixes `frames` stereo 16-bit frames at 48000 Hz from the playing streams into
// `out`, as the device thread does. Returns false (and writes silence) when the
// null device is not the open device.
bool pullNullAudio(int16_t* out, size_t frames);

// Called by EndDrawing once the frame's drawing has reached the window's back
// buffer and before the buffers swap, so a test can read back (rlReadScreenPixels)
// a frame that a loop it does not own has drawn. An empty function removes it.
void onFrameDrawn(std::function<void()> hook);

}  // namespace zimbrel::platform::seam
