// The program's single log writer.
#pragma once

#include <filesystem>
#include <string_view>

namespace zimbrel {

// Writes one entry: the text and a newline to standard error, and a time-stamped
// copy to the log file once one is open. Safe from any thread.
void logLine(std::string_view text);

}  // namespace zimbrel
