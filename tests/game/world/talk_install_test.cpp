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

#include "data/asset_paths.h"
#include "fixtures/item_tables.h"
#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/combat/attack_table.h"
#include "game/events/event_mode.h"
#include "game/floor/dungeon.h"
#include "game/hud/game_ui.h"
#include "game/items/items.h"
#include "game/objects/game_adapter.h"
#include "game/shell/game_config.h"
#include "game/shell/game_flags.h"
#include "game/shell/scene.h"
#include "game/shell/scene_manager.h"
#include "game/talk/talk_manager.h"
#include "game/ui2d/screen_fade.h"
#include "game/world/game_talk_world.h"
#include "test_support.h"

namespace zimbrel::game {
namespace {

class TalkInstall : public ::testing::Test {
protected:
    void SetUp() override { gameSessionReset(); }
    void TearDown() override { gameSessionReset(); }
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
