#include "data/asset_paths.h"

#include <cstdio>

#include "file_status.h"
#include "path_text.h"

namespace zimbrel::data {
namespace {

namespace fs = std::filesystem;

// One part of a relative path: not empty, not "." or "..", no separator of
// another platform, no drive colon and no control byte.
bool safePart(std::string_view part) {
    if (part.empty() || part == "." || part == "..") return false;
    for (char ch : part) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || c == '\\' || c == ':') return false;
    }
    return true;
}

bool safeRelative(std::string_view relative) {
    if (relative.empty()) return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = relative.find('/', start);
        if (!safePart(relative.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start)))
            return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

}  // namespace

AssetRoot::AssetRoot(fs::path rootPath) : root(std::move(rootPath)) {}

std::optional<fs::path> AssetRoot::resolve(std::string_view relative) const {
    if (!safeRelative(relative)) return std::nullopt;
    const fs::path rel = pathFromUtf8(relative);
    if (!pack.empty() && safePart(pack) && pack.find('/') == std::string::npos) {
        fs::path candidate = root / "PACKS" / pathFromUtf8(pack) / rel;
        if (isRegularFile(candidate)) return candidate;
    }
    fs::path candidate = root / rel;
    if (isRegularFile(candidate)) return candidate;
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> AssetRoot::readFile(std::string_view relative, std::string* errorText) const {
    if (errorText) errorText->clear();
    const auto path = resolve(relative);
    if (!path) {
        // Something other than a file in its place (a folder) is named with what it is;
        // nothing there leaves the reason empty, which callers say as "missing".
        std::error_code ec;
        if (errorText && safeRelative(relative)) {
            const fs::path plain = root / pathFromUtf8(relative);
            if (fs::exists(plain, ec)) readWholeFile(plain, errorText);
        }
        return std::nullopt;
    }
    return readWholeFile(*path, errorText);
}

std::string assetFloorPack(int floor) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d", floor);
    return name;
}

}  // namespace zimbrel::data
