// The full-screen passes that the frame renderer runs after the scene: depth
// of field with the copy of the frame for the effects renderer, bloom, and the
// scrolling overlay. Each draws into the framebuffer that was active when it
// began and leaves it active; each skips itself while its effect is off, its
// pass letter is missing, the console-blend program is missing or its texture
// is not loaded.
#pragma once

#include <cstdint>

#include "alchemy/mat4.h"
#include "game/render/post/post_target.h"

namespace zimbrel::game::post {

// postDepthOfField, then postExiScreen, for the same frame.
void postDofAndExiScreen(PostTargets& targets, int32_t width, int32_t height, const alchemy::Mat4& projection,
                         float fieldOfView);
// Letter 'e'. The projection is the frame's; the field of view the camera's in
// degrees, defined for a 4:3 frame.
void postDepthOfField(PostTargets& targets, int32_t width, int32_t height, const alchemy::Mat4& projection,
                      float fieldOfView);
// The frame's 4:3 centre into the 512 x 512 exi screen target, handed to the effects renderer.
void postExiScreen(PostTargets& targets, int32_t width, int32_t height);
// Letter 'i'.
void postBloom(PostTargets& targets, int32_t width, int32_t height);
// Letter 'k'.
void postOverlay(PostTargets& targets, int32_t width, int32_t height);

}  // namespace zimbrel::game::post
