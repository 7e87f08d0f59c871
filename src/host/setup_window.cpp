/*
 * Runs an installation on a worker thread while the calling thread reports its progress.
 * setupWindow builds the job, setupWindowFor logs it and wraps runSetupJob as the work, and
 * runSetupWork starts the thread, then draws the window or writes log lines until done is set.
 * Both threads share one SetupShared: the worker fills in the result, and the window answers only
 * through the cancel flag. The result is read after the join.
 */
#include "host/setup_window.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "base_folders.h"
#include "host/install_paths.h"
#include "host/voice_install.h"
#include "platform/log.h"
#include "raylib.h"

namespace zimbrel {

namespace {

constexpr int kWindowWidth = 760;
constexpr int kWindowHeight = 220;
// Leaves the same margin on both sides: the bar starts at x = 30 and ends at 730 of 760.
constexpr int kBarWidth = 700;
constexpr std::uint64_t kSetupMiB = 1048576;
constexpr auto kPollInterval = std::chrono::milliseconds(200);
constexpr auto kDoneCheck = std::chrono::milliseconds(10);

// UsaData would come out as "Japanese" here, so callers handle that mode before they ask.
const char* languageOf(SetupMode mode) { return mode == SetupMode::EnglishVoices ? "English" : "Japanese"; }

void logStart(const SetupJob& job) {
    if (job.mode == SetupMode::UsaData) {
        std::string line = "data setup: extracting from " + pathText(job.image);
        // The tags name just the missing parts, the same ones runSetupJob asks setupUsaData to
        // install.
        if (!job.state.dataPresent) line += " [game data]";
        if (!job.state.discPresent) line += " [movies + sound]";
        logLine(line);
    } else {
        logLine(std::string("voice setup: ") + languageOf(job.mode) + " voices from " + pathText(job.image));
    }
}

const char* headingOfMode(SetupMode mode) {
    switch (mode) {
        case SetupMode::UsaData:
            return "Preparing the game data from your disc image (only on the first start).";
        case SetupMode::EnglishVoices:
            return "Preparing the English voices from your Europe disc image (only once).";
        case SetupMode::JapaneseVoices:
            break;
    }
    return "Preparing the Japanese voices from your Japan disc image (only once).";
}

// Reading and copying data look alike in each mode; a phase after them, Done included, gets the
// mode's own last text.
std::string statusOfPhase(SetupMode mode, SetupPhase phase) {
    if (phase == SetupPhase::ReadingImage) return "Reading the disc image...";
    if (phase == SetupPhase::CopyingData) return "Copying game data...";
    if (mode == SetupMode::UsaData) return "Copying movies and sound...";
    return std::string("Copying the ") + languageOf(mode) + " voices...";
}

// Waits until the worker is done or the interval has passed.
void waitForDone(const SetupShared& shared, std::chrono::milliseconds interval) {
    // Sleeping in steps of kDoneCheck ends the wait about 10 ms after the worker finishes, not
    // after the full interval. The steady clock keeps a change of the system time from stretching
    // it.
    const auto until = std::chrono::steady_clock::now() + interval;
    while (!shared.done && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(kDoneCheck);
}

void pollWithLogLines(const SetupShared& shared) {
    ProgressLogLines lines;
    while (!shared.done) {
        const int percent = lines.poll(shared.progress.bytesDone, shared.progress.bytesTotal);
        if (percent >= 0) logLine("data setup: " + std::to_string(percent) + "%");
        waitForDone(shared, kPollInterval);
    }
}

void drawProgressFrame(const SetupShared& shared, const std::string& imageName) {
    // Each counter is read once per frame, so the bar, the percentage and the megabytes agree
    // while the worker goes on counting.
    const std::uint64_t total = shared.progress.bytesTotal;
    const std::uint64_t doneBytes = shared.progress.bytesDone;
    // The total is 0 until the work has set it, and the bar then stays empty. With 1000 of 4000
    // MiB done the fraction is 0.25: a bar of 175 pixels and "25%".
    const float fraction = total == 0 ? 0.0f : static_cast<float>(static_cast<double>(doneBytes) / total);
    const std::string status = statusOfPhase(shared.mode, shared.progress.phase);
    BeginDrawing();
    ClearBackground(Color{18, 16, 22, 255});
    DrawText("ZIMBREL", 30, 22, 30, Color{214, 206, 190, 255});
    DrawText(headingOfMode(shared.mode), 30, 66, 18, Color{245, 245, 245, 255});
    DrawText(imageName.c_str(), 30, 92, 16, Color{130, 130, 130, 255});
    DrawRectangle(30, 128, kBarWidth, 22, Color{50, 46, 58, 255});
    DrawRectangle(30, 128, static_cast<int>(fraction * kBarWidth), 22, Color{170, 150, 120, 255});
    DrawText(TextFormat("%s  %d%%  (%llu / %llu MB)", status.c_str(), static_cast<int>(fraction * 100),
                        static_cast<unsigned long long>(doneBytes / kSetupMiB),
                        static_cast<unsigned long long>(total / kSetupMiB)),
             30, 160, 16, Color{245, 245, 245, 255});
    DrawText(shared.progress.cancel ? "Cancelling..." : "Close this window to cancel.", 30, 188, 14,
             Color{130, 130, 130, 255});
    EndDrawing();
}

// The progress window; closing it (or Esc) cancels. False when it cannot open.
bool runProgressWindow(SetupShared& shared, const std::string& imageName) {
    // raylib applies these flags when the window is created, so they must be set before
    // InitWindow.
    SetConfigFlags(FLAG_VSYNC_HINT);
    InitWindow(kWindowWidth, kWindowHeight, "Zimbrel - first start");
    // False sends runSetupWork on to pollWithLogLines, so the installation continues without a
    // window.
    if (!IsWindowReady()) return false;
    SetTargetFPS(30);
    while (!shared.done) {
        // Closing only asks the worker to stop. The loop keeps drawing "Cancelling..." until done
        // is set, because the worker still uses the shared state.
        if (WindowShouldClose()) shared.progress.cancel = true;
        drawProgressFrame(shared, imageName);
    }
    CloseWindow();
    return true;
}

}  // namespace

const char* setupHeadingText(SetupMode mode) { return headingOfMode(mode); }
std::string setupStatusText(SetupMode mode, SetupPhase phase) { return statusOfPhase(mode, phase); }

// Measures from the last logged value, not from fixed tens: polls at 0, 7, 13, 22 and 23 percent
// log 0, 13 and 23. An unknown total counts as 0 percent.
int ProgressLogLines::poll(std::uint64_t bytesDone, std::uint64_t bytesTotal) {
    const int percent = bytesTotal == 0 ? 0 : static_cast<int>(bytesDone * 100 / bytesTotal);
    if (percent < lastLogged_ + 10) return -1;
    lastLogged_ = percent;
    return percent;
}

bool runSetupJob(const SetupJob& job, SetupProgress& progress, std::string& reason) {
    switch (job.mode) {
        case SetupMode::JapaneseVoices:
            return setupJapaneseVoicesIn(job.image, job.exeFolder / "disc", progress, reason);
        case SetupMode::EnglishVoices:
            return setupEnglishVoicesIn(job.image, job.exeFolder / "disc", progress, reason);
        case SetupMode::UsaData:
            break;
    }
    // The state says what is present, while setupUsaData is told what to install, hence the
    // negations.
    return setupUsaData(job.image, job.exeFolder, !job.state.dataPresent, !job.state.discPresent, progress, reason);
}

void setupWorker(SetupShared& shared) {
    shared.ok = shared.work(shared.progress, shared.reason);
    // Must stay last: whoever sees done set may rely on ok and reason being written.
    shared.done = true;
}

bool runSetupWork(SetupMode mode, const std::filesystem::path& image, bool plainStart, std::string& reason,
                  SetupWork work) {
    // Lives on this stack frame and the worker holds a reference to it, so the function must not
    // return while the thread runs.
    SetupShared shared(mode, std::move(work));
    std::thread worker;
    try {
        worker = std::thread([&shared] { setupWorker(shared); });
    } catch (const std::system_error& e) {
        // No thread exists at this point, so there is nothing to join.
        reason = std::string("cannot start the setup worker: ") + e.what();
        return false;
    }
    // Without a window there is no way to cancel; progress goes to the log instead.
    if (!plainStart || !runProgressWindow(shared, pathText(image.filename()))) pollWithLogLines(shared);
    // Both ways of waiting end once done is set; the join then makes sure the worker has let go of
    // shared.
    worker.join();
    reason = shared.reason;
    return shared.ok;
}

bool setupWindowFor(const SetupJob& job, bool plainStart, std::string& reason) {
    logStart(job);
    return runSetupWork(job.mode, job.image, plainStart, reason,
                        [&job](SetupProgress& progress, std::string& why) { return runSetupJob(job, progress, why); });
}

bool setupWindow(const std::filesystem::path& image, const InstallState& state, bool plainStart, std::string& reason,
                 SetupMode mode) {
    return setupWindowFor(SetupJob{mode, image, state, exeDir()}, plainStart, reason);
}

}  // namespace zimbrel
