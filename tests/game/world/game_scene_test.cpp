// The game scene driven through the scene manager on floors built by the map
// writers: entering from another scene, a floor change, the failures a broken
// install can give, and leaving the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "fixtures/exi_writer.h"
#include "fixtures/fake_talk_world.h"
#include "fixtures/png_writer.h"
#include "game/chr/chr.h"
#include "game/chr/enemy_kinds.h"
#include "game/effects/effects_world.h"
#include "game/events/event_mode.h"
#include "game/events/scene_lights.h"
#include "game/floor/dungeon.h"
#include "game/floor/game_camera.h"
#include "game/items/inventory.h"
#include "game/items/item_codes.h"
#include "game/items/items.h"
#include "game/objects/game_adapter.h"
#include "game/render/post/screen_fx.h"
#include "game/shell/game_flags.h"
#include "game/shell/task_list.h"
#include "game/talk/talk_manager.h"
#include "game/ui2d/screen_fade.h"
#include "game/ui2d/texture_bank.h"
#include "game/ui2d/ui2d_test_support.h"
#include "game/world/game_scene.h"
#include "game/world/game_scene_services.h"
#include "game/world/point_triggers.h"
#include "game_world_rig.h"

namespace {

using namespace zimbrel;
using namespace zimbrel::game;
namespace test = zimbrel::test;  // not the talk fixtures' game::test
using test::GameWorldRig;
using test::oneRoomFloor;
using test::rdtSpawn;

int linkedTasks() {
    int n = 0;
    for (Task* t = TaskList::instance().head; t != nullptr; t = t->next) ++n;
    return n;
}

struct FloorRig : GameWorldRig {
    FloorRig() {
        writeParams({{"C00A"}, {"E01A"}});  // objects have no PRMCHAR record
        writeFloor(oneRoomFloor(105, {rdtSpawn("PLAY", 300, 0, 300, 90), rdtSpawn("E01A", 500, 0, 500)},
                                {{test::fourCC("O00A"), 1}}));
    }
};

TEST(GameScene, EnteringFromAnotherSceneBuildsTheFloorAndStartsItsMusic) {
    FloorRig rig;
    gameRuntime().clockHours = 5;  // the play clock starts again from 00:00:00
    gameRuntime().clockMinutes = 6;
    gameRuntime().clockSeconds = 7;
    testing::internal::CaptureStderr();
    rig.enterNewGame(105);
    const std::string log = testing::internal::GetCapturedStderr();

    const GameRuntime& rt = gameRuntime();
    EXPECT_TRUE(gameSceneActive());
    EXPECT_EQ(rt.currentFloor, 105);
    EXPECT_EQ(rt.nextFloor, -1);
    EXPECT_EQ(rt.clockHours, 0);
    EXPECT_EQ(rt.clockMinutes, 0);
    EXPECT_EQ(rt.clockSeconds, 0);
    EXPECT_EQ(rt.floorLoaded, 1);
    ASSERT_NE(currentDungeon(), nullptr);
    EXPECT_EQ(currentDungeon(), rt.dungeon.get());
    ASSERT_NE(characterList().player, nullptr);
    EXPECT_EQ(characterList().player->tag, test::fourCC("C00A"));
    EXPECT_NE(log.find("game: floor 105 characters:2 E01A O00A\n"), std::string::npos) << log;
    // The floor's texture and room model are not in the install: listed, and the floor still loads.
    EXPECT_NE(log.find("game: missing DATA/MAP/M07/M07_TEX.IGB\n"), std::string::npos) << log;
    EXPECT_NE(log.find("game: missing DATA/MAP/M07/MR07_01.IGB\n"), std::string::npos) << log;
    EXPECT_EQ(linkedTasks(), 2);
    EXPECT_EQ(ScreenFade::instance().fadeFlags & ScreenFade::kFrozen, 0u) << "the fade from black runs";
    EXPECT_EQ(ScreenFade::instance().framesLeft, 14) << "a 15-frame fade, one frame run";
    EXPECT_EQ(rt.clockTicks, 0u) << "the play clock waits for the fade";
    EXPECT_TRUE(GameFlags::instance().test(1270)) << "main-dungeon entry flag";
    // Map 7 plays music 10 from the scene's first tick, once.
    EXPECT_EQ(rig.sound.music, std::vector<int32_t>{10});
    rig.tick();
    EXPECT_EQ(rig.sound.music, std::vector<int32_t>{10});
    EXPECT_TRUE(GameFlags::instance().test(926 + 10));
    EXPECT_EQ(rig.sound.reverb, (std::pair<int32_t, int32_t>{3, 5 * 400 + 0x1800}));
    // With its PRMCHAR record the player lives through its first ticks.
    for (int i = 0; i < 5; ++i) rig.tick();
    EXPECT_GT(characterList().player->status.hp, 0);
    EXPECT_EQ(gameRuntime().deathState, 0u);
    // Each tick finds the player's cell where it stands.
    Chr& player = *characterList().player;
    for (const float x : {300.0f, 700.0f}) {
        player.frame.position.x = x;
        rig.tick();
        const float at[3] = {player.frame.position.x, player.frame.position.y, player.frame.position.z};
        int32_t column = -1;
        int32_t row = -1;
        const uint32_t* cell = gameRuntime().dungeon->cellAt(at, column, row);
        ASSERT_NE(cell, nullptr) << x;
        EXPECT_EQ(player.cell, cell) << x;
        EXPECT_EQ(player.cellColumn, column) << x;
        EXPECT_EQ(player.cellRow, row) << x;
    }
}

TEST(GameScene, AFloorChangeKeepsPlayerTasksAndClock) {
    FloorRig rig;
    test::FloorFilesDesc next = oneRoomFloor(106, {rdtSpawn("PLAY", 300, 0, 300), rdtSpawn("O00A", 200, 0, 200)});
    next.table.mapNumber = 8;
    rig.writeFloor(next);
    rig.enterNewGame(105);
    for (int i = 0; i < 15 + 30; ++i) rig.tick();  // the fade from black, then one second
    const int32_t playerId = characterList().player->id;
    const uint8_t seconds = gameRuntime().clockSeconds;
    EXPECT_EQ(seconds, 1);
    EXPECT_EQ(ScreenFade::instance().sprite, nullptr) << "the fade from black is over and its quad freed";

    ItemInstance* sword = itemsGame().createItem(itemCode("SD01"), false);
    ASSERT_TRUE(itemsInventory().add(itemsContext(), sword));
    testing::internal::CaptureStderr();
    rig.changeFloor(106);
    const std::string log = testing::internal::GetCapturedStderr();
    const GameRuntime& rt = gameRuntime();
    EXPECT_EQ(rt.currentFloor, 106);
    EXPECT_EQ(rt.previousFloor, 105);
    ASSERT_NE(characterList().player, nullptr);
    EXPECT_EQ(characterList().player->id, playerId) << "not spawned again";
    EXPECT_EQ(linkedTasks(), 2);
    EXPECT_EQ(rt.clockSeconds, seconds) << "the clock keeps its value";
    EXPECT_EQ(rt.clockTicks, 0u) << "the next second is counted afresh, after the entry fade";
    EXPECT_EQ(itemsInventory().indexOf(sword), 0) << "the bag goes along";
    EXPECT_NE(log.find("game: floor 106 characters:1 O00A\n"), std::string::npos) << log;
    // Map 8's music.
    EXPECT_EQ(rig.sound.music, (std::vector<int32_t>{10, 7}));
}

// Each floor's light set, projection, follow preset (first person with flag 0x20, except
// on floor 96) and fog, set as it is entered; and whether the camera treats it as an
// ordinary floor (not 92 to 96 or 99).
TEST(GameScene, EachFloorEntersWithItsLightsProjectionCameraAndFog) {
    using Colour = std::array<float, 4>;
    const Colour hazyDiffuse{0.75f, 0.65f, 0.55f, 1.0f};
    const Colour hazyAmbient{0.35f, 0.3f, 0.25f, 1.0f};
    const Colour plainDiffuse{0.75f, 0.75f, 0.75f, 1.0f};
    const Colour plainAmbient{0.25f, 0.25f, 0.25f, 1.0f};
    const Colour haze{0.2f, 0.05f, 0.025f, 1.0f};
    const Colour black{0.0f, 0.0f, 0.0f, 1.0f};
    struct Case {
        int32_t floor;
        bool firstPerson;
        Colour diffuse;
        Colour ambient;
        float fov;
        float farZ;
        CameraPreset preset;
        Colour fog;
        float fogNear;
        float fogFar;
        uint8_t ordinary;
    };
    // clang-format off
    const Case cases[] = {
        {91,  false, hazyDiffuse,  hazyAmbient,  45, 14000, kCameraPresetWide,        haze,  200,   3000,   1},
        {91,  true,  hazyDiffuse,  hazyAmbient,  45, 14000, kCameraPresetFirstPerson, haze,  200,   3000,   1},
        {92,  false, plainDiffuse, plainAmbient, 48, 1500,  kCameraPresetStandard,    black, 755,   1500,   0},
        {96,  true,  hazyDiffuse,  hazyAmbient,  48, 70000, kCameraPresetStandard,    haze,  10000, 100000, 0},
        {97,  false, plainDiffuse, plainAmbient, 48, 1500,  kCameraPresetStandard,    black, 755,   1500,   1},
        {99,  false, plainDiffuse, plainAmbient, 45, 1500,  kCameraPresetWide,        black, 755,   1500,   0},
        {99,  true,  plainDiffuse, plainAmbient, 45, 1500,  kCameraPresetFirstPerson, black, 755,   1500,   0},
        {105, true,  plainDiffuse, plainAmbient, 48, 1500,  kCameraPresetFirstPerson, black, 755,   1500,   1},
    };
    // clang-format on
    for (const Case& c : cases) {
        GameWorldRig rig;
        rig.writeParams({{"C00A"}});
        test::FloorFilesDesc floor = oneRoomFloor(c.floor, {rdtSpawn("PLAY", 300, 0, 300)});
        floor.prefix = c.floor <= 92 ? "MO" : c.floor <= 96 ? "ME" : "MR";
        rig.writeFloor(floor);
        if (c.firstPerson) gameRuntime().playerControl.flags |= PlayerControl::kFirstPerson;
        rig.enterNewGame(c.floor);
        const GameRuntime& rt = gameRuntime();
        const SceneLights& lights = sceneLights();
        const SceneLightSet& set = lights.sets[static_cast<size_t>(lights.current) % SceneLights::kSetCount];
        EXPECT_NE(set.enabled, 0) << c.floor;
        if (c.ordinary == 0) {  // elsewhere the light follows the camera's view
            EXPECT_EQ(set.direction, (std::array<float, 3>{-1.0f, -1.0f, -1.0f})) << c.floor;
        }
        EXPECT_EQ(set.diffuse, c.diffuse) << c.floor;
        EXPECT_EQ(set.ambient, c.ambient) << c.floor;
        EXPECT_EQ(set.attenuation, (std::array<float, 3>{0.0f, 0.0f, 0.0f})) << c.floor;
        EXPECT_EQ(rt.heartTimer, 60) << c.floor;  // the heartbeat starts slow on every entry
        EXPECT_EQ(rt.heartInterval, 60) << c.floor;
        EXPECT_EQ(rt.deathState, 0u) << c.floor;
        EXPECT_EQ(rt.projection.fov, c.fov) << c.floor;
        EXPECT_EQ(rt.projection.nearZ, 10.0f) << c.floor;
        EXPECT_EQ(rt.projection.farZ, c.farZ) << c.floor;
        ASSERT_NE(rt.camera, nullptr) << c.floor;
        const CameraPreset& preset = rt.camera->preset;
        EXPECT_EQ(preset.distance, c.preset.distance) << c.floor << " first person " << c.firstPerson;
        EXPECT_EQ(preset.height, c.preset.height) << c.floor << " first person " << c.firstPerson;
        EXPECT_EQ(rt.fogColor, c.fog) << c.floor;
        EXPECT_EQ(rt.fogNear, c.fogNear) << c.floor;
        EXPECT_EQ(rt.fogFar, c.fogFar) << c.floor;
        rig.tick();  // the camera task fills its target
        EXPECT_EQ(rt.cameraTarget.ordinaryFloor, c.ordinary) << c.floor;
    }
}

// Floor 324 takes the smaller half of the player's HP as it is entered (7 leaves 4);
// other floors leave it whole.
TEST(GameScene, Floor324HalvesThePlayersHpAtEntry) {
    FloorRig rig;
    rig.writeFloor(oneRoomFloor(324, {rdtSpawn("PLAY", 300, 0, 300)}));
    rig.enterNewGame(105);
    StatusBlock& status = characterList().player->status;
    EXPECT_EQ(status.hp, status.maxHp);
    status.hp = 7;
    rig.changeFloor(324);
    ASSERT_EQ(gameRuntime().currentFloor, 324);
    EXPECT_EQ(status.hp, 4);
}

// A floor change keeps only the player's kind in the ten kind slots: on a floor with
// ten enemy kinds the player's slot leaves nine for them, and the tenth is not counted.
TEST(GameScene, AFloorChangeKeepsThePlayersKindSlot) {
    FloorRig rig;
    std::vector<test::ChrParamsDesc> params{{"C00A"}};
    std::vector<data::RdtSpawn> spawns{rdtSpawn("PLAY", 300, 0, 300)};
    for (int i = 1; i <= 10; ++i) {
        const std::string tag = (i < 10 ? "E0" : "E") + std::to_string(i) + "A";
        params.push_back({tag});
        spawns.push_back(rdtSpawn(tag.c_str(), 100.0f + 50.0f * static_cast<float>(i), 0, 700));
    }
    rig.writeParams(params);
    rig.writeFloor(oneRoomFloor(106, spawns));
    rig.enterNewGame(105);
    rig.changeFloor(106);
    ASSERT_EQ(gameRuntime().floorLoaded, 1);
    EXPECT_EQ(enemyKindsLiveCount(), 9u);
}

// The first-person camera turns the player through its hook: a quarter turn about the
// player's up axis, and the camera target faces the new way at once.
TEST(GameScene, TheCameraTurnHookTurnsThePlayerAndTheCameraTarget) {
    FloorRig rig;
    rig.enterNewGame(105);
    Chr& player = *characterList().player;
    const alchemy::Vec3 before = player.frame.forward;
    GameScene::makeHooks().turnTarget(1.5707964f);
    const alchemy::Vec3& after = player.frame.forward;
    EXPECT_NEAR(before.x * after.x + before.y * after.y + before.z * after.z, 0.0f, 1e-5f);
    EXPECT_NEAR(after.y, before.y, 1e-5f);
    const alchemy::Vec3& facing = gameRuntime().cameraTarget.facing;
    EXPECT_EQ(facing.x, after.x);
    EXPECT_EQ(facing.y, after.y);
    EXPECT_EQ(facing.z, after.z);
}

// Each tick of a loaded floor steps the effects: a spawned effect runs on.
TEST(GameScene, EachTickStepsTheEffects) {
    FloorRig rig;
    rig.enterNewGame(105);
    ASSERT_TRUE(effectsWorld().install(test::writeExi(test::exiQuadEffectDesc())));
    const alchemy::Vec3 at{300.0f, 100.0f, 300.0f};
    const int32_t id = effectsWorld().spawn(0.0f, 0, &at);
    ASSERT_NE(id, 0);
    rig.tick();
    rig.tick();
    const EffectInstance* instance = effectsWorld().findInstance(id);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->frame, 2);
    effectsWorld().killAll();
    effectsWorld().unload();
}

// Floor 92 with flag 15 lays out its key item with the point trigger that watches it.
TEST(GameScene, TheFloorEntryEventsRunOnALoadedFloor) {
    FloorRig rig;
    test::FloorFilesDesc floor = oneRoomFloor(92, {rdtSpawn("PLAY", 300, 0, 300)});
    floor.prefix = "MO";
    rig.writeFloor(floor);
    rig.enterNewGame(105);
    GameFlags::instance().set(15);
    rig.changeFloor(92);
    ASSERT_EQ(gameRuntime().floorLoaded, 1);
    ASSERT_EQ(pointTriggerCount(), 1);
    EXPECT_EQ(pointTriggerAt(0)->code, test::fourCC("PT13"));
    EXPECT_NE(pointTriggerAt(0)->target, nullptr);
}

TEST(GameScene, BrokenInstallsAreLoggedAndTheSceneStaysBlack) {
    struct Case {
        const char* name;
        const char* removed;  // under the assets folder
        const char* message;
    };
    // clang-format off
    const Case cases[] = {
        {"no floor table", "DATA/MAP/FLOOR/F105.FDT", "game: floor 105: missing DATA/MAP/FLOOR/F105.FDT\n"},
        {"no room file",   "DATA/MAP/ROOM/MR07_01.RDT", "game: floor 105: "},
        {"no collision",   "DATA/MAP/M07/MR07_01.CLS", "game: floor collision: "},
    };
    // clang-format on
    for (const Case& c : cases) {
        FloorRig rig;
        ASSERT_TRUE(std::filesystem::remove(rig.dir.path() / c.removed)) << c.name;
        testing::internal::CaptureStderr();
        rig.enterNewGame(105);
        rig.tick();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.message), std::string::npos) << c.name << "\n" << log;
        EXPECT_EQ(log.find(" characters:"), std::string::npos) << c.name;
        EXPECT_TRUE(gameSceneActive()) << c.name;
        EXPECT_EQ(gameRuntime().floorLoaded, 0) << c.name;
        EXPECT_NE(ScreenFade::instance().fadeFlags & ScreenFade::kFrozen, 0u) << c.name << ": stays black";
        EXPECT_TRUE(rig.sound.music.empty()) << c.name;
    }
}

// A PRMCHAR that is missing, not a file or refused by its reader is logged with the
// file's name and why, and the game goes on with an empty table.
TEST(GameScene, WithoutPrmCharTheGameGoesOnWithAnEmptyTable) {
    struct Case {
        const char* name;
        std::optional<std::string> file;  // none: missing; "/": a folder in its place
        const char* message;
    };
    const Case cases[] = {
        {"missing", std::nullopt, "game: PRMCHAR DATA/PARAM/PRMCHAR.PRM: "},
        {"folder", std::string("/"), "game: PRMCHAR DATA/PARAM/PRMCHAR.PRM: is a folder\n"},
        {"empty", std::string(), "game: PRMCHAR DATA/PARAM/PRMCHAR.PRM: read of 4 bytes past end at 0x0\n"},
        {"no records", std::string(8, '\0'), "game: PRMCHAR DATA/PARAM/PRMCHAR.PRM: PRMCHAR has no records\n"},
    };
    for (const Case& c : cases) {
        GameWorldRig rig;
        rig.writeFloor(oneRoomFloor(105, {rdtSpawn("PLAY", 300, 0, 300)}));
        const std::filesystem::path table = rig.dir.path() / "DATA/PARAM/PRMCHAR.PRM";
        if (c.file == "/") {
            std::filesystem::create_directories(table);
        } else if (c.file) {
            test::writeFile(table, *c.file);
        }
        testing::internal::CaptureStderr();
        rig.enterNewGame(105);
        for (int i = 0; i < 3; ++i) rig.tick();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.message), std::string::npos) << c.name << "\n" << log;
        // A file that cannot be read says why in the system's words, not as an empty table.
        if (!c.file) {
            EXPECT_EQ(log.find("past end"), std::string::npos) << log;
        }
        EXPECT_EQ(gameRuntime().floorLoaded, 1) << c.name;
        EXPECT_NE(characterList().player, nullptr) << c.name;
    }
}

TEST(GameScene, LeavingClearsFlagsUnlessTheEndingFollows) {
    for (const char* next : {"Title...", "Ending.."}) {
        FloorRig rig;
        // The HUD's textures (slots 35 to 43) come with the game and go with it.
        game::test::MemoryTextureBackend textures;
        TextureBank& bank = TextureBank::instance();
        bank.unloadAll();  // also forgets the loads that failed in earlier cases
        bank.setBackend(&textures);
        bank.setAssetsFolder(rig.dir.path());
        for (int slot : {35, 43}) ASSERT_TRUE(test::writeSolidPng(rig.dir.path() / bank.path(slot), 4, 4, 9, 9, 9));
        rig.enterNewGame(105);
        EXPECT_TRUE(bank.isLoaded(35) && bank.isLoaded(43)) << next;
        GameFlags::instance().set(500);
        ItemInstance* sword = itemsGame().createItem(itemCode("SD01"), false);
        ASSERT_TRUE(itemsInventory().add(itemsContext(), sword));
        SceneManager::instance().request(sceneIdPack(next));
        rig.tick();
        const bool toEnding = std::string(next) == "Ending..";
        EXPECT_EQ(GameFlags::instance().test(500), toEnding) << next;
        EXPECT_EQ(itemsInventory().count, toEnding ? 1 : 0) << next << ": the bag stays only for the ending";
        EXPECT_FALSE(gameSceneActive()) << next;
        EXPECT_EQ(currentDungeon(), nullptr) << next;
        EXPECT_EQ(characterList().player, nullptr) << next;
        EXPECT_EQ(gameRuntime().camera, nullptr) << next;
        EXPECT_FALSE(bank.isLoaded(35)) << next;
        EXPECT_FALSE(bank.isLoaded(43)) << next;
        bank.unloadAll();
        bank.setBackend(nullptr);
        bank.setAssetsFolder({});
    }
}

// Every floor entry starts with bloom 0.5 / 0.5, depth of field at 1100 and the
// overlay at 0.12, at once; a floor change or leaving the game ends a running talk.
TEST(GameScene, FloorsEnterWithTheirScreenEffectsAndLeaveWithoutATalk) {
    FloorRig rig;
    test::FloorFilesDesc next = oneRoomFloor(106, {rdtSpawn("PLAY", 300, 0, 300)});
    rig.writeFloor(next);
    game::test::FakeTalkWorld world;
    for (const char* leaveTo : {"Game....", "Title..."}) {
        if (std::string(leaveTo) == "Game....") {
            rig.enterNewGame(105);
        }
        const ::zimbrel::game::post::ScreenFxState& fx = ::zimbrel::game::post::screenFx();
        EXPECT_NE(fx.bloom.flags & ::zimbrel::game::post::ScreenFxState::kActive, 0u) << leaveTo;
        EXPECT_EQ(fx.bloom.gain, 0.5f);
        EXPECT_EQ(fx.bloom.strength, 0.5f);
        EXPECT_NE(fx.dof.flags & ::zimbrel::game::post::ScreenFxState::kActive, 0u);
        EXPECT_EQ(fx.dof.distance, 1100.0f);
        EXPECT_NE(fx.overlay.flags & ::zimbrel::game::post::ScreenFxState::kActive, 0u);
        EXPECT_EQ(fx.overlay.level, 0.12f);

        setTalkWorld(&world);
        TalkManager& talk = talkManager();
        talk.active = 1;
        talk.state = TalkManager::Talking;
        talk.entry = 3;
        if (std::string(leaveTo) == "Game....") {
            rig.changeFloor(106);
            EXPECT_EQ(gameRuntime().currentFloor, 106);
        } else {
            SceneManager::instance().request(sceneIdPack(leaveTo));
            rig.tick();
            EXPECT_FALSE(gameSceneActive());
        }
        EXPECT_EQ(talk.active, 0) << leaveTo;
        EXPECT_EQ(talk.state, TalkManager::Idle) << leaveTo;
        setTalkWorld(nullptr);
    }
}

// Start during an event asks for an ordinary skip: an event locked against skips goes on.
TEST(GameScene, ThePauseCodesSkipLeavesALockedEventRunning) {
    GameWorldRig rig;
    for (int32_t locked : {1, 0}) {
        EventState& event = eventState();
        event.skipCountdown = -1;
        event.framesSinceStart = 60;
        event.skippable = 1;
        event.skipLocked = locked;
        gameSceneObjects().pauseHooks.skipEvent();
        EXPECT_EQ(event.skipCountdown, locked != 0 ? -1 : 30) << "locked " << locked;
    }
    // Pausing stops every sound effect (handle 0xfffe: all of them) in fade mode 2.
    gameSceneObjects().pauseHooks.stopSoundEffects();
    EXPECT_EQ(rig.sound.stoppedEffects, (std::vector<std::pair<uint32_t, int32_t>>{{0xfffeu, 2}}));
}

TEST(GameScene, StartFloorRequestsTheSceneOnlyWhenAsked) {
    GameWorldRig rig;
    gameSetStartFloor(12, 0);
    EXPECT_EQ(gameStartFloor(), 12);
    EXPECT_FALSE(SceneManager::instance().switchPending());
    gameSetStartFloor(13, 1);
    EXPECT_EQ(gameRuntime().nextFloor, 13);
    EXPECT_EQ(SceneManager::instance().requestedId, sceneIdPack("Game...."));
}

}  // namespace
