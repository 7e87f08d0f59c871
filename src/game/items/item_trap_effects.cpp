// "TP" traps lying in the world: the touch test and what each trap number
// does to the character that steps on it. A trap lying upside down spares
// the player, or turns a harm into a help.
#include <cstdint>

#include "alchemy/vec3.h"
#include "game/items/item_effects.h"
#include "game/items/item_rule_support.h"
#include "game/items/item_world_tables.h"

namespace zimbrel::game {

using namespace item_rules;

namespace {

using alchemy::Vec3;

// Decides what a trap lying in the world does to the character on it. A caller asks
// itemTrapTouches for contact first and then trapTriggered, which picks the effect by the trap's
// number and runs a helper here or a method of ItemContext. The amounts come from words of the
// trap's table row: 120 for the player, 124 for the player on an upside-down trap, 128 for anyone
// else. The bag, the game access, the random draws and one sound countdown are shared through the
// context, so the order of draws is part of the result.
struct CureMessage {
    uint32_t bit;
    int32_t message;
};
// The seven bits add up to 0x7f, the mask that trap 14 passes, so each status that trap can cure
// has a line of its own.
constexpr CureMessage kCureMessages[] = {{0x1, 665},  {0x2, 698},  {0x4, 733}, {0x8, 673},
                                         {0x10, 757}, {0x20, 725}, {0x40, 745}};
constexpr uint32_t kFoods[] = {itemCode("HT00"), itemCode("HT01"), itemCode("HT02"), itemCode("MT00"),
                               itemCode("MT01"), itemCode("MT02"), itemCode("MT03")};
// Leaves out HT and MT, so food changed by an upside-down trap does not come out as food again.
constexpr int32_t kGiftCategories[] = {kCatSD, kCatCT, kCatWG, kCatBX, kCatLQ, kCatST, kCatTL, kCatTP, kCatBN};

// Reads the state bit and not the up vector, so whoever turns a trap must bring the bit up to date
// as well.
bool upsideDown(const ItemInstance& trap) { return trap.hasState(item_state::kUpsideDown); }
bool isFood(const ItemInstance& item) { return item.category == kCatHT || item.category == kCatMT; }

// The TP00 heal or harm, with a sound at most once in 61 calls.
void trapHealOrHarm(ItemContext& ctx, const ItemInstance& trap, CharacterAccess& c) {
    const bool player = c.isPlayer();
    // Other characters get word 128 whichever way the trap lies.
    const int32_t v = word(ctx, trap, !player ? 128 : (upsideDown(trap) ? 124 : 120));
    c.addHp(v);
    c.addVt(v);
    // The countdown belongs to the context, not to the trap, so several TP00 traps share it and
    // one of them can silence another.
    if (ctx.trapSoundCountdown == 0) {
        ctx.trapSoundCountdown = 60;
        ctx.game->playSeAt(v >= 0 ? 140 : 141, c.position());
    } else {
        --ctx.trapSoundCountdown;
    }
}

// A character that is not spared gets the harm through a placed trap object, with word 116 as its
// kind, raw 112 as its element bits and the character as source. A spared player is cured of the
// same status bits instead.
void statusTrap(ItemContext& ctx, const ItemInstance& trap, CharacterAccess& c, bool spared, uint32_t status) {
    if (!spared) {
        ctx.game->placeTrap(trap.position, word(ctx, trap, 116), ctx.itemRawParam(trap, 112), status, 0,
                            word(ctx, trap, c.isPlayer() ? 120 : 128), &c, itemMakeCode(kCatTP, trap.number));
        return;
    }
    // Traps 2 to 10 pass no status, so upside down they do nothing to the player.
    if (status == 0) return;
    if (trap.number == 14) effectAt(ctx, 140, trap.position);
    // Messages follow what cureStatus returns, not what was asked: a result of 0x42 gives 698 and
    // 745.
    const uint32_t cured = c.cureStatus(status);
    for (const CureMessage& m : kCureMessages)
        if ((cured & m.bit) != 0) say(ctx, m.message);
}

// Flips the other traps in the world for whoever steps on this one, and leaves the stepped-on trap
// as it lies.
void turnOverOtherTraps(ItemContext& ctx, const ItemInstance& trap) {
    GameAccess& game = *ctx.game;
    for (int32_t i = 0; i < game.itemCount(); ++i) {
        ItemInstance* other = game.itemAt(i);
        if (other == nullptr || other == &trap || other->category != kCatTP || !other->presentInWorld()) continue;
        other->up = other->up * -1.0f;
        // The bit must follow the vector: keepApart aligns a resting trap by this bit, so a stale
        // one would turn it back.
        if (other->up.y < 0.0f)
            other->state |= item_state::kUpsideDown;
        else
            other->state &= ~item_state::kUpsideDown;
    }
    say(ctx, 662);
    game.playSe(111);
}

// A start index drawn over the bag count (no draw for an empty bag); -1 when the bag is empty.
int32_t randomStart(const ItemContext& ctx) {
    return ctx.bag->count > 0 ? drawBelow(ctx, static_cast<uint32_t>(ctx.bag->count)) : -1;
}

// The first bag index from a random start, wrapping, whose item passes; -1 when none.
template <typename Pred>
int32_t findFromRandomStart(const ItemContext& ctx, Pred pass) {
    // Walks from the start and wraps: with 5 items and start 3 the order is 3, 4, 0, 1, 2. Items
    // that pass are not equally likely. If 0 and 1 of 4 pass, starts 0, 2 and 3 all give 0.
    const int32_t start = randomStart(ctx);
    const int32_t count = ctx.bag->count;
    // A start of -1 ends the loop before the modulo, which would otherwise divide by a count of
    // zero.
    for (int32_t k = 0; start >= 0 && k < count; ++k) {
        const int32_t i = (start + k) % count;
        if (pass(*ctx.bag->items[size_t(i)])) return i;
    }
    return -1;
}

void transmuteWithMessages(ItemContext& ctx, int32_t index, uint32_t code, int32_t sound) {
    // The old name has to be shown before the change, since the item at this index is a different
    // one afterwards.
    sayText(ctx, 585, shownName(ctx, *ctx.bag->at(index)));
    ctx.bag->transmuteAt(ctx, index, code);
    sayText(ctx, 600, shownName(ctx, *ctx.bag->at(index)));
    ctx.game->playSe(sound);
}

}  // namespace

// The flat distance must be under 60, compared as squares (3600). In height the feet must be less
// than 10 above the trap and the head above it: with the trap at 0, feet at 9 touch and feet at 10
// do not.
bool itemTrapTouches(ItemContext&, const ItemInstance& item, CharacterAccess& chr) {
    if (!chr.isActive() || chr.kind() == 1) return false;
    const Vec3 p = chr.position();
    const float dx = p.x - item.position.x;
    const float dz = p.z - item.position.z;
    return dx * dx + dz * dz < 3600.0f && p.y < item.position.y + 10.0f && p.y + chr.headOffset() > item.position.y;
}

// True means the number is known, even when the effect spared the character. False makes tickTrap
// let go of the character and go on with the next one.
bool trapTriggered(ItemContext& ctx, ItemInstance& trap, CharacterAccess& c) {
    if (ctx.game == nullptr || ctx.bag == nullptr) return false;
    // Serves the helpers that take it as an argument; the ItemContext methods test the trap's side
    // themselves.
    const bool spared = upsideDown(trap) && c.isPlayer();
    const int32_t n = trap.number;
    switch (n) {
        case 0: trapHealOrHarm(ctx, trap, c); break;
        case 1: ctx.trapStrike(trap, c); break;
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 10: statusTrap(ctx, trap, c, spared, 0); break;
        case 11: statusTrap(ctx, trap, c, spared, 0x2); break;
        case 12: statusTrap(ctx, trap, c, spared, 0x8); break;
        case 13: statusTrap(ctx, trap, c, spared, 0x40); break;
        case 14: statusTrap(ctx, trap, c, spared, 0x7f); break;
        case 25: statusTrap(ctx, trap, c, spared, 0x10); break;
        case 15: ctx.trapRotFood(trap, c); break;
        case 16:
            effectAt(ctx, 120, trap.position);
            // A spared player still gets the effect and the reaction, with 1 as the last argument
            // in place of 0.
            c.reactAtPoint(0x800, trap.position, spared ? 1 : 0);
            break;
        case 17:
            if (!spared) c.applyStatus(0x1000);
            break;
        case 18: ctx.trapTemperEquipment(trap, c); break;
        case 19: ctx.trapTransmuteBagItem(trap, c); break;
        case 20: ctx.trapScatterBag(trap, c); break;
        case 21: ctx.trapTakeOrGive(trap, c); break;
        case 22: ctx.trapUnseal(trap, c); break;
        case 23: turnOverOtherTraps(ctx, trap); break;
        case 24: ctx.trapRaiseMax(trap, c); break;
        default: return false;
    }
    return true;
}

void ItemContext::trapStrike(ItemInstance& trap, CharacterAccess& c) {
    if (upsideDown(trap) && c.isPlayer()) return;
    game->playSeAt(184, c.position());
    // Times 45 and shifted by 29 equals times 360 shifted by 32, so the yaw is a whole degree from
    // 0 to 359: a draw of 0x80000000 gives 180.
    const Vec3 rotation{0.0f, static_cast<float>((uint64_t{draw()} * 45u) >> 29), 0.0f};
    game->spawnEffect(138, trap.position, &rotation, 100.0f, 0.0f);
    const int32_t power = word(*this, trap, c.isPlayer() ? 120 : 128);
    const int32_t damage = c.damageFrom(nullptr, power, itemRawParam(trap, 112));
    // The reaction is for survivors; a true result from takeDamage leads to kill instead.
    if (c.takeDamage(nullptr, damage, 0))
        c.kill();
    else
        c.reactAtPoint(0, trap.position, 0);
}

// Upright, marks one random food as rotten, which eatFood later acts on. Upside down, clears the
// mark from one food.
void ItemContext::trapRotFood(ItemInstance& trap, CharacterAccess& c) {
    if (!c.isPlayer()) return;
    if (!upsideDown(trap)) {
        // Food that is protected, already marked, or of code HT02 or MT03 is passed over, so a bag
        // holding nothing else counts as having no food to rot.
        const int32_t i = findFromRandomStart(*this, [](const ItemInstance& item) {
            return isFood(item) && !item.hasState(item_state::kProtected) && !item.hasState(item_state::kMarked) &&
                   item.code != itemCode("HT02") && item.code != itemCode("MT03");
        });
        if (i < 0) {
            say(*this, 652);
            return;
        }
        ItemInstance& food = *bag->items[size_t(i)];
        food.state |= item_state::kMarked;
        sayText(*this, 596, shownName(*this, food));
        game->playSe(80);
        return;
    }
    // Takes the first marked food in bag order, without a draw, and stops after that one.
    for (int32_t i = 0; i < bag->count; ++i) {
        ItemInstance& food = *bag->items[size_t(i)];
        if (!isFood(food) || !food.hasState(item_state::kMarked)) continue;
        food.state &= ~item_state::kMarked;
        sayText(*this, game->language() == 1 ? 588 : 767, shownName(*this, food));
        game->playSe(139);
        return;
    }
    say(*this, 649);
}

// Goes through the whole bag, worn or not: the step is applied to attack for SD items and to
// defense for CT items. Other characters get word 128 on both values.
void ItemContext::trapTemperEquipment(ItemInstance& trap, CharacterAccess& c) {
    if (!c.isPlayer()) {
        const int32_t v = word(*this, trap, 128);
        c.addAttack(v);
        c.addDefense(v);
        return;
    }
    const bool up = upsideDown(trap);
    const int32_t step = word(*this, trap, up ? 124 : 120);
    bool any = false;
    for (int32_t i = 0; i < bag->count; ++i) {
        ItemInstance& item = *bag->items[size_t(i)];
        bool changed = false;
        // Upright, protection exempts an item. Upside down, protection is ignored but the modifier
        // must be below zero: -2 is adjusted, 0 is not.
        if (item.category == kCatSD && (up ? item.attackMod < 0 : !item.hasState(item_state::kProtected)))
            changed = item.adjustAttack(step);
        else if (item.category == kCatCT && (up ? item.defenseMod < 0 : !item.hasState(item_state::kProtected)))
            changed = item.adjustDefense(step);
        if (!changed) continue;
        sayText(*this, up ? 587 : 597, shownName(*this, item));
        any = true;
    }
    if (any)
        game->playSe(up ? 144 : 145);
    else
        say(*this, up ? 649 : 653);
}

void ItemContext::trapTransmuteBagItem(ItemInstance& trap, CharacterAccess& c) {
    if (!c.isPlayer()) return;
    if (!upsideDown(trap)) {
        const int32_t i = findFromRandomStart(*this, [](const ItemInstance& item) { return !isFood(item); });
        if (i < 0) return;
        // The food is drawn after an item was found, so a bag of nothing but food uses up no
        // second draw.
        const uint32_t code = kFoods[drawBelow(*this, std::size(kFoods))];
        transmuteWithMessages(*this, i, code, 85);
        return;
    }
    const int32_t start = randomStart(*this);
    for (int32_t k = 0; start >= 0 && k < bag->count; ++k) {
        const int32_t i = (start + k) % bag->count;
        if (!isFood(*bag->items[size_t(i)])) continue;
        const int32_t category = kGiftCategories[drawBelow(*this, std::size(kGiftCategories))];
        const uint32_t code = randomCodeOfCategory(category);
        // A category can roll no code; the search then moves to the next food with a fresh
        // category draw.
        if (code == 0) continue;
        transmuteWithMessages(*this, i, code, 138);
        return;
    }
}

void ItemContext::trapScatterBag(ItemInstance& trap, CharacterAccess& c) {
    if (!c.isPlayer()) return;
    // Wearing ST16 blocks the trap before anything is drawn or removed.
    if (c.wornSealCode() == itemCode("ST16")) {
        c.spawnHeadEffect();
        return;
    }
    const int32_t n = word(*this, trap, upsideDown(trap) ? 124 : 120);
    // Drawn ahead of the loop so that a bag with nothing loose gets its own message.
    int32_t index = bag->randomLooseIndex(*this);
    if (index < 0) {
        say(*this, 650);
        return;
    }
    const Vec3 from = c.position() + Vec3{0.0f, 100.0f, 0.0f};
    for (int32_t k = 0; k < n && index >= 0; ++k) {
        ItemInstance* item = bag->removeAt(*this, index);
        if (item == nullptr) break;
        item->position = from;
        game->placeItemInWorld(item);
        item->requestWorldState(static_cast<int32_t>(ItemWorldState::Scattered));
        // The old index is spent with the removal. A new draw below zero ends the loop early when
        // fewer than n items are loose.
        index = bag->randomLooseIndex(*this);
    }
    game->playSe(86);
}

void ItemContext::trapTakeOrGive(ItemInstance& trap, CharacterAccess& c) {
    if (!c.isPlayer()) return;
    if (!upsideDown(trap)) {
        const int32_t index = bag->randomLooseIndex(*this);
        ItemInstance* item = index >= 0 ? bag->removeAt(*this, index) : nullptr;
        if (item == nullptr) return;
        game->playSe(112);
        // The name is read while the item still exists; it is destroyed right after.
        sayText(*this, 593, shownName(*this, *item));
        game->destroyItem(item);
        return;
    }
    // Checked before the item is created, so no item is made without a place for it.
    if (bag->count >= Inventory::kCapacity) {
        say(*this, 697);
        return;
    }
    // The floor supplies the category; a negative one gives code 0 and nothing is created.
    const uint32_t code = randomCodeOfCategory(game->floorValue());
    ItemInstance* item = code != 0 ? game->createItem(code, false) : nullptr;
    if (item == nullptr) return;
    bag->add(*this, item);
    game->playSe(81);
    sayText(*this, 591, shownName(*this, *item));
}

void ItemContext::trapUnseal(ItemInstance& trap, CharacterAccess& c) {
    if (upsideDown(trap) || !c.isPlayer()) return;
    Vec3 head;
    // Without a head joint the effect starts from a point raised above the character's position.
    if (!c.jointPosition("head", head)) head = raised(c.position(), c.paramValueA());
    game->spawnEffect(141, head, nullptr, 100.0f, -20.0f);
    const uint32_t seal = c.wornSealCode();
    if (seal == 0) {
        say(*this, 651);
        return;
    }
    game->playSe(104);
    // Uses the code read earlier, because the worn seal is cleared next.
    sayText(*this, 586, sealName(*this, seal));
    c.setWornSealCode(0);
}

void ItemContext::trapRaiseMax(ItemInstance& trap, CharacterAccess& c) {
    if (!c.isPlayer()) {
        healFull(c);
        return;
    }
    const bool up = upsideDown(trap);
    effectAt(*this, up ? 144 : 143, raised(c.position(), c.paramHeight()));
    const int32_t step = word(*this, trap, up ? 124 : 120);
    // Upside down raises the VT maximum, upright the HP maximum. The limit is tested before the
    // step is added, so 998 still gets a full step.
    if ((up ? c.maxVt() : c.maxHp()) < 999) {
        up ? c.addMaxVt(step) : c.addMaxHp(step);
        sayNumber(*this, up ? 646 : 638, step);
    } else {
        say(*this, 697);
    }
    game->playSe(140);
}

}  // namespace zimbrel::game
