// Reporting an error that stops the program.
#pragma once

#include <string_view>

namespace zimbrel {

// Logs "error: " + title + ": " + message and, with `showBox` (callers pass it for
// a plain start), shows the message in an error box titled `title`; returns when
// the box is closed. The caller decides how the program ends.
void fatalError(std::string_view title, std::string_view message, bool showBox);

}  // namespace zimbrel
