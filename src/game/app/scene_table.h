// The scene objects behind the ten registered scene ids, one of each, and
// their registration with the scene manager.
#pragma once

#include <string_view>

#include "game/app/front_end_scenes.h"
#include "game/app/menu_scenes.h"
#include "game/app/title_scene.h"

namespace zimbrel::game {

struct SceneTable {
    BootMcScene bootMc;
    CreditScene credit;
    TitleScene title;
    AdvScene adv;
    OptionScene option;
    EvMovieScene evMovie;
    NameEntrScene nameEntr;
    GameLoadScene gameLoad;
    NotTranslatedScene gamePlaceholder{"Game"};
    EndingScene ending;
    bool registered = false;
};

// Registers the ten scene ids with the session's scene objects (first call of
// a session only).
void sceneRegisterAll();

SceneTable& sceneTable();

// Starts the run's first scene. The boot scene applies the game options as it
// leaves (after reading them from the save); a scene started in its place gets
// them first (their defaults, as no save was read), so its sound is heard.
void sceneStartFirst(std::string_view id);

}  // namespace zimbrel::game
