/*
 * Three separate ramps, for bloom, depth of field and the overlay, each keep a current value, a
 * target, a step and a count of ticks left. The To calls set up a ramp and raise its active flag,
 * and tick then moves the active ramps by one step and copies their values into published. Bit 0
 * of master gates all of this: init sets it, reset clears it, and while it is clear the ramps
 * stand still.
 */
#include "game/render/post/screen_fx.h"

namespace zimbrel::game::post {

namespace {

// One ramp step: the last tick lands exactly on the target.
void stepValue(float& value, float target, float step, bool last) {
    // Assigning the target drops the rounding error that the repeated additions have built up.
    if (last) value = target;
    else value += step;
}

// Sets up a ramp of `ticks` toward target; fewer than two ticks jump at once.
void startValue(float& value, float& target, float& step, float newTarget, int32_t ticks) {
    target = newTarget;
    if (ticks >= 2) {
        // The ramp starts from the current value, so a new target in mid-ramp causes no jump. From
        // 0.6 to 1.0 in 4 ticks the step is 0.1.
        step = (newTarget - value) / static_cast<float>(ticks);
    } else {
        value = newTarget;
        step = 0.0f;
    }
}

}  // namespace

void ScreenFxState::init() {
    master = 1;
    bloom.flags = 0;
    bloom.ticksLeft = 0;
    bloom.strength = bloom.strengthTarget = 0.6f;
    bloom.gain = bloom.gainTarget = 0.6f;
    dof.flags = 0;
    dof.ticksLeft = 0;
    dof.distance = dof.distanceTarget = 850.0f;
    overlay.flags = 0;
    overlay.ticksLeft = 0;
    overlay.level = overlay.levelTarget = 0.0f;
    published = Published{};
}

// Values and targets keep what they had; a ramp started later without init begins from them.
void ScreenFxState::reset() {
    bloom.flags = 0;
    bloom.ticksLeft = 0;
    dof.flags = 0;
    dof.ticksLeft = 0;
    overlay.flags = 0;
    overlay.ticksLeft = 0;
    published = Published{};
    master = 0;
}

void ScreenFxState::bloomTo(float gain, float strength, int32_t ticks) {
    startValue(bloom.gain, bloom.gainTarget, bloom.gainStep, gain, ticks);
    startValue(bloom.strength, bloom.strengthTarget, bloom.strengthStep, strength, ticks);
    bloom.ticksLeft = ticks >= 2 ? ticks : 0;
    bloom.flags |= kActive;
}

void ScreenFxState::bloomOff() {
    bloom.flags &= ~kActive;
    bloom.ticksLeft = 0;
}

void ScreenFxState::dofTo(float distance, int32_t ticks) {
    startValue(dof.distance, dof.distanceTarget, dof.distanceStep, distance, ticks);
    dof.ticksLeft = ticks >= 2 ? ticks : 0;
    dof.flags |= kActive;
}

void ScreenFxState::dofOff() {
    dof.flags &= ~kActive;
    dof.ticksLeft = 0;
}

void ScreenFxState::overlayTo(float level, int32_t ticks) {
    // The scroll restarts only if the overlay was off, so changing the level of a showing overlay
    // does not make it jump.
    if ((overlay.flags & kActive) == 0) {
        overlay.scrollX = 0.0f;
        overlay.scrollY = 0.0f;
    }
    startValue(overlay.level, overlay.levelTarget, overlay.levelStep, level, ticks);
    overlay.ticksLeft = ticks >= 2 ? ticks : 0;
    overlay.flags |= kActive;
}

void ScreenFxState::overlayOff() {
    overlay.flags &= ~kActive;
    overlay.ticksLeft = 0;
}

void ScreenFxState::tick() {
    // Blanked before the master test, so a closed gate publishes everything as off.
    published = Published{};
    if ((master & 1) == 0) return;

    if (dof.flags & kActive) {
        // With no ticks left the value is held, and it is still published on every tick.
        if (dof.ticksLeft > 0) {
            --dof.ticksLeft;
            stepValue(dof.distance, dof.distanceTarget, dof.distanceStep, dof.ticksLeft == 0);
        }
        published.dofOn = true;
        published.dofDistance = dof.distance;
    }

    if (bloom.flags & kActive) {
        if (bloom.ticksLeft > 0) {
            --bloom.ticksLeft;
            bool last = bloom.ticksLeft == 0;
            stepValue(bloom.strength, bloom.strengthTarget, bloom.strengthStep, last);
            stepValue(bloom.gain, bloom.gainTarget, bloom.gainStep, last);
        }
        published.bloomOn = true;
        published.bloomStrength = bloom.strength;
        published.bloomGain = bloom.gain;
    }

    if (overlay.flags & kActive) {
        if (overlay.ticksLeft > 0) {
            --overlay.ticksLeft;
            stepValue(overlay.level, overlay.levelTarget, overlay.levelStep, overlay.ticksLeft == 0);
        }
        published.overlayOn = true;
        published.overlayLevel = overlay.level;
        published.overlayScrollX = overlay.scrollX;
        published.overlayScrollY = overlay.scrollY;
        // The overlay texture repeats every 64 steps; exactly 64 is kept.
        overlay.scrollX += 17.0f;
        overlay.scrollY += 27.0f;
        // One subtraction is enough, as a step is below 64: 17, 34, 51, then 68 becomes 4.
        if (overlay.scrollX > 64.0f) overlay.scrollX -= 64.0f;
        if (overlay.scrollY > 64.0f) overlay.scrollY -= 64.0f;
    }
}

}  // namespace zimbrel::game::post
