// Window backend over Win32: the window and its message loop, keyboard, mouse and
// cursor, monitors, and an OpenGL 3.3 core context through WGL. Keys are reported
// by their physical position (the scancode), as GLFW does, so bindings do not move
// with the keyboard layout.
#include "raylib_win32.h"

#include <algorithm>
#include <string>
#include <vector>

#include "gl_api.h"
#include "os.h"
#include "raylib_internal.h"

namespace zimbrel::platform {
namespace {

// WGL_ARB_create_context, WGL_ARB_pixel_format, WGL_ARB_multisample, WGL_EXT_swap_control.
constexpr int kWglContextMajorVersion = 0x2091;
constexpr int kWglContextMinorVersion = 0x2092;
constexpr int kWglContextProfileMask = 0x9126;
constexpr int kWglContextCoreProfileBit = 0x00000001;
constexpr int kWglDrawToWindow = 0x2001;
constexpr int kWglSupportOpenGl = 0x2010;
constexpr int kWglDoubleBuffer = 0x2011;
constexpr int kWglPixelType = 0x2013;
constexpr int kWglTypeRgba = 0x202B;
constexpr int kWglColorBits = 0x2014;
constexpr int kWglAlphaBits = 0x201B;
constexpr int kWglDepthBits = 0x2022;
constexpr int kWglStencilBits = 0x2023;
constexpr int kWglSampleBuffers = 0x2041;
constexpr int kWglSamples = 0x2042;

using CreateContextAttribs = HGLRC(WINAPI*)(HDC, HGLRC, const int*);
using ChoosePixelFormatArb = BOOL(WINAPI*)(HDC, const int*, const FLOAT*, UINT, int*, UINT*);
using SwapInterval = BOOL(WINAPI*)(int);

// The real window and the throwaway one in loadWglEntryPoints share this class, and so windowProc.
constexpr wchar_t kClassName[] = L"ZimbrelWindow";

// The backend's only window and everything that outlives a single call. windowSystemStart fills
// the instance and the monitors, windowCreate resets the per-window part, and windowDestroy
// releases the handles. The style flags are the wanted style, from which windowStyle and
// windowExStyle compute the Win32 bits.
struct Win32Window {
    bool ready = false;
    HINSTANCE instance = nullptr;
    HWND hwnd = nullptr;
    bool delivering = false;  // events reach the generic code once the window is set up
    HDC dc = nullptr;
    HGLRC context = nullptr;
    SwapInterval swapInterval = nullptr;

    bool decorated = true;
    bool resizable = false;
    bool topmost = false;
    bool focusOnShow = true;
    bool minimized = false;
    bool maximized = false;
    // Smallest content size, without the frame; windowProc adds the frame when Windows asks for
    // the limits. With both at 0 the system's own limits stay.
    int minWidth = 0;
    int minHeight = 0;

    CursorMode cursorMode = CursorMode::Normal;
    HCURSOR cursorShape = nullptr;
    bool cursorTracked = false;  // TrackMouseEvent asked for the leave message
    double virtualX = 0;         // the pointer while the cursor is disabled
    double virtualY = 0;
    // Keys reported as down, indexed by raylib key code. reportKey checks its range against this
    // size.
    bool keyDown[512] = {};
    // One bit per mouse button, bit 0 being button 0. Mouse capture is held from the first bit set
    // until the last is cleared.
    int buttonsDown = 0;
    // First half of a UTF-16 pair, waiting for the WM_CHAR that brings the second; 0 when there is
    // none.
    wchar_t highSurrogate = 0;

    std::vector<HMONITOR> monitors;
    std::vector<std::string> monitorNames;
};

Win32Window& win() {
    static Win32Window state;
    return state;
}

// ---------------------------------------------------------------------------
// Keys

// Scancodes of set 1 (0x100 marks the extended ones) to raylib's / GLFW's key codes.
int keyForScancode(int scancode) {
    static const int kBase[0x80] = {
        0,   256, 49,  50,  51,  52,  53,  54,  55,  56,  57,  48,  45,  61,  259, 258,  // 0x00
        81,  87,  69,  82,  84,  89,  85,  73,  79,  80,  91,  93,  257, 341, 65,  83,   // 0x10
        68,  70,  71,  72,  74,  75,  76,  59,  39,  96,  340, 92,  90,  88,  67,  86,   // 0x20
        66,  78,  77,  44,  46,  47,  344, 332, 342, 32,  280, 290, 291, 292, 293, 294,  // 0x30
        295, 296, 297, 298, 299, 284, 281, 327, 328, 329, 333, 324, 325, 326, 334, 321,  // 0x40
        322, 323, 320, 330, 0,   0,   162, 300, 301, 336, 0,   0,   0,   0,   0,   0,    // 0x50
        0,   0,   0,   0,   302, 303, 304, 305, 306, 307, 308, 309, 310, 311, 312, 0,    // 0x60
        0,   0,   0,   0,   0,   0,   313, 0,   0,   0,   0,   0,   0,   0,   0,   0,    // 0x70
    };
    // A 0 in the table means no key is known for that position, and keyFor then tries the virtual
    // key.
    if (scancode >= 0 && scancode < 0x80) return kBase[scancode];
    switch (scancode) {
        case 0x11C: return KEY_KP_ENTER;
        case 0x11D: return KEY_RIGHT_CONTROL;
        case 0x135: return KEY_KP_DIVIDE;
        case 0x137: return KEY_PRINT_SCREEN;
        case 0x138: return KEY_RIGHT_ALT;
        case 0x145: return KEY_NUM_LOCK;
        case 0x146: return KEY_PAUSE;
        case 0x147: return KEY_HOME;
        case 0x148: return KEY_UP;
        case 0x149: return KEY_PAGE_UP;
        case 0x14B: return KEY_LEFT;
        case 0x14D: return KEY_RIGHT;
        case 0x14F: return KEY_END;
        case 0x150: return KEY_DOWN;
        case 0x151: return KEY_PAGE_DOWN;
        case 0x152: return KEY_INSERT;
        case 0x153: return KEY_DELETE;
        case 0x15B: return KEY_LEFT_SUPER;
        case 0x15C: return KEY_RIGHT_SUPER;
        case 0x15D: return KEY_KB_MENU;
        default: return 0;
    }
}

// Keys whose scancode is not reliable (synthesised input, Pause and Num Lock swapping
// their prefixes) are taken from the virtual key instead.
int keyForVirtualKey(WPARAM vk, bool extended) {
    switch (vk) {
        case VK_PAUSE: return KEY_PAUSE;
        case VK_NUMLOCK: return KEY_NUM_LOCK;
        case VK_SNAPSHOT: return KEY_PRINT_SCREEN;
        case VK_RETURN: return extended ? KEY_KP_ENTER : KEY_ENTER;
        case VK_LEFT: return KEY_LEFT;
        case VK_RIGHT: return KEY_RIGHT;
        case VK_UP: return KEY_UP;
        case VK_DOWN: return KEY_DOWN;
        case VK_ESCAPE: return KEY_ESCAPE;
        default: break;
    }
    // The virtual key codes of digits and letters equal their ASCII codes, which are also raylib's
    // key codes, so they pass through unchanged.
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return static_cast<int>(vk);
    if (vk >= VK_F1 && vk <= VK_F12) return KEY_F1 + static_cast<int>(vk - VK_F1);
    return 0;
}

int keyFor(WPARAM vk, LPARAM lParam) {
    // The high word of lParam carries the scancode in its low byte and the extended flag above it.
    // Right Ctrl arrives as 0x1D with the flag set, becomes 0x11D and maps to KEY_RIGHT_CONTROL;
    // left Ctrl stays 0x1D and maps to 341 through the table.
    bool extended = (HIWORD(lParam) & KF_EXTENDED) != 0;
    int scancode = (HIWORD(lParam) & 0xFF) | (extended ? 0x100 : 0);
    if (vk == VK_PAUSE || vk == VK_NUMLOCK || vk == VK_SNAPSHOT || scancode == 0) return keyForVirtualKey(vk, extended);
    int key = keyForScancode(scancode);
    return key != 0 ? key : keyForVirtualKey(vk, extended);
}

// Key changes from messages and from a focus loss both pass through here, which keeps keyDown in
// step with what the input layer was told.
void reportKey(int key, KeyAction action) {
    Win32Window& w = win();
    if (key <= 0 || key >= 512) return;
    // A release without a reported press is dropped, for example the key-up of a key already
    // released by releaseHeldInput.
    if (action == KeyAction::Release && !w.keyDown[key]) return;
    // A second press of a key that is still down turns into a repeat, so the input layer sees one
    // press for each release.
    if (action == KeyAction::Press && w.keyDown[key]) action = KeyAction::Repeat;
    w.keyDown[key] = action != KeyAction::Release;
    inputOnKey(key, action);
}

// A window that loses the focus gets no key-up messages: release what is held.
void releaseHeldInput() {
    Win32Window& w = win();
    for (int key = 0; key < 512; ++key) {
        // reportKey clears the entry as it reports the release, so a key-up that arrives later is
        // not reported twice.
        if (w.keyDown[key]) reportKey(key, KeyAction::Release);
    }
    for (int button = 0; button < 5; ++button) {
        if (w.buttonsDown & (1 << button)) inputOnMouseButton(button, false);
    }
    w.buttonsDown = 0;
}

void onKeyMessage(WPARAM vk, LPARAM lParam, bool down) {
    int key = keyFor(vk, lParam);
    if (!down) {
        // Windows reports one key-up when both shift keys are let go together.
        if (vk == VK_SHIFT) {
            // Both sides can be sent because reportKey ignores the one that is not held.
            reportKey(KEY_LEFT_SHIFT, KeyAction::Release);
            reportKey(KEY_RIGHT_SHIFT, KeyAction::Release);
            return;
        }
        reportKey(key, KeyAction::Release);
        return;
    }
    // Bit 30 of lParam tells that the key was already down before this message, which is how
    // auto-repeat shows itself.
    bool repeat = (lParam & (1L << 30)) != 0;
    reportKey(key, repeat ? KeyAction::Repeat : KeyAction::Press);
}

void onCharMessage(WPARAM unit) {
    Win32Window& w = win();
    auto value = static_cast<unsigned int>(unit);
    // Characters above U+FFFF come as two WM_CHAR messages. The high half is only stored here, and
    // nothing is reported until the low half follows.
    if (value >= 0xD800 && value <= 0xDBFF) {
        w.highSurrogate = static_cast<wchar_t>(value);
        return;
    }
    unsigned int codepoint = value;
    if (value >= 0xDC00 && value <= 0xDFFF) {
        if (w.highSurrogate == 0) return;
        // Each half carries 10 bits. For 0xD83D and 0xDE00 this is 0x10000 + (0x3D << 10) + 0x200
        // = 0x1F600. A low half with no stored high half was dropped just above.
        codepoint = 0x10000 + ((static_cast<unsigned int>(w.highSurrogate) - 0xD800) << 10) + (value - 0xDC00);
    }
    // An ordinary character also clears the stored half, so a high half left alone cannot pair
    // with a later, unrelated low half.
    w.highSurrogate = 0;
    // Control characters are keys, not text.
    if (codepoint < 32 || (codepoint > 126 && codepoint < 160)) return;
    inputOnChar(codepoint);
}

// ---------------------------------------------------------------------------
// Mouse and cursor

POINT clientCentre() {
    RECT rect{};
    GetClientRect(win().hwnd, &rect);
    return POINT{(rect.right - rect.left) / 2, (rect.bottom - rect.top) / 2};
}

void warpToCentre() {
    POINT centre = clientCentre();
    POINT screen = centre;
    ClientToScreen(win().hwnd, &screen);
    SetCursorPos(screen.x, screen.y);
}

void clipToClient(bool clip) {
    if (!clip) {
        ClipCursor(nullptr);
        return;
    }
    // ClipCursor takes screen coordinates, so both corners of the client area are converted before
    // the call.
    RECT rect{};
    GetClientRect(win().hwnd, &rect);
    POINT topLeft{rect.left, rect.top};
    POINT bottomRight{rect.right, rect.bottom};
    ClientToScreen(win().hwnd, &topLeft);
    ClientToScreen(win().hwnd, &bottomRight);
    RECT screen{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    ClipCursor(&screen);
}

void onMouseMove(LPARAM lParam) {
    Win32Window& w = win();
    // TrackMouseEvent delivers a single WM_MOUSELEAVE per request. The first move after entering
    // asks for it and reports the entry; the leave message clears the flag, so the next entry asks
    // again.
    if (!w.cursorTracked) {
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = w.hwnd;
        TrackMouseEvent(&track);
        w.cursorTracked = true;
        inputOnCursorEnter(true);
    }
    // The coordinates are signed: while a button holds the capture, the pointer can be left of or
    // above the client area. A low word of 0xFFFB means -5, which it would not without the cast to
    // short.
    int x = static_cast<short>(LOWORD(lParam));
    int y = static_cast<short>(HIWORD(lParam));
    if (w.cursorMode != CursorMode::Disabled) {
        inputOnCursorPos(x, y);
        return;
    }
    // A disabled cursor stays at the centre; its movements move a virtual pointer.
    POINT centre = clientCentre();
    // The SetCursorPos in warpToCentre causes a mouse move of its own, at the centre. Dropping it
    // here stops the warp from feeding itself.
    if (x == centre.x && y == centre.y) return;
    // In an 800x600 client area the centre is 400,300. A move to 410,295 adds 10 and -5 to the
    // virtual pointer, and the real one then goes back to the centre, so it never runs into an
    // edge.
    w.virtualX += x - centre.x;
    w.virtualY += y - centre.y;
    inputOnCursorPos(w.virtualX, w.virtualY);
    warpToCentre();
}

void onMouseButton(int button, bool down) {
    Win32Window& w = win();
    if (down) {
        // Capture keeps mouse messages coming when the pointer is dragged out of the window, so
        // the button-up is not lost. It is taken with the first button and given back with the
        // last, so letting go of one of two held buttons does not end it.
        if (w.buttonsDown == 0) SetCapture(w.hwnd);
        w.buttonsDown |= 1 << button;
    } else {
        w.buttonsDown &= ~(1 << button);
        if (w.buttonsDown == 0) ReleaseCapture();
    }
    inputOnMouseButton(button, down);
}

bool setClientCursor() {
    Win32Window& w = win();
    // Every mode but Normal hides the pointer over the client area. With no shape chosen, the
    // system arrow is used.
    if (w.cursorMode != CursorMode::Normal)
        SetCursor(nullptr);
    else
        SetCursor(w.cursorShape != nullptr ? w.cursorShape : LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));
    // Returned from WM_SETCURSOR, true tells Windows that the cursor is set, so DefWindowProc does
    // not put the class cursor back.
    return true;
}

// ---------------------------------------------------------------------------
// Window messages

void onSize(WPARAM kind, LPARAM lParam) {
    Win32Window& w = win();
    bool minimized = kind == SIZE_MINIMIZED;
    // Size kinds other than restored and minimised leave a maximised window maximised.
    bool maximized = kind == SIZE_MAXIMIZED || (w.maximized && kind != SIZE_RESTORED && !minimized);
    if (minimized != w.minimized) {
        w.minimized = minimized;
        windowOnMinimize(minimized);
    }
    // The maximised state is left alone while minimising, so a maximised window that is minimised
    // and brought back in that state causes no extra report.
    if (!minimized && maximized != w.maximized) {
        w.maximized = maximized;
        windowOnMaximize(maximized);
    }
    if (minimized) return;  // the content keeps its size while iconic
    int width = LOWORD(lParam);
    int height = HIWORD(lParam);
    windowOnResize(width, height);
    windowOnFramebufferResize(width, height);
    // The clip rectangle is fixed in screen coordinates and does not follow the window, so a
    // resize has to set it again.
    if (w.cursorMode == CursorMode::Disabled && GetActiveWindow() == w.hwnd) clipToClient(true);
}

void onFocus(bool focused) {
    Win32Window& w = win();
    if (focused) {
        // The clip and the centring belong to the focus: they are dropped when the window loses
        // it, so the pointer is free in other programs, and restored here when it returns.
        if (w.cursorMode == CursorMode::Disabled) {
            clipToClient(true);
            warpToCentre();
        }
    } else {
        if (w.cursorMode == CursorMode::Disabled) clipToClient(false);
        releaseHeldInput();
    }
    windowOnFocus(focused);
}

// Turns messages into calls of the generic input and window code. A case that returns has handled
// its message fully; one that breaks goes on to DefWindowProc for the system's default behaviour.
LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Win32Window& w = win();
    // During CreateWindowExW the new handle is not in the state yet, and the throwaway window
    // never is, so their messages get default handling. So do the size and focus messages of the
    // first showing, because windowCreate turns delivering on as its last step.
    if (hwnd != w.hwnd || !w.delivering) return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_CLOSE: windowOnClose(); return 0;
        case WM_ENDSESSION:
            // Windows may end the process once this returns: a save is finished here,
            // and the loop then ends as if the window were closed.
            if (wParam) os::endSessionNow();
            return 0;
        case WM_SIZE: onSize(wParam, lParam); return 0;
        case WM_SETFOCUS: onFocus(true); return 0;
        case WM_KILLFOCUS: onFocus(false); return 0;
        // Claiming the background as erased keeps Windows from painting over the OpenGL picture,
        // which would flicker while resizing.
        case WM_ERASEBKGND: return TRUE;
        case WM_SYSCOMMAND:
            // Alt alone would open the (absent) window menu and stall the loop.
            if ((wParam & 0xFFF0) == SC_KEYMENU) return 0;
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            onKeyMessage(wParam, lParam, true);
            break;  // on to DefWindowProc, which turns Alt+F4 into WM_CLOSE
        case WM_KEYUP:
        case WM_SYSKEYUP: onKeyMessage(wParam, lParam, false); break;
        case WM_SYSCHAR: return 0;  // no menu mnemonics, no beep on Alt+Enter
        case WM_CHAR: onCharMessage(wParam); return 0;
        case WM_UNICHAR:
            // UNICODE_NOCHAR is a question whether the window handles WM_UNICHAR; TRUE answers
            // yes. Real messages carry a whole UTF-32 code point, so no surrogate pairing is
            // needed.
            if (wParam == UNICODE_NOCHAR) return TRUE;
            if (wParam >= 32) inputOnChar(static_cast<unsigned int>(wParam));
            return 0;
        case WM_MOUSEMOVE: onMouseMove(lParam); return 0;
        case WM_MOUSELEAVE:
            w.cursorTracked = false;
            inputOnCursorEnter(false);
            return 0;
        case WM_LBUTTONDOWN: onMouseButton(MOUSE_BUTTON_LEFT, true); return 0;
        case WM_LBUTTONUP: onMouseButton(MOUSE_BUTTON_LEFT, false); return 0;
        case WM_RBUTTONDOWN: onMouseButton(MOUSE_BUTTON_RIGHT, true); return 0;
        case WM_RBUTTONUP: onMouseButton(MOUSE_BUTTON_RIGHT, false); return 0;
        case WM_MBUTTONDOWN: onMouseButton(MOUSE_BUTTON_MIDDLE, true); return 0;
        case WM_MBUTTONUP: onMouseButton(MOUSE_BUTTON_MIDDLE, false); return 0;
        case WM_XBUTTONDOWN:
        case WM_XBUTTONUP:
            // The message does not name the side button; the high word of wParam does. Unlike the
            // other button messages, these are answered with TRUE.
            onMouseButton(HIWORD(wParam) == XBUTTON1 ? MOUSE_BUTTON_SIDE : MOUSE_BUTTON_EXTRA,
                          message == WM_XBUTTONDOWN);
            return TRUE;
        case WM_MOUSEWHEEL:
            // One notch is WHEEL_DELTA (120), so 120 gives 1.0 and -120 gives -1.0; finer wheels
            // send smaller amounts and give fractions. The cast to short keeps the sign.
            inputOnScroll(0.0, static_cast<short>(HIWORD(wParam)) / static_cast<double>(WHEEL_DELTA));
            return 0;
        case WM_MOUSEHWHEEL:
            // Windows counts right as positive; the wheel's x counts left.
            inputOnScroll(-static_cast<short>(HIWORD(wParam)) / static_cast<double>(WHEEL_DELTA), 0.0);
            return 0;
        case WM_SETCURSOR:
            if (LOWORD(lParam) == HTCLIENT) return setClientCursor();
            break;
        case WM_GETMINMAXINFO:
            if (w.minWidth > 0 || w.minHeight > 0) {
                // The tracking limits apply to the outer window, so the frame of the current style
                // is added around the wanted content size.
                RECT frame{0, 0, w.minWidth, w.minHeight};
                AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE,
                                   static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
                auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
                info->ptMinTrackSize.x = frame.right - frame.left;
                info->ptMinTrackSize.y = frame.bottom - frame.top;
            }
            return 0;
        default: break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// Styles and placement (positions and sizes are the content area's, as GLFW's)

DWORD windowStyle() {
    // WS_CLIPSIBLINGS and WS_CLIPCHILDREN are needed on a window that OpenGL draws to. An
    // undecorated window ignores resizable here; the flag is kept and counts again once the
    // decoration returns.
    const Win32Window& w = win();
    DWORD style = WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    if (!w.decorated) return style | WS_POPUP;
    style |= WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    if (w.resizable) style |= WS_THICKFRAME | WS_MAXIMIZEBOX;
    return style;
}

DWORD windowExStyle() { return WS_EX_APPWINDOW | (win().topmost ? WS_EX_TOPMOST : 0); }

// Gives the outer rectangle whose content area lands at x, y with the given size. The flags in the
// state must hold the new style before the call, because the frame widths are computed from them.
RECT frameForContent(int x, int y, int width, int height) {
    RECT rect{x, y, x + width, y + height};
    AdjustWindowRectEx(&rect, windowStyle(), FALSE, windowExStyle());
    return rect;
}

// Changes the style while the content area stays in place on the screen. Its origin and size are
// read before the new style is set, since the frame around it is about to change.
void applyStyle() {
    Win32Window& w = win();
    // These bits describe the window's present condition, not its wanted style. windowStyle does
    // not include them, so without this a style change would lose them.
    DWORD visible = static_cast<DWORD>(GetWindowLongPtrW(w.hwnd, GWL_STYLE)) & (WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    RECT client{};
    GetClientRect(w.hwnd, &client);
    POINT origin{0, 0};
    ClientToScreen(w.hwnd, &origin);
    SetWindowLongPtrW(w.hwnd, GWL_STYLE, static_cast<LONG_PTR>(windowStyle() | visible));
    RECT frame = frameForContent(origin.x, origin.y, client.right, client.bottom);
    // SWP_FRAMECHANGED makes Windows apply the new style to the frame; setting the style alone
    // leaves the old frame measurements cached.
    SetWindowPos(w.hwnd, w.topmost ? HWND_TOPMOST : HWND_NOTOPMOST, frame.left, frame.top, frame.right - frame.left,
                 frame.bottom - frame.top, SWP_FRAMECHANGED | SWP_NOACTIVATE);
}

std::string utf8(const wchar_t* text) {
    // With a length of -1 the count includes the terminating null, so 0 is a failure and 1 an
    // empty text. A single "é" gives 3: two bytes and the null, which the resize at the end
    // removes.
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) return std::string();
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), bytes, nullptr, nullptr);
    out.resize(static_cast<size_t>(bytes - 1));
    return out;
}

std::wstring wide(const char* text) {
    int units = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (units <= 1) return std::wstring();
    std::wstring out(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), units);
    out.resize(static_cast<size_t>(units - 1));
    return out;
}

// ---------------------------------------------------------------------------
// WGL

PIXELFORMATDESCRIPTOR basicPixelFormat() {
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof(pfd);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cAlphaBits = 8;
    pfd.cDepthBits = 24;
    pfd.cStencilBits = 8;
    pfd.iLayerType = PFD_MAIN_PLANE;
    return pfd;
}

// createContext is required. The other two may stay null: then there is no multisampling, and
// windowSetSwapInterval does nothing.
struct WglEntryPoints {
    CreateContextAttribs createContext = nullptr;
    ChoosePixelFormatArb choosePixelFormat = nullptr;
    SwapInterval swapInterval = nullptr;
};

// The extension entry points need a current context, and a window's pixel format is
// set once: they come from a throwaway window with a legacy context.
bool loadWglEntryPoints(WglEntryPoints& entry) {
    // Needs the window class and win().instance, so windowSystemStart has to run first. The window
    // is never shown.
    HWND dummy = CreateWindowExW(0, kClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, win().instance, nullptr);
    if (dummy == nullptr) return false;
    HDC dc = GetDC(dummy);
    PIXELFORMATDESCRIPTOR pfd = basicPixelFormat();
    int format = ChoosePixelFormat(dc, &pfd);
    HGLRC context = nullptr;
    if (format != 0 && SetPixelFormat(dc, format, &pfd)) context = wglCreateContext(dc);
    if (context != nullptr && wglMakeCurrent(dc, context)) {
        entry.createContext = reinterpret_cast<CreateContextAttribs>(
            reinterpret_cast<void*>(wglGetProcAddress("wglCreateContextAttribsARB")));
        entry.choosePixelFormat = reinterpret_cast<ChoosePixelFormatArb>(
            reinterpret_cast<void*>(wglGetProcAddress("wglChoosePixelFormatARB")));
        entry.swapInterval =
            reinterpret_cast<SwapInterval>(reinterpret_cast<void*>(wglGetProcAddress("wglSwapIntervalEXT")));
        // The context is released from the thread before it is deleted, and the device context and
        // window go last, since the context was made on them. This cleanup also runs when a step
        // above failed.
        wglMakeCurrent(nullptr, nullptr);
    }
    if (context != nullptr) wglDeleteContext(context);
    ReleaseDC(dummy, dc);
    DestroyWindow(dummy);
    return entry.createContext != nullptr;
}

// Returns a pixel format index, or 0 if none fits, and leaves in pfd the descriptor that
// SetPixelFormat is to be given with it.
int choosePixelFormat(HDC dc, const WglEntryPoints& entry, bool multisample, PIXELFORMATDESCRIPTOR& pfd) {
    pfd = basicPixelFormat();
    if (multisample && entry.choosePixelFormat != nullptr) {
        // Pairs of attribute and value, ended by a single 0. The last two pairs ask for one sample
        // buffer with 4 samples.
        const int attributes[] = {kWglDrawToWindow,
                                  1,
                                  kWglSupportOpenGl,
                                  1,
                                  kWglDoubleBuffer,
                                  1,
                                  kWglPixelType,
                                  kWglTypeRgba,
                                  kWglColorBits,
                                  24,
                                  kWglAlphaBits,
                                  8,
                                  kWglDepthBits,
                                  24,
                                  kWglStencilBits,
                                  8,
                                  kWglSampleBuffers,
                                  1,
                                  kWglSamples,
                                  4,
                                  0};
        int format = 0;
        UINT count = 0;
        if (entry.choosePixelFormat(dc, attributes, nullptr, 1, &format, &count) && count > 0) {
            // The extension returns only an index, so the descriptor for SetPixelFormat is read
            // back from the chosen format.
            DescribePixelFormat(dc, format, sizeof(pfd), &pfd);
            return format;
        }
        TraceLog(LOG_WARNING, "WGL: No multisampled pixel format, drawing without");
    }
    return ChoosePixelFormat(dc, &pfd);
}

// Sets up OpenGL on w.dc. A failure can leave w.context already created; windowCreate then calls
// windowDestroy, which deletes it.
bool createContext(unsigned int flags) {
    Win32Window& w = win();
    WglEntryPoints entry;
    if (!loadWglEntryPoints(entry)) {
        TraceLog(LOG_WARNING, "WGL: wglCreateContextAttribsARB is not available");
        return false;
    }
    PIXELFORMATDESCRIPTOR pfd;
    int format = choosePixelFormat(w.dc, entry, (flags & FLAG_MSAA_4X_HINT) != 0, pfd);
    if (format == 0 || !SetPixelFormat(w.dc, format, &pfd)) {
        TraceLog(LOG_WARNING, "WGL: Failed to set a pixel format");
        return false;
    }
    // Asks for version 3.3 with the core profile, as attribute and value pairs ended by 0.
    const int attributes[] = {kWglContextMajorVersion,   3, kWglContextMinorVersion, 3, kWglContextProfileMask,
                              kWglContextCoreProfileBit, 0};
    w.context = entry.createContext(w.dc, nullptr, attributes);
    if (w.context == nullptr || !wglMakeCurrent(w.dc, w.context)) {
        TraceLog(LOG_WARNING, "WGL: Failed to create an OpenGL 3.3 core context");
        return false;
    }
    w.swapInterval = entry.swapInterval;
    const char* missing = nullptr;
    // The functions are loaded only now because WGL looks up OpenGL entry points for the current
    // context.
    if (!zimbrel::gl::load(missing)) {
        TraceLog(LOG_WARNING, "GL: Missing function %s", missing != nullptr ? missing : "?");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Monitors

BOOL CALLBACK collectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM user) {
    reinterpret_cast<std::vector<HMONITOR>*>(user)->push_back(monitor);
    return TRUE;
}

bool isPrimary(HMONITOR monitor) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    return GetMonitorInfoW(monitor, &info) && (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
}

// The primary monitor comes first, as GLFW lists them.
void refreshMonitors() {
    Win32Window& w = win();
    w.monitors.clear();
    EnumDisplayMonitors(nullptr, nullptr, collectMonitor, reinterpret_cast<LPARAM>(&w.monitors));
    // The partition is stable, so the other monitors keep the order Windows gave them. A monitor
    // number used elsewhere is an index into this list.
    std::stable_partition(w.monitors.begin(), w.monitors.end(), isPrimary);
    // Empty names mark entries that monitorName has yet to look up.
    w.monitorNames.assign(w.monitors.size(), std::string());
}

void becomeDpiAware() {
    // Sizes are pixels, as with GLFW: no scaling of the window by the system.
    using SetContext = BOOL(WINAPI*)(HANDLE);
    // The function is looked up at run time because older Windows versions do not have it, and a
    // direct import would keep the program from starting there. SetProcessDPIAware is the
    // fallback.
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    auto setContext = user32 != nullptr ? reinterpret_cast<SetContext>(reinterpret_cast<void*>(
                                              GetProcAddress(user32, "SetProcessDpiAwarenessContext")))
                                        : nullptr;
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
    if (setContext != nullptr && setContext(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4)))) return;
    SetProcessDPIAware();
}

}  // namespace

// ---------------------------------------------------------------------------
// Window system

bool windowSystemStart() {
    Win32Window& w = win();
    if (w.ready) return true;
    w.instance = GetModuleHandleW(nullptr);
    static bool dpiSet = false;
    // DPI awareness belongs to the process and must be set before it has windows, so it is done
    // once and not repeated after a stop and a new start.
    if (!dpiSet) {
        becomeDpiAware();
        dpiSet = true;
    }
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // No CS_DBLCLKS: the second click of a double click comes as a button-down of
    // its own, as on GLFW, so the input layer counts both.
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = w.instance;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    wc.lpszClassName = kClassName;
    // A class left registered from before is as good as a new one, so that error is let through.
    if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        TraceLog(LOG_WARNING, "WINDOW: Failed to register the window class");
        return false;
    }
    refreshMonitors();
    w.ready = true;
    return true;
}

void windowSystemStop() {
    Win32Window& w = win();
    if (!w.ready) return;
    // Windows refuses to unregister a class that still has windows, so windowDestroy has to come
    // first.
    UnregisterClassW(kClassName, w.instance);
    w.monitors.clear();
    w.monitorNames.clear();
    w.ready = false;
}

bool windowSystemReady() { return win().ready; }

bool windowCreate(int width, int height, const char* title, unsigned int flags) {
    Win32Window& w = win();
    // The flags go into the state before anything else because frameForContent and CreateWindowExW
    // below read the style from there.
    w.decorated = !(flags & FLAG_WINDOW_UNDECORATED);
    w.resizable = (flags & FLAG_WINDOW_RESIZABLE) != 0;
    w.topmost = (flags & FLAG_WINDOW_TOPMOST) != 0;
    w.focusOnShow = !(flags & FLAG_WINDOW_UNFOCUSED);
    w.minimized = false;
    w.maximized = false;
    w.minWidth = w.minHeight = 0;
    w.cursorMode = CursorMode::Normal;
    w.cursorTracked = false;
    w.buttonsDown = 0;
    w.highSurrogate = 0;
    // Held keys of an earlier window are forgotten, or their first press in this one would count
    // as a repeat.
    std::fill(std::begin(w.keyDown), std::end(w.keyDown), false);

    RECT frame = frameForContent(0, 0, width, height);
    std::wstring caption = wide(title);
    w.hwnd = CreateWindowExW(windowExStyle(), kClassName, caption.c_str(), windowStyle(), CW_USEDEFAULT, CW_USEDEFAULT,
                             frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, w.instance, nullptr);
    if (w.hwnd == nullptr) return false;
    w.dc = GetDC(w.hwnd);
    if (!createContext(flags)) {
        windowDestroy();
        return false;
    }
    RECT client{};
    GetClientRect(w.hwnd, &client);
    // The size messages so far were not delivered, so the size Windows really gave the content is
    // handed to the generic code directly.
    CoreWindow& core = coreWindow();
    core.screenWidth = client.right;
    core.screenHeight = client.bottom;
    if (!(flags & FLAG_WINDOW_HIDDEN)) windowSetVisible(true);
    w.delivering = true;
    return true;
}

void windowDestroy() {
    Win32Window& w = win();
    // Stops the reports first, so nothing that follows reaches the generic code as an event.
    // Handles are checked one by one because windowCreate also calls this after a half-finished
    // setup.
    w.delivering = false;
    if (w.cursorMode == CursorMode::Disabled) ClipCursor(nullptr);
    w.cursorMode = CursorMode::Normal;
    if (w.context != nullptr) {
        // The context is made not current before it is deleted, and both happen while the window
        // and its device context still exist.
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(w.context);
        w.context = nullptr;
    }
    if (w.hwnd != nullptr) {
        if (w.dc != nullptr) ReleaseDC(w.hwnd, w.dc);
        HWND old = w.hwnd;
        w.hwnd = nullptr;  // the messages of the destruction are not ours to report
        DestroyWindow(old);
    }
    w.dc = nullptr;
    w.swapInterval = nullptr;
}

bool windowExists() { return win().hwnd != nullptr; }

void windowMakeContextCurrent() { wglMakeCurrent(win().dc, win().context); }

void windowFramebufferSize(int& width, int& height) {
    RECT client{};
    GetClientRect(win().hwnd, &client);
    width = client.right;
    height = client.bottom;
}

void windowPollEvents() {
    Win32Window& w = win();
    if (w.hwnd == nullptr) return;
    CoreWindow& core = coreWindow();
    // A minimised window waits for messages unless the program asked to keep running.
    MSG msg;
    // Dispatching a message can restore, close or destroy the window, so all conditions are tested
    // again on each pass.
    while ((core.flags & FLAG_WINDOW_MINIMIZED) && !(core.flags & FLAG_WINDOW_ALWAYS_RUN) && !core.closeRequested &&
           w.hwnd != nullptr) {
        WaitMessage();
        // WaitMessage can return with nothing to fetch; the loop then checks its conditions and
        // waits again.
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) continue;
        if (msg.message == WM_QUIT) {
            core.closeRequested = true;
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            core.closeRequested = true;
            // WM_QUIT only asks for closing; the messages still queued are handled before the
            // function returns.
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void windowSwapBuffers() { SwapBuffers(win().dc); }

void windowSetSwapInterval(int interval) {
    if (win().swapInterval != nullptr) win().swapInterval(interval);
}

void windowSetTitle(const char* title) { SetWindowTextW(win().hwnd, wide(title).c_str()); }

void windowSetPosition(int x, int y) {
    // The position is meant for the content area, so the frame is computed around the present
    // content and its outer corner is what gets moved.
    RECT client{};
    GetClientRect(win().hwnd, &client);
    RECT frame = frameForContent(x, y, client.right, client.bottom);
    SetWindowPos(win().hwnd, nullptr, frame.left, frame.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void windowPosition(int& x, int& y) {
    POINT origin{0, 0};
    ClientToScreen(win().hwnd, &origin);
    x = origin.x;
    y = origin.y;
}

void windowSetSize(int width, int height) {
    RECT frame = frameForContent(0, 0, width, height);
    SetWindowPos(win().hwnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Only stores the limit. It takes effect when Windows next sends WM_GETMINMAXINFO, and a window
// that is already smaller is not resized here.
void windowSetMinSize(int width, int height) {
    win().minWidth = width;
    win().minHeight = height;
}

// With cover set, the window becomes a borderless topmost one whose content fills the given
// rectangle; without it, a decorated, non-topmost one with its content there. Both states
// overwrite the decorated and topmost flags.
void windowSetCoverRect(bool cover, int x, int y, int width, int height) {
    Win32Window& w = win();
    w.decorated = !cover;
    w.topmost = cover;
    // Only visibility is carried over. The maximised and minimised bits are dropped, since the
    // window gets an explicit rectangle.
    DWORD keep = static_cast<DWORD>(GetWindowLongPtrW(w.hwnd, GWL_STYLE)) & WS_VISIBLE;
    SetWindowLongPtrW(w.hwnd, GWL_STYLE, static_cast<LONG_PTR>(windowStyle() | keep));
    SetWindowLongPtrW(w.hwnd, GWL_EXSTYLE, static_cast<LONG_PTR>(windowExStyle()));
    RECT frame = frameForContent(x, y, width, height);
    SetWindowPos(w.hwnd, cover ? HWND_TOPMOST : HWND_NOTOPMOST, frame.left, frame.top, frame.right - frame.left,
                 frame.bottom - frame.top, SWP_FRAMECHANGED | SWP_NOACTIVATE);
}

void windowSetResizable(bool resizable) {
    win().resizable = resizable;
    applyStyle();
}

bool windowResizable() { return win().resizable; }

void windowSetDecorated(bool decorated) {
    win().decorated = decorated;
    applyStyle();
}

void windowSetVisible(bool visible) {
    Win32Window& w = win();
    if (!visible) {
        ShowWindow(w.hwnd, SW_HIDE);
        return;
    }
    // SW_SHOWNA shows the window without activating it, so the program in use keeps the focus.
    ShowWindow(w.hwnd, w.focusOnShow ? SW_SHOW : SW_SHOWNA);
    if (w.focusOnShow) windowFocus();
}

void windowSetTopmost(bool topmost) {
    win().topmost = topmost;
    SetWindowPos(win().hwnd, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void windowSetFocusOnShow(bool focusOnShow) { win().focusOnShow = focusOnShow; }

void windowFocus() {
    HWND hwnd = win().hwnd;
    BringWindowToTop(hwnd);
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
}

void windowMaximize() { ShowWindow(win().hwnd, SW_MAXIMIZE); }
void windowMinimize() { ShowWindow(win().hwnd, SW_MINIMIZE); }  // WM_SIZE reports it
void windowRestore() { ShowWindow(win().hwnd, SW_RESTORE); }

void windowCentre(int width, int height) {
    MonitorInfo m;
    if (!monitorInfo(monitorPrimary(), m)) return;
    // Uses the whole monitor, taskbar included. On a 1920x1080 monitor at 0,0 an 800x600 content
    // goes to 960 - 400 = 560 and 540 - 300 = 240; m.x and m.y shift this for a monitor elsewhere
    // on the desktop.
    windowSetPosition(m.x + m.width / 2 - width / 2, m.y + m.height / 2 - height / 2);
}

int monitorCount() { return static_cast<int>(win().monitors.size()); }

bool monitorInfo(int monitor, MonitorInfo& info) {
    Win32Window& w = win();
    if (monitor < 0 || monitor >= static_cast<int>(w.monitors.size())) return false;
    MONITORINFOEXW mi{};
    mi.cbSize = sizeof(mi);
    if (!GetMonitorInfoW(w.monitors[static_cast<size_t>(monitor)], &mi)) return false;
    info.x = mi.rcMonitor.left;
    info.y = mi.rcMonitor.top;
    info.width = mi.rcMonitor.right - mi.rcMonitor.left;
    info.height = mi.rcMonitor.bottom - mi.rcMonitor.top;
    DEVMODEW mode{};
    mode.dmSize = sizeof(mode);
    // A refresh rate of 0 means that the display mode could not be read.
    info.refreshRate =
        EnumDisplaySettingsW(mi.szDevice, ENUM_CURRENT_SETTINGS, &mode) ? static_cast<int>(mode.dmDisplayFrequency) : 0;
    return true;
}

int monitorPrimary() {
    Win32Window& w = win();
    for (size_t i = 0; i < w.monitors.size(); ++i) {
        if (isPrimary(w.monitors[i])) return static_cast<int>(i);
    }
    return -1;
}

const char* monitorName(int monitor) {
    Win32Window& w = win();
    if (monitor < 0 || monitor >= static_cast<int>(w.monitors.size())) return nullptr;
    std::string& name = w.monitorNames[static_cast<size_t>(monitor)];
    // The name is looked up on first request and kept, so the returned pointer stays good until
    // the monitor list is refreshed or cleared. If the device has no description to give, the
    // display's own device name serves.
    if (name.empty()) {
        MONITORINFOEXW mi{};
        mi.cbSize = sizeof(mi);
        if (!GetMonitorInfoW(w.monitors[static_cast<size_t>(monitor)], &mi)) return nullptr;
        DISPLAY_DEVICEW device{};
        device.cb = sizeof(device);
        name = EnumDisplayDevicesW(mi.szDevice, 0, &device, 0) ? utf8(device.DeviceString) : utf8(mi.szDevice);
    }
    return name.c_str();
}

// ---------------------------------------------------------------------------
// Cursor

void cursorSetMode(CursorMode mode) {
    Win32Window& w = win();
    if (w.hwnd == nullptr || mode == w.cursorMode) return;
    CursorMode previous = w.cursorMode;
    w.cursorMode = mode;
    if (mode == CursorMode::Disabled) {
        POINT centre = clientCentre();
        // The virtual pointer starts at the centre, where the real one is put, and from there only
        // movements change it.
        w.virtualX = centre.x;
        w.virtualY = centre.y;
        // Without the focus the pointer belongs to another program, so it is neither clipped nor
        // moved; onFocus does both once the window gets the focus.
        if (GetActiveWindow() == w.hwnd) {
            clipToClient(true);
            warpToCentre();
        }
    } else if (previous == CursorMode::Disabled) {
        clipToClient(false);
    }
    // The cursor's look changes with the next WM_SETCURSOR; ask for one now.
    POINT pos;
    // The cursor is changed at once only when the pointer is over this window, so another window's
    // cursor is left alone.
    if (GetCursorPos(&pos) && WindowFromPoint(pos) == w.hwnd) setClientCursor();
}

void cursorSetPosition(double x, double y) {
    Win32Window& w = win();
    if (w.hwnd == nullptr) return;
    if (w.cursorMode == CursorMode::Disabled) {
        // The real pointer has to stay at the centre for onMouseMove to measure from, so only the
        // virtual one moves.
        w.virtualX = x;
        w.virtualY = y;
        return;
    }
    POINT screen{static_cast<LONG>(x), static_cast<LONG>(y)};
    ClientToScreen(w.hwnd, &screen);
    SetCursorPos(screen.x, screen.y);
}

void cursorPosition(double& x, double& y) {
    Win32Window& w = win();
    x = 0;
    y = 0;
    if (w.hwnd == nullptr) return;
    // While the cursor is disabled, the real position is just the centre, so the virtual one is
    // reported. In the other modes the result is relative to the client area and can be negative
    // or beyond its size.
    if (w.cursorMode == CursorMode::Disabled) {
        x = w.virtualX;
        y = w.virtualY;
        return;
    }
    POINT pos;
    if (!GetCursorPos(&pos)) return;
    ScreenToClient(w.hwnd, &pos);
    x = pos.x;
    y = pos.y;
}

void cursorSetShape(int cursor) {
    Win32Window& w = win();
    if (w.hwnd == nullptr) return;
    int id = 0;
    switch (cursor) {
        case MOUSE_CURSOR_ARROW: id = 32512; break;          // IDC_ARROW
        case MOUSE_CURSOR_IBEAM: id = 32513; break;          // IDC_IBEAM
        case MOUSE_CURSOR_CROSSHAIR: id = 32515; break;      // IDC_CROSS
        case MOUSE_CURSOR_POINTING_HAND: id = 32649; break;  // IDC_HAND
        case MOUSE_CURSOR_RESIZE_EW: id = 32644; break;      // IDC_SIZEWE
        case MOUSE_CURSOR_RESIZE_NS: id = 32645; break;      // IDC_SIZENS
        default: break;
    }
    // Shared system cursors: nothing to free.
    w.cursorShape = id != 0 ? LoadCursorW(nullptr, MAKEINTRESOURCEW(id)) : nullptr;
    POINT pos;
    if (GetCursorPos(&pos) && WindowFromPoint(pos) == w.hwnd) setClientCursor();
}

void cursorReleaseWindow() { win().cursorShape = nullptr; }

// ---------------------------------------------------------------------------
// Timing

namespace {

// Sleep() counts in scheduler ticks of up to 15.6 ms; a high-resolution waitable timer
// (Windows 10 1803 and later) wakes within a fraction of a millisecond. Older systems
// get a 1 ms tick instead.
HANDLE sleepTimer() {
    // Each thread gets its own timer on its first sleep, so one thread setting a new due time does
    // not disturb the wait of another.
    thread_local HANDLE timer = [] {
        constexpr DWORD kHighResolution = 0x00000002;  // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
        // Systems that do not know the flag fail this call and return null, which leads to the
        // fallback below. Without the manual-reset flag, the timer resets itself when a wait ends
        // and can be used again.
        HANDLE t = CreateWaitableTimerExW(nullptr, nullptr, kHighResolution, TIMER_ALL_ACCESS);
        if (t != nullptr) return t;
        using BeginPeriod = UINT(WINAPI*)(UINT);
        HMODULE winmm = LoadLibraryW(L"winmm.dll");
        auto begin =
            winmm != nullptr
                ? reinterpret_cast<BeginPeriod>(reinterpret_cast<void*>(GetProcAddress(winmm, "timeBeginPeriod")))
                : nullptr;
        if (begin != nullptr) begin(1);
        return CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    }();
    return timer;
}

}  // namespace

void sleepSeconds(double seconds) {
    // Written as a negated comparison so that NaN returns here too, along with zero and negative
    // times.
    if (!(seconds > 0)) return;
    HANDLE timer = sleepTimer();
    LARGE_INTEGER due;
    // A negative due time counts from now: 0.016 s becomes -160000, that is 16 ms.
    due.QuadPart = -static_cast<LONGLONG>(seconds * 1e7);  // relative, in 100 ns units
    if (timer != nullptr && SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
        WaitForSingleObject(timer, INFINITE);
        return;
    }
    // Used only when the timer cannot be created or set. Sleep takes whole milliseconds, so 0.0165
    // s is cut to 16.
    Sleep(static_cast<DWORD>(seconds * 1000.0));
}

}  // namespace zimbrel::platform
