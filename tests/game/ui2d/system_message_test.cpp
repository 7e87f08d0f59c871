// The system message: kinds, the frame's opening, the input delay, the
// quick reopen, answers by pad, and its sounds through the sound manager.
#include "game/ui2d/system_message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "data/string_table.h"
#include "fixtures/access_doubles.h"
#include "game/app/front_end_scenes.h"
#include "game/floor/floor_info.h"
#include "game/hud/game_ui.h"
#include "game/menus/menu_host.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_flags.h"
#include "game/shell/scene_manager.h"
#include "game/ui2d/menu_pointer.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/text_printer.h"
#include "game/ui2d/ui2d_test_support.h"
#include "game/ui2d/window_gradient.h"
#include "pad_state.h"

namespace zimbrel::game {
namespace {

class SystemMessageTest : public testing::Test {
protected:
    void SetUp() override {
        bank.loadFontPages();
        TextPrinter::instance().init();
        for (int slot : {37, 39}) {
            Image sheet = GenImageColor(128, 128, Color{200, 200, 200, 128});
            const std::filesystem::path path = bank.assets.path() / MemoryBank::bank().path(slot);
            std::filesystem::create_directories(path.parent_path());
            ASSERT_TRUE(ExportImage(sheet, path.string().c_str()));
            UnloadImage(sheet);
            MemoryBank::bank().load(slot);
        }
        soundManager().start();
    }
    void TearDown() override { soundStubManager().active = false; }
    // One tick as the common tick runs it: the frame steps in the menu frame
    // after the message's own step; `pressed` is this tick's new buttons.
    void tick(uint32_t pressed = 0, uint32_t repeat = 0) {
        PadState& pad = FrameState::instance().pad;
        pad.pressed = pressed;
        pad.repeat = repeat;
        TextPrinter::instance().clear();
        message().tick();
        messageFrameAnimate();
    }
    static SystemMessage& message() { return SystemMessage::instance(); }
    using MemoryBank = test::MemoryBank;
    MemoryBank bank;
};

TEST_F(SystemMessageTest, OpensWithItsChoiceAndSoundAndTheFrameOpensInSevenSteps) {
    testing::internal::CaptureStderr();
    message().open(28, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[sound-stub] se 4 vol 1.000000\n");
    EXPECT_EQ(message().choice(), 1);
    EXPECT_EQ(message().isOpen, 1);
    const MessageFrame& frame = MessageFrame::instance();
    ASSERT_NE(frame.pieces[10], nullptr);
    EXPECT_FLOAT_EQ(frame.pieces[10]->cx, 156 + 13.5f);  // closed place
    EXPECT_FLOAT_EQ(frame.pieces[10]->cy, 159 + 16);
    EXPECT_EQ(frame.backdrop->colour >> 24, 68u);
    for (int i = 0; i < 6; ++i) tick();
    EXPECT_FALSE(messageFrameIsOpen());
    tick();
    EXPECT_TRUE(messageFrameIsOpen());
    EXPECT_FLOAT_EQ(frame.pieces[10]->cx, 444 + 13.5f);  // open place
    EXPECT_FLOAT_EQ(frame.pieces[10]->cy, 327 + 16);
    EXPECT_FLOAT_EQ(frame.fillPiece->cx, 256.5f);
    EXPECT_FLOAT_EQ(frame.fillPiece->hh, 114.5f);
    message().open(1, 3);
    EXPECT_EQ(message().choice(), 2);
    message().close();
    EXPECT_EQ(message().choice(), 0);
    EXPECT_EQ(message().lastKind, 1);
}

// Every one of the 58 frame pieces of slot 39: its closed rectangle when the
// message opens, its open rectangle seven ticks later, and its texels.
TEST_F(SystemMessageTest, EveryFramePieceClosedAndOpen) {
    struct Rect {
        float x, y, w, h;
    };
    struct Piece {
        Rect closed, open;
        float u0, v0, u1, v1;
    };
    // clang-format off
    std::vector<Piece> pieces = {
        {{43, 95, 6, 35}, {43, 95, 6, 35}, 122, 13, 128, 48},      {{49, 90, 20, 45}, {49, 90, 20, 45}, 0, 83, 20, 128},
        {{69, 89, 9, 16}, {69, 89, 9, 16}, 35, 61, 44, 77},        {{87, 89, 15, 16}, {87, 89, 15, 16}, 79, 51, 94, 67},
        {{135, 89, 15, 16}, {423, 89, 15, 16}, 79, 51, 94, 67},    {{78, 89, 9, 16}, {78, 89, 9, 16}, 94, 78, 103, 94},
        {{126, 89, 9, 16}, {414, 89, 9, 16}, 94, 78, 103, 94},     {{150, 89, 6, 16}, {438, 89, 6, 16}, 116, 5, 122, 21},
        {{156, 91, 25, 35}, {444, 91, 25, 35}, 20, 93, 45, 127},   {{156, 126, 25, 9}, {444, 126, 25, 9}, 71, 94, 96, 103},
        {{156, 159, 27, 32}, {444, 327, 27, 32}, 101, 96, 128, 128}, {{126, 166, 30, 25}, {414, 334, 30, 25}, 71, 103, 101, 128},
        {{69, 166, 16, 27}, {69, 334, 16, 27}, 112, 48, 128, 75},  {{85, 166, 8, 27}, {85, 334, 8, 27}, 114, 21, 122, 48},
        {{93, 166, 9, 27}, {93, 334, 9, 27}, 85, 67, 94, 94},      {{45, 159, 24, 32}, {45, 327, 24, 32}, 47, 96, 71, 128},
    };
    // clang-format on
    for (float k = 0; k < 8; ++k) pieces.push_back({{49, 135, 20, 24}, {49, 135 + 24 * k, 20, 24}, 65, 69, 85, 93});
    for (float k = 0; k < 13; ++k) pieces.push_back({{102, 89, 24, 16}, {102 + 24 * k, 89, 24, 16}, 20, 77, 44, 93});
    for (float k = 0; k < 8; ++k) pieces.push_back({{156, 135, 21, 24}, {444, 135 + 24 * k, 21, 24}, 44, 69, 65, 93});
    for (float k = 0; k < 13; ++k)
        pieces.push_back({{102, 166, 24, 21}, {102 + 24 * k, 334, 24, 21}, 104, 75, 128, 96});
    ASSERT_EQ(pieces.size(), 58u);
    const MessageFrame& frame = MessageFrame::instance();
    auto expectAt = [&](bool open) {
        for (size_t i = 0; i < pieces.size(); ++i) {
            const SpriteNode* s = frame.pieces[i];
            const std::string what = (open ? "open piece " : "closed piece ") + std::to_string(i);
            ASSERT_NE(s, nullptr) << what;
            const Rect& r = open ? pieces[i].open : pieces[i].closed;
            EXPECT_EQ(s->texture, 39) << what;
            EXPECT_FLOAT_EQ(s->cx - s->hw, r.x) << what;
            EXPECT_FLOAT_EQ(s->cy - s->hh, r.y) << what;
            EXPECT_FLOAT_EQ(2 * s->hw, r.w) << what;
            EXPECT_FLOAT_EQ(2 * s->hh, r.h) << what;
            EXPECT_FLOAT_EQ(s->uL * 128, pieces[i].u0) << what;
            EXPECT_FLOAT_EQ(s->vT * 128, pieces[i].v0) << what;
            EXPECT_FLOAT_EQ(s->uR * 128, pieces[i].u1) << what;
            EXPECT_FLOAT_EQ(s->vB * 128, pieces[i].v1) << what;
        }
    };
    // The fill piece: its closed rectangle, then centred and grown when open.
    auto fillAt = [&]() {
        const SpriteNode* f = frame.fillPiece;
        return std::vector<float>({f->cx, f->cy, f->hw, f->hh, f->depth});
    };
    message().open(28, 0);
    expectAt(false);
    ASSERT_NE(frame.fillPiece, nullptr);
    EXPECT_EQ(fillAt(), (std::vector<float>{69 + 43.5f, 105 + 30.5f, 43.5f, 30.5f, 4.99f}));
    for (int i = 0; i < 7; ++i) tick();
    ASSERT_TRUE(messageFrameIsOpen());
    expectAt(true);
    EXPECT_EQ(fillAt(), (std::vector<float>{256.5f, 219.5f, 187.5f, 114.5f, 4.99f}));
    for (int i = 0; i < 3; ++i) tick();
    expectAt(true);  // an open frame stays where it is
    message().close();
}

TEST_F(SystemMessageTest, CrossIsIgnoredDuringTheInputDelayThenAnswers) {
    message().open(4, 0);
    for (int i = 0; i < 9; ++i) tick(kPadCross);
    EXPECT_EQ(message().answer(), 0);
    EXPECT_FALSE(message().isReady());
    tick();
    EXPECT_TRUE(message().isReady());
    testing::internal::CaptureStderr();
    tick(0, kPadLeft);  // toggles to YES
    tick(kPadCross);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[sound-stub] se 6 vol 1.000000\n[sound-stub] se 1 vol 1.000000\n");
    EXPECT_EQ(message().answer(), 1);
    message().close();
    EXPECT_EQ(message().lastAnswer, 1);
    EXPECT_EQ(message().answer(), 0);
}

TEST_F(SystemMessageTest, CircleAnswersNoAndTheYesNoLineRecordsTwoRegions) {
    message().open(11, 0);
    for (int i = 0; i < 10; ++i) tick();
    EXPECT_EQ(message().regionCount, 2);
    EXPECT_EQ(message().regions[0].answer, 1);
    EXPECT_EQ(message().regions[1].answer, 2);
    EXPECT_FLOAT_EQ(message().regions[0].y, 284);
    tick(kPadCircle);
    EXPECT_EQ(message().answer(), 2);
}

TEST_F(SystemMessageTest, AQuickReopenSkipsTheAnimationAndTheBackdropStaysForTheCloseDelay) {
    const MessageFrame& frame = MessageFrame::instance();
    message().open(57, 0);
    for (int i = 0; i < 7; ++i) tick();
    message().close();
    EXPECT_EQ(frame.pieces[0], nullptr);
    for (int i = 0; i < 4; ++i) {
        messageFrameAnimate();
        EXPECT_NE(frame.backdrop, nullptr) << i;
    }
    messageFrameAnimate();
    EXPECT_EQ(frame.backdrop, nullptr);  // five ticks: kind 57's close delay
    message().open(2, 0);
    EXPECT_EQ(frame.openStepsLeft, 7);  // five ticks after the close: the whole animation

    for (int i = 0; i < 7; ++i) tick();
    message().close();
    messageFrameAnimate();
    messageFrameAnimate();
    message().open(2, 0);
    EXPECT_EQ(frame.openStepsLeft, 1);
    tick();
    EXPECT_TRUE(messageFrameIsOpen());
}

TEST_F(SystemMessageTest, TheGridRefusesALockedEntry) {
    message().open(56, 0);
    EXPECT_EQ(message().choice(), 6);
    for (int i = 0; i < 10; ++i) tick();
    tick(0, kPadDown);
    EXPECT_EQ(message().choice(), 7);
    testing::internal::CaptureStderr();
    tick(kPadCross);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[sound-stub] se 3 vol 1.000000\n");
    EXPECT_EQ(message().answer(), 0);
    tick(0, kPadUp);
    tick(0, kPadUp);
    EXPECT_EQ(message().choice(), 12);  // below 6 wraps to 12
    tick(0, kPadLeft);
    EXPECT_EQ(message().choice(), 9);
    GameFlags::instance().set(1257);
    tick(kPadCross);
    EXPECT_EQ(message().answer(), 9);
}

TEST_F(SystemMessageTest, ListsWrapAndKind63OffersThreeEntriesWithoutTheFlag) {
    GameStart::instance().flag = 0;
    message().open(63, 0);
    EXPECT_EQ(message().choice(), 14);
    for (int i = 0; i < 7; ++i) tick();  // accepted as soon as the frame is open
    tick(0, kPadDown);
    tick(0, kPadDown);
    EXPECT_EQ(message().choice(), 13);
    EXPECT_EQ(message().regionCount, 3);
    tick(kPadCross);
    EXPECT_EQ(message().answer(), 13);
    GameStart::instance().flag = 1;
    message().open(63, 0);
    for (int i = 0; i < 7; ++i) tick();
    tick(0, kPadUp);
    tick(0, kPadUp);
    EXPECT_EQ(message().choice(), 16);
}

TEST_F(SystemMessageTest, AnUnknownKindIsLoggedOnceAndAnswersNoAtOnce) {
    testing::internal::CaptureStderr();
    message().open(71, 0);
    EXPECT_EQ(message().answer(), 2);
    for (int i = 0; i < 3; ++i) {
        tick();
        message().open(71, 0);  // a caller that asks again every tick
    }
    message().open(0, 0);
    EXPECT_EQ(message().answer(), 2);
    const std::string log = testing::internal::GetCapturedStderr();
    const std::string line71 = "system message: unknown kind 71\n";
    const size_t first = log.find(line71);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(line71, first + 1), std::string::npos) << log;
    EXPECT_NE(log.find("system message: unknown kind 0\n"), std::string::npos) << log;
}

TEST_F(SystemMessageTest, BusyKindsHaveAnIndicatorAndTextsComeFromTheStringTable) {
    message().open(3, 0);
    ASSERT_NE(message().busyTrough, nullptr);
    EXPECT_EQ(message().busyGlow, nullptr);  // no window gradient exists
    for (int i = 0; i < 8; ++i) tick();
    EXPECT_EQ(message().busyTrough->colour, 0x404F3F3Fu);
    // 463 "Checking save data.\n\n" and 464 "Do not close the game or\nturn off the computer.\n".
    EXPECT_EQ(TextPrinter::instance().count, 19 + 24 + 22);  // spaces are glyphs too
    message().close();
    EXPECT_EQ(message().busyTrough, nullptr);
}

// Every kind prints the string ids of its row, with the value where the row says, and
// the yes/no line where it has one. Each id gets a text of its own length ending in
// "%d": printed with the value that is one glyph, without it two.
TEST_F(SystemMessageTest, EachKindPrintsTheTextsOfItsRow) {
    std::map<int, std::string> texts;
    for (int id = 457; id <= 580; ++id) texts[id] = std::string(static_cast<size_t>(id % 7 + 1), 'a') + "%d";
    test::installStrings(texts);
    struct Row {
        int kind;
        std::vector<int> ids;  // negative: printed with the value
        bool yesNo;
    };
    // clang-format off
    const std::vector<Row> rows = {
        {1, {457, -458, 459}, true},   {2, {460, -461, 462}, true},   {3, {463, 464}, false},
        {4, {465, 466}, true},         {11, {467, 468}, true},        {12, {469, 470}, false},
        {13, {471}, false},            {14, {472, 473}, false},       {15, {474, 475}, false},
        {16, {476}, false},            {17, {477, 478}, false},       {18, {-479, 480}, true},
        {19, {-481, 482}, false},      {20, {483}, false},            {21, {484, 485}, false},
        {22, {486, 487}, false},       {23, {-488, 489}, false},      {24, {490, 491}, false},
        {25, {492, 493}, false},       {26, {494, 495}, false},       {27, {496, 497}, false},
        {28, {498, 499}, true},        {29, {500, 501}, true},        {30, {502, -503, 504}, true},
        {31, {505, -506, 507}, true},  {32, {508, 509}, false},       {33, {510}, false},
        {34, {-511, 512}, true},       {35, {-513, -514}, true},      {36, {515, -516, 517}, true},
        {37, {518, -519}, true},       {38, {-520, 521}, false},      {39, {522}, false},
        {40, {523, -524, 525}, false}, {41, {526, -527, 528}, false}, {42, {529, 530}, false},
        {43, {531, 532}, false},       {51, {533}, true},             {52, {534}, true},
        {53, {535}, true},             {55, {538}, true},             {60, {547, 549}, true},
        {61, {559, 560}, true},        {64, {555}, true},             {67, {-565, 566, 567, 568}, true},
        {68, {-569, 570}, false},      {70, {-572}, false},           {69, {-571}, false},
        {57, {548}, true},             {58, {550, 551, 552}, false},  {63, {574, 575, 576, 577}, false},
        {66, {561, 562, 563, 564}, false},
    };
    // clang-format on
    // The glyphs of a text: every character but newlines; "%d" is one digit with the value.
    const auto glyphs = [](std::string text, bool withValue) {
        if (withValue) {
            const size_t at = text.find("%d");
            if (at != std::string::npos) text.replace(at, 2, "7");
        }
        return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) { return c != '\n'; }));
    };
    for (const Row& row : rows) {
        int expected = row.yesNo ? 6 : 0;  // YES / NO
        for (int id : row.ids) expected += glyphs(stringsGet(std::abs(id)), id < 0);
        message().open(row.kind, 7);
        for (int i = 0; i < 8; ++i) tick();
        EXPECT_EQ(TextPrinter::instance().count, expected) << "kind " << row.kind;
        if (TextPrinter::instance().count > 0) {
            EXPECT_EQ(TextPrinter::instance().glyphSprites[0]->hw, 8.0f) << "kind " << row.kind;
            EXPECT_EQ(TextPrinter::instance().glyphSprites[0]->hh, 9.0f) << "kind " << row.kind;
        }
        message().close();
        for (int i = 0; i < 8; ++i) tick();
    }
    // Kind 62: text 579 followed by 575 to 578 for each of flags 1265 to 1268 that is set.
    const int base62 =
        glyphs(stringsGet(579), false) + glyphs(stringsGet(553), false) + glyphs(stringsGet(554), false) + 6;
    GameFlags::instance().set(1269);  // the flag after the four counts for nothing
    for (int set = 0; set <= 4; ++set) {
        int expected = base62;
        for (int i = 0; i < 4; ++i) {
            if (i < set) GameFlags::instance().set(1265 + i);
            if (i < set) expected += glyphs(stringsGet(575 + i), false);
        }
        message().open(62, 0);
        for (int i = 0; i < 8; ++i) tick();
        EXPECT_EQ(TextPrinter::instance().count, expected) << set << " flags";
        message().close();
        for (int i = 0; i < 8; ++i) tick();
    }
    for (int i = 0; i < 5; ++i) GameFlags::instance().clear(1265 + i);
    // Kind 56: a locked entry shows its text only when its second flag is set (entry
    // 11: text 545, flags 1264 and 1259); else "?????".
    message().open(56, 0);
    for (int i = 0; i < 8; ++i) tick();
    const int locked = TextPrinter::instance().count;
    message().close();
    for (int i = 0; i < 8; ++i) tick();
    GameFlags::instance().set(1259);
    message().open(56, 0);
    for (int i = 0; i < 8; ++i) tick();
    EXPECT_EQ(TextPrinter::instance().count - locked, glyphs(stringsGet(545), false) - 5);
    message().close();
    GameFlags::instance().clear(1259);
    data::stringsInstall(data::StringTable{});
}

// With the bag full, kind 54 answers 2 on cross or circle at once, input delay or not,
// and not before a press.
TEST_F(SystemMessageTest, AFullBagAnswersOnThePressEvenDuringTheInputDelay) {
    SystemMessageContext& context = systemMessageContext();
    const auto saved = context.bagCount;
    context.bagCount = [] { return int32_t{20}; };
    for (uint32_t press : {kPadCross, kPadCircle}) {
        message().open(54, 0);
        tick();
        EXPECT_EQ(message().answer(), 0);
        tick(press);
        EXPECT_EQ(message().answer(), 2) << press;
        message().close();
    }
    context.bagCount = saved;
}

// Kinds 58 and 59 list three entries at y 178, 218 and 258; each recorded answer
// becomes a click region grown by 6 on each side and 30 units tall.
TEST_F(SystemMessageTest, ListRowsAndTheirClickRegions) {
    // Each list kind's answers with the left edge and row of each (centred lists: rows only).
    struct Case {
        int kind;
        std::vector<std::pair<int, float>> rows;  // answer, y
        std::vector<float> xs;                    // empty: centred
    };
    GameStart::instance().flag = 1;
    const std::vector<Case> cases = {
        {58, {{3, 178}, {4, 218}, {5, 258}}, {}},
        {63, {{13, 220}, {14, 250}, {15, 280}, {16, 310}}, {}},
        {66, {{17, 203}, {18, 243}, {19, 283}, {20, 323}}, {}},
        {56,
         {{6, 176}, {7, 212}, {8, 248}, {9, 284}, {10, 212}, {11, 248}, {12, 284}},
         {68, 68, 68, 68, 262, 262, 262}},
    };
    for (const Case& c : cases) {
        message().open(c.kind, 0);
        for (int i = 0; i < 11; ++i) tick();
        ASSERT_EQ(message().regionCount, static_cast<int>(c.rows.size())) << c.kind;
        for (size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(message().regions[i].answer, c.rows[i].first) << c.kind;
            EXPECT_FLOAT_EQ(message().regions[i].y, c.rows[i].second) << c.kind << " answer " << c.rows[i].first;
            if (!c.xs.empty()) EXPECT_FLOAT_EQ(message().regions[i].x, c.xs[i]) << c.kind;
        }
        message().close();
        for (int i = 0; i < 8; ++i) tick();
    }
    GameStart::instance().flag = 0;
    // Kind 66 takes input as soon as the frame is open, before the input delay ends.
    message().open(66, 0);
    for (int i = 0; i < 7; ++i) tick();
    tick(0, kPadDown);
    EXPECT_EQ(message().choice(), 19);
    message().close();
    for (int i = 0; i < 8; ++i) tick();
    // The pointer over an answer recorded last tick moves the choice there.
    message().open(11, 0);
    for (int i = 0; i < 11; ++i) tick();
    ASSERT_EQ(message().choice(), 2);
    ui::MenuPointer& pointer = ui::menuPointer();
    pointer.hoverValid = 1;
    pointer.hoveredPage = &message();
    pointer.hoverIndex = 1;
    tick();
    EXPECT_EQ(message().choice(), 1);
    EXPECT_TRUE(message().hoverChanged);
    pointer.hoverValid = 0;
    pointer.hoveredPage = nullptr;
    pointer.hoverIndex = -1;
    message().close();
    for (int i = 0; i < 8; ++i) tick();
    message().open(58, 0);
    for (int i = 0; i < 11; ++i) tick();
    ASSERT_EQ(message().regionCount, 3);
    const MessageRegion& first = message().regions[0];
    bool found = false;
    for (int i = 0; i < pointer.regionCount; ++i) {
        const ui::MenuRegion& r = pointer.regions[static_cast<size_t>(i)];
        if (r.owner != &message() || r.index != first.answer) continue;
        found = true;
        EXPECT_EQ(std::vector<float>({r.x0, r.y0, r.x1, r.y1}),
                  std::vector<float>({first.x - 6, first.y - 6, first.x + first.width + 6, first.y + 24}));
    }
    EXPECT_TRUE(found);
    message().close();
}

// The busy glow moves 6 units a tick and starts again at x 152 once its right edge
// has passed 388 (reaching 388 is not passing it).
TEST_F(SystemMessageTest, TheBusyGlowRestartsOncePast388) {
    WindowGradient::instance().create();
    message().open(3, 0);
    ASSERT_NE(message().busyGlow, nullptr);
    const SpriteNode& glow = *message().busyGlow;
    EXPECT_FLOAT_EQ(glow.cx - glow.hw, 126);
    // Glow 64 x 4 (additive) over a trough 260 x 4, both at (126, 292), depth 6.
    const SpriteNode& trough = *message().busyTrough;
    EXPECT_EQ(std::vector<float>({glow.cy - glow.hh, 2 * glow.hw, 2 * glow.hh, glow.depth, glow.uR, glow.vB}),
              (std::vector<float>{292, 64, 4, 6, 0.25f, 1.0f / 128}));
    EXPECT_EQ(glow.layer, 2);
    EXPECT_EQ(
        std::vector<float>({trough.cx - trough.hw, trough.cy - trough.hh, 2 * trough.hw, 2 * trough.hh, trough.depth}),
        (std::vector<float>{126, 292, 260, 4, 6}));
    EXPECT_EQ(trough.layer, 1);
    EXPECT_EQ(trough.texture, 297);
    for (int i = 0; i < 33; ++i) tick();
    EXPECT_FLOAT_EQ(glow.cx + glow.hw, 388);
    tick();
    EXPECT_FLOAT_EQ(glow.cx - glow.hw, 152);
    message().close();
    WindowGradient::instance().release();
}

// A note of the system's own sits between the kind's texts and its answers, inside
// the screen however long its value, is logged once, and the next message opens
// without it.
TEST_F(SystemMessageTest, ANoteSitsBetweenTheTextsAndTheAnswersWithinTheScreen) {
    struct Case {
        bool menuFrame;
        std::string value;
    };
    const std::vector<Case> cases = {
        {false, "/home/pat/.local/share/zimbrel/save"},
        {true, "/home/pat/.local/share/zimbrel/save"},
        {true, "/" + std::string(300, 'w') + "/save"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.size());
        ui::menuHost().open = c.menuFrame ? 1 : 0;
        message().open(36, 2);
        testing::internal::CaptureStderr();
        message().setNote("The save file is in", c.value);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "system message 36: The save file is in " + c.value + "\n");
        for (int i = 0; i < 10; ++i) tick();
        ASSERT_EQ(message().regionCount, 2);
        const float answerRow = message().regions[0].y;
        // The kind's texts are printed at the full size, the note smaller.
        const TextPrinter& printer = TextPrinter::instance();
        float textBottom = 0;
        for (int i = 0; i < printer.count; ++i) {
            const SpriteNode* glyph = printer.glyphSprites[static_cast<size_t>(i)];
            if (glyph->hw == 8 && glyph->cy < answerRow) textBottom = std::max(textBottom, glyph->cy + glyph->hh);
        }
        int noteGlyphs = 0;
        for (int i = 0; i < printer.count; ++i) {
            const SpriteNode* glyph = printer.glyphSprites[static_cast<size_t>(i)];
            if (glyph->hw >= 8) continue;
            noteGlyphs += 1;
            EXPECT_GE(glyph->cy - glyph->hh, textBottom);
            EXPECT_LE(glyph->cy + glyph->hh, answerRow);
            EXPECT_GE(glyph->cx - glyph->hw, 0.0f);
            EXPECT_LE(glyph->cx + glyph->hw, 512.0f);
        }
        if (c.value.size() < 100) {
            EXPECT_EQ(noteGlyphs, 19 + static_cast<int>(c.value.size())) << "both lines, spaces included";
        } else {
            EXPECT_GT(noteGlyphs, 19 + 40) << "the value's end, as much as fits";
        }
        message().open(39, 0);
        EXPECT_TRUE(message().noteLabel.empty() && message().noteValue.empty());
        message().close();
        ui::menuHost().open = 0;
        for (int i = 0; i < 8; ++i) messageFrameAnimate();
    }
}

zimbrel::test::AccessJournal journal;

class DeadEnemy final : public zimbrel::test::FakeCharacter {
public:
    DeadEnemy() : FakeCharacter(journal, "enemy") { hpValue = 0; }
    void setAlive(bool on) { hpValue = on ? 1 : 0; }
};

TEST_F(SystemMessageTest, TheBackdropDarkensFullyOverADeadCharacterAndOnFloors95And99) {
    SceneManager::instance().currentId = sceneIdPack("Game....");
    auto backdropAlpha = [&] {
        message().open(16, 0);
        const uint32_t alpha = MessageFrame::instance().backdrop->colour >> 24;
        message().close();
        for (int i = 0; i < 8; ++i) messageFrameAnimate();  // the unopened frame counts down, the backdrop goes
        return alpha;
    };
    EXPECT_EQ(backdropAlpha(), 128u);  // no status character
    DeadEnemy enemy;
    itemsStatusHud().owner = &enemy;
    EXPECT_EQ(backdropAlpha(), 128u);
    enemy.setAlive(true);
    EXPECT_EQ(backdropAlpha(), 68u);
    floorInfo().floor = 99;
    EXPECT_EQ(backdropAlpha(), 128u);
    itemsStatusHud().owner = nullptr;
    // Closing in the game scene without a menu page unloads slot 48.
    Image sheet = GenImageColor(4, 4, Color{1, 2, 3, 128});
    const std::filesystem::path path = bank.assets.path() / MemoryBank::bank().path(48);
    ASSERT_TRUE(ExportImage(sheet, path.string().c_str()));
    UnloadImage(sheet);
    MemoryBank::bank().load(48);
    ASSERT_TRUE(MemoryBank::bank().isLoaded(48));
    message().open(16, 0);
    message().close();
    EXPECT_FALSE(MemoryBank::bank().isLoaded(48));
}

TEST_F(SystemMessageTest, UnderAMenuPageMenuKindsUseTheSmallerFrameWithoutBackdrop) {
    ui::menuHost().open = 1;
    message().open(21, 0);
    EXPECT_FLOAT_EQ(message().frameOffset, 85);
    EXPECT_FLOAT_EQ(message().frameScale, 0.85f);
    EXPECT_EQ(MessageFrame::instance().backdrop, nullptr);
    EXPECT_FLOAT_EQ(MessageFrame::instance().pieces[0]->cy, 95 * 0.85f + 85 + 17.5f);
    message().close();
    message().open(17, 0);  // busy: the indicator moves down with the frame
    ASSERT_NE(message().busyTrough, nullptr);
    EXPECT_FLOAT_EQ(message().busyTrough->cy - message().busyTrough->hh, 85 * 0.85f * 0.85f + 292);
    message().close();
    message().open(62, 0);
    EXPECT_FLOAT_EQ(message().frameOffset, 30);
    EXPECT_NE(MessageFrame::instance().backdrop, nullptr);
    message().close();
    ui::menuHost().open = 0;
    message().open(21, 0);
    EXPECT_FLOAT_EQ(message().frameOffset, 0);
}

}  // namespace
}  // namespace zimbrel::game
