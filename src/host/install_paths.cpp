#include "host/install_paths.h"

#include "log.h"
#include "path_text.h"

namespace zimbrel {

std::string pathText(const std::filesystem::path& p) { return escapeControlBytes(utf8Text(p)); }

}  // namespace zimbrel
