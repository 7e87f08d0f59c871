// Items as the non-player characters see them through the item hooks: each
// fake item has a code, a category, modifiers and state bits, and the hooks
// record what the characters did with them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/chr/chr.h"
#include "game/chr/chr_runtime_hooks.h"
#include "game/items/items.h"
#include "game/shell/four_cc.h"

namespace zimbrel::test {

// Stands in for the game's item system by installing lambdas in the item and runtime hooks. make
// creates an item with its FakeItem, the hooks find that entry by the item's address, and calls
// such as throwing or placing are noted in public members that a test reads afterwards. The
// lambdas hold the address of the NpcTestItems object, so it must outlive every call made through
// them.
struct FakeItem {
    int category = 0;
    int modifier = 0;  // attack for swords, defence for coats
    uint32_t stateBits = 0;
};

class NpcTestItems {
public:
    NpcTestItems() {
        game::ChrItemHooks& h = game::chrItemHooks();
        h.category = [this](const game::ItemInstance* i) { return data(i).category; };
        // A sword answers only for its attack (0), a coat only for its defence (1).
        h.modifier = [this](const game::ItemInstance* i, int which) {
            // With category 0 and modifier 5, asking for 0 gives 5 and asking for 1 gives 0.
            return which == data(i).category ? data(i).modifier : 0;
        };
        h.stateBits = [this](const game::ItemInstance* i) { return data(i).stateBits; };
        h.clearStateBits = [this](game::ItemInstance* i, uint32_t bits) { data(i).stateBits &= ~bits; };
        // The entry in data_ is untouched, so category, modifier and state bits survive the change
        // of code.
        h.transmute = [](game::ItemInstance* i, uint32_t code) { i->code = static_cast<int32_t>(code); };
        h.access = [this](game::ItemInstance* i, game::ChrItemHooks::Operation op) {
            // The item is noted but not freed, so a test can still read it; other operations leave
            // no trace.
            if (op == game::ChrItemHooks::Destroy) destroyed.push_back(i);
        };
        h.throwItem = [this](game::ItemInstance* i, const alchemy::Vec3& from, const alchemy::Vec3& velocity,
                             game::Chr*) {
            thrown.push_back(i);
            throwFrom = from;
            throwVelocity = velocity;
        };
        h.place = [this](game::ItemInstance* i, const alchemy::Vec3& at) { placed.push_back({i, at}); };
        h.launch = [this](game::ItemInstance* i, float) { launched.push_back(i); };
        h.placeShown = [this](game::ItemInstance* i, const alchemy::Vec3& at) { shown[i] = at; };
        game::chrRuntimeHooks().adjustAttack = [this](game::ItemInstance* i, int delta) {
            data(i).modifier += delta;
            adjusted.push_back("attack +" + std::to_string(delta));
        };
        game::chrRuntimeHooks().adjustDefense = [this](game::ItemInstance* i, int delta) {
            data(i).modifier += delta;
            adjusted.push_back("defence +" + std::to_string(delta));
        };
    }

    // Five chars are four letters and the terminator: a literal of another length does not
    // compile.
    game::ItemInstance* make(const char (&code)[5], int category, int modifier = 0) {
        auto item = std::make_unique<game::ItemInstance>();
        item->code = static_cast<int32_t>(game::fourCc(code));
        data_[item.get()] = {category, modifier, 0};
        // A growing vector moves the unique_ptr, not the item, so the returned pointer and the key
        // in data_ stay valid.
        items_.push_back(std::move(item));
        return items_.back().get();
    }
    // An unknown item gets a default entry here: category 0, modifier 0, no state bits.
    FakeItem& data(const game::ItemInstance* i) { return data_[i]; }
    static std::string code(const game::ItemInstance* i) { return game::fourCcText(static_cast<uint32_t>(i->code)); }

    std::vector<std::string> adjusted;  // "attack +5", "defence +5": which mend, by how much
    std::vector<game::ItemInstance*> destroyed;
    std::vector<game::ItemInstance*> thrown;
    std::vector<game::ItemInstance*> launched;
    std::vector<std::pair<game::ItemInstance*, alchemy::Vec3>> placed;
    std::map<game::ItemInstance*, alchemy::Vec3> shown;
    alchemy::Vec3 throwFrom;
    alchemy::Vec3 throwVelocity;

private:
    std::map<const game::ItemInstance*, FakeItem> data_;
    std::vector<std::unique_ptr<game::ItemInstance>> items_;
};

}  // namespace zimbrel::test
