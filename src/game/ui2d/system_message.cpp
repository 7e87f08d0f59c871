/*
 * Runs the message box: its frame, its texts, its answers and the input that chooses one. open()
 * takes the kind's setup and builds the frame's sprites, messageFrameAnimate() moves them to their
 * open places, and tick() draws the current kind and tells it whether input is accepted yet.
 * Answer rows recorded while drawing go to the menu pointer at the end of the tick, and the next
 * tick checks the hover against them. close() frees the pieces but leaves the backdrop to
 * messageFrameAnimate(), so that a message opened right afterwards can take it over.
 */
#include "game/ui2d/system_message.h"

#include <algorithm>
#include <string>

#include "audio/sound_manager.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_flags.h"
#include "game/shell/game_start.h"
#include "game/shell/scene.h"
#include "game/shell/scene_manager.h"
#include "game/shell/text_language.h"
#include "game/ui2d/menu_pointer.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/text_printer.h"
#include "game/ui2d/texture_bank.h"
#include "game/ui2d/ui_status.h"
#include "game/ui2d/window_gradient.h"
#include "pad_state.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

constexpr int kFrameSlot = 39;
constexpr int kFillSlot = 37;
constexpr int kBagFull = 20;
// Colours come without alpha; systemMessageWithAlpha() fills the top byte, so 0xBBBBBB at alpha 64
// becomes 0x40BBBBBB.
constexpr uint32_t kTextColour = 0xBBBBBB;
constexpr uint32_t kHighlightColour = 0x22227F;
constexpr uint32_t kLockedColour = 0x7F7F7F;
constexpr float kTextDepth = 5.0f;
constexpr float kAnswerDepth = 5.1f;
constexpr float kLeftX = 78;
constexpr float kTopY = 118;
constexpr float kCentreY = 206;
// The note's glyph size: smaller than the kind's texts.
constexpr float kNoteScaleX = 6;
constexpr float kNoteScaleY = 7;
constexpr float kNoteScaleXMin = 4;
constexpr float kNoteWidth = 496;

// System sounds.
constexpr int kSoundConfirm = 1;
constexpr int kSoundCancel = 2;
constexpr int kSoundRefused = 3;
constexpr int kSoundOpen = 4;
constexpr int kSoundCursor = 6;

// Full-width YES, slash and NO.
constexpr const char* kYes = "\x82\x78\x82\x64\x82\x72";
constexpr const char* kSlash = "\x81\x5E";
constexpr const char* kNo = "\x82\x6D\x82\x6E";

struct Rect {
    float x, y, w, h;
};
// One sprite of the frame: where it lies when the box is closed and open, and the part of the
// frame texture it shows.
struct PieceRow {
    Rect closed;
    Rect open;
    Rect texels;  // left, top, right, bottom
};

// Pieces 0 to 15 are corners, caps and single parts, 16 to 23 the left side, 24 to 36 the top, 37
// to 44 the right side and 45 to 57 the bottom. The order matters only in that the sprite array of
// MessageFrame uses the same indices.
std::array<PieceRow, MessageFrame::kPieces> buildPieceTable() {
    std::array<PieceRow, MessageFrame::kPieces> t{};
    // For the pieces around the upper left corner, which stay in place while the box grows to the
    // right and downwards.
    auto same = [](Rect r, Rect tex) { return PieceRow{r, r, tex}; };
    t[0] = same({43, 95, 6, 35}, {122, 13, 128, 48});
    t[1] = same({49, 90, 20, 45}, {0, 83, 20, 128});
    t[2] = same({69, 89, 9, 16}, {35, 61, 44, 77});
    t[3] = same({87, 89, 15, 16}, {79, 51, 94, 67});
    t[4] = {{135, 89, 15, 16}, {423, 89, 15, 16}, {79, 51, 94, 67}};
    t[5] = same({78, 89, 9, 16}, {94, 78, 103, 94});
    t[6] = {{126, 89, 9, 16}, {414, 89, 9, 16}, {94, 78, 103, 94}};
    t[7] = {{150, 89, 6, 16}, {438, 89, 6, 16}, {116, 5, 122, 21}};
    t[8] = {{156, 91, 25, 35}, {444, 91, 25, 35}, {20, 93, 45, 127}};
    t[9] = {{156, 126, 25, 9}, {444, 126, 25, 9}, {71, 94, 96, 103}};
    t[10] = {{156, 159, 27, 32}, {444, 327, 27, 32}, {101, 96, 128, 128}};
    t[11] = {{126, 166, 30, 25}, {414, 334, 30, 25}, {71, 103, 101, 128}};
    t[12] = {{69, 166, 16, 27}, {69, 334, 16, 27}, {112, 48, 128, 75}};
    t[13] = {{85, 166, 8, 27}, {85, 334, 8, 27}, {114, 21, 122, 48}};
    t[14] = {{93, 166, 9, 27}, {93, 334, 9, 27}, {85, 67, 94, 94}};
    t[15] = {{45, 159, 24, 32}, {45, 327, 24, 32}, {47, 96, 71, 128}};
    // The pieces of one side lie on top of each other while closed and spread 24 units apart when
    // open. On the left side they all start at y = 135, and the last one, k = 7, ends at 135 + 168
    // = 303.
    for (int k = 0; k < 8; ++k) {
        const float f = static_cast<float>(k);
        t[static_cast<size_t>(16 + k)] = {{49, 135, 20, 24}, {49, 135 + 24 * f, 20, 24}, {65, 69, 85, 93}};
        t[static_cast<size_t>(37 + k)] = {{156, 135, 21, 24}, {444, 135 + 24 * f, 21, 24}, {44, 69, 65, 93}};
    }
    for (int k = 0; k < 13; ++k) {
        const float f = static_cast<float>(k);
        t[static_cast<size_t>(24 + k)] = {{102, 89, 24, 16}, {102 + 24 * f, 89, 24, 16}, {20, 77, 44, 93}};
        t[static_cast<size_t>(45 + k)] = {{102, 166, 24, 21}, {102 + 24 * f, 334, 24, 21}, {104, 75, 128, 96}};
    }
    return t;
}

const std::array<PieceRow, MessageFrame::kPieces>& pieceTable() {
    static const std::array<PieceRow, MessageFrame::kPieces> table = buildPieceTable();
    return table;
}

// Where a kind's texts go.
enum class Place : uint8_t { TopLeft, Centred, None };

// The kinds drawn as up to four texts and an optional yes/no line.
struct KindTexts {
    int kind;
    std::array<int16_t, 4> ids;  // -1: none
    uint8_t valueMask;           // bit i: text i is printed with the value
    Place place;
    bool yesNo;
};

// clang-format off
constexpr KindTexts kKindTexts[] = {
    {1, {457, 458, 459, -1}, 0b010, Place::TopLeft, true},  {2, {460, 461, 462, -1}, 0b010, Place::TopLeft, true},
    {3, {463, 464, -1, -1}, 0, Place::TopLeft, false},      {4, {465, 466, -1, -1}, 0, Place::TopLeft, true},
    {11, {467, 468, -1, -1}, 0, Place::TopLeft, true},      {12, {469, 470, -1, -1}, 0, Place::TopLeft, false},
    {13, {471, -1, -1, -1}, 0, Place::Centred, false},      {14, {472, 473, -1, -1}, 0, Place::TopLeft, false},
    {15, {474, 475, -1, -1}, 0, Place::TopLeft, false},     {16, {476, -1, -1, -1}, 0, Place::TopLeft, false},
    {17, {477, 478, -1, -1}, 0, Place::TopLeft, false},     {18, {479, 480, -1, -1}, 0b1, Place::TopLeft, true},
    {19, {481, 482, -1, -1}, 0b1, Place::TopLeft, false},   {20, {483, -1, -1, -1}, 0, Place::Centred, false},
    {21, {484, 485, -1, -1}, 0, Place::TopLeft, false},     {22, {486, 487, -1, -1}, 0, Place::TopLeft, false},
    {23, {488, 489, -1, -1}, 0b1, Place::TopLeft, false},   {24, {490, 491, -1, -1}, 0, Place::TopLeft, false},
    {25, {492, 493, -1, -1}, 0, Place::TopLeft, false},     {26, {494, 495, -1, -1}, 0, Place::TopLeft, false},
    {27, {496, 497, -1, -1}, 0, Place::TopLeft, false},     {28, {498, 499, -1, -1}, 0, Place::TopLeft, true},
    {29, {500, 501, -1, -1}, 0, Place::TopLeft, true},      {30, {502, 503, 504, -1}, 0b010, Place::TopLeft, true},
    {31, {505, 506, 507, -1}, 0b010, Place::TopLeft, true}, {32, {508, 509, -1, -1}, 0, Place::TopLeft, false},
    {33, {510, -1, -1, -1}, 0, Place::Centred, false},      {34, {511, 512, -1, -1}, 0b1, Place::TopLeft, true},
    {35, {513, 514, -1, -1}, 0b11, Place::TopLeft, true},   {36, {515, 516, 517, -1}, 0b010, Place::TopLeft, true},
    {37, {518, 519, -1, -1}, 0b10, Place::TopLeft, true},   {38, {520, 521, -1, -1}, 0b1, Place::TopLeft, false},
    {39, {522, -1, -1, -1}, 0, Place::Centred, false},      {40, {523, 524, 525, -1}, 0b010, Place::TopLeft, false},
    {41, {526, 527, 528, -1}, 0b010, Place::TopLeft, false}, {42, {529, 530, -1, -1}, 0, Place::TopLeft, false},
    {43, {531, 532, -1, -1}, 0, Place::TopLeft, false},     {51, {533, -1, -1, -1}, 0, Place::Centred, true},
    {52, {534, -1, -1, -1}, 0, Place::Centred, true},       {53, {535, -1, -1, -1}, 0, Place::Centred, true},
    {55, {538, -1, -1, -1}, 0, Place::Centred, true},       {60, {547, 549, -1, -1}, 0, Place::TopLeft, true},
    {61, {559, 560, -1, -1}, 0, Place::TopLeft, true},      {64, {555, -1, -1, -1}, 0, Place::Centred, true},
    {67, {565, 566, 567, 568}, 0b1, Place::TopLeft, true},  {68, {569, 570, -1, -1}, 0b1, Place::TopLeft, false},
    {70, {572, -1, -1, -1}, 0b1, Place::Centred, false},
};
// clang-format on

const KindTexts* kindTexts(int kind) {
    // Null tells drawKind() that the kind has no row here and is drawn by its switch instead.
    for (const KindTexts& row : kKindTexts)
        if (row.kind == kind) return &row;
    return nullptr;
}

// The text's last `keep` bytes or fewer after "...", starting on a character: the end
// of a path is the part most its own.
std::string noteTail(const std::string& text, size_t keep) {
    // Also keeps the subtraction below from going under zero.
    if (text.size() <= keep) return text;
    size_t from = text.size() - keep;
    // Never start inside a two-byte character.
    for (size_t i = 0; i < text.size(); ++i) {
        // Walks from the start, because the second byte of a character can have the value of a
        // lead byte and a look at the cut alone would not tell them apart. With three two-byte
        // characters and keep = 3, the cut falls on byte 3; the walk visits 0, 2 and 4, so the
        // result starts at 4 and holds the last character.
        const auto c = static_cast<unsigned char>(text[i]);
        const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        if (i >= from) {
            from = i;
            break;
        }
        if (lead) ++i;
    }
    return "..." + text.substr(from);
}

bool kindShowsNone(int kind) { return (kind >= 5 && kind <= 10) || (kind >= 44 && kind <= 50); }

struct KindSetup {
    // 2 is "no" in yesNo(), so a question starts on "no" unless kindSetup() says otherwise.
    int32_t choice = 2;
    // Further animation calls for which the backdrop stays after close(): 0 frees it on the first
    // call, 5 on the fifth when the box was fully open.
    int32_t closeDelay = 0;
    bool busy = false;
    bool menuFrame = false;
    // Moves the box down by 30, but only over an open menu page.
    bool offset30 = false;
    int32_t firstOfGroup = 0;
};

KindSetup kindSetup(int kind, int lastKind) {
    KindSetup k;
    // The loop at the end replaces this with the highest group start that is not above the kind.
    // Its starts ascend, so the last match wins: kind 19 gets 17, and open() makes subKind 2 of
    // it.
    k.firstOfGroup = kind;
    // A first choice has to be an entry id that the kind really draws: 3 to 5 for kinds 58 and 59,
    // 6 to 12 for 56, 13 to 16 for 63 and 17 to 20 for 66.
    switch (kind) {
        case 28:
        case 51:
        case 52:
        case 53:
        case 54:
        case 55:
        case 61:
        case 62: k.choice = 1; break;
        case 56: k.choice = 6; break;
        case 58:
        // Straight after kind 57 the list starts on its last entry, otherwise on its first.
        case 59: k.choice = lastKind == 57 ? 5 : 3; break;
        case 63: k.choice = 14; break;
        case 66: k.choice = 18; break;
        default: break;
    }
    if ((kind >= 17 && kind <= 20) || (kind >= 57 && kind <= 60)) k.closeDelay = 5;
    for (int busy : {3, 12, 15, 17, 19, 27, 32, 38, 68})
        if (kind == busy) k.busy = true;
    k.menuFrame = (kind >= 17 && kind <= 50) || kind == 61 || kind >= 66;
    k.offset30 = kind == 62 || kind == 63;
    // The kind's place inside its group of the table.
    for (int first :
         {1, 3, 4, 5, 11, 12, 17, 21, 27, 40, 44, 51, 54, 55, 56, 57, 58, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70})
        if (first <= kind) k.firstOfGroup = first;
    return k;
}

bool inGameScene() { return SceneManager::instance().currentId == sceneIdPack("Game...."); }
bool miniMapShown() { return systemMessageContext().miniMapShown(); }
bool fileSelectWaited() { return systemMessageContext().fileSelectWaited(); }
int32_t bagCount() { return systemMessageContext().bagCount(); }
void playSound(int id) { soundManager().playSe(1.0f, id); }

// The top byte of rgb must be 0, since the alpha is merged in with a bitwise or.
uint32_t systemMessageWithAlpha(uint32_t rgb, int32_t alpha) { return rgb | static_cast<uint32_t>(alpha) << 24; }

// The darkness of the backdrop: fully dark over a dead player or enemy and on
// floors 95 and 99, else the usual dimming.
uint32_t backdropAlpha() {
    bool dark = false;
    const SystemMessageContext& game = systemMessageContext();
    if (inGameScene()) dark = game.statusOwnerDown();
    const int32_t floor = game.floor();
    if (floor == 95 || floor == 99) dark = true;
    // As a sprite alpha, 128 is full opacity, so the darkening backdrop turns the picture black;
    // 68 leaves a little under half of its brightness.
    return dark ? 128 : 68;
}

void placePiece(SpriteNode* node, const Rect& r, float offset, float scale) {
    if (!node) return;
    node->hw = r.w / 2;
    node->hh = r.h / 2;
    node->cx = r.x + node->hw;
    // The scale moves the top edge but not the height. At 0.85 the side pieces lie 20.4 apart and
    // are still 24 high, so they overlap and leave no gap.
    node->cy = r.y * scale + offset + node->hh;
}

}  // namespace

// Does nothing while a frame is built, so an open box is not doubled. Sprites that cannot be
// allocated stay null, and the code that moves them checks for that.
void MessageFrame::build(float frameOffset, float frameScale, bool wantBackdrop, uint32_t backdropAlpha) {
    if (built) return;
    offset = frameOffset;
    scale = frameScale;
    SpriteList& sprites = SpriteList::instance();
    // A backdrop left over from the message just closed is used again, which avoids a flash of the
    // undimmed picture between two messages.
    if (wantBackdrop && !backdrop) {
        // Reaches 5 units beyond the 512 x 448 screen on each side. Layer 3 darkens, so the colour
        // below needs nothing but its alpha.
        backdrop = sprites.alloc(-5, -5, 3, 522, 458, 0, 0, 0, 0, SpriteList::kUntextured, 3);
        if (backdrop) backdrop->colour = backdropAlpha << 24;
    }
    // close() sets quickReopen to 5 and the animation counts it down. A message opened before that
    // has run out gets a single step, so the next animation call puts the pieces straight at their
    // open places.
    openStepsLeft = quickReopen > 0 ? 1 : 7;
    const auto& table = pieceTable();
    for (size_t i = 0; i < table.size(); ++i) {
        const PieceRow& row = table[i];
        SpriteNode* node = sprites.alloc(row.closed.x, row.closed.y * scale + offset, 5, row.closed.w, row.closed.h,
                                         row.texels.x, row.texels.y, row.texels.w, row.texels.h, kFrameSlot, 1);
        if (node) node->colour = 0x407F7F7F;
        pieces[i] = node;
    }
    // Unlike the pieces, the fill has its height scaled along with its position, because it is one
    // stretched sprite.
    fillPiece = sprites.alloc(69, scale * 105 + offset, 4.99f, 87, scale * 61, 50, 42, 58, 50, kFillSlot, 1);
    if (fillPiece) fillPiece->colour = 0x447F7F7F;
    built = true;
}

// Leaves the backdrop alone; messageFrameAnimate() frees it when the close delay is over. The
// pointers are cleared, so a repeated call is harmless.
void MessageFrame::freePieces() {
    SpriteList& sprites = SpriteList::instance();
    for (SpriteNode*& node : pieces) {
        sprites.free(node);
        node = nullptr;
    }
    sprites.free(fillPiece);
    fillPiece = nullptr;
}

void systemMessageKeepTextures() {
    TextureBank& bank = TextureBank::instance();
    bank.keep(kFrameSlot);
    bank.keep(kFillSlot);
}

bool messageFrameIsOpen() {
    const MessageFrame& f = MessageFrame::instance();
    return f.built && f.openStepsLeft <= 0;
}

// Advances the box by one step. With a frame built it counts openStepsLeft down to 0 and moves the
// sprites; without one it carries the count on to closeTarget and then frees the backdrop.
void messageFrameAnimate() {
    MessageFrame& f = MessageFrame::instance();
    if (!f.built) {
        if (f.quickReopen > 0) --f.quickReopen;
        if (f.openStepsLeft > f.closeTarget) --f.openStepsLeft;
        if (f.openStepsLeft <= f.closeTarget && f.backdrop) {
            SpriteList::instance().free(f.backdrop);
            f.backdrop = nullptr;
        }
        return;
    }
    if (f.openStepsLeft <= 0) return;
    --f.openStepsLeft;
    const auto& table = pieceTable();
    // The last step sets the open places outright, so rounding from the earlier steps does not
    // remain. It is also the only step after a quick reopening.
    if (f.openStepsLeft == 0) {
        for (size_t i = 0; i < table.size(); ++i) placePiece(f.pieces[i], table[i].open, f.offset, f.scale);
        if (f.fillPiece) {
            f.fillPiece->cx = 256.5f;
            f.fillPiece->cy = f.scale * 219.5f + f.offset;
            f.fillPiece->hw = 187.5f;
            f.fillPiece->hh = f.scale * 114.5f;
        }
        return;
    }
    for (size_t i = 0; i < table.size(); ++i) {
        SpriteNode* node = f.pieces[i];
        if (!node) continue;
        // A full opening has seven steps: six add a seventh of the way and the seventh lands on
        // the open place.
        node->cx += (table[i].open.x - table[i].closed.x) / 7;
        node->cy += f.scale * (table[i].open.y - table[i].closed.y) / 7;
    }
    if (f.fillPiece) {
        // Centre and half width grow by the same amount, so the left edge stays at 69 while the
        // right edge goes from 156 to 444. Both go up by 144 in seven steps: 112.5 to 256.5 and
        // 43.5 to 187.5. The height works alike with 12 per step, which makes 84.
        constexpr float kStepX = 144.0f / 7;
        f.fillPiece->cx += kStepX;
        f.fillPiece->hw += kStepX;
        f.fillPiece->cy += 12 * f.scale;
        f.fillPiece->hh += 12 * f.scale;
    }
}

// 0 means no answer yet or no open message; after close() the result is found in lastAnswer.
int SystemMessage::answer() const { return isOpen ? m_answer : 0; }
int SystemMessage::choice() const { return isOpen ? m_choice : 0; }

bool SystemMessage::isReady() const { return isOpen && messageFrameIsOpen() && inputDelay == 0; }

void SystemMessage::freeBusy() {
    SpriteList::instance().free(busyGlow);
    SpriteList::instance().free(busyTrough);
    busyGlow = nullptr;
    busyTrough = nullptr;
}

// Order matters here: an open message is closed first, which stores its kind in lastKind, and
// kindSetup() reads that to pick the first choice. Notes are cleared as well, so setNote() has to
// come after open().
void SystemMessage::open(int newKind, int newValue) {
    if (isOpen) close();
    frameOffset = 0;
    frameScale = 1;
    freeBusy();
    m_choice = 0;
    m_answer = 0;
    regionCount = 0;
    noteLabel.clear();
    noteValue.clear();

    const bool known = newKind >= kFirstKind && newKind <= kLastKind;
    const KindSetup setup = known ? kindSetup(newKind, lastKind) : KindSetup{};
    subKind = known ? newKind - setup.firstOfGroup : 0;
    m_choice = setup.choice;
    closeDelay = setup.closeDelay;
    bool wantBackdrop = true;
    // Over a menu page the box is moved to fit the page. With offset 85 and scale 0.85 the frame's
    // top row goes from y = 89 to 160.65, and the page gets no backdrop.
    if (uiMenuPageOpen()) {
        if (setup.menuFrame) {
            frameOffset = 85;
            frameScale = 0.85f;
            wantBackdrop = false;
        } else if (setup.offset30) {
            frameOffset = 30;
        }
    }
    MessageFrame::instance().build(frameOffset, frameScale, wantBackdrop, backdropAlpha());

    kind = newKind;
    value = newValue;
    isOpen = 1;
    ticks = 0;
    inputDelay = kInputDelay;
    if (!known) {
        // Nothing would ever answer it: callers waiting for an answer get "no".
        if (newKind != loggedUnknownKind) logLine("system message: unknown kind " + std::to_string(newKind));
        // Remembered so that a caller repeating the same unknown kind does not fill the log.
        loggedUnknownKind = newKind;
        m_answer = 2;
    }

    if (setup.busy) {
        // The bar is at y = 292 in an unmoved box and at about 353.4 with offset 85 and scale
        // 0.85.
        const float y = frameOffset * 0.85f * frameScale + 292;
        const int gradient = WindowGradient::instance().textureId();
        // A negative id means there is no gradient texture; the trough is then shown without its
        // moving glow.
        if (gradient >= 0) {
            busyGlow = SpriteList::instance().alloc(126, y, 6, 64, 4, 0, 0, 32, 1, gradient, 2);
            if (busyGlow) {
                // Replaces the coordinates alloc() derived from texels with direct fractions: the
                // left quarter of the texture and the first 128th of its height.
                busyGlow->uL = 0;
                busyGlow->vT = 0;
                busyGlow->uR = 0.25f;
                busyGlow->vB = 1.0f / 128;
            }
        }
        busyTrough = SpriteList::instance().alloc(126, y, 6, 260, 4, 0, 0, 0, 0, SpriteList::kUntextured, 1);
    }
    if (inGameScene()) {
        // Remembered so that close() brings the mini map back only if it was there before. The
        // mute bypass set here is also ended by close().
        mapWasShown = miniMapShown();
        if (mapWasShown) systemMessageContext().miniMapHide();
        soundManager().setMuteBypass(1);
    }
    playSound(kSoundOpen);
}

void SystemMessage::setNote(std::string_view label, std::string_view text) {
    logLine("system message " + std::to_string(kind) + ": " + std::string(label) + " " + std::string(text));
    // The log gets the original text and the box the text converted for the font, which is what
    // noteTail() later cuts.
    noteLabel = fontTextOf(label);
    noteValue = fontTextOf(text);
}

void SystemMessage::close() {
    // A second call changes nothing, so lastKind and lastAnswer keep their values.
    if (!isOpen) return;
    isOpen = 0;
    MessageFrame& frame = MessageFrame::instance();
    if (frame.built) {
        // The animation runs on below 0 to this value before it frees the backdrop.
        frame.closeTarget = -closeDelay;
        frame.built = false;
        frame.quickReopen = 5;
        frame.freePieces();
    }
    freeBusy();
    if (inGameScene()) {
        if (!uiMenuPageOpen()) TextureBank::instance().unload(48);
        if (mapWasShown) systemMessageContext().miniMapShow();
        soundManager().setMuteBypass(0);
    }
    lastKind = kind;
    // Stored here because answer() gives 0 from now on.
    lastAnswer = m_answer;
}

// Records where an answer was drawn, for the pointer. Rows beyond kMaxRegions are dropped: they
// are drawn but cannot be pointed at.
void SystemMessage::addRegion(int32_t answerId, float x, float y, float width) {
    if (regionCount >= kMaxRegions) return;
    regions[static_cast<size_t>(regionCount++)] = MessageRegion{answerId, x, y, width};
}

void SystemMessage::setChoice(int32_t next) {
    // Without a real change there is no cursor sound, so callers may pass the current choice.
    if (next == m_choice) return;
    m_choice = next;
    playSound(kSoundCursor);
}

void SystemMessage::answerWith(int32_t id, int sound) {
    m_answer = id;
    playSound(sound);
}

// 284 in an unmoved box, 264 + 30 = 294 with offset 30, and 264 + 72.25 = 336.25 with offset 85
// and scale 0.85.
float SystemMessage::answerRowY() const { return (frameOffset > 0 ? 264 : 284) + frameOffset * frameScale; }

void SystemMessage::yesNo(bool ready) {
    TextPrinter& printer = TextPrinter::instance();
    const float y = answerRowY();
    // The whole line is measured at once to centre it; its three parts are then printed one after
    // another, as each may have its own colour.
    const std::string line = std::string(kYes) + kSlash + kNo;
    float x = 0;
    textCenterPos(printer.measure("%s", line), 0, &x, nullptr);
    const uint32_t normal = systemMessageWithAlpha(kTextColour, alpha);
    const uint32_t highlight = systemMessageWithAlpha(kHighlightColour, alpha);
    printer.depth = kAnswerDepth;
    printer.penX = x;
    printer.penY = y;
    printer.colour = m_choice == 1 ? highlight : normal;
    printer.print("%s", kYes);
    // The pen has moved on by the printed width, which gives the width of the region.
    addRegion(1, x, y, printer.penX - x);
    printer.colour = normal;
    printer.print("%s", kSlash);
    const float noX = printer.penX;
    printer.colour = m_choice == 2 ? highlight : normal;
    printer.print("%s", kNo);
    addRegion(2, noX, y, printer.penX - noX);
    // Colour and depth go back to those of normal text, since the printer is shared.
    printer.colour = normal;
    printer.depth = kTextDepth;
    if (!ready) return;
    const PadState& pad = padState();
    // With two answers, left and right do the same: 1 becomes 2, and 2 becomes 1.
    if (pad.repeat & (kPadLeft | kPadRight | kPadLeftStickLeft | kPadLeftStickRight)) setChoice(m_choice == 1 ? 2 : 1);
    if (pad.pressed & kPadCross) {
        answerWith(m_choice, kSoundConfirm);
    } else if (pad.pressed & kPadCircle) {
        // Circle means "no" whatever was highlighted, so the highlight is moved to match the
        // answer.
        m_choice = 2;
        answerWith(2, kSoundCancel);
    }
}

// Draws the entries first to last, one centred text per row, and moves the choice among them. Both
// ids and rows are indexed from first, so they need last - first + 1 elements.
void SystemMessage::list(bool ready, const int* ids, const float* rows, int first, int last, bool circleAnswers) {
    TextPrinter& printer = TextPrinter::instance();
    for (int entry = first; entry <= last; ++entry) {
        const char* text = stringsGet(ids[entry - first]);
        float x = 0;
        textCenterPos(printer.measure(text), 0, &x, nullptr);
        const float y = rows[entry - first];
        printer.colour = systemMessageWithAlpha(entry == m_choice ? kHighlightColour : kTextColour, alpha);
        printer.penX = x;
        printer.penY = y;
        printer.print(text);
        addRegion(entry, x, y, printer.penX - x);
    }
    printer.colour = systemMessageWithAlpha(kTextColour, alpha);
    if (!ready) return;
    const PadState& pad = padState();
    // Steps off either end wrap around: in a list from 3 to 5, up from 3 goes to 5 and down from 5
    // to 3.
    if (pad.repeat & (kPadUp | kPadLeftStickUp)) setChoice(m_choice <= first ? last : m_choice - 1);
    if (pad.repeat & (kPadDown | kPadLeftStickDown)) setChoice(m_choice >= last ? first : m_choice + 1);
    if (pad.pressed & kPadCross) {
        answerWith(m_choice, kSoundConfirm);
    } else if (circleAnswers && (pad.pressed & kPadCircle)) {
        // 2 is free to mean "cancelled", because the lists drawn here start at entry 3 or higher.
        answerWith(2, kSoundCancel);
    }
}

// Entry 6 is the line on top; below it 7 to 9 form the left column and 10 to 12 the right one. An
// entry whose shownFlag is set can be chosen; one with just its nameFlag set shows its name in the
// locked colour, and the rest show question marks.
void SystemMessage::kindGrid(bool ready) {
    struct Entry {
        int id;
        int shownFlag;
        int nameFlag;  // -1: none
        float x, y;
    };
    static constexpr Entry kEntries[] = {
        {541, 1261, 1255, 68, 212},  {542, 1262, 1256, 68, 248},  {543, 1257, -1, 68, 284},
        {544, 1263, 1258, 262, 212}, {545, 1264, 1259, 262, 248}, {546, 1260, -1, 262, 284},
    };
    TextPrinter& printer = TextPrinter::instance();
    const GameFlags& flags = GameFlags::instance();
    float x = 0;
    textCenterPos(printer.measure(stringsGet(539)), 0, &x, nullptr);
    printer.penX = x;
    printer.penY = 118;
    printer.print(stringsGet(539));
    printer.colour = systemMessageWithAlpha(m_choice == 6 ? kHighlightColour : kTextColour, alpha);
    printer.penX = 68;
    printer.penY = 176;
    printer.print(stringsGet(540));
    addRegion(6, 68, 176, printer.penX - 68);
    for (int i = 0; i < 6; ++i) {
        const Entry& e = kEntries[i];
        const int entry = 7 + i;
        const bool open = flags.test(e.shownFlag);
        const bool named = open || (e.nameFlag >= 0 && flags.test(e.nameFlag));
        uint32_t rgb = open ? kTextColour : kLockedColour;
        if (entry == m_choice) rgb = kHighlightColour;
        printer.colour = systemMessageWithAlpha(rgb, alpha);
        printer.penX = e.x;
        printer.penY = e.y;
        printer.print(named ? stringsGet(e.id) : "?????");
        addRegion(entry, e.x, e.y, printer.penX - e.x);
    }
    printer.colour = systemMessageWithAlpha(kTextColour, alpha);
    if (!ready) return;
    const PadState& pad = padState();
    // Collected in a local first, so that a press in two directions at once makes one call to
    // setChoice() and one sound.
    int32_t next = m_choice;
    if (pad.repeat & (kPadUp | kPadLeftStickUp)) next -= 1;
    if (pad.repeat & (kPadDown | kPadLeftStickDown)) next += 1;
    if ((pad.repeat & (kPadLeft | kPadRight | kPadLeftStickLeft | kPadLeftStickRight)) && next >= 7)
        next = next <= 9 ? next + 3 : next - 3;
    // Sideways moves change the column by 3, as from 8 to 11 and back. Up from 6 gives 5 and wraps
    // to 12; down from 12 gives 13 and wraps to 6.
    if (next < 6) next = 12;
    if (next > 12) next = 6;
    setChoice(next);
    if (pad.pressed & kPadCross) {
        // The test for 6 has to come first: that entry has no place in the table, and the index
        // would be -1.
        if (m_choice == 6 || flags.test(kEntries[m_choice - 7].shownFlag))
            answerWith(m_choice, kSoundConfirm);
        else
            playSound(kSoundRefused);
    } else if (pad.pressed & kPadCircle) {
        answerWith(2, kSoundCancel);
    }
}

// Draws the current kind and handles its input. The result is the lower edge of the texts for
// kinds from the table and 0 for the others, which drawNote() uses to keep clear of them.
float SystemMessage::drawKind(bool ready) {
    TextPrinter& printer = TextPrinter::instance();
    const float s = frameOffset * frameScale;
    auto centred = [&](const char* text, float y, int32_t withValue) {
        float x = 0;
        // Measured with the same arguments as it is printed, because the value's digits count
        // towards the width.
        textCenterPos(withValue ? printer.measure(text, value) : printer.measure(text), 0, &x, nullptr);
        printer.penX = x;
        printer.penY = y;
        if (withValue)
            printer.print(text, value);
        else
            printer.print(text);
    };

    if (kindShowsNone(kind)) {
        printer.penX = kLeftX;
        printer.penY = kTopY;
        printer.print("(NONE)");
        return 0;
    }
    if (const KindTexts* row = kindTexts(kind)) {
        if (kind == 67 || kind == 68) printer.depth = kAnswerDepth;
        printer.penX = kLeftX;
        printer.penY = kTopY + s;
        // The ids end at the first -1. Texts placed at the top left go on from where the previous
        // one left the pen, while centred ones set it anew.
        for (size_t i = 0; i < row->ids.size() && row->ids[i] >= 0; ++i) {
            const char* text = stringsGet(row->ids[i]);
            const bool withValue = (row->valueMask >> i) & 1;
            if (row->place == Place::Centred) {
                centred(text, kCentreY + s, withValue);
            } else if (withValue) {
                printer.print(text, value);
            } else {
                printer.print(text);
            }
        }
        printer.depth = kTextDepth;
        // Taken before yesNo() moves the pen. The added line height is 2 * 9 = 18 at the usual
        // glyph size.
        const float textBottom = printer.penY + 2 * printer.scaleY;
        if (row->yesNo) yesNo(ready);
        return textBottom;
    }
    switch (kind) {
        case 54:
            // With 20 or more items there is no question to ask; the text just waits for cross or
            // circle, and both answer 2.
            if (bagCount() >= kBagFull) {
                centred(stringsGet(537), kCentreY + s, 0);
                const PadState& pad = padState();
                // Answered even during the input delay: the bag cannot take the item.
                if (m_answer == 0 && (pad.pressed & (kPadCross | kPadCircle))) answerWith(2, kSoundConfirm);
            } else {
                centred(stringsGet(536), kCentreY + s, 0);
                yesNo(ready);
            }
            break;
        case 56: kindGrid(ready); break;
        case 57:
            printer.penX = kLeftX;
            printer.penY = kTopY;
            printer.print(stringsGet(fileSelectWaited() ? 549 : 548));
            yesNo(ready);
            break;
        case 58:
        case 59: {
            static constexpr int kIds[] = {550, 551, 552};
            static constexpr float kRows[] = {178, 218, 258};
            list(ready, kIds, kRows, 3, 5, false);
            break;
        }
        case 62: {
            std::string line = stringsGet(579);
            for (int i = 0; i < 4; ++i)
                if (GameFlags::instance().test(1265 + i)) line += stringsGet(575 + i);
            centred(line.c_str(), 194, 0);
            centred(stringsGet(553), 240, 0);
            centred(stringsGet(554), 258, 0);
            yesNo(ready);
            break;
        }
        case 63: {
            static constexpr int kIds[] = {575, 576, 577, 578};
            static constexpr float kRows[] = {220, 250, 280, 310};
            centred(stringsGet(574), 190, 0);
            // Works out its own readiness without the input delay, so the list reacts as soon as
            // the frame is open. The fourth entry, 16, is offered only when the GameStart flag is
            // set.
            list(messageFrameIsOpen() && m_answer == 0, kIds, kRows, 13, GameStart::instance().flag != 0 ? 16 : 15,
                 true);
            break;
        }
        case 66: {
            static constexpr int kIds[] = {561, 562, 563, 564};
            static constexpr float kRows[] = {203, 243, 283, 323};
            list(messageFrameIsOpen() && m_answer == 0, kIds, kRows, 17, 20, true);
            break;
        }
        case 69: {
            char text[256];
            // The value is formatted into a buffer first, so that the finished text can be
            // measured and printed unchanged through "%s".
            const FormatArg arg(value);
            formatChecked(text, sizeof text, stringsGet(571), std::span(&arg, 1));
            float x = 0;
            textCenterPos(printer.measure("%s", text), 0, &x, nullptr);
            printer.penX = x;
            printer.penY = kCentreY + s;
            printer.print("%s", text);
            break;
        }
        default: break;  // 65 and unknown kinds draw nothing
    }
    return 0;
}

// Two centred lines just above the row of the answers (where a kind without answers
// has it empty), below the kind's own texts however far they reach; smaller still, or
// cut at the front, when the value is wider than the screen.
void SystemMessage::drawNote(float textBottom) {
    if (noteLabel.empty() && noteValue.empty()) return;
    TextPrinter& printer = TextPrinter::instance();
    const float saveX = printer.scaleX, saveY = printer.scaleY;
    const float lineStep = 2 * kNoteScaleY + 2;
    // The line step is 16, so in an unmoved box the note starts at 284 - 32 = 252, or lower if the
    // texts reach further down.
    const float top = std::max(answerRowY() - 2 * lineStep, textBottom + 2);
    auto line = [&](const std::string& text, float y) {
        printer.scaleX = kNoteScaleX;
        printer.scaleY = kNoteScaleY;
        // The "..." adds three bytes, so the shown text stays one byte under the measuring limit.
        size_t keep = TextPrinter::kMeasureLimit - 4;
        std::string shown = noteTail(text, keep);
        const float width = printer.measure("%s", shown);
        if (width > kNoteWidth) {
            printer.scaleX = std::max(kNoteScaleX * kNoteWidth / width, kNoteScaleXMin);
            printer.scaleY = printer.scaleX * kNoteScaleY / kNoteScaleX;
        }
        // Cuts from the front, four bytes at a time, until the line fits. The lower bound on keep
        // makes sure that the loop ends.
        while (printer.measure("%s", shown) > kNoteWidth && keep > 8) {
            keep -= 4;
            shown = noteTail(text, keep);
        }
        float x = 0;
        textCenterPos(printer.measure("%s", shown), 0, &x, nullptr);
        printer.penX = x;
        printer.penY = y;
        printer.print("%s", shown);
    };
    line(noteLabel, top);
    line(noteValue, top + lineStep);
    // The printer is shared, so the next text must find its old glyph size.
    printer.scaleX = saveX;
    printer.scaleY = saveY;
}

void SystemMessage::stepBusy() {
    if (busyTrough) busyTrough->colour = systemMessageWithAlpha(0x4F3F3F, alpha);
    if (!busyGlow) return;
    busyGlow->colour = systemMessageWithAlpha(0x7F7F7F, alpha);
    busyGlow->cx += 6;
    // When the right edge passes 388, the left edge goes back to 152. From its first centre at 158
    // the glow moves 6 per tick and wraps for the first time on tick 34, to 184.
    if (busyGlow->cx + busyGlow->hw > 388) busyGlow->cx = 152 + busyGlow->hw;
}

// Draws one frame of the message and handles its input. Nothing happens without a built frame; the
// counters, the texts and the pointer regions all depend on it.
void SystemMessage::tick() {
    hoverChanged = false;
    // Copied because drawing fills the array anew, while the pointer's hover still refers to the
    // rows of the previous tick.
    const std::array<MessageRegion, kMaxRegions> lastRegions = regions;
    const int32_t lastCount = regionCount;
    regionCount = 0;
    const MessageFrame& frame = MessageFrame::instance();
    if ((!isOpen && uiMenuPageOpen()) || !frame.built) return;
    if (inputDelay > 0) --inputDelay;
    // The texts are already drawn while the box opens, but at alpha 0.
    alpha = messageFrameIsOpen() ? 64 : 0;
    TextPrinter& printer = TextPrinter::instance();
    printer.layer = 1;
    printer.scaleX = 8;
    printer.scaleY = 9;
    printer.colour = systemMessageWithAlpha(kTextColour, alpha);
    printer.depth = kTextDepth;

    // Once an answer is given, further input is ignored until the next open().
    const bool ready = messageFrameIsOpen() && inputDelay == 0 && alpha >= 64 && m_answer == 0;
    if (ready) {
        const int hover = ui::menuPointerHoverIndex(this);
        for (int i = 0; i < lastCount; ++i) {
            // Answer 0 stands for the whole box and is no choice. After setChoice() the hover
            // equals the choice, so at most one row matches.
            if (hover > 0 && lastRegions[static_cast<size_t>(i)].answer == hover && hover != m_choice) {
                setChoice(hover);
                hoverChanged = true;
            }
        }
    }
    // drawKind() has to run first, since its result tells the note how far down the texts reach.
    drawNote(drawKind(ready));
    stepBusy();

    ticks += 1;
    const float w = 428, h = 272 * frame.scale;
    ui::menuPointerClaimLayer(1);
    // An answered message offers the pointer nothing more to click.
    if (m_answer != 0) return;
    if (regionCount == 0) {
        // Without answer rows the whole box acts as one button for cross. Its area matches the
        // open frame: 43 + 428 = 471 is the right edge of the last column, and 89 + 272 = 361 is
        // the bottom edge at scale 1.
        ui::menuPointerAddRegion(this, 0, 43, 89 * frame.scale + frame.offset, w, h, kPadCross, 1);
        return;
    }
    for (int i = 0; i < regionCount; ++i) {
        const MessageRegion& r = regions[static_cast<size_t>(i)];
        // Each row is widened by 6 units on both sides and raised by 6, which makes it easier to
        // hit.
        ui::menuPointerAddRegion(this, r.answer, r.x - 6, r.y - 6, r.width + 12, 30, kPadCross, 1);
    }
}

}  // namespace zimbrel::game
