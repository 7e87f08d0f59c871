// The 2D service of the in-game interface (item HUD, item menu, mini-map):
// sprites, text and dynamic textures behind one interface, so the whole
// in-game UI can be wiped in one call when the game scene is left.
#pragma once

#include <cstdint>
#include <vector>

namespace zimbrel::game {

struct SpriteNode;

class Sprite2D {
public:
    virtual ~Sprite2D() = default;
    virtual void addSprite(int texture, float uL, float vT, float uR, float vB, float cx, float cy, float depth,
                           float hw, float hh, uint32_t colour, int layer) = 0;
    virtual void drawText(const char* text, float x, float y, float depth, float scaleX, float scaleY, uint32_t colour,
                          bool proportional) = 0;
    virtual float measureText(const char* text, float scaleX, bool proportional) = 0;
    virtual int createTexture(int width, int height) = 0;
    virtual void updateTexture(int slot, const uint32_t* pixels) = 0;
    virtual void releaseTexture(int slot) = 0;
};

class UiSprite2D final : public Sprite2D {
public:
    static UiSprite2D& instance();

    void addSprite(int texture, float uL, float vT, float uR, float vB, float cx, float cy, float depth, float hw,
                   float hh, uint32_t colour, int layer) override;
    // Prints the text as it is (never as a format) at layer 1; the printer keeps these settings.
    void drawText(const char* text, float x, float y, float depth, float scaleX, float scaleY, uint32_t colour,
                  bool proportional) override;
    // Leaves the printer's scale and proportional flag as they were.
    float measureText(const char* text, float scaleX, bool proportional) override;
    int createTexture(int width, int height) override;
    void updateTexture(int slot, const uint32_t* pixels) override;
    void releaseTexture(int slot) override;

    // Frees every sprite added through the interface.
    void clear();

    std::vector<SpriteNode*> nodes;
};

}  // namespace zimbrel::game
