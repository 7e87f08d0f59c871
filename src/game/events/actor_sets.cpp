/*
 * Loading and releasing a set are empty bodies here, so a call leaves the character as it was.
 */
#include "game/events/actor_sets.h"

namespace zimbrel::game {

void eventLoadActorSet(Chr&, int32_t, const char*) {}
void eventReleaseActorSet(Chr&, int32_t) {}

}  // namespace zimbrel::game
