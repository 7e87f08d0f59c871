// The program's single log writer.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zimbrel {

// Writes one entry: the text and a newline to standard error (when it is open),
// and "[%9.3f] " (seconds since start), the text and CR LF to the log file once
// one is open. Safe from any thread; entries never interleave.
void logLine(std::string_view text);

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

// For the crash report: writes one entry like logLine without allocating and
// without waiting for the log's lock when the calling thread already holds it
// (a crash inside logLine), nor for long when another thread does. The process is
// ending: the lock, once taken, is kept, so other threads write no more.
void logLineInCrash(std::string_view text);

// Outside text (arguments, paths, names from files) made fit for one log line and a
// terminal: control bytes, DEL and the C1 controls in their UTF-8 form are written as
// \xNN, so a line feed cannot start a forged log line and an escape sequence never
// reaches the terminal. Everything else, UTF-8 included, is kept.
std::string escapeControlBytes(std::string_view text);

// The time stamp that starts each line of the log file: "[%9.3f] ".
std::string logTimeStamp(double seconds);

}  // namespace zimbrel
