#include "game/events/event_motion.h"

#include "game/events/event_bindings.h"
#include "game/events/event_camera.h"
#include "game/events/event_mode.h"
#include "game/events/scene_lights.h"
#include "game/items/item_entity.h"
#include "game/objects/obj_event_items.h"
#include "game/ui2d/sprite_list.h"

namespace zimbrel::game {

namespace {

using alchemy::Vec3;

constexpr float kRadiansPerDegree = 3.1415927f / 180.0f;
constexpr int32_t kLetterboxFrames = 30;
constexpr float kTopStep = 1.6f;
constexpr float kBottomStep = 2.1333334f;

Vec3 normalizedMotion(Vec3 v) {
    vec3Normalize(v);
    return v;
}

void turnMover(EventMover& m, Chr& c) {
    OrientFrame& f = c.frame;
    if (m.pitchFrames > 0) {
        f.forward = normalizedMotion(eventRotate(f.forward, f.right, m.pitchStep * kRadiansPerDegree));
        f.up = normalizedMotion(vec3Cross(f.forward, f.right));
        f.forward = normalizedMotion(vec3Cross(f.right, f.up));
    }
    if (m.yawFrames > 0) f.turn(m.yawStep * kRadiansPerDegree);
    if (m.rollFrames > 0) {
        f.up = normalizedMotion(eventRotate(f.up, f.forward, m.rollStep * kRadiansPerDegree));
        f.right = normalizedMotion(vec3Cross(f.up, f.forward));
        f.up = normalizedMotion(vec3Cross(f.forward, f.right));
    }
    if ((m.pitchFrames > 0 || m.yawFrames > 0 || m.rollFrames > 0)) eventCopyCarriedItem(c);
}

void moveMover(EventMover& m, Chr& c) {
    if (m.moveFrames < 1) {
        if (m.holdFrames > 0) eventHoldPosition(c, m.heldPosition);
        return;
    }
    if (m.holdFrames < 1) {
        c.frame.position.x += m.velocity.x;
        c.frame.position.z += m.velocity.z;
        // Characters of kinds 0 to 2 keep their height; objects rise and fall.
        if (c.kind == Chr::Item || c.kind == Chr::WorldObject) c.frame.position.y += m.velocity.y;
        eventCopyCarriedItem(c);
    } else {
        m.heldPosition += m.velocity;
        eventHoldPosition(c, m.heldPosition);
    }
    m.velocity += m.acceleration;
}

}  // namespace

bool eventCarriesItem(const Chr& chr) { return chr.kind == Chr::Item && chr.itemLink != nullptr; }

void eventCopyCarriedItem(Chr& chr) {
    if (eventCarriesItem(chr)) itemEntityCopyTransform(chr);
}

void eventStepMovers(EventState& s) {
    for (EventMover& m : s.movers) {
        if (m.character.id() == 0) continue;
        Chr* c = m.character.get();
        // A character destroyed during the event ends its mover.
        if (!c) {
            m = EventMover{};
            continue;
        }
        turnMover(m, *c);
        moveMover(m, *c);
        m.moveFrames -= 1;
        m.pitchFrames -= 1;
        m.yawFrames -= 1;
        m.rollFrames -= 1;
        m.holdFrames -= 1;
        if (m.moveFrames < 1 && m.pitchFrames < 1 && m.yawFrames < 1 && m.rollFrames < 1 && m.holdFrames < 1)
            m = EventMover{};
    }
}

void eventHoldPosition(Chr& c, const Vec3& p) {
    if (c.kind > Chr::Item) return;
    if (c.kind <= Chr::Enemy && !c.active()) return;
    if (!c.model.animated()) return;
    c.model.updateTint();
    c.overrideActive = 1;
    c.overridePosition = p;
    if (eventCarriesItem(c)) eventItemHold(c, p);
}

void eventStepEffectSlots(EventState& s) {
    const EventBindings& b = eventBindings();
    for (EventEffectSlot& e : s.effects) {
        if (e.handle == 0 || e.frames <= 0) continue;
        e.position += e.velocity;
        if (b.setEffectPosition) {
            const std::array<float, 3> p{e.position.x, e.position.y, e.position.z};
            b.setEffectPosition(e.handle, p.data());
        }
        e.velocity += e.acceleration;
        e.frames -= 1;
    }
}

void eventStepLight(EventState& s) {
    if (s.lightStepFrames <= 0) return;
    s.lightStepFrames -= 1;
    if (s.lightSet < 0 || s.lightSet > 4) return;
    std::array<float, 3>& p = sceneLights().sets[static_cast<size_t>(s.lightSet)].position;
    p[0] += s.lightStep.x;
    p[1] += s.lightStep.y;
    p[2] += s.lightStep.z;
}

void eventOverlayIn(EventState& s, int32_t frames, uint32_t colour) {
    s.overlaySteps = frames;
    if (s.overlay) return;
    s.overlay =
        SpriteList::instance().alloc(-5.0f, -5.0f, 2.0f, 522.0f, 458.0f, 0, 0, 0, 0, SpriteList::kUntextured, 0);
    if (s.overlay) s.overlay->colour = colour;
}

void eventFadeOverlay(EventState& s) {
    if (!s.overlay || s.overlaySteps == 0) return;
    const int32_t d = 128 / s.overlaySteps;
    const int32_t a = static_cast<int32_t>(s.overlay->colour >> 24);
    if (a + d < 0) {
        SpriteList::instance().free(s.overlay);
        s.overlay = nullptr;
    } else if (a + d <= 128) {
        s.overlay->colour = (s.overlay->colour & 0x00FFFFFFu) | static_cast<uint32_t>(a + d) << 24;
    }
}

void eventOpenLetterbox(EventState& s) {
    if (s.letterboxTop || s.letterboxBottom || s.letterboxState != 0 || s.letterboxCounter != -1) return;
    SpriteList& sprites = SpriteList::instance();
    s.letterboxTop = sprites.alloc(-5.0f, -53.0f, 3.0f, 522.0f, 58.0f, 0, 0, 0, 0, SpriteList::kUntextured, 0);
    s.letterboxBottom = sprites.alloc(-5.0f, 443.0f, 3.0f, 522.0f, 74.0f, 0, 0, 0, 0, SpriteList::kUntextured, 0);
    if (s.letterboxTop) s.letterboxTop->colour = 0xFF000000u;
    if (s.letterboxBottom) s.letterboxBottom->colour = 0xFF000000u;
    s.letterboxCounter = kLetterboxFrames;
    s.letterboxState = 1;
}

void eventCloseLetterbox(EventState& s) {
    if (!s.letterboxTop || !s.letterboxBottom || s.letterboxState != 2 || s.letterboxCounter != -1) return;
    s.letterboxCounter = kLetterboxFrames;
    s.letterboxState = 3;
}

void eventAnimateLetterbox(EventState& s) {
    if (!s.letterboxTop || !s.letterboxBottom || s.letterboxCounter < 0) return;
    if (s.letterboxState == 1) {
        s.letterboxTop->cy += kTopStep;
        s.letterboxBottom->cy -= kBottomStep;
        s.letterboxCounter -= 1;
        if (s.letterboxCounter < 0) s.letterboxState = 2;
    } else if (s.letterboxState == 3) {
        s.letterboxTop->cy -= kTopStep;
        s.letterboxBottom->cy += kBottomStep;
        s.letterboxCounter -= 1;
        if (s.letterboxCounter < 0) {
            SpriteList::instance().free(s.letterboxTop);
            SpriteList::instance().free(s.letterboxBottom);
            s.letterboxTop = nullptr;
            s.letterboxBottom = nullptr;
            s.letterboxState = 0;
        }
    }
}

}  // namespace zimbrel::game
