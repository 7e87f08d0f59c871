#include "tools/dev_tools.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string_view>
#include <utility>

#include "game/ai/ai_seq.h"
#include "game/chr/chr.h"
#include "game/chr/chr_draw.h"
#include "game/shell/frame_state.h"
#include "game/world/dungeon.h"
#include "game/world/game_scene_services.h"
#include "log.h"
#include "tools/autoplay.h"
#include "tools/boss_dev.h"
#include "tools/dev_tools_state.h"
#include "tools/talk_tools.h"
#include "tools/tool_pad.h"

namespace zimbrel::tools {

namespace {

void readTalkBatch(DevToolsState& s, const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        logLine("talk batch: cannot read " + escapeControlBytes(path));
        return;
    }
    std::string line;
    while (std::getline(in, line) && s.batchNames.size() < DevToolsState::kMaxBatchNames) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) s.batchNames.push_back(line);
    }
    s.talkTrace = true;
}

// One position of the command line against every option; `v` are the arguments after it, `left` how many.
void parseOption(DevToolsState& s, std::string_view arg, char** v, int left) {
    if (arg == "--talk" && std::strlen(v[0]) == 4) s.talkCode = v[0];
    if (arg == "--talk-name") s.talkName = v[0];
    if (arg == "--talk-batch") readTalkBatch(s, v[0]);
    if (arg == "--trace-pos") s.traceInterval = optionDecimal(v[0]);
    if (arg == "--trace-flag") s.traceFlags.push_back(static_cast<uint32_t>(std::strtoul(v[0], nullptr, 0)));
    if (arg == "--shot") s.shotOption = true;
    if (arg == "--talk-trace") s.talkTrace = true;
    if (arg == "--press-every" && left >= 4) {
        const int32_t period = optionDecimal(v[3]);
        s.presses.push_back({static_cast<uint32_t>(std::strtoul(v[0], nullptr, 0)), optionDecimal(v[1]),
                             optionDecimal(v[2]), period < 1 ? 1 : period});
    }
    if (arg == "--goto" && left >= 3) {
        s.gotos.push_back({static_cast<float>(std::strtod(v[0], nullptr)),
                           static_cast<float>(std::strtod(v[1], nullptr)), optionDecimal(v[2])});
    }
    if (arg == "--stick-more" && left >= 4)
        s.sticks.push_back({optionDecimal(v[0]), optionDecimal(v[1]), optionDecimal(v[2]), optionDecimal(v[3])});
}

// Until the talk system fills the tools' port, the talk options are read and
// a run that asks for a talk says once that it gets none.
void talkNotAvailable(DevToolsState& s, const std::string& what) {
    if (s.talkMissingSaid) return;
    s.talkMissingSaid = true;
    logLine("talk dev: talk is not available (" + escapeControlBytes(what) + ")");
}

void startTalk(DevToolsState& s, const std::string& name) {
    if (talkToolsAvailable()) {
        talkToolsPort().startByName(name);
    } else {
        talkNotAvailable(s, "--talk-name " + name);
    }
}

constexpr int32_t kPlacementTicks = 30;
constexpr float kPlacementDistance = 150.0f;

}  // namespace

void devTalkPlacementTick() {
    DevToolsState& s = devToolsState();
    if (s.placementDone || !game::gameSceneActive() || game::currentDungeon() == nullptr) return;
    if (s.talkCode.empty()) {
        if (s.talkName.empty() || ++s.placementCounter < kPlacementTicks) return;
        s.placementDone = true;
        logLine("talk dev: playing " + escapeControlBytes(s.talkName));
        startTalk(s, s.talkName);
        return;
    }
    game::Chr* player = game::characterList().player;
    if (player == nullptr || ++s.placementCounter < kPlacementTicks) return;
    game::Chr* npc = nullptr;
    for (game::Chr* c : game::characterList().live) {
        if (npc == nullptr && !c->removed() && c->kind == game::Chr::Npc && game::chrTagText(*c) == s.talkCode) npc = c;
    }
    if (npc == nullptr) {
        if (s.placementCounter == kPlacementTicks)
            logLine("talk dev: no NPC " + escapeControlBytes(s.talkCode) + " on this floor");
        return;
    }
    s.placementDone = true;
    placePlayerBefore(*player, *npc, kPlacementDistance, true);
    logLine("talk dev: player placed in front of " + escapeControlBytes(s.talkCode));
    if (!s.talkName.empty()) startTalk(s, s.talkName);
}

DevToolsState& devToolsState() {
    static DevToolsState state;
    return state;
}

void devToolsReset() {
    devToolsState() = DevToolsState{};
    toolPadHooks() = ToolPadHooks{};
    bossDevReset();
    talkToolsReset();
}

void devToolsParseArgs(int argc, char** argv) {
    DevToolsState& s = devToolsState();
    // An option in the last position has no argument after it and is not seen.
    for (int k = 1; k <= argc - 2; ++k) {
        if (argv[k] == nullptr) continue;
        parseOption(s, argv[k], argv + k + 1, argc - 1 - k);
    }
    bossDevSetArgs(argc, argv);
    autoplayParseArgs(argc, argv);
}

void devToolsInstall(const DevToolsHost& host) {
    devToolsState().shotRun = host.shotRun;
    toolPadHooks() = {host.forceButtons, host.forceStick};
    talkToolsInstallGame();
    game::FrameState& frame = game::FrameState::instance();
    std::function<void(bool)> previous = std::move(frame.frameHook);
    frame.frameHook = [previous = std::move(previous)](bool paused) {
        if (previous) previous(paused);
        devToolsTick();
    };
    game::aiState().tickEndHook = &bossDevTick;
}

void devToolsTick() {
    DevToolsState& s = devToolsState();
    if (s.shotRun) {
        autoplayTick();
        devInputTick(game::FrameState::instance().tickCounter + 1);
    }
    devMapDumpTick();
    devTraceTick();
    const bool sceneActive = game::gameSceneActive();
    if (talkToolsAvailable()) {
        if (s.talkTrace && sceneActive) talkTraceTick();
        talkBatchTick(s.batchNames);
    } else if (sceneActive && (s.talkTrace || !s.batchNames.empty())) {
        talkNotAvailable(s, s.talkTrace ? "talk trace" : "talk batch");
    }
    devTalkPlacementTick();
}

}  // namespace zimbrel::tools
