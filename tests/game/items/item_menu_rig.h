// The item menu on the rule bench: a menu record of its own driven a tick at a
// time (input step, then update) in the game scene on a floor that allows it,
// with the journalling game and player behind its ItemContext.
#pragma once

#include <string>
#include <vector>

#include "game/items/item_menu.h"
#include "item_rule_table.h"
#include "pad_state.h"

namespace zimbrel::test {

class ItemMenuRig : public RuleBench {
public:
    void SetUp() override {
        RuleBench::SetUp();
        player.hpValue = 10;
        mc.bytes[game::ItemMenuContext::kGameScene] = 1;
        mc.bytes[game::ItemMenuContext::kFloorAllows] = 1;
    }
    // One tick: the input step with the buttons (Up and Down through the repeat word), then the update.
    void press(uint32_t buttons) {
        menu.handleInput(ctx, buttons, buttons & (kPadUp | kPadDown), mc);
        menu.tick(ctx, mc, true, false);
    }
    void idle(int ticks) {
        for (int i = 0; i < ticks; ++i) press(0);
    }
    // Opened on the bag page and faded in.
    void openSettled() {
        press(kPadTriangle);
        press(0);
        idle(8);
        ASSERT_TRUE(menu.isSettled());
        journal.clear();
    }
    void fill(unsigned category, int count) {
        rows(category, count);
        for (int i = 0; i < count; ++i) known("HT00");
    }
    std::vector<std::string> sounds() const { return journal.with("game.playSe"); }
    std::vector<std::string> messages() const { return journal.with("game.messageWithText"); }

    game::ItemMenu menu;
    game::ItemMenuContext mc;
};

}  // namespace zimbrel::test
