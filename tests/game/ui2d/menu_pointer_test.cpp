// The mouse layer's timeline, stepped the way the main loop and the pad record
// builder step it: frames feed the pointer, regions are added during a tick,
// and the pad hook runs once at the end of the tick.
#include "game/ui2d/menu_pointer.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/app/session_control.h"
#include "game/ui2d/display_layout.h"
#include "game/ui2d/system_message.h"
#include "game/ui2d/ui_status.h"
#include "pad_state.h"

namespace zimbrel::game::ui {
namespace {

// Owners are told apart by address, so these must be two objects; their equal values play no part.
const int kPage = 0;  // owners are identities only
const int kOther = 0;
const void* page() { return &kPage; }
const void* other() { return &kOther; }

// The pointer's state is global. It is reset before each test, so that the next feed counts as the
// first one, and again afterwards, so that nothing queued reaches other tests.
class MenuPointerTest : public testing::Test {
protected:
    void SetUp() override { gameSessionReset(); }
    void TearDown() override { gameSessionReset(); }

    // Feeds one frame at (x, y) that moved, optionally clicking.
    static void feed(float x, float y, bool click = false, bool back = false, float wheel = 0) {
        // Clicks and right clicks are passed on as counts, so a bool here means one or none.
        menuPointerInput(true, x, y, true, click, back, wheel);
    }
    // The bits the hook gives over `ticks` ticks, re-adding the page's regions each tick.
    static std::vector<uint32_t> run(int ticks, bool withRegion = true) {
        // One pass is one tick. The region has to be added again each time, because the hook
        // empties the region list when it runs; it covers 100 to 150 across and 100 to 120 down.
        std::vector<uint32_t> bits;
        for (int i = 0; i < ticks; ++i) {
            if (withRegion) menuPointerAddRegion(page(), 3, 100, 100, 50, 20, kPadCross, 0);
            bits.push_back(menuPointerNextEvent());
        }
        return bits;
    }
};

TEST_F(MenuPointerTest, TheFirstFeedIsNoMoveAndARestingPointerDoesNotHover) {
    // The call says the pointer moved, but with no earlier position there is nothing it could have
    // moved from.
    menuPointerInput(true, 110, 105, true, false, false, 0);
    menuPointerAddRegion(page(), 3, 100, 100, 50, 20, kPadCross, 0);
    EXPECT_EQ(menuPointerNextEvent(), 0u);
    EXPECT_EQ(menuPointerHoverIndex(page()), -1) << "the first feed places the pointer";
    menuPointerInput(true, 110, 105, false, false, false, 0);
    menuPointerAddRegion(page(), 3, 100, 100, 50, 20, kPadCross, 0);
    menuPointerNextEvent();
    EXPECT_EQ(menuPointerHoverIndex(page()), -1) << "not moved";
    feed(111, 105);
    menuPointerAddRegion(page(), 3, 100, 100, 50, 20, kPadCross, 0);
    menuPointerNextEvent();
    EXPECT_EQ(menuPointerHoverIndex(page()), 3);
    // The entry number counts only for the owner that added the region; another owner, or null,
    // gets -1.
    EXPECT_EQ(menuPointerHoverIndex(other()), -1);
    EXPECT_EQ(menuPointerHoverIndex(nullptr), -1);
}

TEST_F(MenuPointerTest, AClickOnARestingPointerGivesTheBitsAndPutsTheCursorOnTheEntry) {
    menuPointerInput(true, 120, 110, false, false, false, 0);
    menuPointerInput(true, 120, 110, false, true, false, 0);
    // The click needs no movement to find its region. It gives its bits for a single tick, then
    // the pad reads as released.
    EXPECT_EQ(run(3), (std::vector<uint32_t>{kPadCross, 0, 0}));
    menuPointerInput(true, 120, 110, false, true, false, 0);
    menuPointerAddRegion(page(), 3, 100, 100, 50, 20, kPadCross, 0);
    EXPECT_EQ(menuPointerNextEvent(), kPadCross);
    EXPECT_EQ(menuPointerHoverIndex(page()), 3) << "the handed-out event names its entry";
}

// Every click chooses once, in order, two ticks apart: two within one frame (a
// double click at a low frame rate) and one in each of two frames before a tick.
TEST_F(MenuPointerTest, EveryClickQueuesItsOwnEvent) {
    // All the frames of a case are fed before the first tick, and the expected bits are what the
    // ticks after them hand out.
    struct Case {
        const char* what;
        std::vector<int32_t> clicksPerFrame;
        std::vector<int32_t> backsPerFrame;
        std::vector<uint32_t> bits;
    };
    const Case cases[] = {
        {"two clicks within one frame", {2}, {0}, {kPadCross, 0, kPadCross, 0, 0}},
        {"one click in each of two frames", {1, 1}, {0, 0}, {kPadCross, 0, kPadCross, 0, 0}},
        {"a click and two right clicks", {1}, {2}, {kPadCross, 0, kPadCircle, 0, kPadCircle, 0}},
        {"more clicks than the queue holds: eight",
         {100},
         {0},
         {kPadCross, 0, kPadCross, 0, kPadCross, 0, kPadCross, 0, kPadCross, 0, kPadCross, 0, kPadCross, 0, kPadCross,
          0, 0, 0}},
        {"no clicks", {-3}, {-1}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gameSessionReset();
        // Places the pointer over the region first, without a click, so that the counts below are
        // all that is queued.
        menuPointerInput(true, 120, 110, false, 0, 0, 0);
        for (std::size_t f = 0; f < c.clicksPerFrame.size(); ++f)
            menuPointerInput(true, 120, 110, false, c.clicksPerFrame[f], c.backsPerFrame[f], 0);
        EXPECT_EQ(run(static_cast<int>(c.bits.size())), c.bits);
    }
}

TEST_F(MenuPointerTest, HitTestingPicksTheLastRegionOfTheTopLayer) {
    struct Case {
        const char* name;
        void (*regions)();
        int32_t hover;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"later_of_two_overlapping", [] {
            // Both regions contain the pointer at (100, 100), so the one added later is hit.
            menuPointerAddRegion(page(), 1, 0, 0, 200, 200, kPadCross, 0);
            menuPointerAddRegion(page(), 2, 50, 50, 100, 100, kPadCross, 0); }, 2},
        {"higher_layer_added_first", [] {
            // The pointer is outside this small region, yet the layer 0 region under it is not hit
            // either: only the highest layer is searched.
            menuPointerAddRegion(page(), 1, 0, 0, 20, 20, kPadCross, 1);
            menuPointerAddRegion(page(), 2, 50, 50, 100, 100, kPadCross, 0); }, -1},
        {"claimed_layer", [] {
            // Claiming a layer blocks those below it without adding any region of its own.
            menuPointerAddRegion(page(), 2, 50, 50, 100, 100, kPadCross, 0);
            menuPointerClaimLayer(1); }, -1},
        {"right_and_bottom_edges_exclusive", [] {
            // 50 + 50 = 100 puts the pointer exactly on both far edges. The next two cases each
            // test one edge, with the pointer well inside along the other axis.
            menuPointerAddRegion(page(), 4, 50, 50, 50, 50, kPadCross, 0); }, -1},
        {"right_edge_exclusive", [] {
            menuPointerAddRegion(page(), 7, 50, 90, 50, 20, kPadCross, 0); }, -1},
        {"bottom_edge_exclusive", [] {
            menuPointerAddRegion(page(), 8, 90, 50, 20, 50, kPadCross, 0); }, -1},
        {"left_and_top_edges_inclusive", [] {
            menuPointerAddRegion(page(), 6, 100, 100, 10, 10, kPadCross, 0); }, 6},
        {"row_region_centred_below_the_pen", [] {
            menuPointerAddRowRegion(page(), 5, 90, 120, 80, 31, kPadCross, 0); }, 5},
    };
    // clang-format on
    for (const Case& c : cases) {
        gameSessionReset();
        // Uses up the first feed, so that the one to (100, 100) counts as a move and can hover.
        menuPointerInput(true, 0, 0, false, false, false, 0);
        feed(100, 100);
        c.regions();
        menuPointerNextEvent();
        EXPECT_EQ(menuPointerHoverIndex(page()), c.hover) << c.name;
    }
    // The row at pen y 80 with height 31 spans 73.5 .. 104.5.
    const MenuRegion& r = menuPointer().regions[0];
    // The hook resets the count but leaves the entries in the array, so the last case's region can
    // still be read. The row case therefore has to stay last in the table.
    EXPECT_EQ(menuPointer().regionCount, 0);
    EXPECT_FLOAT_EQ(r.y0, 73.5f);
    EXPECT_FLOAT_EQ(r.y1, 104.5f);
}

TEST_F(MenuPointerTest, TheTwoHundredFiftySeventhRegionIsDroppedButItsLayerCounts) {
    for (int i = 0; i < MenuPointer::kMaxRegions; ++i) menuPointerAddRegion(page(), i, 0, 0, 1, 1, kPadCross, 0);
    // The array is full, so the region itself is not stored. Its layer is still noted: otherwise
    // the entries below would become clickable through a window that lies over them.
    menuPointerAddRegion(page(), 999, 0, 0, 512, 448, kPadCross, 2);
    EXPECT_EQ(menuPointer().regionCount, MenuPointer::kMaxRegions);
    EXPECT_EQ(menuPointer().topLayer, 2);
}

TEST_F(MenuPointerTest, AClickAndAWheelStepInOneTickComeTwoTicksApart) {
    menuPointerInput(true, 0, 0, false, false, false, 0);
    // The click is queued ahead of the wheel step, and an empty tick separates the two so that
    // each reads as a press of its own.
    feed(110, 105, true, false, 1.0f);
    EXPECT_EQ(run(5), (std::vector<uint32_t>{kPadCross, 0, kPadUp, 0, 0}));
}

TEST_F(MenuPointerTest, FiveNotchesQueueTwoStepsAndKeepTheFraction) {
    // Of the five whole notches two become steps and three are dropped; the half is kept for later
    // turns. Negative movement means down, and no region is needed.
    menuPointerInput(true, 0, 0, false, false, false, -5.5f);
    EXPECT_EQ(run(6, false), (std::vector<uint32_t>{kPadDown, 0, kPadDown, 0, 0, 0}));
    EXPECT_FLOAT_EQ(menuPointer().wheelAccum, -0.5f);
}

// Steps still queued from an earlier tick count: no more than two wait at once.
TEST_F(MenuPointerTest, WheelStepsWaitingFromAnEarlierTickLeaveRoomForTwo) {
    menuPointerInput(true, 0, 0, false, false, false, 2.0f);
    EXPECT_EQ(run(1, false), std::vector<uint32_t>{kPadUp});
    // One step from the first turn is still waiting, so there is room for only one of these two.
    // The first tick is empty because a step was handed out in the tick before.
    menuPointerInput(true, 0, 0, false, false, false, 2.0f);
    EXPECT_EQ(run(7, false), (std::vector<uint32_t>{0, kPadUp, 0, kPadUp, 0, 0, 0}));
}

// A turn no wheel gives (a scripted one) still queues two steps: the count of
// notches is not taken into an int whole.
TEST_F(MenuPointerTest, AHugeTurnQueuesTwoSteps) {
    // Converting a float this large to int is undefined in C++, so the limit has to be applied
    // before the conversion.
    menuPointerInput(true, 0, 0, false, false, false, 1e30f);
    EXPECT_EQ(run(5, false), (std::vector<uint32_t>{kPadUp, 0, kPadUp, 0, 0}));
    menuPointerInput(true, 0, 0, false, false, false, -1e30f);
    EXPECT_EQ(run(5, false), (std::vector<uint32_t>{kPadDown, 0, kPadDown, 0, 0}));
}

TEST_F(MenuPointerTest, TheWheelFollowsThePagesWishesForTheTick) {
    // A slider turns steps into left and right.
    menuPointerInput(true, 0, 0, false, false, false, 1.0f);
    menuPointerWheelAdjusts();
    EXPECT_EQ(menuPointerNextEvent(), kPadRight);
    // Tells where the event of the last tick came from; it turns false with the next tick, which
    // hands out nothing.
    EXPECT_TRUE(menuPointerEventIsWheel());
    menuPointerNextEvent();
    EXPECT_FALSE(menuPointerEventIsWheel());
    // A page that scrolls by itself takes the wheel: the movement is discarded.
    menuPointerInput(true, 0, 0, false, false, false, 2.0f);
    // The slider's wish above held for its own tick only. If it were still in force it would win
    // here, as the last part shows, and a step would come out.
    menuPointerWheelTaken();
    EXPECT_EQ(menuPointerNextEvent(), 0u);
    EXPECT_FLOAT_EQ(menuPointer().wheelAccum, 0.0f);
    EXPECT_EQ(menuPointer().queueCount, 0);
    // With both, the slider wins.
    menuPointerInput(true, 0, 0, false, false, false, -1.0f);
    menuPointerWheelTaken();
    menuPointerWheelAdjusts();
    EXPECT_EQ(menuPointerNextEvent(), kPadLeft);
}

TEST_F(MenuPointerTest, TheRightButtonGoesBackAnywhereAndAFullQueueDropsEvents) {
    // The pointer is fed as absent and there are no regions, so the right button depends on
    // neither.
    menuPointerInput(false, 600, 600, false, false, true, 0);
    EXPECT_EQ(menuPointerNextEvent(), kPadCircle);
    // Nine clicks in nine ticks without a hand-out between them keep eight.
    menuPointerInput(true, 110, 105, false, false, false, 0);
    for (int i = 0; i < 9; ++i) {
        menuPointerInput(true, 110, 105, false, true, false, 0);
        menuPointerAddRegion(page(), 3, 100, 100, 50, 20, kPadCross, 0);
        // Has to be set again in each pass, or the hook would hand out an event and the queue
        // would never fill.
        menuPointer().handedOutLastTick = 1;  // hold the hand-out back
        menuPointerNextEvent();
    }
    EXPECT_EQ(menuPointer().queueCount, MenuPointer::kMaxQueued);
}

TEST_F(MenuPointerTest, DisablingEmptiesTheQueueAndADisabledLayerGivesNothing) {
    // The tick below hands out the right click and leaves the two wheel steps waiting, so there is
    // something for the disabling to empty.
    menuPointerInput(true, 0, 0, false, false, true, 3.0f);
    menuPointerNextEvent();
    ASSERT_GT(menuPointer().queueCount, 0);
    menuPointerEnable(false);
    EXPECT_FALSE(menuPointerIsEnabled());
    EXPECT_EQ(menuPointer().queueCount, 0);
    EXPECT_FLOAT_EQ(menuPointer().wheelAccum, 0.0f);
    menuPointerInput(true, 110, 105, true, true, false, 0);
    EXPECT_EQ(run(2), (std::vector<uint32_t>{0, 0}));
    EXPECT_EQ(menuPointerHoverIndex(page()), -1);
    menuPointerWheelAdjusts();  // a slider page's wish of a disabled tick goes with it
    menuPointerNextEvent();
    menuPointerEnable(true);
    EXPECT_EQ(menuPointer().clickCount, 0) << "a change of state drops the gathered clicks";
    // The step comes out as up and not as right, which shows that the wish made while disabled is
    // gone.
    menuPointerInput(true, 0, 0, false, false, false, 1.0f);
    EXPECT_EQ(run(1, false), std::vector<uint32_t>{kPadUp});
}

// Any one of the menu page, the system message and the item menu wants the pointer.
TEST_F(MenuPointerTest, EachOpenWindowWantsThePointer) {
    // Static, so that the hooks' lambdas can read them without a capture.
    static bool pageOpen = false;
    static bool itemsOpen = false;
    // The hooks are global: they are copied here and put back at the end. The checks in between
    // are of the kind that carries on after a failure, so the restore is still reached.
    const UiStatusHooks saved = uiStatusHooks();
    uiStatusHooks().menuPageOpen = [] { return pageOpen; };
    uiStatusHooks().itemMenuOpen = [] { return itemsOpen; };
    const struct {
        bool page, message, items;
    } cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {false, false, true}};
    for (const auto& c : cases) {
        pageOpen = c.page;
        itemsOpen = c.items;
        SystemMessage::instance().isOpen = c.message ? 1 : 0;
        EXPECT_EQ(menuWantsPointer(), c.page || c.message || c.items) << c.page << c.message << c.items;
    }
    SystemMessage::instance().isOpen = 0;
    uiStatusHooks() = saved;
}

// Taking a click uses it up, so the second attempt finds none. Clearing beforehand discards clicks
// made earlier, and neither needs the pointer to be over the picture.
TEST_F(MenuPointerTest, MovieClicksAreKeptApartFromTheQueue) {
    menuPointerInput(false, 0, 0, false, true, false, 0);
    menuPointerClearClick();
    EXPECT_FALSE(menuPointerTakeClick());
    menuPointerInput(false, 0, 0, false, true, false, 0);
    EXPECT_TRUE(menuPointerTakeClick());
    EXPECT_FALSE(menuPointerTakeClick());
}

TEST_F(MenuPointerTest, WindowPositionsMapThroughThePicture) {
    float x = -1;
    float y = -1;
    const DisplayRect r = displayLayout(1280, 720).picture;
    // Half a pixel is subtracted because whole positions name the middle of a pixel. The centre of
    // the picture then maps to (512 - 1) / 2 = 255.5 and (448 - 1) / 2 = 223.5.
    const float centreX = static_cast<float>(r.x) + static_cast<float>(r.w) / 2 - 0.5f;
    const float centreY = static_cast<float>(r.y) + static_cast<float>(r.h) / 2 - 0.5f;
    ASSERT_TRUE(menuPointerFromWindow(centreX, centreY, 1280, 720, &x, &y));
    EXPECT_NEAR(x, 255.5f, 0.01f);
    EXPECT_NEAR(y, 223.5f, 0.01f);
    // x + w is the first column past the picture, so the right edge is exclusive.
    EXPECT_FALSE(menuPointerFromWindow(static_cast<float>(r.x + r.w), centreY, 1280, 720, &x, &y));
    x = y = 7;
    // An empty window gives no position, and x keeps the 7 set just before.
    EXPECT_FALSE(menuPointerFromWindow(10, 10, 0, 0, &x, &y));
    EXPECT_EQ(x, 7);
    EXPECT_FALSE(menuPointerPosition(&x, &y)) << "never fed";
    menuPointerInput(true, 12, 34, false, false, false, 0);
    ASSERT_TRUE(menuPointerPosition(&x, &y));
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 34);
}

}  // namespace
}  // namespace zimbrel::game::ui
