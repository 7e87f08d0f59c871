// The system message: kinds, the frame's opening, the input delay, the
// quick reopen, answers by pad, and its sounds through the sound manager.
#include "game/ui2d/system_message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "audio/sound_manager.h"
#include "fixtures/access_doubles.h"
#include "game/app/front_end_scenes.h"
#include "game/floor/floor_info.h"
#include "game/hud/game_ui.h"
#include "game/menus/menu_host.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_flags.h"
#include "game/shell/scene_manager.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/text_printer.h"
#include "game/ui2d/ui2d_test_support.h"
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
