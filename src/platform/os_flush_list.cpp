// The flush list over each platform's file and folder flushes.
#include <algorithm>
#include <iterator>

#include "os.h"

namespace zimbrel::os {

void FlushList::addFile(const std::filesystem::path& file) { files_.push_back(file); }

void FlushList::addFolder(const std::filesystem::path& folder) {
    folders_.insert(folder.empty() ? std::filesystem::path(".") : folder);
}

bool FlushList::flush(std::filesystem::path* failedPath, std::string* errorText) {
    std::vector<std::filesystem::path> files = std::move(files_);
    std::vector<std::filesystem::path> folders(folders_.begin(), folders_.end());
    files_.clear();
    folders_.clear();
    // A folder's own entry lies in its parent: the deeper folders go first.
    auto depth = [](const std::filesystem::path& p) { return std::distance(p.begin(), p.end()); };
    std::stable_sort(folders.begin(), folders.end(), [&](const auto& a, const auto& b) { return depth(a) > depth(b); });
    for (const std::filesystem::path& file : files) {
        if (syncFile(file, errorText)) continue;
        if (failedPath) *failedPath = file;
        return false;
    }
    for (const std::filesystem::path& folder : folders) {
        if (syncFolder(folder, errorText)) continue;
        if (failedPath) *failedPath = folder;
        return false;
    }
    return true;
}

}  // namespace zimbrel::os
