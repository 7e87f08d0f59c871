/*
 * Turns the raw text of a settings file into trimmed, case-folded and numeric pieces, and writes
 * such files back. The text helpers keep no state. Writing goes through one shared record: default
 * files are either written at once or kept there until startDefaultSettingsWrites moves them to a
 * thread. That record has no lock, so deferring, starting, finishing and saving belong on one
 * thread; the writer thread works only on its own moved list.
 */
#include "host/settings_text.h"

#include "file_status.h"
#include "host/install_paths.h"
#include "os.h"
#include "platform/log.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

namespace zimbrel::settings {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The result is a view into the caller's characters, so it lives no longer than they do; text of
// blanks alone comes back empty.
std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

namespace {
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char settingsAsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = asciiLower(c);
    return out;
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = settingsAsciiUpper(c);
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    }
    return true;
}

// Quotes give no protection: "name=a#b" becomes "name=a".
std::string_view cutComment(std::string_view line) {
    std::size_t cut = line.find_first_of(";#");
    return cut == std::string_view::npos ? line : line.substr(0, cut);
}

double numberPrefix(std::string_view s) {
    // strtod needs a terminated string; an embedded NUL simply ends the number.
    std::string copy(s);
    return std::strtod(copy.c_str(), nullptr);
}

int integerPrefix(std::string_view s) {
    std::string copy(s);
    errno = 0;
    long long v = std::strtoll(copy.c_str(), nullptr, 10);
    // strtoll itself stops at the 64-bit limits, so even a twenty-digit number arrives here as a
    // large value and ends at INT_MAX instead of wrapping in the cast.
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

std::string echo(std::string_view s) {
    bool cut = false;
    std::string out = escapeControlBytesCut(s, kMaxEchoBytes, &cut);
    if (cut) out += "...";
    return out;
}

std::optional<std::string> readSettingsFile(const std::filesystem::path& path, bool& truncated,
                                            std::string* errorText) {
    return readRegularFile(path, kMaxFileBytes, &truncated, errorText);
}

namespace {

struct DefaultFile {
    std::filesystem::path path;
    std::string text;
    std::string logPrefix;
    std::string doneLine;
};

// The default files kept while deferring, and the thread that writes them. The thread
// owns its list from its start until it is joined; the log serialises its lines.
struct DefaultWrites {
    bool deferring = false;
    std::vector<DefaultFile> kept;
    std::thread writer;

    // Destroying a joinable std::thread ends the program through std::terminate, so exit waits
    // here for files still being written.
    ~DefaultWrites() {
        if (writer.joinable()) writer.join();
    }
};

DefaultWrites& defaultWrites() {
    static DefaultWrites writes;
    return writes;
}

// Must not wait for the writer thread, because that thread comes through here itself and would be
// joining itself.
bool writeNow(const std::filesystem::path& path, std::string_view text, std::string_view logPrefix) {
    std::string reason;
    if (os::writeFileReplacing(path, text, &reason) == os::ReplaceResult::Done) return true;
    logLine(std::string(logPrefix) + "cannot write " + pathText(path) + ": " + reason);
    return false;
}

void writeDefault(const DefaultFile& file) {
    if (writeNow(file.path, file.text, file.logPrefix) && !file.doneLine.empty()) logLine(file.doneLine);
}

}  // namespace

void writeDefaultSettingsFile(const std::filesystem::path& path, std::string text, std::string_view logPrefix,
                              std::string doneLine) {
    // Holds its own copies, since a kept file is written after the caller's views may be gone.
    DefaultFile file{path, std::move(text), std::string(logPrefix), std::move(doneLine)};
    DefaultWrites& writes = defaultWrites();
    if (writes.deferring) {
        writes.kept.push_back(std::move(file));
    } else {
        writeDefault(file);
    }
}

void deferDefaultSettingsFiles(bool defer) { defaultWrites().deferring = defer; }

void startDefaultSettingsWrites() {
    DefaultWrites& writes = defaultWrites();
    // Cleared before the early return, so that later default files are written at once even when
    // none were kept.
    writes.deferring = false;
    if (writes.kept.empty()) return;
    // An earlier writer must be joined first: assigning over a joinable std::thread terminates the
    // program.
    finishDefaultSettingsWrites();
    writes.writer = std::thread([files = std::move(writes.kept)] {
        for (const DefaultFile& file : files) writeDefault(file);
    });
    writes.kept.clear();
}

void finishDefaultSettingsWrites() {
    DefaultWrites& writes = defaultWrites();
    // A joined thread is no longer joinable, so repeated calls return at once.
    if (writes.writer.joinable()) writes.writer.join();
}

bool writeSettingsFile(const std::filesystem::path& path, std::string_view text, std::string_view logPrefix) {
    finishDefaultSettingsWrites();
    return writeNow(path, text, logPrefix);
}

// The qualifier matters: without it the call would find this function again and recurse without
// end.
std::string pathText(const std::filesystem::path& path) { return zimbrel::pathText(path); }

}  // namespace zimbrel::settings
