// Scripted character routines: the post-event routine table and what the
// routines do once the event is over, and the approach and leave routines of
// the characters the player walks up to or shoots.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "audio/sound_folders.h"
#include "audio/sound_manager.h"
#include "audio/sound_system.h"
#include "fixtures/sound_archive_writer.h"
#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/events/event_bindings.h"
#include "game/events/event_mode.h"
#include "game/items/inventory.h"
#include "game/items/items.h"
#include "game/player/player_control.h"
#include "game/shell/four_cc.h"
#include "game/shell/game_flags.h"
#include "game/shell/scene.h"
#include "game/shell/scene_manager.h"
#include "game/ui2d/screen_fade.h"
#include "game/world/chr_routines.h"
#include "game/world/game_runtime.h"
#include "game/world/game_scene.h"
#include "game/world/items/item_floor_harness.h"
#include "platform_test_seam.h"
#include "raylib.h"
#include "test_support.h"

namespace zimbrel::game {
namespace {

// Records the voices asked for instead of playing them; voices[i] and volumes[i] belong to the
// same call.
class VoiceLog : public SoundManager {
public:
    void playVoice(float volume, int32_t id) override {
        voices.push_back(id);
        volumes.push_back(volume);
    }
    std::vector<int32_t> voices;
    std::vector<float> volumes;
};

// A clean game with a registered player-control record, a player and one scripted character.
class RoutineRig {
public:
    // The reset comes first, so that the manager, the control record and the two characters are
    // set up in a clean game. The character at z = 150 stands within the 200 units of the approach
    // routine.
    RoutineRig() {
        gameSessionReset();
        soundSetManager(&sound);
        setPlayerControl(&control);
        player = add(Chr::Player);
        characterList().player = player;
        npc = add(Chr::Npc);
        npc->frame.position = {0.0f, 0.0f, 150.0f};
    }
    ~RoutineRig() {
        gameSessionReset();
        // The manager is a member and dies with the rig, so the global pointer to it is cleared
        // here.
        soundSetManager(nullptr);
    }
    // The list takes ownership, and the returned pointer is good only while the list keeps the
    // character. Nothing is spawned by tag, so the character needs no files and goes through no
    // loading.
    Chr* add(uint32_t kind) {
        auto chr = std::make_unique<Chr>();
        chr->kind = kind;
        Chr* c = characterList().adopt(std::move(chr));
        characterList().activate(c);
        return c;
    }
    // Puts the character where it stands right after an event. The last event has to be set before
    // the pick, which chooses the routine by it; the routine itself runs only when a test calls
    // chrRunPostEventRoutine.
    void afterEvent(int32_t event) {
        eventState().lastStarted = event;
        npc->reaction.state = ChrReaction::PostEvent;
        chrPickPostEventRoutine(*npc);
    }
    bool locked() const { return (control.flags & PlayerControl::kLocked) != 0; }

    VoiceLog sound;
    PlayerControl control;
    Chr* player = nullptr;
    Chr* npc = nullptr;
};

TEST(ChrRoutines, TheLastEventPicksThePostEventRoutine) {
    struct Case {
        int32_t event;
        ChrRoutine routine;
    };
    // clang-format off
    const Case cases[] = {
        {1, ChrRoutine::EndOrFloor91}, {51, ChrRoutine::EndOrFloor91}, {53, ChrRoutine::EndOrFloor91},
        {6, ChrRoutine::GiveIs01},     {62, ChrRoutine::GiveIs01},     {13, ChrRoutine::GiveIs04},
        {10, ChrRoutine::EndRun},      {83, ChrRoutine::EndRun},       {71, ChrRoutine::ToggleFlag88},
        {72, ChrRoutine::ToggleFlag88}, {11, ChrRoutine::EndRunAfter11}, {15, ChrRoutine::Ending},
        {50, ChrRoutine::AfterFall},   {2, ChrRoutine::Idle},          {-1, ChrRoutine::Idle},
    };
    // clang-format on
    for (const Case& c : cases) {
        // A new rig for each row gives an unlocked control record, so the lock seen below comes
        // from this row's pick. Even the events that pick Idle lock the player, and a single
        // unlock frees it again.
        RoutineRig rig;
        rig.afterEvent(c.event);
        EXPECT_EQ(rig.npc->routine, static_cast<int32_t>(c.routine)) << "event " << c.event;
        EXPECT_TRUE(rig.locked()) << "event " << c.event;
        playerControlUnlock();
        EXPECT_FALSE(rig.locked());
    }
}

// Both events pick the same routine, EndOrFloor91, so the choice between floor 91 and the end of
// the run is made inside it from the last event.
TEST(ChrRoutines, AfterEvent1TheFadeHoldsForFloor91AfterEvent51TheRunEnds) {
    RoutineRig first;
    first.afterEvent(1);
    chrRunPostEventRoutine(*first.npc);
    EXPECT_EQ(gameRuntime().nextFloor, 91);
    EXPECT_EQ(SceneManager::instance().requestedId, sceneIdPack("Game....")) << "at once";
    // The fade to black: black at once, then one more frame to black, not held.
    EXPECT_EQ(ScreenFade::instance().current, (std::array<float, 4>{0.0f, 0.0f, 0.0f, 255.0f}));
    EXPECT_EQ(ScreenFade::instance().framesLeft, 1);
    EXPECT_EQ(ScreenFade::instance().fadeFlags & ScreenFade::kKeep, 0u);
    EXPECT_NE(ScreenFade::instance().fadeFlags & ScreenFade::kFrozen, 0u);
    EXPECT_EQ(gameRuntime().runFlags & GameRuntime::kRevivePending, 0u);
    // Back to no reaction with priority 2: the character tick then leaves the state and unlocks.
    EXPECT_EQ(first.npc->reaction.end, 1);
    EXPECT_EQ(first.npc->reaction.priority, 2);

    // The second rig resets the game and puts its own sound manager and control record in place,
    // so everything about the first one has to be checked before this line. The reset also
    // explains why nextFloor is no longer 91.
    RoutineRig other;
    other.afterEvent(51);
    chrRunPostEventRoutine(*other.npc);
    EXPECT_NE(gameRuntime().runFlags & GameRuntime::kRevivePending, 0u);
    EXPECT_NE(gameRuntime().nextFloor, 91);
}

TEST(ChrRoutines, Events71And72FlipFlag88AndARunningEventWaits) {
    RoutineRig rig;
    // The same rig serves all three rounds, so the flag left by one round is what the next one
    // flips: clear to set, to clear, to set.
    for (bool expected : {true, false, true}) {
        rig.afterEvent(71);
        chrRunPostEventRoutine(*rig.npc);
        EXPECT_EQ(GameFlags::instance().test(88), expected);
    }
    RoutineRig ending;
    ending.afterEvent(15);
    // The reaction is kept only when one is current or requested and its priority is 3 or more,
    // hence both fields. The priority holds back the end of the reaction, not the scene request.
    ending.npc->reaction.priority = 3;
    ending.npc->reaction.current = ChrReaction::PostEvent;
    chrRunPostEventRoutine(*ending.npc);
    EXPECT_EQ(SceneManager::instance().requestedId, sceneIdPack("Ending.."));
    EXPECT_EQ(ending.npc->reaction.end, 0) << "a reaction of priority 3 keeps running";
}

// After the hole fall: with flag 30 set and flag 957 clear the scripted-trigger ending
// runs (with flag 30 it asks for the ending scene); otherwise the save prompt comes.
TEST(ChrRoutines, AfterTheFallFlags30And957ChooseTheEndingOrTheSavePrompt) {
    // clang-format off
    const struct { bool flag30, flag957, ending; } cases[] = {
        {false, false, false}, {true, false, true}, {true, true, false}, {false, true, false},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Each row starts from a clean game, so the flags of one row do not reach the next.
        RoutineRig rig;
        if (c.flag30) GameFlags::instance().set(30);
        if (c.flag957) GameFlags::instance().set(957);
        rig.afterEvent(50);
        chrRunPostEventRoutine(*rig.npc);
        EXPECT_EQ(SceneManager::instance().requestedId == sceneIdPack("Ending.."), c.ending) << c.flag30 << c.flag957;
        // The reaction ends in all four rows, whichever way the flags chose.
        EXPECT_EQ(rig.npc->reaction.end, 1);
    }
}

TEST(ChrRoutines, TheApproachCountsOnlyTicksMovingTowardTheCharacter) {
    RoutineRig rig;
    rig.npc->reaction.state = ChrReaction::Approach;
    // A left-over count, so that the 0 after arming shows a real reset.
    rig.npc->approachTicks = 12;
    chrArmApproachRoutine(*rig.npc);
    ASSERT_EQ(rig.npc->routine, static_cast<int32_t>(ChrRoutine::ApproachArmed));
    EXPECT_EQ(rig.npc->approachTicks, 0) << "arming restarts the count";
    // Off the line x = 0, and at a crawl: a tick moving toward it counts.
    rig.npc->frame.position = {300.0f, 0.0f, 150.0f};
    rig.player->frame.position = {300.0f, 0.0f, 0.0f};
    // The offset to the character is (0, 0, 150), so the dot product is 150 x 0.005 = 0.75: small,
    // but above 0, and there is no least speed.
    rig.player->body.extraVelocity = {0.0f, 0.0f, 0.005f};
    chrRunApproachRoutine(*rig.npc);
    EXPECT_EQ(rig.npc->approachTicks, 1);
    // Partly sideways, partly toward it: the whole motion's dot product decides.
    rig.npc->frame.position = {100.0f, 0.0f, 100.0f};
    rig.player->frame.position = {};
    // The offset is (100, 0, 100), so the dot product is -100 + 150 = 50 and the tick counts,
    // though the x part leads away.
    rig.player->body.extraVelocity = {-1.0f, 0.0f, 1.5f};
    chrRunApproachRoutine(*rig.npc);
    EXPECT_EQ(rig.npc->approachTicks, 2);
    rig.npc->frame.position = {0.0f, 0.0f, 150.0f};
    rig.player->frame.position = {};
    rig.player->body.extraVelocity = {};
    // Without motion the dot product is 0, which does not count as toward: the 2 ticks gathered
    // above are dropped at once and nothing builds up.
    for (int i = 0; i < 100; ++i) chrRunApproachRoutine(*rig.npc);
    EXPECT_EQ(rig.npc->approachTicks, 0) << "standing still next to it";
    // Only the routine runs here, not the character tick, so the velocity is read but moves nobody
    // and the distance stays 150 through all the calls.
    rig.player->body.extraVelocity = {0.0f, 0.0f, 3.0f};
    for (int i = 0; i < 20; ++i) chrRunApproachRoutine(*rig.npc);
    EXPECT_EQ(rig.npc->approachTicks, 20);
    rig.player->body.extraVelocity = {0.0f, 0.0f, -3.0f};
    chrRunApproachRoutine(*rig.npc);
    EXPECT_EQ(rig.npc->approachTicks, 0) << "walking away restarts";
    rig.player->body.extraVelocity = {0.0f, 0.0f, 3.0f};
    // From z = -50 to z = 150 is exactly 200, which is already too far: the distance must be below
    // 200 for a tick to count.
    rig.player->frame.position.z = -50.0f;
    chrRunApproachRoutine(*rig.npc);
    EXPECT_EQ(rig.npc->approachTicks, 0) << "exactly 200 units";
    rig.player->frame.position.z = -60.0f;  // 210 away
    chrRunApproachRoutine(*rig.npc);
    EXPECT_EQ(rig.npc->approachTicks, 0) << "beyond 200 units";
    rig.player->frame.position.z = 0.0f;
    // The count has to pass 30. After 30 calls the routine is still armed, and the next call fires
    // it, locks the player and starts the fade of 150 frames.
    for (int i = 0; i < 30; ++i) chrRunApproachRoutine(*rig.npc);
    EXPECT_EQ(rig.npc->routine, static_cast<int32_t>(ChrRoutine::ApproachArmed));
    chrRunApproachRoutine(*rig.npc);
    EXPECT_EQ(rig.npc->routine, static_cast<int32_t>(ChrRoutine::ApproachFired)) << "on the 31st tick";
    EXPECT_TRUE(rig.locked());
    EXPECT_EQ(ScreenFade::instance().framesLeft, 150);
    chrRunApproachRoutine(*rig.npc);
    EXPECT_EQ(gameRuntime().runFlags & GameRuntime::kRevivePending, 0u) << "waits for the fade";
    // Nothing ticks the fade in this test, so its end is set by hand; the next call finds no
    // frames left and runs the ending trigger.
    ScreenFade::instance().framesLeft = 0;
    chrRunApproachRoutine(*rig.npc);
    EXPECT_NE(gameRuntime().runFlags & GameRuntime::kRevivePending, 0u) << "the ending trigger ends the run";
}

TEST(ChrRoutines, Flag33DisarmsTheApproachButTheShotStillLeaves) {
    RoutineRig rig;
    // Flag 33 keeps the approach from being armed. Flag 22 serves the second half, where it picks
    // voice 1130 and decides what the exit trigger does.
    GameFlags::instance().set(33);
    GameFlags::instance().set(22);
    chrArmApproachRoutine(*rig.npc);
    EXPECT_EQ(rig.npc->routine, 0);
    rig.player->body.extraVelocity = {0.0f, 0.0f, 3.0f};
    // 40 ticks of walking toward the character from 150 units away would be enough to fire an
    // armed routine, which needs 31.
    for (int i = 0; i < 40; ++i) chrRunApproachRoutine(*rig.npc);
    EXPECT_FALSE(rig.locked());
    ScreenFade::instance().start(0xff000000u, 0, 0);  // black already
    // Leaving needs no arming: it starts from routine 0 and replaces it. The screen was made black
    // just before, so the clear colour checked below must come from this call and not from an
    // untouched fade.
    chrStartLeaveRoutine(*rig.npc);
    EXPECT_EQ(rig.npc->routine, static_cast<int32_t>(ChrRoutine::Leaving));
    EXPECT_EQ(rig.sound.voices, std::vector<int32_t>{1130});
    EXPECT_TRUE(rig.locked());
    EXPECT_EQ(ScreenFade::instance().framesLeft, 170);
    // From clear to black, held at its end.
    EXPECT_EQ(ScreenFade::instance().current, (std::array<float, 4>{}));
    EXPECT_NE(ScreenFade::instance().fadeFlags & ScreenFade::kKeep, 0u);
    // The exit trigger (with flag 22: flags 26 and 94, event 10) waits for the fade.
    chrRunApproachRoutine(*rig.npc);
    EXPECT_FALSE(GameFlags::instance().test(26)) << "waits for the fade";
    EXPECT_EQ(rig.npc->reaction.end, 0);
    ScreenFade::instance().framesLeft = 0;
    // The approach function also carries the leave routine on. While frames are left it does
    // nothing; at 0 it runs the exit trigger and then asks for no reaction, in the same call.
    chrRunApproachRoutine(*rig.npc);
    EXPECT_TRUE(GameFlags::instance().test(26));
    EXPECT_EQ(rig.npc->reaction.end, 1) << "then back to no reaction";
}

// The shot stops the voice playing and fades out the music only while the game's own
// sound manager is current.
TEST(ChrRoutines, TheShotStopsTheVoiceAndTheMusicOnlyWithTheGamesSoundManager) {
    for (bool gameManager : {true, false}) {
        RoutineRig rig;
        // The rig has put its VoiceLog in place, which counts as the manager being current. With
        // none set, the sound system is left alone and keeps its handle 5 and music id 7.
        if (!gameManager) soundSetManager(nullptr);
        audio::SoundSystem system;
        // A bare system that was never started; only the fields the routine looks at or changes
        // are filled in.
        system.active = true;
        system.voiceHandle = 5;
        system.bgmId = 7;
        eventBindSoundSystem(&system);
        chrStartLeaveRoutine(*rig.npc);
        EXPECT_EQ(system.voiceHandle, gameManager ? 0u : 5u) << gameManager;
        EXPECT_EQ(system.bgmId, gameManager ? -1 : 7) << gameManager;
        // The system is local to the loop body, so the binding must go before it does.
        eventBindSoundSystem(nullptr);
    }
    // The voice: 1130 with flag 22, else 1127 with flag 5, else none; at volume 1.0.
    // clang-format off
    const struct { bool flag22, flag5; std::vector<int32_t> voices; } voiceRows[] = {
        {true, true, {1130}}, {false, true, {1127}}, {false, false, {}},
    };
    // clang-format on
    for (const auto& r : voiceRows) {
        // A new rig per row empties the voice log and the flags. Flag 22 is looked at first: the
        // row with both flags plays 1130 only.
        RoutineRig rig;
        if (r.flag22) GameFlags::instance().set(22);
        if (r.flag5) GameFlags::instance().set(5);
        chrStartLeaveRoutine(*rig.npc);
        EXPECT_EQ(rig.sound.voices, r.voices) << r.flag22 << r.flag5;
        for (float volume : rig.sound.volumes) EXPECT_EQ(volume, 1.0f);
    }
    // Over the real sound system the music fades out in the death mode (16 fade units:
    // a volume period of 17), not in a longer one.
    {
        RoutineRig rig;
        namespace seam = platform::seam;
        test::TempDir dir;
        audio::soundSetDiscFolder(dir.path() / "disc");
        test::writeFile(dir.path() / "disc" / "SOUND_EN" / "ZMBSOUND.SFS",
                        fixtures::writeGameSoundArchive(fixtures::gameSoundArchiveSample()));
        // The null device has to be chosen before InitAudioDevice opens one, so the test runs
        // without sound hardware.
        seam::useAudioDevice(seam::AudioDeviceChoice::Null, true);
        InitAudioDevice();
        audio::SoundSystem* system = audio::audioInstall(true);
        ASSERT_NE(system, nullptr);
        eventBindSoundSystem(system);
        soundManager().start();
        soundManager().playBgm(0, 0, 1);
        // Two ticks get the music under way. The period is checked before the shot as well, so
        // that the 17 afterwards can only come from the fade the routine starts.
        for (int i = 0; i < 2; ++i) system->tick();
        EXPECT_NE(system->driver().streams[0].volumePeriod, 17);
        chrStartLeaveRoutine(*rig.npc);
        EXPECT_EQ(system->driver().streams[0].volumePeriod, 17);
        // Taken down in the reverse order: the binding first, as it points at the installed
        // system, then the system, then the device. The last two calls put the real device and the
        // disc folder back for the tests that follow.
        eventBindSoundSystem(nullptr);
        audio::audioShutdown();
        CloseAudioDevice();
        seam::useAudioDevice(seam::AudioDeviceChoice::Real);
        audio::soundSetDiscFolder(std::nullopt);
    }
}

// The idle request of the approach and leave routines yields to a reaction (current or
// requested) of priority above 0; the end of a post-event routine yields only at 3 or more.
TEST(ChrRoutines, TheIdleRequestsYieldToHigherPriorities) {
    // clang-format off
    const struct { uint32_t current; int32_t requested, priority; bool idle, postEventEnd; } cases[] = {
        {9, 0, 1, false, true},  {9, 0, 0, true,  true},  {0, 4, 1, false, true},
        {0, 0, 5, true,  true},  {0, 4, 3, false, false}, {0, 4, 2, false, true},
        {8, 0, 3, false, false},
    };
    // clang-format on
    for (const auto& c : cases) {
        RoutineRig rig;
        // Sets the reaction to the row's values, with end 0 and value 7 as marks: a request that
        // goes through leaves 1 and 0, one that is held back leaves them as they are. Both
        // priorities get the same number, so the rows do not tell which of the two is looked at.
        const auto arm = [&] {
            ChrReaction& r = rig.npc->reaction;
            r.current = c.current;
            r.requested = c.requested;
            r.priority = r.requestedPriority = c.priority;
            r.end = 0;
            r.value = 7;
        };
        arm();
        // The row {0, 0, 5} shows that priority alone holds nothing back: with no reaction current
        // or requested, even 5 gives way. The row {0, 4, 2} parts the two limits, as 2 is above 0
        // but below 3.
        chrRequestIdle(*rig.npc);
        const ChrReaction& r = rig.npc->reaction;
        EXPECT_EQ(r.end, c.idle ? 1 : 0) << c.current << " " << c.requested << " " << c.priority;
        if (c.idle) {
            EXPECT_EQ(r.requested, 0);
            EXPECT_EQ(r.value, 0);
            EXPECT_EQ(r.priority, 0);
            EXPECT_EQ(r.requestedPriority, 0);
        }
        rig.afterEvent(10);
        // Armed again after the pick, because the idle request and afterEvent have both changed
        // the reaction by now. The reference r still names the same record.
        arm();
        chrRunPostEventRoutine(*rig.npc);
        EXPECT_EQ(r.end, c.postEventEnd ? 1 : 0)
            << "post-event " << c.current << " " << c.requested << " " << c.priority;
        if (c.postEventEnd) {
            EXPECT_EQ(r.requested, 0);
            EXPECT_EQ(r.value, 0);
            // The end of a post-event routine leaves priority 2 behind, where the idle request
            // leaves 0, so a request of lower priority cannot slip in before the next tick.
            EXPECT_EQ(r.priority, 2);
            EXPECT_EQ(r.requestedPriority, 2);
        }
    }
}

// Event 6 hands "IS01" over into the bag, or destroys it when the bag is full; a fade
// to black follows either way.
TEST(ChrRoutines, Event6HandsOverIs01OrDestroysIt) {
    for (bool full : {false, true}) {
        // A new floor each round, so the bag filled in one round does not carry over. The bag is
        // filled to its capacity with other items, which leaves no room for the one handed over.
        test::ItemFloor floor;
        Inventory& bag = itemsInventory();
        if (full) {
            while (bag.count < Inventory::kCapacity) ASSERT_TRUE(bag.add(floor.ctx(), floor.make("SD01")));
        }
        // The event number must be in place before the pick below; the giver's tag alone does not
        // choose the routine.
        eventState().lastStarted = 6;
        Chr* giver = characterList().spawn(fourCc("C19A"), true);
        ASSERT_NE(giver, nullptr);
        chrPickPostEventRoutine(*giver);
        chrRunPostEventRoutine(*giver);
        EXPECT_NE(ScreenFade::instance().framesLeft, 0) << "a fade to black";
        const ItemInstance* is01 = bag.findCode(fourCc("IS01"));
        EXPECT_EQ(is01 != nullptr, !full) << full;
        if (is01 != nullptr) EXPECT_EQ(is01->entityFlags & item_entity::kDestroyed, 0u) << "kept";
        // The item has a character of its own in the live list, and it is looked for in both
        // rounds, whether the item went into the bag or not.
        const Chr* carrier = nullptr;
        for (const Chr* c : characterList().live)
            if (c->tag == fourCc("IS01")) carrier = c;
        ASSERT_NE(carrier, nullptr);
        // The link may be gone once the item is destroyed, so the flag is checked only if there is
        // still something to read.
        if (full && carrier->itemLink != nullptr)
            EXPECT_NE(carrier->itemLink->entityFlags & item_entity::kDestroyed, 0u) << "destroyed";
    }
}

TEST(ChrRoutines, Event13HandsOverIs04OrDropsItAtThePlayersFeetWithoutAFade) {
    for (bool full : {false, true}) {
        test::ItemFloor floor;
        Inventory& bag = itemsInventory();
        if (full) {
            while (bag.count < Inventory::kCapacity) ASSERT_TRUE(bag.add(floor.ctx(), floor.make("SD01")));
        }
        // Puts the player at a spot of its own, so that an item found at (500, 500) was moved to
        // the player and did not just stay where it was made.
        floor.player->frame.position = {500.0f, 0.0f, 500.0f};
        eventState().lastStarted = 13;
        Chr* giver = characterList().spawn(fourCc("C19A"), true);
        ASSERT_NE(giver, nullptr) << "the giver is spawned";
        chrPickPostEventRoutine(*giver);
        chrRunPostEventRoutine(*giver);
        EXPECT_EQ(ScreenFade::instance().framesLeft, 0) << "no fade";
        const ItemInstance* is04 = bag.findCode(fourCc("IS04"));
        if (!full) {
            EXPECT_NE(is04, nullptr) << "handed over into the bag";
            for (const Chr* c : characterList().live)
                if (c->tag == fourCc("IS04")) EXPECT_NE(c->frame.position.x, 500.0f) << "not moved to the player";
            // The rest concerns the drop, which happens only with a full bag.
            continue;
        }
        EXPECT_EQ(is04, nullptr);
        const Chr* dropped = nullptr;
        for (const Chr* c : characterList().live)
            if (c->tag == fourCc("IS04")) dropped = c;
        ASSERT_NE(dropped, nullptr);
        // The drop is measured on the item, not on its character's frame, so the link must exist
        // before the position is read. It may lie up to 1 unit off in x and z; the height is not
        // checked.
        ASSERT_NE(dropped->itemLink, nullptr);
        EXPECT_NEAR(dropped->itemLink->position.x, floor.player->frame.position.x, 1.0f);
        EXPECT_NEAR(dropped->itemLink->position.z, floor.player->frame.position.z, 1.0f);
    }
}

}  // namespace
}  // namespace zimbrel::game
