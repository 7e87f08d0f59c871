#include "file_status.h"

#include <system_error>

namespace zimbrel {

bool isRegularFile(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace zimbrel
