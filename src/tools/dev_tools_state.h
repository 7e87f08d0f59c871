// The talk and trace tools' options and per-run state: talk placement, the
// periodic trace lines with the floor map, and the scripted pad, stick and
// walking input of shot runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/dev_tools.h"

namespace zimbrel::tools {

struct PressEveryRule {
    uint32_t mask = 0;
    int32_t first = 0;
    int32_t end = 0;
    int32_t period = 1;  // at least 1
};

struct StickRule {
    int32_t x = 128;
    int32_t y = 128;
    int32_t first = 0;
    int32_t end = 0;
};

struct GotoTarget {
    float x = 0.0f;
    float z = 0.0f;
    int32_t startTick = 0;
    int32_t startedTick = -1;
    bool reached = false;
    int32_t floor = -1;
};

struct DevToolsState {
    // A talk batch file longer than this is cut: it is a developer's list of talk entries.
    static constexpr size_t kMaxBatchNames = 10000;

    std::string talkCode;  // exactly four characters, or empty
    std::string talkName;
    bool shotOption = false;  // "--shot" was on the command line; the host says whether this is a shot run
    bool talkTrace = false;
    int32_t traceInterval = 0;
    std::vector<uint32_t> traceFlags;
    std::vector<PressEveryRule> presses;
    std::vector<StickRule> sticks;
    std::vector<GotoTarget> gotos;
    std::vector<std::string> batchNames;
    int32_t placementCounter = 0;
    bool placementDone = false;
    uint32_t lastTracedGeneration = 0;  // the floor load whose map was dumped last
    int32_t lastTracedFloor = -1;
    bool talkMissingSaid = false;
    bool shotRun = false;  // input is injected only in the main program's shot run
};

DevToolsState& devToolsState();
// Back to a fresh process's state, the boss tools' included (tests).
void devToolsReset();

// The parts of devToolsTick, each on its own.
void devInputTick(uint64_t t);  // shot runs: buttons, stick, walking; t = the tick counter + 1
void devMapDumpTick();
void devTraceTick();
void devTalkPlacementTick();

// The stick position that walks from d (target - player, ground plane, length > 0) with the
// camera's ground-plane forward (toward the eye) and right axes.
struct StickPosition {
    int32_t x = 128;
    int32_t y = 128;
};
StickPosition devWalkStick(float dx, float dz, float forwardX, float forwardZ, float rightX, float rightZ);

}  // namespace zimbrel::tools
