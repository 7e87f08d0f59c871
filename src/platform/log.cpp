#include "platform/log.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <system_error>
#include <thread>

#include "os.h"

namespace zimbrel {

namespace {

struct LogState {
    std::chrono::steady_clock::time_point startTime = std::chrono::steady_clock::now();
    // Plain, not recursive: nothing inside an entry logs again.
    std::mutex mutex;
    // The thread inside logLine or openLog, so a crash there can still report.
    std::atomic<std::thread::id> owner{};
    // The thread writing a crash report; once set, every other thread's entries wait
    // for the process to end, so nothing is written beside the report.
    std::atomic<std::thread::id> crashWriter{};
    bool crashLockSettled = false;  // only the crash writer touches it
    std::atomic<os::FileHandle> file{os::kInvalidFile};
    std::filesystem::path path;  // guarded by mutex
};

// Never destroyed: destructors of other objects may still log at exit.
LogState& logState() {
    static LogState* state = new LogState;
    return *state;
}

// Takes the start time during static initialisation, before main.
[[maybe_unused]] const bool logStateMade = (logState(), true);

// Holds the log's lock and marks the holder.
class LogLock {
public:
    explicit LogLock(LogState& state) : state_(state), lock_(state.mutex) {
        state_.owner.store(std::this_thread::get_id());
    }
    ~LogLock() { state_.owner.store(std::thread::id{}); }
    LogLock(const LogLock&) = delete;
    LogLock& operator=(const LogLock&) = delete;

private:
    LogState& state_;
    std::lock_guard<std::mutex> lock_;
};

double secondsSinceStart(const LogState& state) {
    auto elapsed = std::chrono::steady_clock::now() - state.startTime;
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) / 1e9;
}

// Stamp into a caller's buffer of at least 32 bytes; returns its length.
std::size_t formatStamp(double seconds, char* buffer) {
    int n = std::snprintf(buffer, 32, "[%9.3f] ", seconds);
    return n < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), 31);
}

bool openLogIn(LogState& state, const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::filesystem::path path = std::filesystem::absolute(folder, ec) / "zimbrel.log";
    if (ec) path = folder / "zimbrel.log";
    std::filesystem::path old = path.parent_path() / "zimbrel.old.log";

    // Whatever lies at the log path becomes the previous log; when that fails the
    // new lines are appended to it.
    if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found && !ec)
        os::moveReplace(path, old);

    os::FileHandle file = os::openAppend(path);
    if (file == os::kInvalidFile) return false;
    state.path = path;
    state.file.store(file);
    return true;
}

bool crashReportByOther(const LogState& state) {
    const std::thread::id writer = state.crashWriter.load();
    return writer != std::thread::id{} && writer != std::this_thread::get_id();
}

// Another thread is writing a crash report: the process ends when it is done, and
// until then this thread writes nothing that could land among the report's lines.
void waitOutCrashReport(const LogState& state) {
    while (crashReportByOther(state)) std::this_thread::sleep_for(std::chrono::seconds(1));
}

// Where an entry goes: standard error and the file, or the file alone.
enum class Sinks { TerminalAndFile, FileOnly };

void writeEntry(LogState& state, std::string_view text, Sinks sinks) {
    if (sinks == Sinks::TerminalAndFile && os::standardErrorValid()) {
        std::string line;
        line.reserve(text.size() + 1);
        line.append(text).push_back('\n');
        os::writeStandardError(line);
    }
    os::FileHandle file = state.file.load();
    if (file != os::kInvalidFile) {
        char stamp[32];
        std::size_t stampLength = formatStamp(secondsSinceStart(state), stamp);
        std::string entry;
        entry.reserve(stampLength + text.size() + 2);
        entry.append(stamp, stampLength).append(text).append("\r\n");
        os::writeAll(file, entry.data(), entry.size());
    }
}

void logEscaped(std::string_view text, Sinks sinks) {
    const std::string escaped = escapeControlBytes(text);
    LogState& state = logState();
    for (;;) {
        waitOutCrashReport(state);
        LogLock lock(state);
        // A report that began while this thread waited for the lock has it now.
        if (crashReportByOther(state)) continue;
        writeEntry(state, escaped, sinks);
        return;
    }
}

// Once the report has begun, other threads write no further entry, so the lock is
// free as soon as an entry in progress ends; the report then keeps it. A holder that
// never lets go (stuck on a full pipe, or this very thread, crashed inside an entry)
// is not waited for beyond a moment: the report is written without the lock.
void takeLockForReport(LogState& state, std::thread::id self) {
    if (state.owner.load() == self) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!state.mutex.try_lock()) {
        if (std::chrono::steady_clock::now() >= deadline) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    state.owner.store(self);
}

// The length of the valid UTF-8 sequence that starts at text[at], or 0 when the byte
// there starts none (a lone continuation byte, an overlong form, a surrogate, a
// value beyond U+10FFFF, or a sequence cut short).
std::size_t utf8SequenceLength(std::string_view text, std::size_t at) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xbf) return 0;
    return length;
}

// Hands `put` the escaped text piece by piece, without allocating (the crash report
// uses it too): a run of bytes kept as they are, which may be cut between its UTF-8
// sequences, or one \xNN, which is whole or nothing (the flag).
template <typename Put>
void forEachEscapedPiece(std::string_view text, Put put) {
    static constexpr char kHex[] = "0123456789abcdef";
    const auto escape = [&put](unsigned char c) {
        const char piece[4] = {'\\', 'x', kHex[c >> 4], kHex[c & 0xf]};
        put(piece, sizeof piece, true);
    };
    std::size_t kept = 0;  // start of the run of bytes kept as they are
    std::size_t at = 0;
    while (at < text.size()) {
        const auto c = static_cast<unsigned char>(text[at]);
        const std::size_t length = c < 0x20 || c == 0x7f ? 0 : utf8SequenceLength(text, at);
        // U+0080..U+009F: terminals read these as control codes (U+009B starts a sequence).
        const bool c1Control = length == 2 && c == 0xc2 && static_cast<unsigned char>(text[at + 1]) <= 0x9f;
        if (length != 0 && !c1Control) {
            at += length;
            continue;
        }
        if (at > kept) put(text.data() + kept, at - kept, false);
        const std::size_t escaped = c1Control ? 2 : 1;
        for (std::size_t i = 0; i < escaped; ++i) escape(static_cast<unsigned char>(text[at + i]));
        at += escaped;
        kept = at;
    }
    if (at > kept) put(text.data() + kept, at - kept, false);
}

// The escaped text into `out`, as much as `capacity` holds, cut between whole UTF-8
// sequences and never inside an escape; returns the length. Allocates nothing.
std::size_t escapeInto(std::string_view text, char* out, std::size_t capacity, bool* cut) {
    std::size_t length = 0;
    bool full = false;
    forEachEscapedPiece(text, [&](const char* piece, std::size_t pieceLength, bool whole) {
        if (full) return;
        std::size_t take = pieceLength;
        if (length + take > capacity) {
            full = true;
            take = whole ? 0 : capacity - length;
            while (take > 0 && (static_cast<unsigned char>(piece[take]) & 0xc0) == 0x80) --take;
        }
        std::memcpy(out + length, piece, take);
        length += take;
    });
    if (cut != nullptr) *cut = full;
    return length;
}

}  // namespace

std::string escapeControlBytes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    forEachEscapedPiece(text, [&out](const char* piece, std::size_t length, bool) { out.append(piece, length); });
    return out;
}

std::string escapeControlBytesCut(std::string_view text, std::size_t limit, bool* cut) {
    std::string out(limit, '\0');
    out.resize(escapeInto(text, out.data(), limit, cut));
    return out;
}

std::string logTimeStamp(double seconds) {
    char stamp[32];
    return std::string(stamp, formatStamp(seconds, stamp));
}

void logLine(std::string_view text) { logEscaped(text, Sinks::TerminalAndFile); }

void logLineToFileOnly(std::string_view text) { logEscaped(text, Sinks::FileOnly); }

std::filesystem::path openLog(const std::filesystem::path& folder) {
    LogState& state = logState();
    LogLock lock(state);
    os::closeFile(state.file.exchange(os::kInvalidFile));
    state.path.clear();

    bool opened = openLogIn(state, folder);
    if (!opened) {
        std::filesystem::path local = os::localAppDataDir();
        if (!local.empty()) opened = openLogIn(state, local / "Zimbrel");
    }
    if (!opened) return {};

    std::tm now = os::localTimeNow();
    char started[96];
    std::size_t length = std::strftime(started, sizeof started - 2, "Zimbrel log, started %Y-%m-%d %H:%M:%S", &now);
    std::memcpy(started + length, "\r\n", 2);
    os::writeAll(state.file.load(), started, length + 2);
    return state.path;
}

std::filesystem::path openLogAppending(const std::filesystem::path& folder) {
    LogState& state = logState();
    LogLock lock(state);
    os::closeFile(state.file.exchange(os::kInvalidFile));
    state.path.clear();
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(folder, ec) / "zimbrel.log";
    if (ec) path = folder / "zimbrel.log";
    os::FileHandle file = os::openAppend(path);
    if (file == os::kInvalidFile) return {};
    state.path = path;
    state.file.store(file);
    return state.path;
}

std::filesystem::path logPath() {
    LogState& state = logState();
    LogLock lock(state);
    return state.path;
}

void logLineInCrash(std::string_view entryText) {
    LogState& state = logState();
    const auto self = std::this_thread::get_id();
    std::thread::id none{};
    if (!state.crashWriter.compare_exchange_strong(none, self) && none != self) {
        // Another thread is reporting its own crash; the process ends with that report.
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (!state.crashLockSettled) {
        state.crashLockSettled = true;
        takeLockForReport(state, self);
    }

    // The text escaped into a buffer of its own, cut where it is full.
    char text[960];
    const std::size_t length = escapeInto(entryText, text, sizeof text, nullptr);

    // The file first: it is what the report is for. Standard error only when a write
    // cannot hang the report (a full pipe nobody reads).
    char line[sizeof text + 34];
    os::FileHandle file = state.file.load();
    if (file != os::kInvalidFile) {
        std::size_t stampLength = formatStamp(secondsSinceStart(state), line);
        std::memcpy(line + stampLength, text, length);
        std::memcpy(line + stampLength + length, "\r\n", 2);
        os::writeAll(file, line, stampLength + length + 2);
    }
    if (os::standardErrorValid() && os::standardErrorReady()) {
        std::memcpy(line, text, length);
        line[length] = '\n';
        os::writeStandardError(line, length + 1);
    }
}

}  // namespace zimbrel
