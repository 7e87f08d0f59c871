/*
 * Puts the session's scene objects in the scene manager's hands under eight-character ids, then
 * starts the run from one of those ids.
 */
#include "game/app/scene_table.h"
#include "game/shell/game_config.h"
#include "game/shell/scene_manager.h"

namespace zimbrel::game {

void sceneRegisterAll() {
    SceneTable& table = sceneTable();
    if (table.registered) return;
    table.registered = true;
    SceneManager& manager = SceneManager::instance();
    manager.add("BootMC..", &table.bootMc);
    manager.add("Credit..", &table.credit);
    manager.add("Title...", &table.title);
    manager.add("Adv.....", &table.adv);
    manager.add("Option..", &table.option);
    manager.add("EvMovie.", &table.evMovie);
    manager.add("NameEntr", &table.nameEntr);
    manager.add("GameLoad", &table.gameLoad);
    manager.add("Game....", &table.gamePlaceholder);
    manager.add("Ending..", &table.ending);
}

void sceneStartFirst(std::string_view id) {
    // The two padding dots count in this comparison: plain "BootMC" would be taken for another
    // scene and have the options applied here.
    if (id != "BootMC..") GameConfig::instance().apply();
    SceneManager::instance().start(sceneIdPack(id));
}

}  // namespace zimbrel::game
