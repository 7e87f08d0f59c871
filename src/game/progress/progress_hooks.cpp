/*
 * Writes a log line that names a progress hook not installed.
 */
#include "game/progress/progress_hooks.h"

#include <string>

#include "platform/log.h"

namespace zimbrel::game {

void progressHookMissing(std::string_view name) { logLine(std::string("progress: hook not installed: ").append(name)); }

}  // namespace zimbrel::game
