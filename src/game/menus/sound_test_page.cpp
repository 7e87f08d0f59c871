/*
 * Lets the player pick a music track from a two-page list and plays it, going on to the next
 * playable track when one ends. The page is in one of three states: idle, playing (playingTrack is
 * set), or waiting for music that is still reported although no track was chosen here. Only the
 * idle state accepts cursor moves and a new track, and the list is dimmed in the other two. The
 * cursor and list page live in the shared database statics, so they outlast the page and have to
 * be changed together. Music stops on entering, and the menu music starts again on leaving.
 */
#include "game/menus/sound_test_page.h"

#include <cstdio>
#include <cstring>

#include "audio/sound_manager.h"
#include "game/menus/database_page.h"
#include "game/menus/option_page.h"
#include "game/menus/sound_test_panel.h"
#include "game/shell/frame_state.h"
#include "game/shell/text_language.h"
#include "game/ui2d/menu_draw.h"
#include "game/ui2d/menu_pointer.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/text_boxes.h"
#include "game/ui2d/texture_bank.h"
#include "pad_state.h"

namespace zimbrel::game::ui {

namespace {

constexpr int kTitleSlot = 67;
constexpr int kSoundTestGlyphSlot = 35;
constexpr int kSoundTestArrowSlot = 40;
constexpr int kLabelSlot = 48;
constexpr int32_t kSoundTestTitleText = 8;
constexpr int32_t kHelpText = 360;
constexpr int32_t kFirstTrackFlag = 926;
constexpr int32_t kMenuMusic = 24;
constexpr int32_t kTicksPerSecond = 30;
// One hour at 30 ticks a second (30 * 3600), which keeps the minutes to two digits.
constexpr int32_t kTimeWrap = 108000;
constexpr int kColumnRows = 9;
// Has to agree with kListRows: buildList() works out tracks as kListRows * page + k, while
// pageOf() and the cursor limits use this constant.
constexpr int kFirstPage1Track = 18;
constexpr float kDepth = 5.1f;
constexpr uint32_t kCursorRed = 0x00007f;
constexpr uint32_t kDimmed = 0x2f2f2f;
constexpr uint32_t kPlayingHeader = 0x407f7f7f;

struct SoundTestRect {
    float left, top, right, bottom;
};

// clang-format off
// Title pictures of texture 67: English, then Japanese.
constexpr std::array<std::array<SoundTestRect, 2>, SoundTestPage::kTracks> kTitles = {{
    {{{0, 0, 85, 17}, {0, 0, 83, 18}}},        {{{90, 0, 159, 17}, {147, 18, 216, 36}}},
    {{{0, 18, 124, 35}, {83, 0, 208, 18}}},    {{{0, 36, 107, 53}, {128, 54, 231, 72}}},
    {{{112, 36, 194, 53}, {144, 72, 227, 90}}}, {{{0, 54, 100, 71}, {0, 90, 99, 108}}},
    {{{0, 72, 104, 89}, {0, 108, 124, 126}}},  {{{109, 72, 225, 89}, {99, 90, 214, 108}}},
    {{{0, 90, 108, 107}, {124, 108, 231, 126}}}, {{{113, 90, 207, 107}, {160, 36, 254, 54}}},
    {{{0, 108, 131, 125}, {0, 126, 106, 143}}}, {{{136, 108, 232, 125}, {0, 144, 96, 161}}},
    {{{0, 126, 62, 143}, {0, 162, 104, 179}}}, {{{67, 126, 151, 143}, {0, 180, 82, 197}}},
    {{{0, 144, 115, 161}, {0, 198, 78, 215}}}, {{{0, 162, 62, 179}, {0, 216, 62, 233}}},
    {{{67, 162, 133, 179}, {0, 234, 65, 251}}}, {{{138, 162, 249, 179}, {0, 18, 147, 36}}},
    {{{0, 180, 159, 197}, {0, 36, 160, 54}}},  {{{163, 180, 210, 197}, {63, 216, 112, 233}}},
    {{{0, 198, 74, 215}, {66, 234, 142, 251}}}, {{{79, 198, 116, 215}, {208, 0, 247, 18}}},
    {{{121, 198, 151, 215}, {79, 198, 111, 215}}}, {{{156, 198, 201, 215}, {83, 180, 125, 197}}},
    {{{206, 198, 236, 215}, {214, 90, 249, 108}}}, {{{0, 216, 128, 233}, {0, 54, 128, 72}}},
    {{{0, 234, 144, 251}, {0, 72, 144, 90}}},
}};
constexpr std::array<SoundTestRect, 2> kLocked = {{{216, 18, 256, 36}, {216, 18, 254, 35}}};
// clang-format on
constexpr float kLockedWidth = 40;

int8_t& soundTestCursor() { return databaseStatics().soundTestTrack; }
uint8_t& soundTestListPage() { return databaseStatics().soundTestListPage; }
int pageOf(int track) { return track >= kFirstPage1Track ? 1 : 0; }

// The picture is chosen when the sprite is made, by language and by whether the track is playable,
// so a later change of either shows only after a rebuild. Locked tracks share one picture, drawn
// 40 wide. The height is 18 in both languages, though the English pictures are 17 texels high.
SpriteNode* titleSprite(int track, float x, float y) {
    const size_t language = stringsLanguage() == TextLanguage::Japanese ? 1 : 0;
    const bool playable = soundTestTrackPlayable(track);
    const SoundTestRect r = playable ? kTitles[static_cast<size_t>(track)][language] : kLocked[language];
    const float w = playable ? r.right - r.left : kLockedWidth;
    return SpriteList::instance().alloc(x, y, kDepth, w, 18, r.left, r.top, r.right, r.bottom, kTitleSlot, 0);
}

// Starts with empty texels and shows nothing until menuGlyphSet() gives it a character.
SpriteNode* glyph(float x, float y) {
    return SpriteList::instance().alloc(x, y, kDepth, 8, 12, 0, 0, 0, 0, kSoundTestGlyphSlot, 0);
}

// Characters beyond the glyph count are dropped, and spare glyphs get NUL, so no old character
// stays behind a shorter text.
template <size_t N>
void soundTestSetGlyphs(std::array<SpriteNode*, N>& glyphs, const char* text) {
    const size_t length = std::strlen(text);
    for (size_t k = 0; k < N; ++k) menuGlyphSet(glyphs[k], k < length ? text[k] : '\0');
}

}  // namespace

// Each track has its own menu flag, counted from 926: track 5 is playable when flag 931 is set.
// The track is not range-checked here.
bool soundTestTrackPlayable(int track) { return menuFlag(kFirstTrackFlag + track); }

// The title texture is loaded before buildList() and showTitle(), which make sprites from it. The
// list opens at the kept page and cursor unless the menu asks for a reset, and then both go to 0
// so that they still match.
void SoundTestPage::enter() {
    buildFrame();
    buildTitle(stringsGet(kSoundTestTitleText));
    open = 1;
    fadeAlpha = 0;
    blinkAngle = 0;
    playingTrack = kNone;
    TextureBank::instance().load(kTitleSlot);
    if (menuCursorResets()) {
        soundTestCursor() = 0;
        soundTestListPage() = 0;
    }
    menuSoundTestPanelBuild();
    buttonIcons[0] = menuButtonIcon(169, 363, 1, 16, 17, kPadCross, true);
    buttonIcons[1] = menuButtonIcon(230, 361, 1, 16, 17, kPadCircle, true);
    SpriteList& list = SpriteList::instance();
    labels[0] = list.alloc(188, 363, kDepth, 30, 14, 0, 68, 30, 82, kLabelSlot, 0);
    labels[1] = list.alloc(250, 363, kDepth, 29, 14, 30, 68, 59, 82, kLabelSlot, 0);
    labels[2] = list.alloc(295, 363, kDepth, 48, 14, 59, 68, 107, 82, kLabelSlot, 0);
    separator = list.alloc(284, 364, kDepth, 5, 12, 70, 0, 75, 12, kSoundTestGlyphSlot, 0);
    headerNumber[0] = glyph(124, 85);
    headerNumber[1] = glyph(132, 85);
    for (size_t k = 0; k < timeGlyphs.size(); ++k) timeGlyphs[k] = glyph(353 + 8 * static_cast<float>(k), 85);
    buildList(soundTestListPage());
    showTitle(soundTestCursor());
    buildPanel(static_cast<int>(PanelLayout::OneLine));
    soundManager().stopBgm(8);
}

// buildList(-1) frees the list without building a new one. Text box 0 is cleared because update()
// opened it, and the texture is unloaded after the title sprites are gone.
void SoundTestPage::leave() {
    freePanel();
    TextBoxes::instance().clear(0);
    freeFrame();
    open = 0;
    menuSoundTestPanelFree();
    buildList(-1);
    for (SpriteNode*& s : headerNumber) menuFreeSprite(s);
    menuFreeSprite(headerTitle);
    for (SpriteNode*& s : timeGlyphs) menuFreeSprite(s);
    for (SpriteNode*& s : buttonIcons) menuFreeSprite(s);
    for (SpriteNode*& s : labels) menuFreeSprite(s);
    menuFreeSprite(separator);
    TextureBank::instance().unload(kTitleSlot);
    soundManager().playBgm(kMenuMusic, 8, 1);
}

std::unique_ptr<MenuPage> SoundTestPage::makeNext() { return std::make_unique<OptionPage>(); }

// Frees the old list, then builds the given page; a negative page stops after the freeing and
// leaves the stored page as it was. Rows run down the first column and then the second: k = 13 is
// column 1, row 4, with its number at x 275, y 233. The loop also ends at the last track, so the
// second page may be shorter.
void SoundTestPage::buildList(int page) {
    for (auto& pair : listNumbers) {
        for (SpriteNode*& s : pair) menuFreeSprite(s);
    }
    for (SpriteNode*& s : listTitles) menuFreeSprite(s);
    for (SpriteNode*& s : pageArrows) menuFreeSprite(s);
    if (page < 0) return;
    soundTestListPage() = static_cast<uint8_t>(page);
    for (int k = 0; k < kListRows && kListRows * page + k < kTracks; ++k) {
        const int track = kListRows * page + k;
        const float column = static_cast<float>(k / kColumnRows);
        const float row = static_cast<float>(k % kColumnRows);
        const float x = 35 + 240 * column;
        auto& numbers = listNumbers[static_cast<size_t>(k)];
        numbers[0] = glyph(x, 129 + 26 * row);
        numbers[1] = glyph(x + 8, 129 + 26 * row);
        char text[16];
        std::snprintf(text, sizeof text, "%2d", track + 1);
        soundTestSetGlyphs(numbers, text);
        listTitles[static_cast<size_t>(k)] = titleSprite(track, 61 + 240 * column, 128 + 26 * row);
    }
    SpriteList& list = SpriteList::instance();
    // With two pages there is one way to turn: the arrows stand at the right edge on page 0 and at
    // the left edge on page 1, with the matching picture.
    const float u0 = page == 0 ? 35 : 25;
    const float x = page == 0 ? 478 : 24;
    pageArrows[0] = list.alloc(x, 99, 1, 10, 13, u0, 17, u0 + 10, 30, kSoundTestArrowSlot, 1);
    pageArrows[1] = list.alloc(x, 366, 1, 10, 13, u0, 17, u0 + 10, 30, kSoundTestArrowSlot, 1);
}

void SoundTestPage::showTitle(int track) {
    menuFreeSprite(headerTitle);
    headerTitle = titleSprite(track, 151, 84);
}

bool SoundTestPage::musicReported() const { return soundManager().currentBgm() != -1; }

void SoundTestPage::update() {
    if (!open) return;
    animateTitle();
    if (!titleSettled) return;
    menuBlinkStep(blinkAngle);
    menuFadeIn(fadeAlpha);
    TextBoxes& boxes = TextBoxes::instance();
    // The help waits for the full fade and is set again only when box 0 is no longer active, so
    // its text is not restarted on each update.
    if (!boxes.isActive(0) && fadeAlpha == kMenuFadeFull) {
        boxes.set(32, 403, 420, 40, 0, stringsGet(kHelpText));
        boxes.boxes[0].revealStep = 4;
    }
    const uint32_t white = menuWithAlpha(kMenuSpriteWhite, fadeAlpha);
    menuSoundTestPanelRecolour(static_cast<uint32_t>(fadeAlpha) << 24);
    for (SpriteNode* s : buttonIcons) menuSetColour(s, white);
    for (SpriteNode* s : labels) menuSetColour(s, white);
    menuSetColour(separator, white);
    for (SpriteNode* s : pageArrows) menuSetColour(s, white);
    drawHeader();
    drawList();
    // A track counts as ended when this page started one, no music is reported any more and
    // voicePlaying() gives 0 or 6. After a stop with Circle playingTrack is already kNone, so the
    // player does not move on by itself.
    if (playingTrack != kNone && !musicReported()) {
        const int32_t voice = soundManager().voicePlaying();
        if (voice == 0 || voice == 6) advanceAfterTrackEnd();
    }
}

// Shows the cursor's track number and the time played, or dashes when nothing plays. While a track
// plays the header has a fixed colour instead of the faded white.
void SoundTestPage::drawHeader() {
    char text[16];
    std::snprintf(text, sizeof text, "%2d", soundTestCursor() + 1);
    soundTestSetGlyphs(headerNumber, text);
    if (playingTrack == kNone) {
        std::snprintf(text, sizeof text, "--:--");
    } else {
        // Position 4530 gives 4530 / 1800 = 2 minutes and 930 / 30 = 31 seconds, shown as 02:31.
        // After 59:59 it starts again at 00:00.
        const int32_t t = soundManager().bgmStatus() % kTimeWrap;
        const int32_t minute = kTicksPerSecond * 60;
        std::snprintf(text, sizeof text, "%02d:%02d", t / minute, (t % minute) / kTicksPerSecond);
    }
    soundTestSetGlyphs(timeGlyphs, text);
    const uint32_t c = playingTrack == kNone ? menuWithAlpha(kMenuSpriteWhite, fadeAlpha) : kPlayingHeader;
    for (SpriteNode* s : headerNumber) menuSetColour(s, c);
    menuSetColour(headerTitle, c);
    for (SpriteNode* s : timeGlyphs) menuSetColour(s, c);
}

// Recolours the rows on each update, so a moved cursor or a change of state needs no redraw. The
// cursor's row keeps its own colour even when the rest is dimmed.
void SoundTestPage::drawList() {
    const bool dimmed = playingTrack != kNone || musicReported();
    for (int k = 0; k < kListRows; ++k) {
        const int track = kListRows * soundTestListPage() + k;
        uint32_t rgb = dimmed ? kDimmed : kMenuSpriteWhite;
        if (track == soundTestCursor()) rgb = kCursorRed;
        const uint32_t c = menuWithAlpha(rgb, fadeAlpha);
        for (SpriteNode* s : listNumbers[static_cast<size_t>(k)]) menuSetColour(s, c);
        menuSetColour(listTitles[static_cast<size_t>(k)], c);
    }
}

// Does not touch the cursor: both callers pass the track the cursor is already on, which keeps the
// number and title in the header in step.
void SoundTestPage::startTrack(int track) {
    playingTrack = static_cast<uint8_t>(track);
    soundManager().playBgm(track, 0, 0);
    showTitle(track);
}

// Looks for the next playable track after the cursor, going from the last back to the first. The
// kTracks steps end on the cursor's own track, so a single playable track plays again. The list is
// rebuilt because the new track may be on the other page.
void SoundTestPage::advanceAfterTrackEnd() {
    int track = soundTestCursor();
    for (int step = 0; step < kTracks; ++step) {
        track = track == kTracks - 1 ? 0 : track + 1;
        if (!soundTestTrackPlayable(track)) continue;
        soundTestCursor() = static_cast<int8_t>(track);
        startTrack(track);
        buildList(pageOf(track));
        return;
    }
    // No track is playable any more: the player stops.
    playingTrack = kNone;
}

// The page is compared before the cursor moves, and the list is rebuilt only when the target is on
// the other page.
void SoundTestPage::moveTo(int track) {
    if (pageOf(track) != soundTestListPage()) buildList(pageOf(track));
    soundTestCursor() = static_cast<int8_t>(track);
    showTitle(track);
    menuPlaySe(kSeCursor);
}

// Does nothing until the fade is full. The music state is read once at the top, so both halves
// judge by the same answer.
void SoundTestPage::handleInput() {
    if (!open || fadeAlpha != kMenuFadeFull) return;
    const PadState& pad = padState();
    const bool music = musicReported();
    if (playingTrack == kNone && !music) {
        const int track = soundTestCursor();
        // Up and down wrap within the page shown, from 0 to 17 on the first page, and never turn
        // it.
        const int first = soundTestListPage() == 0 ? 0 : kFirstPage1Track;
        const int last = soundTestListPage() == 0 ? kFirstPage1Track - 1 : kTracks - 1;
        if (pad.repeat & kMenuLeft) {
            // Left from the second page goes to track 0 whichever row it was on. On the first page
            // it moves from the second column to the same row of the first, 13 to 4, and does
            // nothing in the first column.
            if (soundTestListPage() == 1) {
                moveTo(0);
            } else if (track >= kColumnRows) {
                moveTo(track - kColumnRows);
            }
        } else if ((pad.repeat & kMenuRight) && soundTestListPage() == 0) {
            // Steps one column at a time: track 4 goes to 13, and from 13 the next step turns to
            // track 18 on the second page, whatever the row.
            moveTo(track >= kColumnRows ? kFirstPage1Track : track + kColumnRows);
        } else if (pad.repeat & kMenuUp) {
            moveTo(track == first ? last : track - 1);
        } else if (pad.repeat & kMenuDown) {
            moveTo(track == last ? first : track + 1);
        }
        // Reads the cursor again, so a move made in this same update counts. The return keeps a
        // Circle pressed together with Cross from being handled too.
        if (pad.pressed & kPadCross) {
            if (soundTestTrackPlayable(soundTestCursor())) {
                startTrack(soundTestCursor());
            } else {
                menuPlaySe(kSeRefused);
            }
            return;
        }
    }
    if (!(pad.pressed & kPadCircle)) return;
    // Circle depends on the state: idle leaves the page, playing stops the track and stays, and
    // music still reported after a stop is refused until it is gone.
    if (playingTrack == kNone && !music) {
        goOn = 1;
        menuPlaySe(kSePage);
    } else if (playingTrack != kNone) {
        soundManager().stopBgm(8);
        playingTrack = kNone;
        menuPlaySe(kSeCancelled);
    } else {
        menuPlaySe(kSeRefused);
    }
}

// Follows the pointer only in the idle state, as the pad does. Indices outside the track range are
// ignored, and the list is not rebuilt because the track regions cover just the page shown.
void SoundTestPage::pointerHover() {
    if (!open || fadeAlpha != kMenuFadeFull || playingTrack != kNone || musicReported()) return;
    const int32_t index = menuPointerHoverIndex(this);
    if (index >= 0 && index < kTracks && index != soundTestCursor()) {
        soundTestCursor() = static_cast<int8_t>(index);
        showTitle(index);
        menuPlaySe(kSeCursor);
    }
}

void SoundTestPage::pointerRegions() {
    if (!open || !titleSettled) return;
    // The region index of a row is its track number, which pointerHover() uses directly. Rows are
    // 26 high, the same as their spacing, so no gap lies between them.
    for (int k = 0; k < kListRows && kListRows * soundTestListPage() + k < kTracks; ++k) {
        const float x = k >= kColumnRows ? 269 : 29;
        const float y = 124 + 26 * static_cast<float>(k % kColumnRows);
        menuPointerAddRegion(this, kListRows * soundTestListPage() + k, x, y, 232, 26, kPadCross, 0);
    }
    // The Cross and Circle buttons get indices of their own, 64 and 65. Each region covers the
    // icon with its captions; the second spans both captions and the separator.
    menuPointerAddRegion(this, 64, 165, 359, 57, 24, kPadCross, 0);
    menuPointerAddRegion(this, 65, 226, 357, 120, 26, kPadCircle, 0);
    if (soundTestListPage() == 1) {
        menuPointerAddRegion(this, 80, 20, 95, 18, 21, kPadLeft, 0);
        menuPointerAddRegion(this, 81, 20, 362, 18, 21, kPadLeft, 0);
    } else {
        menuPointerAddRegion(this, 82, 474, 95, 18, 21, kPadRight, 0);
        menuPointerAddRegion(this, 83, 474, 362, 18, 21, kPadRight, 0);
    }
}

}  // namespace zimbrel::game::ui
