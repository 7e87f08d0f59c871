// The save file on disk: read whole and checked, written whole. A write goes to
// "<file>.partial" first and is moved over the file only when complete, so a
// failed or interrupted write leaves the old file as it was. A damaged file
// gives up the slots that still pass their own checks, and is kept under a
// backup name before anything replaces it: one that no earlier backup holds, or
// with every name taken, that of the oldest backup.
//
// Nothing here touches the game's state or writes the log: the functions run on
// the save writer's thread too, and hand their log lines back to the caller.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zimbrel::game {

// At most this many damaged files are kept beside the save file; with all of
// them there, the oldest gives way to the next.
inline constexpr int kSaveKeptFilesMax = 10;

struct SaveFileRead {
    int result = 0;        // 0 read and verified, 2 no file, 3 damaged or unreadable
    bool damaged = false;  // the file is there but is not a good save file
    // The image for the save buffer: the file as read, or for a damaged file the
    // slots it still holds (the broken ones zero) with 0xFFFFFFFF in the first
    // word. Empty when there is nothing to take (no file, or an unreadable one).
    std::vector<uint8_t> image;
    std::vector<std::string> log;
};

// Reads and checks the file. A damaged file of any size is searched for its
// slots at their places counted from the start and from the end, so that bytes
// added or lost in one slot cost only that slot.
SaveFileRead saveFileRead(const std::filesystem::path& file);

// "<file>.N.bak": where the N-th damaged file is kept.
std::filesystem::path saveKeptFilePath(const std::filesystem::path& file, int n);

// One write of the whole file, with everything it needs in its own copy.
struct SaveWriteJob {
    std::filesystem::path file;
    std::vector<uint8_t> bytes;
    bool keepOld = false;  // the file there is damaged: keep it under a new backup name first
    int32_t holdMs = 0;    // waited before the write, as on a slow disk (tests)
};

struct SaveWriteDone {
    bool kept = false;             // the damaged file there was kept
    std::filesystem::path keptAs;  // the backup it was copied to; empty when none was made
    bool written = false;          // the new file replaced the old one
    SaveFileRead reread;           // the file read back after the write
    std::vector<std::string> log;
};

// Makes the folder, keeps a damaged file, writes through "<file>.partial" and
// reads the result back. Touches only the disk and the job.
SaveWriteDone saveFileWriteJob(const SaveWriteJob& job);

// Runs one write job at a time on a thread of its own, so that a flush to a slow
// disk never holds the game. The owner starts a job, asks now and then whether
// it is done, and collects the outcome; destroying the writer waits for a job
// in flight.
class SaveWriter {
public:
    SaveWriter() = default;
    ~SaveWriter();
    SaveWriter(const SaveWriter&) = delete;
    SaveWriter& operator=(const SaveWriter&) = delete;

    // Only when not busy.
    void start(SaveWriteJob job);
    // A job was started and its outcome not collected yet.
    bool busy() const { return started_; }
    // The outcome of the job when it has finished (with `wait`, once it has);
    // empty while it runs or when none was started.
    std::optional<SaveWriteDone> collect(bool wait);
    // Blocks until the job in flight, if any, has finished; collect hands it out.
    void wait();

private:
    // The thread owns job_ and outcome_ from start until done_ is set.
    SaveWriteJob job_;
    SaveWriteDone outcome_;
    std::atomic<bool> done_{false};
    bool started_ = false;
    std::thread thread_;
};

}  // namespace zimbrel::game
