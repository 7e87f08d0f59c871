/*
 * Exercises the data setup and its progress window, from the text and log rules up to installs
 * from disc images built in temporary folders. setupWindowFor runs a real job, while runSetupWork
 * takes the work as a lambda, so a test can steer the progress itself. Worker and window meet in
 * one SetupProgress: the worker writes bytes and phase and reads the cancel flag, which closing
 * the window raises. Keys and the frame hook go in through the platform seam and stay set until a
 * test takes them out again, so that has to happen before the next window opens.
 */
#include "host/setup_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <regex>
#include <thread>
#include <vector>

#include "fixtures/disc_image.h"
#include "fixtures/edition_discs.h"
#include "platform_test_seam.h"
#include "raylib.h"
#include "rlgl.h"
#include "test_process.h"
#include "test_support.h"

namespace zimbrel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A line is due ten points after the last one given, not at the round tens: after 37 the poll at
// 46 stays silent although 40 was passed, and 47 speaks. A poll with nothing due gives -1, and so
// does a repeat of 100.
TEST(ProgressLogLines, OneLinePerTenthFromTheFirstPoll) {
    ProgressLogLines lines;
    EXPECT_EQ(lines.poll(0, 0), 0);     // the first poll, before the total is known
    EXPECT_EQ(lines.poll(5, 100), -1);  // 5 %
    EXPECT_EQ(lines.poll(37, 100), 37); // a jump gives one line
    EXPECT_EQ(lines.poll(46, 100), -1);
    EXPECT_EQ(lines.poll(47, 100), 47);
    EXPECT_EQ(lines.poll(100, 100), 100);
    EXPECT_EQ(lines.poll(100, 100), -1);
}

TEST(SetupWindowTexts, HeadingAndStatusFollowModeAndPhase) {
    EXPECT_STREQ(setupHeadingText(SetupMode::UsaData),
                 "Preparing the game data from your disc image (only on the first start).");
    EXPECT_STREQ(setupHeadingText(SetupMode::EnglishVoices),
                 "Preparing the English voices from your Europe disc image (only once).");
    EXPECT_STREQ(setupHeadingText(SetupMode::JapaneseVoices),
                 "Preparing the Japanese voices from your Japan disc image (only once).");
    EXPECT_EQ(setupStatusText(SetupMode::EnglishVoices, SetupPhase::ReadingImage), "Reading the disc image...");
    EXPECT_EQ(setupStatusText(SetupMode::UsaData, SetupPhase::CopyingData), "Copying game data...");
    EXPECT_EQ(setupStatusText(SetupMode::UsaData, SetupPhase::CopyingDisc), "Copying movies and sound...");
    // Done brings no text of its own; it keeps that of the copying phase before it.
    EXPECT_EQ(setupStatusText(SetupMode::UsaData, SetupPhase::Done), "Copying movies and sound...");
    // A voice run never shows the movies text.
    EXPECT_EQ(setupStatusText(SetupMode::EnglishVoices, SetupPhase::CopyingDisc), "Copying the English voices...");
    EXPECT_EQ(setupStatusText(SetupMode::JapaneseVoices, SetupPhase::Done), "Copying the Japanese voices...");
}

TEST(SetupWindow, RunWithOptionsInstallsOnTheWorkerAndLogsProgress) {
    ZIMBREL_SKIP_WITHOUT_PEER("xorriso");
    TempDir dir;
    const fs::path exe = dir / "game";
    fs::create_directories(exe);
    const fixtures::UsaDisc disc = fixtures::usaDisc();
    fixtures::buildDiscImage(dir / "staging", dir / "usa.iso", disc.files);
    std::string reason;
    testing::internal::CaptureStderr();
    // The false runs the job without a window. With an empty InstallState both parts are missing,
    // so the first log line must name game data as well as movies and sound.
    const bool ok = setupWindowFor(SetupJob{SetupMode::UsaData, dir / "usa.iso", InstallState{}, exe}, false, reason);
    // Taken before the ASSERT, which leaves the test on failure and would leave stderr captured.
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << reason;
    EXPECT_TRUE(gameDataPresentIn(exe).dataPresent);
    EXPECT_TRUE(gameDataPresentIn(exe).discPresent);
    // rfind from position 0 can match only at the start, so this checks that the log begins with
    // the line.
    EXPECT_EQ(log.rfind("data setup: extracting from " + (dir / "usa.iso").string() + " [game data] [movies + sound]\n",
                        0),
              0u)
        << log;
    // Without a window the progress goes to the log: the first poll always gives a line.
    EXPECT_TRUE(std::regex_search(log, std::regex("\ndata setup: [0-9]+%\n"))) << log;
}

// The disc is refused inside the job, so its message has to travel from the work to the caller's
// string, together with the false result.
TEST(SetupWindow, WorkerFailureReasonIsHandedBack) {
    ZIMBREL_SKIP_WITHOUT_PEER("xorriso");
    TempDir dir;
    fixtures::buildDiscImage(dir / "staging", dir / "jp.iso", fixtures::japanDiscFiles("", false));
    std::string reason;
    testing::internal::CaptureStderr();
    const bool ok = setupWindowFor(SetupJob{SetupMode::JapaneseVoices, dir / "jp.iso", InstallState{true, true},
                                            dir / "game"},
                                   false, reason);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ok);
    // The reason shown to the player carries the bare file name, while the log line below carries
    // the full path.
    EXPECT_EQ(reason, "jp.iso is not Zimbrel (Japan, SLPM-71358).");
    EXPECT_EQ(log.rfind("voice setup: Japanese voices from " + (dir / "jp.iso").string() + "\n", 0), 0u) << log;
}

// Tells only that an X11 or Wayland variable is set, not that a window can really open. Where
// neither is set, the window tests are skipped.
bool haveDisplay() { return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr; }

TEST(SetupWindow, PlainStartInstallsBehindTheProgressWindow) {
    if (!haveDisplay()) GTEST_SKIP() << "no display for the progress window";
    ZIMBREL_SKIP_WITHOUT_PEER("xorriso");
    TempDir dir;
    const fs::path exe = dir / "game";
    fs::create_directories(exe);
    fixtures::buildDiscImage(dir / "staging", dir / "usa.iso", fixtures::usaDisc().files);
    std::string reason;
    ASSERT_TRUE(setupWindowFor(SetupJob{SetupMode::UsaData, dir / "usa.iso", InstallState{}, exe}, true, reason))
        << reason;
    EXPECT_FALSE(IsWindowReady());  // the window never outlives the worker
    EXPECT_TRUE(gameDataPresentIn(exe).dataPresent);
}

// Closing the window does not stop the worker by force: it raises progress.cancel, and the work
// has to notice it, give its reason and return false. That reason and result are what runSetupWork
// hands back.
TEST(SetupWindow, ClosingTheWindowCancelsTheWorker) {
    if (!haveDisplay()) GTEST_SKIP() << "no display for the progress window";
    ZIMBREL_SKIP_WITHOUT_PEER("xorriso");
    // Esc, raylib's exit key, closes the window as its close button does.
    platform::seam::injectKey(KEY_ESCAPE, true);
    std::string reason;
    int chunks = 0;
    const bool ok = runSetupWork(SetupMode::EnglishVoices, "/images/europe.iso", true, reason,
                                 [&](SetupProgress& progress, std::string& why) {
                                     progress.bytesTotal = 1000;
                                     progress.phase = SetupPhase::CopyingDisc;
                                     // Bounds the wait: if the cancel never arrives, the work ends
                                     // after 20 seconds with another reason and the test fails
                                     // instead of hanging.
                                     const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                                     while (std::chrono::steady_clock::now() < giveUp) {
                                         if (progress.cancel) {
                                             why = "cancelled";
                                             return false;
                                         }
                                         ++chunks;
                                         std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                     }
                                     why = "never cancelled";
                                     return false;
                                 });
    // The injected Esc would otherwise still be there for the next window.
    platform::seam::clearInjectedInput();
    EXPECT_FALSE(ok);
    EXPECT_EQ(reason, "cancelled");
    // At least one round passed before the cancel, so the work was really under way when the
    // window closed.
    EXPECT_GT(chunks, 0);
    EXPECT_FALSE(IsWindowReady());
}

// A frame of the progress window, read back while the worker holds its progress
// still, against the same frame drawn from the window's layout: size, colours,
// places, the bar's fill (fraction x 700, cut) and the status line's figures
// (percent cut, MB rounded down).
TEST(SetupWindow, TheProgressWindowShowsTheProgressItHolds) {
    if (!haveDisplay()) GTEST_SKIP() << "no display for the progress window";
    // The values the worker holds still, then what the window must make of them: the bar's fill in
    // pixels and the two lines of text below it.
    struct Row {
        const char* name;
        SetupMode mode;
        SetupPhase phase;
        std::uint64_t done;
        std::uint64_t total;
        bool cancel;
        int fill;
        const char* status;
        const char* hint;
    };
    // The first row has a total of 0, which must read as 0 % rather than divide by zero. In the
    // second, 13631487 is one byte short of 13 x 1048576, so the total shows 12 MB. In the third,
    // 7340032 is exactly 7 x 1048576 and fills all 700 pixels.
    const Row rows[] = {
        {"reading_before_the_total", SetupMode::UsaData, SetupPhase::ReadingImage, 0, 0, false, 0,
         "Reading the disc image...  0%  (0 / 0 MB)", "Close this window to cancel."},
        // 4878709 / 13631487 = 0.3579: 35 %, 250.53 pixels, 4.65 of 12.99 MB.
        {"copying_cuts_each_figure", SetupMode::UsaData, SetupPhase::CopyingData, 4878709, 13631487, false, 250,
         "Copying game data...  35%  (4 / 12 MB)", "Close this window to cancel."},
        {"cancelling_when_full", SetupMode::JapaneseVoices, SetupPhase::CopyingDisc, 7340032, 7340032, true, 700,
         "Copying the Japanese voices...  100%  (7 / 7 MB)", "Cancelling..."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // held goes from worker to window and captured goes back. The plain variables below are
        // written by the frame callback and read here only after runSetupWork has returned.
        std::atomic<bool> held{false};
        std::atomic<bool> captured{false};
        // A hold that begins midway through a frame is already visible to that frame's callback,
        // although the frame may have been drawn from older values. Counting lets the callback
        // pass over it.
        int framesHeld = 0;
        int width = 0;
        int height = 0;
        std::vector<unsigned char> shown;
        std::vector<unsigned char> expected;
        // The expected frame is drawn in the same window, with the same font and driver, so the
        // two can be compared byte for byte without a stored picture.
        platform::seam::onFrameDrawn([&] {
            // The second frame after the hold surely read the held progress.
            if (!held || captured || ++framesHeld < 2) return;
            width = GetScreenWidth();
            height = GetScreenHeight();
            const auto readBack = [&](std::vector<unsigned char>& into) {
                unsigned char* pixels = rlReadScreenPixels(width, height);
                // raylib returns four bytes per pixel in memory that the caller must free with
                // MemFree.
                into.assign(pixels, pixels + std::size_t(width) * height * 4);
                MemFree(pixels);
            };
            // Must come before ClearBackground, which wipes the frame under test.
            readBack(shown);
            ClearBackground(Color{18, 16, 22, 255});
            DrawText("ZIMBREL", 30, 22, 30, Color{214, 206, 190, 255});
            DrawText(setupHeadingText(row.mode), 30, 66, 18, Color{245, 245, 245, 255});
            DrawText("europe.iso", 30, 92, 16, Color{130, 130, 130, 255});
            DrawRectangle(30, 128, 700, 22, Color{50, 46, 58, 255});
            DrawRectangle(30, 128, row.fill, 22, Color{170, 150, 120, 255});
            DrawText(row.status, 30, 160, 16, Color{245, 245, 245, 255});
            DrawText(row.hint, 30, 188, 14, Color{130, 130, 130, 255});
            // raylib collects draw calls in a batch; without this flush the read-back would miss
            // those still waiting.
            rlDrawRenderBatchActive();
            readBack(expected);
            // Set last, because it lets the worker return and so ends the run.
            captured = true;
        });
        std::string reason;
        const bool ok =
            runSetupWork(row.mode, "/images/europe.iso", true, reason, [&](SetupProgress& progress, std::string&) {
                progress.bytesTotal = row.total;
                progress.bytesDone = row.done;
                progress.phase = row.phase;
                // Set by the work itself, so the window shows its cancelling hint without being
                // closed. The work still returns true, and the result must follow that, not the
                // flag.
                progress.cancel = row.cancel;
                // Raised after all the values are in place, so a frame that starts later reads the
                // complete set.
                held = true;
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (!captured && std::chrono::steady_clock::now() < giveUp)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                return true;
            });
        // The callback refers to this round's local variables, so it is removed before they go,
        // and before an ASSERT can leave the test.
        platform::seam::onFrameDrawn({});
        EXPECT_TRUE(ok) << reason;
        ASSERT_TRUE(captured);
        EXPECT_EQ(width, 760);
        EXPECT_EQ(height, 220);
        // std::mismatch reads as many bytes from the second range as the first one has, so the
        // sizes must agree first.
        ASSERT_EQ(shown.size(), expected.size());
        const auto differs = std::mismatch(shown.begin(), shown.end(), expected.begin()).first;
        // Four bytes make a pixel: byte 3044 is pixel 761, which in a 760 wide window is x 1, y 1.
        const std::size_t at = std::size_t(differs - shown.begin()) / 4;
        EXPECT_TRUE(differs == shown.end()) << "first differing pixel at x " << at % width << ", y " << at / width;
    }
}

}  // namespace
}  // namespace zimbrel
