/*
 * Connects the talk tools' port to the running game. The view slot copies the talk manager's
 * fields and the talk world's answers into a TalkView; the other two slots pass start and end on
 * to the talk manager. Manager and world are looked up again at each call, so filling the port
 * needs no world yet.
 */
#include <string>

#include "game/shell/text_language.h"
#include "game/talk/talk_manager.h"
#include "game/talk/talk_world.h"
#include "tools/talk_tools.h"

namespace zimbrel::tools {

namespace {

// The talk manager and the gates of its world as the talk tools trace them.
bool viewGameTalk(TalkView& v) {
    game::TalkWorld* world = game::talkWorld();
    // Without a world v is left as it was, so callers must go by the result.
    if (world == nullptr) return false;
    const game::TalkManager& m = game::talkManager();
    v.state = m.state;
    v.active = m.active;
    v.entry = m.entry;
    // A std::string must not be built from null, so a missing name becomes "".
    const char* entryName = m.entry >= 0 ? game::talkEntryName(m.entry) : nullptr;
    v.entryName = entryName != nullptr ? entryName : "";
    v.triggerKind = m.triggerKind;
    v.speaker = m.speaker;
    v.step = m.step;
    v.silent = m.silent;
    v.voiceId = m.voiceId;
    v.voiceStatus = world->voiceStatus();
    v.nameIndex = m.speakerNameIndex;
    // Name index 0 reads string 365, index 3 string 368.
    const char* name = m.speakerNameIndex >= 0 ? game::stringsGet(365 + m.speakerNameIndex) : nullptr;
    v.name = name != nullptr ? name : "";
    v.layout = m.layout;
    v.itemMenuOpen = world->isItemMenuOpen() ? 1 : 0;
    v.menuOpen = world->isMenuOpen() ? 1 : 0;
    v.paused = world->isPaused() ? 1 : 0;
    v.messageOpen = world->isSystemMessageOpen() ? 1 : 0;
    v.floorFlags = world->floorFlags();
    v.eventRunning = world->isEventRunning() ? 1 : 0;
    v.eventMode = world->isEventMode();
    v.delay = m.delayCountdown;
    v.enabled = m.triggersEnabled;
    const game::Chr* player = world->player();
    v.hasPlayer = player != nullptr ? 1 : 0;
    // -1 keeps "no player" apart from a player at 0.
    v.playerHp = player != nullptr ? world->hp(player) : -1;
    v.runFlags = world->runFlags();
    v.voiceVolume = m.voiceVolume;
    v.speakerInView = m.speakerInView;
    return true;
}

}  // namespace

void talkToolsInstallGame() {
    talkToolsPort() = TalkToolsPort{
        &viewGameTalk,
        [](const std::string& name) { game::talkManager().startByName(name.c_str()); },
        [] { game::talkManager().end(); },
    };
}

}  // namespace zimbrel::tools
