// The character pass as the world task runs it, for the tests of a character
// world (ChrWorld): one logic tick advances the animation clock, purges the
// list, ticks every live character with its previous position kept, then poses
// them all.
#pragma once

#include "alchemy/anim_clock.h"
#include "game/chr/chr.h"
#include "game/chr/chr_model.h"
#include "game/world/chr_tick.h"

namespace zimbrel::test {

inline void chrPassTick() {
    alchemy::animClockAdvance(alchemy::kAnimClockTickNs);
    game::CharacterList& list = game::characterList();
    list.purge();
    for (size_t i = 0; i < list.live.size(); ++i) {
        game::Chr* c = list.live[i];
        if (c->removed()) continue;
        c->previousPosition = c->frame.position;
        game::chrTick(c);
    }
    for (size_t i = 0; i < list.live.size(); ++i) game::chrUpdatePose(*list.live[i]);
}

inline void chrPassTicks(int n) {
    for (int i = 0; i < n; ++i) chrPassTick();
}

}  // namespace zimbrel::test
