/*
 * Maps relative data paths to files under an assets folder, trying the selected pack before the
 * main tree. Each lookup first checks the path's text part by part, so a refused path never
 * reaches the file system. readFile builds on resolve and, when that finds nothing, asks
 * unresolvedReason to tell an absent file from one that something else stands in for.
 */
#include "data/asset_paths.h"

#include <cstdio>
#include <vector>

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

// Empty parts are refused, which rules out a leading, trailing or doubled slash: "/a", "a/" and
// "a//b" all fail.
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
    // A pack name must be a single folder; the slash is tested here because safePart does not
    // reject it. An unsuitable name is skipped and the main tree still serves.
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
        if (errorText) *errorText = unresolvedReason(relative);
        return std::nullopt;
    }
    return readWholeFile(*path, errorText);
}

// Looks in the same places and order as resolve, so keep the two in step. Empty is also the answer
// for a refused path and for one that resolves.
std::string AssetRoot::unresolvedReason(std::string_view relative) const {
    if (!safeRelative(relative) || resolve(relative)) return {};
    const fs::path rel = pathFromUtf8(relative);
    std::vector<fs::path> places;
    if (!pack.empty() && safePart(pack) && pack.find('/') == std::string::npos)
        places.push_back(root / "PACKS" / pathFromUtf8(pack) / rel);
    places.push_back(root / rel);
    for (const fs::path& place : places) {
        std::error_code ec;
        if (!fs::exists(place, ec)) continue;
        // Opening it says what it is (a folder) or why it cannot be looked at.
        std::string reason;
        RegularFile file;
        if (!file.open(place, &reason)) return reason;
    }
    return {};
}

std::string assetFileFault(std::string_view relative, std::string_view reason) {
    if (reason.empty()) return "missing " + std::string(relative);
    return std::string(relative) + ": " + std::string(reason);
}

std::string assetFloorPack(int floor) {
    // Wide enough for any 32-bit floor: 'F', up to 11 characters and the terminator take 13 bytes.
    char name[16];
    std::snprintf(name, sizeof name, "F%03d", floor);
    return name;
}

}  // namespace zimbrel::data
