#include "game/combat/knockback.h"

#include "game/chr/chr.h"

namespace zimbrel::game {

void chrApplyKnockback(Chr& chr, uint32_t, const alchemy::Vec3&, int32_t value) {
    if (chr.reaction.positivePriorityRuns()) return;
    chr.body.knockVelocity = {value < 0 ? -1.0f : 1.0f, 0.0f, 0.0f};
    chr.reaction.request(ChrReaction::Flinch, 0, 0);
}

void chrStartDying(Chr& chr, bool fade) {
    const ChrReaction& r = chr.reaction;
    auto dying = [](int64_t s) { return s == ChrReaction::Dying || s == ChrReaction::DyingFade; };
    if (dying(r.current) || dying(r.requested)) return;
    chr.reaction.request(fade ? ChrReaction::DyingFade : ChrReaction::Dying, 0, 0);
}

void combatHitFeedback(Chr&, Chr*, int32_t) {}

}  // namespace zimbrel::game
