/*
 * Applies statuses to a player and to one enemy, then checks what each leaves behind: status bits
 * and timers, global game flags, messages, mute calls, animation speed and effect instances. Most
 * tests go through applyStatusMask on a character's status block, while others call the flag,
 * message and effect functions directly. The fixture's hooks record messages in the order shown.
 * Flags, characters, hooks and effects are shared by the whole process, so each test starts from a
 * session reset.
 */
#include "game/combat/status_effects.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <utility>
#include <vector>

#include "audio/sound_manager.h"
#include "data/prm.h"
#include "fixtures/exi_writer.h"
#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/chr/chr_reaction.h"
#include "game/chr/chr_runtime_hooks.h"
#include "game/effects/effects_world.h"
#include "game/shell/game_flags.h"
#include "game/talk/talk_world.h"

namespace {

using namespace zimbrel::game;

// Replaces the sound manager so that a test can count the mute calls a status causes.
struct MuteCounter : SoundManager {
    void mute() override { ++mutes; }
    int mutes = 0;
};

class StatusEffects : public ::testing::Test {
protected:
    void SetUp() override {
        gameSessionReset();
        soundSetManager(&sound);
        player = characterList().spawnNamed("C00A", true);
        characterList().player = player;
        // The owner is set by hand because startEffect shows nothing for a block without one.
        player->status.owner = player;
        enemy = characterList().spawnNamed("E01A", true);
        enemy->status.owner = enemy;
        ChrRuntimeHooks& hooks = chrRuntimeHooks();
        hooks.showMessage = [this](int text, int number) {
            messages.push_back(text);
            numbers.push_back(number);
        };
        // Reads the member at call time, so a test can open or close the menu between two calls.
        hooks.itemMenuOpen = [this] { return menuOpen; };
    }
    void TearDown() override {
        // The registered manager is a member of this fixture, so it is detached before the fixture
        // is destroyed and the pointer dangles.
        soundSetManager(nullptr);
        gameSessionReset();
    }

    MuteCounter sound;
    Chr* player = nullptr;
    Chr* enemy = nullptr;
    std::vector<int> messages;
    std::vector<int> numbers;  // the number each message prints
    bool menuOpen = false;
};

TEST_F(StatusEffects, MaskOnThePlayerSetsFlagsTimersBitsAndMessages) {
    const uint32_t applied = player->status.applyStatusMask((1u << 0) | (1u << 7) | (1u << 15));
    EXPECT_EQ(applied, (1u << 0) | (1u << 7) | (1u << 15));
    EXPECT_TRUE(GameFlags::instance().test(101));
    EXPECT_TRUE(GameFlags::instance().test(108));
    EXPECT_EQ(player->status.statusBits, (1u << 0) | (1u << 15));  // status 7 keeps no timer
    // 0's start message (15 has none), then status 7 inverts HP and VT at once: their change messages.
    EXPECT_EQ(messages, (std::vector<int>{704, 635, 643}));
}

TEST_F(StatusEffects, MuteOnAnotherCharacterMutesWithoutAMessage) {
    enemy->status.applyStatusMask(1u << 18);
    EXPECT_EQ(sound.mutes, 1);
    EXPECT_TRUE(messages.empty());
    // Status 18 has flag 111, but flags follow the player's statuses only, so the enemy's leaves
    // it clear.
    EXPECT_FALSE(GameFlags::instance().test(111));
    // Only the requested statuses 0..18 come back; bit 19 names none.
    EXPECT_EQ(enemy->status.applyStatusMask(1u << 18), 1u << 18);
    EXPECT_EQ(enemy->status.applyStatusMask((1u << 19) | (1u << 14)), 1u << 14);
    EXPECT_EQ(enemy->status.statusBits & (1u << 19), 0u);
}

TEST_F(StatusEffects, AnOpenItemMenuHidesTheMessagesOnly) {
    menuOpen = true;
    player->status.applyStatusMask(1u << 14);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(GameFlags::instance().test(107));
    EXPECT_NE(player->status.statusTimer[14], 0);
    statusEndMessage(14, true);
    EXPECT_TRUE(messages.empty());
    menuOpen = false;
    // False means the status ended on someone other than the player, which shows nothing; the
    // single 724 expected below comes from the second call.
    statusEndMessage(14, false);
    statusEndMessage(14, true);
    EXPECT_EQ(messages, std::vector<int>{724});
    EXPECT_EQ(numbers, std::vector<int>{0});  // status texts print 0
}

TEST_F(StatusEffects, FlagOnlyStatusesNeverShowAMessage) {
    for (int index : {15, 17}) {
        statusFlagSet(index);
        statusStartMessage(index, true);
        statusEndMessage(index, true);
    }
    EXPECT_TRUE(GameFlags::instance().test(108) && GameFlags::instance().test(110));
    statusFlagClear(15);
    EXPECT_FALSE(GameFlags::instance().test(108));
    EXPECT_TRUE(messages.empty());
    statusFlagSet(9);   // no flag
    statusFlagSet(40);  // outside the table
    // Flag 0 is set first as a marker: if the missing flag of status 9 or the out-of-range index
    // 40 were taken as flag number 0, the clears below would wipe it.
    GameFlags::instance().set(0);
    statusFlagClear(9);
    statusFlagClear(40);
    EXPECT_TRUE(GameFlags::instance().test(0)) << "a status without a flag clears none";
}

TEST_F(StatusEffects, VisibleEffectsStartOnceAndNeverOnThePlayer) {
    enemy->status.statusEffect[2] = 41;  // already shown
    enemy->status.startEffect(2);
    EXPECT_EQ(enemy->status.statusEffect[2], 41);
    player->status.startEffect(4);
    EXPECT_EQ(player->status.statusEffect[4], -1);
    // Either -1 or 0 passes below, so the test does not fix which value a failed start leaves.
    enemy->status.startEffect(4);  // no effect tables loaded: nothing starts
    EXPECT_LE(enemy->status.statusEffect[4], 0);
}

// On another character statuses 2 and 4 show effects 105 and 107 at its hit height, at
// scale 100; a status block without an owner shows none.
TEST_F(StatusEffects, StatusesTwoAndFourShowTheirEffectsOnOtherCharacters) {
    zimbrel::test::ExiDesc desc = zimbrel::test::exiQuadEffectDesc();
    // Copies the one quad effect until there are 110 entries, so that indexes 105 and 107 exist to
    // be started.
    desc.effects.resize(110, desc.effects[0]);
    ASSERT_TRUE(effectsWorld().install(zimbrel::test::writeExi(desc)));
    enemy->frame.position = {100.0f, 10.0f, -50.0f};
    zimbrel::data::PrmCharRecord record;
    // params4 begins at byte 144 in 4-byte words, so index 7 is 144 + 4 x 7 = 172; the integer
    // word holds the float's raw bits.
    record.params4[7] = std::bit_cast<int32_t>(40.0f);  // hit height, byte 172 of the file record
    enemy->status.prm = &record;
    enemy->status.applyStatusMask((1u << 2) | (1u << 4));
    for (const auto& [index, effect] : {std::pair{2, 105}, std::pair{4, 107}}) {
        const EffectInstance* shown = nullptr;
        // The slot stores an instance id, not an effect number, so the live instance is looked up
        // by id before its effect is compared.
        for (const EffectInstance& instance : effectsWorld().instances)
            if (instance.inUse != 0 && instance.id == enemy->status.statusEffect[static_cast<size_t>(index)])
                shown = &instance;
        ASSERT_NE(shown, nullptr) << index;
        EXPECT_EQ(shown->effect, effect);
        EXPECT_EQ(shown->forwardOffset, 0.0f);
        EXPECT_FLOAT_EQ(shown->placement[12], 100.0f);
        EXPECT_FLOAT_EQ(shown->placement[14], -50.0f);
        EXPECT_NEAR(shown->placement[13], 10.0f + 40.0f, 0.2f);  // the world raises effects a little
        EXPECT_EQ(shown->scale, (std::array<float, 4>{100.0f, 100.0f, 100.0f, 1.0f}));
    }
    StatusBlock ownerless;
    ownerless.startEffect(2);
    EXPECT_EQ(ownerless.statusEffect[2], -1);
    effectsWorld().killAll();
    // The record is local to this test while the enemy lives on into TearDown, so the pointer is
    // dropped here.
    enemy->status.prm = nullptr;
}

// Status 5 slows its owner's animation to half speed and status 18 mutes the sound, on
// the player as on any other character; no other status does either.
TEST_F(StatusEffects, OnlyStatusFiveSlowsAndOnlyEighteenMutes) {
    for (Chr* owner : {player, enemy}) {
        // Both owners share one counter, so it restarts for each.
        sound.mutes = 0;
        owner->status.applyStatusMask((1u << 0) | (1u << 14));
        EXPECT_EQ(owner->model.anim.speedFactor0, 1.0f);
        EXPECT_EQ(sound.mutes, 0);
        owner->status.applyStatusMask(1u << 5);
        EXPECT_EQ(owner->model.anim.speedFactor0, 0.5f);
        owner->status.cure(1u << 5);
        EXPECT_EQ(owner->model.anim.speedFactor0, 1.0f) << "its end restores the speed";
        // Status 5 runs again before 18, so a total of exactly 1 also shows that neither
        // application of status 5 muted.
        owner->status.applyStatusMask(1u << 5);
        owner->status.applyStatusMask(1u << 18);
        EXPECT_EQ(sound.mutes, 1);
    }
}

}  // namespace
