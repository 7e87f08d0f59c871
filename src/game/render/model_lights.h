// Model lights: each character's room light (the nearest light of its room,
// fading out over the last quarter of the light's radius), the light list built
// for every drawn model from the scene light sets and that room light, and the
// light that follows the view.
#pragma once

#include "alchemy/light_list.h"
#include "alchemy/vec3.h"

namespace zimbrel::game {

// Once per tick, from the world task.
void chrUpdateRoomLights();

// A direction for the current scene light set while the game view's light
// follows the camera; null stops the follow.
void sceneLightFollow(const alchemy::Vec3* direction);

// The direction the directional light follows while a follow is on.
struct ModelLightFollow {
    bool active = false;
    alchemy::Vec3 direction;
};

// The one list handed to the renderer for the model being drawn.
alchemy::LightList& modelLightList();

ModelLightFollow& modelLightFollow();

}  // namespace zimbrel::game
