// A character's look: its model parts (one IGB scene each), the animation
// player of the main part, the evaluated pose with bone overrides, the light,
// tint and shadow state with which the model is drawn, and level of detail;
// loading a character's model from the game data, the per-tick pose and the
// bone cache.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "alchemy/actor_anim.h"
#include "alchemy/draw_overrides.h"
#include "alchemy/mat4.h"
#include "alchemy/vec3.h"
#include "game/chr/model_tint.h"

namespace zimbrel::alchemy {
class IgbFile;
class IgbScene;
class IgbTextureSet;
class SceneRenderer;
struct SceneSkeleton;
}  // namespace zimbrel::alchemy

namespace zimbrel::game {

// A part's own animation player (the head of body group 1).
struct PartActor {
    std::vector<alchemy::AnimClip> clips;
    alchemy::ActorAnim anim;
    std::vector<alchemy::Mat4> pose;
};

struct ChrModelPart {
    ChrModelPart();
    ~ChrModelPart();
    ChrModelPart(ChrModelPart&&) noexcept;
    ChrModelPart& operator=(ChrModelPart&&) noexcept;

    // Reads and builds the IGB file; false (logged) when it cannot be read.
    bool load(const std::filesystem::path& path, const std::string& boneName);

    std::unique_ptr<alchemy::IgbFile> file;
    std::unique_ptr<alchemy::IgbTextureSet> textures;
    std::unique_ptr<alchemy::IgbScene> scene;
    std::string name;         // bone of the main skeleton that carries the part; empty none
    int32_t attachBone = -1;  // bone index that carries the part; -1 none
    alchemy::Mat4 local;
    uint8_t visible = 1;
    uint8_t useDrawA = 0;  // draw with drawA
    alchemy::DrawOverrides drawA;
    std::array<uint8_t, 2> drawFlags{0, 0};  // drawB configured, drawB drawn now: both for a second draw
    alchemy::DrawOverrides drawB;
    std::shared_ptr<PartActor> actor;
    std::unique_ptr<alchemy::IgbScene> lodScene;  // the file's "lod" skin
};

struct BoneOverride {
    int32_t bone = 0;
    alchemy::Mat4 matrix;
};

class ChrModel {
public:
    static constexpr uint32_t kFlagAnimated = 1u << 31;
    static constexpr uint32_t kFlagCastsShadow = 1u << 29;
    static constexpr uint32_t kFlagShadowLocked = 1u << 28;

    ChrModel();
    ~ChrModel();
    ChrModel(const ChrModel&) = delete;
    ChrModel& operator=(const ChrModel&) = delete;

    // The skeleton of the first part's scene, or null.
    const alchemy::SceneSkeleton* mainSkeleton() const;
    // Turns each overridden bone and its sub-tree in the bone's own frame.
    void applyBoneOverrides(std::vector<alchemy::Mat4>& pose) const;
    // The main skeleton's bone of that name (ASCII case folded), -1 (logged
    // when the skeleton lacks it) otherwise.
    int32_t findJoint(const char* name);
    int32_t findJointLogged(const char* name, const char* logPrefix);
    // Appends {bone, identity}; the new entry's index.
    int32_t addBoneOverride(int32_t bone);
    // The animation's frame at 30 frames per second.
    int64_t animFrame() const;

    // Lights: the renderer's light list for this model (scene light sets and
    // the room light); SceneRenderer::clearLights drops it after the parts.
    void bindLights(alchemy::SceneRenderer& renderer);
    // Draws one part with the tint and the part's own overrides (pass as for
    // SceneRenderer::drawFiltered).
    void drawPart(ChrModelPart& part, const alchemy::Mat4& world, alchemy::SceneRenderer& renderer, int pass);

    // Tints; a tinted model casts no shadow until the tint is reset.
    int32_t startTint(uint32_t mode, int32_t frames, const ChrTint::Colour* startColour,
                      const ChrTint::Colour& target);
    void updateTint();
    void resetTint();

    // Shadow flags: a locked model stays without shadow through resets and plain enables.
    uint32_t disableShadow(bool lock);
    void enableShadow(bool unlock);
    bool castsShadow() const { return (flags & kFlagCastsShadow) != 0; }
    bool animated() const { return (flags & kFlagAnimated) != 0; }

    std::vector<ChrModelPart> parts;
    std::vector<alchemy::AnimClip> clips;
    alchemy::ActorAnim anim;
    uint32_t flags = 0;
    ChrTint tint;
    bool lit = false;
    bool roomLight = false;  // the model takes its room's light
    bool roomLightPresent = false;
    std::array<float, 4> roomLightColor{0.0f, 0.0f, 0.0f, 1.0f};
    alchemy::Vec3 roomLightDirection{0.0f, 1.0f, 0.0f};
    std::vector<alchemy::Mat4> pose;
    std::vector<BoneOverride> boneOverrides;
    ChrModelPart* extraPart = nullptr;  // drawn only for the player's shadow
    uint8_t lodRequest = 0;
    uint8_t lodPrevious = 0;  // first part's lower-detail scene in the shadow caster pass
    uint8_t lodShown = 0;     // ... and outside it
    uint8_t detail = 0;
};

struct Chr;

// Loads the main part once (from the tag's model path under the data root).
bool chrLoadModel(Chr& chr);
// The body, hair and head parts of body group 1.
void chrLoadPlayerParts(Chr& chr);
// The default per-group set-up: the character becomes active.
void chrFinishSetup(Chr& chr);
// Once per tick: the pose, bone overrides and skinning of every part.
void chrUpdatePose(Chr& chr);
// The bone matrices at the animation clock, evaluated at most once per clock value.
const std::vector<alchemy::Mat4>& chrBoneMatrices(Chr& chr);
// Level of detail of every live character from the view point.
void chrListUpdateLod(const alchemy::Vec3& viewPoint, bool reset);
// Plays a clip of the part that has its own animation (the head of body group 1).
bool chrPlayPartAnim(Chr& chr, const char* clipName, double start, double speed);

}  // namespace zimbrel::game
