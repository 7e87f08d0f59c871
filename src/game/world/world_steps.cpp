/*
 * Runs the floor's share of a game tick: pause and item menu, characters, death, room effects,
 * music and the play clock. The steps share the GameRuntime, whose timers and remembered values
 * let a call advance a little and act on a change. Music takes two steps: a setter records a new
 * id with a start delay, and floorMusicStep plays it when the delay runs out. Room effects and
 * room music both find their room through the player's cell word.
 */
#include "game/world/world_steps.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/game_sound_manager.h"
#include "audio/sound_manager.h"
#include "audio/sound_system.h"
#include "game/chr/chr.h"
#include "game/chr/enemy_kinds.h"
#include "game/combat/attack_table.h"
#include "game/effects/effects_world.h"
#include "game/events/event_mode.h"
#include "game/floor/floor_info.h"
#include "game/floor/floor_rules.h"
#include "game/hud/game_ui.h"
#include "game/hud/items_scene.h"
#include "game/menus/menu_host.h"
#include "game/progress/run_progress.h"
#include "game/render/model_lights.h"
#include "game/shell/four_cc.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_flags.h"
#include "game/ui2d/screen_fade.h"
#include "game/world/chr_tick.h"
#include "game/world/game_runtime.h"
#include "game/world/game_scene.h"
#include "game/world/point_triggers.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

// Floor flag bits (effective flags).
constexpr uint32_t kFloorActive = 1u << 0;
constexpr uint32_t kFloorMenus = (1u << 0) | (1u << 1);
constexpr uint32_t kForcedOffEveryStep = 1u << 3;
constexpr uint32_t kExitRoomEntered = 1u << 20;

constexpr uint32_t kFlagSideDungeonMenu = 97;
constexpr uint32_t kFlagDiedWithoutVt = 814;
constexpr uint32_t kFlagIdle = 3961;
constexpr uint32_t kFlagMusicHeard = 926;  // + music id

constexpr int32_t kSoundHeartSlow = 394;
constexpr int32_t kSoundHeartFast = 395;
constexpr int32_t kSoundAmbient91 = 45;
constexpr int32_t kDeathFadeTicks = 150;

bool actionStartsWith(const Chr& chr, const char* prefix) {
    const char* name = chr.runner.currentName();
    return name != nullptr && std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

bool roomCell(const uint32_t* cellWord) { return cellWord != nullptr && (*cellWord & cell::kType) == cell::kFloor; }

// Plays a beat when the timer has run out and chooses the next wait. Low HP, a flinch or a DM
// action sets the wait to 10; otherwise it grows by 2 a beat, 12, 14 and so on to 30, then jumps
// to 60, where the slow sound replaces the fast one.
void heartbeat(GameRuntime& rt, Chr& player) {
    const bool low = statusHpLow(player.status.hp, player.status.maxHp);
    const ChrReaction& r = player.reaction;
    const bool hit = r.state == ChrReaction::Flinch && r.requested == 0 && r.end == 0;
    const bool damaged = actionStartsWith(player, "DM");
    if (rt.heartTimer != 0) {
        rt.heartTimer -= 1;
        // A hit with 45 ticks left cuts the wait to 10, so the beat answers soon. A timer at 10 or
        // less runs on, or repeated hits would keep pushing the beat back.
        if ((hit || damaged) && rt.heartTimer > 10) rt.heartTimer = rt.heartInterval = 10;
        return;
    }
    if (low || hit || damaged) {
        rt.heartInterval = rt.heartTimer = 10;
        soundManager().playSe(0.6f, kSoundHeartFast);
        return;
    }
    rt.heartInterval += 2;
    if (rt.heartInterval > 30) rt.heartInterval = 60;
    rt.heartTimer = rt.heartInterval;
    soundManager().playSe(0.6f, rt.heartInterval == 60 ? kSoundHeartSlow : kSoundHeartFast);
}

void traceAi(const CharacterList& list) {
    const unsigned long long tick = FrameState::instance().tickCounter;
    const PadState& pad = padState();
    if (Chr* p = list.player) {
        const char* act = p->runner.currentName();
        const alchemy::Vec3& pos = p->frame.position;
        char line[320];
        std::snprintf(line, sizeof line,
                      "ai t=%llu PLAYER hp=%d/%d act=%s state=%d pos=(%.0f,%.0f,%.0f) stick=(%.2f,%.2f,%.2f) held=%x",
                      tick, p->status.hp, p->status.maxHp, act ? act : "-", static_cast<int>(p->reaction.state), pos.x,
                      pos.y, pos.z, pad.leftStick.x, pad.leftStick.y, pad.leftStick.magnitude, pad.held);
        logLine(line);
    }
    for (Chr* c : list.live) {
        if (c == list.player || c->removed()) continue;
        const char* act = c->runner.currentName();
        const alchemy::Vec3& pos = c->frame.position;
        const alchemy::Vec3& dest = c->ai.targetPoint;
        char line[256];
        std::snprintf(line, sizeof line,
                      "ai t=%llu %s pos=(%.0f,%.0f,%.0f) act=%s flags=%08x tgt=%d dest=(%.0f,%.0f,%.0f) v=%u,%u,%u,%u",
                      tick, fourCcText(c->tag).c_str(), pos.x, pos.y, pos.z, act ? act : "-", c->ai.flags,
                      c->ai.hasTarget() ? 1 : 0, dest.x, dest.y, dest.z, c->ai.vars[0], c->ai.vars[1], c->ai.vars[2],
                      c->ai.vars[3]);
        logLine(line);
    }
}

void stopRoomEffects(GameRuntime& rt) {
    for (int32_t& id : rt.roomEffects) {
        if (id != -1) effectsWorld().stop(id);
        id = -1;
    }
}

// Replaces the running effects with the new room's emitters, dropping those beyond
// kRoomEffectSlots. The room index is recorded at the end, so gameWorldStep spawns again only when
// the player's room changes.
void spawnRoomEffects(GameRuntime& rt, const DungeonRoom& room, int32_t roomIndex) {
    stopRoomEffects(rt);
    const bool ordinary = floorIsOrdinary(rt.currentFloor);
    size_t count = room.emitters.size();
    if (count > GameRuntime::kRoomEffectSlots) count = GameRuntime::kRoomEffectSlots;
    for (size_t i = 0; i < count; ++i) {
        const DungeonEmitter& e = room.emitters[i];
        alchemy::Vec3 position{e.point[0], e.point[1], e.point[2]};
        // On an ordinary floor the emitter points are relative to their room and are moved by its
        // column and row; other floors use them as they are.
        if (ordinary) {
            position.x = room.column * kBlockUnits + position.x + 100.0f;
            position.z = room.row * kBlockUnits + position.z + 100.0f;
        }
        const alchemy::Vec3 rotation{0.0f, e.turn, 0.0f};
        const alchemy::Vec3 scale{e.scale, e.scale, e.scale};
        rt.roomEffects[i] = effectsWorld().spawn(0.0f, e.effect, &position, &rotation, &scale);
    }
    rt.roomEffectsRoom = roomIndex;
}

int32_t floorMusicOf(int32_t mapNumber) {
    switch (mapNumber) {
        case 0: return 4;
        case 1: return 5;
        case 2: return 6;
        case 3:
        case 8: return 7;
        case 4:
        case 5: return 8;
        case 6: return 9;
        case 7: return 10;
        case 9: return 11;
        case 50: return 3;
        case 99: return 17;
        default: return -1;
    }
}

// The music of a room id on a map; -1: the floor's own music.
int32_t roomMusicOf(int32_t mapNumber, uint8_t roomId) {
    // A -1 here sends the caller back to the floor's music: on map 2, room 30 gives 15 and room 31
    // gives 16, but room 40 gets the floor's 6.
    struct Row {
        int32_t map;
        int32_t id30, id31, id40;
    };
    // clang-format off
    static constexpr Row kRows[] = {
        {1, 14, -1, -1},
        {2, 15, 16, -1},
        {3, -1, -1, 14},
        {4, 14, 13, -1},
        {5, 14, 13, -1},
        {6, -1, 13, -1},
        {8, -1, -1, 14},
    };
    // clang-format on
    for (const Row& row : kRows) {
        if (row.map != mapNumber) continue;
        if (roomId == 30) return row.id30;
        if (roomId == 31) return row.id31;
        if (roomId == 40) return row.id40;
    }
    return -1;
}

// Repeating the current id changes nothing, so setRoomMusic can run every tick without restarting
// the track. A new id arms a delay of 1, and a negative one disarms it.
void takeMusic(GameRuntime& rt, int32_t music) {
    if (music == rt.floorMusic) return;
    rt.floorMusic = music;
    rt.musicStartDelay = music >= 0 ? 1 : 0;
}

}  // namespace

// Each state sets the lowest bit of its own byte: paused with the item menu open gives 0x01000001.
uint32_t uiStateWord() {
    uint32_t word = 0;
    if (FrameState::instance().isPaused()) word |= 1u;
    if (eventIsRunning()) word |= 1u << 8;
    if (ui::menuHost().open != 0) word |= 1u << 16;
    if (itemMenuIsOpen()) word |= 1u << 24;
    return word;
}

uint32_t effectiveFloorFlags(const GameRuntime& runtime) {
    if (!runtime.dungeon) return 0;
    return floorEffectiveFlags(runtime.dungeon->flags);
}

// Only the Player and Enemy kinds count as dead at 0 HP; another kind is alive whatever its HP.
bool playerAlive(const Chr& player) {
    return player.status.hp != 0 || (player.kind != Chr::Player && player.kind != Chr::Enemy);
}

bool playerDying(const Chr& player) {
    auto dying = [](int64_t s) { return s == ChrReaction::Dying || s == ChrReaction::DyingFade; };
    return dying(player.reaction.current) || dying(player.reaction.requested);
}

// Resets the whole reaction, not just its dying state, and leaves any other reaction untouched.
// The next deathSequence call then returns to state 0.
void playerClearDying(Chr& player) {
    ChrReaction& r = player.reaction;
    if (playerDying(player)) r = ChrReaction{};
}

// Works from the menu flag kept since the last tick. With the menu closed, Start goes to the pause
// first, and a pause or an event ends the step; with it open, the menu gets the input and the
// pause is lifted once it has closed.
void gameMenuGate(GameRuntime& rt) {
    if (!rt.dungeon || (effectiveFloorFlags(rt) & kFloorMenus) == 0) return;
    if (!ScreenFade::instance().isIdle() || pointTriggerLeaving()) return;
    const PadState& pad = padState();
    PlayerControl& control = rt.playerControl;
    GamePauseHooks& hooks = gameSceneObjects().pauseHooks;
    const bool menuWasOpen = (control.flags & PlayerControl::kItemMenuOpen) != 0;
    if (!menuWasOpen) {
        pauseOnStartButton(pad.pressed, uiStateWord(), hooks);
        if (FrameState::instance().isPaused() || eventIsRunning()) return;
    } else {
        itemMenuInput(pad.pressed, pad.repeat);
        if (!itemMenuIsOpen()) {
            control.flags &= ~PlayerControl::kItemMenuOpen;
            pauseSetForMenu(false, uiStateWord(), hooks);
        }
    }
    // The tick the menu closes on does not hand its buttons to the menu a second time.
    Chr* player = characterList().player;
    if (!menuWasOpen && player != nullptr && playerAlive(*player)) {
        // The menu opens only during an MV or WT action and without a menu lock. Its input follows
        // at once, so a menu opened now already sees this tick's buttons.
        if ((actionStartsWith(*player, "MV") || actionStartsWith(*player, "WT")) && !control.menuLock()) {
            itemMenuOpenIfRequested();
            itemMenuInput(pad.pressed, pad.repeat);
            if (itemMenuIsOpen()) {
                control.flags |= PlayerControl::kItemMenuOpen;
                pauseSetForMenu(true, uiStateWord(), hooks);
                if (floorIsSideDungeon(rt.currentFloor)) GameFlags::instance().set(kFlagSideDungeonMenu);
            }
        }
        heartbeat(rt, *player);
    }
    if (pad.held != 0 || pad.leftStick.magnitude > 0.0f || pad.rightStick.magnitude > 0.0f)
        GameFlags::instance().clear(kFlagIdle);
}

// Ticks the characters first and resolves attacks after the whole loop. During an event the
// characters still tick, but enemy respawns and attacks stand still.
void characterPass(GameRuntime& rt) {
    if (!eventIsRunning()) enemyRespawnTick(rt.dungeon.get(), rt.currentFloor);
    CharacterList& list = characterList();
    list.purge();
    // The size is read again on each turn, so a character added by another's tick is reached in
    // the same pass.
    for (size_t i = 0; i < list.live.size(); ++i) {
        Chr* chr = list.live[i];
        if (chr->removed()) continue;
        // Must come before the tick, which may move the character, or the old position would be
        // lost.
        chr->previousPosition = chr->frame.position;
        chrTick(chr);
    }
    if (!eventIsRunning()) attackTable().resolve();
    if (rt.aiTrace < 0) rt.aiTrace = std::getenv("ZIMBREL_DEBUG_AI") != nullptr ? 1 : 0;
    if (rt.aiTrace == 1 && FrameState::instance().tickCounter % 60 == 0) traceAi(list);
}

// Makes both positions equal, so a character that is not ticked shows no movement between them.
void keepPreviousPositions() {
    for (Chr* chr : characterList().live)
        if (!chr->removed()) chr->previousPosition = chr->frame.position;
}

// State 0 locks the player and starts the fade, state 1 waits for the fade to end and reports the
// death once, and state 2 rests. When the dying reaction is gone the state returns to 0, so a
// later death runs the sequence again.
void deathSequence(GameRuntime& rt) {
    Chr* player = characterList().player;
    if (player == nullptr || !playerDying(*player)) {
        rt.deathState = 0;
        return;
    }
    ScreenFade& fade = ScreenFade::instance();
    if (rt.deathState == 0) {
        rt.playerControl.flags |= PlayerControl::kLocked;
        fade.start(0x00000000u, 0, 0);
        fade.start(0x80000000u, kDeathFadeTicks, 1);
        rt.deathState = 1;
        // Only a GameSoundManager has a system to fade; for another sound manager the cast gives
        // null and the fade is skipped.
        if (auto* game = dynamic_cast<audio::GameSoundManager*>(&soundManager())) game->system().fadeOutBgm(0);
        if (player->status.vt == 0) GameFlags::instance().set(kFlagDiedWithoutVt);
    } else if (rt.deathState == 1 && fade.isIdle()) {
        if ((rt.playerControl.flags & PlayerControl::kFirstPerson) != 0) player->model.resetTint();
        rt.deathState = 2;
        progressOnPlayerDeath(rt);
    }
}

void gameWorldStep(GameRuntime& rt) {
    FloorInfo& info = floorInfo();
    info.forcedOff |= kForcedOffEveryStep;
    miniMapTick();
    chrUpdateRoomLights();
    if (!rt.dungeon || (effectiveFloorFlags(rt) & kFloorActive) == 0) return;
    Dungeon& dungeon = *rt.dungeon;

    Chr* player = characterList().player;
    const uint32_t* cellWord = player != nullptr ? player->cell : nullptr;
    if (cellWord != nullptr) {
        if ((effectiveFloorFlags(rt) & kExitRoomEntered) == 0 && dungeon.exitRoom != -1 && roomCell(cellWord) &&
            static_cast<int32_t>(*cellWord & cell::kRoomIndex) == dungeon.exitRoom)
            info.forcedOn |= kExitRoomEntered;
        if (roomCell(cellWord)) {
            const int32_t room = static_cast<int32_t>(*cellWord & cell::kRoomIndex);
            if (room != rt.roomEffectsRoom && room < dungeon.roomCount) spawnRoomEffects(rt, dungeon.rooms[room], room);
        }
    }

    if (rt.currentFloor == 91) {
        // At zero a new wait of at least 450 ticks, fifteen seconds, is drawn. If it runs out
        // during an event or a pause, that sound is skipped, not held back.
        if (rt.ambientTimer == 0) {
            rt.ambientTimer = 450 + static_cast<int32_t>(randomBelow(gameRandomState(), 91));
        } else if (--rt.ambientTimer == 0 && !eventIsRunning() && !FrameState::instance().isPaused()) {
            soundManager().playSe(1.0f, kSoundAmbient91);
        }
    }
}

// Forgetting the room as well lets the next world step spawn the effects again, even for the same
// room index.
void clearRoomEffects(GameRuntime& rt) {
    stopRoomEffects(rt);
    rt.roomEffectsRoom = -1;
}

void setFloorMusic(GameRuntime& rt, int32_t mapNumber) { takeMusic(rt, floorMusicOf(mapNumber)); }

void setRoomMusic(GameRuntime& rt) {
    Chr* player = characterList().player;
    // Away from a room cell the music last chosen stays.
    if (player == nullptr || !rt.dungeon || !roomCell(player->cell)) return;
    const Dungeon& dungeon = *rt.dungeon;
    const int32_t room = static_cast<int32_t>(*player->cell & cell::kRoomIndex);
    if (room >= dungeon.roomCount) return;
    const int32_t music = roomMusicOf(dungeon.fdt.mapNumber, dungeon.rooms[room].id);
    if (music < 0) {
        setFloorMusic(rt, dungeon.fdt.mapNumber);
        return;
    }
    takeMusic(rt, music);
}

void floorMusicStep(GameRuntime& rt) {
    if (rt.musicStartDelay == 0) return;
    if (--rt.musicStartDelay != 0) return;
    soundManager().playBgm(rt.floorMusic, 16, 1);
    // Music 4 sets flag 930. The id cannot be negative here, since takeMusic arms the delay only
    // from 0 up.
    GameFlags::instance().set(kFlagMusicHeard + static_cast<uint32_t>(rt.floorMusic));
}

// Each counter carries into the next: the thirtieth tick adds a second, the sixtieth second a
// minute. Hour 100 is put back to 99:59:59, so the clock holds there. Fades and a leaving point
// trigger stop the count.
void playClockTick(GameRuntime& rt) {
    if (!rt.dungeon || (rt.dungeon->flags & 0x3u) == 0) return;
    if (!ScreenFade::instance().isIdle() || pointTriggerLeaving()) return;
    if (++rt.clockTicks <= 29) return;
    rt.clockTicks = 0;
    if (++rt.clockSeconds <= 59) return;
    rt.clockSeconds = 0;
    if (++rt.clockMinutes <= 59) return;
    rt.clockMinutes = 0;
    if (++rt.clockHours <= 99) return;
    rt.clockHours = 99;
    rt.clockMinutes = 59;
    rt.clockSeconds = 59;
}

}  // namespace zimbrel::game
