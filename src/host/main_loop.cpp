/*
 * Runs the game frame by frame until an end is reported. Each iteration reads the clock and the
 * focus state, lets the pacer say how many logic ticks are due, runs them, does the test-run work
 * and then draws. A LoopEnd from any of these steps travels up through iterate() to run(), and an
 * empty optional means go on. The order matters: the test work looks at the state the ticks just
 * left, and its movie checks use what the previous drawFrame() recorded. Pausing goes through the
 * pacer and the master volume, while drawing goes on unless the window is minimised.
 */
#include "host/main_loop.h"

#include <string>

#include "audio/movie_player.h"
#include "game/app/scene_movie.h"
#include "game/shell/frame_state.h"
#include "game/shell/save_data_manager.h"
#include "game/shell/scene_manager.h"
#include "game/ui2d/text_printer.h"
#include "host/dev_tick_actions.h"
#include "host/frame_render.h"
#include "host/port_settings.h"
#include "host/port_window.h"
#include "host/screenshots.h"
#include "os.h"
#include "platform/log.h"
#include "tools/autoplay.h"

namespace zimbrel {

namespace {

uint64_t tickCounter() { return game::FrameState::instance().tickCounter; }

// The comparison is signed, so a negative tick counts as reached from the start. Callers for which
// a negative tick means "not asked for" must test that first.
bool tickReached(int64_t tick) { return static_cast<int64_t>(tickCounter()) >= tick; }

// Where the system ends the process soon after asking (the end of a Windows session),
// the save the player asked for is finished before the loop gets to end.
void finishSaveBeforeEnd() { game::SaveDataManager::instance().finishBeforeEnd(); }

}  // namespace

// Whether this is a shot run is settled here once; later changes to the options do not alter it.
MainLoop::MainLoop(MainOptions& options, HostClock& clock, HostCursorState& cursor, LoopResources& resources)
    : options_(options),
      clock_(clock),
      cursor_(cursor),
      resources_(resources),
      pacer_(clock.nowNs()),
      shotRun_(options.isShotRun()) {}

LoopEnd MainLoop::run() {
    // From here on a request to end (SIGTERM, Ctrl+C, a closed console) closes the
    // window instead of killing the program mid-save. Before, there is nothing to save.
    os::installEndRequestHandlers(&finishSaveBeforeEnd);
    // A close asked for during start-up ends the run before the first tick.
    if (closeAsked()) return LoopEnd::WindowClosed;
    for (;;) {
        if (std::optional<LoopEnd> end = iterate()) return *end;
    }
}

// When the test work reports an end, the iteration returns before drawFrame(), so the last tick is
// not presented in the window.
std::optional<LoopEnd> MainLoop::iterate() {
    // Before the clock: a stop takes effect before any further tick.
    if (game::SceneManager::instance().isStopped()) return LoopEnd::SceneManagerStopped;
    int64_t now = clock_.nowNs();
    times_.frameStart = now;

    focusFrameUpdate(cursor_, options_.focusSimulation, shotRun_);
    // drawFrame() counts the frames skipped while minimised; the count is logged once, on the
    // first frame after the window is back, and starts again from 0.
    if (!cursor_.minimised && minimisedFrames_ > 0) {
        logLine("focus: restored after " + std::to_string(minimisedFrames_) + " minimised frames (nothing presented)");
        minimisedFrames_ = 0;
    }
    altEnterFrameUpdate(cursor_.focused, shotRun_);

    paused_ = !cursor_.focused || cursor_.minimised;
    // The volume is set on a change alone. Both flags start as false, so a run that begins with
    // focus leaves the volume as it was.
    if (paused_ != previousPaused_) {
        SetMasterVolume(paused_ ? 0.0f : 1.0f);
        previousPaused_ = paused_;
    }
    pacer_.advance(now, paused_, shotRun_);

    // The scripted pointer is worked out before this frame's ticks run, so it sees the counter the
    // previous frame left.
    cursorFrameUpdate(cursor_, options_.focusSimulation, shotRun_,
                      shotRun_ ? scriptedPointerFrame(scriptedPointer_, options_, tickCounter()) : PointerFrame{});

    times_.tickStart = clock_.nowNs();
    tickPhase();
    if (std::optional<LoopEnd> end = testFrames()) return end;

    drawFrame();
    // An inactive window is held to about 20 passes a second when minimised and 33 when merely
    // unfocused. Minimised is asked first because it also sets paused_. Shot runs skip the waits.
    if (!shotRun_) {
        if (cursor_.minimised) {
            WaitTime(0.05);
        } else if (paused_) {
            WaitTime(0.03);
        }
    }
    perf_.frame(times_, ticksThisFrame_, clock_.nowNs());
    if (closeAsked()) return LoopEnd::WindowClosed;
    return std::nullopt;
}

// The window's close, or the system's request to end, which ends the program the
// same way; a save asked for in the last tick is written before the loop ends.
bool MainLoop::closeAsked() {
    // The system's request is asked first, so a run ended by both is logged as the request.
    const os::EndRequest request = os::endRequest();
    if (request != os::EndRequest::None) {
        logLine(std::string("main: ") + os::endRequestName(request) + " received: ending as if the window were closed");
    } else if (!WindowShouldClose()) {
        return false;
    }
    game::SaveDataManager::instance().finishBeforeEnd();
    return true;
}

// The number of ticks is the pacer's choice and may be 0, in which case the printed text stays and
// the frame draws the old state again.
void MainLoop::tickPhase() {
    ticksThisFrame_ = 0;
    while (pacer_.takeTick()) {
        ticksThisFrame_ += 1;
        // Text printed by a tick stays on screen until the next tick begins.
        game::TextPrinter::instance().clear();
        game::SceneManager::instance().tick();
        // Written before the dev actions and the scripted input, so what they change after tick N
        // can first show in the hash of tick N + 1.
        logicHashWrite(resources_.logicHash);
        devActionsAfterTick(options_);
        // The bot's buttons win: with --autoplay the scripted input orders are not applied.
        if (shotRun_ && !tools::autoplayEnabled()) scriptedInputAfterTick(options_);
    }
}

std::optional<LoopEnd> MainLoop::testFrames() {
    if (resources_.inBetween && options_.presentPerTick >= 1) {
        const int n = options_.presentPerTick;
        for (int i = 1; i <= n; ++i) {
            BeginTextureMode(*resources_.inBetween);
            // The blend runs up to and including 1: with 4 presents per tick the frames are drawn
            // at 0.25, 0.5, 0.75 and 1.
            frameRender(720, 540, static_cast<float>(i) / static_cast<float>(n));
            EndTextureMode();
        }
    }
    if (shotRun_) {
        while (const char* name = tools::autoplayPopShotName()) noteShot(takeRenderTextureShot(options_, name, false));
        // Pulling the shot tick to the present one makes the end test further down succeed in this
        // same call, so this must come before it.
        if (tools::autoplayFinished()) options_.shotTick = static_cast<int32_t>(tickCounter());
        for (const ShotAlsoOrder& order : options_.shotAlso) {
            // An exact match, unlike the other tick tests: an order whose tick is passed over
            // takes no picture. The sign is tested first because the cast would turn -1 into a
            // huge count.
            if (order.tick >= 0 && tickCounter() == static_cast<uint64_t>(order.tick)) {
                noteShot(takeRenderTextureShot(options_, order.path, true));
            }
        }
        if (options_.windowTestTick >= 0 && tickReached(options_.windowTestTick)) windowTestStep();
    }
    if (options_.shotWindow) {
        int64_t now = clock_.nowNs();
        // The time limit counts from the first call with a window shot, not from the program's
        // start.
        if (!shotWindowStart_) shotWindowStart_ = now;
        bool timeUp = options_.shotWindowMs >= 0 && (now - *shotWindowStart_) / 1'000'000 >= options_.shotWindowMs;
        // The count comes from the last drawFrame(), so the run ends one iteration after the last
        // picture asked for was drawn.
        const bool picturesShown =
            options_.shotMoviePictures > 0 && moviePicturesDrawn_ >= static_cast<uint32_t>(options_.shotMoviePictures);
        // A movie that ends short of the pictures asked for ends the run, which would
        // otherwise wait for good, and fails it.
        if (movieEnded_ && !picturesShown) {
            noteShot(false);
            logLine("shot: the movie ended after " + std::to_string(moviePicturesDrawn_) + " of " +
                    std::to_string(options_.shotMoviePictures) + " pictures");
            return LoopEnd::ShotWindowLimit;
        }
        // Nor does a run wait for good for a movie that never comes.
        if (options_.shotMoviePictures > 0 && !movieSeen_ && tickReached(kShotMovieWaitTicks) &&
            game::movieActivePlayer() == nullptr) {
            // The active player is asked as well, because movieSeen_ is set in drawFrame() and a
            // movie begun in this very tick has not been drawn yet.
            noteShot(false);
            logLine("shot: no movie played in the first " + std::to_string(kShotMovieWaitTicks) + " ticks");
            return LoopEnd::ShotWindowLimit;
        }
        if (tickReached(options_.shotTick) || timeUp || picturesShown) return LoopEnd::ShotWindowLimit;
    } else if (shotRun_ && tickReached(options_.shotTick)) {
        noteShot(takeRenderTextureShot(options_, options_.shotPath, true));
        return LoopEnd::ShotTaken;
    }
    return std::nullopt;
}

// Called once per frame from the test tick on; the counter numbers the calls. Each change is
// reported five calls later, after frames have been drawn with it. With one tick per frame, a test
// at tick 100 takes its last picture at tick 120, so a shot tick before that cuts it short.
void MainLoop::windowTestStep() {
    int step = windowTestCounter_++;
    std::string base = windowTestBase(options_.shotPath);
    PortSettingsRecord& settings = portSettings();
    switch (step) {
        case 0:
            windowTestReport("start");
            settings.windowMode = WindowMode::Borderless;
            applyWindowMode();
            break;
        case 5:
            windowTestReport("borderless");
            noteShot(takeWindowShot(base + kWindowTestPictures[0]));
            settings.windowMode = WindowMode::Windowed;
            applyWindowMode();
            break;
        case 10:
            windowTestReport("windowed again");
            SetWindowSize(960, 540);
            break;
        case 15:
            windowTestReport("resized 960x540");
            noteShot(takeWindowShot(base + kWindowTestPictures[1]));
            SetWindowSize(1440, 1080);
            break;
        case 20:
            windowTestReport("resized 1440x1080");
            noteShot(takeWindowShot(base + kWindowTestPictures[2]));
            break;
        default:
            break;
    }
}

void MainLoop::drawFrame() {
    times_.drawStart = clock_.nowNs();
    // The pair of calls is made even when minimised, because raylib's EndDrawing also polls the
    // window events, and a restore or close would otherwise go unnoticed.
    BeginDrawing();
    if (cursor_.minimised) {
        minimisedFrames_ += 1;
    } else {
        frameRender(GetRenderWidth(), GetRenderHeight(), pacer_.blend());
        if (options_.shotMoviePictures > 0) {
            if (const audio::MoviePlayer* movie = game::movieActivePlayer()) {
                movieSeen_ = true;
                moviePicturesDrawn_ = movie->picturesShown();
            } else if (movieSeen_) {
                // The picture count keeps its last value here, which testFrames() compares with
                // the number asked for.
                movieEnded_ = true;
            }
        }
    }
    // Taken before EndDrawing, so the draw time leaves out the buffer swap and any wait in it.
    times_.drawEnd = clock_.nowNs();
    EndDrawing();
}

// Logs raylib's own borderless flag beside borderlessApplied(), so that a disagreement between the
// two shows in the line.
void windowTestReport(const char* stepText) {
    Vector2 position = GetWindowPosition();
    int monitor = GetCurrentMonitor();
    Vector2 monitorPosition = GetMonitorPosition(monitor);
    std::string line = std::string("window-test: ") + stepText + ": window " + std::to_string(GetScreenWidth()) + "x" +
                       std::to_string(GetScreenHeight()) + " at " + std::to_string(static_cast<int>(position.x)) +
                       "," + std::to_string(static_cast<int>(position.y)) + ", render " +
                       std::to_string(GetRenderWidth()) + "x" + std::to_string(GetRenderHeight()) + ", monitor " +
                       std::to_string(monitor) + " " + std::to_string(GetMonitorWidth(monitor)) + "x" +
                       std::to_string(GetMonitorHeight(monitor)) + " at " +
                       std::to_string(static_cast<int>(monitorPosition.x)) + "," +
                       std::to_string(static_cast<int>(monitorPosition.y)) + ", topmost " +
                       (IsWindowState(FLAG_WINDOW_TOPMOST) ? "YES" : "no") + ", undecorated " +
                       (IsWindowState(FLAG_WINDOW_UNDECORATED) ? "yes" : "no") + ", raylib-borderless " +
                       (IsWindowState(FLAG_BORDERLESS_WINDOWED_MODE) ? "YES" : "no") + ", ours " +
                       (borderlessApplied() ? "borderless" : "windowed");
    logLine(line);
}

}  // namespace zimbrel
