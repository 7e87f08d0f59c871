#include "game/shell/save_file.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "game/shell/save_layout.h"
#include "game/shell/save_record.h"
#include "os.h"
#include "path_text.h"

namespace zimbrel::game {

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Twice the file: enough to find the slots counted from the end of a file that
// grew, without reading whatever huge file might lie in its place.
constexpr size_t kReadLimit = 2 * kSaveFileSize;
constexpr uint32_t kDamagedMark = 0xFFFFFFFFu;
// A damaged file larger than this (some 500 save files) is moved to its backup name
// rather than copied there: a copy would take time and disk without bound.
constexpr uintmax_t kCopiedKeptFileLimit = 64u << 20;

fs::path withSuffix(const fs::path& file, const std::string& suffix) {
    fs::path out = file;
    out += suffix;
    return out;
}

fs::path folderOf(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

std::string hex32(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// Reads at most kReadLimit bytes; `whole` tells whether that was the whole file. The
// buffer starts at the file's size and a byte more (the byte that shows a file grown
// since), so a file of the usual size is read without first zeroing twice its size.
bool readBounded(const fs::path& file, Bytes& bytes, bool& whole) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::error_code error;
    const uintmax_t size = fs::file_size(file, error);
    size_t want = error ? kReadLimit + 1 : static_cast<size_t>(std::min<uintmax_t>(size, kReadLimit)) + 1;
    size_t got = 0;
    for (;;) {
        bytes.resize(want);
        in.read(reinterpret_cast<char*>(bytes.data() + got), static_cast<std::streamsize>(want - got));
        if (in.bad()) return false;
        got += static_cast<size_t>(in.gcount());
        if (got < want || want == kReadLimit + 1) break;
        want = std::min(2 * want, kReadLimit + 1);  // it grew while being read
    }
    whole = got <= kReadLimit;
    bytes.resize(std::min(got, kReadLimit));
    return true;
}

// Where a block of the file may lie in a damaged copy: at its place counted from
// the start, then at its place counted from the end (when the whole file was read).
std::vector<size_t> placesOf(size_t at, size_t size, const Bytes& bytes, bool whole) {
    std::vector<size_t> places;
    if (at + size <= bytes.size()) places.push_back(at);
    const auto fromEnd = static_cast<int64_t>(bytes.size()) - static_cast<int64_t>(kSaveFileSize - at);
    if (whole && fromEnd >= 0 && static_cast<size_t>(fromEnd) != at &&
        static_cast<size_t>(fromEnd) + size <= bytes.size()) {
        places.push_back(static_cast<size_t>(fromEnd));
    }
    return places;
}

std::string offPlaceText(size_t place, size_t at) {
    const int64_t delta = static_cast<int64_t>(place) - static_cast<int64_t>(at);
    const int64_t n = delta < 0 ? -delta : delta;
    return " (found " + std::to_string(n) + (n == 1 ? " byte " : " bytes ") + (delta > 0 ? "later" : "earlier") +
           " than its place)";
}

// Takes one slot into the image: from the first place where it passes its checks;
// as an empty slot when it reads as empty wherever it may lie; else not at all.
void salvageSlot(int n, const Bytes& bytes, bool whole, Bytes& image, std::vector<std::string>& log) {
    const size_t at = saveSlotOffset(n);
    const std::vector<size_t> places = placesOf(at, kSaveSlotSize, bytes, whole);
    const std::string name = "save: slot " + std::to_string(n);
    for (size_t place : places) {
        if (saveSlotCheck(bytes.data() + place) != SaveSlotCheck::Sound) continue;
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(place), kSaveSlotSize, image.begin() + at);
        log.push_back(name + " in use, kept" + (place == at ? "" : offPlaceText(place, at)));
        return;
    }
    // A used slot read off its place can show a level of 0 there: it is empty only
    // when it reads so at every place.
    const bool atItsPlace = !places.empty() && places.front() == at;
    const bool empty = std::all_of(places.begin(), places.end(), [&](size_t place) {
        return saveSlotCheck(bytes.data() + place) == SaveSlotCheck::Empty;
    });
    if (atItsPlace && empty) {
        // Where the file has its size, the slot's bytes are those a save left there;
        // otherwise they may be a neighbour's, one byte off.
        if (bytes.size() == kSaveFileSize) {
            std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), kSaveSlotSize, image.begin() + at);
        }
        log.push_back(name + " empty");
        return;
    }
    log.push_back(name + (atItsPlace ? " lost: it fails its checks" : " lost: the file ends before it"));
}

// The clear mark is 0 or 1, so bytes cut from the end of the file can only have been zeros.
uint32_t clearMarkAt(const Bytes& bytes, size_t place) {
    uint32_t mark = 0;
    for (size_t k = 0; k < 4 && place + k < bytes.size(); ++k) mark |= uint32_t{bytes[place + k]} << (8 * k);
    return mark;
}

// The clear mark at its place from the start or at the file's end. Where they
// differ one of them is off its place, and a 1 read there off by a byte or more
// would need bytes the game never writes around it: a 1 at either place counts.
uint32_t salvageClearMark(const Bytes& bytes, bool whole, std::vector<std::string>& log) {
    std::vector<uint32_t> marks;
    if (kSaveClearMarkAt < bytes.size()) marks.push_back(clearMarkAt(bytes, kSaveClearMarkAt));
    if (whole && bytes.size() >= 4) marks.push_back(clearMarkAt(bytes, bytes.size() - 4));
    if (std::find(marks.begin(), marks.end(), 1u) != marks.end()) return 1;
    if (std::find(marks.begin(), marks.end(), 0u) == marks.end())
        log.push_back("save: clear mark unreadable, taken as 0");
    return 0;
}

// The image a damaged file still gives: the slots found, the clear mark and the
// damaged mark in the first word. Only a file of the right size gives its header.
Bytes salvage(const Bytes& bytes, bool whole, std::vector<std::string>& log) {
    Bytes image(kSaveFileSize, 0);
    if (bytes.size() == kSaveFileSize) std::copy_n(bytes.begin(), kSaveHeaderSize, image.begin());
    for (int n = 0; n < kSaveSlotCount; ++n) salvageSlot(n, bytes, whole, image, log);
    savePutU32(image.data(), kSaveClearMarkAt, salvageClearMark(bytes, whole, log));
    savePutU32(image.data(), 0, kDamagedMark);
    return image;
}

bool writeReplacing(const fs::path& file, const Bytes& bytes, std::vector<std::string>& log) {
    // Written aside, flushed to disk and renamed over the old file: a crash or a full
    // disk at any point leaves either the old save or the new one whole.
    std::string error;
    const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    switch (os::writeFileReplacing(file, data, &error)) {
        case os::ReplaceResult::Done: return true;
        case os::ReplaceResult::WriteFailed:
            log.push_back("save: cannot write " + utf8Text(withSuffix(file, ".partial")) + ": " + error);
            return false;
        case os::ReplaceResult::RenameFailed:
            log.push_back("save: cannot replace " + utf8Text(file) + ": " + error);
            return false;
    }
    return false;
}

// The backup that has been kept longest: the earliest last write among the names
// that hold a plain file, the lower number among equals. Empty when none does.
std::optional<int> oldestKept(const fs::path& file) {
    std::optional<int> oldest;
    fs::file_time_type oldestTime{};
    for (int n = 1; n <= kSaveKeptFilesMax; ++n) {
        const fs::path kept = saveKeptFilePath(file, n);
        std::error_code error;
        if (fs::symlink_status(kept, error).type() != fs::file_type::regular) continue;
        const fs::file_time_type time = fs::last_write_time(kept, error);
        if (error || (oldest && time >= oldestTime)) continue;
        oldest = n;
        oldestTime = time;
    }
    return oldest;
}

// Copies a damaged file under the first backup name nothing holds yet, so that no
// earlier backup is overwritten while a name is free; with every name taken the
// oldest backup gives way, so that saving never stops for good. The copy is written
// under a temporary name and takes the backup name only once it is whole and on the
// disk: a full disk leaves no part of a backup that would count as one of the ten.
// True when it is kept (or there is no file any more).
bool keepDamaged(const fs::path& file, std::vector<std::string>& log, fs::path& keptAs) {
    std::error_code error;
    if (fs::status(file, error).type() == fs::file_type::not_found) return true;
    const std::string notReplaced = "save: cannot keep damaged file " + utf8Text(file) + ": ";
    std::optional<fs::path> kept;
    for (int n = 1; n <= kSaveKeptFilesMax && !kept; ++n) {
        // Anything under the name, even a link to nowhere, belongs to the player.
        const fs::path name = saveKeptFilePath(file, n);
        if (fs::symlink_status(name, error).type() == fs::file_type::not_found) kept = name;
    }
    if (!kept) {
        const std::string folder = utf8Text(folderOf(file));
        const std::optional<int> oldest = oldestKept(file);
        if (!oldest) {
            log.push_back(notReplaced + "every backup name in " + folder + " is taken by something else than a file" +
                          "; not replaced until some are moved away");
            return false;
        }
        kept = saveKeptFilePath(file, *oldest);
        log.push_back("save: " + std::to_string(kSaveKeptFilesMax) + " damaged files are kept in " + folder +
                      " already; the oldest, " + utf8Text(kept->filename()) + ", gives way");
    }
    std::string copyError;
    const uintmax_t size = fs::file_size(file, error);
    if (!error && size > kCopiedKeptFileLimit) {
        // Moved whole: until the new save is written there is no save file, and the
        // damaged one lies whole under the backup name.
        if (!os::moveReplace(file, *kept, &copyError) || !os::syncFolder(folderOf(file), &copyError)) {
            log.push_back(notReplaced + copyError + "; not replaced");
            return false;
        }
        log.push_back("save: the damaged file " + utf8Text(file) + " holds " + std::to_string(size) +
                      " bytes, more than the " + std::to_string(kCopiedKeptFileLimit) + " copied; moved, not copied");
    } else if (!os::copyFileReplacing(file, *kept, &copyError)) {
        log.push_back(notReplaced + copyError + "; not replaced");
        return false;
    }
    log.push_back("save: kept damaged file as " + utf8Text(*kept));
    keptAs = *kept;
    return true;
}

}  // namespace

SaveFileRead saveFileRead(const fs::path& file) {
    SaveFileRead out;
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (status.type() == fs::file_type::not_found) {
        out.result = 2;
        return out;
    }
    out.result = 3;
    out.damaged = true;
    if (error) {
        out.log.push_back("save: cannot check " + utf8Text(file) + ": " + error.message());
        return out;
    }
    Bytes bytes;
    bool whole = true;
    // Only a regular file is opened: a folder or a pipe in its place counts as unreadable.
    if (status.type() != fs::file_type::regular || !readBounded(file, bytes, whole)) {
        out.log.push_back("save: cannot read " + utf8Text(file));
        return out;
    }
    if (bytes.size() == kSaveFileSize) {
        const uint32_t stored = saveGetU32(bytes.data(), 0);
        if (saveVerify(bytes.data(), bytes.size()) >= 0) {
            out.result = 0;
            out.damaged = false;
            out.image = std::move(bytes);
            return out;
        }
        out.log.push_back("save: checksum mismatch in " + utf8Text(file) + ": stored " + hex32(stored) + ", sum " +
                          hex32(saveChecksum(bytes.data(), bytes.size())));
    } else {
        out.log.push_back("save: bad size " + utf8Text(file));
        out.log.push_back("save: the file holds " + std::string(whole ? "" : "more than ") +
                          std::to_string(bytes.size()) + " bytes, " + std::to_string(kSaveFileSize) + " expected");
    }
    out.image = salvage(bytes, whole, out.log);
    return out;
}

fs::path saveKeptFilePath(const fs::path& file, int n) { return withSuffix(file, "." + std::to_string(n) + ".bak"); }

SaveWriteDone saveFileWriteJob(const SaveWriteJob& job) {
    SaveWriteDone done;
    std::error_code ignored;  // a folder that cannot be made shows as a failed write
    fs::create_directories(folderOf(job.file), ignored);
    if (job.keepOld) {
        done.kept = keepDamaged(job.file, done.log, done.keptAs);
        if (!done.kept) return done;
    }
    if (job.holdMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(job.holdMs));
    done.written = writeReplacing(job.file, job.bytes, done.log);
    if (done.written) done.reread = saveFileRead(job.file);
    return done;
}

// --- The writer's thread -------------------------------------------------------------

SaveWriter::~SaveWriter() {
    if (thread_.joinable()) thread_.join();
}

void SaveWriter::start(SaveWriteJob job) {
    job_ = std::move(job);
    done_.store(false);
    started_ = true;
    try {
        thread_ = std::thread([this] {
            outcome_ = saveFileWriteJob(job_);
            done_.store(true, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        // No thread to be had: the save still happens, on this one.
        outcome_ = saveFileWriteJob(job_);
        done_.store(true);
    }
}

void SaveWriter::wait() {
    if (thread_.joinable()) thread_.join();
}

std::optional<SaveWriteDone> SaveWriter::collect(bool wait) {
    if (!started_) return std::nullopt;
    if (!wait && !done_.load(std::memory_order_acquire)) return std::nullopt;
    if (thread_.joinable()) thread_.join();
    started_ = false;
    job_ = {};
    return std::move(outcome_);
}

}  // namespace zimbrel::game
