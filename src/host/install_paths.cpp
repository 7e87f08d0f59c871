/*
 * Turns paths into text fit for messages, with control bytes escaped, and names the running
 * program.
 */
#include "host/install_paths.h"

#include "os.h"
#include "path_text.h"
#include "platform/log.h"

namespace zimbrel {

std::string pathText(const std::filesystem::path& p) { return escapeControlBytes(utf8Text(p)); }

std::string programName() {
    const std::filesystem::path self = os::executablePath();
    // The real file name comes first, so a renamed program is reported under its new name.
    if (!self.empty() && self.has_filename()) return pathText(self.filename());
#if defined(_WIN32)
    return "Zimbrel.exe";
#else
    return "zimbrel";
#endif
}

}  // namespace zimbrel
