// Talk batch and talk trace: play a list of talk entries one after another and
// log how each ended; log every change of the talk manager's state, of the
// gates that let talks run, and of the talk text window. The tools reach the
// talk system only through TalkToolsPort (tests fill it with a fake talk; runs
// with the game's, talkToolsInstallGame); while it is empty, a run that asks
// for a talk is told once that talk is not available.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zimbrel::game {
struct TextBox;
}

namespace zimbrel::tools {

// What the talk tools read of the talk manager and its world in one tick.
struct TalkView {
    int32_t state = 0;
    int32_t active = 0;
    int32_t entry = -1;
    std::string entryName;  // "" for an entry below 0
    int32_t triggerKind = -1;
    uint32_t speaker = 0;  // four characters, first in the low byte
    int32_t step = -1;
    int32_t silent = 0;
    int32_t voiceId = 0;
    int32_t voiceStatus = 0;
    int32_t nameIndex = -1;
    std::string name;  // the speaker's name label, "" for an index below 0
    int32_t layout = 0;
    // The gates.
    int32_t itemMenuOpen = 0;
    int32_t menuOpen = 0;
    int32_t paused = 0;
    int32_t messageOpen = 0;
    uint32_t floorFlags = 0;
    int32_t eventRunning = 0;
    int32_t eventMode = 0;
    int32_t delay = 0;
    int32_t enabled = 0;
    int32_t hasPlayer = 0;
    int32_t playerHp = -1;
    uint32_t runFlags = 0;
    float voiceVolume = 0.0f;
    int32_t speakerInView = 0;
};

// The talk system's side; every slot empty until the talk system fills it.
struct TalkToolsPort {
    // False without a talk world (nothing to trace).
    std::function<bool(TalkView&)> view;
    std::function<void(const std::string& name)> startByName;
    std::function<void()> end;
};
TalkToolsPort& talkToolsPort();
bool talkToolsAvailable();
// Fills the port from the game's talk manager and talk world.
void talkToolsInstallGame();

struct TalkBatchState {
    size_t next = 0;
    std::string current;
    int64_t startTick = -1;
    int64_t firstTick = -1;
    int64_t eventWaitStart = -1;
    int64_t nextAllowed = 0;
    bool done = false;
};

struct TalkTraceState {
    bool any = false;  // a first view was remembered
    TalkView last;
    std::string lastText;
    int32_t lastStyle = -1;
    int64_t lastGatesTick = -1;
};

TalkBatchState& talkBatchState();
TalkTraceState& talkTraceState();
void talkToolsReset();

// Once per tick: the next batch entry, or the end of the running one.
void talkBatchTick(const std::vector<std::string>& names);
// Once per tick while the talk trace is on and the game scene is active.
void talkTraceTick();

struct TalkTextMetrics {
    int32_t lines = 0;
    float widest = 0.0f;
    float reach = 0.0f;
};
// Measures a text box's text as the box draws it.
TalkTextMetrics talkTextMeasure(const game::TextBox& box);
// The text with every newline replaced by '|'.
std::string talkTextForLog(const std::string& text);

}  // namespace zimbrel::tools
