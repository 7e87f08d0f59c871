/*
 * Shows a scrolling grid of voice lines, plays the chosen one and opens a four-tile picture for a
 * row whose flags are all set. Column, row and top live in databaseStatics(), so they outlast the
 * page object; top plus row is the absolute table row. enter() makes the sprites, update() moves
 * and tints them each frame, and input counts only once the fade is full. pictureRow doubles as
 * the mode switch: from 0 up, a picture is showing and its four textures are held until
 * closePicture() or leave() releases them.
 */
#include "game/menus/voice_list_page.h"

#include <cstring>

#include "audio/sound_manager.h"
#include "game/menus/database_page.h"
#include "game/menus/option_page.h"
#include "game/shell/frame_state.h"
#include "game/shell/text_language.h"
#include "game/talk/talk_manager.h"
#include "game/ui2d/menu_pointer.h"
#include "game/ui2d/screen_fade.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/text_boxes.h"
#include "game/ui2d/texture_bank.h"
#include "game/ui2d/window_gradient.h"
#include "pad_state.h"

namespace zimbrel::game::ui {

namespace {

constexpr int32_t kVoiceListTitleText = 5;
// Flags follow the name table row by row, so the 234 cells take flags 3267 to 3500.
constexpr int32_t kFirstFlag = 3267;
constexpr int kVoiceListFrameSlot = 68;
constexpr int kPortraitSlot = 69;
constexpr int kMorePortraitsSlot = 70;
// Each table row owns four slots from here on: row 0 has 71 to 74 and row 17 has 139 to 142.
constexpr int kFirstPictureSlot = 71;
constexpr int kVoiceListArrowSlot = 40;
constexpr uint32_t kDark = 0x1f1f1f;
constexpr uint32_t kUnlit = 0x3f3f3f;
// Full-width "NO." before the number.
constexpr char kNumberFormat[] = "\x82\x6d\x82\x6e\x81\x44%d";

// A name's place in this table fixes its flag and its displayed number, so moving a name changes
// which flag unlocks it. Its first three characters choose the portrait.
constexpr const char* kNames[VoiceListPage::kRows][VoiceListPage::kColumns] = {
    {"C04A_V009", "C03_V009", "C02_V001", "C06_V101", "C02_V213", "C13A_V022", "C10A_V000", "C09_V023", "C04A_V050",
     "C24_V000", "C05_V027", "C17_V001", "C20_V011B"},
    {"C04B_V007", "C03_V005", "C21_V002", "C08B_V003", "C04A_V047", "C22B_V000", "C02_V005", "C11B_V128", "C06_V325",
     "C03_V605", "C15A_V017", "C02_V208", "C14A_V001"},
    {"C10A_V008", "C05_V024", "C14A_V019", "C12_V005", "C24_V008", "C13A_V012", "C04A_V052", "C03_V000", "C04A_V045",
     "C10A_V031B", "C11A_V039B", "C27_V000", "C06_V303"},
    {"C24_V029", "C04A_V039", "C11A_V053", "C24_V050", "C20_V013", "C23_V030", "C06_V301", "C14A_V011", "C05_V005",
     "C03_V025", "C14A_V010", "C02_V007", "C13A_V024"},
    {"C04B_V032", "C09_V028", "C15A_V001", "C02_V204", "C07_V008B", "C22B_V007", "C05_V021", "C13B_V000", "C03_V001",
     "C06_V322", "C04A_V037", "C15A_V020", "C10A_V007"},
    {"C04A_V036", "C05_V003", "C23_V047", "C14A_V025", "C03_V015", "C27_V003", "C11A_V040", "C08B_V004", "C24_V006",
     "C02_V216", "C04A_V007", "C15A_V024B", "C24_V044"},
    {"C03_V002", "C17_V004", "C09_V019", "C06_V307", "C23_V057", "C13A_V018", "C14A_V013", "C04A_V027", "C09_V034",
     "C12_V012", "C21_V006", "C03_V603", "C05_V018"},
    {"C02_V405", "C22B_V008", "C09_V038", "C04A_V024", "C23_V009", "C03_V003", "C11A_V025", "C04B_V029", "C24_V014",
     "C12_V031", "C24_V028", "C02_V209", "C13A_V030"},
    {"C10B_V000", "C15A_V022", "C24_V005", "C06_V308", "C04B_V008", "C09_V003B", "C24_V031", "C05_V016", "C20_V019",
     "C14A_V028", "C04A_V023", "C03_V604", "C10B_V001"},
    {"C02_V408", "C11A_V042", "C17_V006", "C03_V004", "C12_V008", "C20_V014", "C04A_V022", "C06_V328", "C07_V001",
     "C08B_V005", "C14A_V017", "C10A_V016", "C11A_V036"},
    {"C03_V011", "C24_V026", "C04A_V018", "C09_V002", "C23_V000", "C06_V309", "C09_V045", "C02_V214", "C05_V013",
     "C13B_V007", "C12_V030", "C06_V312B", "C24_V072"},
    {"C02_V409", "C15A_V018B", "C13A_V025", "C03_V608", "C02_V411", "C23_V002", "C24_V024", "C04B_V006", "C12_V001",
     "C03_V006", "C09_V051", "C11A_V028", "C04A_V062"},
    {"C14A_V002", "C24_V016", "C24_V002", "C22A_V000", "C15A_V019", "C05_V011", "C03_V609", "C04A_V065", "C07_V002",
     "C24_V041", "C02_V211", "C04B_V009", "C03_V752"},
    {"C11A_V018", "C04B_V024", "C23_V001", "C03_V018", "C13A_V000", "C24_V019", "C07_V003", "C14A_V033", "C06_V311",
     "C04B_V000", "C23_V007", "C09_V001", "C24_V013"},
    {"C04A_V008", "C05_V009", "C23_V026", "C24_V040", "C23_V028", "C04B_V002", "C21_V004", "C20_V012", "C06_V327",
     "C12_V027B", "C03_V008", "C11A_V016", "C14A_V034"},
    {"C27_V006", "C23_V038", "C10A_V035", "C23_V061", "C14A_V000", "C24_V018", "C09_V000", "C15A_V030", "C12_V009",
     "C04B_V015", "C07_V006", "C03_V007", "C06_V310"},
    {"C20_V015", "C04B_V018", "C11A_V015", "C12_V011", "C13A_V010", "C03_V610", "C10A_V010", "C08B_V007", "C05_V007",
     "C14A_V012", "C12_V023", "C06_V319", "C22A_V002"},
    {"C20_V004B", "C03_V014", "C14A_V027", "C24_V036", "C23_V012", "C04B_V026", "C13A_V031", "C17_V002", "C12_V003",
     "C11B_V127", "C20_V016", "C02_V217", "C04A_V060"},
};

// Where a speaker's face lies: the texture slot and the top left corner of a 24 by 28 cell in it.
struct Portrait {
    const char* speaker;
    int slot;
    float u, v;
};
// clang-format off
constexpr std::array<Portrait, 24> kPortraits = {{
    {"C02", 69, 0, 0},   {"C03", 69, 24, 0},  {"C04", 69, 48, 0},  {"C05", 69, 72, 0},  {"C06", 69, 96, 0},
    {"C07", 69, 0, 28},  {"C08", 69, 24, 28}, {"C09", 69, 48, 28}, {"C10", 69, 72, 28}, {"C11", 69, 96, 28},
    {"C12", 69, 0, 56},  {"C13", 69, 24, 56}, {"C14", 69, 48, 56}, {"C15", 69, 72, 56}, {"C16", 69, 96, 56},
    {"C17", 69, 0, 84},  {"C18", 69, 24, 84}, {"C19", 69, 48, 84}, {"C20", 69, 72, 84}, {"C21", 69, 96, 84},
    {"C22", 70, 0, 0},   {"C23", 70, 24, 0},  {"C24", 70, 0, 28},  {"C27", 70, 24, 28},
}};
// clang-format on

int8_t& voiceListColumn() { return databaseStatics().voiceListColumn; }
int8_t& voiceListRow() { return databaseStatics().voiceListRow; }
int32_t& voiceListTop() { return databaseStatics().voiceListTop; }

// Compares three characters only, so C04A_V009 and C04B_V007 share the C04 portrait. A name
// without a match gives nullptr, and buildPortraits() then leaves that cell without a face.
const Portrait* portraitOf(const char* name) {
    for (const Portrait& p : kPortraits) {
        if (std::strncmp(name, p.speaker, 3) == 0) return &p;
    }
    return nullptr;
}

// Left edge of a cell's cursor area. Columns 0 to 12 step by 30 (column 12 is at 403); the picture
// column stands apart at 452.
float cellLeft(int c) { return c == VoiceListPage::kPictureColumn ? 452 : 43 + 30 * static_cast<float>(c); }

}  // namespace

// The table is built on the first call and then kept, so the returned reference stays valid. Row
// 1, column 2 is index 15: flag 3282, name C21_V002. The index isn't checked, and the picture
// column (13) has no entry: it would land on the next row's first line, or past the end from row
// 17. Callers must rule that column out first.
const VoiceListEntry& voiceListEntry(int r, int c) {
    static const auto table = [] {
        std::array<VoiceListEntry, VoiceListPage::kRows * VoiceListPage::kColumns> t{};
        for (int i = 0; i < VoiceListPage::kRows * VoiceListPage::kColumns; ++i) {
            t[static_cast<size_t>(i)] = {kFirstFlag + i,
                                         kNames[i / VoiceListPage::kColumns][i % VoiceListPage::kColumns]};
        }
        return t;
    }();
    return table[static_cast<size_t>(r * VoiceListPage::kColumns + c)];
}

// Puts the number of the line under the cursor into text box 0. It leaves the box alone while a
// talk runs, and empties it on the picture column, which has no number.
void voiceListShowNumber() {
    if (menuTalkRunning()) return;
    TextBoxes& boxes = TextBoxes::instance();
    if (voiceListColumn() == VoiceListPage::kPictureColumn) {
        boxes.clear(0);
        return;
    }
    // Numbers count from 1 across the whole table: top 11, row 6, column 12 gives 17 * 13 + 12 + 1
    // = 234.
    const int32_t number = (voiceListTop() + voiceListRow()) * VoiceListPage::kColumns + voiceListColumn() + 1;
    boxes.set(36, 351, 320, 72, 0, kNumberFormat, number);
    boxes.boxes[0].revealStep = 4;
}

VoiceListPage::VoiceListPage() { soundManager().setEffect(1, 8192); }

void VoiceListPage::enter() {
    buildFrame();
    buildTitle(stringsGet(kVoiceListTitleText));
    open = 1;
    fadeAlpha = 0;
    // The commas make all three resets one statement under the if. This has to come before
    // buildPortraits(), which picks its faces by the top row.
    if (menuCursorResets()) voiceListColumn() = 0, voiceListRow() = 0, voiceListTop() = 0;
    TextureBank& bank = TextureBank::instance();
    for (int slot : {kVoiceListFrameSlot, kPortraitSlot, kMorePortraitsSlot}) bank.load(slot);
    SpriteList& list = SpriteList::instance();
    const int fill = WindowGradient::instance().textureId();
    // Without a gradient texture there is no cursor sprite and the pointer stays null, which
    // update() checks before moving it.
    if (fill >= 0) cursorSprite = list.alloc(43, 62, 1, 30, 36, 0, 1, 32, 32, fill, 1);
    upArrow = list.alloc(23, 60, 1, 12, 13, 13, 17, 25, 30, kVoiceListArrowSlot, 1);
    downArrow = list.alloc(23, 321, 1, 13, 13, 0, 17, 13, 30, kVoiceListArrowSlot, 1);
    for (int k = 0; k < kVisibleRows; ++k) {
        const float dy = 39 * static_cast<float>(k);
        for (int c = 0; c < kColumns; ++c) {
            cellFrames[static_cast<size_t>(k * kColumns + c)] = list.alloc(
                45 + 30 * static_cast<float>(c), 64 + dy, 1, 27, 33, 101, 9, 128, 42, kVoiceListFrameSlot, 1);
        }
        decorations[static_cast<size_t>(3 * k)] =
            list.alloc(431, 66 + dy, 1, 7, 29, 26, 9, 36, 28, kVoiceListFrameSlot, 1);
        decorations[static_cast<size_t>(3 * k + 1)] =
            list.alloc(438, 71 + dy, 1, 15, 19, 113, 42, 128, 61, kVoiceListFrameSlot, 1);
        decorations[static_cast<size_t>(3 * k + 2)] =
            list.alloc(481, 71 + dy, 1, 10, 19, 36, 9, 43, 38, kVoiceListFrameSlot, 1);
        markers[static_cast<size_t>(k)] = list.alloc(453, 64 + dy, 1, 28, 33, 72, 9, 101, 42, kVoiceListFrameSlot, 1);
    }
    buildPortraits();
    computeComplete();
    buildPanel(static_cast<int>(PanelLayout::FourLines));
}

// Makes the faces for the seven rows in view. A portrait's texture cell is set when the sprite is
// allocated, so every change of the top row needs a new call; the old sprite in each place is
// freed first.
void VoiceListPage::buildPortraits() {
    SpriteList& list = SpriteList::instance();
    for (int k = 0; k < kVisibleRows; ++k) {
        for (int c = 0; c < kColumns; ++c) {
            SpriteNode*& s = portraits[static_cast<size_t>(k * kColumns + c)];
            menuFreeSprite(s);
            const Portrait* p = portraitOf(voiceListEntry(voiceListTop() + k, c).name);
            if (!p) continue;
            s = list.alloc(46 + 30 * static_cast<float>(c), 66 + 39 * static_cast<float>(k), 2, 24, 28, p->u, p->v,
                           p->u + 24, p->v + 28, p->slot, 1);
        }
    }
}

// Caches, for all 18 table rows, whether each of the 13 flags is set; one missing flag clears the
// row. The result is indexed by absolute row, not by screen row. It is refreshed on entry and on
// scrolling, while update() reads the flags of single portraits afresh each frame.
void VoiceListPage::computeComplete() {
    for (int r = 0; r < kRows; ++r) {
        int32_t complete = 1;
        for (int c = 0; c < kColumns; ++c) {
            if (!menuFlag(voiceListEntry(r, c).flag)) complete = 0;
        }
        rowComplete[static_cast<size_t>(r)] = complete;
    }
}

void VoiceListPage::leave() {
    TextBoxes::instance().clear(0);
    freePanel();
    freeFrame();
    open = 0;
    menuFreeSprite(cursorSprite);
    for (SpriteNode*& s : cellFrames) menuFreeSprite(s);
    for (SpriteNode*& s : portraits) menuFreeSprite(s);
    for (SpriteNode*& s : decorations) menuFreeSprite(s);
    for (SpriteNode*& s : markers) menuFreeSprite(s);
    menuFreeSprite(upArrow);
    menuFreeSprite(downArrow);
    // The page can be left with a picture still open. Its slots are worked out from pictureRow, so
    // the unloading must come before the reset to -1.
    if (pictureRow >= 0) {
        for (SpriteNode*& s : picture) menuFreeSprite(s);
        for (int i = 0; i < 4; ++i) TextureBank::instance().unload(kFirstPictureSlot + 4 * pictureRow + i);
        pictureRow = -1;
    }
    TextureBank& bank = TextureBank::instance();
    for (int slot : {kVoiceListFrameSlot, kPortraitSlot, kMorePortraitsSlot}) bank.unload(slot);
}

std::unique_ptr<MenuPage> VoiceListPage::makeNext() { return std::make_unique<OptionPage>(); }

void VoiceListPage::update() {
    if (!open) return;
    animateTitle();
    if (titleSettled) {
        menuBlinkStep(blinkAngle);
        menuFadeIn(fadeAlpha);
        // Brings the number back whenever box 0 has fallen idle, for instance after a talk has
        // ended, and also shows it for the first time once the fade is full.
        if (!TextBoxes::instance().isActive(0) && fadeAlpha == kMenuFadeFull && !menuTalkRunning()) {
            voiceListShowNumber();
        }
        const uint32_t white = menuWithAlpha(kMenuSpriteWhite, fadeAlpha);
        if (cursorSprite) {
            // cx and cy are the sprite's centre, hence half of its 30 by 36 size is added: row 2
            // gives 62 + 78 + 18 = 158.
            cursorSprite->cx = cellLeft(voiceListColumn()) + 15;
            cursorSprite->cy = 62 + 39 * static_cast<float>(voiceListRow()) + 18;
            cursorSprite->colour = white;
        }
        for (SpriteNode* s : cellFrames) menuSetColour(s, white);
        for (int k = 0; k < kVisibleRows; ++k) {
            // top is at most 11 and k at most 6, so the absolute row never passes 17.
            const bool complete = rowComplete[static_cast<size_t>(voiceListTop() + k)] != 0;
            for (int c = 0; c < kColumns; ++c) {
                const bool lit = menuFlag(voiceListEntry(voiceListTop() + k, c).flag);
                menuSetColour(portraits[static_cast<size_t>(k * kColumns + c)],
                              menuWithAlpha(lit ? kMenuSpriteWhite : kDark, fadeAlpha));
            }
            // Colour 0 has no alpha, so an incomplete row hides its decorations, whereas its
            // marker below stays visible in a darker grey.
            for (int d = 0; d < 3; ++d)
                menuSetColour(decorations[static_cast<size_t>(3 * k + d)], complete ? white : 0);
            menuSetColour(markers[static_cast<size_t>(k)],
                          menuWithAlpha(complete ? kMenuSpriteWhite : kUnlit, fadeAlpha));
        }
        // The picture takes the same fade as the grid. These pointers are null while no picture is
        // open.
        for (SpriteNode* s : picture) menuSetColour(s, white);
        menuSetColour(upArrow, voiceListTop() > 0 ? white : 0);
        menuSetColour(downArrow, voiceListTop() < kLastTop ? white : 0);
    }
    menuTalkUpdateWindow();
}

// Opens the picture of the row under the cursor. pictureRow is set first because the texture slots
// are derived from it, and from then on handleInput() and the pointer methods treat the page as
// showing a picture. The caller has already checked that the row is complete.
void VoiceListPage::showPicture() {
    pictureRow = voiceListTop() + voiceListRow();
    TextureBank& bank = TextureBank::instance();
    SpriteList& list = SpriteList::instance();
    for (int i = 0; i < 4; ++i) {
        const int slot = kFirstPictureSlot + 4 * pictureRow + i;
        bank.load(slot);
        // Tiles run down the left side first, then down the right: i = 2 gives x = 127 + 256 - 128
        // = 255 and y = -1.
        const float x = 127 + 256 * static_cast<float>(i / 2) - 128;
        const float y = 127 + 256 * static_cast<float>(i % 2) - 128;
        picture[static_cast<size_t>(i)] = list.alloc(x, y, 5, 256, 256, 0, 0, 256, 256, slot, 1);
        menuSetColour(picture[static_cast<size_t>(i)], kMenuSpriteWhite);
    }
    ScreenFade& fade = ScreenFade::instance();
    // The pair of starts is the mirror of the one in closePicture(), which begins at 0x80000000
    // and goes to 0; change the two together.
    fade.start(0, 0, 0);
    fade.start(0x80000000u, 30, 0);
    // Restarting the page fade also blocks input until update() has brought it back to full, so
    // the picture can't be closed at once.
    fadeAlpha = 0;
}

// Undoes showPicture(). The sprites go before the textures they use, and pictureRow is cleared
// only after the slot numbers have been worked out from it. The fade restarts, so the grid comes
// back gradually and takes no input until it is full.
void VoiceListPage::closePicture() {
    menuTalkEnd();
    for (SpriteNode*& s : picture) menuFreeSprite(s);
    for (int i = 0; i < 4; ++i) TextureBank::instance().unload(kFirstPictureSlot + 4 * pictureRow + i);
    pictureRow = -1;
    fadeAlpha = 0;
    menuPlaySe(kSeCancelled);
    ScreenFade& fade = ScreenFade::instance();
    fade.start(0x80000000u, 0, 0);
    fade.start(0, 30, 0);
}

// Call this after the cursor or top has changed, since the number is read from their new values.
// During a talk only the sound is heard; update() fills in the number later.
void VoiceListPage::moved() {
    voiceListShowNumber();
    menuPlaySe(kSeCursor);
}

// Cross is handled first, then Circle, and each returns, so a frame with either button never moves
// the cursor as well.
void VoiceListPage::handleInput() {
    if (!open || fadeAlpha != kMenuFadeFull) return;
    const PadState& pad = padState();
    const bool shown = pictureRow >= 0;
    if (pad.pressed & kPadCross) {
        if (shown) return;
        const int r = voiceListTop() + voiceListRow();
        // Columns below 13 are voice lines; the remaining one is the picture column, which must
        // not reach voiceListEntry().
        if (voiceListColumn() < kColumns) {
            const VoiceListEntry& e = voiceListEntry(r, voiceListColumn());
            if (!menuFlag(e.flag)) {
                menuPlaySe(kSeRefused);
                return;
            }
            TextBoxes::instance().clear(0);
            talkManager().startByName(e.name);
        } else if (rowComplete[static_cast<size_t>(r)]) {
            TextBoxes::instance().clear(0);
            // A line may still be playing when the picture is chosen, so it is ended before the
            // picture opens.
            menuTalkEnd();
            showPicture();
            menuPlaySe(kSePage);
        } else {
            menuPlaySe(kSeRefused);
        }
        return;
    }
    if (pad.pressed & kPadCircle) {
        // Circle backs out one level at a time: it closes the picture, else stops the talk, else
        // sets goOn, which makes hasNext() true and leads to the option page.
        if (shown) {
            closePicture();
        } else if (menuTalkRunning()) {
            menuTalkEnd();
            menuPlaySe(kSeCancelled);
        } else {
            goOn = 1;
            menuPlaySe(kSePage);
        }
        return;
    }
    if (shown) return;
    if ((pad.repeat & kMenuLeft) && voiceListColumn() > 0) {
        voiceListColumn() -= 1;
        moved();
    } else if ((pad.repeat & kMenuRight) && voiceListColumn() < kPictureColumn) {
        voiceListColumn() += 1;
        moved();
    }
    // Up and down are tested apart from left and right, so a diagonal moves on both axes in one
    // frame. The view scrolls only when the cursor is already on the first or last visible row,
    // and the cursor then stays on that screen row.
    bool scrolled = false;
    if (pad.repeat & kMenuUp) {
        if (voiceListRow() > 0) {
            voiceListRow() -= 1;
            moved();
        } else if (voiceListTop() > 0) {
            voiceListTop() -= 1;
            scrolled = true;
        }
    } else if (pad.repeat & kMenuDown) {
        if (voiceListRow() < kVisibleRows - 1) {
            voiceListRow() += 1;
            moved();
        } else if (voiceListTop() < kLastTop) {
            voiceListTop() += 1;
            scrolled = true;
        }
    }
    if (scrolled) {
        // The rows in view have changed, so faces and row states are renewed before moved() shows
        // the new number.
        computeComplete();
        buildPortraits();
        moved();
    }
}

void VoiceListPage::pointerHover() {
    if (!open || fadeAlpha != kMenuFadeFull || pictureRow >= 0) return;
    const int32_t index = menuPointerHoverIndex(this);
    // Region ids are 14 * row + column, because the picture column makes 14 per row: id 31 is row
    // 2, column 3. The 98 cells use ids 0 to 97, so the arrow regions (256 and 257) are dropped
    // here.
    if (index < 0 || index >= 14 * kVisibleRows) return;
    const int r = index / 14;
    const int c = index % 14;
    // Acting only on a change keeps a resting pointer from repeating the cursor sound every frame.
    if (r != voiceListRow() || c != voiceListColumn()) {
        voiceListRow() = static_cast<int8_t>(r);
        voiceListColumn() = static_cast<int8_t>(c);
        moved();
    }
}

// Offers the cells and, where scrolling is possible, the arrows to the pointer. While a picture is
// open it adds no regions. The cell ids must match the split by 14 in pointerHover().
void VoiceListPage::pointerRegions() {
    if (!open || !titleSettled || pictureRow >= 0) return;
    for (int r = 0; r < kVisibleRows; ++r) {
        for (int c = 0; c <= kPictureColumn; ++c) {
            menuPointerAddRegion(this, 14 * r + c, cellLeft(c), 62 + 39 * static_cast<float>(r), 30, 36, kPadCross, 0);
        }
    }
    if (voiceListTop() > 0) menuPointerAddRegion(this, 256, 19, 56, 20, 21, kPadUp, 0);
    if (voiceListTop() <= kLastTop - 1) menuPointerAddRegion(this, 257, 19, 317, 21, 21, kPadDown, 0);
}

}  // namespace zimbrel::game::ui
