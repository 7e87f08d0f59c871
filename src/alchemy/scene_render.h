// The scene renderer: draws built IGB scenes with the one scene program, in
// two passes (opaque, then blended), with the frame's view, projection and fog,
// the lights of the model being drawn and the see-through parameters that the
// game's frame code sets around each group of draws.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>

#include "alchemy/draw_overrides.h"
#include "alchemy/light_list.h"
#include "alchemy/mat4.h"
#include "alchemy/scene_clock.h"
#include "alchemy/scene_shader.h"

namespace zimbrel::alchemy {

class IgbScene;
struct DrawState;
struct SceneMesh;

// How the renderer hands draws to GL.
enum class SceneSubmission : uint8_t {
    ByChange,   // uniforms and GL state set only where they change; a vertex array stays bound while meshes share it
    EveryDraw,  // everything set again for every mesh (only to measure against)
};

class SceneRenderer {
public:
    // See-through of walls between the camera and the player, written as one
    // block by the game's frame code.
    struct CutParams {
        bool on = false;
        bool silhouette = false;  // cut a silhouette through the player mask instead of fading objects
        float strength = 0.0f;    // for floor pieces
        float depth = 0.0f;       // eye distance below which a fragment lies in front of the player
        float floorY = 0.0f;      // world height at or below which nothing is cut
        float dotPx = 1.0f;       // pixels per dither cell
        std::array<float, 2> near{0.0f, 0.0f};     // near.x: fragments closer than this are dropped
        std::array<float, 2> chrNear{0.0f, 0.0f};  // eye-distance range of the character fade
        uint32_t maskTexture = 0;                  // the player mask (silhouette mode), 0 none
        std::array<float, 2> maskSize{1.0f, 1.0f};
    };

    // Occluder fade per floor mesh: key = mesh index | (sceneIndex << 32).
    using FadeMap = std::unordered_map<uint64_t, float>;

    SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Builds the program once; false (quietly) when it cannot, to be tried again.
    bool init();
    bool ready() const { return program_ != 0; }
    uint32_t program() const { return program_; }

    void setFog(bool on, const std::array<float, 4>& color, float nearDistance, float farDistance);
    void beginFrame(const Mat4& view, const Mat4& projection);
    // pass 0 draws meshes without blending, 1 those with blending, any other all.
    void drawFiltered(IgbScene& scene, const Mat4& world, int pass, const DrawOverrides* overrides = nullptr);
    void draw(IgbScene& scene, const Mat4& world, const DrawOverrides* overrides = nullptr);
    // Puts the drawing state back as raylib's 2D drawing expects it.
    void endFrame();

    // The lighting uniforms of one draw from the current light list and the state.
    void uploadLights(const DrawState& state);
    void clearLights() { lights = nullptr; }

    SceneSubmission submission = SceneSubmission::ByChange;
    std::array<float, 4> vertexColorScale{128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 1.0f};
    CutParams cut;
    bool seeThroughActive = true;
    bool maskPass = false;
    int32_t sceneIndex = -1;  // floor piece being drawn; -1 for characters and objects
    float chrCutStrength = 0.0f;
    const FadeMap* occluderFade = nullptr;
    const LightList* lights = nullptr;
    Mat4 view;
    Mat4 projection;
    bool fogOn = false;
    std::array<float, 4> fogColor{0.0f, 0.0f, 0.0f, 1.0f};
    float fogNear = 0.0f;
    float fogFar = 1.0f;

private:
    // The last value sent to each uniform of the program; words enough for the largest (vec3[8]).
    struct UniformValue {
        std::array<uint32_t, 24> words{};
        bool known = false;
    };
    // The GL state the draws of one drawFiltered call have set, as far as known.
    struct GlState {
        bool known = false;
        std::array<bool, 4> colorMask{};
        bool blendingOn = false;
        int32_t blendSource = 0;
        int32_t blendDestination = 0;
        bool depthWriteOn = false;
        bool cullingOn = false;
        int32_t cullMode = 0;
        bool operator==(const GlState&) const = default;
    };
    struct BoundState {
        GlState gl;
        uint32_t texture = 0;
        bool textureKnown = false;
        uint32_t vertexArray = 0;
        bool maskBound = false;
        bool colorDefaultKnown = false;
        std::array<float, 4> colorDefault{};
        bool normalDefaultSet = false;
        bool texCoordDefaultSet = false;
    };

    int location(SceneUniform u) const { return locations_[static_cast<size_t>(u)]; }
    // False when the uniform is gone or already holds the value.
    bool uniformChanges(SceneUniform u, const void* value, size_t bytes);
    void setUniform(SceneUniform u, const void* value, int type, int count);
    void setInt(SceneUniform u, int32_t value);
    void setFloat(SceneUniform u, float value);
    void setVec2(SceneUniform u, const std::array<float, 2>& value);
    void setVec4(SceneUniform u, const std::array<float, 4>& value);
    void setMatrix(SceneUniform u, const Mat4& m);
    void forgetUniforms();
    float occluderFadeOf(size_t meshIndex) const;
    void setMatrices(const IgbScene& scene, const SceneMesh& mesh, const DrawState& state, const Mat4& world);
    void setCutUniforms();
    void bindTexture(uint32_t id);
    void applyGlState(const DrawState& state);
    void setAttributeDefaults(const SceneMesh& mesh, const DrawState& state);
    void drawMesh(const SceneMesh& mesh, const DrawState& state);

    uint32_t program_ = 0;
    std::array<int, kSceneUniformCount> locations_;
    std::array<UniformValue, kSceneUniformCount> uniformValues_;
    BoundState bound_;
};

}  // namespace zimbrel::alchemy
