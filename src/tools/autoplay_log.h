// The autoplay bot's observation log: at the start of every bot tick it
// watches the game and writes a line whenever something notable changes
// (scene, music, talk, event, floor, level, status, bag, death), a periodic
// position and memory line and, in story mode, the changes of the watched
// story flags; it queues screenshots of some moments and runs the floor-change
// bookkeeping.
#pragma once

#include <cstdint>
#include <optional>

#include "os.h"

namespace zimbrel::tools {

// The story flags watched in story mode, in bit order.
inline constexpr int32_t kWatchedFlagCount = 25;
extern const uint32_t kWatchedFlags[kWatchedFlagCount];

// One tick of watching.
void autoplayEventLog();
void autoplayMemoryLine();
// The process's memory and handle counts; false when they cannot be asked.
bool processMemoryCounts(uint64_t& workingSet, uint64_t& privateBytes, unsigned long& handles, unsigned long& gdi,
                         unsigned long& user);
// Tests stand in for the system's counts with their own figures (an empty result: the
// query failed); null restores the system's.
using ProcessCountersHook = std::optional<os::ProcessCounters> (*)();
void setProcessCountersHook(ProcessCountersHook hook);
// Writes the watched-flag line when a watched flag changed (the first time: the set ones).
void autoplayFlagDump();

}  // namespace zimbrel::tools
