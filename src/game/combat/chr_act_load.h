// Loading a character's ACT file and binding its action runner.
#pragma once

namespace zimbrel::game {

struct Chr;

// True when the ACT file is loaded (also when it was loaded before).
bool chrLoadAct(Chr& chr);

}  // namespace zimbrel::game
