// Sprites of the 2D layer on the 512 x 448 virtual screen, owned by one list.
// For now a single live list with the creation and freeing the shell needs;
// the per-texture buckets, export and drawing come with the 2D renderer.
#pragma once

#include <cstdint>

namespace zimbrel::game {

struct SpriteNode {
    SpriteNode* next = nullptr;
    SpriteNode* prev = nullptr;
    int layer = 0;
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
    int anchor = 0;
    int flags = 0;
};

class SpriteList {
public:
    static constexpr int kUntextured = 297;

    static SpriteList& instance();

    SpriteList() = default;
    SpriteList(const SpriteList&) = delete;
    SpriteList& operator=(const SpriteList&) = delete;
    ~SpriteList();

    // A sprite with top-left (x, y) and size w x h showing a texel rectangle of
    // the slot; null when the slot is neither 297 nor loaded.
    SpriteNode* alloc(float x, float y, float depth, float w, float h, float texX0, float texY0, float texX1,
                      float texY1, int texture, int layer);
    // A sprite with all geometry 0 for callers that fill the fields themselves.
    SpriteNode* allocBlank(int texture, int layer);
    // Unlinks and deletes; null is ignored.
    void free(SpriteNode* node);

    int liveCount() const { return count_; }
    SpriteNode* head() const { return head_; }

    int currentAnchor = 0;

private:
    SpriteNode* head_ = nullptr;
    int count_ = 0;
};

}  // namespace zimbrel::game
