// The modal system message window: save-file checks, save and load
// confirmations and their errors, bag-full and similar questions, and a few
// multi-choice questions. Game code opens it by kind (1..70) with a value
// (a file number, a count), polls its answer each tick and closes it; the
// window draws its texts from the string table inside a frame of 58 pieces
// that opens in an animation over a darkening backdrop.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zimbrel::game {

struct SpriteNode;

// The window frame: 58 pieces of slot 39, the inner fill of slot 37 and the
// backdrop, with the opening animation.
struct MessageFrame {
    static constexpr int kPieces = 58;

    std::array<SpriteNode*, kPieces> pieces{};
    SpriteNode* fillPiece = nullptr;
    SpriteNode* backdrop = nullptr;
    bool built = false;
    int32_t openStepsLeft = 0;  // 7 (1 on a quick reopen) down to 0, below 0 while closing
    int32_t closeTarget = 0;    // minus the closing message's close delay
    int32_t quickReopen = 0;    // 5 at a close, counted down per tick
    float offset = 0;
    float scale = 1;

    static MessageFrame& instance();
    // Creates the pieces at their closed places (nothing when already built).
    void build(float frameOffset, float frameScale, bool wantBackdrop, uint32_t backdropAlpha);
    // Frees the pieces and the fill; the backdrop stays for the close delay.
    void freePieces();
};

// Loads and keeps the frame's textures: a scene that may show a message calls
// this at its init, and its leave releases them with the bank's kept slots.
void systemMessageKeepTextures();

// The frame is built and its opening animation has ended.
bool messageFrameIsOpen();
// One step of the frame's opening or closing; once per tick.
void messageFrameAnimate();

// What the window reads of the game: the in-game status display, the floor, the
// bag, the map (hidden while a message is open) and the file page. Wiring: the session's
// assembly has the item interface and the menus fill it, so every slot is always filled.
struct SystemMessageContext {
    // The status display shows no one, or a player or enemy that has fallen.
    bool (*statusOwnerDown)() = nullptr;
    int32_t (*floor)() = nullptr;
    int32_t (*bagCount)() = nullptr;  // items in the bag, 20 when full
    bool (*miniMapShown)() = nullptr;
    void (*miniMapShow)() = nullptr;
    void (*miniMapHide)() = nullptr;
    // The file page has waited for the save file to be recreated.
    bool (*fileSelectWaited)() = nullptr;
};

SystemMessageContext& systemMessageContext();

// One answer drawn this tick that the pointer may pick.
struct MessageRegion {
    int32_t answer = 0;
    float x = 0;
    float y = 0;
    float width = 0;
};

class SystemMessage {
public:
    static constexpr int kFirstKind = 1;
    static constexpr int kLastKind = 70;
    static constexpr int kInputDelay = 10;
    static constexpr int kMaxRegions = 8;

    static SystemMessage& instance();

    // Opens a kind 1..70 (closing an open message first). A kind outside
    // that range is logged and answers "no" at once.
    void open(int kind, int value);
    void close();
    // Once per tick inside the common per-frame tick: draws the kind and takes its input.
    void tick();
    // The answer while open (0 while unanswered), else 0.
    int answer() const;
    // The highlighted answer while open, else 0.
    int choice() const;
    // Frame built and fully open, input delay over.
    bool isReady() const;
    // Two lines of the system's own under the window while it is open: a label and
    // a value (UTF-8), such as where the saves are. Logged once; open() clears it.
    void setNote(std::string_view label, std::string_view noteValue);

    int32_t isOpen = 0;  // first field: read by the host
    bool mapWasShown = false;
    int32_t ticks = 0;
    int32_t subKind = 0;
    int32_t m_choice = 0;  // 1 yes, 2 no; list kinds use their own numbers
    int32_t m_answer = 0;
    int32_t lastAnswer = 0;
    int32_t lastKind = 0;
    int32_t value = 0;
    SpriteNode* busyGlow = nullptr;
    SpriteNode* busyTrough = nullptr;
    int32_t alpha = 0;  // 0 while the frame opens, 64 once open
    int32_t closeDelay = 0;
    int32_t inputDelay = 0;
    float frameOffset = 0;
    float frameScale = 1;
    int32_t kind = 0;
    // The unknown kind logged last (a known kind while none was), so that a caller
    // reopening it every tick logs it once.
    int32_t loggedUnknownKind = kFirstKind;
    std::array<MessageRegion, kMaxRegions> regions{};
    int32_t regionCount = 0;
    bool hoverChanged = false;
    std::string noteLabel;  // in the font's text
    std::string noteValue;

private:
    void freeBusy();
    // Returns the lowest row the kind's own texts reach (0 for the kinds drawn otherwise).
    float drawKind(bool ready);
    void drawNote(float textBottom);
    void addRegion(int32_t answerId, float x, float y, float width);
    float answerRowY() const;
    // The two-answer line and its input.
    void yesNo(bool ready);
    // A wrapping list of entries first..last centred at the given rows.
    void list(bool ready, const int* ids, const float* rows, int first, int last, bool circleAnswers);
    void kindGrid(bool ready);
    void stepBusy();
    void setChoice(int32_t next);
    void answerWith(int32_t id, int sound);
};

}  // namespace zimbrel::game
