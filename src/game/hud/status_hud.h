// The always-on status display in the upper left corner of the game screen:
// HP and VT gauges with their numbers, the depth counter, the level with its
// level-up animation and, while a talk can be started, a prompt with the icon
// of the button that starts it. The facade (game_ui.h) sets its owner, button
// masks and targets and ticks it once per logic tick with the left-edge anchor.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zimbrel::game {

class CharacterAccess;
struct SpriteNode;

// What the facade tells the HUD and the quick-item panel of the shell each tick.
struct HudContext {
    enum Byte : int {
        gameScene = 0,   // the game scene is current
        floorHud = 1,    // bit 0 of the floor's effective flags
        menuPage = 2,    // a menu page is open
        eventRuns = 3,   // an event is running
        fade = 4,        // a screen fade is active
        talkState = 5,   // the floor's state byte 1
        talkPrompt = 6,  // a talk can be started
        paused = 7,      // the frame is paused or skipping
        eventMode = 8,   // the floor's state byte 3
    };
    std::array<uint8_t, 9> bytes{};
    bool operator[](Byte b) const { return bytes[static_cast<size_t>(b)] != 0; }
};

// Texture-bank ids of the HUD's art (loaded from the player's data).
enum HudTexture : int {
    hudTextureGlyphs = 35,
    hudTextureFrame = 36,
    hudTexturePrompt = 37,
    hudTextureShoulderButtons = 39,
    hudTextureFaceButtons = 40,
    hudTextureLabels = 41,
    hudTextureLevelUp = 42,
    hudTextureLevelUpEnd = 43,
};

// The length of a gauge bar for a value: 275 x (2x - x^2) with x = v / 999.
float statusHudBarLength(int32_t value);
// The colour band of a gauge: 1 red, 2 orange, 3 yellow, 4 green.
int32_t statusHudGaugeBand(int32_t shown, int32_t maximum);

struct StatusHud {
    static constexpr int kFramePieces = 13;
    static constexpr int kRingPieces = 6;
    static constexpr int kEdgePieces = 7;
    // frame: the frame pieces, the ring, the right-edge pieces, then these.
    static constexpr int kLevelLabel = kFramePieces + kRingPieces + kEdgePieces;
    static constexpr int kLevelDigit0 = kLevelLabel + 1;
    static constexpr int kLevelUpSprite = kLevelLabel + 3;
    static constexpr int kModePieces = 13;
    static constexpr int kModeIcon = 13;
    static constexpr int kModeLabel = 14;

    CharacterAccess* owner = nullptr;  // the player's, set every tick; null without a player
    std::array<uint32_t, 4> buttonMasks{4, 8, 16, 32};
    int32_t active = 0;
    int32_t mode = 0;  // 0 normal, 2 talk prompt
    uint32_t fade = 0;
    int32_t barTexture = -1;
    int32_t hpGaugeTexture = -1;
    int32_t vtGaugeTexture = -1;
    SpriteNode* hpBar = nullptr;
    SpriteNode* maxHpBar = nullptr;
    SpriteNode* vtBar = nullptr;
    SpriteNode* maxVtBar = nullptr;
    SpriteNode* hpLabel = nullptr;
    SpriteNode* vtLabel = nullptr;
    std::array<SpriteNode*, 7> hpGlyphs{};
    std::array<SpriteNode*, 7> vtGlyphs{};
    std::array<SpriteNode*, 8> depthGlyphs{};
    SpriteNode* depthUnit = nullptr;
    std::array<SpriteNode*, 30> frame{};
    int32_t levelUpFrame = -1;
    uint8_t levelUpTicks = 0;
    int32_t lastLevel = 0;
    uint32_t levelDigitsAlpha = 0;
    std::array<SpriteNode*, 15> modeFrame{};
    int32_t level = 0;
    int32_t maxHp = 0;
    int32_t hpTarget = 0;
    int32_t hpShown = 0;
    int32_t maxVt = 0;
    int32_t vtTarget = 0;
    int32_t vtShown = 0;
    int32_t depthTarget = 0;
    int32_t depthShown = 0;
    int32_t hpGaugeState = 0;
    int32_t vtGaugeState = 0;

    // The defaults (the record starts with them too).
    void init();
    // The three dynamic textures (4 x 4 back, 64 x 4 per gauge); at every game-scene entry.
    void createTextures();
    void releaseTextures();
    void tick(const HudContext& context);
    // Copies targets to shown values: 0 all, bit 1 HP, bit 2 VT, bit 4 depth;
    // then, when active, a full layout and both gauges refilled.
    void commit(uint32_t mask);
    // The gauge bars; maxOnly leaves the value bars as they are.
    void layoutGauges(bool maxOnly);
    // Frees every sprite and clears `active` (a menu page or the context hides the HUD).
    void releaseSprites();

    void build();
    void buildModeFrame();
    void releaseModeFrame();
    void animate();
    void updateGlyphs();
    void updateLevelUp();
    void setLevelDigits();
    void showLevelUpFrame(int32_t frame);
    void recolour();
    // Rewrites the gauge texture when the band changed; the new band.
    static int32_t fillGauge(int32_t texture, int32_t shown, int32_t maximum, int32_t state);
};

}  // namespace zimbrel::game
