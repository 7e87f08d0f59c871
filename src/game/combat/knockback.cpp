/*
 * Turns the outcome of a hit into a velocity on the body and a requested reaction.
 * chrApplyKnockback first strips the moves a character is immune to, then picks away, pull or
 * flinch. chrStartDying writes its request directly under priority rules of its own.
 */
#include "game/combat/knockback.h"

#include "game/chr/chr.h"
#include "game/combat/combat_services.h"
#include "game/combat/status_rules.h"
#include "game/shell/four_cc.h"

namespace zimbrel::game {

namespace {

constexpr float kKnockAwaySpeed = 30.0f;

// The array parameter admits only three-letter literals; the fourth character of the tag is
// ignored.
bool tagBeginsWith(const Chr& chr, const char (&prefix)[4]) {
    return fourCcChar(chr.tag, 0) == prefix[0] && fourCcChar(chr.tag, 1) == prefix[1] &&
           fourCcChar(chr.tag, 2) == prefix[2];
}

// The player with "ST02", "E19" in AI mode 0 and "E12" are never pushed or pulled.
uint32_t knockBitsFor(const Chr& chr, uint32_t bits) {
    // Only the two moves are masked. An attack with 0x800 and 0x1000 keeps 0x1000 and so ends as a
    // backward flinch.
    constexpr uint32_t kMoves = kKnockAway | kKnockPull;
    if (chrIsPlayer(&chr) && chr.status.wornItem == fourCc("ST02")) return bits & ~kMoves;
    if (tagBeginsWith(chr, "E19") && ((chr.ai.flags >> 1) & 3) == 0) return bits & ~kMoves;
    if (tagBeginsWith(chr, "E12")) return bits & ~kMoves;
    return bits;
}

alchemy::Vec3 groundDirection(const alchemy::Vec3& from, const alchemy::Vec3& to) {
    alchemy::Vec3 d = to - from;
    d.y = 0.0f;
    alchemy::vec3Normalize(d);
    return d;
}

// A refusal here stops only the request; the callers write the knock velocity regardless.
void requestReaction(ChrReaction& r, int32_t state) {
    if (r.positivePriorityRuns()) return;
    r.request(state, 0, 0);
    r.end = 0;
}

}  // namespace

void chrApplyKnockback(Chr& chr, uint32_t bits, const alchemy::Vec3& point, bool reverse) {
    if (chr.status.hasStatus(kStatusIdBlock)) return;
    bits = knockBitsFor(chr, bits);
    const alchemy::Vec3& at = chr.frame.position;
    // Away wins when both move bits are set. A point at the origin and a character at (10, 5, 0)
    // give (30, 0, 0), or (-30, 0, 0) with reverse.
    if (bits & kKnockAway) {
        alchemy::Vec3 v = groundDirection(point, at) * kKnockAwaySpeed;
        chr.body.knockVelocity = reverse ? -v : v;
        requestReaction(chr.reaction, ChrReaction::KnockBack);
    } else if (bits & kKnockPull) {
        // Unit length, without the factor 30 of the push.
        chr.body.knockVelocity = groundDirection(at, point);
        requestReaction(chr.reaction, ChrReaction::Pull);
    } else {
        requestReaction(chr.reaction, ChrReaction::Flinch);
        chr.body.knockVelocity = {(bits & kKnockFlinchBack) ? -1.0f : 1.0f, 0.0f, 0.0f};
    }
}

void chrStartDying(Chr& chr, int32_t variant) {
    ChrReaction& r = chr.reaction;
    const bool dying = r.current == ChrReaction::Dying || r.current == ChrReaction::DyingFade;
    if (r.requested == 0 && dying) return;
    // Priority counts only while something runs or is requested, so a leftover value cannot block
    // dying.
    if ((r.current != 0 || r.requested != 0) && r.priority > 1) return;
    r.requested = variant == 1 ? ChrReaction::DyingFade : ChrReaction::Dying;
    r.end = 0;
    r.value = 0;
    r.priority = 1;
    r.requestedPriority = 1;
}

}  // namespace zimbrel::game
