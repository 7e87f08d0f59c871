// Scripted character routines: short story routines a character runs from its
// reaction states. Entering reaction 8 picks a post-event routine by the event
// that ran last (fade and end the run, go to floor 91, hand over an item, the
// save prompt, the ending); reaction 9 arms the approach routine of "C19A" and
// "C19D", which ends the run one way when the player walks up to them and the
// other way when the gun shot hits them. Both lock player control.
#pragma once

#include <cstdint>

namespace zimbrel::game {

struct Chr;

// The routine word: the console routine each state stands for, kept as its id.
enum class ChrRoutine : int32_t {
    None = 0,
    Idle = 0x1D2220,
    EndOrFloor91 = 0x1D2280,
    GiveIs01 = 0x1D2360,
    GiveIs04 = 0x1D24C0,
    EndRun = 0x1D25E0,
    ToggleFlag88 = 0x1D2690,
    EndRunAfter11 = 0x1D2780,
    Ending = 0x1D2830,
    AfterFall = 0x1D2950,
    ApproachArmed = 0x1B3030,
    ApproachFired = 0x1B3100,
    Leaving = 0x1B3190,
};

// The post-event routine for the number of the event that ran last.
ChrRoutine chrPostEventRoutineFor(int32_t lastEvent);

void chrPickPostEventRoutine(Chr& chr);
void chrRunPostEventRoutine(Chr& chr);
void chrArmApproachRoutine(Chr& chr);
void chrRunApproachRoutine(Chr& chr);
void chrStartLeaveRoutine(Chr& chr);
void playerControlUnlock();
// Opaque black at once, then again over one frame.
void chrFadeToBlack();
// The character returns to no reaction unless one of priority runs.
void chrRequestIdle(Chr& chr);

}  // namespace zimbrel::game
