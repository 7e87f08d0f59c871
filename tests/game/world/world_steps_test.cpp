// The world steps on a runtime set up by hand: a Dungeon record with its flags,
// a bare player, the recording sound manager.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "audio/sound_folders.h"
#include "audio/sound_system.h"
#include "fixtures/exi_writer.h"
#include "fixtures/sound_archive_writer.h"
#include "game/chr/chr.h"
#include "game/chr/enemy_kinds.h"
#include "game/combat/attack_table.h"
#include "game/effects/effects_world.h"
#include "game/events/event_mode.h"
#include "game/floor/dungeon_harness.h"
#include "game/floor/floor_info.h"
#include "game/hud/game_ui.h"
#include "game/shell/game_flags.h"
#include "game/shell/scene_manager.h"
#include "game/ui2d/screen_fade.h"
#include "game/world/point_triggers.h"
#include "game/world/world_steps.h"
#include "game_world_rig.h"
#include "pad_state.h"
#include "platform_test_seam.h"
#include "raylib.h"
#include "test_process.h"

namespace {

using namespace zimbrel;
using namespace zimbrel::game;
using zimbrel::test::GameWorldRig;

struct StepRig : GameWorldRig {
    data::AssetRoot assets{dir.path()};
    uint32_t random = 1;

    StepRig() {
        GameRuntime& rt = gameRuntime();
        rt.dungeon = std::make_unique<Dungeon>(assets, &random);
        rt.dungeon->flags = Dungeon::kFlagBuilt;
        rt.currentFloor = 105;
        auto chr = std::make_unique<Chr>();
        chr->kind = Chr::Player;
        chr->tag = zimbrel::test::fourCC("C00A");
        chr->status.maxHp = 100;
        chr->status.hp = 100;
        chr->status.vt = 10;
        player = characterList().adopt(std::move(chr));
        characterList().activate(player);
        characterList().player = player;
    }
    // A placed room in slot `index` with every cell a floor cell of that room.
    DungeonRoom& room(int index, uint8_t id, int16_t column) {
        Dungeon& d = *gameRuntime().dungeon;
        DungeonRoom& r = d.rooms[index];
        r = DungeonRoom{};
        r.id = id;
        r.widthBlocks = r.heightBlocks = 1;
        r.column = column;
        r.state = kRoomPlaced;
        r.cells.assign(64, cell::kFloor | static_cast<uint32_t>(index));
        d.roomCount = std::max(d.roomCount, index + 1);
        return r;
    }
    void standIn(int roomIndex) { player->cell = &gameRuntime().dungeon->rooms[roomIndex].cells[9]; }
    void gateTicks(int n) {
        for (int i = 0; i < n; ++i) {
            gameMenuGate(gameRuntime());
            sound.ticks += 1;
        }
    }

    Chr* player = nullptr;
};

TEST(WorldSteps, HeartbeatFollowsTheDangerAndSettles) {
    StepRig rig;
    rig.player->status.hp = 25;
    gameRuntime().heartTimer = 0;
    rig.gateTicks(34);
    std::vector<int64_t> beats;
    for (auto [tick, id] : rig.sound.effects) {
        EXPECT_EQ(id, 395);
        beats.push_back(tick);
    }
    EXPECT_EQ(beats, (std::vector<int64_t>{0, 11, 22, 33}));

    rig.player->status.hp = 100;  // healed
    rig.sound.effects.clear();
    rig.gateTicks(11 + 13 + 15 + 17 + 19 + 21 + 23 + 25 + 27 + 29 + 31 + 61 + 61);
    std::vector<int64_t> gaps;
    std::vector<int32_t> ids;
    int64_t last = 33;
    for (auto [tick, id] : rig.sound.effects) {
        gaps.push_back(tick - last);
        ids.push_back(id);
        last = tick;
    }
    EXPECT_EQ(gaps, (std::vector<int64_t>{11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 61, 61}));
    EXPECT_EQ(ids.front(), 395);
    EXPECT_EQ(ids.back(), 394);
    for (const float volume : rig.sound.volumes) EXPECT_EQ(volume, 0.6f);
}

// Danger is HP below 30 % of the maximum or a fresh flinch (reaction state 2 with
// nothing requested and no end asked).
TEST(WorldSteps, HeartbeatDangerIsBelowThirtyPercentInConsoleRounding) {
    // Plain float rounding puts 100 x 0.3 and 50 x 0.3 above 30 and 15.
    struct Case {
        int32_t maxHp, hp;
        bool danger;
        uint32_t state = 0;
        int32_t requested = 0;
        uint8_t end = 0;
    };
    const Case cases[] = {
        {100, 29, true},
        {100, 30, false},
        {50, 14, true},
        {50, 15, false},
        {10, 3, false},
        {100, 100, true, ChrReaction::Flinch},
        {100, 100, false, ChrReaction::Flinch, ChrReaction::KnockBack},
        {100, 100, false, ChrReaction::Flinch, 0, 1},
        {100, 100, false, ChrReaction::KnockBack},
    };
    for (const Case& c : cases) {
        StepRig rig;
        rig.player->status.maxHp = c.maxHp;
        rig.player->status.hp = c.hp;
        rig.player->reaction.state = c.state;
        rig.player->reaction.requested = c.requested;
        rig.player->reaction.end = c.end;
        GameRuntime& rt = gameRuntime();
        rt.heartTimer = 0;
        rt.heartInterval = 60;
        rig.gateTicks(1);
        ASSERT_EQ(rig.sound.effects.size(), 1u) << c.maxHp << " " << c.hp << " " << c.state;
        EXPECT_EQ(rig.sound.effects.front().second, c.danger ? 395 : 394) << c.maxHp << " " << c.hp << " " << c.state;
        EXPECT_EQ(rt.heartInterval, c.danger ? 10 : 60) << c.maxHp << " " << c.hp << " " << c.state;
    }
}

// A flinch while a beat waits cuts the wait to 10 ticks only when more than 10 are left.
TEST(WorldSteps, AFlinchCutsAWaitingBeatOnlyAboveTenTicks) {
    // Waiting beats: the timer is decremented first, then compared with 10.
    const struct { int32_t timer, timerAfter, intervalAfter; } waits[] = {{11, 10, 40}, {12, 10, 10}};
    for (const auto& w : waits) {
        StepRig rig;
        rig.player->reaction.state = ChrReaction::Flinch;
        GameRuntime& rt = gameRuntime();
        rt.heartTimer = w.timer;
        rt.heartInterval = 40;
        rig.gateTicks(1);
        EXPECT_TRUE(rig.sound.effects.empty()) << w.timer;
        EXPECT_EQ(rt.heartTimer, w.timerAfter) << w.timer;
        EXPECT_EQ(rt.heartInterval, w.intervalAfter) << w.timer;
    }
}

// The menu gate runs on a floor whose effective flags have bit 0 or bit 1, and stops
// before the heartbeat while the game is paused or an event runs. Any held button or
// stick clears the idle flag 3961.
TEST(WorldSteps, TheMenuGateRunsOnMenuFloorsOutsideEventsAndClearsTheIdleFlag) {
    // A running fade or a leaving sequence holds the gate too; the heartbeat needs a
    // living player (HP 0 is dead, HP 1 is not).
    enum Hold { None, Event, Fade, Leaving };
    const struct {
        uint32_t floorFlags;
        Hold hold;
        int32_t hp;
        bool runs;
    } gates[] = {
        {1u << 0, None, 100, true},   {1u << 1, None, 100, true},  {1u << 3, None, 100, false},
        {1u << 0, Event, 100, false}, {1u << 0, Fade, 100, false}, {1u << 0, Leaving, 100, false},
        {1u << 0, None, 0, false},    {1u << 0, None, 1, true},
    };
    for (const auto& g : gates) {
        StepRig rig;
        GameRuntime& rt = gameRuntime();
        rt.dungeon->flags = g.floorFlags;
        rig.player->status.hp = g.hp;
        eventState().running = g.hold == Event ? 1 : 0;
        if (g.hold == Fade) ScreenFade::instance().start(0x80000000u, 100, 0);
        pointTriggerState().leaving = g.hold == Leaving ? 1 : 0;
        rt.heartTimer = 5;
        gameMenuGate(rt);
        EXPECT_EQ(rt.heartTimer, g.runs ? 4 : 5) << g.floorFlags << " hold " << g.hold << " hp " << g.hp;
        eventState().running = 0;
        pointTriggerState().leaving = 0;
    }
    const struct {
        uint32_t held;
        float left, right;
        bool cleared;
    } inputs[] = {{0, 0.0f, 0.0f, false}, {kPadCross, 0.0f, 0.0f, true}, {0, 0.5f, 0.0f, true}, {0, 0.0f, 0.5f, true}};
    for (const auto& in : inputs) {
        StepRig rig;
        GameFlags::instance().set(3961);
        PadState& pad = padState();
        pad.held = in.held;
        pad.leftStick.magnitude = in.left;
        pad.rightStick.magnitude = in.right;
        gameMenuGate(gameRuntime());
        EXPECT_EQ(GameFlags::instance().test(3961), !in.cleared) << in.held << " " << in.left << " " << in.right;
        pad.held = 0;
        pad.leftStick.magnitude = pad.rightStick.magnitude = 0.0f;
    }
}

// A second input step in one tick would take a pending open request and open
// the menu: the tick it closed on must not reopen it.
TEST(WorldSteps, TheItemMenuGetsTheButtonsOnceOnTheTickItCloses) {
    StepRig rig;
    std::vector<data::ActAction> actions(1);
    actions[0].name = "WT01_H1";
    rig.player->runner.bind(&actions, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(rig.player->runner.play("WT01_H1"));  // waiting: the menu could open
    GameRuntime& rt = gameRuntime();
    SceneManager::instance().currentId = sceneIdPack("Game....");
    floorInfo().forcedOn = 1;                                 // the floor allows the menu
    rt.playerControl.flags |= PlayerControl::kItemMenuOpen;   // the menu has closed since the last tick
    padState().pressed = itemMenuContextNow(false).menuMask;  // the menu button
    gameMenuGate(rt);
    EXPECT_EQ(itemsMenu().openRequest, 1) << "one input step took the button";
    EXPECT_FALSE(itemMenuIsOpen());
    EXPECT_EQ(rt.playerControl.flags & PlayerControl::kItemMenuOpen, 0u);
    gameMenuGate(rt);
    EXPECT_TRUE(itemMenuIsOpen()) << "from the next tick on, the buttons may open it again";
    padState().pressed = 0;
    rig.player->runner.stop();
}

TEST(WorldSteps, StartSkipsARunningEventInsteadOfPausing) {
    StepRig rig;
    eventState().running = 1;
    eventState().skipLocked = 0;
    eventState().framesSinceStart = 60;
    padState().pressed = kPadStart;
    gameMenuGate(gameRuntime());
    EXPECT_EQ(eventState().skipCountdown, 30);
    EXPECT_FALSE(FrameState::instance().isPaused());

    ScreenFade::instance().reset();  // the skip's fade to black holds the menu gate
    eventState().running = 0;
    gameMenuGate(gameRuntime());
    EXPECT_TRUE(FrameState::instance().isPaused());
    gameMenuGate(gameRuntime());
    EXPECT_FALSE(FrameState::instance().isPaused());
    padState().pressed = 0;
}

TEST(WorldSteps, DeathFadesFor150TicksThenHandsOverOnce) {
    StepRig rig;
    rig.player->status.vt = 0;
    rig.player->reaction.requested = ChrReaction::Dying;
    GameRuntime& rt = gameRuntime();
    ScreenFade& fade = ScreenFade::instance();
    deathSequence(rt);
    EXPECT_EQ(rt.deathState, 1u);
    EXPECT_TRUE(GameFlags::instance().test(814));
    EXPECT_NE(rt.playerControl.flags & PlayerControl::kLocked, 0u);
    int ticks = 0;
    while (rt.deathState == 1 && ticks < 400) {
        fade.update();
        deathSequence(rt);
        ++ticks;
    }
    EXPECT_EQ(ticks, 150);
    EXPECT_EQ(rt.deathState, 2u);
    deathSequence(rt);
    EXPECT_EQ(rt.deathState, 2u) << "no second fade";
    rig.player->reaction = ChrReaction{};
    deathSequence(rt);
    EXPECT_EQ(rt.deathState, 0u);
}

// With the game's own sound manager, a death fades the music out as a death does
// (mode 0: over 17 periods).
TEST(WorldSteps, ADeathFadesTheMusicOutInTheDeathMode) {
    StepRig rig;
    namespace seam = platform::seam;
    audio::soundSetDiscFolder(rig.dir.path() / "disc");
    test::writeFile(rig.dir.path() / "disc" / "SOUND_EN" / "ZMBSOUND.SFS",
                    fixtures::writeGameSoundArchive(fixtures::gameSoundArchiveSample()));
    seam::useAudioDevice(seam::AudioDeviceChoice::Null, true);
    InitAudioDevice();
    audio::SoundSystem* system = audio::audioInstall(true);
    ASSERT_NE(system, nullptr);
    soundManager().start();
    soundManager().playBgm(0, 0, 1);
    for (int i = 0; i < 2; ++i) system->tick();
    ASSERT_NE(system->driver().streams[0].volumePeriod, 17);
    rig.player->reaction.requested = ChrReaction::Dying;
    deathSequence(gameRuntime());
    EXPECT_EQ(system->driver().streams[0].volumePeriod, 17);
    audio::audioShutdown();
    CloseAudioDevice();
    seam::useAudioDevice(seam::AudioDeviceChoice::Real);
    audio::soundSetDiscFolder(std::nullopt);
}

// A tint the player wears when the death fade ends is cleared only in first-person mode.
TEST(WorldSteps, TheDeathFadeEndsTheTintOnlyInFirstPerson) {
    for (bool firstPerson : {true, false}) {
        StepRig rig;
        rig.player->reaction.requested = ChrReaction::Dying;
        rig.player->model.tint.active = true;
        GameRuntime& rt = gameRuntime();
        if (firstPerson) rt.playerControl.flags |= PlayerControl::kFirstPerson;
        deathSequence(rt);
        for (int ticks = 0; rt.deathState == 1 && ticks < 400; ++ticks) {
            ScreenFade::instance().update();
            deathSequence(rt);
        }
        EXPECT_EQ(rt.deathState, 2u);
        EXPECT_EQ(rig.player->model.tint.active, !firstPerson) << firstPerson;
    }
}

TEST(WorldSteps, RoomEffectsFollowThePlayersRoomAndTheExitRoomIsMarked) {
    StepRig rig;
    GameRuntime& rt = gameRuntime();
    rig.room(0, 2, 0);
    rig.room(1, 5, 1);
    rt.dungeon->exitRoom = 1;
    rig.standIn(0);
    rt.dungeon->flags = 1u << 1;  // a floor without bit 0: only the first step runs
    gameWorldStep(rt);
    EXPECT_EQ(rt.roomEffectsRoom, -1);
    EXPECT_NE(floorInfo().forcedOff & (1u << 3), 0u);
    rt.dungeon->flags = Dungeon::kFlagBuilt;
    gameWorldStep(rt);
    EXPECT_EQ(rt.roomEffectsRoom, 0);
    EXPECT_EQ(floorInfo().forcedOn & (1u << 20), 0u);
    EXPECT_NE(floorInfo().forcedOff & (1u << 3), 0u);
    rig.standIn(1);
    gameWorldStep(rt);
    EXPECT_EQ(rt.roomEffectsRoom, 1);
    EXPECT_NE(floorInfo().forcedOn & (1u << 20), 0u);
    uint32_t corridor = cell::kConnector;
    rig.player->cell = &corridor;
    gameWorldStep(rt);
    EXPECT_EQ(rt.roomEffectsRoom, 1) << "a corridor changes nothing";
}

// A room's emitters stand at their room-local points moved to the room's place on an
// ordinary floor (column x 1600 + x + 100, row x 1600 + z + 100), as given elsewhere.
TEST(WorldSteps, RoomEffectsStandWhereTheirRoomLies) {
    for (const int32_t floor : {105, 99}) {
        StepRig rig;
        zimbrel::test::ExiDesc desc = zimbrel::test::exiQuadEffectDesc();
        desc.effects.resize(8, desc.effects[0]);
        ASSERT_TRUE(effectsWorld().install(zimbrel::test::writeExi(desc)));
        GameRuntime& rt = gameRuntime();
        rt.currentFloor = floor;
        rig.room(0, 2, 0);
        DungeonRoom& room = rig.room(1, 5, 1);
        room.row = 2;
        room.emitters = {{3, {50.0f, 20.0f, 70.0f}, 30.0f, 2.0f}};
        rig.standIn(1);
        gameWorldStep(rt);
        ASSERT_EQ(rt.roomEffectsRoom, 1) << floor;
        const EffectInstance* spawned = nullptr;
        for (const EffectInstance& instance : effectsWorld().instances)
            if (instance.inUse != 0 && instance.id == rt.roomEffects[0]) spawned = &instance;
        ASSERT_NE(spawned, nullptr) << floor;
        const bool ordinary = floor == 105;
        EXPECT_FLOAT_EQ(spawned->placement[12], ordinary ? 1600.0f + 50.0f + 100.0f : 50.0f) << floor;
        EXPECT_FLOAT_EQ(spawned->placement[14], ordinary ? 3200.0f + 70.0f + 100.0f : 70.0f) << floor;
        // Turned about y alone, scaled alike on every axis, no forward offset.
        EXPECT_EQ(spawned->rotation.x, 0.0f) << floor;
        EXPECT_EQ(spawned->rotation.y, 30.0f) << floor;
        EXPECT_EQ(spawned->rotation.z, 0.0f) << floor;
        EXPECT_EQ(spawned->scale, (std::array<float, 4>{2.0f, 2.0f, 2.0f, 1.0f})) << floor;
        EXPECT_EQ(spawned->forwardOffset, 0.0f) << floor;
        const int32_t first = rt.roomEffects[0];
        gameWorldStep(rt);  // still in the room: its effects run on
        EXPECT_EQ(rt.roomEffects[0], first) << floor;
        EXPECT_EQ(spawned->overrideOn, 0) << floor;

        // Into a room without emitters: the old room's effect is stopped softly (it
        // lives on until its particles end) and every slot is free.
        rig.standIn(0);
        gameWorldStep(rt);
        EXPECT_EQ(rt.roomEffectsRoom, 0) << floor;
        EXPECT_EQ(spawned->inUse, 1) << floor;
        EXPECT_EQ(spawned->overrideOn, 1) << floor << ": stopped";
        for (const int32_t id : rt.roomEffects) EXPECT_EQ(id, -1) << floor;
        effectsWorld().killAll();
    }
}

// The item menu opens only while the player walks or waits (action "MV..." or "WT...").
TEST(WorldSteps, TheItemMenuOpensOnlyWhileWalkingOrWaiting) {
    for (const char* action : {"WT01_H1", "MV01", "AT01", "DM01"}) {
        StepRig rig;
        std::vector<data::ActAction> actions(1);
        actions[0].name = action;
        rig.player->runner.bind(&actions, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(rig.player->runner.play(action));
        GameRuntime& rt = gameRuntime();
        SceneManager::instance().currentId = sceneIdPack("Game....");
        floorInfo().forcedOn = 1;
        padState().pressed = itemMenuContextNow(false).menuMask;
        gameMenuGate(rt);  // the button asks
        gameMenuGate(rt);  // the menu opens
        const bool opens = action[0] == 'W' || action[0] == 'M';
        EXPECT_EQ(itemMenuIsOpen(), opens) << action;
        EXPECT_EQ((rt.playerControl.flags & PlayerControl::kItemMenuOpen) != 0, opens) << action;
        EXPECT_EQ(FrameState::instance().isPaused(), opens) << action << ": the menu pauses the game";
        padState().pressed = 0;
        rig.player->runner.stop();
    }
}

TEST(WorldSteps, Floor91AmbientSoundEvery450To540TicksNeverDuringEvents) {
    StepRig rig;
    GameRuntime& rt = gameRuntime();
    rt.currentFloor = 91;
    zimbrel::test::Lcg lcg{rig.random};
    for (const uint32_t seed : {7u, 8u}) {  // seed 8's draw lies where x 91 and x 92 part
        rt.ambientTimer = 0;
        rig.sound.ticks = 0;
        rig.sound.effects.clear();
        rig.sound.volumes.clear();
        gameRandomState() = seed;
        lcg.x = seed;
        const int64_t first = 450 + lcg.below(91);
        for (int i = 0; i <= first + 1; ++i) {
            gameWorldStep(rt);
            rig.sound.ticks += 1;
        }
        ASSERT_EQ(rig.sound.effects.size(), 1u) << seed;
        EXPECT_EQ(rig.sound.effects[0], (std::pair<int64_t, int32_t>{first, 45})) << seed;
        EXPECT_EQ(rig.sound.volumes, std::vector<float>{1.0f}) << seed;
    }

    eventState().running = 1;
    rig.sound.effects.clear();
    for (int i = 0; i < 600; ++i) gameWorldStep(rt);
    EXPECT_TRUE(rig.sound.effects.empty());
}

TEST(WorldSteps, RoomMusicByMapAndRoomId) {
    struct Case {
        uint8_t map;
        uint8_t roomId;
        int32_t music;
    };
    // clang-format off
    const Case cases[] = {
        {1, 30, 14}, {1, 31, 5}, {2, 31, 16}, {3, 40, 14}, {5, 31, 13}, {6, 30, 9}, {8, 40, 14}, {7, 30, 10},
        {12, 30, -1}, {6, 31, 13}, {7, 31, 10}, {4, 30, 14}, {4, 31, 13}, {4, 40, 8}, {2, 30, 15}, {5, 30, 14},
    };
    // clang-format on
    for (const Case& c : cases) {
        StepRig rig;
        GameRuntime& rt = gameRuntime();
        rt.dungeon->fdt.mapNumber = c.map;
        rig.room(0, c.roomId, 0);
        rig.standIn(0);
        setRoomMusic(rt);
        EXPECT_EQ(rt.floorMusic, c.music) << int(c.map) << "/" << int(c.roomId);
        EXPECT_EQ(rt.musicStartDelay, c.music >= 0 ? 1 : 0);
    }
    // Off a room cell, or without a player, nothing changes.
    StepRig rig;
    GameRuntime& rt = gameRuntime();
    rt.dungeon->fdt.mapNumber = 1;
    rig.room(0, 30, 0);
    uint32_t corridor = cell::kConnector;  // its room bits name room 0
    rig.player->cell = &corridor;
    setRoomMusic(rt);
    EXPECT_EQ(rt.floorMusic, -1);
    characterList().player = nullptr;
    setRoomMusic(rt);
    EXPECT_EQ(rt.floorMusic, -1);
    characterList().player = rig.player;
}

// Outside events the pass resolves the combat table and counts the enemy respawn down;
// during an event it does neither. Paused, only the previous positions are kept.
TEST(WorldSteps, TheCharacterPassResolvesCombatAndRespawnsOnlyOutsideEvents) {
    for (const bool event : {false, true}) {
        StepRig rig;
        enemyKindTracker().respawnTimer = 5;
        const int32_t volume = attackTable().addCylinderVolume(50.0f, 100.0f, rig.player);
        ASSERT_GE(volume, 0);
        attackTable().hitVolumes[static_cast<size_t>(volume)].top = -1.0f;  // refreshed only by a resolve
        eventState().running = event ? 1 : 0;
        characterPass(gameRuntime());
        EXPECT_EQ(enemyKindTracker().respawnTimer, event ? 5 : 4) << event;
        const float top = attackTable().hitVolumes[static_cast<size_t>(volume)].top;
        EXPECT_EQ(top, event ? -1.0f : 100.0f + rig.player->frame.position.y) << event;
        eventState().running = 0;
    }
    StepRig rig;
    rig.player->frame.position = {10.0f, 20.0f, 30.0f};
    keepPreviousPositions();
    EXPECT_EQ(rig.player->previousPosition.x, 10.0f);
    EXPECT_EQ(rig.player->previousPosition.z, 30.0f);
}

TEST(WorldSteps, AiTraceEverySixtyTicksWhenAsked) {
    {
        StepRig quiet;  // without the variable: no trace
        zimbrel::test::setEnvironment("ZIMBREL_DEBUG_AI", std::nullopt);
        testing::internal::CaptureStderr();
        FrameState::instance().tickCounter = 0;
        characterPass(gameRuntime());
        EXPECT_EQ(testing::internal::GetCapturedStderr().find("ai t="), std::string::npos);
    }
    StepRig rig;
    auto chr = std::make_unique<Chr>();
    chr->kind = Chr::Enemy;
    chr->tag = zimbrel::test::fourCC("E01A");
    chr->status.hp = 5;
    characterList().activate(characterList().adopt(std::move(chr)));
    // Any value asks, an empty one too (which Windows cannot hold).
    zimbrel::test::setEnvironment("ZIMBREL_DEBUG_AI", zimbrel::test::kOnWindows ? "1" : "");
    testing::internal::CaptureStderr();
    for (uint64_t t = 0; t <= 120; ++t) {
        FrameState::instance().tickCounter = t;
        characterPass(gameRuntime());
    }
    const std::string log = testing::internal::GetCapturedStderr();
    zimbrel::test::setEnvironment("ZIMBREL_DEBUG_AI", std::nullopt);
    for (const char* tick :
         {"ai t=0 PLAYER hp=100/100 act=- ", "ai t=60 PLAYER", "ai t=120 PLAYER",
          "ai t=0 E01A pos=(0,0,0) act=- flags=00000000 tgt=0 dest=(", ") v=0,0,0,0\n", "ai t=120 E01A"})
        EXPECT_NE(log.find(tick), std::string::npos) << tick << "\n" << log;
    EXPECT_EQ(log.find("ai t=0 C00A"), std::string::npos) << "the player has its own line only\n" << log;
    EXPECT_EQ(log.find("ai t=1 "), std::string::npos);
    EXPECT_EQ(log.find("ai t=59 "), std::string::npos);
}

TEST(WorldSteps, FloorMusicStartsOnceAndSetsItsFlag) {
    StepRig rig;
    GameRuntime& rt = gameRuntime();
    setFloorMusic(rt, 9);
    EXPECT_EQ(rt.musicStartDelay, 1);
    floorMusicStep(rt);
    setFloorMusic(rt, 9);
    floorMusicStep(rt);
    EXPECT_EQ(rig.sound.music, std::vector<int32_t>{11});
    EXPECT_EQ(rig.sound.musicArgs, (std::vector<std::pair<int32_t, int32_t>>{{16, 1}}));
    EXPECT_TRUE(GameFlags::instance().test(926 + 11));
    setFloorMusic(rt, 42);  // no music for this map: nothing starts
    EXPECT_EQ(rt.floorMusic, -1);
    EXPECT_EQ(rt.musicStartDelay, 0);
}

// Each map number's floor music; a map without one has none.
TEST(WorldSteps, FloorMusicByMapNumber) {
    // clang-format off
    const std::pair<int32_t, int32_t> cases[] = {
        {0, 4}, {1, 5}, {2, 6}, {3, 7}, {8, 7}, {4, 8}, {5, 8}, {6, 9}, {7, 10}, {9, 11}, {50, 3}, {99, 17}, {10, -1},
    };
    // clang-format on
    for (const auto& [map, music] : cases) {
        StepRig rig;
        GameRuntime& rt = gameRuntime();
        setFloorMusic(rt, map);
        EXPECT_EQ(rt.floorMusic, music) << map;
    }
}

TEST(WorldSteps, PlayClockCountsThirtyTicksASecondAndStopsAt99_59_59) {
    StepRig rig;
    GameRuntime& rt = gameRuntime();
    for (int i = 0; i < 30 * 61; ++i) playClockTick(rt);
    EXPECT_EQ(rt.clockMinutes, 1);
    EXPECT_EQ(rt.clockSeconds, 1);

    // One second past h:m:59: minute 59 is still counted, an hour's turn, hour 99 still
    // counted before the clock stops.
    const struct {
        uint16_t hours;
        uint8_t minutes;
        uint16_t hoursAfter;
        uint8_t minutesAfter;
    } turns[] = {{0, 58, 0, 59}, {0, 59, 1, 0}, {98, 59, 99, 0}};
    for (const auto& c : turns) {
        rt.clockHours = c.hours;
        rt.clockMinutes = c.minutes;
        rt.clockSeconds = 59;
        rt.clockTicks = 0;
        for (int i = 0; i < 30; ++i) playClockTick(rt);
        EXPECT_EQ(rt.clockHours, c.hoursAfter) << c.hours << ":" << int(c.minutes);
        EXPECT_EQ(rt.clockMinutes, c.minutesAfter) << c.hours << ":" << int(c.minutes);
        EXPECT_EQ(rt.clockSeconds, 0) << c.hours << ":" << int(c.minutes);
    }

    rt.clockHours = 99;
    rt.clockMinutes = 59;
    rt.clockSeconds = 59;
    for (int i = 0; i < 100; ++i) playClockTick(rt);
    EXPECT_EQ(rt.clockHours, 99);
    EXPECT_EQ(rt.clockMinutes, 59);
    EXPECT_EQ(rt.clockSeconds, 59);

    rt.clockHours = 0;
    rt.clockMinutes = 0;
    rt.clockSeconds = 0;
    rt.dungeon->flags = Dungeon::kFlagLaidOut;  // neither bit 0 nor bit 1
    for (int i = 0; i < 60; ++i) playClockTick(rt);
    rt.dungeon->flags = Dungeon::kFlagBuilt;
    ScreenFade::instance().start(0x80000000u, 100, 0);
    for (int i = 0; i < 60; ++i) playClockTick(rt);
    EXPECT_EQ(rt.clockSeconds, 0);
}

}  // namespace
