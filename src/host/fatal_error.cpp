#include "host/fatal_error.h"

#include <string>

#include "os.h"
#include "platform/log.h"

namespace zimbrel {

void fatalError(std::string_view title, std::string_view message, bool showBox) {
    std::string line = "error: ";
    line.append(title).append(": ").append(message);
    logLine(line);
    if (showBox) os::showMessageBox(title, message, os::MessageKind::Error);
}

void tellPlayer(std::string_view title, std::string_view message, bool showBox) {
    std::string line = "warning: ";
    line.append(title).append(": ").append(message);
    logLine(line);
    if (showBox) os::showMessageBox(title, message, os::MessageKind::Warning);
}

}  // namespace zimbrel
