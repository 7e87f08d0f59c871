/*
 * Shows the table of finished runs as ten lines of sprites and printed text. Opening the page
 * builds the title, headers, frame, arrows and one set of empty sprites for each line; scrolling
 * moves no sprite, it changes the first row and lets the next update refill the same sets. Input
 * changes just the first row and the view, which live in the shared menu statics, and update turns
 * them into texels, colours and text. Nothing is drawn until the title has settled, after which
 * one fade value drives the alpha of all that is shown. Sprites that do not belong to the current
 * view are hidden by giving them colour 0.
 */
#include "game/menus/ranking_page.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "game/menus/menu_host.h"
#include "game/menus/option_page.h"
#include "game/progress/ranking.h"
#include "game/shell/frame_state.h"
#include "game/shell/text_language.h"
#include "game/ui2d/menu_draw.h"
#include "game/ui2d/menu_pointer.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/text_printer.h"
#include "game/ui2d/texture_bank.h"
#include "pad_state.h"

namespace zimbrel::game::ui {

namespace {

constexpr int kRankingPlateSlot = 34;
constexpr int kGlyphSlot = 35;
constexpr int kRankingFrameSlot = 46;
constexpr int kRankingArrowSlot = 40;
constexpr int32_t kRankingTitleText = 2;
constexpr int32_t kFirstAreaText = 80;
constexpr int32_t kFirstResultText = 130;
constexpr int32_t kMaxAreaKind = 10;
constexpr float kLineStep = 30;
// Sprite nodes hold texture coordinates as fractions, so texel 64 becomes 0.5 when divided by
// this.
constexpr float kTexelScale = 128;

// Position and size on the screen, then the left, top, right and bottom texels.
struct Rect {
    float x, y, w, h, u0, v0, u1, v1;
};

// Header plates of texture 35; which view shows each.
struct Header {
    Rect r;
    int view;  // -1 both
};

// clang-format off
constexpr std::array<Header, RankingPage::kHeaders> kHeaderPlates = {{
    {{18, 68, 35, 14, 0, 62, 35, 76}, -1},
    {{85, 68, 36, 14, 35, 62, 71, 76}, -1},
    {{161, 68, 16, 14, 71, 62, 87, 76}, -1},
    {{201, 68, 25, 12, 51, 12, 76, 24}, 0},
    {{279, 68, 40, 14, 87, 62, 127, 76}, 0},
    {{375, 68, 31, 14, 0, 76, 31, 90}, 0},
    {{442, 68, 46, 14, 31, 76, 77, 90}, 0},
    {{231, 68, 69, 17, 0, 104, 69, 121}, 1},
}};

// The order matters: enter() picks pieces by index, anchoring 0 to 3 and tiling 4, the long bar.
// The other twelve are a tick at the top and one at the bottom for each of six column borders.
constexpr std::array<Rect, RankingPage::kFramePieces> kRankingFrame = {{
    {505, 78, 7, 20, 0, 103, 7, 123},   {486, 84, 19, 8, 15, 87, 34, 95},   {0, 78, 7, 20, 7, 103, 14, 123},
    {7, 84, 19, 8, 15, 79, 34, 87},     {26, 86, 460, 4, 0, 123, 19, 127},  {51, 78, 15, 24, 0, 79, 15, 103},
    {143, 78, 15, 24, 0, 79, 15, 103},  {175, 78, 15, 24, 0, 79, 15, 103},  {238, 78, 15, 24, 0, 79, 15, 103},
    {348, 78, 15, 24, 0, 79, 15, 103},  {425, 78, 15, 24, 0, 79, 15, 103},  {51, 416, 15, 24, 94, 94, 109, 118},
    {143, 416, 15, 24, 94, 94, 109, 118}, {175, 416, 15, 24, 94, 94, 109, 118}, {238, 416, 15, 24, 94, 94, 109, 118},
    {348, 416, 15, 24, 94, 94, 109, 118}, {425, 416, 15, 24, 94, 94, 109, 118},
}};

// The difficulty plates by mode: texels and width.
struct Plate {
    float u0, v0, u1, v1, width;
};
// Indexed by a row's difficulty. The width is u1 - u0, as in 122 - 57 = 65 for the second plate,
// so it has to change along with the texels.
constexpr std::array<Plate, 4> kPlates = {{
    {84, 0, 121, 12, 37}, {57, 24, 122, 36, 65}, {77, 12, 121, 24, 44}, {0, 36, 97, 48, 97},
}};
// clang-format on

constexpr std::array<float, 4> kViewArrowU = {35, 45, 25, 35};  // view 0 u0, u1; view 1 u0, u1

// The sprite list may hand back null, which is why setColour, setRankingTexels and setRankDigit
// accept a null node and do nothing.
SpriteNode* alloc(const Rect& r, float depth, int slot, int layer) {
    SpriteNode* s = SpriteList::instance().alloc(r.x, r.y, depth, r.w, r.h, r.u0, r.v0, r.u1, r.v1, slot, layer);
    if (s) s->colour = 0x407f7f7f;
    return s;
}

void setColour(SpriteNode* s, uint32_t c) {
    if (s) s->colour = c;
}

// Writes fractions straight into the node, unlike alloc, which is given texels.
void setRankingTexels(SpriteNode* s, float u0, float v0, float u1, float v1) {
    if (!s) return;
    s->uL = u0 / kTexelScale;
    s->vT = v0 / kTexelScale;
    s->uR = u1 / kTexelScale;
    s->vB = v1 / kTexelScale;
}

// One big rank digit of texture 35; any other character shows nothing.
void setRankDigit(SpriteNode* s, char c) {
    if (!s) return;
    float u0 = 0;
    float u1 = 0;
    if (!menuBigDigitColumns(c, u0, u1)) {
        setRankingTexels(s, 0, 0, 0, 0);
        return;
    }
    setRankingTexels(s, u0, 25, u1, 48);
}

// Writes the text's characters into the glyphs (missing characters are NUL).
template <size_t N>
void setGlyphs(std::array<SpriteNode*, N>& glyphs, const char* text, uint32_t c) {
    const size_t length = std::strlen(text);
    for (size_t k = 0; k < N; ++k) {
        menuGlyphSet(glyphs[k], k < length ? text[k] : '\0');
        setColour(glyphs[k], c);
    }
}

template <size_t N>
void colourAll(std::array<SpriteNode*, N>& sprites, uint32_t c) {
    for (SpriteNode* s : sprites) setColour(s, c);
}

template <size_t N>
void freeAll(std::array<SpriteNode*, N>& sprites) {
    for (SpriteNode*& s : sprites) menuFreeSprite(s);
}

// Sets the position, scale, depth, colour and layer of the shared printer and does not put them
// back; update() sets the colour and layer again once the lines are drawn.
void printAt(float x, float y, uint32_t colour, const char* format, const char* text) {
    TextPrinter& printer = TextPrinter::instance();
    printer.penX = x;
    printer.penY = y;
    printer.scaleX = 8;
    printer.scaleY = 9;
    printer.depth = 1;
    printer.colour = colour;
    printer.layer = 1;
    printer.print(format, text);
}

// These return references into the shared menu statics, so an assignment through them also decides
// what the next opening of the page shows.
int32_t& firstRow() { return menuStatics().rankingFirstRow; }
int32_t& view() { return menuStatics().rankingView; }

}  // namespace

// Counts the rows with a rank other than 0. The page then uses table rows 0 to count - 1, so it
// relies on the filled rows standing together at the front of the table.
int32_t rankingRowCount() {
    int32_t n = 0;
    for (const RankingEntry& row : rankingTable()) n += row.rank != 0 ? 1 : 0;
    return n;
}

void RankingPage::enter() {
    buildFrame();
    buildTitle(stringsGet(kRankingTitleText));
    open = 1;
    pulseAngle = 0;
    fadeAlpha = 0;
    rowCount = rankingRowCount();
    // Keeps the old place only if a full ten rows still follow it. With 25 runs a first row of 15
    // stays (25 < 25 is false), while 16 goes back to 0. With fewer than ten runs the test is true
    // at each opening, so the view starts at 0 too.
    if (menuCursorResets() || rowCount < firstRow() + kLines) {
        firstRow() = 0;
        view() = 0;
    }
    TextureBank::instance().load(kRankingPlateSlot);
    for (size_t i = 0; i < headers.size(); ++i) headers[i] = alloc(kHeaderPlates[i].r, 1, kGlyphSlot, 2);
    for (int i = 0; i < kLines; ++i) buildLine(i);
    for (size_t p = 0; p < framePieces.size(); ++p) {
        // Each piece gets its own depth, from 1 for piece 0 to 4.2 for piece 16.
        SpriteNode* s = alloc(kRankingFrame[p], 1 + 0.2f * static_cast<float>(p), kRankingFrameSlot, 1);
        framePieces[p] = s;
        if (!s) continue;
        if (p <= 1) s->anchor = 2;
        if (p == 2 || p == 3) s->anchor = 1;
        if (p == 4) s->flags = spriteFlagTileLeft | spriteFlagTileRight;
    }
    arrows[0] = alloc({477, 94, 10, 13, 35, 17, 45, 30}, 1, kRankingArrowSlot, 1);
    arrows[1] = alloc({477, 404, 10, 13, 35, 17, 45, 30}, 1, kRankingArrowSlot, 1);
    arrows[2] = alloc({31, 94, 12, 13, 13, 17, 25, 30}, 1, kRankingArrowSlot, 1);
    arrows[3] = alloc({31, 404, 12, 13, 0, 17, 13, 30}, 1, kRankingArrowSlot, 1);  // as wide as the up arrow
    buildPanel(static_cast<int>(PanelLayout::ThinBar));
}

// Makes the sprites of line i, 30 units below the line before. The texels are empty, except that
// they are filled by drawLine() once a run is assigned to the line; until then the nodes show
// nothing.
void RankingPage::buildLine(int i) {
    Line& line = lines[static_cast<size_t>(i)];
    const float fi = static_cast<float>(i);
    const float digitY = 109 + kLineStep * fi;
    const float glyphY = 116 + kLineStep * fi;
    auto glyph = [glyphY](float x) { return alloc({x, glyphY, 8, 12, 0, 0, 0, 0}, 1, kGlyphSlot, 1); };
    line.rank[0] = alloc({25, digitY, 11, 23, 0, 0, 0, 0}, 1, kGlyphSlot, 1);
    line.rank[1] = alloc({36, digitY, 11, 23, 0, 0, 0, 0}, 1, kGlyphSlot, 1);
    line.level[0] = glyph(158);
    line.level[1] = glyph(166);
    for (size_t k = 0; k < line.experience.size(); ++k) line.experience[k] = glyph(189 + 8.0f * static_cast<float>(k));
    for (size_t k = 0; k < line.depth.size(); ++k) line.depth[k] = glyph(272 + 8.0f * static_cast<float>(k));
    for (size_t k = 0; k < 7; ++k) line.playTime[k] = glyph(362 + 8.0f * static_cast<float>(k));
    line.playTime[7] = glyph(418);
    line.marker = alloc({439, 115 + kLineStep * fi, 47, 15, 0, 0, 0, 0}, 1, kGlyphSlot, 1);
    line.difficulty = alloc({423, 115 + kLineStep * fi, 47, 12, 0, 0, 0, 0}, 1, kRankingPlateSlot, 1);
}

// True while one more step still leaves ten rows to show. With 12 runs the first row may go to 1
// and 2 (2 <= 2), but not to 3, so the last screen holds rows 2 to 11.
bool RankingPage::canScrollDown() const { return firstRow() + 1 <= rowCount - kLines; }

// Runs in stages: the title first, then the fade, then the contents. The lines are redrawn on each
// call, so a change made by handleInput() needs no redraw of its own.
void RankingPage::update() {
    if (!open) return;
    animateTitle();
    if (!titleSettled) return;
    pulseAngle += 8;
    if (pulseAngle >= 360) pulseAngle -= 720;
    menuFadeIn(fadeAlpha);
    const uint32_t c = menuWithAlpha(kMenuSpriteWhite, fadeAlpha);
    for (size_t h = 0; h < headers.size(); ++h) {
        const int shownIn = kHeaderPlates[h].view;
        setColour(headers[h], shownIn < 0 || shownIn == view() ? c : 0);
    }
    for (int i = 0; i < kLines; ++i) drawLine(i, c);
    // Steps after all ten lines are drawn, so they change between depth and area name in the same
    // update. After the first pass from 0 the timer runs from 1 to 240.
    cycleTimer = cycleTimer >= kCycle ? 1 : cycleTimer + 1;
    colourAll(framePieces, c);
    // The two arrows on the right serve both views: the table offset 0 or 2 picks the picture for
    // the current view.
    const size_t v = view() == 1 ? 2 : 0;
    for (int a = 0; a < 2; ++a) {
        setColour(arrows[static_cast<size_t>(a)], c);
        setRankingTexels(arrows[static_cast<size_t>(a)], kViewArrowU[v], 17, kViewArrowU[v + 1], 30);
    }
    setColour(arrows[2], firstRow() >= 1 ? c : 0);
    setColour(arrows[3], canScrollDown() ? c : 0);
    // Undoes the faded colour left by printAt(), so later printing that sets no colour does not
    // take over that of the rows.
    TextPrinter& printer = TextPrinter::instance();
    printer.colour = kMenuTextRest;
    printer.layer = 1;
}

// Fills line i from table row firstRow() + i. The sprites keep their state between updates, so
// each branch either sets a sprite or hides it; text is printed afresh and is just left out when
// not wanted.
void RankingPage::drawLine(int i, uint32_t c) {
    Line& line = lines[static_cast<size_t>(i)];
    const int32_t n = firstRow() + i;
    // A line past the last run hides all its sprites, or it would go on showing the run it held
    // before. The test against kRankingRows keeps the table index in range.
    if (n < 0 || n >= rowCount || n >= kRankingRows) {
        colourAll(line.rank, 0);
        colourAll(line.level, 0);
        colourAll(line.experience, 0);
        colourAll(line.depth, 0);
        colourAll(line.playTime, 0);
        setColour(line.marker, 0);
        setColour(line.difficulty, 0);
        return;
    }
    const RankingEntry& row = rankingTable()[static_cast<size_t>(n)];
    const float textY = 112 + kLineStep * static_cast<float>(i);
    const uint32_t textColour = menuWithAlpha(kMenuTextPlain, fadeAlpha);
    char text[32];

    std::snprintf(text, sizeof text, "%2d", row.rank);
    // The format pads to two characters, so rank 7 gives " 7" and the blank leaves the first digit
    // sprite empty.
    for (size_t k = 0; k < line.rank.size(); ++k) {
        setRankDigit(line.rank[k], text[k]);
        setColour(line.rank[k], c);
    }
    char name[sizeof row.name + 1] = {};
    std::memcpy(name, row.name, sizeof row.name);  // a saved name need not be terminated
    printAt(63, textY, textColour, "%s", name);
    std::snprintf(text, sizeof text, "%2d", row.stats.level);
    setGlyphs(line.level, text, c);

    const bool statistics = view() == 0;
    if (statistics) {
        std::snprintf(text, sizeof text, "%6d", row.stats.experience);
        setGlyphs(line.experience, text, c);
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", row.stats.hours, row.stats.minutes, row.stats.seconds);
        setGlyphs(line.playTime, text, c);
        if (row.notByDeath & 1) {
            setRankingTexels(line.marker, 81, 48, 127, 62);
        } else {
            setRankingTexels(line.marker, 69, 104, 115, 118);
        }
        setColour(line.marker, c);
    } else {
        colourAll(line.experience, 0);
        colourAll(line.playTime, 0);
        setColour(line.marker, 0);
    }

    const bool areaNamed = row.stats.areaKind >= 0 && row.stats.areaKind <= kMaxAreaKind;
    // Depth and area name share one column and take turns: the depth below 120, the name from 120
    // to 239. At 240 neither is shown, which leaves the column blank for one update. An area kind
    // outside 0 to 10 has no name, so its half of the cycle stays blank as well.
    if (statistics && cycleTimer < kCycle / 2) {
        // The depth is minus 100 for each floor, so floor 12 shows -1200. Floor 99 of area kind 1
        // is the exception and shows -99999, which still fits the seven glyphs.
        const int32_t depth =
            row.stats.floor == 99 && row.stats.areaKind == 1 ? -99999 : -100 * static_cast<int32_t>(row.stats.floor);
        std::snprintf(text, sizeof text, "%7d", depth);
        setGlyphs(line.depth, text, c);
    } else {
        colourAll(line.depth, 0);
        if (statistics && cycleTimer < kCycle && areaNamed) {
            printAt(252, textY, textColour, "%s", stringsGet(kFirstAreaText + row.stats.areaKind));
        }
    }

    // A negative result has no text and prints nothing; result 3 takes string 133.
    if (!statistics && row.result >= 0) {
        printAt(189, textY, textColour, "%s\n", stringsGet(kFirstResultText + row.result));
    }
    // The size check guards the index into kPlates, and the null check is needed because hw is
    // written directly. The plates differ in width, so the half width is set each time: 32.5 for
    // the 65 wide plate.
    if (!statistics && row.difficulty < kPlates.size() && line.difficulty) {
        const Plate& plate = kPlates[row.difficulty];
        setRankingTexels(line.difficulty, plate.u0, plate.v0, plate.u1, plate.v1);
        line.difficulty->hw = plate.width / 2;
        setColour(line.difficulty, c);
    } else {
        setColour(line.difficulty, 0);
    }
}

// One action at most is taken per update, directions before Circle. Left and right sound the
// cursor even when the view does not change, while up and down stay silent at the ends of the
// table. Circle counts only if Cross was not pressed with it; it sets goOn, which hasNext()
// reports.
void RankingPage::handleInput() {
    if (!open) return;
    const PadState& pad = padState();
    if (pad.repeat & kMenuLeft) {
        if (view() == 1) view() = 0;
        menuPlaySe(kSeCursor);
    } else if (pad.repeat & kMenuRight) {
        if (view() == 0) view() = 1;
        menuPlaySe(kSeCursor);
    } else if (pad.repeat & kMenuUp) {
        if (firstRow() >= 1) {
            firstRow() -= 1;
            menuPlaySe(kSeCursor);
        }
    } else if (pad.repeat & kMenuDown) {
        if (canScrollDown()) {
            firstRow() += 1;
            menuPlaySe(kSeCursor);
        }
    } else if ((pad.pressed & kPadCircle) && !(pad.pressed & kPadCross)) {
        goOn = 1;
        menuPlaySe(kSePage);
    }
}

std::unique_ptr<MenuPage> RankingPage::makeNext() { return std::make_unique<OptionPage>(); }

// Each region is its arrow's rectangle grown by 4 on all sides: the 12 by 13 arrow at 31, 94
// becomes 20 by 21 at 27, 90. Regions carry pad bits, and the scroll ones are added even while
// their arrow is hidden, since handleInput() checks the limits itself.
void RankingPage::pointerRegions() {
    if (!open || !titleSettled) return;
    // There are two views, so the same arrows lead right from view 0 and left from view 1.
    const uint32_t viewBits = view() == 0 ? kPadRight : kPadLeft;
    menuPointerAddRegion(this, 0, 27, 90, 20, 21, kPadUp, 0);
    menuPointerAddRegion(this, 1, 27, 400, 20, 21, kPadDown, 0);
    menuPointerAddRegion(this, 2, 473, 90, 18, 21, viewBits, 0);
    menuPointerAddRegion(this, 3, 473, 400, 18, 21, viewBits, 0);
}

// Frees what enter() and buildLine() made. The plate texture goes last, after the sprites that use
// it; it is the one texture this page loads and unloads itself.
void RankingPage::leave() {
    freePanel();
    freeFrame();
    open = 0;
    freeAll(headers);
    for (Line& line : lines) {
        freeAll(line.rank);
        freeAll(line.level);
        freeAll(line.experience);
        freeAll(line.depth);
        freeAll(line.playTime);
        menuFreeSprite(line.marker);
        menuFreeSprite(line.difficulty);
    }
    freeAll(framePieces);
    freeAll(arrows);
    TextureBank::instance().unload(kRankingPlateSlot);
}

}  // namespace zimbrel::game::ui
