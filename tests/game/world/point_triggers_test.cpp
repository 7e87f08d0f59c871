#include "game/world/point_triggers.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "data/act.h"
#include "fixtures/fake_talk_world.h"
#include "fixtures/item_tables.h"
#include "fixtures/le_bytes.h"
#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/chr/player_control_record.h"
#include "game/events/event_bindings.h"
#include "game/events/event_mode.h"
#include "game/floor/game_camera.h"
#include "game/items/inventory.h"
#include "game/items/item_codes.h"
#include "game/items/items.h"
#include "game/menus/menu_host.h"
#include "game/objects/game_adapter.h"
#include "game/progress/resume_floor.h"
#include "game/shell/four_cc.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_flags.h"
#include "game/shell/save_data_manager.h"
#include "game/shell/scene_manager.h"
#include "game/talk/talk_manager.h"
#include "game/ui2d/screen_fade.h"
#include "game/ui2d/system_message.h"
#include "game_world_rig.h"

namespace {

using namespace zimbrel::game;
using zimbrel::test::fourCC;

class PointTriggers : public ::testing::Test {
protected:
    void SetUp() override {
        gameSessionReset();
        player = characterList().spawnNamed("C00A", true);
        characterList().player = player;
        player->status.hp = 10;
        player->collider.heightOffset = 100.0f;
        PointTriggerHooks& hooks = pointTriggerHooks();
        hooks.currentFloor = [] { return floor; };
        hooks.gotoFloor = [](int32_t f) { wentTo.push_back(f); };
        floor = 150;
        wentTo.clear();
    }
    void TearDown() override { gameSessionReset(); }

    PointTrigger& at(uint32_t code, float x, float y, float z) {
        PointTrigger& t = pointTriggerCreate(code);
        t.x = x;
        t.y = y;
        t.z = z;
        return t;
    }
    void stand(float x, float y, float z) { player->frame.position = {x, y, z}; }
    void answer(int a) { SystemMessage::instance().m_answer = a; }
    int openMessage() { return SystemMessage::instance().isOpen ? SystemMessage::instance().kind : 0; }
    // Steps the triggers and the fade until the state is reached (or the cap).
    void tickUntil(const PointTrigger& t, int32_t state, int cap = 200) {
        for (int i = 0; i < cap && t.state != state; ++i) {
            pointTriggersTick();
            ScreenFade::instance().update();
        }
        ASSERT_EQ(t.state, state);
    }

    Chr* player = nullptr;
    static inline int32_t floor = 150;
    static inline std::vector<int32_t> wentTo;
};

TEST_F(PointTriggers, CodesStartInTheirStates) {
    // clang-format off
    const struct { uint32_t code; int32_t state; } cases[] = {
        {fourCC("PT10"), 1}, {fourCC("PT11"), 2}, {fourCC("PT12"), 2}, {fourCC("PT13"), 3}, {fourCC("PT14"), 4},
        {fourCC("PT00"), 2}, {fourCC("PT99"), 2},
    };
    // clang-format on
    for (const auto& c : cases) {
        const PointTrigger& t = pointTriggerCreate(c.code);
        EXPECT_EQ(t.state, c.state) << fourCcText(c.code);
        EXPECT_EQ(t.kind, 5);
        EXPECT_EQ(t.glowEffect, -1);
        EXPECT_EQ(t.nearEffect, -1);
    }
    EXPECT_EQ(pointTriggerCount(), 7);
    pointTriggersClear();
    EXPECT_EQ(pointTriggerCount(), 0);
}

TEST_F(PointTriggers, RadiusAndHeightDecideWhetherTheExitAsks) {
    // clang-format off
    const struct { uint32_t code; float dx; float dy; int message; } cases[] = {
        {fourCC("PT00"), 49.0f, 0.0f, 52}, {fourCC("PT00"), 51.0f, 0.0f, 0},
        {fourCC("PT11"), 99.0f, 0.0f, 53}, {fourCC("PT11"), 101.0f, 0.0f, 0},
        {fourCC("PT12"), 99.0f, 0.0f, 54},
        {fourCC("PT00"), 0.0f, 15.0f, 0},  // standing 15 units above
        {fourCC("PT00"), 0.0f, 9.0f, 52},
        // Each bound is strict: 50 (100 for "PT11" and "PT12") across, 10 above, and the
        // trigger below the top of the player (height offset 100).
        {fourCC("PT00"), 50.0f, 0.0f, 0}, {fourCC("PT11"), 100.0f, 0.0f, 0}, {fourCC("PT12"), 101.0f, 0.0f, 0},
        {fourCC("PT00"), 0.0f, 10.0f, 0}, {fourCC("PT00"), 0.0f, 10.05f, 0},
        {fourCC("PT00"), 0.0f, -100.0f, 0}, {fourCC("PT00"), 0.0f, -99.0f, 52},
    };
    // clang-format on
    for (const auto& c : cases) {
        SetUp();
        PointTrigger& t = at(c.code, 1000.0f, 0.0f, 1000.0f);
        stand(1000.0f + c.dx, c.dy, 1000.0f);
        pointTriggersTick();
        EXPECT_EQ(openMessage(), c.message) << fourCcText(c.code) << " " << c.dx << " " << c.dy;
        EXPECT_EQ(t.state, c.message ? 9 : 2);
        EXPECT_EQ(eventModeActive(), c.message != 0);
    }
}

TEST_F(PointTriggers, DeepDungeonQuestionWhenFlag30IsSet) {
    GameFlags::instance().set(30);
    at(fourCC("PT11"), 0.0f, 0.0f, 0.0f);
    stand(0.0f, 0.0f, 0.0f);
    pointTriggersTick();
    EXPECT_EQ(openMessage(), 55);
}

TEST_F(PointTriggers, NoKeepsTheLatchUntilThePlayerLeaves) {
    PointTrigger& t = at(fourCC("PT00"), 0.0f, 0.0f, 0.0f);
    stand(10.0f, 0.0f, 0.0f);
    pointTriggersTick();
    answer(2);
    pointTriggersTick();
    EXPECT_EQ(t.state, 2);
    EXPECT_EQ(openMessage(), 0);
    EXPECT_FALSE(eventModeActive());
    for (int i = 0; i < 5; ++i) pointTriggersTick();
    EXPECT_EQ(openMessage(), 0);  // still inside: not asked again

    stand(300.0f, 0.0f, 0.0f);
    pointTriggersTick();
    stand(10.0f, 0.0f, 0.0f);
    pointTriggersTick();
    EXPECT_EQ(openMessage(), 52);
}

TEST_F(PointTriggers, ExitGlowAndNearRingThroughTheEventBindings) {
    std::vector<int> spawned;
    std::vector<int> sounds;
    std::vector<int> overrides;
    int rotations = 0;
    EventBindings& b = eventBindings();
    // Every spawn: forward offset 0, at (x, y + 1, z), no turn, scale 100 on each axis.
    b.spawnEffect = [&](float forward, int effect, const float* pos, const float* rotation, const float* scale) {
        EXPECT_EQ(forward, 0.0f);
        EXPECT_EQ((std::array<float, 3>{pos[0], pos[1], pos[2]}), (std::array<float, 3>{0.0f, 1.0f, 0.0f}));
        EXPECT_EQ((std::array<float, 4>{rotation[0], rotation[1], rotation[2], rotation[3]}),
                  (std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}));
        EXPECT_EQ((std::array<float, 4>{scale[0], scale[1], scale[2], scale[3]}),
                  (std::array<float, 4>{100.0f, 100.0f, 100.0f, 1.0f}));
        spawned.push_back(effect);
        return static_cast<int>(spawned.size());
    };
    b.effectAlive = [](int) { return true; };
    b.addRotation = [&](int, const float* turn) {
        EXPECT_EQ((std::array<float, 4>{turn[0], turn[1], turn[2], turn[3]}), (std::array<float, 4>{0, 1, 0, 0}));
        ++rotations;
    };
    b.positionalSound = [&](float volume, int id, const float*) {
        EXPECT_EQ(volume, 101.0f);
        sounds.push_back(id);
    };
    b.loopOverride = [&](int id, int row, int to, int repeat) {
        EXPECT_EQ((std::array<int, 3>{row, to, repeat}), (std::array<int, 3>{0, -1, -1}));
        overrides.push_back(id);
    };

    PointTrigger& t = at(fourCC("PT00"), 0.0f, 0.0f, 0.0f);
    stand(500.0f, 0.0f, 0.0f);
    pointTriggersTick();
    EXPECT_EQ(spawned, std::vector<int>{154});
    EXPECT_EQ(t.glowEffect, 1);  // the first id the effects hand out
    stand(179.0f, 0.0f, 0.0f);
    pointTriggersTick();
    pointTriggersTick();
    EXPECT_EQ(spawned, (std::vector<int>{154, 155}));
    EXPECT_EQ(sounds, std::vector<int>{212});
    EXPECT_EQ(rotations, 2);
    stand(181.0f, 0.0f, 0.0f);
    pointTriggersTick();
    EXPECT_EQ(overrides, std::vector<int>{2});
    EXPECT_EQ(t.nearEffect, -1);
    stand(0.0f, 0.0f, 181.0f);  // as far along z: still outside
    pointTriggersTick();
    EXPECT_EQ(t.nearEffect, -1);
    stand(180.0f, 0.0f, 0.0f);  // d2 exactly 32400: outside
    pointTriggersTick();
    EXPECT_EQ(t.nearEffect, -1);
    EXPECT_EQ(spawned.size(), 2u);

    // Other codes show neither.
    pointTriggersClear();
    spawned.clear();
    at(fourCC("PT12"), 0.0f, 0.0f, 0.0f);
    stand(120.0f, 0.0f, 0.0f);
    pointTriggersTick();
    EXPECT_TRUE(spawned.empty());

    // An effect that did not start (id 0) leaves the glow unset.
    pointTriggersClear();
    b.spawnEffect = [](float, int, const float*, const float*, const float*) { return 0; };
    PointTrigger& unlit = at(fourCC("PT00"), 0.0f, 0.0f, 0.0f);
    stand(500.0f, 0.0f, 0.0f);
    pointTriggersTick();
    EXPECT_EQ(unlit.glowEffect, -1);
}

TEST_F(PointTriggers, YesAsksToSaveInTheMainDungeonAndLeavesAtOnceElsewhere) {
    PointTrigger& t = at(fourCC("PT00"), 0.0f, 0.0f, 0.0f);
    stand(0.0f, 0.0f, 0.0f);
    pointTriggersTick();
    answer(1);
    pointTriggersTick();
    EXPECT_EQ(openMessage(), 58);
    EXPECT_EQ(t.state, 10);

    SetUp();
    floor = 305;
    PointTrigger& side = at(fourCC("PT00"), 0.0f, 0.0f, 0.0f);
    stand(0.0f, 0.0f, 0.0f);
    pointTriggersTick();
    answer(1);
    ScreenFade& fade = ScreenFade::instance();
    fade.start(0x80FFFFFFu, 0, 0);  // white: the fade out starts from clear at once
    pointTriggersTick();
    EXPECT_EQ(side.state, 16);
    EXPECT_EQ(fade.current, (std::array<float, 4>{}));
    EXPECT_EQ(fade.framesLeft, 15);
    EXPECT_NE(fade.fadeFlags & ScreenFade::kKeep, 0u) << "the black stays";
    tickUntil(side, 0);
    EXPECT_EQ(wentTo, std::vector<int32_t>{saveResumeFloor(305)});
    EXPECT_FALSE(eventModeActive());
}

TEST_F(PointTriggers, SavePromptAnswersRouteToTitleOrBack) {
    PointTrigger& t = at(fourCC("PT00"), 0.0f, 0.0f, 0.0f);
    player->model.parts.resize(2);
    for (ChrModelPart& part : player->model.parts) part.visible = 1;
    pointTriggerAskSave(t);
    EXPECT_EQ(openMessage(), 58);
    EXPECT_TRUE(eventModeActive());
    for (const ChrModelPart& part : player->model.parts) EXPECT_EQ(part.visible, 0) << "the player is hidden";
    answer(5);
    pointTriggersTick();
    EXPECT_EQ(openMessage(), 57);
    answer(2);
    pointTriggersTick();
    EXPECT_EQ(openMessage(), 58);
    EXPECT_EQ(t.state, 10);

    answer(5);
    pointTriggersTick();
    answer(1);
    pointTriggersTick();
    EXPECT_EQ(t.state, 16);
    tickUntil(t, 0);
    EXPECT_EQ(SceneManager::instance().requestedId, sceneIdPack("Title..."));
    EXPECT_TRUE(wentTo.empty());
}

TEST_F(PointTriggers, LastExitWithoutRewardStillLeavesAndOffersTheSave) {
    PointTrigger& t = at(fourCC("PT14"), 0.0f, 0.0f, 0.0f);
    stand(40.0f, 0.0f, 0.0f);
    pointTriggersTick();
    EXPECT_EQ(t.state, 5);
    EXPECT_EQ(pointTriggerLeaving(), 1);
    tickUntil(t, 10);
    EXPECT_EQ(openMessage(), 58);
    EXPECT_EQ(pointTriggerLeaving(), 0);
    EXPECT_TRUE(eventModeActive());
}

// The leave locks control: a player who ran onto the exit stands in its idle gait.
TEST_F(PointTriggers, TheLeaveReturnsARunningPlayerToItsIdleGait) {
    std::vector<zimbrel::data::ActAction> actions(2);
    actions[0].name = "WT01_H1";
    actions[1].name = "RN01_H1";
    player->runner.bind(&actions, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(player->runner.play("RN01_H1"));
    PointTrigger& t = at(fourCC("PT14"), 0.0f, 0.0f, 0.0f);
    pointTriggersTick();
    ASSERT_EQ(t.state, 5);
    ASSERT_NE(player->runner.currentName(), nullptr);
    EXPECT_STREQ(player->runner.currentName(), "WT01_H1");
    player->runner.stop();
}

// The last exit ("PT14") starts the leave for a player within 50 (d2 at most 2500).
TEST_F(PointTriggers, TheLastExitLeavesWithinFifty) {
    for (const auto& [x, leaves] : {std::pair{50.0f, true}, std::pair{51.0f, false}}) {
        SetUp();
        PointTrigger& t = at(fourCC("PT14"), 0.0f, 0.0f, 0.0f);
        stand(x, 0.0f, 0.0f);
        pointTriggersTick();
        EXPECT_EQ(t.state, leaves ? 5 : 4) << x;
    }
}

TEST_F(PointTriggers, LastExitTakesTheFirstRewardRowWhoseFlagIsSet) {
    GameFlags& flags = GameFlags::instance();
    flags.set(919);
    flags.set(921);
    at(fourCC("PT14"), 0.0f, 0.0f, 0.0f);
    pointTriggersTick();
    EXPECT_FALSE(flags.test(919));
    EXPECT_TRUE(flags.test(57) && flags.test(1018));
    EXPECT_TRUE(flags.test(921));  // a later row stays
}

// Each reward row alone: its test flag is taken, both of its flags set and
// its run result (results 1091..1154 live in flags 3900..3963) marked.
TEST_F(PointTriggers, EachRewardRowOfTheLastExit) {
    // clang-format off
    const struct { uint32_t test, first, second, result; } rows[] = {
        {757, 49, 1015, 0},      {758, 50, 1016, 0},      {759, 51, 1017, 1147},   {919, 57, 1018, 1091},
        {920, 60, 1019, 1092},   {921, 63, 1020, 1093},   {922, 66, 1021, 1094},   {923, 69, 1022, 1095},
        {924, 1010, 1023, 1096}, {925, 1013, 1024, 1097},
    };
    // clang-format on
    for (const auto& row : rows) {
        SetUp();
        GameFlags& flags = GameFlags::instance();
        flags.set(row.test);
        at(fourCC("PT14"), 0.0f, 0.0f, 0.0f);
        pointTriggersTick();
        EXPECT_FALSE(flags.test(row.test)) << row.test;
        EXPECT_TRUE(flags.test(row.first)) << row.test;
        EXPECT_TRUE(flags.test(row.second)) << row.test;
        for (uint32_t r = 1091; r <= 1154; ++r)
            EXPECT_EQ(flags.test(r + 2809), r == row.result) << row.test << " result " << r;
    }
}

TEST_F(PointTriggers, DeathCancelsTheLeavingSequence) {
    PointTrigger& t = at(fourCC("PT14"), 0.0f, 0.0f, 0.0f);
    pointTriggersTick();
    player->status.hp = 0;
    pointTriggersTick();
    EXPECT_EQ(t.state, 0);
    EXPECT_EQ(pointTriggerLeaving(), 0);
    // A player gone from the list is no living player either.
    PointTrigger& other = at(fourCC("PT14"), 0.0f, 0.0f, 0.0f);
    player->status.hp = 10;
    pointTriggersTick();
    ASSERT_EQ(other.state, 5);
    characterList().player = nullptr;
    pointTriggersTick();
    EXPECT_EQ(other.state, 0);
    EXPECT_EQ(pointTriggerLeaving(), 0);
    characterList().player = player;
}

// The leave as the player sees it: state 5 tints the player (mode 1, 10 ticks, from
// (0, 0, 0, 0) to (1.0, 0.3, 0, 1.0)); 10 ticks later state 6 puts effect 191 at the
// player and fades the tint out (mode 0, 10 ticks, to (0, 0, 0, 0)); 20 ticks later
// state 7, whose 30 ticks lead to state 8.
TEST_F(PointTriggers, TheLeavingSequenceTickByTick) {
    std::vector<int> spawned;
    std::vector<std::array<float, 3>> where;
    EventBindings& b = eventBindings();
    b.spawnEffect = [&](float, int effect, const float* pos, const float*, const float*) {
        spawned.push_back(effect);
        where.push_back({pos[0], pos[1], pos[2]});
        return static_cast<int>(spawned.size());
    };
    b.effectAlive = [](int) { return true; };
    CameraTarget target;
    CameraProjection projection;
    GameCamera camera(&target, &projection, CameraHooks{});
    PlayerControl control;
    control.camera = &camera;
    setPlayerControl(&control);
    zimbrel::test::RecordingSound sound;
    soundSetManager(&sound);
    PointTrigger& t = at(fourCC("PT14"), 0.0f, 0.0f, 0.0f);
    stand(40.0f, 5.0f, -20.0f);
    pointTriggersTick();
    ASSERT_EQ(t.state, 5);
    const ChrTint& tint = player->model.tint;
    EXPECT_EQ(tint.kind(), 1u);
    EXPECT_EQ(tint.frames, 10);
    EXPECT_EQ(tint.startColour, (ChrTint::Colour{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(tint.targetColour, (ChrTint::Colour{1.0f, 0.3f, 0.0f, 1.0f}));
    auto ticksUntilNext = [&](int32_t state) {
        int ticks = 0;
        while (t.state != state && ticks < 100) {
            pointTriggersTick();
            ++ticks;
        }
        return ticks;
    };
    EXPECT_EQ(ticksUntilNext(6), 10);
    EXPECT_EQ(spawned, std::vector<int>{191});
    EXPECT_EQ(where, (std::vector<std::array<float, 3>>{{40.0f, 5.0f, -20.0f}}));
    ASSERT_EQ(sound.effects.size(), 1u);
    EXPECT_EQ(sound.effects[0].second, 217);
    EXPECT_EQ(sound.volumes, std::vector<float>{1.0f});
    EXPECT_EQ(tint.kind(), 0u);
    EXPECT_EQ(tint.frames, 10);
    EXPECT_EQ(tint.targetColour, (ChrTint::Colour{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(ticksUntilNext(7), 20);
    camera.pitch = -40.0f;
    pointTriggersTick();
    EXPECT_EQ(camera.pitch, -38.0f) << "two degrees up each tick";
    ScreenFade& fade = ScreenFade::instance();
    fade.start(0x80FFFFFFu, 0, 0);  // white: the fade to black starts from clear at once
    EXPECT_EQ(ticksUntilNext(8), 29);
    EXPECT_EQ(fade.current, (std::array<float, 4>{}));
    EXPECT_EQ(fade.framesLeft, 15);
    EXPECT_EQ(fade.fadeFlags & ScreenFade::kKeep, 0u);
    // State 8 goes on pitching and asks to save once the fade has ended.
    camera.pitch = -40.0f;
    for (int i = 0; i < 14; ++i) {
        fade.update();
        pointTriggersTick();
    }
    EXPECT_EQ(camera.pitch, -12.0f);
    EXPECT_EQ(t.state, 8);
    fade.update();
    pointTriggersTick();
    EXPECT_EQ(t.state, 10);
    EXPECT_EQ(openMessage(), 58);
    EXPECT_EQ(pointTriggerLeaving(), 0);
    setPlayerControl(nullptr);
    soundSetManager(nullptr);
}

// Each way down of the descent menu (answers 6 to 12) sets its flags and leaves for floor 400.
TEST_F(PointTriggers, EachWayOfTheDescentMenu) {
    // clang-format off
    const struct { int answer; uint32_t first; uint32_t second; } ways[] = {
        {6, 919, 0}, {7, 920, 59}, {8, 921, 62}, {9, 922, 65}, {10, 923, 68}, {11, 924, 1009}, {12, 925, 1012},
    };
    // clang-format on
    const auto openMenu = [this]() -> PointTrigger& {
        SetUp();
        floor = 91;
        GameFlags::instance().set(30);
        PointTrigger& t = at(fourCC("PT11"), 0.0f, 0.0f, 0.0f);
        pointTriggersTick();
        answer(1);
        pointTriggersTick();
        return t;
    };
    for (const auto& w : ways) {
        PointTrigger& t = openMenu();
        ASSERT_EQ(openMessage(), 56) << w.answer;
        const GameFlags before = GameFlags::instance();
        answer(w.answer);
        pointTriggersTick();
        // Exactly its flags: the way's one or two and none besides.
        GameFlags expected = before;
        expected.set(w.first);
        if (w.second != 0) expected.set(w.second);
        EXPECT_EQ(GameFlags::instance().words, expected.words) << w.answer;
        tickUntil(t, 0);
        EXPECT_EQ(wentTo, std::vector<int32_t>{400}) << w.answer;
    }
    // No (answer 2): the menu closes, event mode ends and the trigger watches again.
    PointTrigger& t = openMenu();
    ASSERT_EQ(openMessage(), 56);
    answer(2);
    pointTriggersTick();
    EXPECT_EQ(openMessage(), 0);
    EXPECT_FALSE(eventModeActive());
    EXPECT_EQ(t.state, 2);
}

TEST_F(PointTriggers, SpecialExitDestinationsFollowTheFlags) {
    // clang-format off
    const struct { uint32_t flag; int32_t floor; uint32_t setFlag; uint32_t alsoSet = 0; } cases[] = {
        {30, 400, 0}, {50, 321, 759}, {49, 311, 758}, {0, 301, 757, 47},
    };
    // clang-format on
    for (const auto& c : cases) {
        SetUp();
        floor = 91;
        if (c.flag) GameFlags::instance().set(c.flag);
        PointTrigger& t = at(fourCC("PT11"), 0.0f, 0.0f, 0.0f);
        pointTriggersTick();
        answer(1);
        pointTriggersTick();
        if (c.flag == 30) {  // the descent menu comes first
            ASSERT_EQ(openMessage(), 56);
            answer(6);
            pointTriggersTick();
            EXPECT_TRUE(GameFlags::instance().test(919));
        }
        tickUntil(t, 0);
        EXPECT_EQ(wentTo, std::vector<int32_t>{c.floor}) << c.flag;
        if (c.setFlag) {
            EXPECT_TRUE(GameFlags::instance().test(c.setFlag));
        }
        if (c.alsoSet) EXPECT_TRUE(GameFlags::instance().test(c.alsoSet)) << c.flag;
    }
}

// The descent menu's answer 10 rots the food in the bag (except the two foods
// that never rot) and leaves everything else as it was.
TEST_F(PointTriggers, TheDescentMenusTenthWayRotsTheFoodInTheBag) {
    floor = 91;
    GameFlags::instance().set(30);
    itemRulesInit();
    zimbrel::test::itemTablesInstallPlain(itemTables(), 4);
    setItemTablesLoaded(true);
    Inventory& bag = itemsInventory();
    // clang-format off
    const struct { const char* code; bool rots; } items[] = {
        {"HT00", true}, {"MT01", true}, {"HT02", false}, {"MT03", false}, {"SD01", false}, {"LQ00", false},
    };
    // clang-format on
    std::vector<ItemInstance*> held;
    for (const auto& item : items) {
        ItemInstance* instance = itemsGame().createItem(itemCodeFromText(item.code, "test"), false);
        ASSERT_NE(instance, nullptr);
        instance->state &= ~item_state::kMarked;
        ASSERT_TRUE(bag.add(itemsContext(), instance));
        held.push_back(instance);
    }
    PointTrigger& t = at(fourCC("PT11"), 0.0f, 0.0f, 0.0f);
    pointTriggersTick();
    answer(1);
    pointTriggersTick();
    ASSERT_EQ(openMessage(), 56);
    answer(10);
    pointTriggersTick();
    EXPECT_EQ(t.state, 16);
    EXPECT_TRUE(GameFlags::instance().test(923) && GameFlags::instance().test(68));
    for (size_t i = 0; i < held.size(); ++i)
        EXPECT_EQ(held[i]->hasState(item_state::kMarked), items[i].rots) << items[i].code;
}

// A talk still running when a trigger fades the floor out ends with the fade.
TEST_F(PointTriggers, FadingOutEndsARunningTalk) {
    zimbrel::game::test::FakeTalkWorld world;
    setTalkWorld(&world);
    TalkManager& talk = talkManager();
    talk.active = 1;
    talk.state = TalkManager::Talking;
    talk.entry = 3;
    PointTrigger& t = at(fourCC("PT00"), 0.0f, 0.0f, 0.0f);
    pointTriggerAskNoSave(t);
    answer(3);
    pointTriggersTick();
    EXPECT_EQ(t.state, 16);
    EXPECT_EQ(talk.active, 0);
    EXPECT_EQ(talk.state, TalkManager::Idle);
    setTalkWorld(nullptr);
}

TEST_F(PointTriggers, NoSavePromptGoesToTheHubOrTheMenu) {
    PointTrigger& t = at(fourCC("PT00"), 0.0f, 0.0f, 0.0f);
    pointTriggerAskNoSave(t);
    EXPECT_EQ(openMessage(), 59);
    EXPECT_TRUE(eventModeActive());
    answer(5);  // the title question, answered no: back to the no-save prompt
    pointTriggersTick();
    EXPECT_EQ(openMessage(), 57);
    EXPECT_EQ(t.state, 15);
    answer(2);
    pointTriggersTick();
    EXPECT_EQ(openMessage(), 59);
    EXPECT_EQ(t.state, 13);
    answer(4);
    pointTriggersTick();
    EXPECT_EQ(t.state, 14);
    EXPECT_EQ(ui::menuHost().open, 1);
    ASSERT_NE(ui::menuHost().page, nullptr);
    EXPECT_STREQ(ui::menuHost().page->title(), "FILE_SELECT");
    pointTriggersTick();
    EXPECT_EQ(t.state, 14);  // the page is open
    ui::menuHostClose();
    SaveDataManager::instance().poll();  // the summaries the page asked for
    pointTriggersTick();
    EXPECT_EQ(openMessage(), 59);
    answer(3);
    pointTriggersTick();
    tickUntil(t, 0);
    EXPECT_EQ(wentTo, std::vector<int32_t>{91});
}

// The save branch of the save prompt: "saving" gives way to the result (41 saved, 40
// failed), which a button of 0x60 closes, and the save prompt comes back; any other result
// opens the file page, and the save prompt comes back once the page is closed.
TEST_F(PointTriggers, TheSaveFlowShowsItsResultThenReturnsToTheSavePrompt) {
    struct Case {
        int32_t result;
        int shown;        // 0: the file page
        uint32_t button;  // the button that closes the result
    };
    for (const Case& c : {Case{1, 41, 0x20}, Case{4, 40, 0x40}, Case{6, 40, 0x20}, Case{2, 0, 0}}) {
        SetUp();
        PointTrigger& t = at(fourCC("PT00"), 0.0f, 0.0f, 0.0f);
        pointTriggerAskSave(t);
        answer(4);
        pointTriggersTick();
        ASSERT_EQ(openMessage(), 3) << c.result;
        ASSERT_EQ(t.state, 11) << c.result;
        SaveDataManager& save = SaveDataManager::instance();
        save.pending = 1;  // still saving: the result waits
        save.result = c.result;
        pointTriggersTick();
        EXPECT_EQ(openMessage(), 3) << c.result;
        save.pending = 0;
        pointTriggersTick();
        if (c.shown == 0) {
            EXPECT_EQ(openMessage(), 0) << c.result;
            EXPECT_EQ(ui::menuHost().open, 1) << c.result;
            ASSERT_NE(ui::menuHost().page, nullptr);
            EXPECT_STREQ(ui::menuHost().page->title(), "FILE_SELECT");
            save.pending = 0;
            pointTriggersTick();
            EXPECT_EQ(t.state, 11) << "the page is open";
            ui::menuHostClose();
            save.pending = 1;
            pointTriggersTick();
            EXPECT_EQ(t.state, 11) << "the save data manager is busy";
            save.poll();
            save.pending = 0;
        } else {
            EXPECT_EQ(openMessage(), c.shown) << c.result;
            zimbrel::padState().pressed = ~0x60u;  // no other button closes it
            pointTriggersTick();
            EXPECT_EQ(openMessage(), c.shown) << c.result;
            zimbrel::padState().pressed = c.button;
            pointTriggersTick();
            zimbrel::padState().pressed = 0;
            EXPECT_EQ(openMessage(), 0) << c.result;
        }
        pointTriggersTick();
        EXPECT_EQ(openMessage(), 58) << c.result;
        EXPECT_EQ(t.state, 10) << c.result;
    }
}

// Leaving by "PT00" with an enemy still in the player's room adds 1 to counter 27. A
// character's room is that of its floor cell, -1 on any other cell, and -1 for a player
// without a cell; objects, removed enemies and enemies without a cell do not count.
TEST_F(PointTriggers, AnExitTakenWithAnEnemyInTheRoomIsCounted) {
    uint32_t cells[3] = {0x1000 | 3, 0x1000 | 4, 0x2000 | 3};  // room 3, room 4, a corridor
    struct Case {
        const char* name;
        uint32_t kind;
        bool removed;
        int enemyCell;   // index in cells, -1 none
        int playerCell;  // index in cells, -1 none
        uint32_t counted;
    };
    // clang-format off
    const Case cases[] = {
        {"an enemy in the room",      Chr::Enemy,       false, 0,  0,  1},
        {"an object in the room",     Chr::WorldObject, false, 0,  0,  0},
        {"a removed enemy",           Chr::Enemy,       true,  0,  0,  0},
        {"an enemy without a cell",   Chr::Enemy,       false, -1, 0,  0},
        {"an enemy in another room",  Chr::Enemy,       false, 1,  0,  0},
        {"both in a corridor",        Chr::Enemy,       false, 2,  2,  1},
        {"no player cell, corridor",  Chr::Enemy,       false, 2,  -1, 1},
        {"no player cell, a room",    Chr::Enemy,       false, 0,  -1, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SetUp();
        floor = 305;
        Chr* enemy = characterList().spawnNamed("E01A", true);
        ASSERT_NE(enemy, nullptr);
        enemy->kind = c.kind;
        if (c.removed) enemy->flags |= Chr::kFlagRemoved;
        enemy->cell = c.enemyCell < 0 ? nullptr : &cells[c.enemyCell];
        player->cell = c.playerCell < 0 ? nullptr : &cells[c.playerCell];
        PointTrigger& t = at(fourCC("PT00"), 0.0f, 0.0f, 0.0f);
        stand(0.0f, 0.0f, 0.0f);
        pointTriggersTick();
        answer(1);
        pointTriggersTick();
        tickUntil(t, 0);
        EXPECT_EQ(wentTo.size(), 1u) << c.name;
        EXPECT_EQ(GameCounters::instance().words[27], c.counted) << c.name;
    }
}

// The hub's north exit ("PT10", at z 100) asks question 51 of a living player with
// z below 100 and x strictly between -900 and -200, once while the player stays inside.
TEST_F(PointTriggers, TheHubNorthExitAsksInsideItsZoneOnce) {
    const struct {
        float x, z;
        bool asks;
    } places[] = {
        {-500.0f, 50.0f, true},   {-500.0f, 100.0f, false}, {-900.0f, 50.0f, false},
        {-899.95f, 50.0f, true},  {-200.0f, 50.0f, false},  {-200.05f, 50.0f, true},
        {-500.0f, 150.0f, false}, {-1000.0f, 50.0f, false}, {-100.0f, 50.0f, false},
    };
    for (const auto& p : places) {
        SetUp();
        PointTrigger& t = at(fourCC("PT10"), 0.0f, 0.0f, 100.0f);
        stand(p.x, 0.0f, p.z);
        pointTriggersTick();
        EXPECT_EQ(openMessage(), p.asks ? 51 : 0) << p.x << " " << p.z;
        EXPECT_EQ(t.state, p.asks ? 9 : 1) << p.x << " " << p.z;
    }
    SetUp();
    PointTrigger& t = at(fourCC("PT10"), 0.0f, 0.0f, 100.0f);
    stand(-500.0f, 0.0f, 50.0f);
    player->status.hp = 0;  // dead: never asked
    pointTriggersTick();
    EXPECT_EQ(openMessage(), 0);
    player->status.hp = 10;
    t.flags |= PointTrigger::kLatch;  // asked already while inside
    pointTriggersTick();
    EXPECT_EQ(openMessage(), 0);
    stand(-500.0f, 0.0f, 150.0f);  // out of the zone: the latch opens
    pointTriggersTick();
    EXPECT_EQ(t.flags & PointTrigger::kLatch, 0u);
    stand(-500.0f, 0.0f, 50.0f);
    pointTriggersTick();
    EXPECT_EQ(openMessage(), 51);
}

// Where a trigger leaves for once the save prompt fades out: "PT10" floor 100, "PT12" 92,
// "PT13" and "PT14" the hub; any other code the hub, except from the special exits'
// floors 139, 216, 222 and 230, which go on by the next-floor rule.
TEST_F(PointTriggers, EachCodeLeavesForItsFloor) {
    struct Case {
        uint32_t code;
        int32_t from;
        int32_t to;
    };
    // clang-format off
    const Case cases[] = {
        {fourCC("PT10"), 150, 100}, {fourCC("PT12"), 150, 92}, {fourCC("PT13"), 150, 91},
        {fourCC("PT14"), 150, 91}, {fourCC("PT13"), 216, 91}, {fourCC("PT14"), 216, 91},
        {fourCC("PT20"), 139, saveResumeFloor(139)},
        {fourCC("PT20"), 216, saveResumeFloor(216)}, {fourCC("PT20"), 222, saveResumeFloor(222)},
        {fourCC("PT20"), 230, saveResumeFloor(230)}, {fourCC("PT20"), 217, 91}, {fourCC("PT20"), 138, 91},
    };
    // clang-format on
    for (const Case& c : cases) {
        SetUp();
        floor = c.from;
        PointTrigger& t = at(c.code, 0.0f, 0.0f, 0.0f);
        pointTriggerAskSave(t);
        answer(3);
        pointTriggersTick();
        pointTriggersTick();
        EXPECT_TRUE(wentTo.empty()) << "the fade out comes first";
        tickUntil(t, 0);
        EXPECT_EQ(wentTo, std::vector<int32_t>{c.to}) << std::hex << c.code << std::dec << " from " << c.from;
        EXPECT_EQ(openMessage(), 0);
    }
}

TEST_F(PointTriggers, TriggersCreatedDuringThePassStepInIt) {
    stand(0.0f, 0.0f, 0.0f);
    at(fourCC("PT00"), 500.0f, 0.0f, 0.0f);  // its glow spawn creates a "PT14" under the player
    EventBindings& b = eventBindings();
    b.spawnEffect = [](float, int, const float*, const float*, const float*) {
        if (pointTriggerCount() < 2) pointTriggerCreate(fourCC("PT14"));
        return 0;
    };
    pointTriggersTick();
    ASSERT_EQ(pointTriggerCount(), 2);
    EXPECT_EQ(pointTriggerAt(1)->state, 5);  // it ran in the same pass
}

// A "PT13" waits while its item lies in the world (registered, present, not
// gone); the player leaves once the item is taken, or at once without one.
TEST_F(PointTriggers, AStoryPointWaitsForItsItemToBeTaken) {
    itemRulesInit();
    ItemInstance* item = itemsGame().createItem(fourCC("IS01"), true);
    ASSERT_NE(item, nullptr);
    PointTrigger& waiting = at(fourCC("PT13"), 0.0f, 0.0f, 0.0f);
    waiting.target = item;
    for (int i = 0; i < 5; ++i) pointTriggersTick();
    EXPECT_EQ(waiting.state, 3);
    item->entityFlags |= item_entity::kGone;
    pointTriggersTick();
    EXPECT_EQ(waiting.state, 5);

    PointTrigger& without = at(fourCC("PT13"), 0.0f, 0.0f, 0.0f);
    pointTriggersTick();
    EXPECT_EQ(without.state, 5);
}

}  // namespace
