// The main loop: one presented frame per iteration, the game advanced in
// fixed logic ticks of 1.001/30 s over the scene manager, and the test-run
// work (screenshots, window test, performance line) between ticks and drawing.
#pragma once

#include <cstdint>
#include <optional>

#include "host/dev_logic_hash.h"
#include "host/dev_tick_actions.h"
#include "host/focus_cursor.h"
#include "host/frame_pacer.h"
#include "host/main_options.h"
#include "host/perf_line.h"
#include "raylib.h"

namespace zimbrel {

enum class LoopEnd {
    WindowClosed,
    SceneManagerStopped,
    ShotTaken,
    ShotWindowLimit,
};

// What start-up prepared for the loop and shutdown releases.
struct LoopResources {
    LogicHashFile logicHash;
    std::optional<RenderTexture2D> inBetween;  // 720 x 540, shot runs with --present-per-tick
};

class MainLoop {
public:
    MainLoop(MainOptions& options, HostClock& clock, HostCursorState& cursor, LoopResources& resources);

    // Runs until the window closes, the scene manager stops or a test run ends.
    LoopEnd run();
    // True when a screenshot of this run could not be written.
    bool screenshotFailed() const { return screenshotFailed_; }
    // One iteration; an end when the loop is to be left.
    std::optional<LoopEnd> iterate();

    int ticksThisFrame() const { return ticksThisFrame_; }
    float blend() const { return pacer_.blend(); }

private:
    void tickPhase();
    std::optional<LoopEnd> testFrames();
    void windowTestStep();
    void noteShot(bool written) { screenshotFailed_ = screenshotFailed_ || !written; }
    void drawFrame();
    // True when the window was closed or the system asked the program to end.
    bool closeAsked();

    MainOptions& options_;
    HostClock& clock_;
    HostCursorState& cursor_;
    LoopResources& resources_;
    FramePacer pacer_;
    PerfLine perf_;
    FrameTimes times_;
    bool shotRun_;
    bool paused_ = false;
    bool previousPaused_ = false;
    int minimisedFrames_ = 0;
    int ticksThisFrame_ = 0;
    int windowTestCounter_ = 0;
    bool screenshotFailed_ = false;
    ScriptedPointer scriptedPointer_;
    std::optional<int64_t> shotWindowStart_;
    // The playing movie's pictures shown by the last frame drawn (--shot-movie), and
    // whether a movie was seen and has ended since.
    uint32_t moviePicturesDrawn_ = 0;
    bool movieSeen_ = false;
    bool movieEnded_ = false;
};

// The window-test log line: window, render and monitor sizes and the window state.
void windowTestReport(const char* stepText);

}  // namespace zimbrel
