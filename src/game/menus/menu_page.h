// One menu screen. At most one page exists at a time, owned by the menu host,
// which enters it, runs it once per logic tick and replaces or closes it. The
// base holds the look every page shares (menu_chrome.cpp): the title whose
// letters drop in, the title bar and its gradient strip, the frame ornament at
// the lower left, the picture background and the help window at the bottom.
// Sprites are owned by the page that made them: `leave` frees them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace zimbrel::game {
struct SpriteNode;
}

namespace zimbrel::game::ui {

class MenuPage {
public:
    static constexpr int kTitleBytes = 64;
    static constexpr int kFramePieces = 22;
    static constexpr int kPanelPieces = 61;
    static constexpr int kPageStorage = 122;
    static constexpr float kTitleStart = -80.0f;
    static constexpr float kTitleRest = 28.0f;

    MenuPage() = default;
    MenuPage(const MenuPage&) = delete;
    MenuPage& operator=(const MenuPage&) = delete;
    // Frees nothing but the object: `leave` frees the sprites.
    virtual ~MenuPage() = default;

    // Builds the page's sprites and text and opens it; once, when it becomes current.
    virtual void enter() = 0;
    // Frees the page's sprites and text boxes and closes it.
    virtual void leave() = 0;
    virtual bool isOpen() const { return open != 0; }
    // Per-tick animation and drawing.
    virtual void update() = 0;
    // Reads the pad and acts.
    virtual void handleInput() = 0;
    // True when the page has chosen another page to replace it.
    virtual bool hasNext() const = 0;
    // That page, or none: the host then closes the menu.
    virtual std::unique_ptr<MenuPage> makeNext() = 0;
    virtual const char* title() const = 0;
    // Moves the page's cursor to the entry under the mouse pointer.
    virtual void pointerHover() {}
    // Adds the page's click regions for this tick.
    virtual void pointerRegions() {}

    // The shared look.
    void buildTitle(const char* text);
    void animateTitle();
    void buildFrame();
    void buildBackground();
    void buildPanel(int layout);
    void freePanel();
    void freeFrame();

    int32_t open = 0;
    uint32_t frameBuilt = 0;
    std::array<SpriteNode*, 4> background{};
    SpriteNode* titleBar = nullptr;
    SpriteNode* titleStrip = nullptr;
    float titleSlide = kTitleStart;
    uint32_t titleSettled = 0;
    std::array<SpriteNode*, kTitleBytes> titleLetters{};
    std::array<SpriteNode*, kFramePieces> frame{};
    std::array<SpriteNode*, kPanelPieces> panel{};
    SpriteNode* panelFill = nullptr;
    int32_t edgeAnchoring = 1;  // sprites near the 4:3 edges keep their distance to the window edges
};

// The help window's six shapes.
enum class PanelLayout : int { OneLine = 0, TwoLines, ThreeLines, FourLines, ThinBar, Narrow };

// Common to the pages: the sound effects of the menus and the menu text colours.
inline constexpr int32_t kSeConfirmed = 1;
inline constexpr int32_t kSeCancelled = 2;
inline constexpr int32_t kSeRefused = 3;
inline constexpr int32_t kSePopupOpened = 4;
inline constexpr int32_t kSePopupClosed = 5;
inline constexpr int32_t kSeCursor = 6;
inline constexpr int32_t kSePage = 8;
// The value a page opens a system message with when the message shows no number.
inline constexpr int32_t kMenuMessageNoValue = 999999;
inline constexpr int32_t kMenuFadeStep = 6;
inline constexpr int32_t kMenuFadeFull = 64;
inline constexpr uint32_t kMenuTextHighlight = 0x22227f;
inline constexpr uint32_t kMenuTextPlain = 0xbbbbbb;
inline constexpr uint32_t kMenuTextRest = 0x40bbbbbb;  // the printer's colour between pages' prints
inline constexpr uint32_t kMenuSpriteWhite = 0x7f7f7f;
// Directions of the auto-repeat word: the d-pad or the left stick.
inline constexpr uint32_t kMenuUp = 0x1000 | 0x10000;
inline constexpr uint32_t kMenuDown = 0x4000 | 0x20000;
inline constexpr uint32_t kMenuLeft = 0x8000 | 0x40000;
inline constexpr uint32_t kMenuRight = 0x2000 | 0x80000;

// Plays a menu sound effect at full volume.
void menuPlaySe(int32_t id);
// Colour with an alpha 0..128 in the top byte.
inline uint32_t menuWithAlpha(uint32_t rgb, int32_t alpha) {
    return (static_cast<uint32_t>(alpha) << 24) | (rgb & 0xffffff);
}
// True while a full-screen fade runs (menus then freeze animations and input).
bool menuFadeRuns();
// True when the current scene is the one named.
bool menuSceneIs(const char* id);
// The game configuration's cursor option: pages start on their first entry.
bool menuCursorResets();
// The help line: text box 0 at the bottom, revealing 4 characters per tick.
inline constexpr float kMenuHelpWidth = 448;
inline constexpr float kMenuHelpNarrow = 420;  // the pages with a narrower help window
void menuShowHelp(const char* text, float width = kMenuHelpWidth);
// Frees a sprite the page made and forgets it.
void menuFreeSprite(SpriteNode*& sprite);
// Adds the fade-in step: +6 up to 64 while no screen fade runs.
void menuFadeIn(int32_t& alpha);
// Colours a sprite the page made; nothing for one that could not be made.
void menuSetColour(SpriteNode* sprite, uint32_t colour);
// The list pages' blink angle: +8 per tick, from above 360 back to -360.
void menuBlinkStep(int32_t& angle);

}  // namespace zimbrel::game::ui
