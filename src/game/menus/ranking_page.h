// The ranking page: the table of finished runs ten rows at a time, in two
// views (0 the statistics, 1 the results). The first row shown and the view
// are kept across openings.
#pragma once

#include <array>
#include <cstdint>

#include "game/menus/menu_page.h"

namespace zimbrel::game::ui {

// The rows of the ranking table that hold a run (all 50 are looked at).
int32_t rankingRowCount();

class RankingPage : public MenuPage {
public:
    static constexpr int kLines = 10;
    static constexpr int kHeaders = 8;
    static constexpr int kFramePieces = 17;
    static constexpr int kArrows = 4;
    static constexpr int32_t kCycle = 240;

    // The sprites of one line of the table.
    struct Line {
        std::array<SpriteNode*, 2> rank{};
        std::array<SpriteNode*, 2> level{};
        std::array<SpriteNode*, 6> experience{};
        std::array<SpriteNode*, 7> depth{};
        std::array<SpriteNode*, 8> playTime{};
        SpriteNode* marker = nullptr;
        SpriteNode* difficulty = nullptr;
    };

    void enter() override;
    void leave() override;
    void update() override;
    void handleInput() override;
    bool hasNext() const override { return goOn != 0; }
    std::unique_ptr<MenuPage> makeNext() override;
    const char* title() const override { return "RANKING"; }
    void pointerRegions() override;

    int32_t goOn = 0;
    int32_t pulseAngle = 0;
    int32_t fadeAlpha = 0;
    int32_t rowCount = 0;
    std::array<SpriteNode*, kHeaders> headers{};
    std::array<Line, kLines> lines{};
    std::array<SpriteNode*, kFramePieces> framePieces{};
    std::array<SpriteNode*, kArrows> arrows{};  // view switch top, bottom; scroll up, down
    int32_t cycleTimer = 0;

private:
    void buildLine(int i);
    void drawLine(int i, uint32_t c);
    bool canScrollDown() const;
};

}  // namespace zimbrel::game::ui
