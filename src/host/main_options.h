// The developer options of the main program: screenshot runs, scripted input,
// state overrides, traces and hashes, parsed once at start-up. A run with a
// screenshot path is a "shot run": hidden window, one tick per frame, no cap.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/world/dev_actions.h"
#include "host/focus_cursor.h"

namespace zimbrel {

struct ShotAlsoOrder {
    std::string path;
    int32_t tick = 0;
};

struct PressOrder {
    uint32_t buttons = 0;
    int32_t tick = 0;
};

// --key-tap: a key pressed and released back to back, as the window system
// delivers a tap shorter than a frame; taps at one tick land within one frame, in
// the order given.
struct KeyTapOrder {
    int32_t key = 0;
    int32_t tick = 0;
};

struct HoldOrder {
    uint32_t buttons = 0;
    int32_t from = 0;
    int32_t to = 0;
};

struct StickOrder {
    int32_t x = 0;
    int32_t y = 0;
    int32_t from = 0;
    int32_t to = 0;
};

struct WalkOrder {
    float x = 0;
    float z = 0;
    int32_t from = 0;
    int32_t to = 0;
    bool toExit = false;
};

struct MouseLookOrder {
    float dx = 0;
    float dy = 0;
    int32_t from = 0;
    int32_t to = 0;
};

struct InputDeviceOrder {
    bool gamepad = false;
    int32_t tick = 0;
};

enum class PointerEventKind : int32_t { Move = 0, LeftClick = 1, RightClick = 2, Wheel = 3 };

struct PointerEvent {
    PointerEventKind kind = PointerEventKind::Move;
    float x = 0;
    float y = 0;
    int32_t tick = 0;
};

// Where a --save-at stands: asked for, waiting for its tick in the game scene, the
// file being read, the slot being written, and how that ended.
enum class SaveAtStep : uint8_t { None, Waiting, Reading, Saving, Saved, Failed };

// A flag number; bit 31 set means "clear".
using FlagEdit = uint32_t;
inline constexpr FlagEdit kFlagEditClear = 0x80000000u;

struct MainOptions {
    static constexpr std::size_t kMaxShotAlso = 256;
    static constexpr std::size_t kMaxPresses = 64;
    static constexpr std::size_t kMaxKeyTaps = 64;
    static constexpr std::size_t kMaxHolds = 16;
    static constexpr std::size_t kMaxSticks = 32;
    static constexpr std::size_t kMaxWalks = 32;
    static constexpr std::size_t kMaxMouseLooks = 32;
    static constexpr std::size_t kMaxInputDevices = 16;
    static constexpr std::size_t kMaxPointerEvents = 512;

    std::string shotPath;
    int32_t shotTick = 0;
    bool shotWindow = false;
    int32_t shotWindowMs = -1;
    // --shot-movie: the window shot once the playing movie's pictures shown reach this count.
    int32_t shotMoviePictures = -1;
    float shotAlpha = 1.0f;
    int32_t shotWidth = 1440;
    int32_t shotHeight = 1080;
    bool arrowCursor = false;
    std::vector<ShotAlsoOrder> shotAlso;
    int32_t presentPerTick = 0;
    int32_t windowTestTick = -1;
    std::filesystem::path logicHashPath;  // from the UTF-8 argument
    std::vector<std::string> portSets;
    FocusSimulation focusSimulation;
    int32_t pressStartTick = -1;
    std::vector<PressOrder> presses;
    std::vector<KeyTapOrder> keyTaps;
    std::vector<HoldOrder> holds;
    std::vector<StickOrder> sticks;
    std::vector<WalkOrder> walks;
    std::vector<MouseLookOrder> mouseLooks;
    std::vector<InputDeviceOrder> inputDevices;
    std::vector<PointerEvent> pointerEvents;
    int32_t menuAtPage = -1;
    int32_t menuAtTick = -1;
    int32_t startFloor = -1;
    int64_t seed = -1;
    std::vector<FlagEdit> flagEdits;
    uint32_t ctlFlagBits = 0;
    std::string startScene;  // exactly eight characters, or empty for none
    int32_t eventNumber = -1;
    int32_t runEndTick = -1;
    int32_t killTick = -1;
    uint32_t statusMask = 0;
    int32_t statusTick = -1;
    float warpX = 0;
    float warpY = 0;
    float warpZ = 0;
    int32_t warpTick = -1;
    // --save-at: the slot (0..2) saved at the tick, through the save data manager,
    // and how far that save got.
    int32_t saveSlot = 0;
    int32_t saveTick = -1;
    SaveAtStep saveStep = SaveAtStep::None;
    // --save-hold: each save waits this long on the writer's thread before it is written.
    int32_t saveHoldMs = 0;
    bool keepHp = false;
    int32_t hpMax = -1;
    std::vector<uint32_t> gives;  // four-character codes, first character in the low byte
    bool giveIdentified = false;
    std::optional<std::filesystem::path> restoreStatePath;  // from the UTF-8 argument
    bool freeCamera = false;  // "--free-camera" anywhere, shot runs only
    // One message per option refused: a value that is not a whole number, a
    // finite number, a code or a file of the right kind, a value out of its
    // range, or values missing. The program stops with a usage error when there
    // is any.
    std::vector<std::string> refused;
    // Characters spawned, actions started, equipment put on and trails logged at given ticks.
    game::DevActionOrders devActions;

    bool isShotRun() const { return !shotPath.empty(); }
};

// The largest screenshot side: the texture size OpenGL drivers commonly allow.
inline constexpr int32_t kMaxShotSide = 16384;
// A longer time limit, or a longer simulated focus loss, is a run that never ends.
inline constexpr int32_t kMaxShotWindowMs = 3'600'000;
inline constexpr int32_t kMaxShotMoviePictures = 1'000'000;
// A --shot-movie run in which no movie has started by this tick ends as failed: 20 s
// of the game's time, well past the opening movie of a plain start (tick 290 or so).
inline constexpr int32_t kShotMovieWaitTicks = 600;
inline constexpr int32_t kMaxSimulatedFrames = 100'000;
// More in-between frames per tick than this only makes the run crawl.
inline constexpr int32_t kMaxPresentPerTick = 1'000;
// A held save longer than this is no slow disk but a hung one.
inline constexpr int32_t kMaxSaveHoldMs = 60'000;
// Scripted pointer positions, on the 512 x 448 menu screen: any point of the
// largest window, scaled to screen pixels, still fits an int.
inline constexpr float kMaxPointerPosition = 16384.0f;
// Wheel notches in one scripted turn; a real wheel gives a few per frame.
inline constexpr float kMaxWheelAmount = 100.0f;

// Fills the options from the command line. Unknown arguments are left to the
// other readers of the command line; every value of a known option is read
// strictly (option_values.h), and each refusal is listed in `refused` instead of
// being used.
MainOptions parseMainOptions(int argc, const char* const* argv);

// The whole command line against the table of every option the program reads
// (its own, the setup's, the test tools', the characters'), each with its number
// of values, which are skipped. An argument that begins with "-" and is no
// option, an argument nobody reads (unless no argument begins with "--": a file
// dropped on the program), and --autoplay without a shot are errors. Missing
// values are left to each option's reader.
struct CommandLineCheck {
    bool help = false;  // --help or -h
    std::vector<std::string> errors;
};
CommandLineCheck checkCommandLine(int argc, const char* const* argv);

// True when --console is on the command line: the answers then get a console even
// where none started the program (Windows, from a shortcut).
bool hasConsoleOption(int argc, const char* const* argv);

// The command-line summary printed with a usage error.
std::string usageText();
// The summary and every option with its values, in short groups.
std::string helpText();
// Logs "usage error: " + each message, then the usage text; the caller exits with 2.
void reportUsageErrors(const std::vector<std::string>& messages);
// Answers the command line before anything is read or written: the help on
// standard output (exit code 0), or its usage errors (exit code 2). Nothing when
// the program should run on.
std::optional<int> answerCommandLine(int argc, char** argv);

}  // namespace zimbrel
