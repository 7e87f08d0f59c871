#include "game/world/runtime_hooks.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>

#include "audio/sound_manager.h"
#include "audio/sound_system.h"
#include "fixtures/exi_writer.h"
#include "fixtures/item_tables.h"
#include "game/app/session_control.h"
#include "game/chr/act_runner.h"
#include "game/chr/chr_runtime_hooks.h"
#include "game/combat/move_hooks.h"
#include "game/effects/effects_world.h"
#include "game/events/event_bindings.h"
#include "game/events/event_mode.h"
#include "game/floor/dungeon_harness.h"
#include "game/floor/game_camera.h"
#include "game/hud/game_ui.h"
#include "game/hud/mini_map.h"
#include "game/items/inventory.h"
#include "game/items/item_codes.h"
#include "game/items/items.h"
#include "game/objects/game_adapter.h"
#include "game/player/player_control.h"
#include "game/shell/game_config.h"
#include "game/shell/game_flags.h"
#include "game/talk/talk_manager.h"
#include "game/world/game_hooks.h"

namespace {

using namespace zimbrel;
using namespace zimbrel::game;

class RuntimeHooks : public ::testing::Test {
protected:
    void SetUp() override { gameSessionReset(); }
    void TearDown() override { gameSessionReset(); }
};

// The session's assembly fills the event player's two slots; a player's spawn
// fills them again.
TEST_F(RuntimeHooks, PlayerSpawnFillsTheEventPlayersTwoSlots) {
    EXPECT_TRUE(eventBindings().holdPlayer && eventBindings().statusVisual);
    eventBindings().holdPlayer = nullptr;
    eventBindings().statusVisual = nullptr;
    Chr* player = characterList().spawnNamed("C00A", true);
    ASSERT_TRUE(eventBindings().holdPlayer && eventBindings().statusVisual);
    characterList().player = player;
    player->reaction = ChrReaction{};
    eventStart(4);  // the event player holds the player
    EXPECT_EQ(player->reaction.requested, ChrReaction::PostEvent);
    EXPECT_EQ(player->reaction.value, 0);
    EXPECT_EQ(player->reaction.priority, 2);

    player->status.owner = player;
    player->status.statusEffect[3] = 12;
    int ended = -1;
    chrRuntimeHooks().endEffect = [&](int id) { ended = id; };
    eventBindings().statusVisual(3, false);
    EXPECT_EQ(ended, 12);
    EXPECT_EQ(player->status.statusEffect[3], -1);
}

TEST_F(RuntimeHooks, ActionRunnerReachesTheButtonMapAndTheCounters) {
    EXPECT_TRUE(actRunnerHooks().actionButton);  // the session's assembly
    const ActRunnerHooks& hooks = actRunnerHooks();
    ButtonMap::instance().buttons[2] = 0x8000;
    EXPECT_EQ(hooks.actionButton(10), 0x8000u);  // action AND 7
    GameCounters expected;
    expected.add(2, 3);
    hooks.addCounter(2, 3);
    EXPECT_EQ(GameCounters::instance().words, expected.words);
    EXPECT_EQ(hooks.playerControl(), nullptr);
    hooks.startEvent(17);
    EXPECT_EQ(eventState().lastStarted, 17);

    // A voice at full volume; music with no fade, looping.
    struct Recorder : SoundManager {
        void playVoice(float volume, int32_t id) override { voice = {volume, id}; }
        void playBgm(int32_t id, int32_t fade, int32_t loop) override { bgm = {id, fade, loop}; }
        std::pair<float, int32_t> voice{0.0f, -1};
        std::array<int32_t, 3> bgm{-1, -1, -1};
    } sound;
    soundSetManager(&sound);
    hooks.playVoice(21);
    hooks.playBgm(8);
    soundSetManager(nullptr);
    EXPECT_EQ(sound.voice, (std::pair<float, int32_t>{1.0f, 21}));
    EXPECT_EQ(sound.bgm, (std::array<int32_t, 3>{8, 0, 1}));
}

// The movement code's room slots: the id byte of a room of the floor, and a room's place
// (column or row x 1600 + 100) on an ordinary floor; 0 past the rooms, on a fixed floor
// and without a floor.
TEST_F(RuntimeHooks, RoomSlotsGiveTheRoomsIdAndPlace) {
    const MoveHooks& hooks = moveHooks();
    EXPECT_EQ(hooks.roomKind(0), 0);
    EXPECT_EQ(hooks.roomOriginX(0), 0.0f);
    for (const int32_t floor : {105, 99}) {
        test::DungeonHarness harness(floor);
        harness.addRoom(7, 1, 1, 2, 3);
        harness.addRoom(9, 1, 1, 0, 0);
        setCurrentDungeon(&harness.dungeon);
        EXPECT_EQ(hooks.roomKind(0), 7);
        EXPECT_EQ(hooks.roomKind(1), 9);
        EXPECT_EQ(hooks.roomKind(2), 0);
        EXPECT_EQ(hooks.roomKind(-1), 0);
        const bool ordinary = floor == 105;
        EXPECT_EQ(hooks.roomOriginX(0), ordinary ? 3300.0f : 0.0f) << floor;
        EXPECT_EQ(hooks.roomOriginZ(0), ordinary ? 4900.0f : 0.0f) << floor;
        EXPECT_EQ(hooks.roomOriginX(1), ordinary ? 100.0f : 0.0f) << floor;
        EXPECT_EQ(hooks.roomOriginX(-1), 0.0f) << floor;
        setCurrentDungeon(nullptr);
    }
}

// The gun's fallback asks whether the weapon in the first equipment slot has uses left.
TEST_F(RuntimeHooks, TheWeaponSlotAsksForUsesLeft) {
    const MoveHooks& hooks = moveHooks();
    EXPECT_FALSE(hooks.weaponHasCounter());
    ItemInstance weapon;
    itemsInventory().equipment[Inventory::kSlotSword] = &weapon;
    for (const int32_t uses : {0, 1, 2}) {
        weapon.counter = uses;
        EXPECT_EQ(hooks.weaponHasCounter(), uses != 0) << uses;
    }
    itemsInventory().equipment = {};
}

// The throw preview copies every vertex of the item's arc: the first pair stands at the
// start, shifted by the phase (1.0 less one step: 0.95) along the side vector either way.
TEST_F(RuntimeHooks, TheThrowPreviewCopiesTheArcFromItsFirstVertex) {
    ItemInstance item;
    float vertices[PlayerControl::kArcVertices][3];
    for (auto& vertex : vertices) vertex[0] = vertex[1] = vertex[2] = -1.0f;
    std::array<unsigned, PlayerControl::kArcVertices> colours{};
    moveHooks().throwPreview(&item, {10.0f, 20.0f, 30.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, vertices,
                             colours.data());
    EXPECT_FLOAT_EQ(vertices[0][0], 10.95f);
    EXPECT_FLOAT_EQ(vertices[1][0], 9.05f);
    for (const auto* vertex : {vertices[0], vertices[1]}) {
        EXPECT_FLOAT_EQ(vertex[1], 20.0f);
        EXPECT_FLOAT_EQ(vertex[2], 30.0f);
    }
    EXPECT_EQ(colours[0], 0xff00f500u);  // green (0.95 x 0.75 + 0.25) x 255, truncated
}

// The combat runtime asks whether a character is the talk's current speaker.
TEST_F(RuntimeHooks, TheSpeakerIsTheCharacterTheTalkNames) {
    Chr* npc = characterList().spawnNamed("C05A", true);
    Chr* other = characterList().spawnNamed("C06A", true);
    ASSERT_TRUE(npc != nullptr && other != nullptr);
    npc->kind = Chr::Npc;
    other->kind = Chr::Npc;
    const ChrRuntimeHooks& hooks = chrRuntimeHooks();
    EXPECT_FALSE(hooks.talkSpeaker(*npc)) << "no speaker";
    talkManager().speaker = npc->tag;
    EXPECT_TRUE(hooks.talkSpeaker(*npc));
    EXPECT_FALSE(hooks.talkSpeaker(*other));
    talkManager().speaker = 0;
}

// The mini-map's full-screen flag is the map view's corner mode turned around.
TEST_F(RuntimeHooks, TheMiniMapsFullScreenFlagIsTheCornerModeTurnedAround) {
    const MoveHooks& hooks = moveHooks();
    for (const bool full : {false, true, false}) {
        hooks.setMiniMapFullScreen(full);
        EXPECT_EQ(mapView().cornerMode, full ? 0 : 1);
        EXPECT_EQ(hooks.miniMapFullScreen(), full);
    }
}

// The freeze (status 12) is refused to the E16 and E19 families and to anyone
// standing on the floor of the rooms the floor's map number shuts off.
TEST_F(RuntimeHooks, TheFreezeIsRefusedByTagAndByTheRoomsOfTheMapNumber) {
    const ChrRuntimeHooks& hooks = chrRuntimeHooks();
    ASSERT_TRUE(hooks.mayInflictStatus12 && hooks.itemMenuOpen && hooks.moveEffect);
    itemsMenu().open = 1;
    EXPECT_TRUE(hooks.itemMenuOpen());
    itemsMenu().open = 0;
    EXPECT_FALSE(hooks.itemMenuOpen());

    zimbrel::test::DungeonHarness harness;
    Chr* chr = characterList().spawnNamed("E01A", true);
    ASSERT_NE(chr, nullptr);
    chr->status.owner = chr;
    StatusBlock ownerless;
    EXPECT_TRUE(hooks.mayInflictStatus12(ownerless));
    EXPECT_TRUE(hooks.mayInflictStatus12(chr->status));  // no floor, no cell
    // clang-format off
    const struct { const char* tag; uint8_t map; uint8_t roomId; uint32_t cellType; bool allowed; } cases[] = {
        {"E16A", 1, 1, 0x1000, false}, {"E19B", 1, 1, 0x1000, false}, {"E17A", 1, 1, 0x1000, true},
        {"E01A", 4, 12, 0x1000, false}, {"E01A", 4, 13, 0x1000, false}, {"E01A", 4, 14, 0x1000, true},
        {"E01A", 2, 20, 0x1000, false}, {"E01A", 2, 21, 0x1000, false}, {"E01A", 2, 12, 0x1000, true},
        {"E01A", 0, 21, 0x1000, false}, {"E01A", 0, 24, 0x1000, false}, {"E01A", 0, 25, 0x1000, true},
        {"E01A", 4, 11, 0x1000, true}, {"E01A", 2, 19, 0x1000, true}, {"E01A", 2, 22, 0x1000, true},
        {"E01A", 0, 20, 0x1000, true},
        {"E01A", 4, 12, 0x2000, true},  // a corridor cell of that room's slot
        {"E01A", 4, 12, 0x1001, true},  // a room slot past the floor's rooms
        {"E01A", 3, 12, 0x1000, true},
    };
    // clang-format on
    harness.addRoom(1, 1, 1);
    setCurrentDungeon(&harness.dungeon);
    for (const auto& c : cases) {
        chr->tag = itemCodeFromText(c.tag, "test");
        harness.dungeon.fdt.mapNumber = c.map;
        harness.dungeon.rooms[0].id = c.roomId;
        uint32_t cellWord = c.cellType;  // room slot 0
        chr->cell = &cellWord;
        EXPECT_EQ(hooks.mayInflictStatus12(chr->status), c.allowed)
            << c.tag << " map " << int(c.map) << " room " << int(c.roomId);
        chr->cell = nullptr;
    }
    setCurrentDungeon(nullptr);
}

// The attack speed of the player's attacks: its first sword "SD13", and the
// "WM16" parts of both swords' chains and of the worn item's chain. Other
// characters only take the WM16 chain of their own worn item.
TEST_F(RuntimeHooks, AttackRateInputsComeFromThePlayersSwordsAndTheWornItem) {
    itemRulesInit();
    zimbrel::test::itemTablesInstallPlain(itemTables(), 20);
    setItemTablesLoaded(true);
    Chr* player = characterList().spawnNamed("C00A", true);
    Chr* enemy = characterList().spawnNamed("E01A", true);
    ASSERT_TRUE(player && enemy);
    characterList().player = player;
    player->status.owner = player;
    enemy->status.owner = enemy;
    const auto chain = [](std::initializer_list<const char*> codes) -> ItemInstance* {
        ItemInstance* first = nullptr;
        ItemInstance* last = nullptr;
        for (const char* code : codes) {
            ItemInstance* item = itemsGame().createItem(itemCodeFromText(code, "test"), false);
            (last != nullptr ? last->linkB : first) = item;
            last = item;
        }
        return first;
    };
    struct Case {
        const char* name;
        std::initializer_list<const char*> sword;
        std::initializer_list<const char*> second;
        std::initializer_list<const char*> worn;
        bool presetBoost;
        bool boost;
        int32_t steps;
        int32_t enemySteps;
    };
    // clang-format off
    const Case cases[] = {
        {"SD13 alone",             {"SD13"},                 {},               {},               false, true,  0, 0},
        {"no first sword",         {},                       {},               {},               true,  true,  0, 0},
        {"another sword clears",   {"SD01"},                 {},               {},               true,  false, 0, 0},
        {"WM16 first link",        {"SD01", "WM16"},         {},               {},               false, false, 1, 0},
        {"WM16 second link",       {"SD01", "WM01", "WM16"}, {},               {},               false, false, 2, 0},
        {"two WM16 links",         {"SD13", "WM16", "WM16"}, {},               {},               false, true,  2, 0},
        {"WM16 third link",        {"SD01", "WM01", "WM02", "WM16"}, {},       {},               false, false, 1, 0},
        {"WM16 fourth link",       {"SD01", "WM01", "WM02", "WM03", "WM16"}, {}, {},             false, false, 0, 0},
        {"second sword",           {"SD01"},                 {"SD02", "WM16"}, {},               false, false, 1, 0},
        {"worn WM16",              {},                       {},               {"WM16"},         false, false, 1, 1},
        {"worn chain",             {"SD01", "WM16"},         {},               {"WM01", "WM16"}, false, false, 3, 2},
    };
    // clang-format on
    Inventory& bag = itemsInventory();
    for (const Case& c : cases) {
        bag.equipment[Inventory::kSlotSword] = chain(c.sword);
        bag.equipment[Inventory::kSlotSecondSword] = chain(c.second);
        ItemInstance* worn = chain(c.worn);
        player->status.wornInstance = worn;
        enemy->status.wornInstance = worn;
        alchemy::AttackRateInputs inputs;
        inputs.baseBoost = c.presetBoost;
        chrRuntimeHooks().attackRate(player->status, inputs);
        EXPECT_EQ(inputs.baseBoost, c.boost) << c.name;
        EXPECT_EQ(inputs.stepCount, c.steps) << c.name;
        alchemy::AttackRateInputs theirs;
        chrRuntimeHooks().attackRate(enemy->status, theirs);
        EXPECT_FALSE(theirs.baseBoost) << c.name;
        EXPECT_EQ(theirs.stepCount, c.enemySteps) << c.name;
    }
    bag.equipment = {};
    player->status.wornInstance = nullptr;
    enemy->status.wornInstance = nullptr;
}

// At an event's end the game camera snaps behind the player only when the
// player turned while the event ran.
TEST_F(RuntimeHooks, TheEventsEndResetsTheCameraWhenThePlayerTurned) {
    const EventBindings& bindings = eventBindings();
    ASSERT_TRUE(bindings.resetCameraIfTurned);
    bindings.resetCameraIfTurned();  // no camera: nothing
    CameraTarget target;
    target.facing = {0.0f, 0.0f, 1.0f};
    CameraProjection projection;
    GameCamera camera(&target, &projection, {});
    camera.resetIfTargetTurned();
    PlayerControl control;
    control.camera = &camera;
    setPlayerControl(&control);
    const int32_t serial = camera.serial;
    bindings.resetCameraIfTurned();
    EXPECT_EQ(camera.serial, serial);
    target.facing = {1.0f, 0.0f, 0.0f};
    bindings.resetCameraIfTurned();
    EXPECT_EQ(camera.serial, serial + 1);
    setPlayerControl(nullptr);
}

// The HUD and camera slots are the session's; the game scene's entry adds the
// player-control hook.
// The combat runtime's effect slot starts the effect at the position, with no forward
// offset and the scale on all three axes.
TEST_F(RuntimeHooks, TheCombatEffectSlotStartsTheEffectWhereItIsAsked) {
    zimbrel::test::ExiDesc desc = zimbrel::test::exiQuadEffectDesc();
    desc.effects.resize(8, desc.effects[0]);
    ASSERT_TRUE(effectsWorld().install(zimbrel::test::writeExi(desc)));
    chrRuntimeHooks().spawnEffect(3, alchemy::Vec3{10.0f, 20.0f, 30.0f}, nullptr, 2.0f);
    const EffectInstance* spawned = nullptr;
    for (const EffectInstance& instance : effectsWorld().instances)
        if (instance.inUse != 0 && instance.effect == 3) spawned = &instance;
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->forwardOffset, 0.0f);
    EXPECT_FLOAT_EQ(spawned->placement[12], 10.0f);
    EXPECT_FLOAT_EQ(spawned->placement[14], 30.0f);
    EXPECT_EQ(spawned->scale, (std::array<float, 4>{2.0f, 2.0f, 2.0f, 1.0f}));
    effectsWorld().killAll();
}

// The combat runtime's mute slot silences the sound system only while the game's own
// sound manager is the current one.
TEST_F(RuntimeHooks, TheMuteSlotActsOnlyWithTheGamesSoundManager) {
    audio::SoundSystem system;
    eventBindSoundSystem(&system);
    chrRuntimeHooks().muteSeAndVoice(true);
    EXPECT_FALSE(system.muted) << "the stub manager is current";
    SoundManager game;
    soundSetManager(&game);
    chrRuntimeHooks().muteSeAndVoice(true);
    EXPECT_TRUE(system.muted);
    chrRuntimeHooks().muteSeAndVoice(false);
    EXPECT_FALSE(system.muted);
    soundSetManager(nullptr);
    eventBindSoundSystem(nullptr);
}

TEST_F(RuntimeHooks, SceneHooksReachTheHudAndTheCamera) {
    EXPECT_FALSE(playerControlHook());
    installSceneRuntimeHooks();
    EXPECT_TRUE(playerControlHook());
    ChrRuntimeHooks& hooks = chrRuntimeHooks();
    hooks.hudSetHp(42);
    hooks.hudSetVt(17);
    EXPECT_EQ(itemsStatusHud().hpTarget, 42);
    EXPECT_EQ(itemsStatusHud().vtTarget, 17);
    EXPECT_EQ(hooks.cameraEye().y, 0.0f);  // no camera

    CameraTarget target;
    CameraProjection projection;
    GameCamera camera(&target, &projection, {});
    camera.matrix[13] = 250.0f;
    PlayerControl control;
    control.camera = &camera;
    setPlayerControl(&control);
    EXPECT_EQ(hooks.cameraEye().y, 250.0f);
    setPlayerControl(nullptr);
}

}  // namespace
