// The save file's request cycle: the whole file held in one buffer, one request
// at a time (read, read with summaries, save, load or clear a slot, delete the
// file) run by the next poll of the common per-frame tick, and a summary of each
// slot for the file-select page.
//
// Saving and clearing write the file on the save writer's thread: the poll that
// starts one hands the writer its own copy of the image and returns, and a later
// poll collects the outcome; `pending` stays at the request's kind until then.
// A request posted meanwhile waits behind the write. Everything else completes in
// the poll that starts it.
//
// A damaged file is never replaced silently: the first save or clear over it is
// refused with kDamaged (the page then asks the player), the next one keeps the
// damaged file under a backup name of its own and writes the slots it still
// holds beside the new one.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "game/shell/save_file.h"

namespace zimbrel::game {

// The summary of one slot as the file-select page shows it.
struct SaveData {
    uint32_t inUse = 0;
    char name[16] = {};  // always zero-terminated
    uint32_t runs = 0;
    uint32_t level = 0;
    int32_t areaKind = 0;
    int32_t floor = 0;
    uint32_t value8 = 0;
    uint32_t rankValue = 0;
    int32_t m_gameLevel = 0;
    uint8_t saveTime[8] = {};  // second, minute, hour, day, month, year % 100, two reserved
};

class SaveDataManager {
public:
    enum Result : int32_t { kDone = 0, kNoFile = 2, kDamaged = 3, kWriteFailed = 4 };
    enum Request : int32_t {
        kNone = 0,
        kRead = 1,
        kReadSummaries = 2,
        kSaveSlot = 3,
        kLoadSlot = 4,
        kClearSlot = 5,
        kDeleteFile = 6,
    };
    static constexpr uint32_t kCheckDone = 0x100;
    static constexpr uint32_t kCheckFailed = 0x200;

    static SaveDataManager& instance();

    SaveDataManager() = default;
    // Waits for a write in flight.
    ~SaveDataManager();
    SaveDataManager(const SaveDataManager&) = delete;
    SaveDataManager& operator=(const SaveDataManager&) = delete;

    // Zeroed buffer and state; the folder defaults to the application folder's "save".
    void init();
    void setDirectory(const std::filesystem::path& path);
    const std::filesystem::path& directory() const { return directory_; }
    std::filesystem::path filePath() const;
    // Once at start: logs a line when "<file>.partial" is there, left by a save the
    // program did not live to finish, saying whether it holds a whole save file (one
    // that may be newer than the file). Neither file is changed.
    void reportUnfinishedWrite() const;

    void requestRead();
    void requestSummaries();
    void requestSaveSlot(int32_t slot);
    void requestLoadSlot(int32_t slot);
    void requestClearSlot(int32_t slot);
    void requestDeleteFile();

    // The storage check of the console game: always succeeds, one poll later.
    void requestCheck();
    // -1 before the check completed, then 1 (0 would mean it failed).
    int32_t checkResult() const;
    void clearCheck();

    // Collects a finished write, then starts the requested work, if any.
    void poll();
    // Blocks until a write in flight has finished; the next poll reports it.
    void waitForWrite();
    // The program is about to end: a save or clear that is asked for but not
    // started yet is written now, and a write in flight is waited for and collected.
    void finishBeforeEnd();

    int32_t result = 0;
    int32_t pending = 0;
    int32_t slot = 0;
    uint32_t clearMark = 0;
    std::array<SaveData, 3> summaries{};
    std::vector<uint8_t> buffer;
    int32_t request = 0;
    uint32_t checkFlags = 0;
    bool checkRequested = false;
    // Runs that must repeat tick for tick (shot runs): the poll that starts a
    // write waits for it, as if it were written in the poll.
    bool finishWritesInPoll = false;
    // Where the last write collected kept the damaged file it replaced; empty when it kept none.
    std::filesystem::path keptFile;
    // Each write waits this long on the writer's thread before it touches the
    // disk, as a slow disk would: tests end the program while a save is in flight.
    int32_t writeHoldMs = 0;

private:
    void post(Request kind, int32_t slotIndex);
    int32_t read();
    int32_t takeRead(SaveFileRead read);
    bool startWrite(int32_t kind);
    bool collectWrite(bool wait);
    void buildSummaries();
    uint8_t* slotBytes();
    bool slotValid() const;

    std::filesystem::path directory_;
    // The file as last seen is damaged and no copy of it is kept yet.
    bool fileDamaged_ = false;
    // A damaged file was read and no save over it has been asked for since.
    bool askBeforeReplacing_ = false;
    // The last read took the slots a damaged file still holds into the buffer.
    bool salvaged_ = false;
    SaveWriter writer_;
};

}  // namespace zimbrel::game
