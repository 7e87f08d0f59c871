// Soft character shadows as the console drew them: once per frame the casters
// are drawn as white silhouettes, seen from straight above, into a 256 x 256
// map covering 512 x 512 units of floor ahead of the camera; after the scene,
// the floor's receiver triangles are drawn again textured with the map and
// subtracted from the frame, five times with small offsets for a soft edge.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "alchemy/mat4.h"

namespace zimbrel::alchemy {
class SceneRenderer;
}

namespace zimbrel::game {
class Dungeon;
}

namespace zimbrel::game::post {

class ShadowPass {
public:
    // Draws the frame's characters for one pass number (0 opaque, 1 blended).
    using DrawCallback = std::function<void(alchemy::SceneRenderer&, int)>;

    void enable() { enabled = true; }
    void disable() { enabled = false; }
    // Once per logic tick: clears ready and alternates the jitter.
    void tick();

    // Receivers from the floor's room and prop collision meshes (after a floor load).
    void buildReceiverMesh(const Dungeon& dungeon);
    void clearReceiverMesh() { receivers.clear(); }

    // Once per frame before the scene: the shadow map. The camera matrix is the
    // presented camera-to-world matrix; framebuffer and size are restored after.
    void renderCasters(alchemy::SceneRenderer& renderer, const alchemy::Mat4& cameraMatrix, float lightHeight,
                       const DrawCallback& draw, uint32_t framebuffer, int32_t width, int32_t height);
    // Once per frame after the scene, into the frame with its depth buffer.
    void renderReceivers(const alchemy::Mat4& view, const alchemy::Mat4& projection);

    bool enabled = true;
    int32_t tickCounter = 0;
    float jitter = 3.0f;  // offset of the four outer receiver draws, world units
    float centreX = 0.0f;
    float lightHeight = 0.0f;
    float centreZ = 0.0f;
    bool ready = false;  // a caster pass completed since the last tick
    std::vector<float> receivers;  // x, y, z per vertex, three vertices per triangle
};

ShadowPass& shadowPass();

}  // namespace zimbrel::game::post
