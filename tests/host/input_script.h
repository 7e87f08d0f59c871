// PC input for the host's tests: a hidden window and the raylib layer's input
// seam, with one presented frame's polling and pad bookkeeping per frame().
#pragma once

#include "host/pad_input.h"
#include "platform/gl_test_window.h"
#include "platform_test_seam.h"
#include "raylib.h"

namespace zimbrel::test {

class InputScript {
public:
    InputScript() { platform::seam::clearInjectedInput(); }
    ~InputScript() { platform::seam::clearInjectedInput(); }
    InputScript(const InputScript&) = delete;
    InputScript& operator=(const InputScript&) = delete;

    bool ready() const { return window_.ready(); }

    void keyDown(int key) { platform::seam::injectKey(key, true); }
    void keyUp(int key) { platform::seam::injectKey(key, false); }
    void mouseDown(int button) { platform::seam::injectMouseButton(button, true); }
    void mouseUp(int button) { platform::seam::injectMouseButton(button, false); }
    void mouseMove(float dx, float dy) { platform::seam::injectMouseMove(dx, dy); }
    void mouseAt(float x, float y) { platform::seam::injectMousePosition(x, y); }
    void wheel(float notches) { platform::seam::injectMouseWheel(0.0f, notches); }
    void connectGamepad(int pad) { platform::seam::injectGamepadConnected(pad, true); }
    void gamepadButton(int pad, int button, bool down) { platform::seam::injectGamepadButton(pad, button, down); }
    void gamepadAxis(int pad, int axis, float value) { platform::seam::injectGamepadAxis(pad, axis, value); }

    // Delivers the injected input as the window's once-per-frame poll does.
    void poll() { PollInputEvents(); }
    // A presented frame as the main loop sees it: the poll, then the pad's bookkeeping.
    void frame() {
        poll();
        padFrameUpdate();
    }

private:
    HiddenWindow window_{64, 64};
};

}  // namespace zimbrel::test
