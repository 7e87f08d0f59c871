// Non-player character extras: heads in attachment slots with their own
// players, the C12A weapon, looks by tag, the C23 storage clear-out, removal
// and the aim hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "chr_test_world.h"
#include "data/act.h"
#include "game/app/session_control.h"
#include "game/chr/act_extra.h"
#include "game/chr/npc_behaviours.h"
#include "game/chr/npc_extras.h"
#include "game/chr/shooter_aim.h"
#include "game/chr/special_parts.h"
#include "game/combat/chr_act_load.h"
#include "game/progress/run_state.h"
#include "game/shell/game_flags.h"
#include "npc_test_items.h"

namespace zimbrel::test {
namespace {

using game::Chr;

// Checks how the extras of non-player characters are set up, ticked, asked to play clips and
// removed. A test writes the model files it needs, spawns a character, runs the set-up and then
// reads its NpcExtra record and model parts. Records belong to one character, while the kept-item
// slots are shared by all C18A. The expected bone numbers are positions in the joint list of this
// model: Head 2, Head_B 3, HeadRote 4, Battery 5, the weapon joint 6 and Spine1 7; M09 is clip 1.
ChrModelDesc npcModel() {
    ChrModelDesc model;
    model.bones = {{"Root", -1},
                   {"Spine", 0},
                   {"Head", 1},
                   {"Head_B", 1},
                   {"HeadRote", 1},
                   {"Battery", 1},
                   {"Left_WEAPON00_Attach", 1},
                   {"Spine1", 1}};
    model.clips = {{"M01", 30}, {"M09", 30}};
    return model;
}

// Spawns characters that all share the joint list above and writes extra part models into the test
// world.
class NpcExtras : public ::testing::Test {
protected:
    // Stops after the model is loaded. Actions and special parts are left to the test, which may
    // first have to set flags, the floor or a part file that the set-up reads.
    Chr* load(const char* tag) {
        world.files(tag, actFile({actAction("WAIT", {})}), npcModel());
        Chr* chr = game::characterList().spawnNamed(tag, true);
        EXPECT_NE(chr, nullptr);
        EXPECT_TRUE(game::chrLoadModel(*chr));
        return chr;
    }
    // Writes a part model under the world's root, creating its folders. By default H01 is clip 0
    // and H02 is clip 1, the numbers that the requests are checked against.
    void write(const std::string& relative, std::vector<ChrClipDesc> clips = {{"H01", 30}, {"H02", 30}}) {
        ChrModelDesc desc;
        desc.clips = std::move(clips);
        const std::filesystem::path path = world.root() / relative;
        std::filesystem::create_directories(path.parent_path());
        const std::vector<uint8_t> bytes = writeChrModel(desc);
        // The stream is a temporary, so the file is closed and complete when this statement ends,
        // before any set-up reads it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }

    ChrWorld world;
};

TEST_F(NpcExtras, C08BGetsBothHeadsAndSlotRequestsReachEach) {
    // Each head holds its root bone at its own place in both clips.
    write("DATA/CHR/C08/C08A_HEAD.IGB", {{"H01", 30, {0, 0, 7}}, {"H02", 30, {0, 0, 7}}});
    // Both clips of a head hold the same place, so the skinned position does not depend on which
    // clip is playing or how far a blend has come.
    write("DATA/CHR/C08/C08A_HEAD2.IGB", {{"H01", 30, {0, 5, 0}}, {"H02", 30, {0, 5, 0}}});
    Chr* chr = load("C08B");
    game::chrInitSpecialParts(*chr);
    EXPECT_TRUE(chr->active());
    game::NpcExtra& e = game::npcExtra(*chr);
    // Part 0 is the body, so the head in slot 0 is part 1 and the one in slot 1 is part 2.
    ASSERT_EQ(e.slots[0].part, 1);
    ASSERT_EQ(e.slots[1].part, 2);
    EXPECT_EQ(chr->model.parts[1].attachBone, 2);
    EXPECT_EQ(chr->model.parts[2].attachBone, 3);
    EXPECT_EQ(game::npcPartActor(*chr, 2), &e.slots[1].anim);
    // The body and a negative part have no player of their own here; the answer is null and the
    // index is not used.
    EXPECT_EQ(game::npcPartActor(*chr, 0), nullptr);
    EXPECT_EQ(game::npcPartActor(*chr, -1), nullptr);

    // Remembered so that a request for the first head can be shown to leave the second one alone.
    const int32_t second = e.slots[1].anim.requestedClip;
    EXPECT_TRUE(game::npcPlayPartAnim(*chr, 1, "H02", 0.2f, 1.0f));
    EXPECT_EQ(e.slots[0].anim.requestedClip, 1);
    EXPECT_EQ(e.slots[1].anim.requestedClip, second);
    EXPECT_TRUE(game::npcPlayPartAnim(*chr, 2, "H02", 0.2f, 1.0f));
    EXPECT_EQ(e.slots[1].anim.requestedClip, 1);
    // The vertices have to be in the scenes before the tick, because the tick does the skinning.
    addRootVertex(*chr->model.parts[1].scene);
    addRootVertex(*chr->model.parts[2].scene);
    game::npcTickExtras(*chr);
    EXPECT_FALSE(e.slots[0].bones.empty());
    // The ticks skin each head with its own player's pose.
    EXPECT_EQ(skinnedRootVertex(*chr->model.parts[1].scene), (std::array<float, 3>{1, 0, 7}));
    EXPECT_EQ(skinnedRootVertex(*chr->model.parts[2].scene), (std::array<float, 3>{1, 5, 0}));
}

TEST_F(NpcExtras, SlotRequestsOfTheOtherGroups) {
    write("DATA/CHR/C00/C00B_HEAD.IGB");
    Chr* chr = load("C00B");
    game::chrInitSpecialParts(*chr);
    const game::NpcExtra& e = game::npcExtra(*chr);
    ASSERT_EQ(e.slots[0].part, 1);
    EXPECT_FALSE(chr->model.castsShadow());  // C00B's look
    // This character has a single head, so a request for part 2 finds no slot and fails.
    EXPECT_FALSE(game::npcPlayPartAnim(*chr, 2, "H02", 0.2f, 1.0f));
    const int32_t before = e.slots[0].anim.requestedClip;
    // "NONE" is accepted as a request but changes nothing: the call returns true and the clip
    // stays as it was.
    EXPECT_TRUE(game::npcPlayPartAnim(*chr, 1, "NONE", 0.2f, 1.0f));
    EXPECT_EQ(e.slots[0].anim.requestedClip, before);
    // The head's own player for the renderer; none for no part.
    EXPECT_EQ(game::npcPartActor(*chr, 1), &e.slots[0].anim);
    EXPECT_EQ(game::npcPartActor(*chr, -1), nullptr);
    // An action already playing is not started again; another one is.
    ASSERT_TRUE(game::chrLoadAct(*chr));
    // The comparison uses the name passed in, not the runner. Nothing is playing here, yet naming
    // WAIT as the current action is enough to keep it from starting.
    game::npcPlayUnlessCurrent(*chr, "WAIT", "WAIT");
    EXPECT_EQ(chr->runner.current, nullptr);
    game::npcPlayUnlessCurrent(*chr, "MV01_03A", "WAIT");
    EXPECT_STREQ(chr->runner.currentName(), "WAIT");
    // A head that did not load: the request fails, the character is still set up.
    Chr* bare = load("C02A");
    // No head file was written for this tag, so the part cannot load; the set-up has to carry on
    // without it.
    game::chrInitSpecialParts(*bare);
    EXPECT_TRUE(bare->active());
    EXPECT_FALSE(game::npcPlayPartAnim(*bare, 1, "H01", 0.2f, 1.0f));
    Chr* enemy = load("E05A");
    // This character has had no special set-up at all, and the request still fails quietly.
    EXPECT_FALSE(game::npcPlayPartAnim(*enemy, 1, "H01", 0.2f, 1.0f));
}

TEST_F(NpcExtras, C12AWeaponIsPutAwayUnderFlag230) {
    write("DATA/OBJ/OBJ007.IGB");
    // Set before the set-up runs, because that is when the flag decides that the weapon starts put
    // away.
    game::GameFlags::instance().set(230);
    Chr* chr = load("C12A");
    game::chrInitSpecialParts(*chr);
    const game::NpcExtra& e = game::npcExtra(*chr);
    // Part 0 is the body, so a loaded weapon is 1 or higher. The check also guards the index that
    // follows.
    ASSERT_GE(e.weaponPart, 1);
    const game::ChrModelPart& weapon = chr->model.parts[static_cast<size_t>(e.weaponPart)];
    EXPECT_EQ(weapon.attachBone, 6);
    EXPECT_EQ(chr->model.anim.currentClip, 1);  // M09
    // A weapon that is put away stays attached and is shrunk to a thousandth, so showing it again
    // needs no loading.
    EXPECT_FLOAT_EQ(weapon.local[0], 0.001f);
    game::npcShowWeapon(*chr, true);
    // The length of a matrix row gives the scale whatever the rotation, here 0.8.
    const alchemy::Vec3 row0{weapon.local[0], weapon.local[1], weapon.local[2]};
    EXPECT_NEAR(alchemy::vec3Length(row0), 0.8f, 1e-5f);
    // Element 10 is the third diagonal entry, scale times cosine. A quarter turn makes it 0.8 x 0
    // = 0, while an unturned weapon would have 0.8.
    EXPECT_NEAR(weapon.local[10], 0.0f, 1e-5f);  // turned a quarter about x
    game::npcShowWeapon(*chr, false);
    EXPECT_FLOAT_EQ(weapon.local[0], 0.001f);
    // The ShowBox (52) and HideBox (53) commands of C12A's actions do the same.
    data::ActCmnd box;
    box.command = 52;
    // The commands go through the same path as an action's own, with the character's runner, and
    // must leave the same matrix as the direct calls.
    EXPECT_TRUE(game::actExtraCommand(*chr, chr->runner, box));
    EXPECT_NEAR(weapon.local[10], 0.0f, 1e-5f);
    EXPECT_NEAR(alchemy::vec3Length({weapon.local[0], weapon.local[1], weapon.local[2]}), 0.8f, 1e-5f);
    box.command = 53;
    EXPECT_TRUE(game::actExtraCommand(*chr, chr->runner, box));
    EXPECT_FLOAT_EQ(weapon.local[0], 0.001f);
}

TEST_F(NpcExtras, LooksByTag) {
    // clang-format off
    const struct { const char* tag; bool shadow; bool tinted; bool approach; } cases[] = {
        {"C22B", false, true,  false}, {"C05A", false, false, false}, {"C04A", false, true, false},
        {"C25B", false, true,  false}, {"C19A", false, false, true},  {"C19D", false, false, true},
        {"C02A", true,  false, false},
    };
    // clang-format on
    for (const auto& c : cases) {
        Chr* chr = load(c.tag);
        // The look is applied on its own, without the rest of the set-up, so what is checked next
        // comes from this call or from the load.
        game::npcApplyLook(*chr);
        EXPECT_EQ(chr->model.castsShadow(), c.shadow) << c.tag;
        EXPECT_EQ(chr->model.tint.active, c.tinted) << c.tag;
        EXPECT_EQ(chr->reaction.requested == game::ChrReaction::Approach, c.approach) << c.tag;
        if (c.tinted) EXPECT_EQ(chr->model.tint.targetColour, (game::ChrTint::Colour{0.8f, 0.8f, 0.8f, 0.7f})) << c.tag;
        chr->model.enableShadow(false);  // the look locks the shadow off
        EXPECT_EQ(chr->model.castsShadow(), c.shadow) << c.tag;
    }
}

TEST_F(NpcExtras, C23ClearsCategory12OutOfTheStorage) {
    NpcTestItems items;
    // Slots 3 and 49 hold category 12 and slot 7 does not. The last slot is included so that a
    // walk that ends too early would leave an item behind.
    std::vector<game::ItemInstance*> storage(50, nullptr);
    storage[3] = items.make("BX01", 12);
    storage[7] = items.make("SD01", 0);
    storage[49] = items.make("BX02", 12);
    game::ChrItemHooks& h = game::chrItemHooks();
    h.storageItem = [&](int i) { return storage[static_cast<size_t>(i)]; };
    // Taking an item returns it and empties its slot in one step, so a second look at that slot
    // finds nothing.
    h.storageTake = [&](int i) { return std::exchange(storage[static_cast<size_t>(i)], nullptr); };
    Chr* chr = load("C23A");
    chr->frame.position = {10, 0, 0};
    game::npcApplyLook(*chr);
    EXPECT_EQ(items.launched.size(), 2u);
    ASSERT_EQ(items.placed.size(), 2u);
    // The item is put 100 along z from the character.
    EXPECT_FLOAT_EQ(items.placed[0].second.z, 100.0f);
    EXPECT_NE(storage[7], nullptr);
    EXPECT_EQ(storage[3], nullptr);

    storage[5] = items.make("BX03", 12);
    // With flag 30 set the item is still taken out of the storage but destroyed, so the launch
    // count stays at 2.
    game::GameFlags::instance().set(30);
    game::npcApplyLook(*chr);
    // Comparing the list with its own first entry checks that exactly one item was destroyed.
    EXPECT_EQ(items.destroyed, std::vector<game::ItemInstance*>{items.destroyed.front()});
    EXPECT_EQ(storage[5], nullptr);
    EXPECT_EQ(items.launched.size(), 2u);

    // A slot whose item cannot be taken out is passed over instead of walked forever.
    storage[8] = items.make("BX04", 12);
    storage[9] = items.make("BX05", 12);
    // Slot 8 keeps reporting its item but never gives it up. Slot 9 has to be emptied all the
    // same, which shows that the walk moved on.
    h.storageTake = [&](int i) { return i == 8 ? nullptr : std::exchange(storage[static_cast<size_t>(i)], nullptr); };
    game::npcApplyLook(*chr);
    EXPECT_NE(storage[8], nullptr);
    EXPECT_EQ(storage[9], nullptr);
}

TEST_F(NpcExtras, RemovingC18ADestroysTheKeptItemsUnlessFlag5IsSet) {
    NpcTestItems items;
    Chr* first = load("C18A");
    Chr* second = load("C18A");
    game::chrInitSpecialParts(*first);
    game::chrInitSpecialParts(*second);
    // A modifier of 12 is neither mended nor thrown back, so the tick below moves the sword into
    // slot 0.
    game::ItemInstance* sword = items.make("SD01", 0, 12);
    first->heldItem = sword;
    game::npcItemSmith(*first);
    EXPECT_EQ(game::npcExtrasState().heldItems[0], sword);  // shared by every C18A
    game::GameFlags& flags = game::GameFlags::instance();
    // With flag 5 set, removing one smith leaves the shared items for the other.
    flags.set(5);
    game::npcRemoveExtras(*second);
    EXPECT_EQ(game::npcExtrasState().heldItems[0], sword);
    flags.clear(5);
    // Two of the flags that a removal clears are set first, so that the check below can see them
    // go.
    flags.set(260);
    flags.set(267);
    game::npcRemoveExtras(*first);
    EXPECT_EQ(items.destroyed, std::vector<game::ItemInstance*>{sword});
    EXPECT_EQ(game::npcExtrasState().heldItems[0], nullptr);
    EXPECT_FALSE(flags.test(260) || flags.test(267));
    // The records are keyed by the character's address, so the entry has to go along with the
    // character.
    EXPECT_EQ(game::npcExtrasState().records.count(first), 0u);
}

// The wanderer's mode comes from the floor it is set up on: 40 to 59, 114 and
// 214 walk rectangles, 10 to 19 and 104 circles, every other floor stands.
TEST_F(NpcExtras, TheWanderersModeByFloorAtEachEdge) {
    // clang-format off
    const struct { int32_t floor; int32_t mode; } cases[] = {
        {9, 0},   {10, 1},  {19, 1},  {20, 0},
        {39, 0},  {40, 2},  {59, 2},  {60, 0},
        {103, 0}, {104, 1}, {105, 0},
        {113, 0}, {114, 2}, {115, 0},
        {203, 0}, {204, 0}, {205, 0},
        {213, 0}, {214, 2}, {215, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Set before the load and the set-up, since the mode is read from the current floor at
        // set-up.
        game::runState().currentFloor = c.floor;
        Chr* chr = load("C03A");
        game::NpcExtra& e = game::npcExtra(*chr);
        // Leftover values go into the record first, so that the zeros below prove the set-up wrote
        // them and did not just find a new record.
        e.mode = 7;
        e.timer = 30;
        e.speed = e.speedTarget = 2.0f;
        game::chrInitSpecialParts(*chr);
        EXPECT_EQ(e.mode, c.mode) << "floor " << c.floor;
        EXPECT_EQ(e.timer, 0) << "floor " << c.floor;
        EXPECT_EQ(e.speed, 0.0f) << "floor " << c.floor;
        EXPECT_EQ(e.speedTarget, 0.0f) << "floor " << c.floor;
        EXPECT_TRUE(chr->active()) << "floor " << c.floor;
    }
}

// What each body group's set-up leaves in the record (the model's joints:
// Head 2, HeadRote 4, Battery 5, the player's Spine1 7).
TEST_F(NpcExtras, SetUpByBodyGroup) {
    // The player comes first because the C27A set-up looks for Spine1 in the player's model;
    // without it there would be no joint 7 to find.
    Chr* player = load("C00A");
    game::characterList().player = player;
    // clang-format off
    const struct { const char* tag; int32_t group; int32_t override; uint8_t applyOverride; int32_t joint; int32_t targetJoint; } cases[] = {
        {"C02A", 2, -1, 0, -1, -1},
        {"C03A", 3, -1, 0, -1, -1},
        {"C08B", 4, -1, 0, -1, -1},
        {"C12A", 5, -1, 0, -1, -1},
        {"C18A", 6, 0,  1, -1, -1},
        {"C27A", 7, 0,  0, 5,  7},
    };
    // clang-format on
    for (const auto& c : cases) {
        Chr* chr = load(c.tag);
        ASSERT_EQ(chr->bodyGroup, c.group) << c.tag;
        game::NpcExtra& e = game::npcExtra(*chr);
        // 9 is neither of the expected values, so a 0 or 1 afterwards must come from the set-up.
        e.applyOverride = 9;
        e.angleHistory[0] = {1.0f, 2.0f, 3.0f};
        ASSERT_TRUE(game::npcInitExtras(*chr)) << c.tag;
        EXPECT_TRUE(chr->active()) << c.tag;
        EXPECT_EQ(e.override, c.override) << c.tag;
        // Groups 6 and 7 register one bone override each, HeadRote for C18A and Battery for C27A.
        // C18A applies it at once, while C27A leaves it unapplied.
        if (c.group >= 6) {
            EXPECT_EQ(e.applyOverride, c.applyOverride) << c.tag;
            ASSERT_EQ(chr->model.boneOverrides.size(), 1u) << c.tag;
            EXPECT_EQ(chr->model.boneOverrides[0].bone, c.group == 6 ? 4 : 5) << c.tag;
        }
        EXPECT_EQ(e.joint, c.joint) << c.tag;
        EXPECT_EQ(e.targetJoint, c.targetJoint) << c.tag;
        if (c.group == 7) {
            // The angles put in above must not carry over into a new set-up.
            EXPECT_EQ(e.angleHistory[0].x, 0.0f) << c.tag;
        }
    }
    // Outside groups 2 to 7 the set-up is left to the character's own.
    for (const char* tag : {"C00A", "E01A"}) EXPECT_FALSE(game::npcInitExtras(*load(tag))) << tag;
}

// Removing a C18A, with flag 5 clear, clears exactly the flags 260 to 263,
// 266 and 267; with flag 5 set, or for any other character, every flag stays.
TEST_F(NpcExtras, TheFlagsEachRemovalClears) {
    // 264 and 265 are left out on purpose: they lie inside the range but must survive the removal.
    const std::vector<uint32_t> cleared = {260, 261, 262, 263, 266, 267};
    // clang-format off
    const struct { const char* tag; bool keep; bool clears; } cases[] = {
        {"C18A", false, true}, {"C18A", true, false}, {"C03A", false, false}, {"C27A", false, false},
    };
    // clang-format on
    game::GameFlags& flags = game::GameFlags::instance();
    for (const auto& c : cases) {
        Chr* chr = load(c.tag);
        game::chrInitSpecialParts(*chr);
        // The range reaches two flags past the list on each side, so clearing one too many would
        // show up at either end.
        for (uint32_t id = 258; id <= 269; ++id) flags.set(id);
        if (c.keep)
            flags.set(5);
        else
            flags.clear(5);
        game::npcRemoveExtras(*chr);
        for (uint32_t id = 258; id <= 269; ++id) {
            const bool listed = std::find(cleared.begin(), cleared.end(), id) != cleared.end();
            EXPECT_EQ(flags.test(id), !(c.clears && listed)) << c.tag << " keep " << c.keep << " flag " << id;
        }
        // The removal reads flag 5 but does not change it.
        EXPECT_EQ(flags.test(5), c.keep) << c.tag;
        EXPECT_EQ(game::npcExtrasState().records.count(chr), 0u) << c.tag;
    }
}

TEST_F(NpcExtras, RecordsAreResetForANewCharacterAtTheSameAddress) {
    Chr* chr = load("C03A");
    game::npcExtra(*chr).timer = 40;
    // Stands for a new character at a reused address. The record is found by address but carries
    // its owner's id, and a mismatch starts it afresh, so the old timer of 40 is gone.
    chr->id += 100;
    EXPECT_EQ(game::npcExtra(*chr).timer, 0);
    EXPECT_EQ(game::npcExtra(*chr).ownerId, chr->id);
}

TEST_F(NpcExtras, AimHookAnswersOnlyForATickedC27A) {
    Chr* player = load("C00A");
    game::characterList().player = player;
    Chr* gunner = load("C27A");
    Chr* other = load("C02A");
    // This character has been through the set-up but is no gunner, so the hook still has to refuse
    // it.
    game::chrInitSpecialParts(*other);
    float dir[3] = {9, 9, 9};
    EXPECT_FALSE(game::objAimHook()(*gunner, dir));  // no record yet
    EXPECT_FALSE(game::objAimHook()(*other, dir));
    game::chrInitSpecialParts(*gunner);
    gunner->frame.position = {0, 0, 0};
    player->frame.position = {30, 0, 40};
    // The aim is worked out in the tick and the hook only reports it. It is the plain difference
    // of the two joints, {30, 0, 40}, not scaled to length 1.
    game::chrTickSpecialParts(*gunner);
    ASSERT_TRUE(game::objAimHook()(*gunner, dir));
    EXPECT_NEAR(dir[0], 30.0f, 1e-3f);
    EXPECT_EQ(dir[1], 0.0f);
    EXPECT_NEAR(dir[2], 40.0f, 1e-3f);
    EXPECT_EQ(dir[1], 0.0f);
    // From the Battery joint to the player's Spine1 joint wherever the two stand; the joint
    // keeps its animated pose (the set-up leaves its override unapplied).
    gunner->frame.position = {100, 0, -50};
    // Both have moved by the same amount, so the difference is again 130 - 100 = 30 and -10 + 50 =
    // 40.
    player->frame.position = {130, 0, -10};
    game::chrTickSpecialParts(*gunner);
    ASSERT_TRUE(game::objAimHook()(*gunner, dir));
    EXPECT_NEAR(dir[0], 30.0f, 1e-3f);
    EXPECT_NEAR(dir[2], 40.0f, 1e-3f);
    const int32_t override = game::npcExtra(*gunner).override;
    // Guards the cast below, since -1 means that no override was registered.
    ASSERT_GE(override, 0);
    EXPECT_EQ(gunner->model.boneOverrides[static_cast<size_t>(override)].matrix.m, zimbrel::alchemy::kMat4Identity.m);
    // Without a player the aim stays as it was.
    game::characterList().player = nullptr;
    // The gunner moves, but with no player the tick leaves the stored aim alone and the hook still
    // answers with it.
    gunner->frame.position = {0, 0, 0};
    game::chrTickSpecialParts(*gunner);
    ASSERT_TRUE(game::objAimHook()(*gunner, dir));
    EXPECT_NEAR(dir[0], 30.0f, 1e-3f);
    EXPECT_NEAR(dir[2], 40.0f, 1e-3f);
}

}  // namespace
}  // namespace zimbrel::test
