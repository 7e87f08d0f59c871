// Plays a character's ACT actions by name. Every tick the runner walks the
// playing action's whole top-level command list again; frame conditions on the
// animation, once blocks and pad windows decide which commands run. Commands it
// does not handle go to the ACT command executor through onCommand.
//
// What the runner needs from the rest of the game reaches it through
// ActRunnerHooks, one table of 19 slots in the session, all filled by the
// session's assembly. Their signatures, held here once (other callers of the
// table use these); the runner's effects go through the character runtime's
// spawnEffect (ChrRuntimeHooks):
//   0 playSe3D           int (float volume, int sound, Vec3 position)
//   1 startLoopSe        int (float volume, int sound, Vec3 position)
//   2 stopSound          void (int handle, int mode)
//   3 playVoice          void (int voice)
//   4 playBgm            void (int music)
//   5 jointEffectCommand void (ActRunner&, const ActCmnd&)
//   6 killJointEffects   void (ActRunner&)
//   7 startEvent         void (int event)
//   8 padPressed         uint32 ()
//   9 actionButton       uint32 (int action)
//  10 playerControl      PlayerControl* ()
//  11 addCounter         void (int counter, int amount)
//  12 trailStart         void (Chr*, int slot, int bone, int axis, int base, int length)
//  13 trailStop          void (Chr*, int slot, int frames)
//  14 trailRelease       void (Chr*)
// The ACT command executor's calls into the AI, the item rules and the objects:
//  15 spotNearTarget     bool (Chr&, Vec3& out)
//  16 bossLogLevel       int ()
//  17 unseenItemCode     uint32 ()
//  18 launchProjectile   void (Chr& projectile, Chr& shooter, Vec3 point, int joint)
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "alchemy/actor_anim.h"
#include "alchemy/vec3.h"
#include "data/act.h"
#include "game/chr/joint_effect_slot.h"

namespace zimbrel::game {

struct Chr;
struct Phys;
struct PlayerControl;
class ActRunner;

struct ActRunnerHooks {
    std::function<int(float, int, alchemy::Vec3)> playSe3D;
    std::function<int(float, int, alchemy::Vec3)> startLoopSe;
    std::function<void(int, int)> stopSound;
    std::function<void(int)> playVoice;
    std::function<void(int)> playBgm;
    std::function<void(ActRunner&, const data::ActCmnd&)> jointEffectCommand;
    std::function<void(ActRunner&)> killJointEffects;
    std::function<void(int)> startEvent;
    std::function<uint32_t()> padPressed;
    std::function<uint32_t(int)> actionButton;
    std::function<PlayerControl*()> playerControl;
    std::function<void(int, int)> addCounter;
    // The weapon trails of the extended commands Track, TrackEx and TrackEnd.
    std::function<void(Chr*, int32_t, int32_t, int32_t, int32_t, int32_t)> trailStart;
    std::function<void(Chr*, int32_t, int32_t)> trailStop;
    std::function<void(Chr*)> trailRelease;
    // A random spot near the AI target of a character its spawner made; false when there is none.
    std::function<bool(Chr&, alchemy::Vec3&)> spotNearTarget;
    // The boss tools' log level (0: off).
    std::function<int()> bossLogLevel;
    // An item code the player has not seen yet (0 when none).
    std::function<uint32_t()> unseenItemCode;
    std::function<void(Chr&, Chr&, const alchemy::Vec3&, int32_t)> launchProjectile;
};

ActRunnerHooks& actRunnerHooks();

class ActRunner {
public:
    // Command codes that the runner handles itself.
    enum Code : uint8_t {
        End = 0,
        Action = 1,
        Initial = 2,
        Frame = 3,
        FrameT = 4,
        AnmSet = 5,
        AnmChg = 6,
        AnmChgEx = 7,
        AnmSpeed = 8,
        Move = 14,
        Pad = 17,
        PadEnd = 18,
        Bgm = 19,
        Voice = 20,
        Se = 21,
        SeVol = 22,
        SeAtr = 23,
        SeAdx = 24,
        SeAdxEnd = 25,
        ExiA = 26,
        ExiEnd = 30,
        CollsRes = 42,
        Event = 50,
        FpsView = 64,
        NrmView = 65,
    };
    // State bits of flags.
    static constexpr uint32_t kInitialDone = 1u << 0;
    static constexpr uint32_t kActionSwitched = 1u << 8;
    static constexpr uint32_t kPadWindow0 = 1u << 12;
    static constexpr uint32_t kPadCaught0 = 1u << 13;
    static constexpr uint32_t kPadWindow1 = 1u << 14;
    static constexpr uint32_t kPadCaught1 = 1u << 15;
    static constexpr uint32_t kPadWindow2 = 1u << 16;
    static constexpr uint32_t kThrowDue = 1u << 20;  // a throw or drop at dropPoint is due
    static constexpr uint32_t kHitLanded = 1u << 26;
    static constexpr uint32_t kHeldItemShown = 1u << 28;
    // Frames run at 30 per second of animation time.
    static constexpr int64_t kFrameNs = 33'333'333;
    // Names match on this many characters.
    static constexpr size_t kNameLength = 8;

    ActRunner() = default;
    ActRunner(const ActRunner&) = delete;
    ActRunner& operator=(const ActRunner&) = delete;

    void bind(const data::ActActionList* actionList, alchemy::ActorAnim* animPlayer, Phys* collisionBody,
              const uint8_t* viewFlagByte, const uint32_t* statusFlagWord);
    bool play(std::string_view actionName);
    bool playUnlessCurrent(std::string_view actionName);
    void stop();
    // The playing action's name, or null when idle.
    const char* currentName() const { return current == nullptr ? nullptr : name.c_str(); }
    bool hasAction(std::string_view actionName) const;
    void tick();
    bool runCommand(const data::ActCmnd& command);
    void runCommands(const data::ActCmndList& list);
    void stopLoopSound(int32_t slot);

    std::function<void(ActRunner&, const data::ActCmnd&)> onCommand;
    std::function<void()> onAnimRestart;
    std::function<void()> onReset;
    std::function<void(alchemy::AttackRateInputs&)> attackRateInputs;
    Chr* owner = nullptr;
    std::array<JointEffectSlot, 8> jointEffects{};
    std::array<int32_t, 4> loopSounds{};
    alchemy::Vec3 dropPoint;
    int32_t executorMode = 0;
    const data::ActActionList* actions = nullptr;
    alchemy::ActorAnim* anim = nullptr;
    Phys* body = nullptr;
    const uint8_t* viewFlags = nullptr;
    const uint32_t* statusFlags = nullptr;
    const data::ActAction* current = nullptr;
    int32_t lastClipFrame = -1;
    int32_t lastTrackFrame = -1;
    int32_t clipAtRestart = -1;
    uint32_t flags = 0;
    std::string name;

private:
    const data::ActAction* find(std::string_view actionName) const;
    void reset();
    void animRestarted();
    void applyAttackSpeed();
    int32_t clipFrame() const;
    int32_t trackFrame() const;
    void floorStepSound(const data::ActCmnd& command);
    void padEnd(const data::ActCmnd& command);
    bool firstPerson() const { return viewFlags != nullptr && (*viewFlags & 0x20) != 0; }
    bool statusBlocked() const { return statusFlags != nullptr && (*statusFlags & 1u) != 0; }
    alchemy::Vec3 bodyPosition() const;
};

}  // namespace zimbrel::game
