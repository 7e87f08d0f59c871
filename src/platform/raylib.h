// Zimbrel's own implementation of the part of raylib 5's public API that the
// program uses: the same names, signatures, types, constants and meanings, so
// code written against it also builds against the real library.
// Implemented over GLFW 3.3, libepoxy, stb and PortAudio on Linux and over Win32, WGL,
// XInput and WASAPI on Windows (src/platform/raylib_*.cpp and their backends).
#ifndef RAYLIB_H
#define RAYLIB_H

#include <stdarg.h>

// The three numbers and the string below spell the same version, so they change together.
#define RAYLIB_VERSION_MAJOR 5
#define RAYLIB_VERSION_MINOR 5
#define RAYLIB_VERSION_PATCH 0
#define RAYLIB_VERSION "5.5"

#ifndef RLAPI
#define RLAPI
#endif

#ifndef PI
// The f suffix keeps the constant and the two conversion factors built on it in single precision,
// so float expressions that use them are not widened to double.
#define PI 3.14159265358979323846f
#endif
#ifndef DEG2RAD
// Multiply degrees by this to get radians: 90 * DEG2RAD is about 1.5708. The parentheses keep the
// quotient whole when the macro stands after a division.
#define DEG2RAD (PI / 180.0f)
#endif
#ifndef RAD2DEG
#define RAD2DEG (180.0f / PI)
#endif

#if defined(__cplusplus)
// Standard C++ has no compound literals, so there the colour macros become Color{ ... }; C needs
// the type in parentheses, (Color){ ... }.
#define CLITERAL(type) type
#else
#define CLITERAL(type) (type)
#endif

#if !defined(__cplusplus) && !defined(bool)
#include <stdbool.h>
#endif

// Colours
#define LIGHTGRAY  CLITERAL(Color){ 200, 200, 200, 255 }
// These are macros, expanded where they are used, which is why they can name Color ahead of its
// definition further down.
#define GRAY       CLITERAL(Color){ 130, 130, 130, 255 }
#define DARKGRAY   CLITERAL(Color){ 80, 80, 80, 255 }
#define YELLOW     CLITERAL(Color){ 253, 249, 0, 255 }
#define GOLD       CLITERAL(Color){ 255, 203, 0, 255 }
#define ORANGE     CLITERAL(Color){ 255, 161, 0, 255 }
#define PINK       CLITERAL(Color){ 255, 109, 194, 255 }
#define RED        CLITERAL(Color){ 230, 41, 55, 255 }
#define MAROON     CLITERAL(Color){ 190, 33, 55, 255 }
#define GREEN      CLITERAL(Color){ 0, 228, 48, 255 }
#define LIME       CLITERAL(Color){ 0, 158, 47, 255 }
#define DARKGREEN  CLITERAL(Color){ 0, 117, 44, 255 }
#define SKYBLUE    CLITERAL(Color){ 102, 191, 255, 255 }
#define BLUE       CLITERAL(Color){ 0, 121, 241, 255 }
#define DARKBLUE   CLITERAL(Color){ 0, 82, 172, 255 }
#define PURPLE     CLITERAL(Color){ 200, 122, 255, 255 }
#define VIOLET     CLITERAL(Color){ 135, 60, 190, 255 }
#define DARKPURPLE CLITERAL(Color){ 112, 31, 126, 255 }
#define BEIGE      CLITERAL(Color){ 211, 176, 131, 255 }
#define BROWN      CLITERAL(Color){ 127, 106, 79, 255 }
#define DARKBROWN  CLITERAL(Color){ 76, 63, 47, 255 }
#define WHITE      CLITERAL(Color){ 255, 255, 255, 255 }
#define BLACK      CLITERAL(Color){ 0, 0, 0, 255 }
// Differs from BLACK in its alpha of 0: clearing a render texture with it leaves the texture
// transparent instead of opaque black.
#define BLANK      CLITERAL(Color){ 0, 0, 0, 0 }
#define MAGENTA    CLITERAL(Color){ 255, 0, 255, 255 }
#define RAYWHITE   CLITERAL(Color){ 245, 245, 245, 255 }

//----------------------------------------------------------------------------------
// Types
//----------------------------------------------------------------------------------
typedef struct Vector2 {
    float x;
    float y;
} Vector2;

typedef struct Vector3 {
    float x;
    float y;
    float z;
} Vector3;

typedef struct Vector4 {
    float x;
    float y;
    float z;
    float w;
} Vector4;

// An alias, not a type of its own: the compiler accepts a Vector4 wherever a Quaternion is
// expected, and C++ cannot overload on the difference.
typedef Vector4 Quaternion;

// 4x4 matrix, OpenGL style: column-major members (m12, m13, m14 hold the translation).
#if !defined(RL_MATRIX_TYPE)
typedef struct Matrix {
    // Each source line is one row of the matrix while the numbers run down the columns, so memory
    // order is m0, m4, m8, m12, m1 and so on. The x translation m12 is therefore the fourth float
    // in memory, not the thirteenth; code that hands OpenGL a column-major array has to reorder
    // the members or ask for a transpose.
    float m0, m4, m8, m12;
    float m1, m5, m9, m13;
    float m2, m6, m10, m14;
    float m3, m7, m11, m15;
} Matrix;
#define RL_MATRIX_TYPE
#endif

// Four bytes in r, g, b, a order without padding, so an array of Color has the same layout as
// PIXELFORMAT_UNCOMPRESSED_R8G8B8A8 pixels.
typedef struct Color {
    unsigned char r;
    unsigned char g;
    unsigned char b;
    unsigned char a;
} Color;

typedef struct Rectangle {
    float x;
    float y;
    float width;
    float height;
} Rectangle;

// Pixels in CPU memory (data allocated with MemAlloc, freed by UnloadImage).
typedef struct Image {
    // Passing an Image by value copies this pointer, not the pixels. Copies share one buffer, so
    // unload it through one of them and drop the rest; ImageCopy makes an independent one.
    void *data;
    int width;
    int height;
    // Counts levels including the full-size one, so a plain picture has 1, not 0.
    int mipmaps;
    int format;  // PixelFormat
} Image;

// A texture in GPU memory.
typedef struct Texture {
    // OpenGL's texture name, with 0 meaning no texture. Struct copies refer to the same GPU
    // object, so unloading one invalidates the others.
    unsigned int id;
    int width;
    int height;
    int mipmaps;
    int format;  // PixelFormat
} Texture;
typedef Texture Texture2D;

// A framebuffer with a colour texture and a depth buffer.
typedef struct RenderTexture {
    // Names the framebuffer, a different kind of object from texture.id. Drawing the result takes
    // the texture member, not this id.
    unsigned int id;
    Texture texture;
    Texture depth;
} RenderTexture;
typedef RenderTexture RenderTexture2D;

// Declared but not defined here: callers can hold pointers to these and pass them back, while
// their layout stays private to the audio code.
typedef struct rAudioBuffer rAudioBuffer;
typedef struct rAudioProcessor rAudioProcessor;

// A stream of samples to the audio device: filled by a callback or by pushed buffers.
typedef struct AudioStream {
    // Shared by copies of the struct, so the stream functions can take an AudioStream by value and
    // still act on the same stream.
    rAudioBuffer *buffer;
    rAudioProcessor *processor;
    unsigned int sampleRate;  // frames per second
    unsigned int sampleSize;  // bits per sample: 8, 16 or 32 (float)
    unsigned int channels;    // 1 mono, 2 stereo
} AudioStream;

//----------------------------------------------------------------------------------
// Enumerations
//----------------------------------------------------------------------------------
typedef enum {
    // Each flag is a separate bit, so they combine with |: FLAG_VSYNC_HINT | FLAG_WINDOW_HIDDEN is
    // 0xC0. The values follow no order, so don't derive one flag from its neighbour.
    FLAG_VSYNC_HINT = 0x00000040,
    FLAG_FULLSCREEN_MODE = 0x00000002,
    FLAG_WINDOW_RESIZABLE = 0x00000004,
    FLAG_WINDOW_UNDECORATED = 0x00000008,
    FLAG_WINDOW_HIDDEN = 0x00000080,
    FLAG_WINDOW_MINIMIZED = 0x00000200,
    FLAG_WINDOW_MAXIMIZED = 0x00000400,
    FLAG_WINDOW_UNFOCUSED = 0x00000800,
    FLAG_WINDOW_TOPMOST = 0x00001000,
    FLAG_WINDOW_ALWAYS_RUN = 0x00000100,
    FLAG_WINDOW_TRANSPARENT = 0x00000010,
    FLAG_WINDOW_HIGHDPI = 0x00002000,
    FLAG_WINDOW_MOUSE_PASSTHROUGH = 0x00004000,
    FLAG_BORDERLESS_WINDOWED_MODE = 0x00008000,
    FLAG_MSAA_4X_HINT = 0x00000020,
    FLAG_INTERLACED_HINT = 0x00010000
} ConfigFlags;

typedef enum {
    // The order is the severity scale used for filtering: a level of LOG_WARNING (4) lets 4, 5 and
    // 6 through, and LOG_NONE (7) lies above them to silence the log.
    LOG_ALL = 0,
    LOG_TRACE,
    LOG_DEBUG,
    LOG_INFO,
    LOG_WARNING,
    LOG_ERROR,
    LOG_FATAL,
    LOG_NONE
} TraceLogLevel;

// Keyboard keys (GLFW's key codes).
typedef enum {
    // Zero doubles as the "no key" answer of GetKeyPressed, and as the SetExitKey argument that
    // switches the exit key off.
    KEY_NULL = 0,
    KEY_APOSTROPHE = 39,
    KEY_COMMA = 44,
    KEY_MINUS = 45,
    KEY_PERIOD = 46,
    KEY_SLASH = 47,
    KEY_ZERO = 48,
    KEY_ONE = 49,
    KEY_TWO = 50,
    KEY_THREE = 51,
    KEY_FOUR = 52,
    KEY_FIVE = 53,
    KEY_SIX = 54,
    KEY_SEVEN = 55,
    KEY_EIGHT = 56,
    KEY_NINE = 57,
    KEY_SEMICOLON = 59,
    KEY_EQUAL = 61,
    // Letter and digit codes equal their ASCII capitals and digits, KEY_A being 'A'. They name
    // positions on a US layout, so typed text should come from GetCharPressed instead.
    KEY_A = 65,
    KEY_B = 66,
    KEY_C = 67,
    KEY_D = 68,
    KEY_E = 69,
    KEY_F = 70,
    KEY_G = 71,
    KEY_H = 72,
    KEY_I = 73,
    KEY_J = 74,
    KEY_K = 75,
    KEY_L = 76,
    KEY_M = 77,
    KEY_N = 78,
    KEY_O = 79,
    KEY_P = 80,
    KEY_Q = 81,
    KEY_R = 82,
    KEY_S = 83,
    KEY_T = 84,
    KEY_U = 85,
    KEY_V = 86,
    KEY_W = 87,
    KEY_X = 88,
    KEY_Y = 89,
    KEY_Z = 90,
    KEY_LEFT_BRACKET = 91,
    KEY_BACKSLASH = 92,
    KEY_RIGHT_BRACKET = 93,
    KEY_GRAVE = 96,
    KEY_SPACE = 32,
    KEY_ESCAPE = 256,
    KEY_ENTER = 257,
    KEY_TAB = 258,
    KEY_BACKSPACE = 259,
    KEY_INSERT = 260,
    KEY_DELETE = 261,
    KEY_RIGHT = 262,
    KEY_LEFT = 263,
    KEY_DOWN = 264,
    KEY_UP = 265,
    KEY_PAGE_UP = 266,
    KEY_PAGE_DOWN = 267,
    KEY_HOME = 268,
    KEY_END = 269,
    KEY_CAPS_LOCK = 280,
    KEY_SCROLL_LOCK = 281,
    KEY_NUM_LOCK = 282,
    KEY_PRINT_SCREEN = 283,
    KEY_PAUSE = 284,
    KEY_F1 = 290,
    KEY_F2 = 291,
    KEY_F3 = 292,
    KEY_F4 = 293,
    KEY_F5 = 294,
    KEY_F6 = 295,
    KEY_F7 = 296,
    KEY_F8 = 297,
    KEY_F9 = 298,
    KEY_F10 = 299,
    KEY_F11 = 300,
    KEY_F12 = 301,
    KEY_LEFT_SHIFT = 340,
    KEY_LEFT_CONTROL = 341,
    KEY_LEFT_ALT = 342,
    KEY_LEFT_SUPER = 343,
    KEY_RIGHT_SHIFT = 344,
    KEY_RIGHT_CONTROL = 345,
    KEY_RIGHT_ALT = 346,
    KEY_RIGHT_SUPER = 347,
    KEY_KB_MENU = 348,
    // The keypad digits are consecutive, so KEY_KP_0 + n is digit n. They are separate from the
    // top row, so code that accepts a digit has to test both ranges.
    KEY_KP_0 = 320,
    KEY_KP_1 = 321,
    KEY_KP_2 = 322,
    KEY_KP_3 = 323,
    KEY_KP_4 = 324,
    KEY_KP_5 = 325,
    KEY_KP_6 = 326,
    KEY_KP_7 = 327,
    KEY_KP_8 = 328,
    KEY_KP_9 = 329,
    KEY_KP_DECIMAL = 330,
    KEY_KP_DIVIDE = 331,
    KEY_KP_MULTIPLY = 332,
    KEY_KP_SUBTRACT = 333,
    KEY_KP_ADD = 334,
    KEY_KP_ENTER = 335,
    KEY_KP_EQUAL = 336,
    // These four are Android key codes and lie below 32, where GLFW's own codes begin.
    KEY_BACK = 4,
    KEY_MENU = 5,
    KEY_VOLUME_UP = 24,
    KEY_VOLUME_DOWN = 25
} KeyboardKey;

// Second spellings of the enumerators below; being macros, they may stand ahead of the enum.
#define MOUSE_LEFT_BUTTON MOUSE_BUTTON_LEFT
#define MOUSE_RIGHT_BUTTON MOUSE_BUTTON_RIGHT
#define MOUSE_MIDDLE_BUTTON MOUSE_BUTTON_MIDDLE

typedef enum {
    MOUSE_BUTTON_LEFT = 0,
    MOUSE_BUTTON_RIGHT = 1,
    MOUSE_BUTTON_MIDDLE = 2,
    MOUSE_BUTTON_SIDE = 3,
    MOUSE_BUTTON_EXTRA = 4,
    MOUSE_BUTTON_FORWARD = 5,
    MOUSE_BUTTON_BACK = 6
} MouseButton;

typedef enum {
    MOUSE_CURSOR_DEFAULT = 0,
    MOUSE_CURSOR_ARROW = 1,
    MOUSE_CURSOR_IBEAM = 2,
    MOUSE_CURSOR_CROSSHAIR = 3,
    MOUSE_CURSOR_POINTING_HAND = 4,
    MOUSE_CURSOR_RESIZE_EW = 5,
    MOUSE_CURSOR_RESIZE_NS = 6,
    MOUSE_CURSOR_RESIZE_NWSE = 7,
    MOUSE_CURSOR_RESIZE_NESW = 8,
    MOUSE_CURSOR_RESIZE_ALL = 9,
    MOUSE_CURSOR_NOT_ALLOWED = 10
} MouseCursor;

typedef enum {
    // Zero is kept for "none", so real buttons start at 1 and a table indexed by button needs 18
    // entries, up to GAMEPAD_BUTTON_RIGHT_THUMB at 17.
    GAMEPAD_BUTTON_UNKNOWN = 0,
    GAMEPAD_BUTTON_LEFT_FACE_UP,
    GAMEPAD_BUTTON_LEFT_FACE_RIGHT,
    GAMEPAD_BUTTON_LEFT_FACE_DOWN,
    GAMEPAD_BUTTON_LEFT_FACE_LEFT,
    GAMEPAD_BUTTON_RIGHT_FACE_UP,
    GAMEPAD_BUTTON_RIGHT_FACE_RIGHT,
    // Face buttons are named by position, not by label: this one is Cross on a PlayStation pad and
    // A on an Xbox pad.
    GAMEPAD_BUTTON_RIGHT_FACE_DOWN,
    GAMEPAD_BUTTON_RIGHT_FACE_LEFT,
    GAMEPAD_BUTTON_LEFT_TRIGGER_1,
    GAMEPAD_BUTTON_LEFT_TRIGGER_2,
    GAMEPAD_BUTTON_RIGHT_TRIGGER_1,
    GAMEPAD_BUTTON_RIGHT_TRIGGER_2,
    GAMEPAD_BUTTON_MIDDLE_LEFT,
    GAMEPAD_BUTTON_MIDDLE,
    GAMEPAD_BUTTON_MIDDLE_RIGHT,
    GAMEPAD_BUTTON_LEFT_THUMB,
    GAMEPAD_BUTTON_RIGHT_THUMB
} GamepadButton;

typedef enum {
    GAMEPAD_AXIS_LEFT_X = 0,
    GAMEPAD_AXIS_LEFT_Y = 1,
    GAMEPAD_AXIS_RIGHT_X = 2,
    GAMEPAD_AXIS_RIGHT_Y = 3,
    // At rest a trigger reads -1, not 0 like a centred stick, so a test for "not zero" would see
    // it as pulled. (value + 1) / 2 maps it to 0..1: a reading of 0 is half way.
    GAMEPAD_AXIS_LEFT_TRIGGER = 4,   // -1 released .. 1 fully pressed
    GAMEPAD_AXIS_RIGHT_TRIGGER = 5   // -1 released .. 1 fully pressed
} GamepadAxis;

typedef enum {
    // Numbering starts at 1, so a zero-filled Image or Texture does not carry a valid format. The
    // values are stored in both structs and count up from here, so inserting an entry would shift
    // the meaning of those after it.
    PIXELFORMAT_UNCOMPRESSED_GRAYSCALE = 1,
    PIXELFORMAT_UNCOMPRESSED_GRAY_ALPHA,
    PIXELFORMAT_UNCOMPRESSED_R5G6B5,
    PIXELFORMAT_UNCOMPRESSED_R8G8B8,
    PIXELFORMAT_UNCOMPRESSED_R5G5B5A1,
    PIXELFORMAT_UNCOMPRESSED_R4G4B4A4,
    PIXELFORMAT_UNCOMPRESSED_R8G8B8A8,
    // The 32-bit entries hold a float per channel and the 16-bit ones a half float, so their
    // pixels can't be read as integers.
    PIXELFORMAT_UNCOMPRESSED_R32,
    PIXELFORMAT_UNCOMPRESSED_R32G32B32,
    PIXELFORMAT_UNCOMPRESSED_R32G32B32A32,
    PIXELFORMAT_UNCOMPRESSED_R16,
    PIXELFORMAT_UNCOMPRESSED_R16G16B16,
    PIXELFORMAT_UNCOMPRESSED_R16G16B16A16,
    // From here on pixels are stored in blocks, so there is no address for a single pixel. DXT1
    // packs 4x4 pixels into 8 bytes, half a byte each; DXT5 uses 16 bytes, one byte each.
    PIXELFORMAT_COMPRESSED_DXT1_RGB,
    PIXELFORMAT_COMPRESSED_DXT1_RGBA,
    PIXELFORMAT_COMPRESSED_DXT3_RGBA,
    PIXELFORMAT_COMPRESSED_DXT5_RGBA,
    PIXELFORMAT_COMPRESSED_ETC1_RGB,
    PIXELFORMAT_COMPRESSED_ETC2_RGB,
    PIXELFORMAT_COMPRESSED_ETC2_EAC_RGBA,
    PIXELFORMAT_COMPRESSED_PVRT_RGB,
    PIXELFORMAT_COMPRESSED_PVRT_RGBA,
    PIXELFORMAT_COMPRESSED_ASTC_4x4_RGBA,
    PIXELFORMAT_COMPRESSED_ASTC_8x8_RGBA
} PixelFormat;

typedef enum {
    TEXTURE_FILTER_POINT = 0,
    TEXTURE_FILTER_BILINEAR,
    // Trilinear filtering blends between mipmap levels, so it needs GenTextureMipmaps first to
    // differ from bilinear.
    TEXTURE_FILTER_TRILINEAR,
    TEXTURE_FILTER_ANISOTROPIC_4X,
    TEXTURE_FILTER_ANISOTROPIC_8X,
    TEXTURE_FILTER_ANISOTROPIC_16X
} TextureFilter;

typedef enum {
    TEXTURE_WRAP_REPEAT = 0,
    TEXTURE_WRAP_CLAMP,
    TEXTURE_WRAP_MIRROR_REPEAT,
    TEXTURE_WRAP_MIRROR_CLAMP
} TextureWrap;

typedef enum {
    BLEND_ALPHA = 0,
    BLEND_ADDITIVE,
    BLEND_MULTIPLIED,
    BLEND_ADD_COLORS,
    BLEND_SUBTRACT_COLORS,
    // Expects colours already multiplied by their alpha: white at half opacity is 128, 128, 128,
    // 128. Ordinary pixels drawn this way come out too bright at soft edges.
    BLEND_ALPHA_PREMULTIPLY,
    BLEND_CUSTOM,
    BLEND_CUSTOM_SEPARATE
} BlendMode;

// Receives every TraceLog message at or above the level set by SetTraceLogLevel.
typedef void (*TraceLogCallback)(int logLevel, const char *text, va_list args);

// Fills bufferData with the requested number of frames in the stream's format.
// Runs on the audio device's thread.
typedef void (*AudioCallback)(void *bufferData, unsigned int frames);

#if defined(__cplusplus)
extern "C" {
#endif

//----------------------------------------------------------------------------------
// Window and graphics device
//----------------------------------------------------------------------------------
RLAPI void InitWindow(int width, int height, const char *title);  // IsWindowReady() tells whether it opened
// Takes the OpenGL context with it, so unload textures and render textures before this call.
RLAPI void CloseWindow(void);                                     // safe also when InitWindow failed
RLAPI bool WindowShouldClose(void);                               // close button or the exit key
RLAPI bool IsWindowReady(void);
RLAPI bool IsWindowFullscreen(void);
RLAPI bool IsWindowHidden(void);
RLAPI bool IsWindowMinimized(void);
RLAPI bool IsWindowMaximized(void);
RLAPI bool IsWindowFocused(void);
RLAPI bool IsWindowResized(void);
RLAPI bool IsWindowState(unsigned int flag);
RLAPI void SetWindowState(unsigned int flags);
// Clears the flags named in the argument and leaves the others as they are, so there is no need to
// pass the full set.
RLAPI void ClearWindowState(unsigned int flags);
RLAPI void ToggleBorderlessWindowed(void);
RLAPI void MaximizeWindow(void);
RLAPI void MinimizeWindow(void);
RLAPI void RestoreWindow(void);
RLAPI void SetWindowTitle(const char *title);
RLAPI void SetWindowPosition(int x, int y);
RLAPI void SetWindowMinSize(int width, int height);
RLAPI void SetWindowSize(int width, int height);
RLAPI int GetScreenWidth(void);
RLAPI int GetScreenHeight(void);
// Render sizes are in framebuffer pixels, screen sizes in window units. With high-DPI scaling at
// 150% an 800-wide window has 1200 pixels, so pixel readback needs this pair.
RLAPI int GetRenderWidth(void);
RLAPI int GetRenderHeight(void);
RLAPI int GetMonitorCount(void);
RLAPI int GetCurrentMonitor(void);
RLAPI Vector2 GetMonitorPosition(int monitor);
// Monitor indices run from 0 to GetMonitorCount() - 1 and can change when a display is plugged in
// or removed.
RLAPI int GetMonitorWidth(int monitor);
RLAPI int GetMonitorHeight(int monitor);
RLAPI int GetMonitorRefreshRate(int monitor);
RLAPI const char *GetMonitorName(int monitor);
RLAPI Vector2 GetWindowPosition(void);

// Cursor
RLAPI void ShowCursor(void);
RLAPI void HideCursor(void);
RLAPI bool IsCursorHidden(void);
RLAPI void EnableCursor(void);   // unlocks the cursor
RLAPI void DisableCursor(void);  // hides and locks the cursor to the window (relative motion)
RLAPI bool IsCursorOnScreen(void);

// Drawing
RLAPI void ClearBackground(Color color);
RLAPI void BeginDrawing(void);
RLAPI void EndDrawing(void);  // flushes the batch, swaps buffers, waits for the target frame time, polls input
// Sends drawing to the target until EndTextureMode. OpenGL keeps the rows bottom up, so the result
// is usually drawn with a negative source height to stand upright.
RLAPI void BeginTextureMode(RenderTexture2D target);
RLAPI void EndTextureMode(void);
RLAPI void BeginBlendMode(int mode);
// Goes back to BLEND_ALPHA rather than to the mode set before, so nested pairs don't restore the
// outer mode.
RLAPI void EndBlendMode(void);
RLAPI void BeginScissorMode(int x, int y, int width, int height);
// Turns clipping off altogether; after an inner pair ends, an outer scissor area has to be set
// again.
RLAPI void EndScissorMode(void);

// Timing
RLAPI void SetTargetFPS(int fps);  // 0 or less: no cap
RLAPI float GetFrameTime(void);    // seconds the last frame took
RLAPI double GetTime(void);        // seconds since InitWindow
RLAPI int GetFPS(void);

// Custom frame control
RLAPI void SwapScreenBuffer(void);
// Moves the key and button edges on by one step. EndDrawing already polls, so a second call before
// the game has read its input loses the presses of the first.
RLAPI void PollInputEvents(void);
RLAPI void WaitTime(double seconds);

// Misc
RLAPI void SetConfigFlags(unsigned int flags);  // before InitWindow
// The text is a printf format: arguments have to match its specifiers, and a literal percent sign
// is written %%.
RLAPI void TraceLog(int logLevel, const char *text, ...);
RLAPI void SetTraceLogLevel(int logLevel);
RLAPI void SetTraceLogCallback(TraceLogCallback callback);
// The size is an unsigned int, so a larger size_t is cut to 32 bits on the way in. Pair the block
// with MemFree, not with delete or another allocator's free.
RLAPI void *MemAlloc(unsigned int size);
RLAPI void *MemRealloc(void *ptr, unsigned int size);
RLAPI void MemFree(void *ptr);
RLAPI const char *GetApplicationDirectory(void);  // the executable's folder, ending in a separator
RLAPI const char *GetWorkingDirectory(void);
RLAPI bool FileExists(const char *fileName);
// The extensions include the dot, and several can be given separated by semicolons, as in
// ".png;.jpg".
RLAPI bool IsFileExtension(const char *fileName, const char *ext);
RLAPI const char *GetFileExtension(const char *fileName);
// The length comes back through dataSize, as the bytes carry no terminating zero; don't treat the
// result as a C string. Release it with UnloadFileData.
RLAPI unsigned char *LoadFileData(const char *fileName, int *dataSize);
RLAPI void UnloadFileData(unsigned char *data);
RLAPI bool SaveFileData(const char *fileName, void *data, int dataSize);

//----------------------------------------------------------------------------------
// Input
//----------------------------------------------------------------------------------
RLAPI bool IsKeyPressed(int key);   // went down since the previous poll
// Reports the system's key repeat, not the first press, so a text field tests this together with
// IsKeyPressed.
RLAPI bool IsKeyPressedRepeat(int key);
RLAPI bool IsKeyDown(int key);
RLAPI bool IsKeyReleased(int key);
RLAPI bool IsKeyUp(int key);
// Takes one entry from a queue, so several keys pressed in one frame need a loop that runs until
// it returns 0. GetCharPressed is drained the same way but yields Unicode code points.
RLAPI int GetKeyPressed(void);
RLAPI int GetCharPressed(void);
RLAPI void SetExitKey(int key);  // KEY_NULL: no key closes the window

RLAPI bool IsGamepadAvailable(int gamepad);
RLAPI const char *GetGamepadName(int gamepad);
RLAPI bool IsGamepadButtonPressed(int gamepad, int button);
RLAPI bool IsGamepadButtonDown(int gamepad, int button);
RLAPI bool IsGamepadButtonReleased(int gamepad, int button);
RLAPI bool IsGamepadButtonUp(int gamepad, int button);
RLAPI int GetGamepadButtonPressed(void);
RLAPI int GetGamepadAxisCount(int gamepad);
RLAPI float GetGamepadAxisMovement(int gamepad, int axis);
RLAPI int SetGamepadMappings(const char *mappings);

RLAPI bool IsMouseButtonPressed(int button);
RLAPI bool IsMouseButtonDown(int button);
RLAPI bool IsMouseButtonReleased(int button);
RLAPI bool IsMouseButtonUp(int button);
RLAPI int GetMouseX(void);
RLAPI int GetMouseY(void);
// With an offset of -100 and a scale of 0.5, a cursor at 300 reads (300 - 100) * 0.5 = 100, which
// maps a window with a 100-pixel border onto a half-size canvas.
RLAPI Vector2 GetMousePosition(void);  // (position + offset) * scale
RLAPI Vector2 GetMouseDelta(void);     // movement since the previous poll
RLAPI void SetMousePosition(int x, int y);
RLAPI void SetMouseOffset(int offsetX, int offsetY);
RLAPI void SetMouseScale(float scaleX, float scaleY);
// Larger means by absolute value, with the sign kept: axes of 0.5 and -1 give -1.
RLAPI float GetMouseWheelMove(void);  // the larger of the two wheel axes
RLAPI Vector2 GetMouseWheelMoveV(void);
RLAPI void SetMouseCursor(int cursor);

//----------------------------------------------------------------------------------
// Basic shapes
//----------------------------------------------------------------------------------
RLAPI void DrawPixel(int posX, int posY, Color color);
RLAPI void DrawLine(int startPosX, int startPosY, int endPosX, int endPosY, Color color);
RLAPI void DrawLineV(Vector2 startPos, Vector2 endPos, Color color);
RLAPI void DrawCircleLines(int centerX, int centerY, float radius, Color color);
RLAPI void DrawCircleLinesV(Vector2 center, float radius, Color color);
RLAPI void DrawRectangle(int posX, int posY, int width, int height, Color color);
RLAPI void DrawRectangleV(Vector2 position, Vector2 size, Color color);
RLAPI void DrawRectangleRec(Rectangle rec, Color color);
// The origin is measured from the rectangle's corner, and rec.x, rec.y says where that point
// lands. A rec of {100, 100, 40, 20} with origin {20, 10} covers 80..120 by 90..110 and turns
// about its centre, in degrees.
RLAPI void DrawRectanglePro(Rectangle rec, Vector2 origin, float rotation, Color color);
RLAPI void DrawRectangleLines(int posX, int posY, int width, int height, Color color);
// As seen on screen: top, bottom left, bottom right is a valid order. The reverse order is removed
// by back-face culling and draws nothing.
RLAPI void DrawTriangle(Vector2 v1, Vector2 v2, Vector2 v3, Color color);  // counter-clockwise
RLAPI void DrawTriangleLines(Vector2 v1, Vector2 v2, Vector2 v3, Color color);

//----------------------------------------------------------------------------------
// Images and textures
//----------------------------------------------------------------------------------
RLAPI Image LoadImage(const char *fileName);
RLAPI Image LoadImageFromMemory(const char *fileType, const unsigned char *fileData, int dataSize);
// Copies pixels back from the GPU, which makes the CPU wait for pending drawing, so keep it out of
// per-frame code. The new image needs its own UnloadImage.
RLAPI Image LoadImageFromTexture(Texture2D texture);
RLAPI Image LoadImageFromScreen(void);
RLAPI bool IsImageValid(Image image);
RLAPI void UnloadImage(Image image);
RLAPI bool ExportImage(Image image, const char *fileName);
RLAPI Image GenImageColor(int width, int height, Color color);
RLAPI Image ImageCopy(Image image);
// Takes a pointer because converting can replace the data buffer; struct copies made earlier would
// then hold a stale pointer.
RLAPI void ImageFormat(Image *image, int newFormat);
RLAPI void ImageFlipVertical(Image *image);
RLAPI void ImageFlipHorizontal(Image *image);
// Returns width * height colours, row by row, in a separate allocation that outlives the image and
// goes back through UnloadImageColors.
RLAPI Color *LoadImageColors(Image image);
RLAPI void UnloadImageColors(Color *colors);
RLAPI Color GetImageColor(Image image, int x, int y);

RLAPI Texture2D LoadTexture(const char *fileName);
// The pixels are uploaded to the GPU, so the image can be unloaded straight afterwards. Needs the
// OpenGL context that InitWindow creates.
RLAPI Texture2D LoadTextureFromImage(Image image);
RLAPI RenderTexture2D LoadRenderTexture(int width, int height);
RLAPI bool IsTextureValid(Texture2D texture);
RLAPI void UnloadTexture(Texture2D texture);
RLAPI bool IsRenderTextureValid(RenderTexture2D target);
RLAPI void UnloadRenderTexture(RenderTexture2D target);
// Reads a whole picture in the texture's own format without a size argument to check against:
// 64x64 in R8G8B8A8 takes 16384 bytes.
RLAPI void UpdateTexture(Texture2D texture, const void *pixels);
// The pixels are those of the rectangle alone, packed without gaps: 16x8 in R8G8B8A8 is 512 bytes.
// A pointer into a wider picture would have the wrong row length.
RLAPI void UpdateTextureRec(Texture2D texture, Rectangle rec, const void *pixels);
// Takes a pointer so that the new level count can be stored in the struct; copies made before keep
// the old count.
RLAPI void GenTextureMipmaps(Texture2D *texture);
RLAPI void SetTextureFilter(Texture2D texture, int filter);
RLAPI void SetTextureWrap(Texture2D texture, int wrap);

RLAPI void DrawTexture(Texture2D texture, int posX, int posY, Color tint);
RLAPI void DrawTextureV(Texture2D texture, Vector2 position, Color tint);
RLAPI void DrawTextureRec(Texture2D texture, Rectangle source, Vector2 position, Color tint);
// A negative source width or height mirrors the picture on that axis. Source is in texels and dest
// in drawing units, so their ratio sets the scale.
RLAPI void DrawTexturePro(Texture2D texture, Rectangle source, Rectangle dest, Vector2 origin, float rotation, Color tint);

// Alpha runs from 0 to 1 and replaces the colour's own alpha instead of scaling it, so fading an
// already translucent colour to 1 makes it opaque.
RLAPI Color Fade(Color color, float alpha);
RLAPI Color ColorAlpha(Color color, float alpha);
RLAPI int GetPixelDataSize(int width, int height, int format);

//----------------------------------------------------------------------------------
// Text (the built-in default font only)
//----------------------------------------------------------------------------------
RLAPI void DrawText(const char *text, int posX, int posY, int fontSize, Color color);
// Gives the width in pixels at that font size; (GetScreenWidth() - width) / 2 centres a line.
RLAPI int MeasureText(const char *text, int fontSize);
RLAPI void SetTextLineSpacing(int spacing);
// Later calls overwrite the buffer, so copy the text if it has to outlast the next few calls, and
// don't free it.
RLAPI const char *TextFormat(const char *text, ...);  // one of a few rotating static buffers

//----------------------------------------------------------------------------------
// Audio
//----------------------------------------------------------------------------------
RLAPI void InitAudioDevice(void);
RLAPI void CloseAudioDevice(void);
RLAPI bool IsAudioDeviceReady(void);
RLAPI void SetMasterVolume(float volume);
RLAPI float GetMasterVolume(void);

RLAPI AudioStream LoadAudioStream(unsigned int sampleRate, unsigned int sampleSize, unsigned int channels);
RLAPI bool IsAudioStreamValid(AudioStream stream);
RLAPI void UnloadAudioStream(AudioStream stream);
// frameCount counts frames, not samples or bytes: 1024 frames of 16-bit stereo are 4096 bytes.
// Push once IsAudioStreamProcessed reports a used-up buffer.
RLAPI void UpdateAudioStream(AudioStream stream, const void *data, int frameCount);
RLAPI bool IsAudioStreamProcessed(AudioStream stream);
RLAPI void PlayAudioStream(AudioStream stream);
RLAPI void PauseAudioStream(AudioStream stream);
RLAPI void ResumeAudioStream(AudioStream stream);
RLAPI bool IsAudioStreamPlaying(AudioStream stream);
// Rewinds as well as silencing, whereas PauseAudioStream keeps the position for ResumeAudioStream.
RLAPI void StopAudioStream(AudioStream stream);
RLAPI void SetAudioStreamVolume(AudioStream stream, float volume);
// Applies to streams loaded afterwards, so call it before LoadAudioStream. Smaller buffers cut the
// delay but have to be refilled more often.
RLAPI void SetAudioStreamBufferSizeDefault(int size);
// Data shared between the callback and the game needs atomics or a lock, and has to stay alive
// until the stream is stopped or unloaded.
RLAPI void SetAudioStreamCallback(AudioStream stream, AudioCallback callback);

#if defined(__cplusplus)
}
#endif

#endif  // RAYLIB_H
