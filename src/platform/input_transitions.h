// The order of the key and mouse-button changes that one poll delivered. raylib's
// functions tell what is down now and whether something was pressed since the last
// poll, but not how often nor in which order: at a low frame rate several taps, or a
// whole Alt+Enter, can land between two polls. These tell them apart.
#pragma once

#include <cstdint>
#include <span>

namespace zimbrel::platform {

enum class InputDevice : std::uint8_t { Key, MouseButton };

struct InputTransition {
    InputDevice device = InputDevice::Key;
    std::int16_t code = 0;  // raylib key code, or mouse button 0..7
    bool down = false;
};

// The changes of keys and mouse buttons the last poll delivered, in the order they
// came; a key reported down while down already is no change. When more came than are
// kept, `complete` is false and the order is lost: only raylib's own functions tell.
struct PolledTransitions {
    std::span<const InputTransition> changes;
    bool complete = true;
};
PolledTransitions polledInputTransitions();

// Whether a key or mouse button was down when the last poll began, before its changes.
bool keyDownBeforePoll(int key);
bool mouseButtonDownBeforePoll(int button);

// How many times a mouse button went down since the last poll (a few dozen at
// most), where IsMouseButtonPressed tells only whether it did: each click of a
// double click within one frame counts.
int mouseButtonPresses(int button);

// A chord since the last poll: `key` went down and, while it stayed down, one of
// `with` was down too, at any moment up to now. A key held since before the poll
// makes no chord until it is pressed anew.
bool keyPressedTogetherWith(int key, std::span<const int> with);

}  // namespace zimbrel::platform
