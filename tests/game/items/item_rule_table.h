// Rule tables for the item use, consumable, thrown-item and trap tests: each
// row sets up tables, bag and characters, then acts from a seed; the test
// compares the journal of the act and the bag's codes afterwards. Flag lines
// other than the rules' own flags are the bag's possession flags (tested with
// the inventory) and are left out.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "fixtures/item_tables.h"
#include "game/items/item_codes.h"
#include "item_rules_support.h"

namespace zimbrel::test {

class RuleBench : public ItemRulesBench {
public:
    struct Word {
        int number;
        uint32_t offset;
        int32_t value;
    };

    // Rows 0..count-1 of a category, named by their codes, with the given words.
    void rows(unsigned category, int count, const std::vector<Word>& words = {}) {
        table(category, count, [&](int n, PrmItemRecordDesc& row) {
            row.name = codeText(game::itemMakeCode(static_cast<int32_t>(category), n));
            for (const Word& w : words)
                if (w.number == n) itemRecordSetWord(category, row, w.offset, w.value);
        });
    }
    game::ItemInstance* make(const char (&code)[5]) { return ItemRulesBench::make(code); }
    game::ItemInstance* give(const char (&code)[5]) { return ItemRulesBench::give(code); }
    // Given and identified, so no identification lines show.
    game::ItemInstance* known(const char (&code)[5]) {
        game::ItemInstance* item = give(code);
        item->state |= game::item_state::kIdentified;
        return item;
    }
    std::vector<std::string> bagCodes() const {
        std::vector<std::string> out;
        for (int i = 0; i < bag.count; ++i) out.push_back(codeText(bag.items[size_t(i)]->code));
        return out;
    }

    using ItemRulesBench::bag;
    using ItemRulesBench::ctx;
    using ItemRulesBench::game;
    using ItemRulesBench::journal;
    using ItemRulesBench::player;
    using ItemRulesBench::seed;
    using ItemRulesBench::storage;
};

struct RuleRow {
    const char* name;
    std::function<void(RuleBench&)> setup;  // before the seed is set
    uint32_t seed;
    std::function<void(RuleBench&)> act;
    std::vector<std::string> journal;
    std::vector<std::string> bag;
};

inline void PrintTo(const RuleRow& row, std::ostream* out) { *out << row.name; }

inline std::vector<std::string> ruleLines(const std::vector<std::string>& lines) {
    static const std::set<std::string> ruleFlags = {"682", "688", "690", "692", "694", "696",
                                                    "698", "700", "702", "704", "705"};
    auto possession = [&](const std::string& line) {
        for (const std::string prefix : {"game.setFlag(", "game.clearFlag("})
            if (line.rfind(prefix, 0) == 0) return ruleFlags.count(line.substr(prefix.size(), 3)) == 0;
        return false;
    };
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (!possession(line)) out.push_back(line);
    return out;
}

class RuleTable : public RuleBench, public ::testing::WithParamInterface<RuleRow> {
protected:
    void run() {
        const RuleRow& row = GetParam();
        row.setup(*this);
        seed = row.seed;
        journal.clear();
        row.act(*this);
        EXPECT_THAT(ruleLines(journal.lines), ::testing::ElementsAreArray(row.journal));
        EXPECT_THAT(bagCodes(), ::testing::ElementsAreArray(row.bag));
    }
};

inline std::string ruleRowName(const ::testing::TestParamInfo<RuleRow>& info) { return info.param.name; }

}  // namespace zimbrel::test
