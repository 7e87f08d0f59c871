// Thrown items: the payload of status bits and hit flags an item carries into
// whatever it hits, the extra effect by category on an enemy it hits, and the
// tools ("TL"), which act where they strike.
#include "game/items/item_effects.h"

#include <bit>

#include "alchemy/vec3.h"
#include "game/items/item_rule_support.h"
#include "game/items/item_world.h"

namespace zimbrel::game {

using namespace item_rules;

namespace {

using alchemy::Vec3;

constexpr uint32_t kMarkedRoomFlag = 0x100000;
// The stats of a weapon's modifier entries that act when it is thrown.
constexpr uint8_t kStatKnockDown = 20;
// An entry with this stat carries status bits, translated through kWeaponStatus.
constexpr uint8_t kStatInflict = 31;
constexpr uint8_t kStatSurvive = 15;
constexpr uint8_t kStatHeavyHit = 14;
// Modifier entries with another mode in byte1 are ignored when the weapon is thrown.
constexpr int32_t kThrowMode = 4;
constexpr int32_t kToolCounter = 6;
constexpr uint32_t kNoisyFloorFlag = 0x1000000;
constexpr uint32_t kAiGatherable = 0x1000008;

// Maps a bit in a weapon entry to a status bit. The two differ for some entries: 0x100 becomes
// 0x80 and 0x200 becomes 0x1000.
struct BitPair {
    uint32_t from;
    uint32_t to;
};
// A weapon entry's value bits and the statuses they inflict.
constexpr BitPair kWeaponStatus[] = {{0x1, 0x1},   {0x2, 0x2},   {0x4, 0x4},    {0x8, 0x8},     {0x10, 0x10},
                                     {0x20, 0x20}, {0x40, 0x40}, {0x100, 0x80}, {0x200, 0x1000}};
// WM09 to WM15.
constexpr uint32_t kWmStatus[] = {0x1, 0x2, 0x4, 0x8, 0x40, 0x10, 0x20};

// The n-th set bit counted from the lowest.
uint32_t nthSetBit(uint32_t bits, int32_t n) {
    // Each pass clears the lowest set bit until n have been skipped, then isolates the next one.
    // For 0x16 and n = 1 it clears 0x2 and returns 0x4. If n is too large the result is 0.
    for (; bits != 0; bits &= bits - 1)
        if (n-- == 0) return bits & (~bits + 1);
    return 0;
}

// Collects what the first two modifier entries of a weapon do when it is thrown. Both are tested
// against the same roll r, so when both have throw mode, the one with the higher chance value acts
// whenever the other does.
void weaponPayload(const ItemContext& ctx, const ItemInstance& item, int32_t r, ThrownHitPayload& out) {
    const data::PrmItemRecord* row = itemParamsOf(ctx, item);
    if (row == nullptr) return;
    for (int32_t j = 0; j < std::min(2, row->groupCount); ++j) {
        const data::PrmItemGroup& entry = row->groups[size_t(j)];
        if (entry.byte1 != kThrowMode || r >= entry.values[2]) continue;
        // Reduced to 16 bits so that a negative value does not set the upper half of the mask.
        const uint32_t value = static_cast<uint16_t>(entry.values[0]);
        switch (entry.byte0) {
            case kStatKnockDown: out.hitFlags |= 1; break;
            case kStatInflict: {
                uint32_t added = 0;
                for (const BitPair& p : kWeaponStatus)
                    if ((value & p.from) != 0) added |= p.to;
                // Bit 0x800 reduces the set to one random status. A value of 0x806 gives 0x2 and
                // 0x4, and the draw picks one of them. Without that bit, or with an empty set, no
                // draw is spent.
                if ((value & 0x800u) != 0 && added != 0)
                    added = nthSetBit(added, drawBelow(ctx, static_cast<uint32_t>(std::popcount(added))));
                out.statusBits |= added;
                break;
            }
            case kStatSurvive: out.survives = true; break;
            case kStatHeavyHit: out.hitFlags |= 0x800; break;
            default: break;
        }
    }
}

// Numbers 6 to 12 give the same bits as kBnStatus does when the item is eaten, so the two lists
// have to agree. Other numbers without a status return 0.
uint32_t bnStatus(int32_t number) {
    switch (number) {
        case 6: return 0x1;
        case 7: return 0x2;
        case 8: return 0x4;
        case 9: return 0x8;
        case 10: return 0x40;
        case 11: return 0x10;
        case 12: return 0x20;
        case 13: return 0x200;
        case 15: return 0x10000;
        case 17: return 0x100;
        default: return 0;
    }
}

void reportHp(ItemContext& ctx, CharacterAccess& target) {
    sayNumber(ctx, 701, target.hp());
    ctx.game->playSeAt(84, target.position());
}

// Applies a liquid to the target it hits. The numbers that change attack or defence are handled
// together and return early; the rest go through the switch. The status liquids 12 to 16 and 21 do
// nothing here because they act through thrownHitPayload.
void liquidHits(ItemContext& ctx, const ItemInstance& item, CharacterAccess& target) {
    GameAccess& game = *ctx.game;
    const int32_t v = word(ctx, item, 124);
    const Vec3 p = target.position();
    const bool attack = item.number == 1 || item.number == 4 || item.number == 8 || item.number == 23;
    const bool defense = item.number == 2 || item.number == 5 || item.number == 9;
    const bool both =
        item.number == 3 || item.number == 6 || item.number == 7 || item.number == 10 || item.number == 11;
    if (attack || defense || both) {
        if (attack || both) target.addAttack(v);
        if (defense || both) target.addDefense(v);
        // The sign picks the message and the sound, so the number is shown without it: -3 gives
        // message 621 with 3 and sound 145.
        const int32_t shown = v < 0 ? -v : v;
        if (attack || both) sayNumber(ctx, v < 0 ? 621 : 620, shown);
        if (defense || both) sayNumber(ctx, v < 0 ? 629 : 628, shown);
        game.playSeAt(v < 0 ? 145 : 144, p);
        return;
    }
    switch (item.number) {
        case 0:
        case 17:
            healFull(target);
            say(ctx, item.number == 0 ? 640 : 671);
            game.playSeAt(140, p);
            break;
        case 18: reportHp(ctx, target); break;
        case 22: {
            const std::string tag = tagToTrimmedString(target.tag());
            // Targets whose tag begins with E16 or E19 are refused. For others the tag itself
            // serves as the code of a new item, placed where the target stands.
            if (tag.rfind("E16", 0) == 0 || tag.rfind("E19", 0) == 0) {
                say(ctx, 697);
            } else if (ItemInstance* made = game.createItem(target.tag(), true)) {
                made->position = p;
                game.playSeAt(138, p);
            }
            break;
        }
        case 24:
            // The counter holds an item code, as it does when this liquid is drunk, and 0 means
            // that there is none.
            if (item.counter == 0) break;
            if (ItemInstance* made = game.createItem(static_cast<uint32_t>(item.counter), true))
                itemLaunch(ctx, made, -1.0f, &target);
            // Runs whether or not the item could be created.
            game.markCharacterGone(&target);
            break;
        default: break;
    }
}

// Handles the stackables that need more than status bits. Numbers such as 6 to 13 have no case
// here, since bnStatus already puts them into the payload.
void stackableHits(ItemContext& ctx, const ItemInstance& item, CharacterAccess& target) {
    GameAccess& game = *ctx.game;
    switch (item.number) {
        case 22: reportHp(ctx, target); break;
        case 21: {
            Vec3 spot;
            if ((game.floorFlags() & kMarkedRoomFlag) != 0 && game.randomRoomSpot(game.floorAttrWord(), spot) &&
                target.roomAllowsAction()) {
                game.playSeAt(69, target.position());
                // Shown before the move, so it marks the place the target leaves.
                effectAt(ctx, 131, raised(target.position(), target.paramValueA()));
                target.setPosition(spot);
            } else {
                say(ctx, 697);
            }
            break;
        }
        case 18: game.placeMarker(target.position()); break;
        case 14:
            if (!statusTakes(target, 0x1000)) say(ctx, 697);
            break;
        default: break;
    }
}

void boxHits(ItemContext& ctx, const ItemInstance& box, CharacterAccess& target, CharacterAccess* thrower) {
    GameAccess& game = *ctx.game;
    // The chance draw comes first, and the roll for the kind follows only if the trap springs. The
    // effects below for 18 and 16 happen either way.
    if (drawSixteenth(ctx) < static_cast<uint32_t>(word(ctx, box, 124))) {
        const int32_t kind = boxTrapKind(ctx, box);
        game.placeTrap(target.position(), kind, 1, 0, 0, word(ctx, box, 128), thrower, 0);
    }
    if (box.number == 18) {
        // Integer division rounds the loss down: 75 points lose 37, and a target with 1 point
        // loses nothing.
        target.addHp(-(target.hp() / 2));
        say(ctx, 702);
    } else if (box.number == 16) {
        const int32_t change = wordOf(ctx, kCatBX, 16, 136);
        target.addDefense(change);
        sayNumber(ctx, 629, change);
    }
}

// A live enemy that an area tool acts on.
bool areaEnemy(const CharacterAccess* c, const CharacterAccess* thrower) {
    // The null test has to come first, because the other tests call methods on the pointer.
    return c != nullptr && c != thrower && c->kind() == 2 && c->isActive() && !c->isGone() && c->isAlive();
}

bool inToolRange(const CharacterAccess& c, int32_t room, const Vec3& centre) {
    // Inside a room the room alone decides, whatever the distance. Outside one, the distance less
    // the body value must be under 600: 650 with a body value of 60 counts as 590 and is in range.
    if (room >= 0) return c.roomIndex() == room;
    return alchemy::vec3Length(c.position() - centre) - c.bodyValueA() < 600.0f;
}

}  // namespace

// Works out what a thrown item carries into its hit, without touching a target. It may spend
// random draws, so calling it twice for one throw can give two different answers.
ThrownHitPayload thrownHitPayload(ItemContext& ctx, const ItemInstance& item) {
    ThrownHitPayload out;
    // Drawn for every category, even those that do not read it, so the random sequence does not
    // depend on what was thrown.
    const int32_t r = roll(ctx);
    const int32_t n = item.number;
    switch (item.category) {
        case kCatSD:
        case kCatCT:
        case kCatWG: weaponPayload(ctx, item, r, out); break;
        case kCatWM:
            if (n >= 9 && n <= 15) out.statusBits |= kWmStatus[n - 9];
            break;
        case kCatBN:
            if (n == 1) out.survives = true;
            if (n == 3) out.hitFlags |= 1;
            out.statusBits |= bnStatus(n);
            break;
        case kCatST:
            if (n == 20) out.statusBits |= 0x10000;
            if (n == 19) out.statusBits |= 0x10;
            if (n == 17) out.hitFlags |= 1;
            if (n == 12 && r < wordOf(ctx, kCatST, 12, 124)) out.hitFlags |= 0x800;
            break;
        case kCatLQ:
            if (n == 21) out.statusBits |= 0x80;
            // The counter is the index of the status bit: 4 gives 0x10. The mask keeps the shift
            // below 32, as a larger shift would be undefined.
            if (n >= 12 && n <= 16) out.statusBits |= 1u << (static_cast<uint32_t>(item.counter) & 31u);
            break;
        case kCatMT:
            if (item.hasState(item_state::kMarked)) out.statusBits |= 0x40;
            break;
        default: break;
    }
    return out;
}

// Applies the extra effect to the target, apart from the payload. Categories without a case have
// none.
void thrownItemHits(ItemContext& ctx, ItemInstance& item, CharacterAccess& target, CharacterAccess* thrower) {
    if (ctx.game == nullptr) return;
    // A dead player or a dead character of kind 2 is skipped; characters of other kinds go on
    // without this test.
    if ((target.isPlayer() || target.kind() == 2) && !target.isAlive()) return;
    GameAccess& game = *ctx.game;
    switch (item.category) {
        case kCatMT: {
            const int32_t heal = item.number == 0 ? 40 : (item.number == 1 ? 99 : 999);
            target.addHp(heal);
            sayNumber(ctx, 637, heal);
            break;
        }
        case kCatBX: boxHits(ctx, item, target, thrower); break;
        case kCatLQ: liquidHits(ctx, item, target); break;
        case kCatST:
            if (item.number == 21) {
                healFull(target);
                say(ctx, 640);
            } else if (item.number == 17) {
                // The target is passed as the trap's owner here, whereas boxHits passes the
                // thrower.
                game.placeTrap(target.position(), 0, 1, 0, 0, wordOf(ctx, kCatST, 17, 124), &target, 0);
            } else if (item.number == 4) {
                sayNumber(ctx, 701, target.hp());
            }
            break;
        case kCatTL: ctx.toolStrikes(thrower, &target, item); break;
        case kCatBN: stackableHits(ctx, item, target); break;
        case kCatWM:
            if (item.number == 17) reportHp(ctx, target);
            break;
        default: break;
    }
}

// Shows the strike and then runs the tool's effect. The target may be null when the tool hits no
// character.
void ItemContext::toolStrikes(CharacterAccess* thrower, CharacterAccess* target, ItemInstance& item) {
    const bool byPlayer = thrower != nullptr && thrower->isPlayer();
    if (byPlayer) game->setFlag(698);
    if (byPlayer && target != nullptr && target->isPlayer()) {
        alchemy::Mat4 m;
        if (thrower->jointMatrix("Left_WEAPON00_Attach", m)) {
            // Replaces just the three diagonal entries and keeps the rest of the joint's matrix,
            // including its position.
            m[0] = m[5] = m[10] = 100.0f;  // the effect's uniform scale
            game->spawnEffectMatrix(109, &m);
        } else {
            game->spawnEffectMatrix(109, nullptr);
        }
    } else {
        effectAt(*this, 109, item.position);
    }
    toolEffect(item.number, thrower, target);
}

// The chosen case fills in status and hit bits, and the shared call at the end places the trap
// that carries them. Cases that return early place no trap of their own. Numbers outside 0 to 27
// are ignored.
void ItemContext::toolEffect(int32_t number, CharacterAccess* thrower, CharacterAccess* target) {
    if (number < 0 || number > 27) return;
    const Vec3 p = target != nullptr ? target->position() : Vec3{};
    uint32_t status = 0;
    uint32_t hit = 0;
    switch (number) {
        case 9:
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            game->playSeAt(310, p);
            status = kWmStatus[number - 9];
            break;
        case 16: toolGatherRoom(thrower, target); return;
        case 17: hit = 0x800; break;
        case 18: status = 0x1000; break;
        case 19: status = 0x400; break;
        case 20:
            game->playSeAt(80, p);
            // Marks items in the player's bag, whoever threw the tool.
            bag->markCategory(kCatMT);
            status = 0x200;
            break;
        case 21:
            game->playSeAt(310, p);
            bag->markCategory(kCatMT);
            bag->markCategory(kCatHT);
            effectAt(*this, 121, p);
            break;
        case 22: hit = 0x100; break;
        case 23: toolCullRoom(thrower, target); return;
        case 24: toolHealRoom(thrower, target); return;
        case 25:
            // The thrower is affected directly, while the target gets the same bit through the
            // trap.
            if (thrower != nullptr) thrower->applyStatus80();
            status = 0x80;
            break;
        case 26:
            if (thrower != nullptr && thrower->isPlayer()) game->addCounter(kToolCounter, 1);
            game->forceFloorFlags(kNoisyFloorFlag);
            // The draw below happens only with a target; removing it would shift the random
            // numbers that follow.
            if (target != nullptr) {
                game->playSeAt(108, p);
                draw();  // spent without use, as the game does
                effectAt(*this, 124, p);
            }
            return;
        // Draws a number below 27, so the call goes one level deep and cannot choose this case
        // again.
        case 27: toolEffect(drawBelow(*this, 27), thrower, target); return;
        default: break;
    }
    game->placeTrap(p, wordOf(*this, kCatTL, number, 116), rawParam(kCatTL, number, 112), status, hit,
                    wordOf(*this, kCatTL, number, 120), thrower, itemMakeCode(kCatTL, number));
}

// Moves enemies and loose items from elsewhere on the floor to random spots in the target's room.
void ItemContext::toolGatherRoom(CharacterAccess* thrower, CharacterAccess* target) {
    if (target == nullptr) return;
    const int32_t room = game->roomAt(target->position());
    // These tests come before the sound and any movement, so a refused use changes nothing.
    // Without a thrower the tool does nothing.
    if (room < 0 || game->roomFlag0(room) || thrower == nullptr || !thrower->roomAllowsAction()) return;
    game->playSeAt(106, target->position());
    for (int32_t i = 0; i < game->liveCharacterCount(); ++i) {
        CharacterAccess* c = game->liveCharacter(i);
        if (!areaEnemy(c, thrower) || !c->roomAllowsAction() || c->roomIndex() == room) continue;
        // Characters tagged E19 are moved only when their AI value allows it.
        if (tagToTrimmedString(c->tag()).rfind("E19", 0) == 0 && !c->aiValue(kAiGatherable)) continue;
        Vec3 spot;
        // If no spot is found, this character stays put and the loop goes on with the next.
        if (!game->randomRoomSpot(room, spot)) continue;
        c->setPosition(spot);
        effectAt(*this, 119, raised(spot, c->paramHeight()));
    }
    for (int32_t i = 0; i < game->itemCount(); ++i) {
        ItemInstance* item = game->itemAt(i);
        if (item == nullptr || !item->presentInWorld() || game->roomAt(item->position) == room) continue;
        Vec3 spot;
        if (!game->randomRoomSpot(room, spot)) continue;
        item->position = spot;
        effectAt(*this, 119, spot);
        // For these two categories a height 120 above the new spot is stored as a whole number: y
        // = 30.5 gives 150. It has to follow the new position, not the old one.
        if (item->category == kCatIS || item->category == kCatCC)
            item->worldStateHold = static_cast<int32_t>(spot.y + 120.0f);
    }
}

// Strikes enemies in the target's room, or within range when the target is in none.
void ItemContext::toolCullRoom(CharacterAccess* thrower, CharacterAccess* target) {
    if (target == nullptr) return;
    const Vec3 centre = target->position();
    game->playSeAt(148, centre);
    const int32_t room = target->roomIndex();
    int32_t counted = 0;
    for (int32_t i = 0; i < game->liveCharacterCount(); ++i) {
        CharacterAccess* c = game->liveCharacter(i);
        if (!areaEnemy(c, thrower) || !inToolRange(*c, room, centre)) continue;
        // Every second enemy in range is spared.
        if (counted++ % 2 != 0) continue;
        // The count goes up for spared enemies too, so the first, third and fifth are struck: of
        // five in range, three take the damage. The kill depends on what takeDamage returns.
        if (c->takeDamage(thrower, 99999, 0)) c->kill();
    }
}

// Heals the enemies in range as well as the player, by the same amount from the tool's own
// parameters.
void ItemContext::toolHealRoom(CharacterAccess* thrower, CharacterAccess* target) {
    if (target == nullptr) return;
    const Vec3 centre = target->position();
    game->playSeAt(140, centre);
    const int32_t room = target->roomIndex();
    const int32_t heal = wordOf(*this, kCatTL, 24, 124);
    auto healOne = [&](CharacterAccess& c) {
        c.addHp(heal);
        effectAt(*this, 122, raised(c.position(), c.paramHeight()));
    };
    for (int32_t i = 0; i < game->liveCharacterCount(); ++i) {
        CharacterAccess* c = game->liveCharacter(i);
        if (areaEnemy(c, thrower) && inToolRange(*c, room, centre)) healOne(*c);
    }
    // The player is healed without a range test, wherever they stand. The loop cannot have healed
    // them already, unless the player were of kind 2.
    if (CharacterAccess* player = game->playerAccess()) healOne(*player);
}

}  // namespace zimbrel::game
