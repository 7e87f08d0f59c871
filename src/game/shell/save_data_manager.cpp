#include "game/shell/save_data_manager.h"

#include "game/shell/game_session.h"

#include "base_folders.h"

namespace zimbrel::game {

SaveDataManager& SaveDataManager::instance() { return gameSession().saveData; }

void SaveDataManager::init() {
    if (directory_.empty()) directory_ = exeDir() / "save";
}

void SaveDataManager::setDirectory(const std::filesystem::path& path) { directory_ = path; }

void SaveDataManager::poll() {}

}  // namespace zimbrel::game
