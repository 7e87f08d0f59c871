// Extra animation sets that scripts and the equipment give a character. For
// now loading and releasing do nothing: the set files and their clips come with
// the events issue.
#pragma once

#include <cstdint>

namespace zimbrel::game {

struct Chr;

// Loads the set named by the first four letters into slot 0..3 and adds its clips to the character.
void eventLoadActorSet(Chr& chr, int32_t slot, const char* letters);
void eventReleaseActorSet(Chr& chr, int32_t slot);

}  // namespace zimbrel::game
