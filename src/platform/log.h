// The program's single log writer.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zimbrel {

// Writes one entry: the text and a newline to standard error (when it is open),
// and "[%9.3f] " (seconds since start), the text and CR LF to the log file once
// one is open. Safe from any thread; entries never interleave. The text is
// written as escapeControlBytes gives it, so that bytes from a file or an argument
// can neither start a line of their own nor reach the terminal as a control
// sequence: a text of several lines is logged line by line by its caller.
void logLine(std::string_view text);

// An entry like logLine's for the log file alone: detail that a terminal does not
// need (raylib's information lines). Lost while no log file is open.
void logLineToFileOnly(std::string_view text);

// Opens "zimbrel.log" in `folder` (created when missing), moving a previous log to
// "zimbrel.old.log"; falls back to the folder "Zimbrel" in the local
// application-data folder. Writes the started line and returns the log's full
// path, or an empty path when no log file could be opened. Called once at start-up
// (a later call replaces the open log).
std::filesystem::path openLog(const std::filesystem::path& folder);

// Opens "zimbrel.log" in `folder` to add to it, moving nothing and writing no started
// line: for a copy of the program that finds another one running there, whose log
// this is. Returns the log's full path, or an empty path when it cannot be opened.
std::filesystem::path openLogAppending(const std::filesystem::path& folder);

// The open log file's path; empty while there is none.
std::filesystem::path logPath();

// For the crash report: writes one entry like logLine (escaped the same way, and
// cut at about a thousand bytes) without allocating and without waiting for the
// log's lock when the calling thread already holds it (a crash inside logLine), nor
// for long when another thread does. The process is ending: the lock, once taken,
// is kept, so other threads write no more.
void logLineInCrash(std::string_view text);

// Outside text (arguments, paths, names from files) made fit for one log line, a
// terminal or a message box: control bytes, DEL, the C1 controls in their UTF-8
// form and every byte that is not part of valid UTF-8 are written as \xNN, so a
// line feed cannot start a forged log line and an escape sequence never reaches
// the terminal. Everything else, valid UTF-8 included, is kept; a backslash stays
// as it is, so text escaped once is not changed by a second escape.
std::string escapeControlBytes(std::string_view text);
// The start of escapeControlBytes(text), at most `limit` bytes, cut between whole
// UTF-8 sequences and never inside an escape; `cut`, when given, tells whether
// anything was left out.
std::string escapeControlBytesCut(std::string_view text, std::size_t limit, bool* cut = nullptr);

// The time stamp that starts each line of the log file: "[%9.3f] ".
std::string logTimeStamp(double seconds);

}  // namespace zimbrel
