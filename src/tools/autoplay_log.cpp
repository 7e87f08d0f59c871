/*
 * Compares the game's present state with the copies held in AutoplayState, logs what differs and
 * stores the new value, so an unchanged state stays silent. autoplayEventLog runs the watchers in
 * a fixed order: scene, memory, music, talk and events are watched everywhere, while flags, floor
 * and player wait for an active game scene. It does more than observe, as a floor change runs the
 * bookkeeping in autoplayFloorChanged and a death can move the bot to another phase.
 */
#include "tools/autoplay_log.h"

#include <string>

#include "alchemy/igb_texture.h"
#include "audio/sound_manager.h"
#include "data/tlk.h"
#include "game/chr/chr.h"
#include "game/events/event_mode.h"
#include "game/floor/dungeon.h"
#include "game/items/inventory.h"
#include "game/shell/game_flags.h"
#include "game/shell/scene.h"
#include "game/shell/scene_manager.h"
#include "game/talk/talk_manager.h"
#include "game/world/game_runtime.h"
#include "game/world/game_scene.h"
#include "game/world/game_scene_services.h"
#include "os.h"
#include "tools/autoplay.h"
#include "tools/autoplay_nav.h"

namespace zimbrel::tools {

// The index of a flag here is its bit in flagBits, a 32-bit word, so the list can hold no more
// than 32 entries.
const uint32_t kWatchedFlags[kWatchedFlagCount] = {5,  15, 16, 17, 18, 22,  23,  24,  25,  28,  29,  30, 33,
                                                   34, 35, 36, 37, 88, 198, 201, 712, 713, 714, 957, 964};

namespace {

// Left out of the compared status mask, so a change of this bit alone writes no line.
constexpr uint32_t kAutoplayLogKeepHpBit = 0x10000;
constexpr int64_t kMemoryInterval = 5000;
// Ticks between a floor change and its screenshot: a change at tick 1000 is shot from tick 1045
// on.
constexpr int64_t kArrivalDelay = 45;

std::string tagOf(const game::ChrHandle& handle) {
    const game::Chr* chr = handle.get();
    return chr == nullptr ? "-" : autoplayTagText(chr->tag);
}

void watchScene() {
    AutoplayState& s = autoplayState();
    const std::string name = game::sceneIdText(game::SceneManager::instance().currentId).c_str();
    if (name == s.sceneName) return;
    autoplayLog("scene %s -> %s", s.sceneName.c_str(), name.c_str());
    s.sceneName = name;
    // rfind with position 0 tests only the beginning of the name, so any scene whose name starts
    // this way gets the shot.
    if (name.rfind("Title", 0) == 0) autoplayQueueShot("title");
    if (name.rfind("GameLoad", 0) == 0) autoplayQueueShot("gameload");
}

void watchTalk() {
    AutoplayState& s = autoplayState();
    const game::TalkManager& talk = game::talkManager();
    // No active talk counts as -1. The same entry spoken again after a gap is therefore logged
    // again, but a repeat without a gap is not.
    const int32_t index = talk.active != 0 ? talk.entry : -1;
    if (index == s.talk) return;
    // An index outside the voice table is not looked up or logged, though it is still stored below
    // as the current one.
    if (index >= 0 && index < static_cast<int32_t>(data::kTalkVoiceCount)) {
        const data::TalkVoiceEntry& row = data::talkVoiceTable()[index];
        autoplayLog("TALK %s (idx %d, speaker %s, category %d)", row.clip, index, row.speaker, talk.triggerKind);
    }
    s.talk = index;
}

void watchEvent(int64_t t) {
    AutoplayState& s = autoplayState();
    const bool running = game::eventIsRunning();
    if (running != s.eventRunning) {
        autoplayLog("event %s (floor %d, trigger %d)", running ? "start" : "end", s.floor,
                    game::eventState().lastStarted);
        s.eventRunning = running;
        if (running) autoplayQueueShot("event_start");
        // The start tick times the later shots, and -1 marks that no event runs.
        s.eventStartTick = running ? t : -1;
    }
    // An event begun at tick 1000 is shot at 1240 and 1900 if it still runs. The match is exact,
    // so a tick without a call here loses its shot.
    if (running && (t == s.eventStartTick + 240 || t == s.eventStartTick + 900)) autoplayQueueShot("event_mid");
}

void watchFloor() {
    AutoplayState& s = autoplayState();
    const int32_t floor = game::gameRuntime().currentFloor;
    if (floor == s.floor) return;
    const game::Chr* player = game::characterList().player;
    // Written before autoplayFloorChanged, so that the line shows the floor and phase being left.
    autoplayLog("FLOOR %d -> %d (phase %s, level %d)", s.floor, floor, autoplayPhaseName(s.phase),
                player != nullptr ? player->status.level : -1);
    autoplayFloorChanged(floor);
    const game::Dungeon* dungeon = game::currentDungeon();
    const game::Placement* exit = dungeon != nullptr ? autoplayExitPlacement(*dungeon) : nullptr;
    if (exit == nullptr) {
        autoplayLog("floor %d: no exit placement", floor);
        return;
    }
    autoplayLog("floor %d exit %s at (%.0f %.0f %.0f)", floor, autoplayTagText(exit->code).c_str(), exit->position[0],
                exit->position[1], exit->position[2]);
}

void watchPlayer(const game::Chr& player) {
    AutoplayState& s = autoplayState();
    const game::StatusBlock& status = player.status;
    if (status.level != s.level) {
        // A level of -1 means none was seen yet; the first one is stored without a line.
        if (s.level != -1) autoplayLog("LEVEL %d -> %d (hp max %d)", s.level, status.level, status.maxHp);
        s.level = status.level;
    }
    const uint32_t mask = status.statusBits & ~kAutoplayLogKeepHpBit;
    if (mask != s.statusMask) {
        autoplayLog("status mask 0x%x -> 0x%x", s.statusMask, mask);
        s.statusMask = mask;
    }
    const game::Inventory& bag = game::itemsInventory();
    // Only the count is compared, so equipping something or swapping one item for another writes
    // nothing.
    if (bag.count != s.bagCount) {
        std::string items;
        for (int32_t i = 0; i < bag.count; ++i) {
            const game::ItemInstance* item = bag.at(i);
            if (item == nullptr) continue;
            // An asterisk marks an equipped item.
            items += autoplayTagText(item->code) + (bag.equipSlotOf(i) != -1 ? "* " : " ");
        }
        autoplayLog("inventory: %s", items.c_str());
        autoplayLog("inventory %d -> %d%s", s.bagCount, bag.count,
                    bag.count >= game::Inventory::kCapacity ? " (FULL)" : "");
        s.bagCount = bag.count;
    }
}

// Counts each death once: deathSeen holds further lines back until hp is above zero again.
void watchDeath(const game::Chr& player) {
    AutoplayState& s = autoplayState();
    if (player.status.hp > 0) {
        s.deathSeen = false;
        return;
    }
    const uint32_t reaction = player.reaction.state;
    // Zero hp is not enough; the death counts from the tick on which the dying reaction shows.
    if (s.deathSeen || (reaction != game::ChrReaction::Dying && reaction != game::ChrReaction::DyingFade)) return;
    s.deathSeen = true;
    s.deaths += 1;
    autoplayLog("DEATH #%d on floor %d (level %d)", s.deaths, s.floor, player.status.level);
    autoplayQueueShot("death");
    // Only a death in kPhaseRun1 moves the bot on; in other phases it is just counted and logged.
    if (s.phase == kPhaseRun1) {
        s.phase = kPhaseDead;
        s.answer4 = 0;
        s.answer5 = 0;
    }
}

void positionLine(const game::Chr& player) {
    const AutoplayState& s = autoplayState();
    const game::StatusBlock& st = player.status;
    const alchemy::Vec3& p = player.frame.position;
    autoplayLog("pos (%.0f %.0f %.0f) hp %d/%d vt %d/%d lv %d foe %s item %s macro %d", p.x, p.y, p.z, st.hp, st.maxHp,
                st.vt, st.maxVt, st.level, tagOf(s.combatTarget).c_str(), tagOf(s.itemTarget).c_str(), s.macroState);
}

}  // namespace

void autoplayEventLog() {
    AutoplayState& s = autoplayState();
    const int64_t t = autoplayNow();
    watchScene();
    // A negative tick means no line was written yet, so the first call writes one at once.
    // autoplayMemoryLine stores the tick itself, and a call from elsewhere also restarts the
    // interval.
    if (s.lastMemoryTick < 0 || t - s.lastMemoryTick >= kMemoryInterval) autoplayMemoryLine();
    const int32_t music = game::soundManager().currentBgm();
    if (music != s.music) {
        autoplayLog("bgm entry %d -> %d", s.music, music);
        s.music = music;
    }
    watchTalk();
    watchEvent(t);
    // The watchers below read the floor and the player, which matter only while the game scene is
    // active.
    if (!game::gameSceneActive()) return;
    if (s.story) autoplayFlagDump();
    watchFloor();
    // The floor's one arrival shot, queued here only.
    if (s.arrivalShotDue && t >= s.floorChangeTick + kArrivalDelay) {
        // Cleared before queuing, so later ticks past the delay do not queue it again.
        s.arrivalShotDue = false;
        autoplayQueueShot("arrive");
    }
    const game::Chr* player = game::characterList().player;
    if (player == nullptr) return;
    watchPlayer(*player);
    watchDeath(*player);
    if (t % 300 == 0) positionLine(*player);
}

namespace {

ProcessCountersHook countersHook = nullptr;

}  // namespace

void setProcessCountersHook(ProcessCountersHook hook) { countersHook = hook; }

bool processMemoryCounts(uint64_t& workingSet, uint64_t& privateBytes, unsigned long& handles, unsigned long& gdi,
                         unsigned long& user) {
    // All results are zeroed first, so after a failed query autoplayMemoryLine, which ignores the
    // return value, prints zeros instead of stale figures.
    workingSet = privateBytes = 0;
    handles = gdi = user = 0;
    const std::optional<os::ProcessCounters> counters = countersHook ? countersHook() : os::processCounters();
    if (!counters) return false;
    workingSet = counters->residentBytes;
    privateBytes = counters->privateBytes;
    handles = counters->openHandles;
    gdi = counters->gdiObjects;
    user = counters->userObjects;
    return true;
}

void autoplayMemoryLine() {
    AutoplayState& s = autoplayState();
    s.lastMemoryTick = autoplayNow();
    uint64_t workingSet = 0, privateBytes = 0;
    unsigned long handles = 0, gdi = 0, user = 0;
    processMemoryCounts(workingSet, privateBytes, handles, gdi, user);
    int textures = 0, meshes = 0;
    alchemy::sceneLiveCounts(textures, meshes);
    // Bytes are divided by 1024 * 1024, so 524288000 is shown as 500.0MB.
    autoplayLog("mem ws=%.1fMB private=%.1fMB handles=%lu gdi=%lu user=%lu chrs=%zu inv=%d floor=%d gltex=%d glmesh=%d",
                static_cast<double>(workingSet) / 1048576.0, static_cast<double>(privateBytes) / 1048576.0, handles,
                gdi, user, game::characterList().live.size(), game::itemsInventory().count, s.floor, textures, meshes);
}

// Packs the watched flags into one word and lists the bits that differ from the last one. With 5
// and 16 set the first word is 0x5; if 5 is then cleared and 15 set, it becomes 0x6 and the line
// reads "-0x5 +0xf".
void autoplayFlagDump() {
    AutoplayState& s = autoplayState();
    const game::GameFlags& flags = game::GameFlags::instance();
    uint32_t word = 0;
    for (int32_t i = 0; i < kWatchedFlagCount; ++i)
        if (flags.test(kWatchedFlags[i])) word |= 1u << i;
    // The first call goes on even when no flag is set, so the log gets its initial line.
    if (s.flagsInitialised && word == s.flagBits) return;
    std::string list;
    for (int32_t i = 0; i < kWatchedFlagCount; ++i) {
        const bool set = (word >> i) & 1u;
        const bool changed = s.flagsInitialised ? set != (((s.flagBits >> i) & 1u) != 0) : set;
        if (!changed) continue;
        // Long enough for the blank, the sign, "0x", eight hex digits and the terminator, 13
        // characters in all.
        char item[16];
        std::snprintf(item, sizeof item, " %s0x%x", set ? "+" : "-", kWatchedFlags[i]);
        list += item;
    }
    autoplayLog("FLAGS%s%s (floor %d)", s.flagsInitialised ? "" : " initial:", list.c_str(), s.floor);
    s.flagBits = word;
    s.flagsInitialised = true;
}

}  // namespace zimbrel::tools
