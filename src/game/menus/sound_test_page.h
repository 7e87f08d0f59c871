// The "SOUND TEST" page: the game's 27 music tracks on two list pages (1..18
// in two columns of nine, 19..27 in one). A track plays once its game flag is
// set; the page shows its title, number and play time, and when a track ends
// the next playable one starts. All music goes through the sound manager.
#pragma once

#include <array>
#include <cstdint>

#include "game/menus/menu_page.h"

namespace zimbrel::game::ui {

class SoundTestPage : public MenuPage {
public:
    static constexpr int kTracks = 27;
    static constexpr int kListRows = 18;
    static constexpr uint8_t kNone = 255;

    void enter() override;
    void leave() override;
    void update() override;
    void handleInput() override;
    bool hasNext() const override { return goOn != 0; }
    std::unique_ptr<MenuPage> makeNext() override;
    const char* title() const override { return "SOUND TEST"; }
    void pointerHover() override;
    void pointerRegions() override;

    // Builds the list of a list page (0 or 1), or only frees it (-1).
    void buildList(int listPage);
    void showTitle(int track);

    int32_t goOn = 0;
    uint8_t playingTrack = kNone;
    std::array<SpriteNode*, 2> headerNumber{};
    SpriteNode* headerTitle = nullptr;
    std::array<SpriteNode*, 5> timeGlyphs{};
    std::array<std::array<SpriteNode*, 2>, kListRows> listNumbers{};
    std::array<SpriteNode*, kListRows> listTitles{};
    std::array<SpriteNode*, 2> buttonIcons{};
    std::array<SpriteNode*, 3> labels{};
    SpriteNode* separator = nullptr;
    std::array<SpriteNode*, 4> pageArrows{};
    int32_t blinkAngle = 0;
    int32_t fadeAlpha = 0;

private:
    bool musicReported() const;
    void moveTo(int track);
    void startTrack(int track);
    void advanceAfterTrackEnd();
    void drawHeader();
    void drawList();
};

// Track n plays once game flag 926 + n is set.
bool soundTestTrackPlayable(int track);

}  // namespace zimbrel::game::ui
