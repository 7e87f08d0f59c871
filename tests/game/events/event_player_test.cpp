// The event player over a small game: starting by number, the end cue, a
// script that cannot be read, skips and the skip-lock table, chained events,
// waiting for models, a talk that holds the script, event mode, the crossfade,
// and what begin saves and end puts back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "audio/sound_manager.h"
#include "event_rig.h"
#include "fixtures/item_tables.h"
#include "game/events/event_bindings.h"
#include "game/events/scene_lights.h"
#include "game/floor/floor_info.h"
#include "game/hud/game_ui.h"
#include "game/items/inventory.h"
#include "game/items/item_codes.h"
#include "game/items/item_menu.h"
#include "game/items/items.h"
#include "game/objects/chr_adapter.h"
#include "game/objects/game_adapter.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_flags.h"
#include "game/talk/talk_manager.h"
#include "game/ui2d/screen_fade.h"
#include "game/ui2d/text_boxes.h"
#include "game/ui2d/ui_status.h"

namespace zimbrel::game {
namespace {

using test_events::cue;
using test_events::cueScript;
using test_events::EventRig;

// The record is made with every field 0 except the few that mean "none" or
// "unlocked" otherwise; the camera has no view until an event gives it one.
TEST(EventPlayer, AFreshStateIsZeroExceptItsNoneMarkers) {
    EventRig rig;
    const EventState& s = rig.state();
    // clang-format off
    const struct { const char* name; int32_t value, expected; } fields[] = {
        {"running", s.running, 0},             {"frame", s.frame, 0},
        {"roomIndex", s.roomIndex, -1},        {"selector", s.selector, -1},
        {"letterboxCounter", s.letterboxCounter, -1}, {"crossfadeFrames", s.crossfadeFrames, -1},
        {"lightSet", s.lightSet, -1},          {"nextEvent", s.nextEvent, -1},
        {"skipCountdown", s.skipCountdown, -1}, {"seStopFade", s.seStopFade, 2},
        {"skippable", s.skippable, 1},         {"skipLocked", s.skipLocked, 1},
    };
    // clang-format on
    for (const auto& f : fields) EXPECT_EQ(f.value, f.expected) << f.name;
    for (const alchemy::Vec3* axis : {&s.cameraRight, &s.cameraUp, &s.cameraForward, &s.cameraEye}) {
        EXPECT_EQ(axis->x, 0.0f);
        EXPECT_EQ(axis->y, 0.0f);
        EXPECT_EQ(axis->z, 0.0f);
    }
}

TEST(EventPlayer, StartsByNumberPlaysItsCuesAndEndsAtTheEndCue) {
    EventRig rig;
    rig.write(7, cueScript({{0, {cue(190, {700})}}, {10, {cue(200)}}}));
    testing::internal::CaptureStderr();
    eventStart(7);
    EXPECT_TRUE(eventIsRunning());
    EXPECT_TRUE(eventCameraActive());
    EXPECT_EQ(rig.state().lastStarted, 7);
    // The view crossfades in over five frames.
    EXPECT_TRUE(eventCrossfadePending());
    EXPECT_EQ(rig.state().crossfadeRequestFrames, 5);
    EXPECT_EQ(rig.state().crossfadeValue, 0.0f);
    rig.ticks(1);
    EXPECT_TRUE(GameFlags::instance().test(700));
    EXPECT_EQ(floorInfo().stateBytes[0], 1) << "the item rules see the event run";
    rig.ticks(9);
    EXPECT_TRUE(eventIsRunning());
    TextBoxes::instance().boxes[4].text[0] = 'A';  // the end clears every text box
    rig.ticks(1);
    EXPECT_FALSE(eventIsRunning());
    EXPECT_FALSE(eventCameraActive());
    EXPECT_FALSE(TextBoxes::instance().isActive(4));
    EXPECT_EQ(floorInfo().stateBytes[0], 0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("event: start E07.EVT"), std::string::npos);
    EXPECT_NE(log.find("event: end"), std::string::npos);
    EXPECT_EQ(rig.state().frame, 10);
}

TEST(EventPlayer, TheLargestEntryWordBoundsNoCue) {
    for (const int32_t entryWord : {400, 0x7FFFFFFF}) {
        EventRig rig;
        test::EvtDesc desc = cueScript({{0, {cue(190, {700})}}, {10, {cue(200)}}});
        desc.entryWord = entryWord;
        rig.write(7, desc);
        eventStart(7);
        rig.ticks(10);
        EXPECT_TRUE(eventIsRunning()) << entryWord;
        rig.ticks(1);
        EXPECT_FALSE(eventIsRunning()) << entryWord << ": the end cue ran";
    }
}

TEST(EventPlayer, AScriptThatCannotBeReadEndsAtOnceWithItsLine) {
    EventRig rig;
    testing::internal::CaptureStderr();
    eventStart(123);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("event: cannot read DATA/EVENT_EN/E123.EVT"), std::string::npos);
    EXPECT_NE(log.find("event: end"), std::string::npos);
    EXPECT_FALSE(eventIsRunning());
    EXPECT_EQ(rig.state().lastStarted, 123);
    rig.ticks(3);  // nothing left to step: no frame passes and nothing starts again
    EXPECT_FALSE(eventIsRunning());
    EXPECT_FALSE(eventCameraActive());
    EXPECT_EQ(rig.state().frame, 0);
}

TEST(EventPlayer, NoPlayerOrADeadPlayerStartsNothing) {
    EventRig rig;
    rig.write(2, cueScript({{0, {cue(999)}}}));
    rig.player->status.hp = 0;
    eventStart(2);
    EXPECT_FALSE(eventIsRunning());
    rig.player->status.hp = 5;
    characterList().player = nullptr;
    eventStart(2);
    EXPECT_FALSE(eventIsRunning());
}

TEST(EventPlayer, SkipRulesFollowFramesForceAndTheSeenFlag) {
    struct Case {
        int32_t event;
        int frames;
        bool forced;
        bool seen;
        bool skips;
    };
    // clang-format off
    const Case cases[] = {
        {2,  59, false, false, false},  // fewer than 60 frames
        {2,  60, false, false, true},   // no lock row: skippable at once
        {1,  60, false, false, false},  // E01 locked until flag 656
        {1,  60, true,  false, true},   // forced
        {1,  60, false, true,  true},   // seen
        {30, 60, false, false, false},  // E21..E49 locked by 3800 + n - 21
        {30, 60, false, true,  true},
    };
    // clang-format on
    for (const Case& c : cases) {
        EventRig rig;
        rig.write(c.event, cueScript({{0, {cue(999)}}, {500, {cue(200)}}}));
        if (c.seen) GameFlags::instance().set(c.event == 1 ? 656 : 3800 + c.event - 21);
        eventStart(c.event);
        rig.ticks(c.frames);
        rig.state().requestSkip(c.forced);
        EXPECT_EQ(rig.state().skipCountdown == 30, c.skips) << c.event << " " << c.frames;
    }
}

// Each lock row's own seen flag unlocks its event; events without a row are never locked.
TEST(EventPlayer, EachSkipLockRowIsUnlockedByItsOwnFlag) {
    // clang-format off
    const struct { int32_t event; uint32_t flag; } rows[] = {
        {1, 656},  {51, 658}, {52, 659}, {53, 674}, {91, 3829}, {92, 3830}, {3, 657},  {4, 661},
        {5, 660},  {6, 662},  {62, 676}, {71, 663}, {72, 664},  {8, 665},   {82, 677}, {9, 666},
        {10, 668}, {83, 675}, {11, 667}, {12, 669}, {13, 670},  {14, 671},  {15, 672}, {21, 3800},
        {22, 3801}, {49, 3828}, {20, 0}, {50, 0},  {16, 0},
    };
    // clang-format on
    for (const auto& row : rows) {
        for (const bool seen : {false, true}) {
            EventRig rig;
            rig.write(row.event, cueScript({{0, {cue(999)}}, {500, {cue(200)}}}));
            // Every other row's flag is set, so only the event's own flag can unlock it.
            for (const auto& other : rows)
                if (other.flag != 0 && other.flag != row.flag) GameFlags::instance().set(other.flag);
            if (seen && row.flag != 0) GameFlags::instance().set(row.flag);
            eventStart(row.event);
            EXPECT_EQ(rig.state().skipLocked, row.flag != 0 && !seen ? 1 : 0) << row.event << " seen " << seen;
        }
    }
}

TEST(EventPlayer, ASkipEndsThirtyUpdatesLaterAfterTheLastCueRanInSkipMode) {
    EventRig rig;
    rig.write(2, cueScript({{0, {cue(999)}}, {400, {cue(190, {701}), cue(200)}}}));
    eventStart(2);
    rig.ticks(60);
    rig.state().requestSkip(false);
    EXPECT_EQ(ScreenFade::instance().target[3], 128.0f);
    EXPECT_EQ(ScreenFade::instance().current[3], 128.0f);  // black at once
    EXPECT_EQ(ScreenFade::instance().framesLeft, 35);
    const int32_t frame = rig.state().frame;
    rig.ticks(29);
    EXPECT_TRUE(eventIsRunning());
    EXPECT_EQ(rig.state().frame, frame);  // frozen while the countdown runs
    rig.ticks(1);
    EXPECT_FALSE(eventIsRunning());
    EXPECT_TRUE(GameFlags::instance().test(701));  // the last cue ran once, in skip mode
}

// Cue 42 dresses the player for the scene (type 2: coat CT16, wing WG04, the
// other slots empty) once per event, cue 43 and the event's end put back what he wore.
TEST(EventPlayer, AScriptDressesThePlayerAndTheEndPutsHisEquipmentBack) {
    EventRig rig;
    itemRulesInit();
    zimbrel::test::itemTablesInstallPlain(itemTables(), 20);
    std::array<ItemInstance*, Inventory::kEquipSlots>& slots = itemsInventory().equipment;
    const std::array<ItemInstance*, Inventory::kEquipSlots> worn = {
        itemsGame().createItem(itemCode("SD01"), false), nullptr, itemsGame().createItem(itemCode("CT01"), false),
        itemsGame().createItem(itemCode("WG01"), false)};
    slots = worn;
    const auto codes = [&] {
        std::array<uint32_t, Inventory::kEquipSlots> out{};
        for (size_t i = 0; i < slots.size(); ++i) out[i] = slots[i] ? slots[i]->code : 0;
        return out;
    };
    const std::array<uint32_t, Inventory::kEquipSlots> dressed = {0, 0, itemCode("CT16"), itemCode("WG04")};

    rig.write(2, cueScript({{0, {cue(42, {2}), cue(42, {3}), cue(999)}}, {10, {cue(43)}}, {20, {cue(200)}}}));
    eventStart(2);
    rig.ticks(1);
    EXPECT_EQ(codes(), dressed) << "the second cue 42 of the event changes nothing";
    const ItemInstance* eventCoat = slots[2];
    rig.ticks(10);
    EXPECT_EQ(slots, worn) << "cue 43";
    // The event's own clothes are destroyed, the player's kept.
    EXPECT_FALSE(itemsGame().owns(eventCoat));
    for (const ItemInstance* item : worn)
        if (item) EXPECT_TRUE(itemsGame().owns(item));
    rig.ticks(10);
    EXPECT_FALSE(eventIsRunning());

    rig.write(3, cueScript({{0, {cue(42, {2}), cue(999)}}, {10, {cue(200)}}}));
    eventStart(3);
    rig.ticks(1);
    EXPECT_EQ(codes(), dressed);
    rig.ticks(10);
    EXPECT_FALSE(eventIsRunning());
    EXPECT_EQ(slots, worn) << "the end";

    // Each dress type: the coat and wing the event puts on; the weapons are always taken off.
    const std::tuple<int32_t, uint32_t, uint32_t> types[] = {{1, itemCode("CT01"), 0},
                                                             {3, itemCode("CT06"), itemCode("WG09")},
                                                             {4, itemCode("CT06"), itemCode("WG07")},
                                                             {5, 0, 0}};
    for (const auto& [type, coat, wing] : types) {
        rig.write(4, cueScript({{0, {cue(42, {type}), cue(999)}}, {10, {cue(200)}}}));
        eventStart(4);
        rig.ticks(1);
        EXPECT_EQ(codes(), (std::array<uint32_t, Inventory::kEquipSlots>{0, 0, coat, wing})) << type;
        rig.ticks(10);
        EXPECT_FALSE(eventIsRunning()) << type;
        EXPECT_EQ(slots, worn) << type;
    }
}

// The player's access, noting the gun-model calls on top of making them.
class GunModelCalls : public ChrAdapter {
public:
    explicit GunModelCalls(Chr* chr) : ChrAdapter(chr) {}
    void setGunModels(bool show, bool keep) override {
        calls.emplace_back(show, keep);
        ChrAdapter::setGunModels(show, keep);
    }
    std::vector<std::pair<bool, bool>> calls;
};

// A dress in a running event takes the guns off the body (keeping them in the
// bag); putting the clothes back shows the holster when the bag holds a gun the
// hands do not: with a gun in hand, a second one.
TEST(EventPlayer, PuttingTheClothesBackShowsTheHolsterForAGunTheHandsDoNotHold) {
    using Call = std::pair<bool, bool>;
    const Call hidden{false, true};
    const Call holster{true, false};
    // clang-format off
    const struct { const char* name; uint32_t hand; int32_t spareGuns; bool shown; } rows[] = {
        {"sword", itemCode("SD01"), 0, false}, {"sword", itemCode("SD01"), 1, true},
        {"no weapon", 0, 0, false},            {"no weapon", 0, 1, true},
        {"gun", itemCode("GN00"), 0, false},   {"gun", itemCode("GN00"), 1, true},
    };
    // clang-format on
    for (const auto& row : rows) {
        const std::string label = std::string(row.name) + " + " + std::to_string(row.spareGuns);
        EventRig rig;
        itemRulesInit();
        zimbrel::test::itemTablesInstallPlain(itemTables(), 20);
        Inventory& bag = itemsInventory();
        ItemInstance* hand = row.hand != 0 ? itemsGame().createItem(row.hand, false) : nullptr;
        if (hand) bag.items[static_cast<size_t>(bag.count++)] = hand;  // a held gun counts among the bag's guns
        for (int32_t i = 0; i < row.spareGuns; ++i)
            bag.items[static_cast<size_t>(bag.count++)] = itemsGame().createItem(itemCode("GN00"), false);
        bag.equipment = {hand, nullptr, nullptr, nullptr};
        auto recorder = std::make_unique<GunModelCalls>(rig.player);
        const std::vector<Call>& calls = recorder->calls;
        chrAccessCache().adapters[rig.player->id] = std::move(recorder);

        rig.write(2, cueScript({{0, {cue(42, {2}), cue(999)}}, {10, {cue(200)}}}));
        eventStart(2);
        rig.ticks(1);
        EXPECT_EQ(calls, std::vector<Call>{hidden}) << label;
        rig.ticks(10);
        ASSERT_FALSE(eventIsRunning());
        EXPECT_EQ(calls, row.shown ? (std::vector<Call>{hidden, holster}) : std::vector<Call>{hidden}) << label;
    }
}

// The sound manager's mute bypass, noted in a shared list.
struct MuteBypassCalls : SoundManager {
    explicit MuteBypassCalls(std::vector<std::string>& calls) : calls_(calls) {}
    void setMuteBypass(int32_t flag) override { calls_.push_back("bypass " + std::to_string(flag)); }
    std::vector<std::string>& calls_;
};

// Begin lets event sounds through the mute and stops every sound effect; the
// end stops every sound effect and every voice, each with fade 2, and mutes again.
TEST(EventPlayer, BeginStopsTheSoundEffectsAndTheEndAlsoTheVoices) {
    EventRig rig;
    std::vector<std::string> stops;
    MuteBypassCalls sound(stops);
    soundSetManager(&sound);
    EventBindings& b = eventBindings();
    const auto noteStop = [&stops](const char* what) {
        return [&stops, what](uint32_t handle, int fade) {
            stops.push_back(std::string(what) + ' ' + std::to_string(handle) + ' ' + std::to_string(fade));
        };
    };
    b.stopSe = noteStop("se");
    b.stopVoice = noteStop("voice");
    rig.write(2, cueScript({{0, {cue(999)}}, {3, {cue(200)}}}));
    eventStart(2);
    EXPECT_EQ(stops, (std::vector<std::string>{"bypass 1", "se 65534 2"}));
    rig.ticks(4);
    soundSetManager(nullptr);
    ASSERT_FALSE(eventIsRunning());
    EXPECT_EQ(stops, (std::vector<std::string>{"bypass 1", "se 65534 2", "se 65534 2", "voice 65534 2", "bypass 0"}));
}

TEST(EventPlayer, ASecondStartWhileAnEventRunsIsIgnored) {
    EventRig rig;
    rig.write(2, cueScript({{0, {cue(999)}}, {100, {cue(200)}}}));
    rig.write(3, cueScript({{0, {cue(190, {703}), cue(999)}}, {5, {cue(200)}}}));
    eventStart(2);
    eventStart(3);
    rig.ticks(10);
    EXPECT_FALSE(GameFlags::instance().test(703));
    EXPECT_TRUE(eventIsRunning());
}

// While an event runs the light falls along the camera's view, unless the
// script fixed a direction of its own.
TEST(EventPlayer, TheLightFollowsTheCameraUnlessTheScriptFixesIt) {
    EventRig rig;
    rig.write(2, cueScript({{0, {cue(999)}}, {100, {cue(200)}}}));
    eventStart(2);
    SceneLights& lights = sceneLights();
    const auto direction = [&] { return lights.sets[static_cast<size_t>(lights.current)].direction; };
    rig.ticks(1);
    rig.state().cameraForward = {0.6f, 0.0f, 0.8f};
    rig.ticks(1);
    EXPECT_EQ(direction()[0], -0.6f);
    EXPECT_EQ(direction()[2], -0.8f);
    rig.state().lightDirection = {0.0f, 0.0f, 0.5f};
    rig.ticks(1);
    EXPECT_EQ(direction()[0], 0.0f);
    EXPECT_EQ(direction()[2], 0.5f);
}

// The letterbox bars go once the game scene is left or a menu covers it.
TEST(EventPlayer, TheLetterboxBarsGoWhenAMenuOrAnotherSceneCoversTheGame) {
    const UiStatusHooks saved = uiStatusHooks();
    for (const int cover : {0, 1, 2, 3}) {
        EventRig rig;
        rig.write(2, cueScript({{0, {cue(198), cue(999)}}, {100, {cue(200)}}}));
        eventStart(2);
        rig.ticks(2);
        ASSERT_NE(rig.state().letterboxTop, nullptr);
        if (cover == 1) SceneManager::instance().currentId = sceneIdPack("Title...");
        if (cover == 2) itemsMenu().open = 1;
        if (cover == 3) uiStatusHooks().menuPageOpen = [] { return true; };
        rig.ticks(1);
        EXPECT_EQ(rig.state().letterboxTop == nullptr, cover != 0) << cover;
        EXPECT_EQ(rig.state().letterboxBottom == nullptr, cover != 0) << cover;
        EXPECT_EQ(rig.state().letterboxState, 1) << cover;
        itemsMenu().open = 0;
        uiStatusHooks() = saved;
    }
}

// A cue's words after its first 999 run only when a skip runs the cue again.
TEST(EventPlayer, WordsAfterACuesFirst999WaitForASkip) {
    EventRig rig;
    rig.write(2, cueScript({{0, {cue(999), cue(190, {704})}}, {20, {cue(200)}}}));
    eventStart(2);
    rig.ticks(21);
    EXPECT_FALSE(eventIsRunning());
    EXPECT_FALSE(GameFlags::instance().test(704));
}

TEST(EventPlayer, AChainedEventBeginsInTheSameUpdateFromBlack) {
    EventRig rig;
    rig.write(3, cueScript({{0, {cue(180, {4}), cue(198), cue(999)}}, {40, {cue(200)}}}));
    rig.write(4, cueScript({{0, {cue(190, {702}), cue(999)}}, {5, {cue(200)}}}));
    eventStart(3);
    rig.ticks(41);
    EXPECT_TRUE(eventIsRunning());
    EXPECT_EQ(rig.state().lastStarted, 4);
    EXPECT_EQ(rig.state().letterboxTop, nullptr);
    EXPECT_EQ(ScreenFade::instance().framesLeft, 30);
    EXPECT_EQ(ScreenFade::instance().current, (std::array<float, 4>{0.0f, 0.0f, 0.0f, 128.0f})) << "from black";
    EXPECT_EQ(ScreenFade::instance().fadeFlags & ScreenFade::kKeep, 0u) << "the fade to clear is not kept";
    rig.ticks(1);
    EXPECT_TRUE(GameFlags::instance().test(702));
}

TEST(EventPlayer, TheFrameWaitsForModelsButAFailedModelCountsAsLoaded) {
    // The event waits for the models of live characters of kinds 0 to 2 only; a
    // character of kind 2 whose tag does not begin with E is not hidden. One
    // marked removed is no longer live, nor is an enemy the event hides.
    // clang-format off
    const struct { uint32_t kind; const char* tag; bool removed, shown, waits; } rows[] = {
        {Chr::Enemy, "C02A", false, false, true},  {Chr::Item, "C03A", false, false, false},
        {Chr::Enemy, "C02A", true, false, false},  {Chr::Enemy, "E01A", false, true, false},
    };
    // clang-format on
    for (const auto& row : rows) {
        EventRig rig;
        rig.write(2, cueScript({{0, {cue(999)}}, {100, {cue(200)}}}));
        Chr* chr = rig.spawn(row.tag, row.kind);
        chr->model.flags &= ~ChrModel::kFlagAnimated;
        if (row.removed) chr->flags |= Chr::kFlagRemoved;
        if (row.shown) chr->model.parts.emplace_back();
        eventStart(2);
        rig.ticks(5);
        EXPECT_EQ(rig.state().frame, row.waits ? 0 : 5) << row.tag << (row.removed ? " removed" : "");
    }
    // Loading runs the ACT file (step 0), then the model (step 1, once the ACT
    // file is in): the event waits through both. A character at step 1 without
    // its ACT file found it missing; its model never loads.
    // clang-format off
    const struct { uint32_t step; uint8_t actLoaded; bool waits; } steps[] = {
        {0, 0, true}, {1, 1, true}, {1, 0, false},
    };
    // clang-format on
    for (const auto& row : steps) {
        EventRig rig;
        rig.write(2, cueScript({{0, {cue(999)}}, {100, {cue(200)}}}));
        Chr* loading = rig.spawn("C01A", Chr::Npc);
        loading->model.flags &= ~ChrModel::kFlagAnimated;
        loading->reaction.requested = 0;
        loading->reaction.state = ChrReaction::Loading;
        loading->step = row.step;
        loading->actLoaded = row.actLoaded;
        eventStart(2);
        rig.ticks(3);
        EXPECT_EQ(rig.state().frame, row.waits ? 0 : 3) << row.step << ' ' << int(row.actLoaded);
    }
    EventRig rig;
    rig.write(2, cueScript({{0, {cue(999)}}, {100, {cue(200)}}}));
    Chr* npc = rig.spawn("C01A", Chr::Npc);
    npc->model.flags &= ~ChrModel::kFlagAnimated;
    eventStart(2);
    rig.ticks(5);
    EXPECT_EQ(rig.state().frame, 0);
    EXPECT_EQ(rig.state().framesSinceStart, 5);
    npc->reaction.requested = 0;
    npc->reaction.state = ChrReaction::Loading;
    npc->step = 2;  // the model file could not be loaded
    testing::internal::CaptureStderr();
    rig.ticks(3);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rig.state().frame, 3);
    EXPECT_EQ(log.find("has no model"), log.rfind("has no model"));  // one line
    EXPECT_NE(log.find("has no model"), std::string::npos);
}

// A talk that loads or talks holds the script where it is; one left active
// while idle does not. An event's begin takes the talk camera back.
TEST(EventPlayer, ARunningTalkHoldsTheScriptAndABeginReleasesTheTalkCamera) {
    EventRig rig;
    rig.write(3, cueScript({{0, {cue(999)}}, {100, {cue(200)}}}));
    TalkManager& talk = talkManager();
    talk.camera.active = 1;
    eventStart(3);
    EXPECT_EQ(talk.camera.active, 0);
    rig.ticks(2);
    const int32_t frame = rig.state().frame;
    talk.active = 1;
    for (const TalkManager::State held : {TalkManager::Loading, TalkManager::Talking}) {
        talk.state = held;
        rig.ticks(3);
        EXPECT_EQ(rig.state().frame, frame) << held;
    }
    talk.state = TalkManager::Idle;
    rig.ticks(3);
    EXPECT_EQ(rig.state().frame, frame + 3);
}

struct MusicLevel : SoundManager {
    void fadeBgmLevel(float level, int32_t fade) override {
        target = level;
        frames = fade;
    }
    float target = -1.0f;
    int32_t frames = -1;
};

TEST(EventPlayer, EventModePausesAndLowersTheMusic) {
    EventRig rig;
    MusicLevel music;
    soundSetManager(&music);
    bool effectsPaused = false;
    eventBindings().effectsPaused = [&](bool on) { effectsPaused = on; };
    bool voiceHeld = false;
    int seStops = 0;
    eventBindings().voiceHold = [&](bool on) { voiceHeld = on; };
    eventBindings().stopSe = [&](uint32_t handle, int fade) { seStops += handle == 0xFFFE && fade == 2 ? 1 : 100; };
    eventSetMode(1);
    EXPECT_EQ(floorInfo().stateBytes[3], 1);
    EXPECT_TRUE(FrameState::instance().isPaused());
    EXPECT_TRUE(effectsPaused);
    EXPECT_TRUE(voiceHeld);
    EXPECT_EQ(seStops, 1);
    EXPECT_TRUE(eventModeActive());
    EXPECT_EQ(music.target, 0.7f);
    EXPECT_EQ(music.frames, 4);
    eventSetMode(0);
    EXPECT_EQ(floorInfo().stateBytes[3], 0);
    EXPECT_EQ(music.target, 1.0f);
    soundSetManager(nullptr);
    EXPECT_FALSE(FrameState::instance().isPaused());
    EXPECT_FALSE(effectsPaused);
    EXPECT_FALSE(voiceHeld);
    EXPECT_EQ(seStops, 1);  // switching off stops no sound
    eventFrame(false);
    EXPECT_EQ(floorInfo().stateBytes[3], 0);
}

TEST(EventPlayer, AFiveFrameCrossfadeReadsOneThenStepsDown) {
    EventRig rig;
    rig.state().requestCrossfade(0.0f, 5);
    ASSERT_TRUE(eventCrossfadePending());
    eventBeginCrossfade();
    std::vector<float> levels;
    for (int i = 0; i < 7; ++i) {
        levels.push_back(eventCrossfadeLevel(nullptr));
        eventStepCrossfade();
    }
    const std::vector<float> expected{1.0f, 0.8f, 0.6f, 0.4f, 0.2f, 0.0f, 0.0f};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(levels[i], expected[i], 1e-5f) << i;
}

// An event that ends while its crossfade still runs, even on its last frame,
// cuts the crossfade off.
TEST(EventPlayer, AnEventEndingDuringItsCrossfadeCutsItOff) {
    EventRig rig;
    rig.write(2, cueScript({{0, {cue(999)}}, {100, {cue(200)}}}));
    eventStart(2);
    eventBeginCrossfade();
    for (int i = 0; i < 4; ++i) eventStepCrossfade();
    ASSERT_NEAR(eventCrossfadeLevel(nullptr), 0.2f, 1e-5f);
    rig.state().end();
    EXPECT_EQ(eventCrossfadeLevel(nullptr), 0.0f);
}

TEST(EventPlayer, BeginSavesTheWorldAndEndPutsItBack) {
    EventRig rig;
    rig.write(2, cueScript({{0, {cue(55), cue(90, {3, 40, 1, 2, 3}), cue(90, {4, 41, 0, 0, 0}), cue(999)}},
                            {3, {cue(200)}}}));
    Chr* enemy = rig.spawn("E01A", Chr::Enemy);
    enemy->model.parts.emplace_back();
    // Only characters whose tag begins with E are hidden, and only those the event hid
    // come back.
    Chr* npc = rig.spawn("C01A", Chr::Npc);
    npc->model.parts.emplace_back();
    Chr* unseen = rig.spawn("E02A", Chr::Enemy);
    unseen->model.parts.emplace_back().visible = 0;
    rig.player->status.statusBits = 0x5;
    rig.player->status.statusTimer[0] = 1;
    rig.player->status.statusTimer[2] = 40;
    SceneLightSet& light = sceneLights().sets[0];
    light.direction = {0.0f, -1.0f, 0.0f};
    light.diffuse = {0.75f, 0.5f, 0.25f, 1.0f};
    light.ambient = {0.125f, 0.25f, 0.375f, 0.5f};
    float fogNear = 100.0f;
    float fogFar = 900.0f;
    std::vector<int> killed;
    std::vector<std::pair<int, bool>> visuals;
    EventBindings& b = eventBindings();
    b.fogRange = [&](float* n, float* f) { *n = fogNear, *f = fogFar; };
    b.setFogRange = [&](float n, float f) { fogNear = n, fogFar = f; };
    int32_t nextEffect = 1;  // the effects world's first id
    b.spawnEffect = [&](float, int, const float*, const float*, const float*) { return nextEffect++; };
    b.effectAlive = [](int id) { return id == 1; };  // effect 2 ended by itself
    b.killEffect = [&](int id) { killed.push_back(id); };
    b.statusVisual = [&](int i, bool on) { visuals.emplace_back(i, on); };

    eventStart(2);
    EXPECT_EQ(rig.player->status.statusBits, 0u);
    for (const auto timer : rig.player->status.statusTimer) EXPECT_EQ(timer, 0);
    EXPECT_EQ(enemy->model.parts.front().visible, 0);
    EXPECT_EQ(npc->model.parts.front().visible, 1);
    EXPECT_EQ(visuals.size(), 19u);
    for (const auto& [index, on] : visuals) EXPECT_FALSE(on) << index;  // every status visual off
    rig.ticks(1);
    EXPECT_EQ(rig.state().lightSet, 1);
    b.setFogRange(1.0f, 2.0f);
    light.diffuse = {0.1f, 0.1f, 0.1f, 1.0f};
    light.ambient = {0.9f, 0.9f, 0.9f, 0.9f};
    rig.ticks(3);
    ASSERT_FALSE(eventIsRunning());
    EXPECT_EQ(rig.player->status.statusBits, 0x5u);
    EXPECT_EQ(rig.player->status.statusTimer[2], 40);
    const std::vector<std::pair<int, bool>> restored(visuals.begin() + 19, visuals.end());
    const std::vector<std::pair<int, bool>> nonZeroTimers{{0, true}, {2, true}};
    EXPECT_EQ(restored, nonZeroTimers);
    EXPECT_EQ(enemy->model.parts.front().visible, 1);
    EXPECT_EQ(unseen->model.parts.front().visible, 0);
    EXPECT_FALSE(enemy->removed());
    EXPECT_EQ(killed, std::vector<int>{1});
    EXPECT_EQ(fogNear, 100.0f);
    EXPECT_EQ(fogFar, 900.0f);
    EXPECT_EQ(light.direction, (std::array<float, 3>{0.0f, -1.0f, 0.0f}));
    EXPECT_EQ(light.diffuse, (std::array<float, 4>{0.75f, 0.5f, 0.25f, 1.0f}));
    EXPECT_EQ(light.ambient, (std::array<float, 4>{0.125f, 0.25f, 0.375f, 0.5f}));
    EXPECT_EQ(sceneLights().sets[1].inUse, 0);
}

// An event cut short while its light still moves leaves nothing of that
// movement to the next event: a light the next script takes stays where it put it.
TEST(EventPlayer, ALightMovementCutShortDoesNotCarryIntoTheNextEvent) {
    EventRig rig;
    rig.write(2, cueScript({{0, {cue(55), cue(63, {100, 10, 0, -5}), cue(999)}}, {3, {cue(200)}}}));
    rig.write(3, cueScript({{0, {cue(55), cue(999)}}, {100, {cue(200)}}}));
    eventStart(2);
    rig.ticks(4);
    ASSERT_FALSE(eventIsRunning());
    eventStart(3);
    rig.ticks(5);
    ASSERT_EQ(rig.state().lightSet, 1);
    const alchemy::Vec3& key = rig.state().keys[0].position;
    EXPECT_EQ(sceneLights().sets[1].position, (std::array<float, 3>{key.x, key.y, key.z}));
}

// The entry word names the last key and the last cue the script reaches: the
// indexes stop there however far the frames run on.
TEST(EventPlayer, TheEntryWordIsTheLastKeyAndCueTheScriptReaches) {
    for (const int32_t entryWord : {1, 2}) {
        EventRig rig;
        test::EvtDesc desc = cueScript({{0, {cue(190, {700}), cue(999)}},
                                        {5, {cue(190, {701}), cue(999)}},
                                        {10, {cue(190, {702}), cue(999)}},
                                        {15, {cue(200)}}});
        desc.entryWord = entryWord;
        for (const int32_t frame : {15, 10, 5, 0})
            desc.ops.insert(desc.ops.begin(), {test::evtFrame(frame), test::EvtOpDesc{5, {}, {}}});
        rig.write(7, desc);
        eventStart(7);
        rig.ticks(30);
        EXPECT_TRUE(eventIsRunning()) << entryWord;
        EXPECT_EQ(rig.state().keyIndex, entryWord);
        EXPECT_EQ(rig.state().cueIndex, entryWord);
        EXPECT_TRUE(GameFlags::instance().test(701)) << entryWord;
        EXPECT_EQ(GameFlags::instance().test(702), entryWord == 2);
    }
    // A larger entry word runs the indexes on through the cleared entries, up to
    // the last one that still has a successor in the tables.
    EventRig rig;
    test::EvtDesc desc = cueScript({{0, {cue(190, {700}), cue(999)}}});
    desc.entryWord = 1000;
    rig.write(7, desc);
    eventStart(7);
    rig.ticks(410);
    EXPECT_TRUE(eventIsRunning());
    EXPECT_EQ(rig.state().keyIndex, 400);
    EXPECT_EQ(rig.state().cueIndex, 400);
}

}  // namespace
}  // namespace zimbrel::game
