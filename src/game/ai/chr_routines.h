// Scripted character routines of the post-event and approach reactions. For
// now they do nothing: the reactions that run them stay until another request
// replaces them; the routines come with the behaviour issue.
#pragma once

namespace zimbrel::game {

struct Chr;

void chrPickPostEventRoutine(Chr& chr);
void chrRunPostEventRoutine(Chr& chr);
void chrArmApproachRoutine(Chr& chr);
void chrRunApproachRoutine(Chr& chr);
void chrStartLeaveRoutine(Chr& chr);
void playerControlUnlock();

}  // namespace zimbrel::game
