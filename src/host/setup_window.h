// Runs one installation on a worker thread; meanwhile a small progress window that
// can be closed to cancel (plain start), or a log line at every tenth of the way.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>

#include "host/data_install.h"

namespace zimbrel {

enum class SetupMode : int {
    UsaData = 0,         // game data from a North American image
    EnglishVoices = 1,   // from a European image
    JapaneseVoices = 2,  // from a Japanese image
};

// What one run installs, and beside which executable folder.
struct SetupJob {
    SetupMode mode = SetupMode::UsaData;
    std::filesystem::path image;
    InstallState state;
    std::filesystem::path exeFolder;
};

// The installation a worker runs: it reports through progress, stops with the
// reason "cancelled" once progress.cancel is set, and fills the reason on failure.
using SetupWork = std::function<bool(SetupProgress& progress, std::string& reason)>;

// Shared by one setupWindow call and its worker.
struct SetupShared {
    SetupShared(SetupMode m, SetupWork w) : mode(m), work(std::move(w)) {}
    const SetupMode mode;
    const SetupWork work;
    SetupProgress progress;
    bool ok = false;               // written by the worker before done
    std::string reason;            // written by the worker before done
    std::atomic<bool> done{false};
};

bool setupWindow(const std::filesystem::path& image, const InstallState& state, bool plainStart, std::string& reason,
                 SetupMode mode);
bool setupWindowFor(const SetupJob& job, bool plainStart, std::string& reason);

// Runs work on the worker thread behind the progress window (plain start) or the
// progress log lines; the window shows the texts of mode and the image's name.
bool runSetupWork(SetupMode mode, const std::filesystem::path& image, bool plainStart, std::string& reason,
                  SetupWork work);

// The installation that a job names.
bool runSetupJob(const SetupJob& job, SetupProgress& progress, std::string& reason);

// Without a window the progress goes to the log: "data setup: N%" each time another
// tenth of the bytes is done (the first poll logs 0 %).
class ProgressLogLines {
public:
    // The percent to log for this poll, or -1 when no line is due.
    int poll(std::uint64_t bytesDone, std::uint64_t bytesTotal);

private:
    int lastLogged_ = -10;
};

// The worker thread's body.
void setupWorker(SetupShared& shared);

}  // namespace zimbrel
