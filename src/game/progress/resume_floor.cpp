#include "game/progress/resume_floor.h"

namespace zimbrel::game {

namespace {
constexpr int kHubFloor = 91;
}  // namespace

int saveResumeFloor(int floor) {
    if (floor < 100 || floor >= 499) return kHubFloor;
    // Side dungeons run 301..307, 311..317 and 321..327.
    if (floor >= 300 && floor < 400 && floor % 10 == 7) return kHubFloor;
    return floor + 1;
}

}  // namespace zimbrel::game
