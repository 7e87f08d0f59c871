// The character record and the list that owns every character: the player,
// non-player characters, enemies, items lying in the world and world objects.
// The list spawns by four-character tag within its limits, keeps the live list
// in update and draw order, and purges removed characters at the start of the
// next character pass.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "alchemy/mat4.h"
#include "alchemy/vec3.h"
#include "data/act.h"
#include "game/chr/act_runner.h"
#include "game/chr/ai_runner.h"
#include "game/chr/chr_model.h"
#include "game/chr/orient_frame.h"
#include "game/chr/status_block.h"
#include "game/floor/phys.h"

namespace zimbrel::data {
struct PrmCharTable;
}

namespace zimbrel::game {

struct Chr;
struct ItemInstance;
struct ObjData;  // a world object's record (game/objects)
struct PlayerControl;

// A reference to a character that another owner may free: it holds the id and
// finds the character again in the list's owners, so it never outlives a purge.
class ChrHandle {
public:
    ChrHandle() = default;
    explicit ChrHandle(const Chr* chr);
    // The character while it is still owned by the list, else null.
    Chr* get() const;
    int32_t id() const { return id_; }
    explicit operator bool() const { return get() != nullptr; }

private:
    int32_t id_ = 0;
};

// A character's reaction request and the reaction being run.
struct ChrReaction {
    // Reaction states.
    enum State : int32_t {
        None = 0,
        Loading = 1,
        Flinch = 2,
        KnockBack = 3,
        Pull = 4,
        Dying = 5,
        DyingFade = 6,
        ThrowFromHand = 7,
        PostEvent = 8,
        Approach = 9,
        ThrowForward = 10,
        PutDown = 11,
        HandOver = 12,
    };

    uint32_t state = 0;  // the reaction being run
    int32_t value = 0;
    int32_t priority = 0;
    int32_t requestedPriority = 0;
    uint32_t current = 0;  // the reaction last started
    int32_t requested = 0;
    uint8_t end = 0;  // ask to end the current reaction

    // Refused (false) when a reaction is current or requested, the running
    // priority is positive and the new one is lower.
    bool request(int32_t newState, int32_t newValue, int32_t newPriority);
    // A reaction with a positive priority is current or requested.
    bool positivePriorityRuns() const { return (current != 0 || requested != 0) && priority > 0; }
    // The reaction ends at the next transition.
    void finish();
};

// The character's collision entry (the body's CollShape): half extents -1 make a cylinder.
using ChrCollider = CollShape;

// State of the RotYPos, RotYAct and RotYEnd commands.
struct ChrTurnToward {
    uint8_t active = 0;
    ChrHandle target;
    alchemy::Vec3 point;
    float speed = 0.0f;
    float offset = 0.0f;  // degrees
};

struct Chr {
    // flags
    static constexpr uint32_t kFlagInWorld = 1u << 0;
    static constexpr uint32_t kFlagRemoved = 1u << 28;
    static constexpr uint32_t kFlagStopped = 1u << 29;  // the tick ends after the reaction step
    // state
    static constexpr uint32_t kStateActive = 1u << 0;
    static constexpr uint32_t kStateUpdated = 1u << 1;
    static constexpr uint32_t kStateOverrideKept = 1u << 2;
    static constexpr uint32_t kStateWasFar = 1u << 3;
    static constexpr uint32_t kStateWallContact = 1u << 16;
    static constexpr uint32_t kStateOnStatusSurface = 1u << 17;
    static constexpr uint32_t kStateHeldByEvent = 1u << 28;

    // Every kind a character can be; the pieces of the game use all six.
    enum Kind : uint32_t {
        Player = 0,
        Npc = 1,  // non-player character
        Enemy = 2,
        Item = 3,          // an item lying in the world (may carry its item)
        WorldObject = 4,   // a world object from a "J" or "O" tag
        PlacedObject = 5,  // a world object placed by another object or by an item
    };

    Chr();
    ~Chr();
    Chr(const Chr&) = delete;
    Chr& operator=(const Chr&) = delete;

    // Movement and per-tick upkeep; runs at most once per tick.
    void update();
    bool removed() const { return (flags & kFlagRemoved) != 0; }
    bool active() const { return (state & kStateActive) != 0; }

    uint32_t flags = 0;
    int32_t id = 0;
    uint32_t kind = Player;
    uint32_t tag = 0;  // four characters, first in the low byte
    std::array<float, 3> scale{1.0f, 1.0f, 1.0f};
    OrientFrame frame;
    uint32_t state = 0;
    uint32_t modelFlags = 0x40000010;
    uint8_t bodyGroup = 0;

    // Per-tag special parts.
    int32_t specialOverride = -1;
    int32_t specialPart = -1;
    int32_t specialIndex = 0;
    int32_t specialStep = 0;
    int32_t specialToggle = 0;
    float specialValue = 0.0f;
    float specialRate = 0.0f;
    float specialScale = 0.0f;

    // The second model of body group 13.
    std::unique_ptr<ChrModel> auxModel;
    std::array<float, 3> auxScale{1.0f, 1.0f, 1.0f};
    OrientFrame auxFrame;
    uint32_t auxModelFlags = 0x40000011;
    int32_t auxClip = -1;
    int32_t auxState = 0;
    float auxShrink = 0.0f;
    float auxRise = 0.0f;
    uint8_t auxTiny = 0;

    ChrModel model;
    // The body. Names the character rules also use for its fields: push or
    // external velocity = extraVelocity, reaction vector = knockVelocity,
    // gravity factor = gravityScale, acceleration = speedDecay, the owner data
    // = shape, the two contact lists and the floor codes = walls and floors
    // (the faces' attribute texts), falling = flags bit 0.
    Phys body;
    ChrCollider collider;
    StatusBlock status;
    ChrReaction reaction;

    // Working values of the reaction states.
    uint32_t previousReaction = 0;
    uint32_t step = 0;
    int32_t counter = 0;
    alchemy::Vec3 direction;
    float remainingPush = 0.0f;
    int32_t fadeDeath = 0;
    int32_t deathVariant = 0;
    uint8_t wait = 0;
    int32_t deathPhase = 0;
    uint8_t throwPending = 0;
    ItemInstance* heldItem = nullptr;  // kept apart from the saved status words
    uint32_t itemPickup = 0;           // the catch word: bit 0 set, no item may be handed to the character

    ActRunner runner;
    ChrTurnToward turnToward;
    AiSeqRunner ai;
    data::ActFile actions;
    uint8_t actLoaded = 0;

    // The room cell word under the character (0x1000 + room index in a room).
    uint32_t* cell = nullptr;
    int32_t cellColumn = 0;
    int32_t cellRow = 0;
    int32_t hitVolume = -1;
    uint8_t groupState = 0;
    uint8_t overrideActive = 0;
    alchemy::Vec3 overridePosition;
    std::vector<alchemy::Mat4> boneCache;
    int64_t boneCacheStamp = -1;
    alchemy::Vec3 previousPosition;
    std::shared_ptr<ObjData> object;  // world objects only
    std::shared_ptr<ChrModelPart> shadowPart;  // the player's coat shadow (the model's extra drawn part)
    ItemInstance* itemLink = nullptr;          // the item an item lying in the world carries
    ItemInstance* wornItem = nullptr;
    // The scripted routine of the post-event and approach reactions (a ChrRoutine) and its approach tick count.
    int32_t routine = 0;
    int32_t approachTicks = 0;
};

class CharacterList {
public:
    // Players, non-player characters and enemies at once; items and world
    // objects neither count nor are limited.
    static constexpr int kMaxCharacters = 0x20;
    // The live list always keeps room for this many appends, so that loops
    // holding pointers into it survive the spawns they cause.
    static constexpr size_t kLiveHeadroom = 64;
    static constexpr size_t kLiveGrowth = 1024;

    CharacterList() = default;
    ~CharacterList();
    CharacterList(const CharacterList&) = delete;
    CharacterList& operator=(const CharacterList&) = delete;

    // A character of the class the tag names, or null (list full, no class).
    // A caller whose rules do not say whether to activate (respawns, thrown or
    // dropped items) activates: a character never activated is destroyed by
    // the next purge that drops anything, under any pointer still held to it.
    Chr* spawn(uint32_t tag, bool activate);
    // Up to four characters of the text, upper-cased; a missing fourth is 'A'.
    Chr* spawnNamed(const char* text, bool activate);
    // Takes ownership; gives the next id when the character has none.
    Chr* adopt(std::unique_ptr<Chr> chr);
    // Appends to the live list (update and draw order).
    void activate(Chr* chr);
    // Drops removed characters from the live list and destroys them.
    void purge();
    // Removes every character but the player (the next floor).
    void clearKeepPlayer();
    // Removes every character, the player included (leaving the game).
    void clear();

    const data::PrmCharTable* prmChar = nullptr;
    std::filesystem::path dataRoot;
    std::vector<std::unique_ptr<Chr>> owners;
    std::vector<Chr*> live;
    Chr* player = nullptr;
    int32_t nextId = 1;
};

CharacterList& characterList();
void chrListPurge();

// The item hooks that the combat rules and the ACT commands call; the item rules fill them.
struct ChrItemHooks {
    // Operations on an item through the item rules.
    enum Operation : int32_t { Destroy = 41, Retire = 42, PlaceInWorld = 43, TakeOutOfWorld = 44 };

    std::function<int(const ItemInstance*)> category;
    std::function<void(ItemInstance*, const alchemy::Vec3&)> place;
    std::function<void(ItemInstance*, Operation)> access;
    // The item lies in the world (its lifecycle bit 0).
    std::function<bool(const ItemInstance*)> liesInWorld;
    std::function<void(ItemInstance*, const alchemy::Vec3& from, const alchemy::Vec3& velocity, Chr* thrower)>
        throwItem;
    // A negative angle: a random yaw.
    std::function<void(ItemInstance*, float angle)> launch;
    // Takes the frame's axes and position, resets a caught item's world routine
    // and makes its display copy valid, so that it is drawn there at once.
    std::function<void(ItemInstance*, const OrientFrame& at)> showAt;
    // Puts the item at the point with its display copy made equal to where it
    // now is (drawn there at once).
    std::function<void(ItemInstance*, const alchemy::Vec3&)> placeShown;
    // Restarts the world routine of an item at rest (or not yet started) so that it shows once placed.
    std::function<void(ItemInstance*)> wake;
    // The item's attack (0) or defence (1) modifier.
    std::function<int(const ItemInstance*, int which)> modifier;
    // Makes the item the item of another code, through the item rules.
    std::function<void(ItemInstance*, uint32_t code)> transmute;
    std::function<uint32_t(const ItemInstance*)> stateBits;
    std::function<void(ItemInstance*, uint32_t bits)> clearStateBits;
    // The storage's 50 slots: the item in a slot (null when empty), and taking it out.
    std::function<ItemInstance*(int)> storageItem;
    std::function<ItemInstance*(int)> storageTake;
    // The player's bag: count, item at an index, its category, whether it is
    // equipped, and equipping (false when refused).
    std::function<int()> bagCount;
    std::function<ItemInstance*(int)> bagItem;
    std::function<bool(int)> bagEquipped;
    std::function<bool(int)> bagEquip;
    // The throws of the character code: an item thrown from a character's hand,
    // the bag's pending throw item, and its release at the hand.
    std::function<void(ItemInstance*, const alchemy::Vec3& hand, const alchemy::Vec3& aim, Chr& thrower)> throwFromHand;
    std::function<ItemInstance*()> pendingThrow;
    std::function<void(Chr& thrower, const alchemy::Vec3& hand)> finishPendingThrow;
    // Where the bag's hand-over target stands; false when the bag has none.
    std::function<bool(alchemy::Vec3& at)> handOverTarget;
};

// A character's body entry: its character, Phys, position, axes, tag letter
// and cell; the providers set the three flags.
CollBody collBodyOf(Chr& chr);

ChrItemHooks& chrItemHooks();

// The player-control record of the game runtime, or null.
PlayerControl* playerControl();
void setPlayerControl(PlayerControl* control);
// The per-tick player control run by the player's tick instead of the AI step.
using PlayerControlHook = std::function<void(Chr&)>;
void setPlayerControlHook(PlayerControlHook hook);

// Rows 0 to 2 the right, up and forward axes times the scale, row 3 the
// position (the override position while the override is active).
alchemy::Mat4 chrWorldMatrix(const Chr& chr);
// The aux model's world matrix, for characters whose aux model is animated and
// has a first part with a scene.
bool chrAuxModelMatrix(const Chr& chr, alchemy::Mat4& out);
// The part animation player of a non-player character's attachment slot, or null.
alchemy::ActorAnim* npcPartActor(const Chr& chr, int32_t partIndex);
// Bodies of these tags do not fall.
bool chrHasFixedBody(uint32_t tag);

// The hook setPlayerControlHook installed.
const PlayerControlHook& playerControlHook();

}  // namespace zimbrel::game
