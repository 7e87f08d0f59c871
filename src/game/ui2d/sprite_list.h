// Sprites of the 2D layer on the 512 x 448 virtual screen, owned by one list
// that keeps them in buckets: one for layered sprites, one for untextured
// layer-0 sprites and twenty for layer-0 sprites of one texture slot each.
// Every bucket runs newest first. Sprites live until their creator frees them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zimbrel::game {

// Wide-window treatments of a sprite, set by its creator.
enum SpriteFlags : int {
    spriteFlagTileLeft = 0x1,
    spriteFlagTileRight = 0x2,
    spriteFlagSplitLeft = 0x4,
    spriteFlagSplitRight = 0x8,
    spriteFlagStretchWide = 0x10,
    spriteFlagSlideWide = 0x20,
    spriteFlagEdgeFill = 0x40,
    spriteFlagTitleArt = 0x80,
    spriteFlagOptionsArt = 0x100,
};

struct SpriteNode {
    SpriteNode* next = nullptr;
    SpriteNode* prev = nullptr;
    int layer = 0;      // 0 ordinary (writes depth); others sorted: 2 additive, 3 darkening, else alpha
    int texture = 297;  // slot 0..296, 297 untextured
    float cx = 0;
    float cy = 0;
    float depth = 0;
    uint32_t colour = 0x7F7F7F;  // alpha 0 until the creator sets one
    float hw = 0;
    float hh = 0;
    float uL = 0;
    float vT = 0;
    float uR = 0;
    float vB = 0;
    int anchor = 0;  // 0 centre (scissored on wide windows), 1 left edge, 2 right edge
    int flags = 0;   // SpriteFlags
    // 1: a pad-button icon stays an icon even when a key label could replace it.
    int keepButtonIcon = 0;
};

// The per-frame copy of one sprite that the renderer draws from.
struct SpriteDrawRecord {
    int texture = 297;
    float cx = 0;
    float cy = 0;
    float depth = 0;
    float hw = 0;
    float hh = 0;
    float uL = 0;
    float vT = 0;
    float uR = 0;
    float vB = 0;
    uint32_t colour = 0;
    int layer = 0;
    int anchor = 0;
    int flags = 0;
    int keepButtonIcon = 0;
};

class SpriteList {
public:
    static constexpr int kUntextured = 297;
    static constexpr int kTexturedBuckets = 20;

    struct Bucket {
        SpriteNode* head = nullptr;
        int count = 0;
        int texture = -1;  // the slot it was last given
    };

    static SpriteList& instance();

    SpriteList() = default;
    SpriteList(const SpriteList&) = delete;
    SpriteList& operator=(const SpriteList&) = delete;
    ~SpriteList();

    // A sprite with top-left (x, y) and size w x h showing a texel rectangle of
    // the slot; null when the slot is neither 297 nor loaded, or no bucket is free.
    SpriteNode* alloc(float x, float y, float depth, float w, float h, float texX0, float texY0, float texX1,
                      float texY1, int texture, int layer);
    // A sprite with all geometry 0 for callers that fill the fields themselves.
    SpriteNode* allocBlank(int texture, int layer);
    // Unlinks and deletes; null is ignored.
    void free(SpriteNode* node);

    // Appends one record per live sprite: the layered bucket, the textured
    // buckets from the last to the first, the untextured bucket; each newest first.
    void exportAll(std::vector<SpriteDrawRecord>& out) const;

    int liveCount() const;
    const Bucket& layered() const { return layered_; }
    const Bucket& untextured() const { return untextured_; }
    const Bucket& textured(int i) const { return textured_[static_cast<size_t>(i)]; }

    int currentAnchor = 0;

private:
    Bucket* bucketFor(int texture, int layer, bool claimEmpty);

    Bucket layered_;
    Bucket untextured_;
    std::array<Bucket, kTexturedBuckets> textured_{};
};

// Restores the list's current anchor when the scope is left.
class SpriteAnchorScope {
public:
    SpriteAnchorScope() : saved_(SpriteList::instance().currentAnchor) {}
    explicit SpriteAnchorScope(int anchor) : SpriteAnchorScope() { SpriteList::instance().currentAnchor = anchor; }
    ~SpriteAnchorScope() { SpriteList::instance().currentAnchor = saved_; }
    SpriteAnchorScope(const SpriteAnchorScope&) = delete;
    SpriteAnchorScope& operator=(const SpriteAnchorScope&) = delete;

private:
    int saved_;
};

}  // namespace zimbrel::game
