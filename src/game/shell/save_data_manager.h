// The save file's request cycle. For now it holds its folder and has no
// requests to run; reading and writing the save file come with their issue.
#pragma once

#include <filesystem>

namespace zimbrel::game {

class SaveDataManager {
public:
    static SaveDataManager& instance();

    // Sets the folder to the application folder's "save" when none is set.
    void init();
    void setDirectory(const std::filesystem::path& path);
    // Runs the pending request, if any, to completion (none can be pending yet).
    void poll();

    const std::filesystem::path& directory() const { return directory_; }

private:
    std::filesystem::path directory_;
};

}  // namespace zimbrel::game
