// The consumables whose effect is chosen by the item's number: stackables
// ("BN", one use per point of the counter), boxes ("BX", opened once) and
// liquids ("LQ", drunk once). The order of the random draws is part of the
// game's behaviour.
#include <algorithm>
#include <cstdlib>

#include "game/items/item_rule_support.h"

namespace zimbrel::game {

using namespace item_rules;

namespace {

constexpr uint32_t kConsumableFoodBank2Flag = 1119;
constexpr uint32_t kSelfKillBank2Flag = 1141;
constexpr uint32_t kConsumableMarkedRoomFlag = 0x100000;
constexpr int32_t kConsumableBx24Counter = 5;

// Dereferences the player without a check, so the use methods need a player to be present.
CharacterAccess& consumerOf(const ItemContext& ctx) { return *ctx.game->playerAccess(); }

// One status bit with the id of the message that belongs to it.
struct StatusMessage {
    uint32_t bit;
    int32_t message;
};
// BN06 to BN12: the status and the message when it does not take.
constexpr StatusMessage kBnStatus[] = {{0x1, 667},  {0x2, 700},  {0x4, 736}, {0x8, 675},
                                       {0x40, 749}, {0x10, 759}, {0x20, 727}};

bool isUpperLetter(int32_t c) { return c >= 'A' && c <= 'Z'; }

// Sends the player to a spot in the floor's marked room, or says message 697. The tests run left
// to right: a spot is requested only on a floor with the flag, and the player's room is asked
// last.
void bnMoveToMarkedRoom(ItemContext& ctx, CharacterAccess& player) {
    GameAccess& game = *ctx.game;
    alchemy::Vec3 spot;
    if ((game.floorFlags() & kConsumableMarkedRoomFlag) != 0 && game.randomRoomSpot(game.floorAttrWord(), spot) &&
        player.roomAllowsAction()) {
        // Placed before the move, so the effect appears where the player leaves from.
        effectAt(ctx, 131, raised(player.position(), player.paramValueA()));
        player.setPosition(spot);
        game.playSe(69);
        game.closeItemMenu();
    } else {
        say(ctx, 697);
    }
}

// Applies the effect of one stackable. The caller, useBN, has already given the general bonus and
// lowers the counter afterwards, so nothing here may destroy the item.
void bnEffect(ItemContext& ctx, const ItemInstance& bn, CharacterAccess& player) {
    GameAccess& game = *ctx.game;
    const int32_t d = word(ctx, bn, 116);
    const uint32_t f = ctx.itemRawParam(bn, 112);
    const int32_t n = bn.number;
    switch (n) {
        case 0:
        case 1:
        case 2:
        case 22:
            player.addHp(d);
            // The sign is dropped for the message, so a change of -20 is reported as 20.
            sayNumber(ctx, 703, std::abs(d));
            if (n == 22) ctx.bag->identifyAll(ctx);
            game.playSe(115);
            if (n == 22) game.playSe(84);
            break;
        // The player is both source and victim of the hit. A fatal result sets the bank 2 flag
        // before the kill; otherwise the player just reacts. The trap is placed in both cases.
        case 3: {
            player.hitReaction(f);
            const int32_t damage = player.damageFrom(&player, 82, f);
            if (player.takeDamage(nullptr, damage, 0)) {
                game.setBank2Flag(kSelfKillBank2Flag);
                player.kill();
            } else {
                player.reactAtPoint(0, player.position(), 0);
            }
            game.placeTrap(player.position(), 1, f, 0, 0, 82, &player, 0);
            game.closeItemMenu();
            break;
        }
        case 4:
        case 5:
            if (statusTakes(player, n == 4 ? 0x4000 : 0x8000)) say(ctx, n == 4 ? 687 : 696);
            break;
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 12: {
            // The table starts at number 6 and is not sorted by bit: number 10 reads entry 4,
            // which is bit 0x40 with message 749.
            const StatusMessage& s = kBnStatus[n - 6];
            if (!statusTakes(player, s.bit)) say(ctx, s.message);
            break;
        }
        case 13: poisonWithMessages(ctx, player, 622); break;
        case 14: {
            const int32_t marked = game.floorAttrWord();
            const int32_t room = player.roomIndex();
            // The status is tried last, so it is applied only when both rooms are known and
            // differ. A player already in the marked room gets message 697.
            if (room >= 0 && marked >= 0 && room != marked && statusTakes(player, 0x1000))
                game.closeItemMenu();
            else
                say(ctx, 697);
            break;
        }
        case 15:
            if (statusTakes(player, 0x10000)) say(ctx, 753);
            break;
        case 16: player.applyStatus(0x40000); break;
        case 17: player.applyStatus(0x100); break;
        case 18:
            game.placeMarker(player.position());
            game.closeItemMenu();
            break;
        case 19:
            player.applyStatus(0x20000);
            game.closeItemMenu();
            break;
        case 20:
            game.placeTrap(player.position(), 2, f, 0, 0, 90, &player, 0);
            game.closeItemMenu();
            break;
        case 21: bnMoveToMarkedRoom(ctx, player); break;
        default: break;
    }
}

// The first code, number by number and category by category, that is not in the bag.
uint32_t firstCodeMissingFromBag(const ItemContext& ctx) {
    // Number is the outer loop, so the search runs SD00, CT00 and so on to WM00 before SD01.
    // Categories 12 to 14 are left out, and a code without a parameter row is skipped. 0 means
    // that nothing is missing.
    for (int32_t number = 0; number < 64; ++number)
        for (int32_t category = 0; category < 12; ++category)
            if (ctx.paramRow(category, number) != nullptr) {
                const uint32_t code = itemMakeCode(category, number);
                if (ctx.bag->countCode(code) == 0) return code;
            }
    return 0;
}

// A box springs its trap instead of opening; true when it did (the box is then gone).
bool boxExplodes(ItemContext& ctx, ItemInstance* box, CharacterAccess& player) {
    GameAccess& game = *ctx.game;
    // Wearing this seal turns the danger into healing and returns before the chance draw, so no
    // random number is spent on it here.
    if (player.wornSealCode() == itemCode("ST03")) {
        player.spawnHeadEffect();
        const int32_t heal = wordOf(ctx, kCatST, 3, 124);
        player.addHp(heal);
        player.addVt(heal);
        return false;
    }
    // A box with the rule state leaves before the draw as well. Otherwise the box springs when the
    // draw is below its parameter: with 4, a draw of 3 springs the trap and a draw of 4 does not.
    if (box->hasState(item_state::kWmRule) || drawSixteenth(ctx) >= static_cast<uint32_t>(word(ctx, *box, 116)))
        return false;
    // The kind must be settled after the chance draw, because "BX10" spends a further roll on it.
    const int32_t kind = boxTrapKind(ctx, *box);
    game.placeTrap(player.position(), kind, 1, 0, 0, word(ctx, *box, 120), &player, 0);
    game.closeItemMenu();
    // Comes last because the trap's arguments are read from the box.
    useUp(ctx, box);
    return true;
}

// Tells useBX how to go on: Result continues to its common ending, which transmutes or uses up the
// box, while Done means that the box has been dealt with and useBX must return.
enum class BoxEnd { Result, Done };

// Brings back the item held in the bag's last-added record and puts it in the box's place. When
// the record restores nothing, the box goes on to the common ending of useBX.
BoxEnd boxRestoresLastAdded(ItemContext& ctx, ItemInstance* box) {
    const ItemSaveRecord record = ctx.bag->lastAdded;
    ItemInstance* item = record.restore(ctx);
    if (item == nullptr) return BoxEnd::Result;
    const int32_t language = ctx.game->language();
    say(ctx, 717);
    sayText(ctx, 584, shownName(ctx, *item));
    if (language == 1) say(ctx, 738);
    // The new item takes over the box's slot first, so the bag no longer holds the box when it is
    // destroyed.
    ctx.bag->replaceAt(ctx, ctx.bag->indexOf(box), item);
    ctx.game->destroyItem(box);
    return BoxEnd::Done;
}

// Adds one random item suited to the floor value. The counter is the number of items left: a box
// holding 3 stays in the bag for two openings and is used up by the third.
BoxEnd boxGivesItems(ItemContext& ctx, ItemInstance* box) {
    if (ctx.bag->count >= Inventory::kCapacity) {
        say(ctx, 692);
        return BoxEnd::Result;
    }
    // Code 0 means that no item was chosen; together with a failed creation it sends the box to
    // the common ending, with the counter unchanged.
    const uint32_t code = ctx.randomCodeOfCategory(ctx.game->floorValue());
    ItemInstance* item = code != 0 ? ctx.game->createItem(code, false) : nullptr;
    if (item == nullptr) return BoxEnd::Result;
    ctx.bag->add(ctx, item);
    ctx.announceObtained(shownName(ctx, *item));
    if (--box->counter != 0) return BoxEnd::Done;
    ctx.game->playSe(95);
    useUp(ctx, box);
    return BoxEnd::Done;
}

// Common ending of LQ08 to LQ11. It must run after the stats have changed, because it compares the
// new values with their maxima. Status 0x40 is cured when the caller asks for it or when both
// stats are full; message 697 appears only if there was neither a cure nor an earlier message.
void liquidClosing(ItemContext& ctx, CharacterAccess& player, bool shown, bool cure) {
    const bool full = player.attack() == player.attackMax() && player.defense() == player.defenseMax();
    if ((player.statusBits() & 0x40u) != 0 && (cure || full)) {
        say(ctx, 745);
        player.cureStatus(0x40);
    } else if (!shown) {
        say(ctx, 697);
    }
    ctx.game->playSe(144);
}

void nothingHappens(ItemContext& ctx) {
    say(ctx, 697);
    ctx.game->playSe(116);
}

// LQ08 to LQ10: attack and, or defence, raised to the maximum or the maximum raised.
bool raiseStat(ItemContext& ctx, CharacterAccess& player, bool attack, int32_t step) {
    const int32_t value = attack ? player.attack() : player.defense();
    const int32_t maximum = attack ? player.attackMax() : player.defenseMax();
    // Below the maximum the drink just fills the stat; the maximum grows only when the stat was
    // already full. An attack of 40 out of 50 is filled and the maximum stays 50, while 50 out of
    // 50 raises both by the step.
    if (value < maximum) {
        attack ? player.addAttack(999) : player.addDefense(999);
        say(ctx, attack ? 625 : 632);
        return true;
    }
    // At a maximum of 999 or more no message is given and false is returned, so liquidClosing can
    // say that nothing happened.
    const bool shown = maximum < 999;
    if (shown) say(ctx, attack ? 623 : 630);
    if (attack) {
        // The maximum goes up before the value, so that the value has room to follow.
        player.addAttackMax(step);
        player.addAttack(step);
    } else {
        player.addDefenseMax(step);
        player.addDefense(step);
    }
    return shown;
}

// A mask of status bits with the message that reports them.
struct CureReport {
    uint32_t bits;
    int32_t message;
};

// Reports each present status; true when any showed.
bool reportAll(ItemContext& ctx, std::initializer_list<CureReport> reports) {
    bool any = false;
    // The call stands left of the || so that it runs for every entry. The other way round, the
    // reports would stop after the first status found.
    for (const CureReport& r : reports) any = ctx.reportStatus(r.bits, r.message) || any;
    return any;
}

// The caller's reports have to be made before this, since they test the bits that are cleared
// here.
void cureOrNothing(ItemContext& ctx, CharacterAccess& player, bool any, uint32_t cure) {
    if (any)
        player.cureStatus(cure);
    else
        nothingHappens(ctx);
}

// Applies the effect of a liquid that useLQ has already taken out of the bag. The worn items come
// as a separate array, read before that removal, and the tempering cases work on those.
void liquidEffect(ItemContext& ctx, const ItemInstance& lq, CharacterAccess& player,
                  const std::array<ItemInstance*, Inventory::kEquipSlots>& worn) {
    GameAccess& game = *ctx.game;
    Inventory& bag = *ctx.bag;
    const int32_t a = word(ctx, lq, 116);
    const int32_t s = word(ctx, lq, 120);
    const int32_t counter = lq.counter;
    ItemInstance* sword = worn[Inventory::kSlotSword];
    ItemInstance* second = worn[Inventory::kSlotSecondSword];
    ItemInstance* coat = worn[Inventory::kSlotCoat];
    // Tempers both sword slots, the second one only for numbers below 29. The call comes before
    // "|| changed" so that success with the first sword does not skip the second.
    auto temperSwords = [&] {
        bool changed = ctx.temperSword(sword, a);
        if (second != nullptr && second->number < 29) changed = ctx.temperSword(second, a) || changed;
        return changed;
    };
    switch (lq.number) {
        case 0: {
            player.addHp(999);
            player.addVt(999);
            // The returned bits tell whether status 0x20 was really there, which decides about the
            // extra message.
            const uint32_t cured = player.cureStatus(0x20);
            say(ctx, 633);
            if (cured != 0) say(ctx, 728);
            game.playSe(140);
            break;
        }
        case 1:
        case 4: ctx.temperDone(temperSwords(), a); break;
        case 2:
        case 5: ctx.temperDone(ctx.temperCoat(coat, a), a); break;
        case 3: {
            bool changed = temperSwords();
            changed = ctx.temperCoat(coat, a) || changed;
            ctx.temperDone(changed, a);
            break;
        }
        case 6:
            // The message is chosen from the old level, so it has to come before the change. At
            // level 99 it is 697, though levelUp is still called.
            say(ctx, player.level() == 99 ? 697 : 669);
            player.levelUp();
            break;
        case 7:
            say(ctx, player.level() == 1 ? 697 : 670);
            player.levelDown();
            break;
        case 8:
        case 9:
        case 10: {
            bool shown = false;
            // Number 8 raises attack, 9 raises defence, and 10 passes both tests, attack first.
            if (lq.number != 9) shown = raiseStat(ctx, player, true, s) || shown;
            if (lq.number != 8) shown = raiseStat(ctx, player, false, s) || shown;
            liquidClosing(ctx, player, shown, false);
            break;
        }
        case 11: {
            // Unlike LQ08 to LQ10, this raises both maxima and then fills both stats in a single
            // drink. The messages are picked from the values before the change. If attack is full
            // at 999 the flag drops to false, and defence can still set it again.
            bool shown = true;
            if (player.attack() < player.attackMax())
                say(ctx, 625);
            else if (player.attackMax() < 999)
                say(ctx, 624);
            else
                shown = false;
            if (player.defense() < player.defenseMax()) {
                say(ctx, 632);
                shown = true;
            } else if (player.defenseMax() < 999) {
                say(ctx, 631);
                shown = true;
            }
            player.addAttackMax(s);
            player.addDefenseMax(s);
            player.addAttack(999);
            player.addDefense(999);
            // Passing the status bit itself as the cure request means that status 0x40 is cured
            // here even if the stats are not full.
            liquidClosing(ctx, player, shown, (player.statusBits() & 0x40u) != 0);
            break;
        }
        // The cure mask is the sum of the reported bits, here 0x2 + 0x10 = 0x12. Both must change
        // together, or a status would be reported without being cured or the reverse.
        case 12: cureOrNothing(ctx, player, reportAll(ctx, {{0x2, 698}, {0x10, 757}}), 0x12); break;
        case 13: cureOrNothing(ctx, player, reportAll(ctx, {{0x4, 733}, {0x1, 665}}), 0x5); break;
        case 14: cureOrNothing(ctx, player, reportAll(ctx, {{0x8, 673}, {0x10, 757}}), 0x18); break;
        case 15:
            if ((player.statusBits() & 0x20u) != 0) {
                say(ctx, 725);
                player.cureStatus(0x20);
            } else {
                nothingHappens(ctx);
            }
            break;
        case 16: {
            // The seven entries add up to 0x7f. Their order is the order in which the messages
            // appear.
            const bool any =
                reportAll(ctx, {{0x4, 733}, {0x1, 665}, {0x2, 698}, {0x10, 757}, {0x8, 673}, {0x20, 725}, {0x40, 745}});
            cureOrNothing(ctx, player, any, 0x7f);
            break;
        }
        case 17:
            player.addHp(999);
            player.addVt(999);
            player.addAttack(999);
            player.addDefense(999);
            player.cureAllStatus();
            for (int32_t i = 0; i < bag.count; ++i) {
                ItemInstance* item = bag.items[size_t(i)];
                item->state &= ~item_state::kMarked;
                // Passes the opposite of a negative modifier: -3 asks for +3. Zero and positive
                // modifiers are left alone.
                if (item->attackMod < 0) item->adjustAttack(-item->attackMod);
                if (item->defenseMod < 0) item->adjustDefense(-item->defenseMod);
            }
            for (int32_t id : {633, 617, 742, 760}) say(ctx, id);
            game.playSe(139);
            break;
        case 18:
            bag.identifyAll(ctx);
            game.playSe(84);
            break;
        case 19: {
            // Protects swords, coats, HT and MT items that are not protected yet. The flag counts
            // new protection only, so a bag whose items of these categories already have it gets
            // the nothing-happens message.
            bool any = false;
            for (int32_t i = 0; i < bag.count; ++i) {
                ItemInstance* item = bag.items[size_t(i)];
                const int32_t c = item->category;
                if ((c != kCatSD && c != kCatCT && c != kCatHT && c != kCatMT) ||
                    item->hasState(item_state::kProtected))
                    continue;
                item->state |= item_state::kProtected;
                any = true;
            }
            if (any) {
                for (int32_t id : {718, 743, 761}) say(ctx, id);
                game.playSe(101);
            } else {
                nothingHappens(ctx);
            }
            break;
        }
        case 20: {
            bool any = false;
            for (int32_t i = 0; i < bag.count; ++i) {
                ItemInstance* item = bag.items[size_t(i)];
                if (item->category != kCatBN) continue;
                // Adds this liquid's own counter, with a cap of 99: 95 plus 10 becomes 99, while
                // the message still shows 10.
                item->counter = std::min(item->counter + counter, 99);
                sayText(ctx, 584, shownName(ctx, *item));
                sayNumber(ctx, 583, counter);
                any = true;
            }
            if (any)
                game.playSe(81);
            else
                say(ctx, 697);
            break;
        }
        case 21: player.applyStatus80(); break;
        case 22: say(ctx, 697); break;
        case 23:
            // The parameter is a percentage of the current hit points to take away: with 50 and 81
            // points the product is -40.5, which the cast cuts to -40.
            player.addHp(static_cast<int32_t>(player.hp() * (a / -100.0)));
            say(ctx, 639);
            game.playSe(102);
            break;
        case 24: {
            game.playSe(119);
            // This liquid's counter holds an item code, not an amount.
            ItemInstance* item = game.createItem(static_cast<uint32_t>(counter), false);
            // Without a new item the old one stays worn (it must not also go into the bag).
            if (item == nullptr) break;
            // Fetched before the new item replaces it. The old item then goes to the bag, where
            // removing the liquid in useLQ has freed a place.
            ItemInstance* old = player.wornItem();
            sayText(ctx, 715, shownName(ctx, *item));
            player.setWornItem(item);
            if (old != nullptr) {
                old->disguiseAsWm22();
                bag.add(ctx, old);
                say(ctx, 730);
                game.playSe(121);
            }
            break;
        }
        default: break;
    }
}

}  // namespace

namespace item_rules {

int32_t boxTrapKind(const ItemContext& ctx, const ItemInstance& box) {
    // Other boxes return before the roll, so they take nothing from the random sequence.
    // thrownItemHits relies on this function too, by way of boxHits.
    if (box.code != itemCode("BX10")) return 0;
    // The one box with a choice of trap: a roll right after the chance draw.
    const int32_t r = roll(ctx);
    // A roll up to 24 gives kind 0, 25 to 64 gives kind 1, and from 65 on kind 2.
    return r <= 24 ? 0 : (r <= 64 ? 1 : 2);
}

}  // namespace item_rules

// Uses one point of a stackable: identify, feed, apply the effect, then lower the counter. The
// index must name an occupied place, because the item is used without a null check.
void ItemContext::useBN(int32_t index) {
    ItemInstance* bn = bag->at(index);
    CharacterAccess& player = consumerOf(*this);
    game->setFlag(702);
    game->clearBank2Flag(kConsumableFoodBank2Flag);
    identifyOnUse(*bn);
    player.addVt(10);
    const int32_t n = bn->number;
    // These five numbers give no general 10 hit points. The first three and 22 change the hit
    // points in bnEffect by their own parameter, and 17 applies a status.
    if (n != 0 && n != 1 && n != 2 && n != 17 && n != 22) player.addHp(10);
    bnEffect(*this, *bn, player);
    if (--bn->counter <= 0) useUp(*this, bn);
    // Checked after the effect, since a stackable may lower the hit points to zero without killing
    // the player itself.
    if (player.hp() == 0) {
        player.kill();
        game->closeItemMenu();
    }
}

// Opens a box: sounds, the chance of a trap, the effect by number, then the common ending that
// turns the box into an item or uses it up. Cases that finish the box themselves return early.
// pairedCall is true when BX03 opens its partner.
void ItemContext::useBX(int32_t index, bool pairedCall) {
    ItemInstance* box = bag->at(index);
    CharacterAccess& player = consumerOf(*this);
    game->setFlag(692);
    identifyOnUse(*box);
    const int32_t n = box->number;
    if (n == 18) {
        game->playSe(96);
        game->playSe(92);
    } else {
        game->playSe(n >= 12 && n <= 14 ? 98 : 92);
    }
    // When this is true the box has been used up, so its pointer must not be touched again.
    if (boxExplodes(*this, box, player)) return;
    // Drawn for every box that gets this far, though only 16 and 17 read it. Moving it into those
    // cases would shift the later random draws.
    const int32_t r = roll(*this);
    // The counter has several uses: an amount to heal, a choice of table entry, or an item code.
    // The common ending decides whether it is a code.
    int32_t held = box->counter;
    uint32_t found = 0;
    switch (n) {
        case 1: {
            const int32_t hp = player.hp();
            const int32_t maxHp = player.maxHp();
            if (hp >= maxHp) {
                say(*this, 697);
            } else {
                // The message is chosen before healing: 50 points plus 30 with a maximum of 100
                // shows the number, while 80 plus 30 reports full health.
                if (hp + held < maxHp)
                    sayNumber(*this, 637, held);
                else
                    say(*this, 640);
                game->playSe(140);
            }
            player.addHp(held);
            useUp(*this, box);
            return;
        }
        case 3:
            // Opens one other box of the same code along with this one. The partner gets
            // pairedCall = true and so looks for no further partner. The loop stops right after
            // that call, because the opening may have changed the bag being walked.
            if (!pairedCall) {
                for (int32_t i = 0; i < bag->count; ++i) {
                    ItemInstance* other = bag->items[size_t(i)];
                    if (other == box || other->code != box->code) continue;
                    useBX(i, true);
                    break;
                }
            }
            break;
        case 5:
            if (boxRestoresLastAdded(*this, box) == BoxEnd::Done) return;
            break;
        case 6: found = firstCodeMissingFromBag(*this); break;
        case 15:
            // Integer division sets the limit: with a maximum of 100 it is 33. A player at 34
            // loses 17 points and half of vt; one at 33 is filled up instead.
            if (player.hp() > player.maxHp() / 3) {
                player.addHp(-(player.hp() / 2));
                player.addVt(-(player.vt() / 2));
                say(*this, 634);
            } else {
                player.addHp(999);
                player.addVt(999);
                say(*this, 633);
            }
            game->playSe(97);
            break;
        case 16:
            if (r < word(*this, *box, 132)) {
                game->playSe(88);
                game->playSe(145);
                bag->unequipAll(*this);
                game->closeItemMenu();
                say(*this, 723);
                say(*this, 754);
            }
            break;
        case 17:
            if (r < word(*this, *box, 132)) {
                game->transmuteWorldItems(static_cast<uint32_t>(held));
                game->closeItemMenu();
            }
            break;
        case 18:
            // The same percentage rule as LQ23: a parameter of 25 takes a quarter of the current
            // points.
            player.addHp(static_cast<int32_t>(player.hp() * (word(*this, *box, 132) / -100.0)));
            say(*this, 642);
            break;
        case 19: poisonWithMessages(*this, player, 616); break;
        case 20:
            // On success the method returns without touching the box again. On failure the message
            // follows and the box goes through the common ending.
            if (bag->openContainer(*this, bag->indexOf(box))) return;
            say(*this, 654);
            break;
        case 21: alertCharacters(); break;
        case 24:
            // Adding the negative of the counter's own value sets it back to zero.
            game->addCounter(kConsumableBx24Counter, -game->counter(kConsumableBx24Counter));
            // Picks one of sixteen four-byte entries at offsets 44 to 104. A counter of 10 gives
            // entry 2 at offset 52; 60 and above give the last. The value read replaces the
            // counter and may be an item code.
            held = wordOf(*this, kCatBX, 24, 44 + 4 * static_cast<uint32_t>(std::clamp(held / 4, 0, 15)));
            break;
        case 25:
            if (boxGivesItems(*this, box) == BoxEnd::Done) return;
            break;
        default: break;
    }
    // A code has its first prefix letter in the low byte, so a capital there marks the value as a
    // code. A plain counter of 30 fails the test and leaves the found code, which is set only for
    // number 6. An amount from 65 to 90 would be taken for a code.
    const uint32_t result = isUpperLetter(held & 0xFF) ? static_cast<uint32_t>(held) : found;
    // Looked up again instead of using the index argument, because opening the partner box can
    // change places in the bag.
    const int32_t at = bag->indexOf(box);
    if (result != 0 && at >= 0) {
        bag->transmuteAt(*this, at, result);
        // Named after the change, so the message shows the item that the box has become.
        announceObtained(shownName(*this, *box));
    } else {
        useUp(*this, box);
    }
}

// Drinks a liquid. It leaves the bag before its effect, so the bag-wide effects do not meet it and
// its place is free, and it is destroyed last, because the effect still reads it.
void ItemContext::useLQ(int32_t index) {
    CharacterAccess& player = consumerOf(*this);
    // A copy taken before the removal, so that liquidEffect tempers what was worn at the moment of
    // drinking.
    const std::array<ItemInstance*, Inventory::kEquipSlots> worn = bag->equipment;
    game->setFlag(694);
    game->playSe(100);
    ItemInstance* lq = bag->removeAt(*this, index);
    if (lq == nullptr) return;
    identifyOnUse(*lq);
    // Number 21 is the one liquid that gives no general bonus.
    if (lq->number != 21) {
        player.addHp(10);
        player.addVt(10);
    }
    liquidEffect(*this, *lq, player, worn);
    game->destroyItem(lq);
}

// Changes a sword's attack and reports the result. False means an empty slot, a GN item or a
// refused adjustment, and then no message appears, which lets temperDone report failure once for
// several swords.
bool ItemContext::temperSword(ItemInstance* item, int32_t step) {
    if (item == nullptr || item->category == kCatGN || !item->adjustAttack(step)) return false;
    CharacterAccess& player = consumerOf(*this);
    sayText(*this, 584, tableName(*this, *item));
    // Read after the adjustment, so it shows the new rating. A negative rating is shown without
    // its sign under a different message: -4 becomes 619 with 4.
    const int32_t rating = bag->attackRating(*this);
    if (rating >= 0)
        sayNumbers(*this, 618, player.attack(), rating);
    else
        sayNumbers(*this, 619, player.attack(), -rating);
    say(*this, step >= 1 ? 614 : 615);
    return true;
}

// The counterpart of temperSword for defence, with the same refusals and the same order of
// messages.
bool ItemContext::temperCoat(ItemInstance* item, int32_t step) {
    if (item == nullptr || item->category == kCatGN || !item->adjustDefense(step)) return false;
    CharacterAccess& player = consumerOf(*this);
    sayText(*this, 584, tableName(*this, *item));
    const int32_t rating = bag->defenseRating(*this);
    if (rating >= 0)
        sayNumbers(*this, 626, player.defense(), rating);
    else
        sayNumbers(*this, 627, player.defense(), -rating);
    say(*this, step >= 1 ? 614 : 615);
    return true;
}

// Called once after all the tempering, so two swords and a coat give one sound between them.
void ItemContext::temperDone(bool changed, int32_t step) {
    if (changed)
        game->playSe(step >= 0 ? 144 : 145);
    else
        nothingHappens(*this);
}

// Reports without curing; the caller clears the bits afterwards.
bool ItemContext::reportStatus(uint32_t bits, int32_t messageId) {
    if ((consumerOf(*this).statusBits() & bits) == 0) return false;
    say(*this, messageId);
    return true;
}

}  // namespace zimbrel::game
