// Reporting an error that stops the program.
#pragma once

#include <string_view>

namespace zimbrel {

// Logs "error: " + title + ": " + message and, with `showBox` (callers pass it for
// a plain start), shows the message in an error box titled `title`; returns when
// the box is closed. The caller decides how the program ends. The log has the
// message as one entry: its line breaks as blanks, a paragraph break as "; "
// after text that ends without a sentence mark. Where the box has no desktop and
// is its text on standard error, the entry goes to the log file alone.
void fatalError(std::string_view title, std::string_view message, bool showBox);

// The same for what the player should know although the program goes on: logs
// "warning: " + title + ": " + message, and with `showBox` shows it in a box with the
// warning icon.
void tellPlayer(std::string_view title, std::string_view message, bool showBox);

}  // namespace zimbrel
