/*
 * Computes at compile time where every edge piece of the help window lies in each shape, and hands
 * out the finished tables by reference. A row of kShapes gives the edges, leftEnd derives the left
 * end from it, and mirror turns that into the right end. buildPieces joins these with the texture
 * coordinates and the two rows of segments. A placement that nothing writes keeps its zero size
 * and so stays invisible.
 */
#include "game/menus/menu_panel_table.h"

#include <cstddef>

namespace zimbrel::game::ui {

namespace {

// One row per shape: how many lines beyond the first, the y of the top and
// bottom edges (negative: none), where the window ends on the right, and
// whether it is the thin bar that has no body.
struct Shape {
    int extraLines;
    float top;
    float bottom;
    float right;
    bool thin;
};

// clang-format off
constexpr std::array<Shape, kPanelLayouts> kShapes = {{
    {0, 395, 429, 486, false},
    {1, 377, 429, 486, false},
    {2, 359, 429, 486, false},
    {3, 341, 429, 486, false},
    {0, 427, -1, 486, true},
    {3, 341, 429, 366, false},
}};
// clang-format on

constexpr float kLeft = 26;
constexpr float kSegment = 20;
constexpr int kSegments = 23;  // 26 .. 486
// The tops in kShapes (395, 377, 359, 341) and the body heights (30, 48, 66, 84) step by the same
// 18, so a change here has to be made there too.
constexpr float kLineHeight = 18;
constexpr float kCornerY = 406;

// The pieces that make the top and the bottom edge, from the left.
constexpr std::array<int, kSegments> kTopRow = {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
                                                24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34};
// The numbers do not run on to the end: pieces 35 and 36 close the row, at x 446 and 466.
constexpr std::array<int, kSegments> kBottomRow = {37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48,
                                                   49, 50, 51, 52, 53, 54, 55, 56, 57, 35, 36};

// Reflects about the middle of the 512 wide screen: the corner at x 0, 18 wide, goes to 494. An
// empty rectangle keeps its zero size and stays invisible.
constexpr PanelRect mirror(PanelRect r) { return PanelRect{512 - r.x - r.w, r.y, r.w, r.h}; }

// The left end of a shape; the right end is its mirror image.
struct EndPieces {
    PanelRect corner, topJoin, bottomJoin, side, extraSide, notchTop, notchBottom;
};

constexpr EndPieces leftEnd(const Shape& s) {
    const float e = static_cast<float>(s.extraLines);
    // The thin bar has only a corner and a top join; the empty rectangles hide the other pieces.
    if (s.thin) return EndPieces{{8, 422, 18, 12}, {18, s.top, 8, 4}, {}, {}, {}, {}, {}};
    // The bottom edge is fixed and the window grows upwards: three extra lines put the corner at
    // 406 - 54 = 352.
    const float cornerY = kCornerY - kLineHeight * e;
    // The side starts below the 17 high corner and ends with the 4 high bottom edge: for four
    // lines it runs from 369 over 64 to 433. The extra side is 18 high per extra line, thus empty
    // for one line. The joins fill x 18 to 26, where the first segment begins.
    return EndPieces{{0, cornerY, 18, 17},
                     {18, s.top, 8, 4},
                     {18, s.bottom, 8, 4},
                     {7, cornerY + 17, 4, s.bottom + 4 - cornerY - 17},
                     {3, cornerY + 4, 4, kLineHeight * e},
                     {3, cornerY - 4, 3, 3},
                     {3, s.bottom + 2, 3, 3}};
}

constexpr std::array<PanelPiece, 61> buildPieces() {
    std::array<PanelPiece, 61> p{};
    auto tex = [&p](int i, float u0, float v0, float u1, float v1) {
        p[static_cast<size_t>(i)].u0 = u0;
        p[static_cast<size_t>(i)].v0 = v0;
        p[static_cast<size_t>(i)].u1 = u1;
        p[static_cast<size_t>(i)].v1 = v1;
    };
    tex(0, 37, 80, 55, 97);
    tex(1, 55, 80, 63, 84);
    tex(2, 55, 93, 63, 97);
    tex(3, 41, 97, 45, 127);
    // Pieces 58 to 60 belong to the ends as well, although their numbers follow the edge segments.
    tex(58, 45, 97, 49, 127);
    // Pieces 4 to 8 take the texture of the left end with u0 and u1 exchanged, which flips the
    // picture for the right end.
    tex(4, 55, 80, 37, 97);
    tex(5, 63, 80, 55, 84);
    tex(6, 63, 93, 55, 97);
    tex(7, 45, 97, 41, 127);
    tex(8, 49, 97, 45, 127);
    tex(9, 63, 80, 66, 83);
    tex(10, 63, 83, 66, 86);
    tex(11, 63, 86, 66, 89);
    tex(59, 66, 100, 73, 127);
    tex(60, 66, 100, 73, 127);
    for (int i = 12; i <= 36; ++i) tex(i, 71, 81, 91, 85);
    for (int i = 51; i <= 57; ++i) tex(i, 71, 81, 91, 85);
    for (int i = 37; i <= 50; ++i) tex(i, 71, 85, 91, 89);

    for (int l = 0; l < kPanelLayouts; ++l) {
        const Shape& s = kShapes[static_cast<size_t>(l)];
        auto at = [&p, l](int i) -> PanelRect& { return p[static_cast<size_t>(i)].at[static_cast<size_t>(l)]; };
        for (int k = 0; k < kSegments; ++k) {
            const float x = kLeft + kSegment * static_cast<float>(k);
            // The narrow shape stops at k = 17, where x reaches 366; its last segment covers 346
            // to 366 and the later ones stay empty.
            if (x >= s.right) break;
            at(kTopRow[static_cast<size_t>(k)]) = PanelRect{x, s.top, kSegment, 4};
            // The thin bar's bottom of -1 means no bottom row.
            if (s.bottom >= 0) at(kBottomRow[static_cast<size_t>(k)]) = PanelRect{x, s.bottom, kSegment, 4};
        }
        const EndPieces left = leftEnd(s);
        at(0) = left.corner;
        at(1) = left.topJoin;
        at(2) = left.bottomJoin;
        at(3) = left.side;
        at(58) = left.extraSide;
        // Comparing floats for equality holds here because 486 is exact and copied unchanged from
        // kShapes.
        if (s.right == 486) {
            at(4) = mirror(left.corner);
            at(5) = mirror(left.topJoin);
            at(6) = mirror(left.bottomJoin);
            at(7) = mirror(left.side);
            at(8) = mirror(left.extraSide);
            at(9) = mirror(left.notchTop);
            at(10) = mirror(left.notchBottom);
        } else {
            // The narrow window ends in a cap at its right edge.
            at(60) = PanelRect{s.right, s.top, 7, 28};
            // Continues the 28 high upper part: from 341 + 28 = 369 over 64 to 433, level with the
            // lower side of the bottom edge.
            at(59) = PanelRect{s.right, s.top + 28, 7, s.bottom + 4 - s.top - 28};
        }
    }
    return p;
}

constexpr std::array<PanelPiece, 61> kPieces = buildPieces();

// clang-format off
constexpr std::array<PanelRect, kPanelLayouts> kBodies = {{
    {26, 399, 460, 30},
    {26, 381, 460, 48},
    {26, 363, 460, 66},
    {26, 345, 460, 84},
    {0, 0, 0, 0},
    {26, 345, 340, 84},
}};
// clang-format on

static_assert(kPieces[0].at[0].x == 0 && kPieces[0].at[0].y == 406 && kPieces[0].at[3].y == 352);
static_assert(kPieces[12].at[0].y == 395 && kPieces[12].at[3].y == 341 && kPieces[12].at[4].y == 427);
// The cap exists in the narrow shape alone.
static_assert(kPieces[60].at[5].x == 366 && kPieces[60].at[5].y == 341 && !kPieces[60].at[0].visible());

}  // namespace

const std::array<PanelPiece, 61>& menuPanelPieces() { return kPieces; }
const std::array<PanelRect, kPanelLayouts>& menuPanelBodies() { return kBodies; }

}  // namespace zimbrel::game::ui
