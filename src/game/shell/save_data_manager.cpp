/*
 * Turns posted requests into work on one in-memory image of the save file. A request only records
 * its kind and slot; poll() first collects a finished write, then takes the request and reads,
 * restores, deletes or hands a new image to the writer. Reads made for a request and the re-read
 * after a write both go through takeRead(), which refreshes the buffer and the damage flags that
 * startWrite() consults. Callers wait for pending to return to 0 before they trust result.
 */
#include "game/shell/save_data_manager.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>

#include "base_folders.h"
#include "game/shell/game_flags.h"
#include "game/shell/save_layout.h"
#include "game/shell/save_record.h"
#include "path_text.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

constexpr uint32_t kClearFlag = 673;

// Flags are packed 32 to a word, lowest bit first: id 919 is bit 23 of word 28, since 28 * 32 =
// 896.
bool flagSetIn(const uint8_t* slot, uint32_t id) {
    return (saveGetU32(slot, slot_at::kFlags + 4 * (id / 32)) >> (id % 32)) & 1u;
}

// Which part of the world the resume floor lies in, for the file-select page.
int32_t areaKindOf(const uint8_t* slot, int32_t floor) {
    if (floor >= 99 && floor <= 299) return 1;
    if ((floor >= 301 && floor <= 307) || (floor >= 311 && floor <= 317) || (floor >= 321 && floor <= 327)) return 2;
    if (floor < 400 || floor > 499) return 0;
    // Counts flags 919..925 only up to the first clear one: with 919 and 920 set and 921 clear the
    // kind is 5, whatever the later flags hold. The range is 3..10.
    int32_t kind = 3;
    for (uint32_t id = 919; id <= 925 && flagSetIn(slot, id); ++id) kind += 1;
    return kind;
}

SaveData summaryOf(const uint8_t* slot) {
    SaveData data;
    data.inUse = 1;
    std::copy(slot + slot_at::kName, slot + slot_at::kName + slot_at::kNameSize, data.name);
    data.name[sizeof data.name - 1] = '\0';  // the slot's name bytes need not end in a NUL
    data.runs = saveGetU32(slot, slot_at::kRuns);
    data.level = saveGetU32(slot, slot_at::kLevel);
    const int32_t resume = static_cast<int32_t>(saveGetU32(slot, slot_at::kResumeFloor));
    data.areaKind = areaKindOf(slot, resume);
    // Keeps the last two digits, so resume floor 305 shows as 5 in area kind 2.
    data.floor = resume % 100;
    data.value8 = saveGetU32(slot, slot_at::kValue8);
    data.rankValue = saveGetU32(slot, slot_at::kRankValue);
    // An unbroken run from 1265 counts, giving 0..4; a gap ends it even if later flags are set.
    for (uint32_t id = 1265; id <= 1268 && flagSetIn(slot, id); ++id) data.m_gameLevel += 1;
    std::copy(slot + slot_at::kSaveTime, slot + slot_at::kSaveTime + slot_at::kSaveTimeWithReserved, data.saveTime);
    return data;
}

}  // namespace

SaveDataManager::~SaveDataManager() {
    if (!writer_.busy()) return;
    logLine("save: waiting for the save in flight");
    collectWrite(true);
}

void SaveDataManager::init() {
    // Collected before the reset below, because a later collection would put the old write's image
    // and result into the fresh state.
    if (writer_.busy()) collectWrite(true);
    buffer.assign(kSaveFileSize, 0);
    if (directory_.empty()) directory_ = exeDir() / "save";
    result = 0;
    pending = 0;
    request = 0;
    checkFlags = 0;
    checkRequested = false;
    summaries = {};
    keptFile.clear();
    fileDamaged_ = false;
    askBeforeReplacing_ = false;
    salvaged_ = false;
}

void SaveDataManager::setDirectory(const std::filesystem::path& path) { directory_ = path; }

std::filesystem::path SaveDataManager::filePath() const { return directory_ / kSaveFileName; }

void SaveDataManager::reportUnfinishedWrite() const {
    std::filesystem::path partial = filePath();
    partial += ".partial";
    std::error_code error;
    // symlink_status does not follow links, so only a real file of that name is reported; a
    // missing one ends here through the error code without an exception.
    if (std::filesystem::symlink_status(partial, error).type() != std::filesystem::file_type::regular) return;
    const bool whole = saveFileRead(partial).result == kDone;
    const std::string name = utf8Text(filePath().filename());
    logLine("save: " + utf8Text(partial) + " was left by a save that did not finish" +
            (whole ? "; it holds a whole save file, which may be newer than " + name + " (rename it to " + name +
                         " to use it)"
                   : "; it is not a whole save file") +
            ". The next save replaces it.");
}

void SaveDataManager::post(Request kind, int32_t slotIndex) {
    if (writer_.busy()) logLine("save: request " + std::to_string(kind) + " waits for the write in flight");
    // There is room for one request: posting again before the poll replaces the earlier one. The
    // result of 0 set here equals kDone, so it means success only once pending is 0.
    pending = kind;
    request = kind;
    result = 0;
    slot = slotIndex;
}

void SaveDataManager::requestRead() { post(kRead, slot); }

void SaveDataManager::requestSummaries() {
    post(kReadSummaries, slot);
    summaries = {};
}

void SaveDataManager::requestSaveSlot(int32_t slotIndex) { post(kSaveSlot, slotIndex); }
void SaveDataManager::requestLoadSlot(int32_t slotIndex) { post(kLoadSlot, slotIndex); }
void SaveDataManager::requestClearSlot(int32_t slotIndex) { post(kClearSlot, slotIndex); }
void SaveDataManager::requestDeleteFile() { post(kDeleteFile, slot); }

void SaveDataManager::requestCheck() {
    checkFlags &= ~(kCheckDone | kCheckFailed);
    checkRequested = true;
}

int32_t SaveDataManager::checkResult() const {
    if (!(checkFlags & kCheckDone)) return -1;
    return (checkFlags & kCheckFailed) ? 0 : 1;
}

void SaveDataManager::clearCheck() {
    checkFlags &= ~kCheckDone;
    checkRequested = false;
}

bool SaveDataManager::slotValid() const { return slot >= 0 && slot < kSaveSlotCount; }

uint8_t* SaveDataManager::slotBytes() { return buffer.data() + saveSlotOffset(slot); }

void SaveDataManager::poll() {
    // Answered ahead of the early returns below, so a write in flight does not delay the check.
    if (checkRequested) {
        checkFlags |= kCheckDone;
        checkRequested = false;
    }
    // While the writer is busy the posted request stays untouched and is tried again on the next
    // poll. This holds for reads too, as collecting the write may replace the buffer.
    if (writer_.busy() && !collectWrite(finishWritesInPoll)) return;
    if (pending == 0 || request == 0) return;
    const int32_t kind = request;
    // Taken before the work runs: collectWrite() copies request into pending, so a leftover kind
    // would make the finished write look like a new request.
    request = 0;
    if (buffer.size() != kSaveFileSize) buffer.assign(kSaveFileSize, 0);
    const bool slotRequest = kind == kSaveSlot || kind == kLoadSlot || kind == kClearSlot;
    // A slot outside the range would make slotBytes() point at the wrong part of the buffer or
    // beyond it.
    if (slotRequest && !slotValid()) {
        logLine("save: slot " + std::to_string(slot) + " outside 0..2 ignored");
        result = kind == kLoadSlot ? kDamaged : kWriteFailed;
        pending = 0;
        return;
    }
    switch (kind) {
        case kRead: result = read(); break;
        case kReadSummaries:
            result = read();
            // A damaged file shows the slots a save over it would keep.
            if (result == kDone || salvaged_) buildSummaries();
            break;
        case kSaveSlot:
        case kClearSlot:
            if (startWrite(kind)) return;  // pending stays until the write is collected
            break;
        case kLoadSlot:
            // Loading reads the file again, and the running game is changed only when that read is
            // fully good; slots salvaged from a damaged file are not restored.
            result = read();
            if (result == kDone) saveRestoreSlot(slotBytes());
            break;
        case kDeleteFile: {
            std::error_code ignored;
            std::filesystem::remove(filePath(), ignored);
            std::fill(buffer.begin(), buffer.end(), uint8_t{0});
            summaries = {};
            fileDamaged_ = false;
            askBeforeReplacing_ = false;
            result = kDone;
            break;
        }
        default: break;
    }
    pending = 0;
}

void SaveDataManager::waitForWrite() { writer_.wait(); }

void SaveDataManager::finishBeforeEnd() {
    // A nonzero request means poll() has not taken it yet. Waiting reads, loads and deletes are
    // not run here.
    if (pending != 0 && (request == kSaveSlot || request == kClearSlot)) {
        // As in a repeatable run: the poll collects a write in flight, then writes this one.
        const bool finishing = finishWritesInPoll;
        finishWritesInPoll = true;
        poll();
        finishWritesInPoll = finishing;
    }
    // Covers a write that an earlier poll started with no save or clear queued behind it.
    if (writer_.busy()) collectWrite(true);
}

int32_t SaveDataManager::read() { return takeRead(saveFileRead(filePath())); }

int32_t SaveDataManager::takeRead(SaveFileRead read) {
    for (const std::string& line : read.log) logLine(line);
    fileDamaged_ = read.damaged;
    askBeforeReplacing_ = read.damaged;
    salvaged_ = read.damaged && !read.image.empty();
    // A read that yields no image leaves the buffer as it was.
    if (!read.image.empty()) buffer = std::move(read.image);
    return read.result;
}

// Builds the new image and hands the writer a copy; false when the request ends
// here instead (a damaged file the player has not been asked about).
bool SaveDataManager::startWrite(int32_t kind) {
    // Tested before the buffer is touched, so a refusal leaves the image unchanged. Dropping the
    // flag lets the next save or clear through, unless a read in between finds the damage again
    // and takeRead() raises it.
    if (askBeforeReplacing_) {
        askBeforeReplacing_ = false;
        logLine("save: " + utf8Text(filePath()) + " is damaged; it is replaced when the save is asked for again");
        result = kDamaged;
        return false;
    }
    if (kind == kSaveSlot) {
        saveBuildSlot(slotBytes());
        // The mark belongs to the whole file, not to a slot, and is only ever set here; clearing a
        // slot leaves it alone.
        if (GameFlags::instance().test(kClearFlag)) savePutU32(buffer.data(), kSaveClearMarkAt, 1);
    } else {
        // Zeroing the slot also zeroes its level, which is how buildSummaries() recognises an
        // empty slot.
        std::fill(slotBytes(), slotBytes() + kSaveSlotSize, uint8_t{0});
    }
    // Runs after the slot and the mark are in place, so the header is finished over the final
    // image.
    saveFinishHeader(buffer.data(), buffer.size());
    result = 0;
    if (writeHoldMs > 0)
        logLine("save: writing slot " + std::to_string(slot) + " after a hold of " + std::to_string(writeHoldMs) +
                " ms");
    writer_.start({filePath(), buffer, fileDamaged_, writeHoldMs});
    if (finishWritesInPoll) collectWrite(true);
    return true;
}

// Takes a finished write's outcome; false while it is still being written.
bool SaveDataManager::collectWrite(bool wait) {
    std::optional<SaveWriteDone> done = writer_.collect(wait);
    if (!done) return false;
    for (const std::string& line : done->log) logLine(line);
    // Cleared even when the write itself failed, so a retry does not ask the writer to keep the
    // damaged file a second time.
    if (done->kept) fileDamaged_ = false;
    keptFile = std::move(done->keptAs);
    if (done->written) {
        // The outcome is that of reading the new file back, so a write that finished can still end
        // in a result other than kDone.
        result = takeRead(std::move(done->reread));
        if (result == kDone) buildSummaries();
    } else {
        result = kWriteFailed;  // the buffer keeps the new image
    }
    // A request posted meanwhile has waited for this write; the poll starts it now.
    pending = request;
    return true;
}

void SaveDataManager::buildSummaries() {
    for (int n = 0; n < kSaveSlotCount; ++n) {
        const uint8_t* bytes = buffer.data() + saveSlotOffset(n);
        if (saveGetU32(bytes, slot_at::kLevel) != 0) {
            summaries[n] = summaryOf(bytes);
        } else {
            // Only inUse is reset; the other fields may hold values from an earlier read, so inUse
            // has to be checked first.
            summaries[n].inUse = 0;
        }
    }
    clearMark = saveGetU32(buffer.data(), kSaveClearMarkAt);
}

}  // namespace zimbrel::game
