// The talk system's installation into the game, and the game's talk world over
// the character list and the item records.
#include "game/world/talk_install.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "audio/game_sound_manager.h"
#include "audio/sound_manager.h"
#include "audio/sound_system.h"
#include "data/act.h"
#include "data/asset_paths.h"
#include "fixtures/exi_writer.h"
#include "fixtures/item_tables.h"
#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/chr/chr_runtime.h"
#include "game/combat/attack_table.h"
#include "game/effects/effects_world.h"
#include "game/events/event_mode.h"
#include "game/floor/dungeon.h"
#include "game/floor/floor_info.h"
#include "game/hud/game_ui.h"
#include "game/items/items.h"
#include "game/objects/game_adapter.h"
#include "game/shell/game_config.h"
#include "game/shell/game_flags.h"
#include "game/shell/scene.h"
#include "game/shell/scene_manager.h"
#include "game/talk/talk_manager.h"
#include "game/ui2d/screen_fade.h"
#include "game/ui2d/system_message.h"
#include "game/world/game_runtime.h"
#include "game/world/game_talk_world.h"
#include "test_support.h"

namespace zimbrel::game {
namespace {

class TalkInstall : public ::testing::Test {
protected:
    void SetUp() override { gameSessionReset(); }
    void TearDown() override {
        soundSetManager(nullptr);
        gameSessionReset();
    }
};

// What the talks ask of a sound manager that has no sound system behind it.
class TalkSound final : public SoundManager {
public:
    void playVoice(float volume, int32_t id) override { voices.push_back({id, volume}); }
    uint32_t playSe(float volume, int32_t id) override {
        effects.push_back({id, volume});
        return 0x30000u + static_cast<uint32_t>(id);
    }
    void fadeBgmLevel(float level, int32_t fade) override { music = {level, fade}; }
    std::vector<std::pair<int32_t, float>> voices;  // id and volume of each
    std::vector<std::pair<int32_t, float>> effects;
    std::pair<float, int32_t> music{-1.0f, -1};
};

TEST_F(TalkInstall, TheSessionInstallsTheTalks) {
    EXPECT_EQ(talkWorld(), &gameTalkWorld()) << "the session's assembly installs the talks";
    EXPECT_EQ(talkConditionHooks().characterPresent, &talkNpcPresentHook);
    EXPECT_NE(talkConditionHooks().storageCount, nullptr);
}

TEST_F(TalkInstall, TheGameWorldChecksItsHandles) {
    TalkWorld& world = gameTalkWorld();
    EXPECT_EQ(world.itemInfo(0).code, 0u);

    CharacterList& list = characterList();
    auto owned = std::make_unique<Chr>();
    owned->kind = Chr::Item;
    owned->tag = talkCode("IT01");
    Chr* entity = list.adopt(std::move(owned));
    list.activate(entity);
    // An item entity without an item stands for itself: its kind and tag.
    const TalkItemHandle handle = world.entityItem(entity);
    EXPECT_EQ(handle, talkCharacterHandle(entity));
    const TalkItemInfo info = world.itemInfo(handle);
    EXPECT_EQ(info.word, static_cast<int32_t>(Chr::Item));
    EXPECT_EQ(info.code, talkCode("IT01"));
    EXPECT_EQ(world.entityItem(nullptr), 0u);

    // A character that left the list is no longer read through its handle.
    entity->flags |= Chr::kFlagRemoved;
    list.purge();
    EXPECT_EQ(world.itemInfo(handle).code, 0u);

    // An item record the item rules do not own reads as nothing.
    ItemInstance stray;
    stray.code = talkCode("GN00");
    EXPECT_EQ(world.itemInfo(talkItemHandle(&stray)).code, 0u);
    world.setItemFlags(talkItemHandle(&stray), 0x10000);
    EXPECT_EQ(stray.state, 0u);

    // One they own is read and marked through its handle.
    itemRulesInit();
    zimbrel::test::itemTablesInstallPlain(itemTables(), 4);
    ItemInstance* record = itemsGame().createItem(talkCode("GN00"), false);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(world.itemInfo(talkItemHandle(record)).code, talkCode("GN00"));
    const uint32_t before = record->state;
    world.setItemFlags(talkItemHandle(record), 0x10000);
    EXPECT_EQ(record->state, before | 0x10000u);
}

// The item menu's last hand-over reaches the talk triggers through the game world.
TEST_F(TalkInstall, TheGameWorldReadsAndClearsTheItemMenusHandOver) {
    TalkWorld& world = gameTalkWorld();
    EXPECT_EQ(world.itemMenuTargetNpc(), 0u);
    EXPECT_EQ(world.itemMenuGivenItem(), 0u);
    ItemInstance given;
    itemsMenu().handOverTag = talkCode("C03A");
    itemsMenu().handOverItem = &given;
    EXPECT_EQ(world.itemMenuTargetNpc(), talkCode("C03A"));
    EXPECT_EQ(world.itemMenuGivenItem(), talkItemHandle(&given));
    world.clearItemMenuTarget();
    EXPECT_EQ(world.itemMenuTargetNpc(), 0xFFFFFFFFu);
}

// The game world answers from the game's own state: the scene, the event mode, a
// running screen fade and the talk camera's option bit 2.
TEST_F(TalkInstall, TheGameWorldAnswersFromTheGamesState) {
    TalkWorld& world = gameTalkWorld();
    SceneManager::instance().currentId = sceneIdPack("Game....");
    EXPECT_TRUE(world.isGameScene());
    SceneManager::instance().currentId = sceneIdPack("Title...");
    EXPECT_FALSE(world.isGameScene());

    EXPECT_EQ(world.isEventMode(), 0);
    eventSetMode(1);
    EXPECT_NE(world.isEventMode(), 0);
    eventSetMode(0);
    EXPECT_EQ(world.isEventMode(), 0);

    EXPECT_FALSE(world.isFading());
    ScreenFade::instance().start(0x80000000u, 30, 0);
    EXPECT_TRUE(world.isFading());

    const uint32_t options = GameConfig::instance().optionBits;
    GameConfig::instance().optionBits = 1u << 2;
    EXPECT_TRUE(world.optionFlag());
    GameConfig::instance().optionBits = ~(1u << 2);
    EXPECT_FALSE(world.optionFlag());
    GameConfig::instance().optionBits = options;

    // A talk's crossfade asks the event state for a three-frame blend from value 0.
    eventState().crossfadeValue = 0.5f;
    world.requestCrossfade();
    EXPECT_EQ(eventState().crossfadePending, 1);
    EXPECT_EQ(eventState().crossfadeRequestFrames, 3);
    EXPECT_EQ(eventState().crossfadeValue, 0.0f);
}

// A character's kind (1 non-player character, 2 enemy) and its four-character tag; no
// character has tag 0.
TEST_F(TalkInstall, TheGameWorldGivesACharactersKindAndTag) {
    TalkWorld& world = gameTalkWorld();
    // clang-format off
    const struct { uint32_t kind; const char* tag; int32_t seen; } rows[] = {
        {Chr::Npc, "C03A", 1}, {Chr::Enemy, "E001", 2},
    };
    // clang-format on
    for (const auto& r : rows) {
        Chr chr;
        chr.kind = r.kind;
        chr.tag = talkCodeOf(r.tag);
        EXPECT_EQ(world.characterKind(&chr), r.seen) << r.tag;
        EXPECT_EQ(world.characterCode(&chr), talkCodeOf(r.tag)) << r.tag;
    }
    EXPECT_EQ(world.characterCode(nullptr), 0u);
}

// A character's held item reaches the talks as its handle; no character holds nothing.
TEST_F(TalkInstall, TheGameWorldGivesTheHeldItemsHandle) {
    TalkWorld& world = gameTalkWorld();
    ItemInstance held;
    Chr chr;
    chr.heldItem = &held;
    EXPECT_EQ(world.heldItem(&chr), talkItemHandle(&held));
    EXPECT_EQ(world.heldItem(nullptr), 0u);
}

// The talks walk the live characters by index; a removed one, and any index outside the list, is none.
TEST_F(TalkInstall, TheGameWorldListsTheLiveCharacters) {
    TalkWorld& world = gameTalkWorld();
    CharacterList& list = characterList();
    ASSERT_EQ(world.characterCount(), 0);
    Chr* first = list.adopt(std::make_unique<Chr>());
    list.activate(first);
    Chr* second = list.adopt(std::make_unique<Chr>());
    list.activate(second);
    EXPECT_EQ(world.characterCount(), 2);
    EXPECT_EQ(world.characterAt(0), first);
    EXPECT_EQ(world.characterAt(1), second);
    EXPECT_EQ(world.characterAt(2), nullptr);
    EXPECT_EQ(world.characterAt(-1), nullptr);
    second->flags |= Chr::kFlagRemoved;
    EXPECT_EQ(world.characterAt(1), nullptr);
    EXPECT_EQ(world.characterAt(0), first);
}

// The talks read a character's last hit from its hit volume's first memory: only a fresh,
// counted hit by an attacker fills the 32 rows; anything else, or no volume, gives none.
TEST_F(TalkInstall, TheGameWorldReadsACharactersLastHit) {
    TalkWorld& world = gameTalkWorld();
    Chr victim;
    Chr attacker;
    TalkHitRecord out[32];
    EXPECT_EQ(world.hitRecords(&victim, out), 0) << "no volume";
    HitVolume& volume = attackTable().hitVolumes[0];
    volume.owner = &victim;
    const std::tuple<Chr*, uint32_t, int32_t> hits[] = {
        {&attacker, 1, 32}, {&attacker, 0x10001, 32}, {&attacker, 3, 0}, {&attacker, 2, 0}, {nullptr, 1, 0}};
    for (const auto& [by, state, count] : hits) {
        volume.memories[0].attacker = by;
        volume.memories[0].hitWord = 0x40;
        volume.memories[0].state = state;
        out[0] = out[31] = {};
        EXPECT_EQ(world.hitRecords(&victim, out), count) << state;
        if (count == 0) continue;
        for (const TalkHitRecord& row : {out[0], out[31]}) {
            EXPECT_EQ(row.attacker, &attacker);
            EXPECT_EQ(row.damage, 0x40u);
            EXPECT_EQ(row.stateBits, state);
        }
    }
    volume = {};
}

// A room's class byte on the current floor; -1 without a floor and for a room outside it.
TEST_F(TalkInstall, TheGameWorldReadsARoomsClass) {
    TalkWorld& world = gameTalkWorld();
    EXPECT_EQ(world.roomClass(0), -1) << "no floor";
    zimbrel::data::AssetRoot assets{"."};
    uint32_t layoutRandom = 0;
    Dungeon dungeon(assets, &layoutRandom);
    dungeon.roomCount = 2;
    dungeon.rooms[0].id = 7;
    dungeon.rooms[1].id = 9;
    setCurrentDungeon(&dungeon);
    const std::pair<int32_t, int32_t> rooms[] = {{-1, -1}, {0, 7}, {1, 9}, {2, -1}};
    for (const auto& [room, id] : rooms) EXPECT_EQ(world.roomClass(room), id) << room;
    setCurrentDungeon(nullptr);
}

TEST_F(TalkInstall, RoomOfTheCellUnderACharacter) {
    TalkWorld& world = gameTalkWorld();
    Chr chr;
    EXPECT_EQ(world.roomId(&chr), -2);
    uint32_t cell = 0x1000 + 5;
    chr.cell = &cell;
    EXPECT_EQ(world.roomId(&chr), 5);
    cell = 0x2003;  // a corridor cell
    EXPECT_EQ(world.roomId(&chr), -1);
}

// The item-found flags the talks count: the runs 300..361, 365, 369..387, ...,
// 615..648, each at both ends; the flags just outside them do not count.
TEST_F(TalkInstall, TheGameWorldCountsTheItemFoundFlags) {
    // clang-format off
    const std::pair<uint32_t, uint32_t> runs[] = {
        {300, 361}, {365, 365}, {369, 387}, {391, 403}, {407, 409}, {413, 416}, {420, 446},
        {450, 474}, {478, 499}, {503, 530}, {534, 559}, {563, 585}, {589, 611}, {615, 648},
    };
    // clang-format on
    GameFlags& flags = GameFlags::instance();
    int32_t inside = 0;
    for (const auto& [first, last] : runs) {
        flags.set(first - 1);
        flags.set(last + 1);
        EXPECT_EQ(gameTalkWorld().countSetFlags(), inside) << first << " " << last;
        flags.set(first);
        flags.set(last);
        inside += first == last ? 1 : 2;
        EXPECT_EQ(gameTalkWorld().countSetFlags(), inside) << first << " " << last;
    }
}

// A talk file is read from the game's data; a missing one reads nothing.
TEST_F(TalkInstall, TheGameWorldReadsTalkFiles) {
    const std::filesystem::path file = assetsDir() / "DATA" / "TALK_EN" / "ZZ_TEST.TLK";
    std::filesystem::create_directories(file.parent_path());
    zimbrel::test::writeFile(file, "talk");
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(gameTalkWorld().readTalkFile("DATA/TALK_EN/ZZ_TEST.TLK", bytes));
    EXPECT_EQ(bytes.size(), 4u);
    std::filesystem::remove(file);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(gameTalkWorld().readTalkFile("DATA/TALK_EN/ZZ_TEST.TLK", bytes));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("talk: cannot open"), std::string::npos);

    // While a floor is loaded its pack's copy is read first; without one, the main copy.
    const std::filesystem::path packs = assetsDir() / "PACKS";
    zimbrel::test::writeFile(file, "talk");
    zimbrel::test::writeFile(packs / "F007" / "DATA" / "TALK_EN" / "ZZ_TEST.TLK", "pack!");
    gameRuntime().currentFloor = 7;
    zimbrel::data::AssetRoot assets{"."};
    uint32_t layoutRandom = 0;
    Dungeon dungeon(assets, &layoutRandom);
    for (const bool floor : {true, false}) {
        setCurrentDungeon(floor ? &dungeon : nullptr);
        EXPECT_TRUE(gameTalkWorld().readTalkFile("DATA/TALK_EN/ZZ_TEST.TLK", bytes));
        EXPECT_EQ(bytes.size(), floor ? 5u : 4u) << floor;
    }
    setCurrentDungeon(nullptr);
    std::filesystem::remove(file);
    std::filesystem::remove_all(packs / "F007");
}

// The floor's flags as the floor information forces them on and off, nothing without a
// floor; the game-run flags when registered; the talk value of a floorless game.
TEST_F(TalkInstall, TheGameWorldReadsTheFloorAndRunFlags) {
    TalkWorld& world = gameTalkWorld();
    zimbrel::data::AssetRoot assets{"."};
    uint32_t layoutRandom = 0;
    Dungeon dungeon(assets, &layoutRandom);
    // clang-format off
    const struct { bool floor; uint32_t flags, forcedOn, forcedOff, seen; } rows[] = {
        {false, 0x5, 0x8, 0x0, 0x0}, {true, 0x5, 0x0, 0x0, 0x5}, {true, 0x5, 0x8, 0x1, 0xC}, {true, 0x3, 0x0, 0x2, 0x1},
    };
    // clang-format on
    for (const auto& r : rows) {
        dungeon.flags = r.flags;
        floorInfo().forcedOn = r.forcedOn;
        floorInfo().forcedOff = r.forcedOff;
        setCurrentDungeon(r.floor ? &dungeon : nullptr);
        EXPECT_EQ(world.floorFlags(), r.seen) << r.floor << " " << r.flags << " " << r.forcedOn << " " << r.forcedOff;
    }
    setCurrentDungeon(nullptr);
    EXPECT_EQ(world.floorValue(), 0) << "no floor";

    ChrGameRuntime* registered = chrGameRuntime();
    setChrGameRuntime(nullptr);
    EXPECT_EQ(world.runFlags(), 0u) << "none registered";
    ChrGameRuntime run;
    run.runFlags = 0x10004;
    setChrGameRuntime(&run);
    EXPECT_EQ(world.runFlags(), 0x10004u);
    setChrGameRuntime(registered);

    EXPECT_FALSE(world.isSystemMessageOpen());
    SystemMessage::instance().isOpen = 1;
    EXPECT_TRUE(world.isSystemMessageOpen());
}

// A body clip is found by its whole name and blended in with the talk's length and rate
// from frame 0; another name is logged; a part mode leaves the body alone.
TEST_F(TalkInstall, TheGameWorldBlendsBodyClipsByTheirWholeName) {
    TalkWorld& world = gameTalkWorld();
    // clang-format off
    const struct { int32_t mode; const char* name; int32_t clip; bool logged; } rows[] = {
        {0, "M005", 1, false}, {0, "M001", 0, false}, {0, "M00", -1, true}, {0, "M0051", -1, true}, {1, "M005", -1, false},
    };
    // clang-format on
    for (const auto& r : rows) {
        Chr chr;
        chr.tag = talkCode("C03A");
        chr.model.clips.resize(2);
        chr.model.clips[0].name = "M001";
        chr.model.clips[1].name = "M005";
        chr.model.anim.init(&chr.model.clips, nullptr);
        testing::internal::CaptureStderr();
        world.playBodyAnimation(&chr, r.mode, r.name, 0.5f, 2.0f);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(chr.model.anim.requestedClip, r.clip) << r.name;
        const std::string line = std::string("talk: body animation ") + r.name + " not in C03A";
        EXPECT_EQ(log.find(line) != std::string::npos, r.logged) << r.name << ": " << log;
        if (r.clip < 0) continue;
        const alchemy::AnimTrack* track = chr.model.anim.currentTrack();
        ASSERT_NE(track, nullptr) << r.name;
        EXPECT_EQ(track->clip, r.clip);
        EXPECT_EQ(track->speed, 2.0f) << r.name;
        EXPECT_EQ(track->fadeDuration, 500'000'000) << r.name;
        EXPECT_EQ(track->startOffset, 0) << r.name;
    }
}

// An action is asked for by the first 8 characters of its name, up to a zero byte; one the
// runner cannot start is logged with the name it was asked for.
TEST_F(TalkInstall, TheGameWorldStartsActionsByTheirFirstEightCharacters) {
    TalkWorld& world = gameTalkWorld();
    using namespace std::string_view_literals;
    // clang-format off
    const struct { std::string_view name; const char* playing; const char* logged; } rows[] = {
        {"MV01"sv, "MV01", nullptr}, {"MV01\0ZZ"sv, "MV01", nullptr},
        {"ABCDEFGHIJ"sv, nullptr, "ABCDEFGH not"}, {"XY\0Z"sv, nullptr, "XY not"},
    };
    // clang-format on
    for (const auto& r : rows) {
        Chr chr;
        chr.tag = talkCode("C03A");
        zimbrel::data::ActActionList actions(1);
        actions[0].name = "MV01";
        chr.runner.bind(&actions, nullptr, nullptr, nullptr, nullptr);
        testing::internal::CaptureStderr();
        world.startAction(&chr, r.name);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(chr.runner.currentName() != nullptr, r.playing != nullptr) << r.name;
        if (r.playing != nullptr && chr.runner.currentName() != nullptr) {
            EXPECT_STREQ(chr.runner.currentName(), r.playing);
        }
        if (r.logged == nullptr) {
            EXPECT_EQ(log.find("talk: ACT action"), std::string::npos) << r.name << ": " << log;
        } else {
            EXPECT_NE(log.find(std::string("talk: ACT action ") + r.logged + " started on C03A"), std::string::npos)
                << r.name << ": " << log;
        }
    }
}

// Without a sound system the voices go to the sound manager at volume 1.0 and the voice
// status stays 0; sound effects and the music level always go to the manager.
TEST_F(TalkInstall, TheGameWorldVoicesGoToTheManagerWithoutASoundSystem) {
    TalkWorld& world = gameTalkWorld();
    TalkSound sound;
    soundSetManager(&sound);
    world.playVoice(7);
    world.playVoiceHeld(8);
    world.stopVoice();
    world.setVoiceVolume(0.5f);
    EXPECT_EQ(sound.voices, (std::vector<std::pair<int32_t, float>>{{7, 1.0f}, {8, 1.0f}}));
    EXPECT_EQ(world.voiceStatus(), 0);
    EXPECT_EQ(world.playSe(12), 0x3000Cu);
    EXPECT_EQ(sound.effects, (std::vector<std::pair<int32_t, float>>{{12, 1.0f}}));
    world.setMusicLevel(0.25f, 30);
    EXPECT_EQ(sound.music, (std::pair<float, int32_t>{0.25f, 30}));
}

// Over the game's sound system a voice starts at once on its row (id + 186) at volume 1.0;
// a held one is prepared at the raw level and keeps volume 100 for later; the volume, the
// status and the stop reach the system.
TEST_F(TalkInstall, TheGameWorldVoicesReachTheSoundSystem) {
    TalkWorld& world = gameTalkWorld();
    audio::SoundSystem system;
    system.active = true;
    audio::GameSoundManager manager(system);
    soundSetManager(&manager);
    world.playVoice(7);
    EXPECT_EQ(system.voiceHandle & 0xFFFFu, 193u);
    EXPECT_EQ(system.voiceVolume, 1.0f);
    EXPECT_EQ(system.keptVoiceVolume, 0) << "not deferred: no volume kept";
    EXPECT_EQ(world.voiceStatus(), 4);
    world.setVoiceVolume(0.25f);
    EXPECT_EQ(system.voiceVolume, 0.25f);
    world.stopVoice();
    EXPECT_EQ(system.voiceHandle, 0u);
    EXPECT_EQ(world.voiceStatus(), 0);

    world.playVoiceHeld(8);
    EXPECT_EQ(system.voiceHandle & 0xFFFFu, 194u);
    EXPECT_EQ(system.voiceVolume, 1.0f);
    EXPECT_EQ(system.keptVoiceVolume, 100);
}

// A talk's effect stands at its position raised by 0.15, unturned, at scale 100.
TEST_F(TalkInstall, TheGameWorldSpawnsEffectsUnturnedAtScale100) {
    ASSERT_TRUE(effectsWorld().install(zimbrel::test::writeExi(zimbrel::test::exiQuadEffectDesc())));
    const float at[4] = {10.0f, 20.0f, 30.0f, 1.0f};
    const int32_t id = gameTalkWorld().spawnEffect(0, at);
    const EffectInstance* instance = effectsWorld().findInstance(id);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->rotation, (alchemy::Vec3{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(instance->scale, (std::array<float, 4>{100.0f, 100.0f, 100.0f, 1.0f}));
    EXPECT_EQ(instance->forwardOffset, 0.0f);
    alchemy::Vec3 position;
    alchemy::mat4GetTranslation(position, instance->placement);
    EXPECT_EQ(position, (alchemy::Vec3{10.0f, 20.15f, 30.0f}));
    for (int i : {0, 5, 10}) EXPECT_EQ(instance->placement[i], 100.0f) << i;
    for (int i : {1, 2, 4, 6, 8, 9}) EXPECT_EQ(instance->placement[i], 0.0f) << i;
}

// Installing again changes nothing: the running talk is not reset.
TEST_F(TalkInstall, InstallingAgainLeavesTheRunningTalk) {
    talkManager().active = 1;
    talkManager().speaker = talkCode("C03A");
    talkInstallGame();
    EXPECT_EQ(talkManager().active, 1);
    EXPECT_EQ(talkManager().speaker, talkCode("C03A"));
}

}  // namespace
}  // namespace zimbrel::game
