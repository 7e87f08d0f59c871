// Using a bag item from the item menu: whether the use is allowed, the
// dispatch by category, the helpers every category shares, and the food,
// seal, sword-skill and attachment categories. Box, liquid and stackable
// uses are in item_consumables.cpp.
#include <algorithm>

#include "game/items/item_rule_support.h"

namespace zimbrel::game {

using namespace item_rules;

namespace {

// Carries out the use of a bag item. useItem repeats the test of canUseItem and then dispatches by
// category to a method that identifies the item, shows its messages and usually takes it out of
// the bag. A negative target means the player, otherwise it is the bag index of a second item.
// Indexes can go stale once something is removed, so the helpers go on with item pointers, and
// names are read before the item is used up. The rolls for random codes at the end also serve the
// traps.
constexpr int32_t kIdentifiedCounter = 12;
constexpr uint32_t kFoodBank2Flag = 1119;
constexpr uint32_t kNoAction = 'T' | ('L' << 8);  // "TL": an action the game side does not start

// Dereferences without a test; canUseItem has made sure of the game and the player before any use
// begins.
CharacterAccess& playerOf(const ItemContext& ctx) { return *ctx.game->playerAccess(); }

// The array type accepts exactly four characters and the terminator, so a code of another length
// does not compile.
bool isCode(const ItemInstance* item, const char (&code)[5]) { return item != nullptr && item->code == itemCode(code); }

// Flag 1 allows use on the player, 2 or 4 on an item. With 4 set the item must be SD, CT or WG,
// even if 2 is set too.
bool canUseSeal(const ItemContext& ctx, const ItemInstance& st, const ItemInstance* target) {
    const uint32_t flags = ctx.itemRawParam(st, 116);
    if (target == nullptr) {
        if ((flags & 1u) == 0) return false;
    } else {
        if ((flags & 6u) == 0) return false;
        if ((flags & 4u) != 0 && target->category != kCatSD && target->category != kCatCT && target->category != kCatWG)
            return false;
    }
    const uint32_t seal = target == nullptr ? playerOf(ctx).wornSealCode() : target->sealCode;
    // ST11 needs a seal to remove and the others need a free place, so useST can write the code
    // without losing an earlier seal.
    return isCode(&st, "ST11") ? seal != 0 : seal == 0;
}

// Each flag opens one kind of target and a single match is enough: 1 the player, 2 any item, 4 SD,
// 8 CT, 0x10 BX, 0x20 another WM, 0x40 an unidentified item, 0x80 WM22.
bool canUseAttachment(const ItemContext& ctx, const ItemInstance& wm, const ItemInstance* t) {
    const uint32_t flags = ctx.itemRawParam(wm, 116);
    if (t == nullptr) return (flags & 1u) != 0;
    if ((flags & 0x2u) != 0 || ((flags & 0x4u) != 0 && t->category == kCatSD) ||
        ((flags & 0x8u) != 0 && t->category == kCatCT) || ((flags & 0x10u) != 0 && t->category == kCatBX))
        return true;
    if ((flags & 0x20u) != 0) {
        // A combined attachment never takes another one.
        if (wm.linkB != nullptr) return false;
        // WM19 accepts any WM here; for other attachments the target must carry flag 0x20 as well.
        if (t->category == kCatWM && (isCode(&wm, "WM19") || (ctx.itemRawParam(*t, 116) & 0x20u) != 0)) return true;
    }
    return ((flags & 0x40u) != 0 && !t->identified()) || ((flags & 0x80u) != 0 && isCode(t, "WM22"));
}

// The food rules of "HT" (VT) and "MT" (HP) differ only in these.
struct FoodRule {
    uint32_t flag;
    int32_t plainNumber;  // shows plainMessage instead of the gain
    int32_t plainMessage;
    int32_t specialNumber;  // no gain message, and its own last step instead of the raise when full
    int32_t gainMessage;
    int32_t raiseMessage;
    bool hp;
};
// HT02 and MT03, the special foods, are also what tickThrown turns thrown food into.
constexpr FoodRule kVtFood{688, 1, 647, 2, 645, 646, false};
constexpr FoodRule kHpFood{690, 2, 640, 3, 637, 638, true};

// The food leaves the bag first and is destroyed last; in between this function alone holds it.
// Below the maximum it restores, at the maximum it raises the maximum, and the special food adds
// its own last step in both cases.
void eatFood(ItemContext& ctx, int32_t index, const FoodRule& rule) {
    GameAccess& game = *ctx.game;
    CharacterAccess& player = playerOf(ctx);
    game.setFlag(rule.flag);
    game.clearBank2Flag(kFoodBank2Flag);
    game.playSe(91);
    ItemInstance* food = ctx.bag->removeAt(ctx, index);
    if (food == nullptr) return;
    ctx.identifyOnUse(*food);
    const int32_t amount = word(ctx, *food, 116);
    const int32_t step = word(ctx, *food, 120);
    const int32_t last = word(ctx, *food, 124);
    // Both values are read once before anything changes, so a meal that fills the player up does
    // not also raise the maximum.
    const int32_t value = rule.hp ? player.hp() : player.vt();
    const int32_t maximum = rule.hp ? player.maxHp() : player.maxVt();
    if (value < maximum) {
        // A bonus of 0 leaves the amount as it is and 255 doubles it, so 40 becomes 80. Fractions
        // are cut off.
        const float factor = static_cast<float>(player.flagBonus(4)) / 255.0f + 1.0f;
        const int32_t gain = static_cast<int32_t>(factor * static_cast<float>(amount));
        if (rule.hp)
            player.addHp(gain);
        else
            player.addVt(gain);
        if (food->number == rule.plainNumber)
            say(ctx, rule.plainMessage);
        else if (food->number != rule.specialNumber)
            sayNumber(ctx, rule.gainMessage, gain);
    } else if (food->number != rule.specialNumber) {
        // The limit of 999 selects the message only; the step is handed on either way.
        if (maximum < 999)
            sayNumber(ctx, rule.raiseMessage, step);
        else
            say(ctx, 697);
        if (rule.hp) {
            // The maximum goes up first, so the added points fit under it.
            player.addMaxHp(step);
            player.addHp(step);
        } else {
            player.addMaxVt(step);
            player.addVt(step);
        }
    }
    if (food->number == rule.specialNumber) {
        if (rule.hp) {
            player.addVt(last);
            say(ctx, 641);
        } else {
            // A positive word takes HP away: with 50 and 80 HP the sum is 80 * -0.5, so 40 HP are
            // lost.
            player.addHp(static_cast<int32_t>(player.hp() * (last / -100.0)));
            say(ctx, 648);
        }
    }
    // Must come before the food is destroyed, as the mark sits on the item.
    if (food->hasState(item_state::kMarked)) ctx.eatRotten(player);
    game.destroyItem(food);
}

// Puts a replaced worn or attached item back into the bag, disguised.
void returnDisguised(ItemContext& ctx, ItemInstance* old) {
    // With nothing replaced there is neither sound nor message, so callers can pass the old link
    // untested.
    if (old == nullptr) return;
    old->disguiseAsWm22();
    ctx.bag->add(ctx, old);
    ctx.game->playSe(121);
    say(ctx, 730);
}

void identifyTarget(ItemContext& ctx, ItemInstance& t) {
    // The early return keeps the counter at one step per item.
    if (t.identified()) return;
    t.state |= item_state::kIdentified;
    ctx.game->addCounter(kIdentifiedCounter, 1);
    say(ctx, 741);
    sayText(ctx, 598, tableName(ctx, t));
}

void growthMessages(ItemContext& ctx, bool grown, int32_t counter) {
    if (grown) {
        say(ctx, 764);
        return;
    }
    sayNumber(ctx, 763, counter);
    if (ctx.game->language() == 1) say(ctx, 659);
}

// "WM04" to "WM07" on the same code (or a target carrying it as linkB): the counters merge.
bool mergeCounters(ItemContext& ctx, ItemInstance& w, ItemInstance& t) {
    // The target itself comes before its linkB. With no match the caller attaches the item in the
    // ordinary way.
    ItemInstance* into = t.code == w.code ? &t : (t.linkB != nullptr && t.linkB->code == w.code ? t.linkB : nullptr);
    if (into == nullptr) return false;
    // WM04 and WM05 stop at 999, WM06 and WM07 at 99. Merging 700 and 400 of WM05 gives 999 and
    // the rest is lost.
    const int32_t cap = w.number <= 5 ? 999 : 99;
    into->counter = std::min(into->counter + w.counter, cap);
    ctx.showItemLine(shownName(ctx, w));
    sayText(ctx, 765, shownName(ctx, *into));
    useUp(ctx, &w);
    return true;
}

// Cases that return have consumed an item. Leaving the switch means w is hung on t as its linkB.
void attachToTarget(ItemContext& ctx, ItemInstance& w, ItemInstance& t) {
    GameAccess& game = *ctx.game;
    game.playSe(119);
    ItemInstance* old = t.linkB;
    if (t.category == kCatWM) {
        game.setFlag(705);
        // A WM19 target swallows whatever is attached to it. WM20 is let through to its own case,
        // and WM17 also identifies the WM19.
        if (isCode(&t, "WM19") && !isCode(&w, "WM20")) {
            const bool grown = t.feedWm19(ctx, w);
            if (isCode(&w, "WM17")) identifyTarget(ctx, t);
            sayText(ctx, 605, tableName(ctx, w));
            growthMessages(ctx, grown, t.counter);
            useUp(ctx, &w);
            game.playSe(123);
            return;
        }
    }
    switch (w.number) {
        case 4:
        case 5:
        case 6:
        case 7:
            if (mergeCounters(ctx, w, t)) return;
            break;
        case 17:
            identifyTarget(ctx, t);
            useUp(ctx, &w);
            return;
        case 18:
            t.state |= item_state::kWmRule;
            useUp(ctx, &w);
            say(ctx, 739);
            say(ctx, 720);
            return;
        case 19: {
            // The roles are reversed here: the attachment grows and the target is used up.
            const bool grown = w.feedWm19(ctx, t);
            sayText(ctx, 605, tableName(ctx, t));
            growthMessages(ctx, grown, w.counter);
            useUp(ctx, &t);
            game.playSe(123);
            return;
        }
        case 20: {
            const int32_t slot = ctx.bag->equipSlotOf(ctx.bag->indexOf(&t));
            // The target is about to be used up, so its equipment slot has to be emptied first.
            if (slot >= 0) ctx.bag->unequipSlot(ctx, slot);
            useUp(ctx, &t);
            useUp(ctx, &w);
            game.playSe(124);
            return;
        }
        case 21:
            // Only a disguised item has a code to go back to.
            if (t.hiddenCode != 0) t.revealHiddenCode();
            useUp(ctx, &w);
            game.playSe(125);
            say(ctx, 729);
            say(ctx, 744);
            return;
        default: break;
    }
    // w lives on through this link, so it is taken out of the bag rather than used up. That
    // happens before the former link returns, which frees a place for it.
    t.linkB = &w;
    ctx.showItemLine(shownName(ctx, w));
    sayText(ctx, 765, shownName(ctx, t));
    takeOut(ctx, &w);
    returnDisguised(ctx, old);
}

}  // namespace

namespace item_rules {

void poisonWithMessages(ItemContext& ctx, CharacterAccess& chr, int32_t tookMessage) {
    // Read before the attempt, so that 747 appears only when the status is new.
    const uint32_t before = chr.statusBits();
    if (statusTakes(chr, 0x40)) {
        if ((before & 0x40u) == 0) say(ctx, 747);
        say(ctx, tookMessage);
    } else {
        say(ctx, 749);
    }
}

}  // namespace item_rules

bool ItemContext::canUseItem(int32_t index, int32_t target) {
    if (bag == nullptr || game == nullptr || game->playerAccess() == nullptr) return false;
    const ItemInstance* item = bag->at(index);
    if (item == nullptr) return false;
    // Something worn must be removable before it can be used.
    if (bag->equipSlotOf(index) != -1 && !bag->canSetEquipped(*this, index, false)) return false;
    const ItemInstance* t = target >= 0 ? bag->at(target) : nullptr;
    // An index that points to no item fails here; otherwise it would pass for use on the player.
    if (target >= 0 && t == nullptr) return false;
    CharacterAccess& player = playerOf(*this);
    switch (item->category) {
        case kCatBX:
            // The attack bonus is left out, so only the remaining attack has to reach the row's
            // word 132.
            if (isCode(item, "BX04"))
                return player.attackTotal() - player.attackBonus() >= wordOf(*this, kCatBX, 4, 132);
            // One BX03 is not enough: the bag must hold a second.
            if (isCode(item, "BX03")) return bag->countCode(item->code) > 1;
            return true;
        case kCatST: return canUseSeal(*this, *item, t);
        case kCatWM: return canUseAttachment(*this, *item, t);
        case kCatIS:
            if (t == nullptr || item->number == 1 || item->number == 4) return false;
            return t->isUpperSword();
        default: return true;
    }
}

bool ItemContext::useItem(int32_t index, int32_t target) {
    if (!canUseItem(index, target)) return false;
    ItemInstance* item = bag->at(index);
    const int32_t category = item->category;
    bag->pendingThrow = item;
    switch (category) {
        case kCatHT: useHT(index); break;
        case kCatMT: useMT(index); break;
        case kCatBX: useBX(index, false); break;
        case kCatLQ: useLQ(index); break;
        case kCatBN: useBN(index); break;
        case kCatST: useST(index, target); break;
        case kCatWM: useWM(index, target); break;
        case kCatIS: useIS(index, target); break;
        case kCatTL:
            bag->pendingThrow = item;
            game->requestThrowAction(kNoAction);
            break;
        default: break;
    }
    // Most uses destroy the item: only a tool stays the item in use, so nothing keeps a freed record.
    if (category != kCatTL) bag->pendingThrow = nullptr;
    // The uses add to HP and VT in several places; one clamp at the end covers them.
    playerOf(*this).clampHpVt();
    return true;
}

void ItemContext::identifyOnUse(ItemInstance& item) {
    if (item.identified()) return;
    item.state |= item_state::kIdentified;
    sayText(*this, 598, tableName(*this, item));
    game->addCounter(kIdentifiedCounter, 1);
}

void ItemContext::showItemLine(const std::string& text) {
    // The text is an argument of the format, so a percent sign in a name is shown and not
    // interpreted.
    game->message(game->language() == 1 ? "%s\x81\x84" : "%s", textArg(text), {});
}

// The line order depends on the language; for values other than 0 and 1 nothing is shown.
void ItemContext::announceObtained(const std::string& text) {
    const int32_t language = game->language();
    if (language == 1) {
        say(*this, 717);
        sayText(*this, 584, text);
        say(*this, 738);
    } else if (language == 0) {
        sayText(*this, 584, text);
        say(*this, 768);
    }
}

void ItemContext::eatRotten(CharacterAccess& chr) {
    say(*this, 656);
    poisonWithMessages(*this, chr, 616);
}

uint32_t ItemContext::randomCodeOfCategory(int32_t category) {
    if (category < 0) return 0;
    // The top eight bits give a roll from 0 to 255. A negative category returns before the draw.
    return codeForRoll(category, draw() >> 24);
}

// Each row takes a stretch of the roll as wide as its weight. With weights 100 and 50, roll 120
// passes the first row, leaves 20 and picks number 1. Roll 150 is past both and gives 0, so
// callers must expect 0.
uint32_t ItemContext::codeForRoll(int32_t category, uint32_t roll) const {
    int32_t r = static_cast<int32_t>(roll);
    for (int32_t number = 0; number < rowCount(category); ++number) {
        const data::PrmItemRecord* row = paramRow(category, number);
        if (row == nullptr) continue;
        const int32_t weight = dropWeight(*row);
        if (weight > r) return itemMakeCode(category, number);
        r -= weight;
    }
    return 0;
}

void ItemContext::useHT(int32_t index) { eatFood(*this, index, kVtFood); }
void ItemContext::useMT(int32_t index) { eatFood(*this, index, kHpFood); }

void ItemContext::useST(int32_t index, int32_t target) {
    ItemInstance* st = bag->at(index);
    ItemInstance* t = target >= 0 ? bag->at(target) : nullptr;
    CharacterAccess& player = playerOf(*this);
    const bool unseal = isCode(st, "ST11");
    game->setFlag(696);
    identifyOnUse(*st);
    game->playSe(unseal ? 104 : 103);
    if (isCode(st, "ST10")) game->playSe(89);
    if (isCode(st, "ST04")) game->playSe(84);
    if (t == nullptr) {
        if (unseal) {
            sayText(*this, 604, sealName(*this, player.wornSealCode()));
            player.setWornSealCode(0);
        } else {
            player.setWornSealCode(st->code);
            showItemLine(tableName(*this, *st));
            say(*this, 716);
            // The whole bag is identified only when ST04 goes on the player, not when it goes on
            // an item.
            if (isCode(st, "ST04")) bag->identifyAll(*this);
        }
    } else if (unseal) {
        sayText(*this, 604, sealName(*this, t->sealCode));
        t->sealCode = 0;
    } else {
        t->sealCode = st->code;
        showItemLine(tableName(*this, *st));
        sayText(*this, 599, shownName(*this, *t));
    }
    // Comes last because the messages and the stored code are still read from the seal item.
    useUp(*this, st);
}

void ItemContext::useIS(int32_t index, int32_t target) {
    ItemInstance* skill = bag->at(index);
    ItemInstance* t = bag->at(target);
    const int32_t language = game->language();
    game->setFlag(682);
    identifyOnUse(*skill);
    if (language == 1) {
        showItemLine(tableName(*this, *skill));
        sayText(*this, 584, tableName(*this, *t));
        say(*this, 661);
    } else if (language == 0) {
        showItemLine(tableName(*this, *skill));
        say(*this, 661);
        sayText(*this, 584, tableName(*this, *t));
    }
    const int32_t slot = bag->equipSlotOf(target);
    // A worn sword is taken off for the change and put back on after it, so its values are not
    // swapped while it is equipped.
    if (slot >= 0) bag->unequipSlot(*this, slot);
    // A skill without a sword code changes nothing and is not used up, though the messages still
    // run.
    if (const uint32_t sword = skillSwordCode(skill->code); sword != 0) {
        // The sword's former skill is saved here because both fields are overwritten below; it
        // returns to the bag as a new item with its old state.
        const uint32_t previousSkill = t->skillCode;
        const uint32_t previousState = t->skillState;
        t->transmute(*this, sword);
        t->skillCode = skill->code;
        t->skillState = skill->state;
        useUp(*this, skill);
        if (previousSkill != 0) {
            if (ItemInstance* back = game->createItem(previousSkill, false)) {
                bag->add(*this, back);
                back->state = previousState;
            }
        }
    }
    // The index is looked up again, since using up the skill and adding the old one can have moved
    // the sword.
    if (slot >= 0) bag->setEquipped(*this, bag->indexOf(t), true);
    if (language == 1) {
        sayText(*this, 584, shownName(*this, *t));
        say(*this, 660);
    } else if (language == 0) {
        say(*this, 660);
        sayText(*this, 584, shownName(*this, *t));
    }
}

void ItemContext::useWM(int32_t index, int32_t target) {
    ItemInstance* w = bag->at(index);
    ItemInstance* t = target >= 0 ? bag->at(target) : nullptr;
    game->setFlag(704);
    identifyOnUse(*w);
    if (t != nullptr) {
        attachToTarget(*this, *w, *t);
        return;
    }
    CharacterAccess& player = playerOf(*this);
    game->playSe(120);
    ItemInstance* old = player.wornItem();
    player.setWornItem(w);
    showItemLine(shownName(*this, *w));
    sayText(*this, 765, game->text(455));
    // The item stays alive as the worn one and leaves the bag before the replaced one goes back
    // in.
    takeOut(*this, w);
    returnDisguised(*this, old);
}

}  // namespace zimbrel::game
