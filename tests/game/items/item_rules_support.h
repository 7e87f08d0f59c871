// A rule bench for the item tests: a clean session, parameter tables written
// by the PRMITEM writer, and an ItemContext whose game and player are the
// journalling doubles, with its own random state.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/access_doubles.h"
#include "fixtures/item_tables.h"
#include "game/app/session_control.h"
#include "game/items/inventory.h"
#include "game/items/item_codes.h"

namespace zimbrel::test {

class ItemRulesBench : public ::testing::Test {
protected:
    void SetUp() override {
        game::gameSessionReset();
        ctx.tables = &tables;
        ctx.random = &seed;
        ctx.game = &game;
        ctx.bag = &bag;
        ctx.storage = &storage;
        game.context = &ctx;
        game.player = &player;
        player.player = true;
        player.kindValue = 0;
    }
    void TearDown() override { game::gameSessionReset(); }

    // Rows 0..n-1 of a category, each changed by `fill` (row number, row).
    template <typename Fill>
    void table(unsigned category, int rows, Fill fill) {
        std::vector<PrmItemRecordDesc> descs(static_cast<size_t>(rows));
        for (int i = 0; i < rows; ++i) fill(i, descs[size_t(i)]);
        ASSERT_TRUE(itemTableInstall(tables, itemTableDesc(category, descs)));
    }
    void table(unsigned category, int rows) {
        table(category, rows, [](int, PrmItemRecordDesc&) {});
    }

    game::ItemInstance* make(const char (&code)[5]) { return game.createItem(game::itemCode(code), false); }
    game::ItemInstance* give(const char (&code)[5]) {
        game::ItemInstance* item = make(code);
        EXPECT_TRUE(bag.add(ctx, item));
        return item;
    }

    AccessJournal journal;
    FakeGame game{journal};
    FakeCharacter player{journal, "player"};
    game::ItemTables tables;
    uint32_t seed = 0;
    game::Inventory bag;
    game::ItemStorage storage;
    game::ItemContext ctx;
};

}  // namespace zimbrel::test
