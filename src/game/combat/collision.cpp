/*
 * Builds collision sets and keeps the active one in the game session as a plain pointer, so
 * deactivate a set before destroying it.
 */
#include "game/combat/collision.h"

#include "game/shell/game_session.h"

namespace zimbrel::game {

std::unique_ptr<CollisionSet> collisionBuildSet(const data::ClsFile& mesh) {
    return std::make_unique<CollisionSet>(mesh);
}

void collisionSetActive(CollisionSet* set) { gameSession().activeCollision = set; }
CollisionSet* collisionActiveSet() { return gameSession().activeCollision; }

bool collisionRayCast(const float*, const float*, float, float*) { return false; }

}  // namespace zimbrel::game
