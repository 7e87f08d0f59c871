/*
 * Carries out an area effect on the characters and items within its reach. init must come first:
 * it fills the TrapObject, settles the reach as a room or a radius, and shows effects and sounds.
 * apply then walks the live characters, passing those in reach to applyTo for reaction, damage and
 * status, and afterwards changes or scatters items in the world if the bits ask for it. Both walks
 * use the room and radius kept in the object. The context must have a game, which is used without
 * a test.
 */
#include "game/items/item_trap.h"

#include <array>
#include <cmath>

#include "game/items/character_access.h"
#include "game/items/game_access.h"
#include "game/items/items.h"
#include "game/shell/four_cc.h"

namespace zimbrel::game {

namespace {

using alchemy::Vec3;

struct TrapPlacement {
    int32_t effect;
    int32_t sound;
};

// Per kind (burst, wide burst, room) and element bit 0..2; effect -1: none.
constexpr std::array<std::array<TrapPlacement, 3>, 3> kPlacement{{
    {{{110, 184}, {125, 190}, {128, 187}}},
    {{{111, 185}, {126, 191}, {129, 188}}},
    {{{-1, 186}, {-1, 192}, {-1, 189}}},
}};

// Status bit -> effect shown by a wide burst.
constexpr std::array<std::array<int32_t, 2>, 7> kStatusEffects{{
    {0x1, 113},
    {0x2, 207},
    {0x4, 114},
    {0x8, 115},
    {0x40, 116},
    {0x10, 117},
    {0x20, 118},
}};

// The first letter of a code sits in its lowest byte and the second in the next.
bool isPrefix(uint32_t code, char a, char b) {
    return static_cast<char>(code & 0xff) == a && static_cast<char>((code >> 8) & 0xff) == b;
}

// Kind is the row of kPlacement, so it must be 0..2. Several element bits add up: elementBits 5
// for a burst shows effects 110 and 128 with sounds 184 and 187.
void showPlacement(const TrapObject& trap, int32_t kind, GameAccess& game) {
    for (size_t bit = 0; bit < 3; ++bit) {
        if ((trap.elementBits & (1u << bit)) == 0) continue;
        const TrapPlacement& p = kPlacement[static_cast<size_t>(kind)][bit];
        // The sound below plays even where there is no effect.
        if (p.effect >= 0) game.spawnEffect(p.effect, trap.position, nullptr, 100.0f, 0.0f);
        game.playSeAt(p.sound, trap.position);
    }
}

// Only kinds 0 and 2 are asked whether they are alive; the others count as alive.
bool countsAlive(CharacterAccess& c) {
    const int32_t kind = c.kind();
    return (kind != 0 && kind != 2) || c.isAlive();
}

}  // namespace

void TrapObject::init(TrapObject& trap, const Vec3& position, int32_t kind, uint32_t elementBits, uint32_t trapStatus,
                      uint32_t reactionBits, int32_t strength, CharacterAccess* source, uint32_t sourceCode,
                      ItemContext& ctx) {
    GameAccess& game = *ctx.game;
    trap.position = position;
    trap.elementBits = elementBits;
    trap.trapStatus = trapStatus;
    trap.reactionBits = reactionBits;
    trap.strength = strength;
    trap.source = source;
    trap.sourceCode = sourceCode;
    trap.includeSource = 0;
    // The room of the source wins over the room at the position.
    trap.room = source != nullptr ? source->roomIndex() : game.roomAt(position);
    // A negative radius means that reach goes by room; the bursts replace it with a distance.
    trap.radius = -1.0f;
    switch (static_cast<TrapKind>(kind)) {
        // Room -1 together with the negative radius reaches everything on the floor.
        case TrapKind::Floor: trap.room = -1; break;
        case TrapKind::Room:
            // With no room to fill, the effect falls back to a distance of 600.
            if (trap.room < 0) trap.radius = 600.0f;
            showPlacement(trap, kind, game);
            // Added after showPlacement, so this bit has no part in choosing effects.
            trap.elementBits |= kElementRoom;
            break;
        case TrapKind::WideBurst:
            trap.radius = 600.0f;
            showPlacement(trap, kind, game);
            // When all statuses are set, one joint effect stands in for the separate ones.
            if (trap.trapStatus == kStatusAll) {
                game.spawnEffect(139, position, nullptr, 100.0f, 0.0f);
            } else {
                for (const auto& [bit, effect] : kStatusEffects)
                    if (trap.trapStatus & static_cast<uint32_t>(bit))
                        game.spawnEffect(effect, position, nullptr, 100.0f, 0.0f);
            }
            if (trap.reactionBits & kReactionAlways) game.spawnEffect(120, position, nullptr, 100.0f, 0.0f);
            break;
        case TrapKind::Burst:
            trap.radius = 200.0f;
            showPlacement(trap, kind, game);
            break;
        default: break;
    }
}

// The body value is taken off the distance, so touching the edge is enough: at distance 230 with a
// body value of 40, a burst of 200 reaches, since 190 is within it.
bool trapReachesCharacter(const TrapObject& trap, CharacterAccess& chr, ItemContext&) {
    if (trap.radius < 0.0f) return trap.room < 0 || chr.roomIndex() == trap.room;
    return alchemy::vec3Length(chr.position() - trap.position) - chr.bodyValueA() <= trap.radius;
}

// A point has no such allowance: at distance 230 a burst of 200 misses.
bool trapReachesPoint(const TrapObject& trap, const Vec3& p, ItemContext& ctx) {
    if (trap.radius < 0.0f) return trap.room < 0 || ctx.game->roomAt(p) == trap.room;
    return alchemy::vec3Length(p - trap.position) <= trap.radius;
}

void TrapObject::apply(TrapObject& trap, ItemContext& ctx) {
    GameAccess& game = *ctx.game;
    // A source of kind 0 or 2 that has died since init is dropped, so the damage below is no
    // longer credited to it.
    if (trap.source != nullptr) {
        const int32_t kind = trap.source->kind();
        if ((kind == 0 || kind == 2) && !trap.source->isAlive()) trap.source = nullptr;
    }
    // Damage can kill and remove characters: walk by index, asking again each time.
    for (int32_t i = 0; i < game.liveCharacterCount(); ++i) {
        CharacterAccess* c = game.liveCharacter(i);
        if (c == nullptr) continue;
        // The source is spared unless includeSource is set after init, which clears it.
        if (c == trap.source && trap.includeSource == 0) continue;
        if (c->kind() == 1 || !c->isActive() || c->isGone() || !countsAlive(*c)) continue;
        if (trapReachesCharacter(trap, *c, ctx)) applyTo(trap, *c, ctx);
    }
    const bool transmute = (trap.elementBits & kElementTransmutesFood) != 0;
    const bool scatter = (trap.trapStatus & kStatusScatterItems) != 0;
    if (!transmute && !scatter) return;
    // Transmuting can replace registry entries: by index, re-reading the entry.
    for (int32_t i = 0; i < game.itemCount(); ++i) {
        ItemInstance* item = game.itemAt(i);
        if (item == nullptr || !item->presentInWorld() || !trapReachesPoint(trap, item->position, ctx)) continue;
        if (transmute) {
            const uint32_t ht02 = fourCc("HT02");
            const uint32_t mt03 = fourCc("MT03");
            // An item that already has the target code is left alone; transmuting it again would
            // reroll its values.
            if (item->category == kCatHT && item->code != ht02) item->transmute(ctx, ht02);
            if (item->category == kCatMT && item->code != mt03) item->transmute(ctx, mt03);
        }
        if (scatter) {
            Vec3 spot;
            // If no spot is found, the item stays where it is. Scattering follows transmuting, so
            // it moves the changed item.
            if (game.randomRoomSpot(trap.room, spot)) item->position = spot;
        }
    }
}

// The hit reaction comes in any case. With strength 0 no damage is worked out, but a status can
// still be applied at the end.
void TrapObject::applyTo(TrapObject& trap, CharacterAccess& chr, ItemContext& ctx) {
    GameAccess& game = *ctx.game;
    chr.hitReaction(trap.elementBits);
    if (trap.strength == 0) {
        if (trap.reactionBits & kReactionAlways) chr.reactAtPoint(trap.reactionBits, trap.position, 0);
    } else {
        const bool trapCode = isPrefix(trap.sourceCode, 'T', 'P');
        // For TP codes the damage is worked out without a source, although takeDamage is still
        // told of it.
        const int32_t damage = chr.damageFrom(trapCode ? nullptr : trap.source, trap.strength, trap.elementBits);
        // A true result is handled as a death: counters or flags are updated, the character is
        // killed, and the return skips the reaction and the status.
        if (chr.takeDamage(trap.source, damage, trap.reactionBits)) {
            if (trap.source != nullptr && trap.source->isPlayer()) {
                if (ctx.bag != nullptr) ctx.bag->tickCounters();
                game.addCounter(4, 1);
                game.addCounter(22, 1);
                if (isPrefix(trap.sourceCode, 'T', 'L')) game.addCounter(9, 1);
                if (trap.sourceCode == fourCc("ST17")) game.addCounter(15, 1);
            } else if (chr.isPlayer() && trapCode) {
                game.setFlag(799);
                game.setBank2Flag(1099);
            }
            chr.kill();
            return;
        }
        chr.reactAtPoint(trap.reactionBits, trap.position, 0);
    }
    if (trap.trapStatus != 0) chr.applyStatus(trap.trapStatus);
}

}  // namespace zimbrel::game
