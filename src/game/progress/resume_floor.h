// The next-floor rule: the floor reached by going on from a floor, which is
// also the floor a loaded game starts on. For now without the main dungeon's
// flag-dependent replacement rows: 91 below floor 100, after a side dungeon's
// last floor and from floor 499 on; otherwise the next floor.
#pragma once

namespace zimbrel::game {

int saveResumeFloor(int floor);

}  // namespace zimbrel::game
