/*
 * Keeps the first fatal data failure in one process-wide slot, logs every one reported, and makes
 * the scene manager quit.
 */
#include "game/shell/data_failure.h"

#include "game/shell/scene_manager.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

std::optional<GameDataFailure>& failure() {
    static std::optional<GameDataFailure> first;
    return first;
}

}  // namespace

void gameDataFailed(std::string_view what, std::string_view reason) {
    // Written only while empty: a second failure is logged and stops the scenes again, but the
    // stored text stays.
    if (!failure()) failure() = GameDataFailure{std::string(what), std::string(reason)};
    logLine("game: cannot go on without " + std::string(what) + ": " + std::string(reason));
    SceneManager& scenes = SceneManager::instance();
    scenes.flags |= SceneManager::kFlagQuit;
    scenes.stopped = 1;
}

const std::optional<GameDataFailure>& gameDataFailure() { return failure(); }

void gameDataFailureReset() { failure().reset(); }

}  // namespace zimbrel::game
