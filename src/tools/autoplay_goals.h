// How the autoplay bot moves on the hub floor 91 and, in story mode, which
// story goals it follows there and on floors 115, 120 and 128: characters to
// talk to, hit or hand an item to, and items to pick up.
#pragma once

#include <cstdint>

#include "game/chr/chr.h"

namespace zimbrel::tools {

enum HubGoal : int32_t {
    kHubPt10 = 0,
    kHubPt12 = 1,
    kHubHitC13B = 2,
    kHubPickIs00 = 3,
    kHubGiveIs00 = 4,
    kHubIdle = 5,
};

const char* autoplayHubGoalName(int32_t goal);
int32_t autoplayHubGoal();
// One tick on floor 91.
void autoplayHubPlay(game::Chr& player);
// One tick of the floor's story goal; false when none applies.
bool autoplayStoryGoal(game::Chr& player);
// Walks to the character and hands it the item through the item menu; false
// when the character is not on the floor or the bag has no such item.
bool autoplayGive(const char* tag, const char* itemCode);

}  // namespace zimbrel::tools
