// Small text helpers shared by the two settings files (controls.ini and
// zimbrel_port.ini): line splitting, trimming, case folding, number prefixes
// and a safe echo of untrusted text in log messages.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zimbrel::settings {

// The most a settings file is read: far beyond any real file, small enough
// that a wrong file named like a settings file cannot exhaust memory.
inline constexpr std::size_t kMaxFileBytes = 1u << 20;
// Bad lines reported one by one before the rest are only counted.
inline constexpr int kMaxReportedLines = 100;
// The longest piece of a bad line that is echoed into the log.
inline constexpr std::size_t kMaxEchoBytes = 160;

bool isBlank(char c);
std::string_view trim(std::string_view s);
std::string lower(std::string_view s);
std::string upper(std::string_view s);
bool equalsNoCase(std::string_view a, std::string_view b);

// The line without its comment: everything from the first ';' or '#' on is cut.
std::string_view cutComment(std::string_view line);

// The decimal floating-point prefix of the text (after leading blanks), 0 when
// there is none, as C's strtod reads it.
double numberPrefix(std::string_view s);
// The decimal integer prefix (optional sign), 0 when there is none; values
// beyond the 32-bit range saturate.
int integerPrefix(std::string_view s);

// Text from a file made fit for one log line: escaped as escapeControlBytes does,
// and cut at kMaxEchoBytes, "..." standing for the rest.
std::string echo(std::string_view s);

// Reads at most kMaxFileBytes of a file. Empty optional when the file cannot be
// opened or is no regular file (a named pipe or a device is never waited on), with
// the reason in `errorText` (when given); `truncated` tells whether bytes were left
// unread.
std::optional<std::string> readSettingsFile(const std::filesystem::path& path, bool& truncated,
                                            std::string* errorText = nullptr);

// Replaces a settings file with the text in one step (through a temporary file and a
// rename), so that a full disk or a kill during the save leaves the old file whole.
// On failure logs logPrefix + "cannot write " + path + ": " + the system's reason.
bool writeSettingsFile(const std::filesystem::path& path, std::string_view text, std::string_view logPrefix);

// A settings file found missing is written with its defaults; the record in memory
// holds them already, so nothing waits for the file. While deferring (the program's
// start, until its window is up) such files are kept and written later, off the main
// thread; otherwise at once. `doneLine`, when not empty, is logged once it is written.
void writeDefaultSettingsFile(const std::filesystem::path& path, std::string text, std::string_view logPrefix,
                              std::string doneLine = {});
void deferDefaultSettingsFiles(bool defer);
// Starts writing the kept default files on a thread of their own and ends deferring.
void startDefaultSettingsWrites();
// Waits until the default files started above are written. A save of a settings file
// waits for them first, so that a default file never lands over a newer save.
void finishDefaultSettingsWrites();

// Calls fn(lineNumber, line) for every line of the text, split at line feeds,
// numbered from 1. A final line without a line feed counts; an empty text has
// no lines.
template <class Fn>
void forEachLine(std::string_view text, Fn&& fn) {
    int number = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        fn(++number, text.substr(pos, end - pos));
        pos = end + 1;
    }
}

// The file name for messages, as UTF-8 text with its control bytes escaped.
std::string pathText(const std::filesystem::path& path);

}  // namespace zimbrel::settings
