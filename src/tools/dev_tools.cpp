/*
 * Turns the test tools' command-line options into one shared DevToolsState and steps the tools on
 * the game's ticks. devToolsParseArgs fills the state through the option table, devToolsInstall
 * hooks devToolsTick into the frame and bossDevTick into the AI, and the tick then reads that
 * state and runs the input, trace, talk and placement parts in a fixed order. A reset also clears
 * shotRun, so scripted input stays off until devToolsInstall copies the host's value again.
 */
#include "tools/dev_tools.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>

#include "file_status.h"
#include "game/ai/ai_seq.h"
#include "game/chr/chr.h"
#include "game/chr/chr_tag.h"
#include "game/floor/dungeon.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_flags.h"
#include "game/world/game_scene_services.h"
#include "option_values.h"
#include "pad_state.h"
#include "platform/log.h"
#include "tools/autoplay.h"
#include "tools/boss_dev.h"
#include "tools/dev_tools_state.h"
#include "tools/talk_tools.h"
#include "tools/tool_pad.h"

namespace zimbrel::tools {

namespace {

// A talk batch is a developer's list of talk entry names: a few kilobytes.
constexpr std::uint64_t kMaxBatchBytes = 1u << 20;
constexpr uint32_t kLastFlag = game::GameFlags::kFlagCount - 1;

// Appends to batchNames, so a second file adds to the first and kMaxBatchNames limits the total. A
// refused file leaves the state untouched, talkTrace included.
void readTalkBatch(DevToolsState& s, OptionReader& r, const char* path) {
    const std::optional<std::filesystem::path> file = r.inputFile("--talk-batch", path);
    if (!file) return;
    std::string reason;
    bool truncated = false;
    const std::optional<std::string> text = readRegularFile(*file, kMaxBatchBytes, &truncated, &reason);
    // A file over the limit is refused whole instead of being used in part. Here text tells the
    // two failures apart: present means too long, absent means the read failed and reason says
    // why.
    if (!text || truncated) {
        r.refuse("--talk-batch", path, text ? "is longer than a talk batch can be" : "cannot be read: " + reason);
        return;
    }
    std::istringstream in(*text);
    std::string line;
    // Lines past the name limit are dropped without a message. A line of only spaces is trimmed to
    // nothing and skipped, and "ABC \r" gives "ABC"; leading spaces stay part of the name.
    while (std::getline(in, line) && s.batchNames.size() < DevToolsState::kMaxBatchNames) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) s.batchNames.push_back(line);
    }
    s.talkTrace = true;
}

using DevToolsValues = char* const*;

// One row of the command-line table. apply gets a pointer to the option's first value and may read
// only as many as values says, because the parser checks that many and no more.
struct ToolOption {
    std::string_view name;
    int values;
    std::string_view usage;  // the values' names, for the message when they are missing
    void (*apply)(DevToolsState&, OptionReader&, DevToolsValues);
};

// A repeated --talk, --talk-name or --trace-pos overwrites the earlier value, while the flag,
// press, goto and stick options add an entry per use. A value the reader refuses leaves the state
// as it was.
constexpr std::array kOptions = {
    ToolOption{"--talk", 1, "CODE",
               [](DevToolsState& s, OptionReader& r, DevToolsValues v) {
                   if (const auto code = r.code("--talk", v[0], 4)) s.talkCode = *code;
               }},
    ToolOption{"--talk-name", 1, "NAME",
               [](DevToolsState& s, OptionReader& r, DevToolsValues v) {
                   if (const auto name = r.name("--talk-name", v[0])) s.talkName = *name;
               }},
    ToolOption{"--talk-batch", 1, "FILE",
               [](DevToolsState& s, OptionReader& r, DevToolsValues v) { readTalkBatch(s, r, v[0]); }},
    ToolOption{"--trace-pos", 1, "N",
               [](DevToolsState& s, OptionReader& r, DevToolsValues v) {
                   if (const auto n = r.tick("--trace-pos", v[0])) s.traceInterval = *n;
               }},
    ToolOption{"--trace-flag", 1, "F",
               [](DevToolsState& s, OptionReader& r, DevToolsValues v) {
                   if (const auto flag = r.bits("--trace-flag", v[0], kLastFlag)) s.traceFlags.push_back(*flag);
               }},
    ToolOption{"--shot", 0, "", [](DevToolsState& s, OptionReader&, DevToolsValues) { s.shotOption = true; }},
    ToolOption{"--talk-trace", 0, "", [](DevToolsState& s, OptionReader&, DevToolsValues) { s.talkTrace = true; }},
    ToolOption{"--press-every", 4, "MASK FIRST END PERIOD",
               [](DevToolsState& s, OptionReader& r, DevToolsValues v) {
                   const auto mask = r.bits("--press-every", v[0]);
                   const auto first = r.tick("--press-every", v[1]);
                   const auto end = r.tick("--press-every", v[2]);
                   const auto period = r.integer("--press-every", v[3]);
                   // The four values are read before this test, so one bad value does not keep the
                   // others from being checked. A period of 0 or less becomes 1, which keeps the
                   // PressEveryRule minimum.
                   if (mask && first && end && period) s.presses.push_back({*mask, *first, *end, std::max(*period, 1)});
               }},
    ToolOption{"--goto", 3, "X Z TICK",
               [](DevToolsState& s, OptionReader& r, DevToolsValues v) {
                   const auto x = r.number("--goto", v[0]);
                   const auto z = r.number("--goto", v[1]);
                   const auto tick = r.tick("--goto", v[2]);
                   // Only the position and start tick are given; startedTick and floor keep -1 and
                   // reached keeps false, the marks of a target not yet begun.
                   if (x && z && tick) s.gotos.push_back({*x, *z, *tick});
               }},
    ToolOption{"--stick-more", 4, "X Y FIRST END",
               [](DevToolsState& s, OptionReader& r, DevToolsValues v) {
                   const auto x = r.integer("--stick-more", v[0], 0, kStickMax);
                   const auto y = r.integer("--stick-more", v[1], 0, kStickMax);
                   const auto first = r.tick("--stick-more", v[2]);
                   const auto end = r.tick("--stick-more", v[3]);
                   if (x && y && first && end) s.sticks.push_back({*x, *y, *first, *end});
               }},
};

// Until the talk system fills the tools' port, the talk options are read and
// a run that asks for a talk says once that it gets none.
void talkNotAvailable(DevToolsState& s, const std::string& what) {
    // devToolsTick can come here on tick after tick, so this latch keeps the log to one line. The
    // first caller's reason is the one that is logged.
    if (s.talkMissingSaid) return;
    s.talkMissingSaid = true;
    logLine("talk dev: talk is not available (" + what + ")");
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

// Acts at most once per run, guarded by placementDone. With no talk code it just plays talkName
// after the wait; with a code it first moves the player in front of that NPC. The counter pauses,
// without going back to zero, while no scene or floor is active.
void devTalkPlacementTick() {
    DevToolsState& s = devToolsState();
    if (s.placementDone || !game::gameSceneActive() || game::currentDungeon() == nullptr) return;
    if (s.talkCode.empty()) {
        // The counter moves only when a name is set, and the 30th counted tick is the one that
        // gets through.
        if (s.talkName.empty() || ++s.placementCounter < kPlacementTicks) return;
        s.placementDone = true;
        logLine("talk dev: playing " + s.talkName);
        startTalk(s, s.talkName);
        return;
    }
    game::Chr* player = game::characterList().player;
    if (player == nullptr || ++s.placementCounter < kPlacementTicks) return;
    game::Chr* npc = nullptr;
    for (game::Chr* c : game::characterList().live) {
        // The first match in list order is kept, so a second NPC with the same tag is ignored.
        if (npc == nullptr && !c->removed() && c->kind == game::Chr::Npc && game::chrTagText(*c) == s.talkCode) npc = c;
    }
    if (npc == nullptr) {
        // The equality logs the miss once, on tick 30. placementDone stays false, so the search
        // goes on and an NPC that appears later is still found.
        if (s.placementCounter == kPlacementTicks) logLine("talk dev: no NPC " + s.talkCode + " on this floor");
        return;
    }
    s.placementDone = true;
    placePlayerBefore(*player, *npc, kPlacementDistance, true);
    logLine("talk dev: player placed in front of " + s.talkCode);
    if (!s.talkName.empty()) startTalk(s, s.talkName);
}

DevToolsState& devToolsState() {
    static DevToolsState state;
    return state;
}

// The talk port is left as it is: talkToolsReset clears only the batch and trace states.
void devToolsReset() {
    devToolsState() = DevToolsState{};
    toolPadHooks() = ToolPadHooks{};
    bossDevReset();
    talkToolsReset();
}

std::vector<std::string> devToolsParseArgs(int argc, char** argv) {
    DevToolsState& s = devToolsState();
    OptionReader reader;
    for (int k = 1; k < argc; ++k) {
        if (argv[k] == nullptr) continue;
        const std::string_view arg = argv[k];
        for (const ToolOption& option : kOptions) {
            if (arg != option.name) continue;
            // The index of the last value must stay below argc. For "--goto 1 2" as the whole
            // command line, argc is 4 and k is 1, so 1 + 3 < 4 fails and the missing values are
            // reported.
            if (k + option.values < argc) {
                option.apply(s, reader, argv + k + 1);
            } else {
                reader.missing(option.name, option.usage);
            }
        }
    }
    // These parsers read the same arguments with the same reader, so all refusals come back in one
    // list. An argument unknown to the table above is passed over there without a message.
    bossDevParseArgs(argc, argv, reader);
    autoplayParseArgs(argc, argv, reader);
    return reader.messages();
}

std::vector<std::string> devToolsMakeFolders() {
    OptionReader reader;
    autoplayMakeShotFolder(reader);
    return reader.messages();
}

void devToolsLogStart() { autoplayLogStart(); }

void devToolsInstall(const DevToolsHost& host) {
    devToolsState().shotRun = host.shotRun;
    toolPadHooks() = {host.forceButtons, host.forceStick};
    talkToolsInstallGame();
    game::FrameState& frame = game::FrameState::instance();
    frame.frameHook = [](bool) { devToolsTick(); };
    game::aiState().tickEndHook = &bossDevTick;
}

void devToolsTick() {
    DevToolsState& s = devToolsState();
    if (s.shotRun) {
        autoplayTick();
        devInputTick(game::FrameState::instance().tickCounter + 1);
    }
    // The map goes before the trace lines, so a new floor's map is in the log ahead of the first
    // position on it.
    devMapDumpTick();
    devTraceTick();
    const bool sceneActive = game::gameSceneActive();
    if (talkToolsAvailable()) {
        // Tracing before the batch step shows the talk as it stood before the batch ends it or
        // starts the next one. The batch checks the scene itself, so it is called without that
        // test.
        if (s.talkTrace && sceneActive) talkTraceTick();
        talkBatchTick(s.batchNames);
    } else if (sceneActive && (s.talkTrace || !s.batchNames.empty())) {
        talkNotAvailable(s, s.talkTrace ? "talk trace" : "talk batch");
    }
    devTalkPlacementTick();
}

}  // namespace zimbrel::tools
