// The save file's request cycle: the whole file held in one buffer, one request
// at a time (read, read with summaries, save, load or clear a slot, delete the
// file) run to completion by the next poll of the common per-frame tick, and a
// summary of each slot for the file-select page.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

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

    // Zeroed buffer and state; the folder defaults to the application folder's "save".
    void init();
    void setDirectory(const std::filesystem::path& path);
    const std::filesystem::path& directory() const { return directory_; }
    std::filesystem::path filePath() const;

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

    // Runs the requested work, if any, to completion.
    void poll();

    int32_t result = 0;
    int32_t pending = 0;
    int32_t slot = 0;
    uint32_t clearMark = 0;
    std::array<SaveData, 3> summaries{};
    std::vector<uint8_t> buffer;
    int32_t request = 0;
    uint32_t checkFlags = 0;
    bool checkRequested = false;

private:
    void post(Request kind, int32_t slotIndex);
    int32_t read();
    bool write();
    void buildSummaries();
    uint8_t* slotBytes();
    bool slotValid() const;

    std::filesystem::path directory_;
    // The last read found the file damaged or unreadable: keep a copy before replacing it.
    bool keepBeforeWrite_ = false;
};

}  // namespace zimbrel::game
