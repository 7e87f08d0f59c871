/*
 * Lets the player page through characters, look at their pictures and replay talks, with game
 * flags deciding what is unlocked. A table built once gives each character's picture textures,
 * their flags and its range of talks. The selected character is kept in databaseStatics, outside
 * the page, while picture, row and scroll position are page members that change() resets. change()
 * is the route to another character: it releases the old picture, finds a selectable entry and
 * loads the new one. update then fades the list in, and input waits for that fade.
 */
#include "game/menus/character_list_page.h"

#include <algorithm>
#include <cstdio>

#include "audio/sound_manager.h"
#include "game/menus/database_page.h"
#include "game/menus/option_page.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_flags.h"
#include "game/shell/text_language.h"
#include "game/talk/talk_manager.h"
#include "game/ui2d/menu_draw.h"
#include "game/ui2d/menu_pointer.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/text_boxes.h"
#include "game/ui2d/text_printer.h"
#include "game/ui2d/texture_bank.h"
#include "game/ui2d/window_gradient.h"
#include "pad_state.h"

namespace zimbrel::game::ui {

namespace {

constexpr int32_t kTitleText = 7;
constexpr int32_t kTalksHelpText = 259;
constexpr int32_t kFirstNameText = 260;
constexpr int32_t kFirstDescriptionText = 310;
constexpr int32_t kListMusic = 25;
constexpr uint32_t kListMusicFlag = 951;
constexpr int32_t kFirstPicture = 143;
constexpr int32_t kLastPicture = 282;
constexpr int kCharacterListFrameSlot = 49;
constexpr int kPlateSlot = 39;
constexpr int kCharacterListArrowSlot = 40;

// Without count and first the character has no talks, and update shows its description instead of
// the talk help.
CharacterListRow row(std::array<int32_t, 4> textures, std::array<int32_t, 4> flags, int32_t count = 0,
                     int32_t first = 0) {
    return {textures, flags, count, first};
}

// A texture of -1 means no picture in that place; a flag of -1 beside a real texture means it
// needs no flag, as for the first picture of character 0. Each texture is the first of a run that
// showPicture loads, so the two-part pictures of characters 0 to 15 are numbered 2 apart.
std::array<CharacterListRow, CharacterListPage::kCharacters> buildTable() {
    std::array<CharacterListRow, CharacterListPage::kCharacters> t{};
    const std::array<int32_t, 4> none = {-1, -1, -1, -1};
    for (CharacterListRow& r : t) r = row(none, none);
    t[0] = row({143, 145, 147, -1}, {-1, 3084, 3112, -1}, 8, 2700);
    t[1] = row({149, -1, -1, -1}, {3086, -1, -1, -1});
    t[2] = row({151, -1, -1, -1}, {3085, -1, -1, -1});
    t[3] = row({153, 155, -1, -1}, {3087, 3113, -1, -1});
    t[4] = row({157, -1, -1, -1}, {3089, -1, -1, -1}, 11, 2665);
    t[5] = row({159, 161, -1, -1}, {3090, 3091, -1, -1});
    for (int32_t c = 6; c <= 10; ++c) t[c] = row({163 + 2 * (c - 6), -1, -1, -1}, {3092 + (c - 6), -1, -1, -1});
    t[11] = row({173, -1, -1, -1}, {3097, -1, -1, -1}, 8, 2684);
    t[12] = row({175, -1, -1, -1}, {3098, -1, -1, -1}, 8, 2645);
    t[13] = row({177, -1, -1, -1}, {3099, -1, -1, -1}, 8, 2655);
    t[14] = row({179, -1, -1, -1}, {3100, -1, -1, -1}, 8, 2692);
    t[15] = row({181, 183, -1, -1}, {3101, 3102, -1, -1});
    t[16] = row({185, -1, -1, -1}, {3103, -1, -1, -1});
    t[17] = row({186, -1, -1, -1}, {3105, -1, -1, -1});
    t[18] = row({189, 191, -1, -1}, {3106, 3107, -1, -1});
    t[19] = row({193, -1, -1, -1}, {3108, -1, -1, -1}, 8, 2676);
    t[20] = row({194, -1, -1, -1}, {3109, -1, -1, -1});
    t[21] = row({196, -1, -1, -1}, {3110, -1, -1, -1});
    t[22] = row({198, -1, -1, -1}, {3111, -1, -1, -1});
    t[23] = row({200, 201, 202, -1}, {3186, 3187, 3188, -1}, 8, 2819);
    t[24] = row({203, 204, 205, -1}, {3189, 3190, 3191, -1}, 8, 2787);
    t[25] = row({206, 207, 208, 209}, {3192, 3114, 3193, 3194}, 8, 2779);
    constexpr std::array<int32_t, 14> kFirst26 = {2867, 2835, 2851, 2899, 2827, 2803, 2739,
                                                  2891, 2763, 2771, 2811, 2843, 2907, 2755};
    // Pictures and flags advance by three per character, but the talks follow no such order and
    // need their own list. Character 27 gets textures 213 to 215, flags 3198 to 3200 and talks
    // 2835 to 2842.
    for (int32_t c = 26; c <= 39; ++c) {
        const int32_t tex = 210 + 3 * (c - 26);
        const int32_t flag = 3195 + 3 * (c - 26);
        t[c] = row({tex, tex + 1, tex + 2, -1}, {flag, flag + 1, flag + 2, -1}, 8, kFirst26[c - 26]);
    }
    t[40] = row({252, 253, 254, 255}, {3237, 3115, 3238, 3239}, 8, 2795);
    constexpr std::array<int32_t, 9> kFirst41 = {2859, 2875, 2747, 2883, 2711, 2931, 2923, 2939, 2915};
    for (int32_t c = 41; c <= 49; ++c) {
        const int32_t tex = 256 + 3 * (c - 41);
        const int32_t flag = 3240 + 3 * (c - 41);
        // Character 45 has 28 talks instead of 8: its first is 2711, so they end at 2738, just
        // before the 2739 where character 32 starts.
        t[c] = row({tex, tex + 1, tex + 2, -1}, {flag, flag + 1, flag + 2, -1}, c == 45 ? 28 : 8, kFirst41[c - 41]);
    }
    return t;
}

// The frame pieces of texture 49: top-left, size, texels.
struct Piece {
    float x, y, w, h, u0, v0, u1, v1;
};
// clang-format off
constexpr std::array<Piece, CharacterListPage::kFramePieces> kFrame = {{
    {0, 64, 15, 9, 9, 46, 24, 55},      {7, 73, 6, 26, 21, 102, 27, 128},   {0, 99, 15, 15, 0, 57, 15, 72},
    {15, 110, 8, 17, 15, 55, 23, 72},   {9, 127, 20, 11, 0, 72, 20, 83},
    {9, 138, 20, 21, 0, 83, 20, 104},   {9, 159, 20, 21, 0, 83, 20, 104},   {9, 180, 20, 21, 0, 83, 20, 104},
    {9, 201, 20, 21, 0, 83, 20, 104},   {9, 222, 20, 21, 0, 83, 20, 104},   {9, 243, 20, 21, 0, 83, 20, 104},
    {9, 264, 20, 21, 0, 83, 20, 104},
    {0, 282, 21, 24, 0, 104, 21, 128},  {43, 71, 180, 3, 66, 42, 86, 45},   {43, 101, 180, 3, 46, 42, 66, 45},
    {30, 71, 13, 3, 100, 42, 113, 45},  {223, 71, 13, 3, 100, 42, 113, 45}, {30, 101, 13, 3, 87, 42, 100, 45},
    {223, 101, 13, 3, 87, 42, 100, 45}, {236, 71, 14, 33, 24, 51, 38, 84},  {16, 71, 14, 33, 38, 51, 52, 84},
    {0, 76, 16, 23, 28, 86, 44, 109},
}};
// clang-format on

int32_t& index() { return databaseStatics().characterListIndex; }

// The index is not checked here; enter brings it into range before anything on the page uses it.
const CharacterListRow& current() { return characterListTable()[static_cast<size_t>(index())]; }

bool flagOn(int32_t flag) { return flag == -1 || menuFlag(flag); }

// A character needs at least one picture whose flag is set; a picture without a flag does not
// count here, though pictureShown accepts it. Character 0 passes regardless, which gives the
// search in change() a place to stop.
bool selectable(int32_t c) {
    if (c == 0) return true;
    const CharacterListRow& r = characterListTable()[static_cast<size_t>(c)];
    for (size_t k = 0; k < r.textures.size(); ++k) {
        if (r.textures[k] != -1 && r.flags[k] != -1 && menuFlag(r.flags[k])) return true;
    }
    return false;
}

// Converts texels to fractions of the texture's size. While the bank reports no size, 128 is
// assumed, so texel 64 becomes 0.5.
void setTexels(SpriteNode* s, float u0, float v0, float u1, float v1) {
    if (!s) return;
    const TextureBank& bank = TextureBank::instance();
    const float w = bank.width(s->texture) > 0 ? static_cast<float>(bank.width(s->texture)) : 128;
    const float h = bank.height(s->texture) > 0 ? static_cast<float>(bank.height(s->texture)) : 128;
    s->uL = u0 / w;
    s->vT = v0 / h;
    s->uR = u1 / w;
    s->vB = v1 / h;
}

}  // namespace

const std::array<CharacterListRow, CharacterListPage::kCharacters>& characterListTable() {
    static const std::array<CharacterListRow, CharacterListPage::kCharacters> table = buildTable();
    return table;
}

// The last talks of two characters lie outside their consecutive range. Character 12 starts at
// 2645, so k = 7 gives 2652 and is redirected to 2654; character 13 starts at 2655 and its eighth
// talk moves from 2662 to 2664.
int32_t characterTalkNumber(int32_t character, int32_t k) {
    const int32_t n = characterListTable()[static_cast<size_t>(character)].firstTalk + k;
    if (n == 2652) return 2654;
    if (n == 2662) return 2664;
    return n;
}

int32_t CharacterListPage::talkNumber(int32_t k) const { return characterTalkNumber(index(), k); }

bool CharacterListPage::pictureShown(int i) const {
    const CharacterListRow& r = current();
    return r.textures[static_cast<size_t>(i)] != -1 && flagOn(r.flags[static_cast<size_t>(i)]);
}

// Works out the textures from the current index and pictureIndex, so it must run before either is
// changed; otherwise the old picture's textures would stay loaded.
void CharacterListPage::unloadPicture() {
    for (SpriteNode*& s : picture) menuFreeSprite(s);
    const int32_t first = current().textures[static_cast<size_t>(pictureIndex)];
    if (first == -1) return;
    for (int32_t t = first; t < first + 3; ++t) {
        // Three slots are tried whatever the picture's real length, and the range keeps this off
        // textures that are not pictures: from 282 only 282 itself is unloaded.
        if (t >= kFirstPicture && t <= kLastPicture) TextureBank::instance().unload(t);
    }
}

void CharacterListPage::showPicture() {
    const int32_t first = current().textures[static_cast<size_t>(pictureIndex)];
    if (first == -1) return;
    struct Place {
        float x, y, w, u1;
    };
    std::array<Place, 3> places{};
    int count = 2;
    const int32_t c = index();
    // These characters have one 256 by 256 texture per picture. Character 17 uses three, with a
    // 128 wide piece at the left, and the rest use two stacked textures, the lower one starting at
    // y 255 where the upper one ends.
    if (c == 16 || c == 19 || c >= 23) {
        count = 1;
        places[0] = {212, 93, 256, 256};
    } else if (c == 17) {
        count = 3;
        places = {{{128, 0, 128, 128}, {256, -1, 256, 256}, {256, 255, 256, 256}}};
    } else {
        places = {{{211, -1, 256, 256}, {211, 255, 256, 256}, {}}};
    }
    TextureBank& bank = TextureBank::instance();
    for (int k = 0; k < count; ++k) {
        const int32_t slot = first + k;
        if (!bank.isLoaded(slot)) bank.load(slot);
        const Place& p = places[static_cast<size_t>(k)];
        picture[static_cast<size_t>(k)] =
            SpriteList::instance().alloc(p.x, p.y, 0.5f, p.w, 256, 0, 0, p.u1, 256, slot, 1);
    }
}

// Moves to the next selectable character in the direction of step; 0 sets up the current one
// afresh.
void CharacterListPage::change(int step) {
    unloadPicture();
    int32_t c = index();
    // When set up afresh, a character whose first picture's flag is off is passed over in favour
    // of the next selectable one.
    if (step == 0 && c != 0 && !flagOn(characterListTable()[static_cast<size_t>(c)].flags[0])) step = 1;
    if (step != 0) {
        // Wraps at both ends, so -1 from character 0 goes to the last one. The loop ends at the
        // latest when it comes round to 0.
        do {
            c += step;
            if (c >= kCharacters) c = 0;
            if (c < 0) c = kCharacters - 1;
        } while (c != 0 && !selectable(c));
    }
    index() = c;
    pictureIndex = 0;
    // Starts on the first unlocked picture. Character 0 needs no search, since its picture 0 has
    // no flag.
    if (c != 0) {
        for (int k = 0; k < 4; ++k) {
            if (pictureShown(k)) {
                pictureIndex = k;
                break;
            }
        }
    }
    showPicture();
    // The emptied box is what makes update write the new character's text, and the zeroed
    // listAlpha both restarts the fade and holds back input until it is done.
    TextBoxes::instance().clear(0);
    talkCount = current().talkCount;
    talkRow = 0;
    talkTop = 0;
    listAlpha = 0;
}

void CharacterListPage::enter() {
    buildFrame();
    buildTitle(stringsGet(kTitleText));
    open = 1;
    goOn = 0;
    fadeAlpha = 0;
    // The index must be valid before change(0), which reads the table at once to release the
    // previous picture.
    if (menuCursorResets()) index() = 0;
    if (index() < 0 || index() >= kCharacters) index() = 0;
    change(0);
    SpriteList& list = SpriteList::instance();
    const int fill = WindowGradient::instance().textureId();
    // Without a gradient texture there is no cursor bar, and update has to allow for the null
    // pointer.
    if (fill >= 0) cursorBar = list.alloc(31, 123, 0, 112, 22, 0.3f, 1, 31.7f, 32, fill, 0);
    for (size_t k = 0; k < kFrame.size(); ++k) {
        const Piece& p = kFrame[k];
        framePieces[k] = list.alloc(p.x, p.y, 0, p.w, p.h, p.u0, p.v0, p.u1, p.v1, kCharacterListFrameSlot, 1);
    }
    namePlate = list.alloc(29, 73, 0, 207, 27, 50, 42, 58, 50, kPlateSlot, 1);
    leftArrow = list.alloc(29, 80, 0.9f, 10, 13, 25, 17, 35, 30, kCharacterListArrowSlot, 1);
    rightArrow = list.alloc(225, 80, 0.9f, 10, 13, 35, 17, 45, 30, kCharacterListArrowSlot, 1);
    for (int i = 0; i < kTalkRows; ++i) {
        const float y = 124 + 21 * static_cast<float>(i);
        // One row of the talk list: piece 5 is the label that differs between unlocked and locked
        // talks, 6 and 7 are the digits of its number, and the others are its frame. drawTalkRows
        // relies on these positions.
        auto& r = talkRows[static_cast<size_t>(i)];
        r[0] = list.alloc(126, y, 0.9f, 11, 10, 117, 61, 128, 71, kCharacterListFrameSlot, 1);
        r[1] = list.alloc(108, y, 0.9f, 18, 19, 38, 109, 56, 128, kCharacterListFrameSlot, 1);
        r[2] = list.alloc(33, y, 0.9f, 11, 19, 27, 109, 38, 128, kCharacterListFrameSlot, 1);
        r[3] = list.alloc(25, y - 5, 0.9f, 8, 18, 20, 84, 28, 102, kCharacterListFrameSlot, 1);
        r[4] = list.alloc(44, y, 0.9f, 64, 5, 24, 46, 40, 51, kCharacterListFrameSlot, 1);
        r[5] = list.alloc(44, y + 5, 0.9f, 50, 14, 57, 100, 107, 114, kCharacterListFrameSlot, 1);
        r[6] = list.alloc(94, y + 5, 0.9f, 7, 14, 65, 86, 72, 100, kCharacterListFrameSlot, 1);
        r[7] = list.alloc(101, y + 5, 0.9f, 7, 14, 65, 86, 72, 100, kCharacterListFrameSlot, 1);
    }
    upArrow = list.alloc(74, 109, 0.9f, 12, 13, 13, 17, 25, 30, kCharacterListArrowSlot, 1);
    downArrow = list.alloc(74, 293, 0.9f, 13, 13, 0, 17, 13, 30, kCharacterListArrowSlot, 1);
    buildPanel(static_cast<int>(PanelLayout::Narrow));
}

void CharacterListPage::leave() {
    freePanel();
    TextBoxes::instance().clear(0);
    freeFrame();
    open = 0;
    menuFreeSprite(cursorBar);
    for (SpriteNode*& s : framePieces) menuFreeSprite(s);
    menuFreeSprite(namePlate);
    menuFreeSprite(leftArrow);
    menuFreeSprite(rightArrow);
    for (auto& r : talkRows) {
        for (SpriteNode*& s : r) menuFreeSprite(s);
    }
    menuFreeSprite(upArrow);
    menuFreeSprite(downArrow);
    unloadPicture();
}

std::unique_ptr<MenuPage> CharacterListPage::makeNext() { return std::make_unique<OptionPage>(); }

void CharacterListPage::update() {
    if (!open) return;
    animateTitle();
    if (titleSettled) {
        menuBlinkStep(blinkAngle);
        menuFadeIn(fadeAlpha);
        menuFadeIn(listAlpha);
        TextBoxes& boxes = TextBoxes::instance();
        // The text is written only into an idle box, after the fade and while no talk runs. As
        // starting a talk clears the box, the help text and the list music are requested again
        // once the talk is over.
        if (!boxes.isActive(0) && listAlpha == kMenuFadeFull && !menuTalkRunning()) {
            const bool japanese = stringsLanguage() == TextLanguage::Japanese;
            const char* text = talkCount > 0 ? stringsGet(kTalksHelpText) : stringsGet(kFirstDescriptionText + index());
            if (talkCount == 0) boxes.clear(0);
            boxes.set(japanese ? 36 : 28, japanese ? 351 : 346, 360, 120, 0, "%s\n", text);
            boxes.boxes[0].revealStep = 4;
            soundManager().playBgm(kListMusic, 4, 1);
            GameFlags::instance().set(kListMusicFlag);
        }
        TextPrinter& printer = TextPrinter::instance();
        printer.scaleX = 9.28f;
        printer.scaleY = 10.98f;
        printer.depth = 1.9f;
        printer.colour = menuWithAlpha(kMenuTextPlain, fadeAlpha);
        const char* name = stringsGet(kFirstNameText + index());
        const float w = printer.measure("%s", name);
        // Centres the name in a field 188 wide that starts at x 38: a name 100 wide is printed
        // from 82.
        printer.penX = (188 - w) / 2 + 38;
        printer.penY = 78;
        printer.print("%s", name);
        const uint32_t white = menuWithAlpha(kMenuSpriteWhite, fadeAlpha);
        if (cursorBar) {
            // The sprite is placed by its centre, hence half the bar's height of 22 on top: row 2
            // gives 123 + 42 + 11 = 176.
            cursorBar->cy = 123 + 21 * static_cast<float>(talkRow) + 11;
            cursorBar->colour = talkCount > 0 ? white : 0;
        }
        for (SpriteNode* s : framePieces) menuSetColour(s, white);
        menuSetColour(namePlate, white);
        menuSetColour(leftArrow, white);
        menuSetColour(rightArrow, white);
        drawTalkRows();
        // The printer is shared, so the faded colour must not be left behind for whoever prints
        // next.
        printer.colour = kMenuTextRest;
    }
    // Runs even before the title has settled, so the talk window does not depend on the page's own
    // fades.
    menuTalkUpdateWindow();
}

void CharacterListPage::drawTalkRows() {
    const uint32_t shown = menuWithAlpha(kMenuSpriteWhite, listAlpha);
    for (int i = 0; i < kTalkRows; ++i) {
        auto& r = talkRows[static_cast<size_t>(i)];
        const int32_t k = talkTop + i;
        const bool present = k < talkCount;
        for (SpriteNode* s : r) menuSetColour(s, present ? shown : 0);
        if (!present) continue;
        // The flag with the talk's own number tells whether it is unlocked. The sprites are reused
        // as the list scrolls, so both branches set the label and digit texels again.
        if (menuFlag(talkNumber(k))) {
            setTexels(r[5], 57, 100, 107, 114);
            char text[16];
            // Two digits are enough, as the longest list has 28 talks; the first row of an
            // unscrolled list reads 01.
            std::snprintf(text, sizeof text, "%02d", k + 1);
            for (int g = 0; g < 2; ++g) {
                menuGlyphSet(r[6 + static_cast<size_t>(g)], text[g]);
                // Half of the height 14 that the digit sprites were allocated with.
                if (r[6 + static_cast<size_t>(g)]) r[6 + static_cast<size_t>(g)]->hh = 7;
            }
        } else {
            setTexels(r[5], 92, 72, 128, 86);
            setTexels(r[6], 65, 86, 72, 100);
            setTexels(r[7], 65, 86, 72, 100);
        }
    }
    menuSetColour(upArrow, talkTop > 0 ? shown : 0);
    menuSetColour(downArrow, talkTop + kTalkRows < talkCount ? shown : 0);
}

void CharacterListPage::handleInput() {
    if (!open || fadeAlpha != kMenuFadeFull || listAlpha != kMenuFadeFull) return;
    const PadState& pad = padState();
    // A running talk is ended before the character changes. Left and right react to a fresh press
    // only, while up and down also repeat when held.
    if (pad.pressed & (kMenuLeft | kMenuRight)) {
        menuTalkEnd();
        change((pad.pressed & kMenuLeft) ? -1 : 1);
    } else if (pad.repeat & kMenuUp) {
        // The sum of both values is the selected talk. The cursor moves inside the visible rows
        // first, and the list scrolls only once it stands on the edge row.
        if (talkTop + talkRow > 0) {
            if (talkRow > 0) {
                talkRow -= 1;
            } else {
                talkTop -= 1;
            }
            menuPlaySe(kSeCursor);
        }
    } else if (pad.repeat & kMenuDown) {
        if (talkTop + talkRow + 1 < talkCount) {
            if (talkRow < kTalkRows - 1) {
                talkRow += 1;
            } else {
                talkTop += 1;
            }
            menuPlaySe(kSeCursor);
        }
    } else if (pad.pressed & kPadCross) {
        // A character without talks has firstTalk 0, so talkNumber would yield a number that
        // belongs to no talk of the list.
        if (talkCount == 0) return;
        const int32_t number = talkNumber(talkTop + talkRow);
        if (!menuFlag(number)) {
            menuPlaySe(kSeRefused);
            return;
        }
        TextBoxes::instance().clear(0);
        talkStartById(number);
    } else if (pad.pressed & kPadCircle) {
        // During a talk the first Circle only stops it; another one is needed to leave the page.
        if (menuTalkRunning()) {
            menuTalkEnd();
        } else {
            goOn = 1;
        }
        menuPlaySe(kSePage);
    } else if (pad.pressed & kPadR3) {
        int next = pictureIndex;
        // Four steps lead back to the starting picture, so with a single unlocked one nothing is
        // reloaded. With pictures 0 and 2 unlocked, the search from 2 skips 3 and stops at 0.
        for (int step = 0; step < 4; ++step) {
            next = next == 3 ? 0 : next + 1;
            if (pictureShown(next)) break;
        }
        if (next != pictureIndex && pictureShown(next)) {
            unloadPicture();
            pictureIndex = next;
            showPicture();
        }
    }
}

void CharacterListPage::pointerHover() {
    if (!open || fadeAlpha != kMenuFadeFull || listAlpha != kMenuFadeFull) return;
    const int32_t i = menuPointerHoverIndex(this);
    // Hovering selects among the visible rows that hold a talk and does not scroll.
    if (i >= 0 && i < kTalkRows && i != talkRow && talkTop + i < talkCount) {
        talkRow = i;
        menuPlaySe(kSeCursor);
    }
}

void CharacterListPage::pointerRegions() {
    if (!open || !titleSettled) return;
    // The bounds start inside out, so without picture sprites no region is added. Clipping to the
    // 512 by 448 screen matters for stacked pictures, whose lower half reaches down to y 511.
    float x0 = 512;
    float y0 = 448;
    float x1 = 0;
    float y1 = 0;
    for (const SpriteNode* s : picture) {
        if (!s) continue;
        x0 = std::min(x0, s->cx - s->hw);
        y0 = std::min(y0, s->cy - s->hh);
        x1 = std::max(x1, s->cx + s->hw);
        y1 = std::max(y1, s->cy + s->hh);
    }
    x0 = std::max(x0, 0.0f);
    y0 = std::max(y0, 0.0f);
    x1 = std::min(x1, 512.0f);
    y1 = std::min(y1, 448.0f);
    if (x1 > x0 && y1 > y0) menuPointerAddRegion(this, 32, x0, y0, x1 - x0, y1 - y0, kPadR3, 0);
    for (int i = 0; i < kTalkRows && talkTop + i < talkCount; ++i) {
        menuPointerAddRegion(this, i, 31, 123 + 21 * static_cast<float>(i), 112, 22, kPadCross, 0);
    }
    // The arrows stand in for the direction buttons, and the scroll arrows take clicks only while
    // there is something further that way, matching when drawTalkRows shows them.
    menuPointerAddRegion(this, 16, 25, 76, 18, 21, kPadLeft, 0);
    menuPointerAddRegion(this, 17, 221, 76, 18, 21, kPadRight, 0);
    if (talkTop > 0) menuPointerAddRegion(this, 18, 70, 105, 20, 21, kPadUp, 0);
    if (talkTop + kTalkRows < talkCount) menuPointerAddRegion(this, 19, 70, 289, 21, 21, kPadDown, 0);
}

}  // namespace zimbrel::game::ui
