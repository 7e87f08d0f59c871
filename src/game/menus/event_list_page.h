// The "EVENT LIST" page: 24 story events as thumbnails on two list pages of
// 3 rows x 4 columns. An event is viewable once its game flag is set (a cover
// hides the others); choosing one leaves the menu and replays its movie in the
// event movie scene, which opens this page again when the movie ends.
#pragma once

#include <array>
#include <cstdint>

#include "game/menus/menu_page.h"

namespace zimbrel::game::ui {

class EventListPage : public MenuPage {
public:
    static constexpr int32_t kEvents = 24;
    static constexpr int kCells = 12;
    static constexpr int kFramePiecesPerCell = 18;
    static constexpr int kThumbnailSlots = 36;

    void enter() override;
    void leave() override;
    void update() override;
    void handleInput() override;
    bool hasNext() const override { return goOn != 0; }
    std::unique_ptr<MenuPage> makeNext() override;
    const char* title() const override { return "EVENT LIST"; }
    void pointerHover() override;
    void pointerRegions() override;

    void showPage(int32_t listPage);

    int32_t goOn = 0;
    int32_t blinkAngle = 0;
    int32_t fadeAlpha = 0;
    int32_t coverAlpha = 64;
    std::array<SpriteNode*, kCells * kFramePiecesPerCell> framePieces{};
    std::array<SpriteNode*, kCells> covers{};
    std::array<SpriteNode*, kThumbnailSlots> thumbnails{};
    SpriteNode* cursorSprite = nullptr;
    SpriteNode* upArrow = nullptr;
    SpriteNode* downArrow = nullptr;

private:
    void moved(int32_t sound);
};

// The game flag of event e (0..23).
int32_t eventListFlag(int32_t event);
void eventListShowHelp();

}  // namespace zimbrel::game::ui
