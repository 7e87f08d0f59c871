// The start value of the game's random number generator: the local time as
// BCD bytes (seconds, minutes, hour, day of the month, from the top byte
// down), or the --seed option's low 32 bits when it is 0 or more.
#pragma once

#include <cstdint>
#include <ctime>

namespace zimbrel {

uint32_t seedFromLocalTime(const std::tm& time);
uint32_t startSeed(const std::tm& localTime, int64_t seedOption);

}  // namespace zimbrel
