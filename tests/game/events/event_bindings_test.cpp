// The binders of the event slots: the effects world bound anew on every call,
// the sound slots bound to a system and emptied again for none, and the event
// camera as the sound listener while an event runs.
#include <gtest/gtest.h>

#include "audio/sound_system.h"
#include "event_rig.h"
#include "game/effects/effects_world.h"
#include "game/events/event_bindings.h"

namespace zimbrel::game {
namespace {

using test_events::cue;
using test_events::cueScript;
using test_events::EventRig;

TEST(EventBindingsTest, SoundSlotsFollowTheBoundSystemAndNoneEmptiesThem) {
    EventRig rig;
    audio::SoundSystem system;
    eventBindSoundSystem(&system);
    const EventBindings& b = eventBindings();
    EXPECT_TRUE(b.positionalSound && b.findSeHandle && b.stopSe && b.seHandleHook && b.voiceHookA && b.voiceHookB &&
                b.voiceHold && b.playVoiceFull && b.stopVoice);
    EXPECT_EQ(eventBoundSoundSystem(), &system);
    EXPECT_EQ(eventVoicePlaying(), system.voiceState());
    eventBindSoundSystem(nullptr);
    EXPECT_FALSE(b.positionalSound || b.findSeHandle || b.stopSe || b.seHandleHook || b.voiceHookA || b.voiceHookB ||
                 b.voiceHold || b.playVoiceFull || b.stopVoice);
    EXPECT_EQ(eventVoicePlaying(), 0);
}

TEST(EventBindingsTest, EffectSlotsReachTheCurrentEffectsWorld) {
    EventRig rig;
    eventBindEffects();
    const EventBindings& b = eventBindings();
    ASSERT_TRUE(b.spawnEffect && b.effectAlive && b.killEffect && b.setEffectPosition && b.setEffectRotation &&
                b.addRotation && b.setEffectScale && b.loopOverride && b.setEffectSpeed && b.setEffectFlag &&
                b.effectsPaused && b.purgeStoppedEffects);
    const float p[3] = {1, 2, 3};
    EXPECT_EQ(b.spawnEffect(0.0f, 5, p, nullptr, nullptr), 0);  // no effect tables loaded
    EXPECT_FALSE(b.effectAlive(1));
    b.effectsPaused(true);
    EXPECT_NE(effectsWorld().flags & EffectsWorld::kPaused, 0u);
}

TEST(EventBindingsTest, TheListenerStandsAtTheEventCamera) {
    EventRig rig;
    test::EvtDesc desc = cueScript({{0, {cue(999)}}, {50, {cue(200)}}});
    desc.ops.insert(desc.ops.begin(), {{1, {0}, {}}, {5, {}, {}}, {7, {10, 20, 30}, {}}});
    rig.write(2, desc);
    eventStart(2);
    TaskList::instance().run();
    EXPECT_EQ(rig.state().listenerPosition, (std::array<float, 3>{10.0f, 20.0f, 30.0f}));
}

}  // namespace
}  // namespace zimbrel::game
