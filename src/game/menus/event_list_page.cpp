/*
 * Shows 24 events as two pages of twelve pictures, four across and three down, and starts the
 * movie of the chosen one. The page, row and column live in databaseStatics and so outlast the
 * page object; cursorEvent turns them into the event number that indexes the flags, thumbnails and
 * help texts. enter loads the textures and builds the fixed sprites, while showPage swaps the
 * thumbnails and restarts the fade that update advances. Input waits until that fade is full. A
 * locked event keeps its cover and is refused; an unlocked one closes the page and requests the
 * movie scene.
 */
#include "game/menus/event_list_page.h"

#include <algorithm>

#include "audio/sound_manager.h"
#include "game/menus/database_page.h"
#include "game/menus/option_page.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_start.h"
#include "game/shell/scene.h"
#include "game/shell/scene_manager.h"
#include "game/shell/text_language.h"
#include "game/ui2d/menu_pointer.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/text_boxes.h"
#include "game/ui2d/text_printer.h"
#include "game/ui2d/texture_bank.h"
#include "game/ui2d/window_gradient.h"
#include "pad_state.h"

namespace zimbrel::game::ui {

namespace {

constexpr int32_t kEventListTitleText = 3;
constexpr int32_t kEventListFirstHelpText = 102;
// Follows directly after the last event's help, 102 + 23 = 125.
constexpr int32_t kHiddenHelpText = 126;
// Slots 51 to 59 hold the thumbnails and 60 the cover. enter and leave walk the whole range in one
// loop, so it must stay contiguous.
constexpr int kFirstThumbSlot = 51;
constexpr int kCoverSlot = 60;
constexpr int kEventListFrameSlot = 46;
constexpr int kEventListArrowSlot = 40;
constexpr int32_t kEventListMusic = 24;
// The same number that databasePageMake maps to this page.
constexpr int32_t kEventListType = 1;
constexpr int32_t kFirstMovie = 2;

// Indexed by event number in grid order. The flags 655 to 678 each appear once but not in
// sequence, so a flag can't be computed from the event.
constexpr std::array<int32_t, EventListPage::kEvents> kFlags = {656, 658, 659, 674, 657, 661, 660, 662,
                                                                676, 663, 664, 665, 677, 666, 668, 675,
                                                                667, 669, 670, 671, 672, 678, 655, 673};

// One piece of a thumbnail: a texture and which part of it. 'T' / 'B' are the
// whole upper / lower pictures, 't' / 'b' the 32-wide strips beside them.
struct EventListPiece {
    int slot;
    char part;
};
// A picture is either one 96-wide piece or three 32-wide strips set side by side, which also make
// 96. Strips may come from two textures: event 2 takes both strips of slot 51 and the upper one of
// slot 52.
struct Thumbnail {
    int count;
    std::array<EventListPiece, 3> pieces;
};
// clang-format off
constexpr std::array<Thumbnail, EventListPage::kEvents> kThumbnails = {{
    {1, {{{51, 'T'}}}}, {1, {{{51, 'B'}}}}, {3, {{{51, 't'}, {51, 'b'}, {52, 't'}}}},
    {1, {{{52, 'T'}}}}, {1, {{{52, 'B'}}}}, {3, {{{52, 'b'}, {53, 't'}, {53, 'b'}}}},
    {1, {{{53, 'T'}}}}, {1, {{{53, 'B'}}}}, {1, {{{54, 'T'}}}}, {1, {{{54, 'B'}}}},
    {3, {{{54, 't'}, {54, 'b'}, {55, 't'}}}}, {1, {{{55, 'T'}}}},
    {1, {{{55, 'B'}}}}, {3, {{{55, 'b'}, {56, 't'}, {56, 'b'}}}}, {1, {{{56, 'T'}}}},
    {1, {{{56, 'B'}}}}, {1, {{{57, 'T'}}}}, {1, {{{57, 'B'}}}}, {3, {{{57, 't'}, {57, 'b'}, {58, 't'}}}},
    {1, {{{58, 'T'}}}}, {1, {{{58, 'B'}}}}, {3, {{{58, 'b'}, {59, 't'}, {59, 'b'}}}},
    {1, {{{59, 'T'}}}}, {1, {{{59, 'B'}}}},
}};

// The frame of the first cell (x, y, w, h, texels); the others are offset by the cell.
struct EventFramePiece {
    float x, y, w, h, u0, v0, u1, v1;
};
// The pieces outline x 43 to 145 and y 72 to 142. Each side stacks three 20-high pieces, and the
// top and bottom edges each put four 20-wide pieces between their corners.
constexpr std::array<EventFramePiece, EventListPage::kFramePiecesPerCell> kEventListFrame = {{
    {142, 77, 2, 20, 73, 108, 75, 128}, {142, 97, 2, 20, 73, 108, 75, 128}, {142, 117, 2, 20, 73, 108, 75, 128},
    {44, 77, 2, 20, 75, 108, 77, 128},  {44, 97, 2, 20, 75, 108, 77, 128},  {44, 117, 2, 20, 75, 108, 77, 128},
    {43, 72, 16, 5, 77, 99, 93, 104},   {139, 72, 6, 5, 86, 94, 92, 99},
    {59, 72, 20, 5, 66, 89, 86, 94},    {79, 72, 20, 5, 66, 89, 86, 94},    {99, 72, 20, 5, 66, 89, 86, 94},
    {119, 72, 20, 5, 66, 89, 86, 94},   {43, 137, 6, 5, 86, 89, 92, 94},    {129, 137, 16, 5, 77, 104, 93, 109},
    {49, 137, 20, 5, 66, 94, 86, 99},   {69, 137, 20, 5, 66, 94, 86, 99},   {89, 137, 20, 5, 66, 94, 86, 99},
    {109, 137, 20, 5, 66, 94, 86, 99},
}};
// clang-format on

int32_t& listPage() { return databaseStatics().eventListPage; }
int32_t& column() { return databaseStatics().eventListColumn; }
int32_t& eventListRow() { return databaseStatics().eventListRow; }
// Page 1, row 2, column 3 gives 12 + 8 + 3 = 23, the last event. The table lookups by this number
// have no range check, so the cursors must stay within 0..1, 0..2 and 0..3.
int32_t cursorEvent() { return 12 * listPage() + 4 * eventListRow() + column(); }

float eventCellX(int c) { return 46 + 112 * static_cast<float>(c); }
float eventCellY(int r) { return 77 + 98 * static_cast<float>(r); }

}  // namespace

// An event out of range gives -1, which menuFlag reads as not set.
int32_t eventListFlag(int32_t event) { return event >= 0 && event < EventListPage::kEvents ? kFlags[event] : -1; }

void eventListShowHelp() {
    TextBoxes& boxes = TextBoxes::instance();
    boxes.clear(0);
    // Reads the stored cursor, so callers must update page, row and column first.
    const int32_t e = cursorEvent();
    const char* text =
        stringsGet(menuFlag(kFlags[static_cast<size_t>(e)]) ? kEventListFirstHelpText + e : kHiddenHelpText);
    boxes.set(32, 369, 448, 32, 0, "%s\n", text);
    boxes.boxes[0].revealStep = 4;
}

void EventListPage::enter() {
    buildFrame();
    buildTitle(stringsGet(kEventListTitleText));
    open = 1;
    fadeAlpha = 0;
    // Has to come before showPage below, which reads the stored page. Without a reset the page
    // opens on the event where the cursor was left.
    if (menuCursorResets()) listPage() = 0, column() = 0, eventListRow() = 0;
    TextureBank& bank = TextureBank::instance();
    for (int slot = kFirstThumbSlot; slot <= kCoverSlot; ++slot) bank.load(slot);
    SpriteList& list = SpriteList::instance();
    const int fill = WindowGradient::instance().textureId();
    // The cursor bar is made only when the gradient has a texture; otherwise it gets no sprite
    // here, which is why update tests the pointer.
    if (fill >= 0) cursorSprite = list.alloc(42, 71, 0, 104, 72, 0, 1, 32, 32, fill, 0);
    for (int cell = 0; cell < kCells; ++cell) {
        const float dx = 112 * static_cast<float>(cell % 4);
        const float dy = 98 * static_cast<float>(cell / 4);
        for (int k = 0; k < kFramePiecesPerCell; ++k) {
            const EventFramePiece& p = kEventListFrame[static_cast<size_t>(k)];
            framePieces[static_cast<size_t>(cell * kFramePiecesPerCell + k)] =
                list.alloc(p.x + dx, p.y + dy, 1, p.w, p.h, p.u0, p.v0, p.u1, p.v1, kEventListFrameSlot, 1);
        }
        // Every cell gets a cover, locked or not; update decides which ones fade away. They stay
        // in place across page changes, unlike the thumbnails.
        covers[static_cast<size_t>(cell)] =
            list.alloc(eventCellX(cell % 4), eventCellY(cell / 4), 1.5f, 96, 60, 32, 0, 128, 60, kCoverSlot, 0);
    }
    upArrow = list.alloc(23, 60, 1, 12, 13, 13, 17, 25, 30, kEventListArrowSlot, 1);
    downArrow = list.alloc(23, 321, 1, 13, 13, 0, 17, 13, 30, kEventListArrowSlot, 1);
    showPage(listPage());
    buildPanel(static_cast<int>(PanelLayout::ThreeLines));
    // Starts the menu music only when no track is current, so one already playing isn't restarted.
    if (soundManager().currentBgm() == -1) soundManager().playBgm(kEventListMusic, 4, 1);
}

// Also called from handleInput before a movie. Clearing open makes update, the input handler and
// both pointer methods return early from then on.
void EventListPage::leave() {
    freePanel();
    TextBoxes::instance().clear(0);
    freeFrame();
    open = 0;
    for (SpriteNode*& s : thumbnails) menuFreeSprite(s);
    menuFreeSprite(cursorSprite);
    for (SpriteNode*& s : framePieces) menuFreeSprite(s);
    for (SpriteNode*& s : covers) menuFreeSprite(s);
    menuFreeSprite(upArrow);
    menuFreeSprite(downArrow);
    TextureBank& bank = TextureBank::instance();
    for (int slot = kFirstThumbSlot; slot <= kCoverSlot; ++slot) bank.unload(slot);
}

std::unique_ptr<MenuPage> EventListPage::makeNext() { return std::make_unique<OptionPage>(); }

// Sets fadeAlpha to 0, which blocks input until update has brought the new page in. It leaves row
// and column alone, so the caller places the cursor.
void EventListPage::showPage(int32_t page) {
    listPage() = page;
    // The covers' own fade starts at 64 and loses 2 per update, so it takes 32 updates once the
    // page fade is full.
    coverAlpha = 64;
    fadeAlpha = 0;
    for (SpriteNode*& s : thumbnails) menuFreeSprite(s);
    SpriteList& list = SpriteList::instance();
    // Counts pieces, not cells, because some cells use three. Both pages come to 18 pieces, and
    // the thumbnails array must hold that many.
    size_t slot = 0;
    for (int cell = 0; cell < kCells; ++cell) {
        const int32_t event = 12 * page + cell;
        const Thumbnail& t = kThumbnails[static_cast<size_t>(event)];
        const float x = eventCellX(cell % 4);
        // Event 20, the first cell of the bottom row on page 1, is set 2 lower than its cell.
        const float y = eventCellY(cell / 4) + (event == 20 ? 2 : 0);
        for (int k = 0; k < t.count; ++k) {
            const EventListPiece& p = t.pieces[static_cast<size_t>(k)];
            const bool strip = p.part == 't' || p.part == 'b';
            const float v0 = p.part == 'T' || p.part == 't' ? 0 : 60;
            const float u0 = strip ? 96 : 0;
            const float w = strip ? 32 : 96;
            thumbnails[slot++] =
                list.alloc(x + 32 * static_cast<float>(k), y, 0, w, 60, u0, v0, u0 + w, v0 + 60, p.slot, 0);
        }
    }
}

void EventListPage::update() {
    if (!open) return;
    animateTitle();
    if (!titleSettled) return;
    menuBlinkStep(blinkAngle);
    // Held back while a menu fade is running. The cap matters because input and the cover fade
    // test for exactly kMenuFadeFull.
    if (fadeAlpha < kMenuFadeFull && !menuFadeRuns()) fadeAlpha = std::min(fadeAlpha + 3, kMenuFadeFull);
    if (fadeAlpha == kMenuFadeFull && coverAlpha > 0) coverAlpha = std::max(coverAlpha - 2, 0);
    // Brings up the first help text after opening; later cursor moves replace it through moved.
    if (!TextBoxes::instance().isActive(0) && fadeAlpha == kMenuFadeFull) eventListShowHelp();
    const uint32_t white = menuWithAlpha(kMenuSpriteWhite, fadeAlpha);
    if (cursorSprite) {
        // The sprite is placed by its centre: the first cell's bar is 104 by 72 at 42, 71, which
        // gives 94, 107. Column 2, row 1 gives 318, 205.
        cursorSprite->cx = 112 * static_cast<float>(column()) + 94;
        cursorSprite->cy = 98 * static_cast<float>(eventListRow()) + 107;
        cursorSprite->colour = white;
    }
    for (SpriteNode* s : framePieces) menuSetColour(s, white);
    // Thumbnails stay invisible until the covers are full, so a locked picture can't show through
    // a cover that is still fading in.
    for (SpriteNode* s : thumbnails) menuSetColour(s, fadeAlpha < kMenuFadeFull ? 0 : white);
    for (int cell = 0; cell < kCells; ++cell) {
        const bool viewable = menuFlag(kFlags[static_cast<size_t>(12 * listPage() + cell)]);
        // Covers first fade in with the page. Then those of unlocked events switch to coverAlpha
        // and clear, while locked ones stay at full.
        const int32_t alpha = viewable && fadeAlpha == kMenuFadeFull ? coverAlpha : fadeAlpha;
        menuSetColour(covers[static_cast<size_t>(cell)], menuWithAlpha(kMenuSpriteWhite, alpha));
    }
    menuSetColour(upArrow, listPage() == 1 ? white : 0);
    menuSetColour(downArrow, listPage() == 0 ? white : 0);
    TextPrinter::instance().colour = kMenuTextRest;
}

// Call this after the cursor and page have changed, since the help text is looked up from them.
void EventListPage::moved(int32_t sound) {
    eventListShowHelp();
    menuPlaySe(sound);
}

void EventListPage::handleInput() {
    if (!open || fadeAlpha != kMenuFadeFull) return;
    const PadState& pad = padState();
    if (pad.pressed & kPadCross) {
        const int32_t event = cursorEvent();
        if (!menuFlag(kFlags[static_cast<size_t>(event)])) {
            menuPlaySe(kSeRefused);
            return;
        }
        // The event number was taken before this point and the cursors are not touched, so the
        // page can reopen on the same event.
        leave();
        // Event 0 plays movie 2 and event 23 movie 25.
        eventMovieIndex() = event + kFirstMovie;
        eventMovieReturnPage() = kEventListType;
        SceneManager::instance().request(sceneIdPack("EvMovie."));
        soundManager().stopBgm(8);
        return;
    }
    if (pad.pressed & kPadCircle) {
        goOn = 1;
        menuPlaySe(kSePage);
        return;
    }
    // Columns stop at the edges and don't wrap. The vertical test below is separate, so one call
    // can move both ways.
    if ((pad.repeat & kMenuLeft) && column() > 0) {
        column() -= 1;
        moved(kSeCursor);
    } else if ((pad.repeat & kMenuRight) && column() < 3) {
        column() += 1;
        moved(kSeCursor);
    }
    if (pad.repeat & kMenuUp) {
        // Crossing a page edge keeps the column: event 13, at row 0, column 1 of page 1, leads to
        // row 2 of page 0, which is event 9. The outer edges of the list do nothing.
        if (listPage() == 1 && eventListRow() == 0) {
            eventListRow() = 2;
            showPage(0);
            moved(kSePage);
        } else if (eventListRow() > 0) {
            eventListRow() -= 1;
            moved(kSeCursor);
        }
    } else if (pad.repeat & kMenuDown) {
        if (listPage() == 0 && eventListRow() == 2) {
            eventListRow() = 0;
            showPage(1);
            moved(kSePage);
        } else if (eventListRow() < 2) {
            eventListRow() += 1;
            moved(kSeCursor);
        }
    }
}

void EventListPage::pointerHover() {
    if (!open || fadeAlpha != kMenuFadeFull) return;
    const int32_t index = menuPointerHoverIndex(this);
    // The upper bound leaves out the arrow regions, 16 and 17. Skipping the current cell keeps a
    // resting pointer from restarting the help text and sound.
    if (index >= 0 && index < kCells && index != 4 * eventListRow() + column()) {
        eventListRow() = index / 4;
        column() = index % 4;
        moved(kSeCursor);
    }
}

void EventListPage::pointerRegions() {
    if (!open || !titleSettled) return;
    for (int cell = 0; cell < kCells; ++cell) {
        // Each region matches the cursor bar's rectangle and stands for the cross button, so a
        // click takes the same path and flag check as the pad.
        menuPointerAddRegion(this, cell, 42 + 112 * static_cast<float>(cell % 4),
                             71 + 98 * static_cast<float>(cell / 4), 104, 72, kPadCross, 0);
    }
    // Only the arrow that update shows on this page gets a region.
    if (listPage() == 1) menuPointerAddRegion(this, 16, 19, 56, 20, 21, kPadUp, 0);
    if (listPage() == 0) menuPointerAddRegion(this, 17, 19, 317, 21, 21, kPadDown, 0);
}

}  // namespace zimbrel::game::ui
