// A clean game for the AI tests: an enemy with a loaded action file (WAIT,
// AT01, AT05B), an optional player, a floor of rooms set up directly and AISEQ.BIN
// programs written with the fixture writer.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "fixtures/aiseq_writer.h"
#include "game/ai/ai_seq.h"
#include "game/chr/chr.h"
#include "game/chr/chr_test_world.h"
#include "game/combat/chr_act_load.h"
#include "game/floor/dungeon_harness.h"

namespace zimbrel::test {

class AiWorld {
public:
    AiWorld() {
        for (const char* tag : {"E01A", "C00A"})
            world.files(tag, actFile({actAction("WAIT", {}), actAction("AT01", {}), actAction("AT05B", {})}));
        // A 2 x 2 block room of plain room cells at the origin, laid out.
        harness.addRoom(5, 2, 2);
        harness.dungeon.flags |= game::Dungeon::kFlagBuilt | game::Dungeon::kFlagLaidOut;
        game::setCurrentDungeon(&harness.dungeon);
        enemy = spawn("E01A", {300.0f, 0.0f, 300.0f});
        enemy->kind = game::Chr::Enemy;
    }
    ~AiWorld() { game::setCurrentDungeon(nullptr); }

    game::Chr* spawn(const char* tag, const alchemy::Vec3& at) {
        game::Chr* chr = game::characterList().spawnNamed(tag, true);
        EXPECT_TRUE(game::chrLoadModel(*chr));
        EXPECT_TRUE(game::chrLoadAct(*chr));
        chr->state |= game::Chr::kStateActive;
        chr->status.hp = chr->status.maxHp = 100;
        place(*chr, at);
        return chr;
    }
    game::Chr* addPlayer(const alchemy::Vec3& at) {
        game::Chr* player = spawn("C00A", at);
        player->kind = game::Chr::Player;
        game::characterList().player = player;
        return player;
    }
    // Moves the character and looks its cell up again, as its update does.
    void place(game::Chr& chr, const alchemy::Vec3& at) {
        chr.frame.position = at;
        const float p[3] = {at.x, at.y, at.z};
        chr.cell = harness.dungeon.cellAt(p, chr.cellColumn, chr.cellRow);
    }
    // Installs the file and starts the enemy's runner again.
    void install(const AiSeqDesc& desc) {
        std::string error;
        ASSERT_TRUE(game::aiSeqInstall(writeAiSeq(desc), &error)) << error;
        game::aiSeqStart(enemy->ai, enemy);
    }
    // A file whose default sequence has this main program.
    void installMain(const AiProgram& main, uint32_t budget = 1000) {
        AiSeqDesc desc;
        desc.opBudget = budget;
        desc.sequences.push_back({.main = main});
        install(desc);
    }
    int32_t tick() { return enemy->ai.step(true); }

    ChrWorld world;
    DungeonHarness harness;
    game::Chr* enemy = nullptr;
};

}  // namespace zimbrel::test
