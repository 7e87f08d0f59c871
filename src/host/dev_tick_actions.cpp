/*
 * Applies the command-line overrides to the running game after a logic tick and prints the trace
 * lines. devActionsAfterTick does nothing until the game scene is active; then the overrides run
 * before the traces, so a trace shows the values they left. MainOptions doubles as the state: an
 * override that has fired is cleared there, while the save moves through saveStep over several
 * ticks. saveAtKept reads that step after the loop to tell whether the save was written.
 */
#include "host/dev_tick_actions.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/chr/chr.h"
#include "game/chr/chr_tag.h"
#include "game/events/event_mode.h"
#include "game/hud/game_ui.h"
#include "game/items/item_bag.h"
#include "game/progress/run_progress.h"
#include "game/progress/run_state.h"
#include "game/shell/frame_state.h"
#include "game/shell/save_data_manager.h"
#include "game/world/game_scene.h"
#include "host/dev_restore_state.h"
#include "os.h"
#include "platform/log.h"

namespace zimbrel {

namespace {

bool sceneActive() {
    const CursorServices& services = cursorServices();
    // A service that is not set counts as an inactive scene.
    return services.gameSceneActive != nullptr && services.gameSceneActive();
}

// A tick-bound override fires only at its tick; it is used up then.
bool dueAt(int32_t& tick, int64_t n) {
    // A negative tick means unset or used up. The match is exact, so a tick that passes while the
    // scene is inactive is not made up for later, unlike the one of --save-at.
    if (tick < 0 || tick != n) return false;
    tick = -1;
    return true;
}

// The outcome of the slot's write, once the save data manager has finished it.
SaveAtStep saveOutcome(const game::SaveDataManager& saves) {
    // The result counts only once nothing is pending; until then the step stays at Saving.
    if (saves.pending != 0) return SaveAtStep::Saving;
    return saves.result == game::SaveDataManager::kDone ? SaveAtStep::Saved : SaveAtStep::Failed;
}

// As the file page saves: the file is read first, so that the save keeps the other
// slots, and the save is asked for once the read is done; from there it takes the
// game's own path to the disk.
// A tick that passed before the game scene ran saves at the scene's first tick.
void saveAt(MainOptions& o, int64_t n) {
    game::SaveDataManager& saves = game::SaveDataManager::instance();
    // Each call takes at most one step, so reading, asking for the save and learning its outcome
    // need at least three ticks. Saved and Failed are final and fall to the default, as does None.
    switch (o.saveStep) {
        case SaveAtStep::Waiting:
            // Asked for tick 100 with the scene first active at tick 140, the read starts at 140.
            if (n < o.saveTick) break;
            logLine("--save-at: tick " + std::to_string(n) + " (asked for " + std::to_string(o.saveTick) +
                    "): reading the save file");
            o.saveTick = -1;
            saves.requestRead();
            o.saveStep = SaveAtStep::Reading;
            break;
        case SaveAtStep::Reading:
            if (saves.pending != 0) break;
            logLine("--save-at: saving slot " + std::to_string(o.saveSlot));
            saves.requestSaveSlot(o.saveSlot);
            o.saveStep = SaveAtStep::Saving;
            break;
        case SaveAtStep::Saving: o.saveStep = saveOutcome(saves); break;
        default: break;
    }
}

void stateOverrides(MainOptions& o, int64_t n) {
    // The event waits for a running one to end; clearing the number makes it start only once.
    if (o.eventNumber >= 0 && !game::eventIsRunning()) {
        game::eventStart(o.eventNumber);
        o.eventNumber = -1;
    }
    if (!o.gives.empty()) {
        for (uint32_t code : o.gives)
            if (!game::itemsGive(code, o.giveIdentified)) logLine("--give: item refused");
        // Each code is tried once; a refused item is logged and not offered again next tick.
        o.gives.clear();
    }
    // Dropping the path ends the calls; until the step returns true it is asked again every tick.
    if (o.restoreStatePath && restoreStateStep(*o.restoreStatePath)) o.restoreStatePath.reset();
    if (dueAt(o.runEndTick, n)) game::progressOnPlayerDeath(game::runState());
    if (o.hpMax > 0) {
        // Stays set until there is a living player. It comes before keepHp, which then fills up to
        // the new maximum.
        if (game::Chr* player = devLivingPlayer()) {
            player->status.maxHp = player->status.hp = o.hpMax;
            game::statusHudSetHp(o.hpMax);
            o.hpMax = -1;
        }
    }
    if (o.keepHp) {
        // Runs every tick and is never used up. It cannot revive: with HP at 0, devLivingPlayer
        // gives null.
        if (game::Chr* player = devLivingPlayer()) {
            player->status.hp = player->status.maxHp;
            player->status.statusBits |= game::StatusBlock::kInvulnerable;
        }
    }
    game::Chr* player = game::characterList().player;
    // dueAt comes first in these three conditions, so the tick is used up even when there is no
    // player to act on.
    if (dueAt(o.warpTick, n) && player != nullptr) player->frame.position = {o.warpX, o.warpY, o.warpZ};
    // After keepHp, which would otherwise fill the HP again within the same tick.
    if (dueAt(o.killTick, n) && player != nullptr) player->status.hp = 0;
    if (dueAt(o.statusTick, n) && player != nullptr) player->status.inflictStatus(o.statusMask);
    saveAt(o, n);
}

const char* actionName(const game::Chr& chr) {
    const char* name = chr.runner.currentName();
    return name != nullptr ? name : "-";
}

// Trace lines go to standard output through the system's handle, as all console text.
[[gnu::format(printf, 1, 2)]] void writeTraceLine(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text would have had: a text of 600 characters leaves
    // 511 in the buffer, and so 511 are written. A negative result, a format error, writes
    // nothing.
    if (length > 0) os::writeStandardOutput(line, std::min(static_cast<std::size_t>(length), sizeof line - 1));
}

void tracePlayer(int64_t n) {
    const game::Chr* player = game::characterList().player;
    if (player == nullptr) return;
    const alchemy::ActorAnim& anim = player->model.anim;
    writeTraceLine("trace t%" PRId64 " state %d act %s hp %d anim %d (M069 %d M005 %d) states %d\n", n,
                   static_cast<int>(player->reaction.state), actionName(*player), player->status.hp, anim.currentClip,
                   anim.findClip("M069"), anim.findClip("M005"), anim.blender.trackCount());
    const alchemy::Vec3& p = player->frame.position;
    writeTraceLine("trace pos %.1f %.1f %.1f\n", p.x, p.y, p.z);
}

void traceCharacters(int64_t n) {
    // One set of lines every 30 ticks keeps the output readable.
    if (n % 30 != 0) return;
    for (const game::Chr* chr : game::characterList().live) {
        // Relies on the order of the kinds: those numbered after Enemy are left out.
        if (chr->kind > game::Chr::Enemy) continue;
        const alchemy::Vec3& p = chr->frame.position;
        char part[256];
        std::snprintf(part, sizeof part, "chrs t%" PRId64 " %s type %u pos %.1f %.1f %.1f lod %d/%d act %s states", n,
                      game::chrTagText(*chr).c_str(), chr->kind, p.x, p.y, p.z, chr->model.lodShown, chr->model.detail,
                      actionName(*chr));
        std::string line = part;
        const alchemy::ActorAnim& anim = chr->model.anim;
        for (const auto& track : anim.blender.tracks()) {
            // A track's clip index can be negative or lie past the clip list, or the list can be
            // missing; the track is then shown as "?".
            const bool named =
                anim.clips != nullptr && track->clip >= 0 && static_cast<size_t>(track->clip) < anim.clips->size();
            // `part` is used again for each track. snprintf cuts a long name to fit and still ends
            // the text.
            std::snprintf(part, sizeof part, " [%s m%d st%d r%.2f t%lld]",
                          named ? (*anim.clips)[static_cast<size_t>(track->clip)].name.c_str() : "?", track->mode,
                          track->state, track->weight, static_cast<long long>(track->localTime / 1000000));
            line += part;
        }
        line += '\n';
        // The line is gathered first and written in one call.
        os::writeStandardOutput(line);
    }
}

}  // namespace

bool saveAtKept(MainOptions& options) {
    // A write finished as the loop ended (the window closed during it) counts.
    if (options.saveStep == SaveAtStep::Saving) options.saveStep = saveOutcome(game::SaveDataManager::instance());
    const std::string slot = "slot " + std::to_string(options.saveSlot);
    switch (options.saveStep) {
        case SaveAtStep::None:
        case SaveAtStep::Saved: return true;
        case SaveAtStep::Waiting:
            logLine("--save-at: the run ended before tick " + std::to_string(options.saveTick) +
                    " in the game scene: " + slot + " was not saved");
            return false;
        case SaveAtStep::Reading:
        case SaveAtStep::Saving:
            logLine("--save-at: the run ended before the save of " + slot + " was written");
            return false;
        case SaveAtStep::Failed: logLine("--save-at: " + slot + " could not be saved"); return false;
    }
    // A step that no case names counts as not saved.
    return false;
}

void devActionsAfterTick(MainOptions& options) {
    const int64_t n = static_cast<int64_t>(game::FrameState::instance().tickCounter);
    if (!sceneActive()) return;
    stateOverrides(options, n);
    // Being set is enough to turn the trace on; the variable's value is not read.
    if (std::getenv("ZIMBREL_TRACE_PLAYER") != nullptr) tracePlayer(n);
    if (std::getenv("ZIMBREL_TRACE_CHRS") != nullptr) traceCharacters(n);
}

}  // namespace zimbrel
