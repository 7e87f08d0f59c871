/*
 * Drives each trigger by the number in its state field: a watching state looks at the player and
 * moves on to a question or to the leaving sequence, and the accepted paths end in a fade, after
 * which the destination is chosen from the trigger's flags and code. Event mode goes on with a
 * question and off again when it is declined or the game moves on. The triggers share one message
 * window, one screen fade and one save flag, and each reads the window's answer as its own, so
 * only one may be asking at a time. Hooks and event bindings are tested before use, so an empty
 * slot skips its step.
 */
#include "game/world/point_triggers.h"

#include <array>

#include "audio/sound_manager.h"
#include "game/chr/equip_models.h"
#include "game/events/event_bindings.h"
#include "game/events/event_mode.h"
#include "game/floor/dungeon.h"
#include "game/floor/floor_rules.h"
#include "game/floor/game_camera.h"
#include "game/items/game_access.h"
#include "game/items/inventory.h"
#include "game/items/items.h"
#include "game/menus/menu_host.h"
#include "game/player/player_control.h"
#include "game/progress/resume_floor.h"
#include "game/shell/four_cc.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_flags.h"
#include "game/shell/save_data_manager.h"
#include "game/shell/scene.h"
#include "game/shell/scene_manager.h"
#include "game/talk/talk_manager.h"
#include "game/ui2d/screen_fade.h"
#include "game/ui2d/system_message.h"

namespace zimbrel::game {

namespace {

constexpr uint32_t kPt00 = fourCc("PT00");
constexpr uint32_t kPt10 = fourCc("PT10");
constexpr uint32_t kPt11 = fourCc("PT11");
constexpr uint32_t kPt12 = fourCc("PT12");
constexpr uint32_t kPt13 = fourCc("PT13");
constexpr uint32_t kPt14 = fourCc("PT14");

// The system message stays up until the trigger closes it.
constexpr int32_t kMessageValue = 999999;
constexpr uint32_t kRunGroup = 0x10000;   // flags and counters of one floor's exit
constexpr float kNearRadius2 = 32400.0f;  // 180 units: the near ring and its sound
constexpr int32_t kGlowEffect = 154;
constexpr int32_t kNearEffect = 155;
constexpr int32_t kNearSound = 212;
constexpr float kNearSoundVolume = 101.0f;
constexpr int32_t kLeaveEffect = 191;
constexpr int32_t kLeaveSound = 217;

// Kinds of system message. The open window's kind is read back to decide what an answer means, so
// two questions that need different handling need different kinds.
enum Message : int32_t {
    kSaving = 3,
    kSaveFailed = 40,
    kSaved = 41,
    kHubNorth = 51,
    kExit = 52,
    kSideDungeon = 53,
    kHandOver = 54,
    kDeepDungeon = 55,
    kDescentMenu = 56,
    kToTitle = 57,
    kSave = 58,
    kNoSave = 59,
};

// One row of the last floor exit's rewards: the first row whose test flag is set wins.
struct RewardRow {
    // The test flag is cleared when its row is used, so one run is rewarded once. With 757 set,
    // the exit clears 757 and sets 49 and 1015; the 0 leaves the run result alone.
    uint32_t test;
    uint32_t setA;
    uint32_t setB;
    uint32_t runResult;  // 0 none
};

// clang-format off
constexpr std::array<RewardRow, 10> kRewardRows{{
    {757, 49, 1015, 0},    {758, 50, 1016, 0},    {759, 51, 1017, 1147}, {919, 57, 1018, 1091},
    {920, 60, 1019, 1092}, {921, 63, 1020, 1093}, {922, 66, 1021, 1094}, {923, 69, 1022, 1095},
    {924, 1010, 1023, 1096}, {925, 1013, 1024, 1097},
}};
// clang-format on

PointTriggerState& triggers() { return pointTriggerState(); }
SystemMessage& message() { return SystemMessage::instance(); }

// Also the state a declined question returns to, so a code must start in the state that watches
// for it.
int32_t startState(uint32_t code) {
    switch (code) {
        case kPt10: return 1;
        case kPt13: return 3;
        case kPt14: return 4;
        default: return 2;  // "PT11", "PT12" and every other code
    }
}

int32_t currentFloor() {
    const auto hook = triggers().hooks.currentFloor;
    return hook ? hook() : -1;
}

void gotoFloor(int32_t floor) {
    if (const auto hook = triggers().hooks.gotoFloor) hook(floor);
}

void hideMap() {
    if (const auto hook = triggers().hooks.hideMap) hook();
}

Chr* player() { return characterList().player; }

// A player of kind 0 or 2 with HP 0 is dead; other kinds never are.
bool playerStillAlive() {
    const Chr* chr = player();
    if (!chr) return false;
    return (chr->kind != Chr::Player && chr->kind != Chr::Enemy) || chr->status.hp != 0;
}

// Squared distance on the ground plane, height ignored. It is compared with squared radii: 2500 is
// 50 units, 10000 is 100.
float distance2(const PointTrigger& t, const Chr& chr) {
    const float dx = chr.frame.position.x - t.x;
    const float dz = chr.frame.position.z - t.z;
    return dx * dx + dz * dz;
}

// Flags and counters share the group mask and are reset together, so neither keeps values from a
// run the other has forgotten.
void resetGroups(uint32_t mask) {
    GameFlags::instance().resetGroups(mask);
    GameCounters::instance().resetGroups(mask);
}

void hidePlayer() {
    if (Chr* chr = player()) {
        for (ChrModelPart& part : chr->model.parts) part.visible = 0;
    }
}

void addCameraPitch(float degrees) {
    const PlayerControl* control = playerControl();
    if (control && control->camera) control->camera->addPitch(degrees);
}

// Every failure becomes -1, the one value the callers take for "no effect": a missing binding and
// an id of 0 or less look the same to them.
int32_t spawnEffect(int32_t effect, const std::array<float, 3>& position) {
    const EventBindings& bindings = eventBindings();
    if (!bindings.spawnEffect) return -1;
    const float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float scale[4] = {100.0f, 100.0f, 100.0f, 1.0f};
    const int id = bindings.spawnEffect(0.0f, effect, position.data(), rotation, scale);
    return id > 0 ? id : -1;
}

bool effectAlive(int32_t id) {
    const EventBindings& bindings = eventBindings();
    return id != -1 && bindings.effectAlive && bindings.effectAlive(id);
}

// The latch set here outlives the question. After a "no" the trigger watches again with the latch
// still on, so it stays quiet until the player has stepped outside and back in.
void ask(PointTrigger& t, int32_t kind) {
    eventSetMode(true);
    t.flags |= PointTrigger::kLatch;
    message().open(kind, kMessageValue);
    t.state = 9;
}

// The run's flags and counters are dropped before the prompt opens, not when it is answered.
// Coming back here from the save flow or the title question repeats the reset.
void askToSave(PointTrigger& t) {
    resetGroups(kRunGroup);
    message().open(kSave, kMessageValue);
    t.state = 10;
}

// The destination is picked only once the fade has ended, so a caller that wants the hub or the
// title sets that flag on the trigger first.
void fadeOut(PointTrigger& t) {
    ScreenFade& fade = ScreenFade::instance();
    fade.start(0, 0, 0);
    fade.start(0xff000000u, 15, 1);
    t.state = 16;
    talkManager().end();
}

// The open window is closed before the next kind opens, since there is only one window to show
// them in.
void reopen(PointTrigger& t, int32_t kind, int32_t state) {
    message().close();
    message().open(kind, kMessageValue);
    t.state = state;
}

void resetPlayerTint() {
    if (Chr* chr = player()) chr->model.resetTint();
}

// States 5 to 8 end when the player dies.
bool leavingCancelled(PointTrigger& t) {
    // State 0 has no handler in pointTriggerTick, so a cancelled trigger stays inert for the rest
    // of its life.
    if (playerStillAlive()) return false;
    resetPlayerTint();
    triggers().leaving = 0;
    t.state = 0;
    return true;
}

// First stage of the leaving sequence, entered from the story point and the last exit. The timer
// of 10 matches the 10 frames of the tint, so the next stage starts as the colour is reached.
void enterLeaving1(PointTrigger& t) {
    triggers().leaving = 1;
    if (PlayerControl* control = playerControl()) control->flags |= PlayerControl::kLocked;
    if (Chr* chr = player()) {
        // Control is locked from here: a player who ran onto the exit must not run on the spot.
        linkPlayerIdle(*chr);
        const ChrTint::Colour from{0.0f, 0.0f, 0.0f, 0.0f};
        chr->model.startTint(1, 10, &from, {1.0f, 0.3f, 0.0f, 1.0f});
    }
    t.timer = 10;
    t.state = 5;
}

// Second stage: effect and sound play where the player stands while the tint changes again. The
// stage lasts 20 ticks, longer than the 10-frame tint.
void enterLeaving2(PointTrigger& t) {
    if (Chr* chr = player()) {
        spawnEffect(kLeaveEffect, {chr->frame.position.x, chr->frame.position.y, chr->frame.position.z});
        soundManager().playSe(1.0f, kLeaveSound);
        chr->model.startTint(0, 10, nullptr, {0.0f, 0.0f, 0.0f, 0.0f});
    }
    t.timer = 20;
    t.state = 6;
}

// Last stage. It sets no timer, because state 8 waits for the fade itself to go idle.
void enterLeaving4(PointTrigger& t) {
    ScreenFade& fade = ScreenFade::instance();
    fade.start(0, 0, 0);
    fade.start(0xff000000u, 15, 0);
    t.state = 8;
}

// Counts down the timed leaving states; true when the timer ran out.
bool countDown(PointTrigger& t) { return --t.timer <= 0; }

// Runs one leaving stage per tick. States 5, 6 and 7 take 10, 20 and 30 ticks, so the fade starts
// 60 ticks after enterLeaving1, and the camera is pitched by 2 on each tick from state 7 on. The
// death check comes first, so a player who dies on the way never reaches the save prompt.
void tickLeaving(PointTrigger& t) {
    if (leavingCancelled(t)) return;
    switch (t.state) {
        case 5:
            if (countDown(t)) enterLeaving2(t);
            break;
        case 6:
            if (countDown(t)) {
                t.timer = 30;
                t.state = 7;
            }
            break;
        case 7:
            addCameraPitch(2.0f);
            if (countDown(t)) enterLeaving4(t);
            break;
        default:  // 8
            addCameraPitch(2.0f);
            if (!ScreenFade::instance().isIdle()) break;
            // The tint, the player model and the map are changed only now, when the fade has
            // finished and the change cannot be seen.
            resetPlayerTint();
            hidePlayer();
            hideMap();
            eventSetMode(true);
            askToSave(t);
            // The leaving mark drops only after the save prompt is up, so other code sees the
            // sequence as running until then.
            triggers().leaving = 0;
            break;
    }
}

void tickHubNorth(PointTrigger& t) {
    const Chr* chr = player();
    // This check also covers a missing player, which is why chr can be read without a null test
    // after it.
    if (!playerStillAlive()) return;
    const alchemy::Vec3& p = chr->frame.position;
    // The zone is a strip rather than a circle: z below the trigger's and x between -900 and -200,
    // both ends excluded. The trigger's own x plays no part. With the trigger at z 0, a player at
    // x -500, z -10 is asked, and one at x -200 is not.
    if (p.z < t.z && p.x > -900.0f && p.x < -200.0f) {
        if ((t.flags & PointTrigger::kLatch) == 0) ask(t, kHubNorth);
    } else {
        t.flags &= ~PointTrigger::kLatch;
    }
}

void tickExitWatch(PointTrigger& t) {
    if (!playerStillAlive()) return;
    const Chr& chr = *player();
    const EventBindings& bindings = eventBindings();
    // The glow is spawned again whenever it is no longer alive, so it comes back by itself after
    // its effect ends.
    if (t.code == kPt00 && !effectAlive(t.glowEffect)) t.glowEffect = spawnEffect(kGlowEffect, {t.x, t.y + 1.0f, t.z});

    const float d2 = distance2(t, chr);
    if (d2 < kNearRadius2) {
        // The near ring and its sound start together, once per approach: nearEffect holds the
        // ring's id until the player leaves the 180 units.
        if (t.nearEffect == -1 && t.code == kPt00) {
            t.nearEffect = spawnEffect(kNearEffect, {t.x, t.y + 1.0f, t.z});
            const float position[3] = {t.x, t.y, t.z};
            if (bindings.positionalSound) bindings.positionalSound(kNearSoundVolume, kNearSound, position);
        }
        if (effectAlive(t.nearEffect) && bindings.addRotation) {
            const float rotation[4] = {0.0f, 1.0f, 0.0f, 0.0f};
            bindings.addRotation(t.nearEffect, rotation);
        }
    } else if (t.nearEffect != -1) {
        // Forgetting the id after the override lets the next approach spawn a new ring.
        if (bindings.loopOverride) bindings.loopOverride(t.nearEffect, 0, -1, -1);
        t.nearEffect = -1;
    }

    const float radius2 = (t.code == kPt11 || t.code == kPt12) ? 10000.0f : 2500.0f;
    const float py = chr.frame.position.y;
    // Besides the ground distance, the heights must overlap: the trigger's height lies below the
    // top of the player's collider, and the player stands less than 10 units above it. For a
    // trigger at height 0, a player at 9 is inside and one at 10 is not.
    const bool inside = d2 < radius2 && py < t.y + 10.0f && t.y < py + chr.collider.heightOffset;
    if (!inside) {
        // Only stepping outside clears the latch, and this is what arms the question again.
        t.flags &= ~PointTrigger::kLatch;
        return;
    }
    if ((t.flags & PointTrigger::kLatch) != 0) return;
    if (t.code == kPt11) {
        // Flag 30 decides between the two questions here and again in goToSideOrDeepDungeon, so
        // the question asked and the floor reached agree.
        ask(t, GameFlags::instance().test(30) ? kDeepDungeon : kSideDungeon);
    } else if (t.code == kPt12) {
        ask(t, kHandOver);
    } else {
        ask(t, kExit);
    }
}

// Whether the trigger's item is still registered with the game and lies in
// the world, present and not gone. The item is only compared with the
// registry's, so a destroyed one is never read.
bool storyItemWaits(const PointTrigger& t) {
    if (t.target == nullptr) return false;
    const GameAccess* game = itemsContext().game;
    if (game == nullptr) return false;
    for (int32_t i = 0; i < game->itemCount(); ++i) {
        const ItemInstance* item = game->itemAt(i);
        // Bit 0 must be set and bit 28 clear: flags 0x1 mean the item still waits, 0x10000001 that
        // it does not.
        if (item == t.target) return (item->entityFlags & 0x10000001u) == 1u;
    }
    return false;
}

// A "PT13" waits while its item lies in the world; once it is taken (or when
// there is none), the player leaves.
void tickStoryPoint(PointTrigger& t) {
    if (!playerStillAlive() || storyItemWaits(t)) return;
    enterLeaving1(t);
}

void tickLastExit(PointTrigger& t) {
    // A player exactly 50 units away already counts as inside, and height is not looked at.
    if (!playerStillAlive() || distance2(t, *player()) > 2500.0f) return;
    GameFlags& flags = GameFlags::instance();
    // The flags tested here are set on the way in: 757 to 759 by goToSideOrDeepDungeon, 919 to 925
    // by the descent menu. With no flag set the player still leaves, just without a reward.
    for (const RewardRow& row : kRewardRows) {
        if (!flags.test(row.test)) continue;
        flags.clear(row.test);
        flags.set(row.setA);
        flags.set(row.setB);
        if (row.runResult != 0) flags.setRunResult(row.runResult);
        break;
    }
    enterLeaving1(t);
}

void answerDescentMenu(PointTrigger& t, int32_t answer) {
    GameFlags& flags = GameFlags::instance();
    // clang-format off
    struct Choice { int32_t answer; uint32_t first; uint32_t second; };
    // Each menu answer and the flags it sets, 0 for no second flag. Answer 7 sets 920 and 59, and
    // the last exit later finds 920 and gives that row's reward.
    static constexpr std::array<Choice, 7> kChoices{{
        {6, 919, 0}, {7, 920, 59}, {8, 921, 62}, {9, 922, 65}, {10, 923, 68}, {11, 924, 1009}, {12, 925, 1012},
    }};
    // clang-format on
    if (answer == 2) {
        message().close();
        eventSetMode(false);
        t.state = 2;
        return;
    }
    // An answer that is not in the table, such as none given yet, changes nothing and the menu
    // stays open for the next tick.
    for (const Choice& choice : kChoices) {
        if (choice.answer != answer) continue;
        if (answer == 10) {  // this way rots the food in the bag (flag 923 rots new food too)
            itemsInventory().markCategory(kCatHT);
            itemsInventory().markCategory(kCatMT);
        }
        flags.set(choice.first);
        if (choice.second != 0) flags.set(choice.second);
        fadeOut(t);
        return;
    }
}

void tickQuestion(PointTrigger& t) {
    const int32_t answer = message().answer();
    // The descent menu is split off first because its answers 6 to 12 are choices of their own
    // rather than the plain yes of 1.
    if (message().kind == kDescentMenu) {
        answerDescentMenu(t, answer);
        return;
    }
    if (answer == 2) {
        message().close();
        eventSetMode(false);
        t.state = startState(t.code);
    } else if (answer == 1) {
        const int32_t floor = currentFloor();
        // A yes inside the main or deep dungeon offers to save first. Elsewhere the deep dungeon
        // question leads on to the descent menu, and any other question fades straight out.
        if (floorIsMainDungeon(floor) || floorIsDeepDungeon(floor)) {
            message().close();
            askToSave(t);
        } else if (message().kind == kDeepDungeon) {
            message().close();
            ask(t, kDescentMenu);
        } else {
            // The path that skips the save prompt must reset the run's flags and counters itself,
            // as askToSave does on the other one.
            resetGroups(kRunGroup);
            fadeOut(t);
        }
    }
}

// Answer 3 moves on without saving, 4 starts the save flow, 5 asks about the title. Other values
// keep the prompt waiting.
void tickSavePrompt(PointTrigger& t) {
    switch (message().answer()) {
        case 3: fadeOut(t); break;
        case 4:
            message().close();
            // This flag tells tickSaveFlow to follow the save data's request through its messages
            // before it waits for a menu to close.
            triggers().saveFlow = true;
            SaveDataManager::instance().requestSummaries();
            message().open(kSaving, kMessageValue);
            t.state = 11;
            break;
        case 5: reopen(t, kToTitle, 12); break;
        default: break;
    }
}

void tickNoSavePrompt(PointTrigger& t) {
    switch (message().answer()) {
        case 3:
            // Set before the fade so that leaveForDestination goes to the hub whatever the
            // trigger's code is.
            t.flags |= PointTrigger::kToHub;
            fadeOut(t);
            break;
        case 4:
            message().close();
            ui::menuHostOpen(9);
            t.state = 14;
            break;
        case 5: reopen(t, kToTitle, 15); break;
        default: break;
    }
}

// The title question: yes leaves for the title, no returns to the prompt it came from.
void tickTitleQuestion(PointTrigger& t) {
    const int32_t answer = message().answer();
    if (answer == 1) {
        t.flags |= PointTrigger::kToTitle;
        fadeOut(t);
    } else if (answer == 2) {
        // State 12 was opened from the save prompt and 15 from the prompt without a save, so the
        // state number alone remembers the way back.
        if (t.state == 12) {
            message().close();
            askToSave(t);
        } else {
            reopen(t, kNoSave, 13);
        }
    }
}

// Serves states 11 and 14 in two phases. While saveFlow is set it waits for the save data: the
// "saving" message gives way to a result message, or to menu 9 for other results. Once saveFlow is
// clear it waits for the menu to close and the save data to be idle, then reopens the prompt it
// came from. Saving therefore ends at the prompt again, not in the fade.
void tickSaveFlow(PointTrigger& t) {
    PointTriggerState& state = triggers();
    SaveDataManager& save = SaveDataManager::instance();
    const bool saveIdle = save.pending == 0;
    if (state.saveFlow) {
        if (!saveIdle || message().isOpen == 0) return;
        if (message().kind == kSaving) {
            // The result is taken before the window changes: 1 reports success, 4 and 6 report
            // failure, and anything else opens the menu.
            const int32_t result = save.result;
            message().close();
            if (result == 1) {
                message().open(kSaved, save.slot);
            } else if (result == 4 || result == 6) {
                message().open(kSaveFailed, save.slot);
            } else {
                ui::menuHostOpen(9);
                state.saveFlow = false;
            }
        } else if ((message().kind == kSaved || message().kind == kSaveFailed) && (padState().pressed & 0x60) != 0) {
            message().close();
            state.saveFlow = false;
        }
        return;
    }
    if (ui::menuHost().open != 0 || !saveIdle) return;
    if (t.state == 11) {
        askToSave(t);
    } else {
        message().open(kNoSave, kMessageValue);
        t.state = 13;
    }
}

// The live enemy count of the player's room decides counter 27: an exit taken
// with an enemy left in the room.
int32_t roomOfCell(const Chr& chr) {
    if (chr.cell == nullptr || (*chr.cell & cell::kType) != cell::kFloor) return -1;
    return static_cast<int32_t>(*chr.cell & cell::kRoomIndex);
}

void countEnemyLeftInRoom() {
    const Chr* chr = player();
    const int32_t room = chr ? roomOfCell(*chr) : -1;
    for (const Chr* other : characterList().live) {
        if (other->kind != Chr::Enemy || other->removed() || other->cell == nullptr) continue;
        if (roomOfCell(*other) == room) {
            // One is added per exit however many enemies remain, because the search stops at the
            // first.
            GameCounters::instance().add(27, 1);
            return;
        }
    }
}

// The tests run from the latest progress back. A first visit goes to 301 with flag 757, and its
// last exit sets 49; the next visit goes to 311 with 758, whose exit sets 50; the one after goes
// to 321. Flag 49 is not cleared here, so 50 must be tested before it.
void goToSideOrDeepDungeon() {
    GameFlags& flags = GameFlags::instance();
    if (flags.test(30)) {
        resetGroups(0x4000);
        gotoFloor(400);
    } else if (flags.test(50)) {
        resetGroups(0x2000);
        flags.set(759);
        gotoFloor(321);
    } else if (flags.test(49)) {
        resetGroups(0x2000);
        flags.set(758);
        gotoFloor(311);
    } else {
        // The groups are reset before the flags are set, so a reset can never wipe the flags of
        // the visit that is starting.
        resetGroups(0x2000);
        flags.set(757);
        flags.set(47);
        gotoFloor(301);
    }
}

void leaveForDestination(PointTrigger& t) {
    // The order is the priority: a title request beats the hub request, and both beat the
    // trigger's code.
    if ((t.flags & PointTrigger::kToTitle) != 0) {
        SceneManager::instance().request(sceneIdPack("Title..."));
    } else if ((t.flags & PointTrigger::kToHub) != 0 || t.code == kPt13 || t.code == kPt14) {
        gotoFloor(91);
    } else if (t.code == kPt00) {
        gotoFloor(saveResumeFloor(currentFloor()));
        countEnemyLeftInRoom();
    } else if (t.code == kPt10) {
        resetGroups(0x1000);
        gotoFloor(100);
    } else if (t.code == kPt11) {
        goToSideOrDeepDungeon();
    } else if (t.code == kPt12) {
        gotoFloor(92);
    } else {
        const int32_t floor = currentFloor();
        // For other codes, these four floors ask saveResumeFloor where to go; the rest return to
        // floor 91.
        const bool special = floor == 139 || floor == 216 || floor == 222 || floor == 230;
        gotoFloor(special ? saveResumeFloor(floor) : 91);
    }
    eventSetMode(false);
    // The trigger is finished and goes inert. It is still written to after the floor request, so
    // the gotoFloor hook must not empty the trigger list on the spot.
    t.state = 0;
    if (const auto& afterExit = eventBindings().afterExit) afterExit();
    if (PlayerControl* control = playerControl()) {
        control->flags &= ~(PlayerControl::kKnockFlag | PlayerControl::kKnockedBack);
    }
}

void tickFading(PointTrigger& t) {
    if (!ScreenFade::instance().isIdle()) return;
    // The question stays on screen during the fade and is closed only when the screen is covered.
    if (message().isOpen != 0) message().close();
    leaveForDestination(t);
}

}  // namespace

PointTrigger& pointTriggerCreate(uint32_t code) {
    auto trigger = std::make_unique<PointTrigger>();
    trigger->code = code;
    trigger->state = startState(code);
    // The reference is taken before the pointer moves into the list. It stays valid when the list
    // grows, since the list holds pointers and the trigger itself does not move.
    PointTrigger& created = *trigger;
    triggers().list.push_back(std::move(trigger));
    return created;
}

// States 1 to 4 watch the player, 5 to 8 play the leaving sequence, 9 holds a question, 10 to 12
// belong to the save prompt, 13 to 15 to the prompt without a save, and 16 fades out. State 0 does
// nothing.
void pointTriggerTick(PointTrigger& t) {
    switch (t.state) {
        case 1: tickHubNorth(t); break;
        case 2: tickExitWatch(t); break;
        case 3: tickStoryPoint(t); break;
        case 4: tickLastExit(t); break;
        case 5:
        case 6:
        case 7:
        case 8: tickLeaving(t); break;
        case 9: tickQuestion(t); break;
        case 10: tickSavePrompt(t); break;
        case 11:
        case 14: tickSaveFlow(t); break;
        case 12:
        case 15: tickTitleQuestion(t); break;
        case 13: tickNoSavePrompt(t); break;
        case 16: tickFading(t); break;
        default: break;
    }
}

void pointTriggersTick() {
    // By index, re-reading the size: a trigger created in the pass steps in it.
    for (size_t i = 0; i < triggers().list.size(); ++i) pointTriggerTick(*triggers().list[i]);
}

// Every reference and pointer handed out before becomes invalid. It must not run from inside a
// trigger's step, which goes on using its trigger.
void pointTriggersClear() { triggers().list.clear(); }

int32_t pointTriggerCount() { return static_cast<int32_t>(triggers().list.size()); }

// The list keeps ownership; an index below 0 or past the end gives null.
PointTrigger* pointTriggerAt(int32_t index) {
    auto& list = triggers().list;
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
    return list[static_cast<size_t>(index)].get();
}

PointTriggerHooks& pointTriggerHooks() { return triggers().hooks; }
int32_t pointTriggerLeaving() { return triggers().leaving; }

// Enters the state machine at state 10, with the same preparation that the end of the leaving
// sequence makes.
void pointTriggerAskSave(PointTrigger& t) {
    hidePlayer();
    hideMap();
    eventSetMode(true);
    askToSave(t);
}

// Enters at state 13. Unlike pointTriggerAskSave it leaves the run's flags and counters as they
// are.
void pointTriggerAskNoSave(PointTrigger& t) {
    ScreenFade::instance().fadeFlags &= ~ScreenFade::kKeep;
    hidePlayer();
    hideMap();
    eventSetMode(true);
    message().open(kNoSave, kMessageValue);
    t.state = 13;
}

}  // namespace zimbrel::game
