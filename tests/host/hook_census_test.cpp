// The hook census: after the program's hook installation, the game scene's
// entry and a floor's load on the synthetic install, every slot of every hook
// table is filled, except the few below that stay empty by design, each with
// its reason. A slot nobody fills is a silent fault: its callers skip it. A
// fresh session, before any installation, already has every slot of a game
// rule: only the slots of what a run may lack (sound, the host, the tools) and
// of the game scene's own life wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "aggregate_fields.h"
#include "audio/sound_system.h"
#include "fixtures/synthetic_install.h"
#include "game/app/scene_table.h"
#include "game/app/session_control.h"
#include "game/chr/act_runner.h"
#include "game/chr/chr.h"
#include "game/chr/chr_kinds.h"
#include "game/chr/chr_runtime_hooks.h"
#include "game/combat/move_hooks.h"
#include "game/events/event_bindings.h"
#include "game/floor/collision.h"
#include "game/floor/dungeon.h"
#include "game/floor/game_camera.h"
#include "game/hud/game_ui.h"
#include "game/menus/database_page.h"
#include "game/menus/pc_host_hooks.h"
#include "game/objects/obj_data.h"
#include "game/player/player_control.h"
#include "game/progress/progress_hooks.h"
#include "game/shell/event_status.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_flags.h"
#include "game/shell/save_record.h"
#include "game/shell/scene_manager.h"
#include "game/talk/talk_conditions.h"
#include "game/talk/talk_world.h"
#include "game/ui2d/system_message.h"
#include "game/ui2d/ui_status.h"
#include "game/world/game_runtime.h"
#include "game/world/game_scene.h"
#include "game/world/point_triggers.h"
#include "host/hooks_install.h"
#include "host/main_options.h"
#include "platform/gl_test_window.h"
#include "test_support.h"
#include "tools/dev_tools_state.h"
#include "tools/tool_pad.h"

namespace zimbrel {
namespace {

// A slot left empty on purpose.
struct EmptyByDesign {
    const char* table;
    size_t slot;
    const char* reason;
};

// clang-format off
const EmptyByDesign kEmptyByDesign[] = {
    {"ChrRuntimeHooks", 10, "ring ST17 acting on the player: nothing fills it"},
    {"ChrRuntimeHooks", 23, "the power of an effect-bit-1 hit: nothing fills it"},
    {"ChrRuntimeHooks", 33, "skipping the status upkeep: nothing fills it"},
    {"EventBindings", 19, "the part animation fallback of cue 105: nothing fills it"},
    {"EventBindings", 20, "no caller and no filler"},
    {"EventBindings", 21, "no caller and no filler"},
    {"EventBindings", 24, "the script hook of cue 192: nothing fills it"},
    {"EventBindings", 25, "the after-exit hook of events, point triggers and the scene's leave: nothing fills it"},
    {"SaveHooks", 8, "the word at slot offset 23784: nothing fills it, the bytes stay as they are"},
    {"SaveHooks", 9, "the block at slot offset 23788: nothing packs it"},
    {"SaveHooks", 10, "the block at slot offset 23788: nothing unpacks it"},
    {"SaveHooks", 11, "the block at slot offset 25012: nothing packs it"},
    {"SaveHooks", 12, "the block at slot offset 25012: nothing unpacks it"},
    {"ProgressHooks", 12, "the command line's flag edits on entry: filled only when the command line has some"},
};
// A slot that a fresh session leaves to the program's installation (what a run may
// lack) or to the game scene; slot -1 stands for every slot of the table.
struct FilledLater {
    const char* table;
    int slot;
    const char* reason;
};

const FilledLater kFilledLater[] = {
    {"FrameState", 0, "the host's pad record"},
    {"FrameState", 1, "the developer tools' tick"},
    {"FrameState", 2, "the sound system's tick"},
    {"SoundSystem", 0, "the listener: only with a sound system"},
    {"SoundSystem", 1, "the sound's cell: only with a sound system"},
    {"EventBindings", 26, "event sounds: only with a sound system"},
    {"EventBindings", 27, "event sounds: only with a sound system"},
    {"EventBindings", 28, "event sounds: only with a sound system"},
    {"EventBindings", 29, "event sounds: only with a sound system"},
    {"EventBindings", 30, "event voices: only with a sound system"},
    {"EventBindings", 31, "event voices: only with a sound system"},
    {"EventBindings", 32, "event voices: only with a sound system"},
    {"EventBindings", 33, "event voices: only with a sound system"},
    {"EventBindings", 34, "event voices: only with a sound system"},
    {"PlayerControlHook", 0, "lives while the game scene does"},
    {"PcHostHooks", -1, "the host's settings records and key names"},
    {"PlayerAimHooks", -1, "the aim settings of the host's controls file"},
    {"ToolPadHooks", -1, "the developer tools"},
};
// clang-format on

// Our own tables, which no rule names: a slot only where the answer lives above
// the asker (what lives in the asker's area or below it is called directly).
// Each is pinned here at its slot count with who asks whom; a slot added to one
// fails the census until its answer is checked to live above the asker.
struct OwnTable {
    const char* table;
    size_t slots;
    const char* asks;
};

// clang-format off
const OwnTable kOwnTables[] = {
    {"UiStatusHooks", 2, "ui2d asks the menus and the item interface (hud)"},
    {"SystemMessageContext", 7, "ui2d asks the item interface (hud), the floor information (floor) and the menus"},
    {"EventStatusHooks", 2, "shell asks the event player (events)"},
    {"ObjWorldHooks", 5, "objects asks the event player, the floor map and point triggers (world) and the status HUD"},
    {"PlayerAimHooks", 4, "player asks the host for the controls file"},
    {"PcHostHooks", 10, "menus ask the host for its settings records and key names"},
    {"ToolPadHooks", 2, "the tools ask the host for its pad"},
    {"ChrKindOps", 7, "chr asks the item, world-object and player rows (items, objects, world)"},
};
// clang-format on

class Census {
public:
    template <class T>
    void walk(const std::string& table, const T& record) {
        test::forEachMember(record, [&](size_t index, const auto& member) {
            using M = std::decay_t<decltype(member)>;
            if constexpr (test::IsSlot<M>::value) note(table, index, test::slotEmpty(member));
        });
    }
    void note(const std::string& table, size_t slot, bool empty) {
        const std::string name = table + " slot " + std::to_string(slot);
        seen.insert(name);
        if (empty) emptySlots.insert(name);
    }

    // Empty slots not on the list, and listed slots that are filled now (or were never
    // seen). On a fresh session the slots filled later must be empty, the others filled.
    std::vector<std::string> problems(bool fresh = false) const {
        std::vector<std::string> out;
        std::set<std::string> listed;
        for (const EmptyByDesign& row : kEmptyByDesign)
            listed.insert(std::string(row.table) + " slot " + std::to_string(row.slot));
        for (const std::string& name : emptySlots)
            if (!listed.count(name) && !(fresh && filledLater(name))) out.push_back(name + " is empty");
        if (fresh) {
            for (const std::string& name : seen)
                if (filledLater(name) && !emptySlots.count(name))
                    out.push_back(name + " is filled on a fresh session: take it off the later list");
        }
        for (const std::string& name : listed) {
            if (!seen.count(name))
                out.push_back(name + " is listed but not walked");
            else if (!emptySlots.count(name))
                out.push_back(name + " is filled now: take it off the list");
        }
        return out;
    }

    static bool filledLater(const std::string& name) {
        for (const FilledLater& row : kFilledLater) {
            const std::string table = std::string(row.table) + " slot ";
            if (name.rfind(table, 0) != 0) continue;
            if (row.slot < 0 || name == table + std::to_string(row.slot)) return true;
        }
        return false;
    }

    std::set<std::string> seen;
    std::set<std::string> emptySlots;
};

Census takeCensus(const audio::SoundSystem& sound) {
    Census c;
    c.walk("ChrRuntimeHooks", game::chrRuntimeHooks());
    c.walk("MoveHooks", game::moveHooks());
    c.walk("EventBindings", game::eventBindings());
    c.walk("ChrItemHooks", game::chrItemHooks());
    c.walk("ActRunnerHooks", game::actRunnerHooks());
    c.walk("PointTriggerHooks", game::pointTriggerHooks());
    c.walk("ProgressHooks", game::progressHooks());
    c.walk("GameFlagHooks", game::GameFlagHooks::instance());
    c.walk("SaveHooks", game::SaveHooks::instance());
    c.walk("TalkConditionHooks", game::talkConditionHooks());
    c.note("TalkWorld", 0, game::talkWorld() == nullptr);
    c.walk("PcHostHooks", game::ui::pcHostHooks());
    c.walk("PlayerAimHooks", game::playerAimHooks());
    c.walk("ToolPadHooks", tools::toolPadHooks());
    c.walk("UiStatusHooks", game::uiStatusHooks());
    c.walk("SystemMessageContext", game::systemMessageContext());
    c.walk("EventStatusHooks", game::eventStatusHooks());
    c.walk("ObjWorldHooks", game::objWorldHooks());
    const game::FrameState& frame = game::FrameState::instance();
    c.note("FrameState", 0, !frame.padSource);
    c.note("FrameState", 1, !frame.frameHook);
    c.note("FrameState", 2, !frame.endOfTickHook);
    c.note("SoundSystem", 0, !sound.listenerHook);
    c.note("SoundSystem", 1, !sound.areaLookupHook);
    c.note("PlayerControlHook", 0, !game::playerControlHook());
    // What a floor's load and the game scene's entry fill.
    const game::GameRuntime& rt = game::gameRuntime();
    if (rt.camera) c.walk("CameraHooks", rt.camera->hooks);
    if (const game::Dungeon* dungeon = game::currentDungeon()) {
        c.walk("EntityHooks", dungeon->entityHooks);
        c.note("Dungeon", 0, !dungeon->flagTest);
        c.note("Dungeon", 1, !dungeon->flagSet);
        c.note("Dungeon", 2, !dungeon->itemPick);
    }
    if (const game::CollisionSet* set = game::collisionActiveSet()) c.walk("CollisionSet", *set);
    return c;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

class HookCensus : public ::testing::Test {
protected:
    void SetUp() override {
        game::gameSessionReset();
        tools::devToolsReset();
    }
    void TearDown() override {
        game::eventBindSoundSystem(nullptr);  // the bindings must not outlive the sound system
        game::gameSessionReset();
        tools::devToolsReset();
    }
    test::HiddenWindow window;  // the floor's models go to the GPU
    test::TempDir dir;
    audio::SoundSystem sound;
};

TEST_F(HookCensus, EverySlotIsFilledOrEmptyByDesignAfterAFloorIsEntered) {
    static_assert(test::kAggregateMembers<game::ChrRuntimeHooks> == game::ChrRuntimeHooks::kSlotCount);
    static_assert(test::kAggregateMembers<game::EventBindings> == game::EventBindings::kSlotCount);
    test::writeSyntheticInstall(dir.path());
    game::gameRuntime().assetsFolder = dir.path() / "assets";
    hooksInstall(MainOptions{}, &sound);

    game::sceneRegisterAll();
    game::gameRegisterScene();
    game::GameStart::instance().mode = 1;
    game::GameStart::instance().slot = -1;
    game::gameSetStartFloor(101, 0);
    game::SceneManager& scenes = game::SceneManager::instance();
    scenes.start(game::sceneIdPack("Game...."));
    for (int i = 0; i < 2; ++i) scenes.tick();
    ASSERT_EQ(game::gameRuntime().floorLoaded, 1);
    ASSERT_NE(game::currentDungeon(), nullptr);
    ASSERT_NE(game::characterList().player, nullptr);

    Census census = takeCensus(sound);
    EXPECT_TRUE(census.problems().empty()) << joined(census.problems());
    EXPECT_TRUE(census.seen.count("EntityHooks slot 12") && census.seen.count("CameraHooks slot 4"));

    // One slot emptied is one fault found.
    game::chrRuntimeHooks().moveEffect = nullptr;
    census = takeCensus(sound);
    EXPECT_EQ(census.problems(), std::vector<std::string>{"ChrRuntimeHooks slot 12 is empty"});
}

// Every table of our own keeps the slots it was checked with.
TEST_F(HookCensus, OurOwnTablesHaveOnlyTheSlotsAnsweredAbove) {
    const Census census = takeCensus(sound);
    for (const OwnTable& own : kOwnTables) {
        size_t slots = 0;
        for (const std::string& name : census.seen)
            if (name.rfind(std::string(own.table) + " slot ", 0) == 0) ++slots;
        if (std::string(own.table) == "ChrKindOps") slots = test::kAggregateMembers<game::ChrKindOps>;
        EXPECT_EQ(slots, own.slots) << own.table << " (" << own.asks
                                    << "): a new slot only where its answer lives above the asker; "
                                       "what lives in the asker's area or below is called directly";
    }
}

// A test's fresh session is the game the program plays: without the program's
// installation, no scene and no floor, every slot of a game rule is filled.
TEST_F(HookCensus, AFreshSessionHasEveryRuleSlotFilled) {
    const Census census = takeCensus(sound);
    EXPECT_TRUE(census.problems(true).empty()) << joined(census.problems(true));
    for (const char* slot : {"ChrRuntimeHooks slot 20", "ChrRuntimeHooks slot 21", "ChrRuntimeHooks slot 27",
                             "ChrRuntimeHooks slot 15", "ActRunnerHooks slot 12", "ActRunnerHooks slot 14"})
        EXPECT_TRUE(census.seen.count(slot) && !census.emptySlots.count(slot)) << slot;

    // One rule slot emptied is one fault found.
    game::actRunnerHooks().trailStart = nullptr;
    EXPECT_EQ(takeCensus(sound).problems(true), std::vector<std::string>{"ActRunnerHooks slot 12 is empty"});
}

}  // namespace
}  // namespace zimbrel
