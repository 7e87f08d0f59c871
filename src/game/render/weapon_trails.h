// Weapon ribbon trails: ACT commands start a trail in one of two slots of a
// character and stop it; every logic tick each live trail samples hilt and tip
// from a bone, keeps the last eight pairs, smooths them with a cubic B-spline
// and turns them into a strip that fades along its length; the frame draws all
// strips additively with a smoke texture, coloured by the blade's element bits.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "alchemy/mat4.h"
#include "alchemy/vec3.h"

namespace zimbrel::game {

struct Chr;

struct Trail {
    static constexpr int kRing = 8;
    static constexpr int kSmoothed = 48;
    static constexpr uint32_t kFading = 1u << 0;
    static constexpr uint32_t kNewPair = 1u << 1;
    static constexpr uint32_t kDead = 1u << 31;

    float life = 1.0f;
    float fadeRate = 0.0f;
    float textureScroll = 0.0f;  // 0 to 2, added to v
    std::array<alchemy::Vec3, kRing> tips{};   // entry 0 the newest
    std::array<alchemy::Vec3, kRing> hilts{};
    std::array<alchemy::Vec3, kSmoothed> smoothedTips{};
    std::array<alchemy::Vec3, kSmoothed> smoothedHilts{};
    uint32_t flags = 0;
    uint32_t count = 0;  // pairs in the rings
    std::array<float, 4> colourA{0.5f, 0.5f, 0.5f, 1.0f};  // the tip edge
    std::array<float, 4> colourB{0.0f, 0.0f, 0.0f, 0.0f};  // the hilt edge
    int32_t slot = 0;
    int32_t bone = -1;
    int32_t axis = 0;  // 0 the bone's x axis, 1 its y axis, else its z axis
    int32_t base = 0;
    int32_t length = 0;
    Chr* owner = nullptr;
    int32_t ownerId = 0;
};

// One vertex of a drawn ribbon.
struct TrailVertex {
    float x, y, z;
    float u, v;
    float r, g, b, a;
};
static_assert(sizeof(TrailVertex) == 36);

inline constexpr int kMaxTrails = 16;

// A character's two trail slots, reset when the character now carries another id.
struct TrailSlots {
    int32_t ownerId = 0;
    std::array<Trail*, 2> trails{nullptr, nullptr};
};

// What the trails carry from tick to tick; owns the live trails.
struct WeaponTrailState {
    WeaponTrailState() = default;
    WeaponTrailState(const WeaponTrailState&) = delete;
    WeaponTrailState& operator=(const WeaponTrailState&) = delete;
    ~WeaponTrailState();

    std::vector<Trail*> live;
    std::unordered_map<const Chr*, TrailSlots> slots;
    std::vector<std::vector<TrailVertex>> batches;
};

void trailStart(Chr* chr, int32_t slot, int32_t bone, int32_t axis, int32_t base, int32_t length);
void trailStop(Chr* chr, int32_t slot, int32_t frames);
// Both slots of the character fade out (its props and trails are dropped).
void trailReleaseChr(Chr* chr);
// Once per logic tick, after the characters' animations.
void trailTick();
// Once per frame, after the 3D effects.
void trailRender(const alchemy::Mat4& view, const alchemy::Mat4& projection);
// When the game scene is left.
void trailClearAll();
int trailCount();
std::string trailDescribe();

// The live trails in creation order, and the ribbons of the last tick.
const std::vector<Trail*>& trailList();
const std::vector<std::vector<TrailVertex>>& trailBatches();
// Cubic B-spline through n control points, at most 48 outputs; returns the count.
int trailSpline(const alchemy::Vec3* points, int n, alchemy::Vec3* out);
// Frees the renderer's GL objects so that the next frame builds them again
// (before the window's context goes away).
void trailRendererRelease();

WeaponTrailState& weaponTrailState();

}  // namespace zimbrel::game
