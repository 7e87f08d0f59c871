/*
 * Tests how the text of controls.ini becomes a ControlsConfig and goes back to text, and how the
 * program-wide settings around it behave. Pure checks hand a string to parseControls and compare
 * the record and the messages; file checks go through saveControls and loadControls in a temporary
 * folder and compare bytes and captured stderr. The path, the permission to write defaults and the
 * live record are shared by the whole process, so the fixture sets them before a test starts.
 * Messages, key numbers and default text are compared literally, so a change of wording or layout
 * has to be made here too.
 */
#include "host/controls_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "os.h"
#include "raylib.h"
#include "test_process.h"
#include "test_support.h"

namespace zimbrel {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// The file a first start writes, line for line.
const std::string kDefaultControls = R"(
; controls.ini - Zimbrel native port: PC controls -> PlayStation 2 pad (port-only file, not in the original game)
;
; The game itself only ever reads a PS2 DualShock 2. Each line below says which PC inputs press one PS2 pad input.
; WHICH GAME ACTION a PS2 button performs is still decided by the in-game KEY ASSIGN page
; (Option / GAME CONFIG / KEY ASSIGN); the comments show what each PS2 input does with its defaults.
;
; Syntax:  name = INPUT, INPUT, ...   (up to 4 keys / 2 mouse inputs / 2 gamepad buttons; NONE = unbound)
; A missing line keeps the built-in default. Delete this file to restore every default (it is rewritten at start).
; Key names: A..Z 0..9 F1..F12 SPACE ENTER ESCAPE TAB BACKSPACE INSERT DELETE HOME END PAGE_UP PAGE_DOWN
;   UP DOWN LEFT RIGHT LEFT_SHIFT RIGHT_SHIFT LEFT_CONTROL RIGHT_CONTROL LEFT_ALT RIGHT_ALT CAPS_LOCK GRAVE MINUS
;   EQUAL LEFT_BRACKET RIGHT_BRACKET BACKSLASH SEMICOLON APOSTROPHE COMMA PERIOD SLASH KP_0..KP_9 KP_ENTER
;   KP_ADD KP_SUBTRACT KP_MULTIPLY KP_DIVIDE KP_DECIMAL (or a raylib key number)

[keyboard]
l2 = LEFT_SHIFT                         ; Target lock-on (held)
r2 = G                                  ; Throw item (hold = aim, release = throw)
l1 = Q                                  ; Previous item slot
r1 = E                                  ; Next item slot
triangle = TAB                          ; Item screen
circle = F, BACKSPACE                   ; Conversation camera (talks start by walking up to an NPC's front; no talk button) / examine / menu back
cross = SPACE                           ; Special Attack (kick bare-handed) / menu confirm
square = C                              ; Attack (combo; hold = charge)
select = M                              ; Floor map
l3 = NONE                               ; (not used by the game)
r3 = R                                  ; Camera reset behind the player
start = ENTER, KP_ENTER                 ; Pause / skip event / PRESS START / name entry END
dpad_up = UP                            ; Menu cursor / D-pad move
dpad_right = RIGHT                      ; Menu cursor / D-pad move
dpad_down = DOWN                        ; Menu cursor / D-pad move
dpad_left = LEFT                        ; Menu cursor / D-pad move
lstick_up = W                           ; Move
lstick_down = S                         ; Move
lstick_left = A                         ; Move
lstick_right = D                        ; Move
rstick_up = I                           ; Camera pitch
rstick_down = K                         ; Camera pitch
rstick_left = J                         ; Camera yaw
rstick_right = L                        ; Camera yaw
walk = LEFT_CONTROL                     ; Walk instead of run (reduced left-stick magnitude)
walk_magnitude = 0.600                  ; left-stick magnitude while walk is held (0.05..0.85; the game walks below 0.90)
release_cursor = F1                     ; frees / recaptures the mouse-look cursor in game

[mouse]
; Mouse buttons and wheel count only while the cursor is captured for mouse look (in game, no menu open).
; With a free cursor the menus take the mouse directly (point, left click = confirm, right click = back, wheel).
; Names: LEFT RIGHT MIDDLE SIDE EXTRA FORWARD BACK WHEEL_UP WHEEL_DOWN (one press per wheel notch)
l2 = NONE
r2 = NONE
l1 = WHEEL_UP
r1 = WHEEL_DOWN
triangle = NONE
circle = NONE
cross = RIGHT
square = LEFT
select = NONE
l3 = NONE
r3 = MIDDLE
start = NONE
dpad_up = NONE
dpad_right = NONE
dpad_down = NONE
dpad_left = NONE
walk = NONE
sensitivity_x = 0.150   ; camera yaw degrees per mouse pixel
sensitivity_y = 0.120   ; camera pitch degrees per mouse pixel
invert_y = 0
invert_x = 0
free_camera = auto   ; mouse orbit camera: auto (while keyboard / mouse is used; a gamepad switches to the original camera), on, off

[gamepad]
; raylib / XInput gamepad, PS2 layout 1:1 by default. Sticks are passed through raw (left stick = move,
; right stick = camera, with the original PS2 dead zone). Names: LEFT_FACE_UP/RIGHT/DOWN/LEFT (D-pad),
; RIGHT_FACE_UP/RIGHT/DOWN/LEFT (Triangle/Circle/Cross/Square = Xbox Y/B/A/X), LEFT_TRIGGER_1/2, RIGHT_TRIGGER_1/2,
; MIDDLE_LEFT (Select/Back), MIDDLE (guide), MIDDLE_RIGHT (Start), LEFT_THUMB, RIGHT_THUMB
enabled = 1
index = -1                 ; -1 = first connected gamepad, else 0..3
trigger_threshold = 0.300 ; analog trigger travel (0..1) that holds L2 / R2
l2 = LEFT_TRIGGER_2
r2 = RIGHT_TRIGGER_2
l1 = LEFT_TRIGGER_1
r1 = RIGHT_TRIGGER_1
triangle = RIGHT_FACE_UP
circle = RIGHT_FACE_RIGHT
cross = RIGHT_FACE_DOWN
square = RIGHT_FACE_LEFT
select = MIDDLE_LEFT
l3 = LEFT_THUMB
r3 = RIGHT_THUMB
start = MIDDLE_RIGHT
dpad_up = LEFT_FACE_UP
dpad_right = LEFT_FACE_RIGHT
dpad_down = LEFT_FACE_DOWN
dpad_left = LEFT_FACE_LEFT

[aim]
; Keyboard + mouse only (while the mouse orbit camera is in use); a gamepad always plays exactly like the PS2.
camera_relative_attacks = on   ; on: attacks and gun shots go where the camera looks; off: along the character's facing (original)
aim_assist = subtle   ; off, subtle, strong: turn the hit slightly toward the nearest enemy in front of the camera
)";

// Gives a test its own folder and a known starting state. The live record is filled with defaults
// from the start, so controlsConfig() answers from it without touching the disk; a test of loading
// on first use has to call controlsForgetLoaded() first.
class ControlsFile : public testing::Test {
protected:
    void SetUp() override {
        setControlsPath(dir / "controls.ini");
        // TearDown does not put this flag back. A test that turns it off relies on the next SetUp
        // to turn it on again, so dropping this line would let one test's setting reach the
        // following ones.
        setControlsDefaultsWritable(true);
        setControlsConfig(defaultControlsConfig());
    }
    void TearDown() override {
        // The path points into dir, which is destroyed after TearDown has run. Clearing it here
        // keeps the process-wide setting from naming this test's folder afterwards.
        setControlsPath({});
        setControlsConfig(defaultControlsConfig());
    }

    // Parses a text and returns the messages.
    std::string parse(const std::string& text, ControlsConfig* out = nullptr) {
        // The messages are the return value because most checks compare them first; the parsed
        // record is copied out only when the caller passes a place for it. A setting that the text
        // does not mention has its built-in default in that record, so a test text needs only the
        // lines it is about.
        std::string messages;
        ControlsConfig c = parseControls(text, messages);
        if (out) *out = c;
        return messages;
    }

    // Constructed before SetUp, which builds the path from it, and destroyed after TearDown.
    TempDir dir;
};

TEST_F(ControlsFile, DefaultTextIsByteForByte) {
    // The raw string begins with the line break that follows its opening parenthesis, and
    // substr(1) drops it. Everything after that counts, including the padding before the comments
    // and the final line feed.
    EXPECT_EQ(controlsText(defaultControlsConfig()), kDefaultControls.substr(1));
}

TEST_F(ControlsFile, MissingFileIsWrittenWithDefaultsAndLogged) {
    testing::internal::CaptureStderr();
    // Loading with false hands back the defaults but leaves the disk alone; with true it also
    // writes the missing file. The capture spans both calls, so the single expected log line also
    // shows that the first call logs nothing.
    EXPECT_EQ(loadControls(false), defaultControlsConfig());
    EXPECT_FALSE(std::filesystem::exists(controlsPath()));
    EXPECT_EQ(loadControls(true), defaultControlsConfig());
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "controls: wrote defaults to " + (dir / "controls.ini").string() + "\n");
    EXPECT_EQ(readFile(controlsPath()), kDefaultControls.substr(1));
}

TEST_F(ControlsFile, DefaultTextReadsBackWithoutMessages) {
    ControlsConfig c;
    // The text is passed with its leading line break, so a blank first line has to be accepted
    // silently. The comments after the values have to be cut off as well: "l2 = LEFT_SHIFT   ;
    // Target lock-on (held)" must yield just the one key.
    EXPECT_EQ(parse(kDefaultControls, &c), "");
    EXPECT_EQ(c, defaultControlsConfig());
}

// Sets values that differ from the defaults, so a field left out by the writer or the reader comes
// back as its default and fails the final comparison. The index into inputs follows the order of
// the [keyboard] lines: 0 is l2, 6 cross, 7 square, 9 l3 and 24 walk. A 0 in a slot means that
// nothing is bound there.
TEST_F(ControlsFile, EveryFieldSurvivesSaveAndLoad) {
    ControlsConfig c;
    c.inputs[6].keys = {32, 'X', 0, 0};
    // Cross has the right mouse button by default. An empty binding must therefore be saved as an
    // explicit NONE, because a missing line would bring the default back on loading.
    c.inputs[6].mouse = {0, 0};
    c.inputs[7].gamepad = {8, 6};
    c.inputs[24].mouse = {5, 0};
    c.inputs[9].keys = {161, 0, 0, 0};  // a key without a table name is kept as its number
    // The default text shows such numbers with three decimals. Quarters and halves fit into three
    // decimals and are exact in a float, so they can come back bit for bit; a value with more
    // digits might not pass the == at the end.
    c.walkMagnitude = 0.25f;
    c.sensitivityX = -0.5f;
    c.sensitivityY = 0.25f;
    c.invertY = true;
    c.invertX = true;
    // The stored numbers do not follow the on/off order of the words: 0 is auto, 1 is on and 2 is
    // off. For aimAssist, 0 is off, 1 subtle and 2 strong.
    c.freeCamera = 2;
    c.gamepadEnabled = false;
    c.gamepadIndex = 2;
    c.triggerThreshold = 0.75f;
    c.releaseCursorKey = 291;
    c.aimAssist = 2;
    c.cameraRelativeAttacks = false;
    // The capture covers saving and loading. An empty log shows that no value was clamped on the
    // way back and that the loader found the saved file instead of writing defaults.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(saveControls(c));
    ControlsConfig back = loadControls(true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(back, c);
}

TEST_F(ControlsFile, ExistingFileIsNeverRewrittenByLoading) {
    // An existing file of zero bytes is not a missing one: it gives the defaults, yet it stays
    // empty even though loading may write defaults.
    writeFile(controlsPath(), "");
    ControlsConfig c = loadControls(true);
    EXPECT_EQ(c, defaultControlsConfig());
    EXPECT_EQ(readFile(controlsPath()), "");
}

TEST_F(ControlsFile, ErrorMessages) {
    std::string messages = parse(
        "cross = SPACE\n"                      // 1: outside the sections
        "[keyboard]\n"
        "garbage\n"                            // 3: no '='
        "Jump = SPACE\n"                       // 4: unknown name, lower-cased
        "cross = SPACE, Banana, 00, 0\n"       // 5: two unknown inputs; "0" is the key 0
        "square = A, B, C, D, E\n"             // 6: fifth key
        "[mouse]\n"
        "lstick_up = LEFT\n"                   // 8: sticks have no mouse binding
        "cross = LEFT, 0, RIGHT, MIDDLE\n"     // 9: no mouse input 0; third mouse input
        "[gamepad]\n"
        "walk = LEFT_THUMB\n"                  // 11: walk has no gamepad binding
        "[video]\n"
        "width = 3\n"                          // 13: unknown section
        "[aim]\n"
        "zoom = 1\n");                         // 15
    EXPECT_EQ(messages,
              "controls.ini:1: line outside [keyboard] / [mouse] / [gamepad] / [aim]\n"
              "controls.ini:3: expected name = value\n"
              "controls.ini:4: unknown name 'jump'\n"
              "controls.ini:5: unknown input 'Banana'\n"
              "controls.ini:5: unknown input '00'\n"
              "controls.ini:6: more than 4 inputs, 'E' ignored\n"
              "controls.ini:8: unknown name 'lstick_up'\n"
              "controls.ini:9: unknown input '0'\n"
              "controls.ini:9: more than 2 inputs, 'MIDDLE' ignored\n"
              "controls.ini:11: unknown name 'walk'\n"
              "controls.ini:13: line outside [keyboard] / [mouse] / [gamepad] / [aim]\n"
              "controls.ini:15: unknown name 'zoom'\n");
}

TEST_F(ControlsFile, BindingLinesReplaceOneKindOnly) {
    ControlsConfig c;
    // Carriage returns before the line feeds and the mixed case of sections, names and inputs must
    // make no difference. The third line mixes three spellings of a key: 290 is a key number, "["
    // a single character standing for its own code 91, and w the letter key W.
    EXPECT_EQ(parse("[Keyboard]\r\nCROSS = none\r\nsquare = a, b, c, d, e\r\nl3 = 290, [, w\r\n", &c),
              "controls.ini:3: more than 4 inputs, 'e' ignored\n");
    // "none" empties the four key slots; the other two expectations show that a [keyboard] line
    // leaves the mouse and gamepad bindings of the same input as they were.
    EXPECT_EQ(c.inputs[6].keys, (std::array<int32_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(c.inputs[6].mouse, defaultControlsConfig().inputs[6].mouse);
    EXPECT_EQ(c.inputs[6].gamepad, defaultControlsConfig().inputs[6].gamepad);
    // The first four keys stay in the order given, and the fifth is dropped with a message instead
    // of pushing one out.
    EXPECT_EQ(c.inputs[7].keys, (std::array<int32_t, 4>{'A', 'B', 'C', 'D'}));
    EXPECT_EQ(c.inputs[9].keys, (std::array<int32_t, 4>{290, 91, 'W', 0}));
}

// A tuning value out of its range is taken at the nearest end of the range, or at
// its default, and a line says so, as zimbrel_port.ini says what it ignores.
TEST_F(ControlsFile, SettingsAndTheirClamps) {
    // One row holds the text, the eight values expected after parsing it, and the exact messages.
    // Settings that the text does not touch are listed with their defaults, so a line that changes
    // a neighbouring setting fails too.
    struct Case {
        const char* text;
        float walk, sensX, sensY, trigger;
        int index, release, freeCamera, aim;
        const char* messages;
    };
    // Walk magnitude and trigger threshold go to the nearest end: 2 and 1e39, which is beyond a
    // float, give 0.85, while text that is no number, and nan, give 0.05. The ends themselves are
    // allowed, so 0.85 passes silently. Sensitivity and index fall back to their defaults instead,
    // and sensitivity excludes its ends, so -10 becomes 0.15. Unknown words for free_camera and
    // aim_assist give the default without a message, and release_cursor = NONE keeps F1 (290).
    const Case cases[] = {
        {"[keyboard]\nrelease_cursor = NONE\n", 0.6f, 0.15f, 0.12f, 0.3f, -1, 290, 0, 1, ""},
        {"[keyboard]\nrelease_cursor = f2\n", 0.6f, 0.15f, 0.12f, 0.3f, -1, 291, 0, 1, ""},
        {"[keyboard]\nrelease_cursor = x\n", 0.6f, 0.15f, 0.12f, 0.3f, -1, 'X', 0, 1, ""},
        // A raylib key number without a name, up to its last digit.
        {"[keyboard]\nrelease_cursor = 99\n", 0.6f, 0.15f, 0.12f, 0.3f, -1, 99, 0, 1, ""},
        {"[keyboard]\nwalk_magnitude = 2\n", 0.85f, 0.15f, 0.12f, 0.3f, -1, 290, 0, 1,
         "controls.ini:2: walk_magnitude 2 is out of range (0.05 to 0.85): 0.85 is used\n"},
        {"[keyboard]\nwalk_magnitude = 1e39\n", 0.85f, 0.15f, 0.12f, 0.3f, -1, 290, 0, 1,
         "controls.ini:2: walk_magnitude 1e39 is out of range (0.05 to 0.85): 0.85 is used\n"},
        {"[keyboard]\nwalk_magnitude = nope\n", 0.05f, 0.15f, 0.12f, 0.3f, -1, 290, 0, 1,
         "controls.ini:2: walk_magnitude nope is out of range (0.05 to 0.85): 0.05 is used\n"},
        {"[keyboard]\nwalk_magnitude = nan\n", 0.05f, 0.15f, 0.12f, 0.3f, -1, 290, 0, 1,
         "controls.ini:2: walk_magnitude nan is out of range (0.05 to 0.85): 0.05 is used\n"},
        {"[keyboard]\nwalk_magnitude = 0.85\n", 0.85f, 0.15f, 0.12f, 0.3f, -1, 290, 0, 1, ""},
        {"[mouse]\nsensitivity_x = 12\nsensitivity_y = -0.5\n", 0.6f, 0.15f, -0.5f, 0.3f, -1, 290, 0, 1,
         "controls.ini:2: sensitivity_x 12 is out of range (above -10 and below 10): 0.15 is used\n"},
        {"[mouse]\nsensitivity_x = -10\nsensitivity_y = inf\n", 0.6f, 0.15f, 0.12f, 0.3f, -1, 290, 0, 1,
         "controls.ini:2: sensitivity_x -10 is out of range (above -10 and below 10): 0.15 is used\n"
         "controls.ini:3: sensitivity_y inf is out of range (above -10 and below 10): 0.12 is used\n"},
        {"[mouse]\nfree_camera = TRUE\n", 0.6f, 0.15f, 0.12f, 0.3f, -1, 290, 1, 1, ""},
        {"[mouse]\nfree_camera = 0\n", 0.6f, 0.15f, 0.12f, 0.3f, -1, 290, 2, 1, ""},
        {"[mouse]\nfree_camera = sometimes\n", 0.6f, 0.15f, 0.12f, 0.3f, -1, 290, 0, 1, ""},
        {"[gamepad]\nindex = 7\n", 0.6f, 0.15f, 0.12f, 0.3f, -1, 290, 0, 1,
         "controls.ini:2: index 7 is out of range (-1 to 3): -1 is used\n"},
        {"[gamepad]\nindex = 3\ntrigger_threshold = 0.01\n", 0.6f, 0.15f, 0.12f, 0.05f, 3, 290, 0, 1,
         "controls.ini:3: trigger_threshold 0.01 is out of range (0.05 to 0.95): 0.05 is used\n"},
        {"[gamepad]\nindex = 99999999999999\ntrigger_threshold = 1\n", 0.6f, 0.15f, 0.12f, 0.95f, -1, 290, 0, 1,
         "controls.ini:2: index 99999999999999 is out of range (-1 to 3): -1 is used\n"
         "controls.ini:3: trigger_threshold 1 is out of range (0.05 to 0.95): 0.95 is used\n"},
        {"[gamepad]\ntrigger_threshold = -inf\n", 0.6f, 0.15f, 0.12f, 0.05f, -1, 290, 0, 1,
         "controls.ini:2: trigger_threshold -inf is out of range (0.05 to 0.95): 0.05 is used\n"},
        {"[aim]\naim_assist = STRONG\n", 0.6f, 0.15f, 0.12f, 0.3f, -1, 290, 0, 2, ""},
        {"[aim]\naim_assist = 0\n", 0.6f, 0.15f, 0.12f, 0.3f, -1, 290, 0, 0, ""},
        {"[aim]\naim_assist = lots\n", 0.6f, 0.15f, 0.12f, 0.3f, -1, 290, 0, 1, ""},
    };
    for (const Case& k : cases) {
        ControlsConfig c;
        EXPECT_EQ(parse(k.text, &c), k.messages) << k.text;
        // Names the row in the failures of the checks below, which have no text of their own. It
        // lasts until the end of this pass of the loop.
        SCOPED_TRACE(k.text);
        EXPECT_FLOAT_EQ(c.walkMagnitude, k.walk);
        EXPECT_FLOAT_EQ(c.sensitivityX, k.sensX);
        EXPECT_FLOAT_EQ(c.sensitivityY, k.sensY);
        EXPECT_FLOAT_EQ(c.triggerThreshold, k.trigger);
        EXPECT_EQ(c.gamepadIndex, k.index);
        EXPECT_EQ(c.releaseCursorKey, k.release);
        EXPECT_EQ(c.freeCamera, k.freeCamera);
        EXPECT_EQ(c.aimAssist, k.aim);
    }
    ControlsConfig c;
    // Switches accept yes, no, on and 0 in either case. The four values are the opposite of the
    // defaults, so a line that was ignored could not pass.
    parse("[mouse]\ninvert_y = yes\ninvert_x = On\n[gamepad]\nenabled = no\n[aim]\ncamera_relative_attacks = 0\n", &c);
    EXPECT_TRUE(c.invertY);
    EXPECT_TRUE(c.invertX);
    EXPECT_FALSE(c.gamepadEnabled);
    EXPECT_FALSE(c.cameraRelativeAttacks);
}

TEST_F(ControlsFile, LongKeyListsAreWrittenWithoutPadding) {
    ControlsConfig c;
    // The codes are raylib's left Shift, Control, Alt and Super, which give a list longer than the
    // space that shorter entries are padded to.
    c.inputs[0].keys = {340, 341, 342, 343};  // 57 characters with the name
    std::string text = controlsText(c);
    // Where the list runs past the comment column, the semicolon follows the last name directly,
    // and nothing is cut off to keep the column. The line break at the start of the searched text
    // ties it to the beginning of a line.
    EXPECT_NE(text.find("\nl2 = LEFT_SHIFT, LEFT_CONTROL, LEFT_ALT, LEFT_SUPER; Target lock-on (held)\n"),
              std::string::npos);
}

// Every key name of the file, in the table's order, is raylib's key of that name, both ways
// (MENU is the keyboard's menu key, raylib's KEY_KB_MENU).
TEST_F(ControlsFile, EveryKeyNameIsRaylibsKey) {
    const std::pair<const char*, int> keys[] = {{"APOSTROPHE", KEY_APOSTROPHE},
                                                {"COMMA", KEY_COMMA},
                                                {"MINUS", KEY_MINUS},
                                                {"PERIOD", KEY_PERIOD},
                                                {"SLASH", KEY_SLASH},
                                                {"0", KEY_ZERO},
                                                {"1", KEY_ONE},
                                                {"2", KEY_TWO},
                                                {"3", KEY_THREE},
                                                {"4", KEY_FOUR},
                                                {"5", KEY_FIVE},
                                                {"6", KEY_SIX},
                                                {"7", KEY_SEVEN},
                                                {"8", KEY_EIGHT},
                                                {"9", KEY_NINE},
                                                {"SEMICOLON", KEY_SEMICOLON},
                                                {"EQUAL", KEY_EQUAL},
                                                {"A", KEY_A},
                                                {"B", KEY_B},
                                                {"C", KEY_C},
                                                {"D", KEY_D},
                                                {"E", KEY_E},
                                                {"F", KEY_F},
                                                {"G", KEY_G},
                                                {"H", KEY_H},
                                                {"I", KEY_I},
                                                {"J", KEY_J},
                                                {"K", KEY_K},
                                                {"L", KEY_L},
                                                {"M", KEY_M},
                                                {"N", KEY_N},
                                                {"O", KEY_O},
                                                {"P", KEY_P},
                                                {"Q", KEY_Q},
                                                {"R", KEY_R},
                                                {"S", KEY_S},
                                                {"T", KEY_T},
                                                {"U", KEY_U},
                                                {"V", KEY_V},
                                                {"W", KEY_W},
                                                {"X", KEY_X},
                                                {"Y", KEY_Y},
                                                {"Z", KEY_Z},
                                                {"LEFT_BRACKET", KEY_LEFT_BRACKET},
                                                {"BACKSLASH", KEY_BACKSLASH},
                                                {"RIGHT_BRACKET", KEY_RIGHT_BRACKET},
                                                {"GRAVE", KEY_GRAVE},
                                                {"SPACE", KEY_SPACE},
                                                {"ESCAPE", KEY_ESCAPE},
                                                {"ENTER", KEY_ENTER},
                                                {"TAB", KEY_TAB},
                                                {"BACKSPACE", KEY_BACKSPACE},
                                                {"INSERT", KEY_INSERT},
                                                {"DELETE", KEY_DELETE},
                                                {"RIGHT", KEY_RIGHT},
                                                {"LEFT", KEY_LEFT},
                                                {"DOWN", KEY_DOWN},
                                                {"UP", KEY_UP},
                                                {"PAGE_UP", KEY_PAGE_UP},
                                                {"PAGE_DOWN", KEY_PAGE_DOWN},
                                                {"HOME", KEY_HOME},
                                                {"END", KEY_END},
                                                {"CAPS_LOCK", KEY_CAPS_LOCK},
                                                {"SCROLL_LOCK", KEY_SCROLL_LOCK},
                                                {"NUM_LOCK", KEY_NUM_LOCK},
                                                {"PRINT_SCREEN", KEY_PRINT_SCREEN},
                                                {"PAUSE", KEY_PAUSE},
                                                {"F1", KEY_F1},
                                                {"F2", KEY_F2},
                                                {"F3", KEY_F3},
                                                {"F4", KEY_F4},
                                                {"F5", KEY_F5},
                                                {"F6", KEY_F6},
                                                {"F7", KEY_F7},
                                                {"F8", KEY_F8},
                                                {"F9", KEY_F9},
                                                {"F10", KEY_F10},
                                                {"F11", KEY_F11},
                                                {"F12", KEY_F12},
                                                {"LEFT_SHIFT", KEY_LEFT_SHIFT},
                                                {"LEFT_CONTROL", KEY_LEFT_CONTROL},
                                                {"LEFT_ALT", KEY_LEFT_ALT},
                                                {"LEFT_SUPER", KEY_LEFT_SUPER},
                                                {"RIGHT_SHIFT", KEY_RIGHT_SHIFT},
                                                {"RIGHT_CONTROL", KEY_RIGHT_CONTROL},
                                                {"RIGHT_ALT", KEY_RIGHT_ALT},
                                                {"RIGHT_SUPER", KEY_RIGHT_SUPER},
                                                {"MENU", KEY_KB_MENU},
                                                {"KP_0", KEY_KP_0},
                                                {"KP_1", KEY_KP_1},
                                                {"KP_2", KEY_KP_2},
                                                {"KP_3", KEY_KP_3},
                                                {"KP_4", KEY_KP_4},
                                                {"KP_5", KEY_KP_5},
                                                {"KP_6", KEY_KP_6},
                                                {"KP_7", KEY_KP_7},
                                                {"KP_8", KEY_KP_8},
                                                {"KP_9", KEY_KP_9},
                                                {"KP_DECIMAL", KEY_KP_DECIMAL},
                                                {"KP_DIVIDE", KEY_KP_DIVIDE},
                                                {"KP_MULTIPLY", KEY_KP_MULTIPLY},
                                                {"KP_SUBTRACT", KEY_KP_SUBTRACT},
                                                {"KP_ADD", KEY_KP_ADD},
                                                {"KP_ENTER", KEY_KP_ENTER},
                                                {"KP_EQUAL", KEY_KP_EQUAL}};
    // Stops the build if a row is lost from or added to this list by accident. It counts the rows
    // here, not those of the table under test, so a new key name needs a new row and a new count.
    static_assert(std::size(keys) == 105);
    for (const auto& [name, code] : keys) {
        // A name has to win over a number: "7" is KEY_SEVEN, code 55, and not key number 7.
        // Checking both directions also catches two names that share a code, because the code can
        // lead back to only one of them.
        EXPECT_EQ(keyCodeFromName(name), code) << name;
        EXPECT_EQ(keyNameFromCode(code), name) << code;
    }
}

TEST_F(ControlsFile, NameTables) {
    // Names are matched without regard to case. A single printable character stands for its own
    // code, so "'" gives 39, the same key as APOSTROPHE. An unknown name gives 0, the number that
    // also means unbound and is written as NONE.
    EXPECT_EQ(keyCodeFromName("kp_enter"), 335);
    EXPECT_EQ(keyCodeFromName("MENU"), 348);
    EXPECT_EQ(keyCodeFromName("'"), 39);
    EXPECT_EQ(keyCodeFromName("~"), 0);  // 126 is beyond the printable range of keys
    EXPECT_EQ(keyCodeFromName("NOPE"), 0);
    EXPECT_EQ(keyNameFromCode(0), "NONE");
    EXPECT_EQ(keyNameFromCode(301), "F12");
    // A code without a name is written as its decimal number, which the parser reads back as the
    // same key; the save and load test relies on this for l3.
    EXPECT_EQ(keyNameFromCode(161), "161");
    // Mouse numbers lie one above raylib's, whose side button is 3 where this table has 4, which
    // leaves 0 free for unbound. The wheel directions follow the buttons as if they were buttons
    // too. Gamepad numbers are raylib's own, as 0 is already its unknown button.
    EXPECT_EQ(mouseCodeFromName("wheel_down"), 9);
    EXPECT_EQ(mouseNameFromCode(4), "SIDE");
    EXPECT_EQ(gamepadCodeFromName("Middle_Right"), 15);
    EXPECT_EQ(gamepadNameFromCode(17), "RIGHT_THUMB");
    EXPECT_EQ(padInputName(0), "l2");
    EXPECT_EQ(padInputName(24), "walk");
    // The valid inputs are 0 to 24. One past either end must give "?" instead of reading outside
    // the table.
    EXPECT_EQ(padInputName(25), "?");
    EXPECT_EQ(padInputName(-1), "?");
}

TEST_F(ControlsFile, LiveRecordLoadsOnceOnFirstUse) {
    writeFile(controlsPath(), "[keyboard]\ncross = X\n");
    // SetUp has already filled the live record, so without this call the first controlsConfig()
    // would return those defaults and not read the file just written.
    controlsForgetLoaded();
    EXPECT_EQ(controlsConfig().inputs[6].keys[0], 'X');
    // The file now says Z, but the record was loaded by the previous check and must still say X:
    // later changes on disk do not reach a running program by themselves. Only setControlsConfig
    // replaces the record, as the last check shows.
    writeFile(controlsPath(), "[keyboard]\ncross = Z\n");
    EXPECT_EQ(controlsConfig().inputs[6].keys[0], 'X');
    ControlsConfig mine;
    mine.inputs[6].keys[0] = 'Y';
    setControlsConfig(mine);
    EXPECT_EQ(controlsConfig().inputs[6].keys[0], 'Y');
}

TEST_F(ControlsFile, FirstUseWritesNothingWhenDefaultsAreNotWritable) {
    controlsForgetLoaded();
    // Has to be set before controlsConfig(), since that call does the loading and would otherwise
    // write the missing file. The defaults are still returned.
    setControlsDefaultsWritable(false);
    EXPECT_EQ(controlsConfig(), defaultControlsConfig());
    EXPECT_FALSE(std::filesystem::exists(controlsPath()));
}

// Each message is an entry of its own, named "controls: "; the file's bytes reach
// the log escaped.
TEST_F(ControlsFile, BadFileLogsEachMessageAndKeepsGoodLines) {
    std::string bytes = "[keyboard]\ncross = X\n";
    // 131 is odd, so 256 consecutive steps produce each byte value exactly once, starting 7, 138,
    // 13. The 3000 bytes therefore hold every value at least eleven times, among them zeros,
    // control characters and the line feeds that split the noise into several bad lines.
    for (int i = 0; i < 3000; ++i) bytes += static_cast<char>((i * 131 + 7) & 0xff);
    // The line of 200000 letters checks that a message does not quote an overlong line in full,
    // which would break the 40000 byte limit below. The last setting ends at the end of the file
    // and must still be read.
    bytes += "\n" + std::string(200000, 'k') + "\nsquare = Z";  // no final line feed
    writeFile(controlsPath(), bytes);
    testing::internal::CaptureStderr();
    ControlsConfig c = loadControls(true);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.inputs[6].keys[0], 'X');
    EXPECT_EQ(c.inputs[7].keys[0], 'Z');
    EXPECT_LT(log.size(), 40000u);
    int entries = 0;
    // Takes only entries closed by a line feed; the check of the last character after the loop
    // shows that no unfinished one remains.
    for (std::size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = log.substr(start, end - start);
        EXPECT_EQ(line.rfind("controls: controls.ini:", 0), 0u) << line;
        // The cast matters: where char is signed, a byte from 0x80 up would be negative and fail
        // the comparison. The assertion ends the test at the first raw control character, so a
        // broken log does not bring thousands of failures.
        for (char ch : line) ASSERT_GE(static_cast<unsigned char>(ch), 0x20) << line;
        ++entries;
    }
    EXPECT_GT(entries, 1);
    EXPECT_EQ(log.back(), '\n');
}

TEST_F(ControlsFile, FloodOfBadLinesIsCounted) {
    std::string bytes = "[keyboard]\n";
    // Of the 130 messages 100 are kept, and the closing line counts the remaining 30.
    for (int i = 0; i < 130; ++i) bytes += "junk\n";
    std::string messages = parse(bytes);
    EXPECT_NE(messages.find("controls.ini: 30 more messages not shown\n"), std::string::npos);
}

// A full disk or a kill during a save leaves the previous file whole; a named
// pipe in place of the file is neither waited on nor replaced.
TEST_F(ControlsFile, AFailedSaveKeepsTheOldFileAndAPipeIsRefused) {
    const auto path = dir / "controls.ini";
    ASSERT_TRUE(saveControls(defaultControlsConfig()));
    const std::string before = readFile(path);
    ControlsConfig changed = defaultControlsConfig();
    // The new text has to differ from the saved one, or the later comparison with the old bytes
    // could not tell a kept file from a replaced one.
    changed.invertY = !changed.invertY;
    // Makes the write fail when the temporary controls.ini.partial is being synced, which is after
    // its text was written but before it could take the place of the real file.
    os::setWriteFaultHook([](const std::filesystem::path& p, os::WriteStep step) {
        return step == os::WriteStep::Sync && p.extension() == ".partial";
    });
    testing::internal::CaptureStderr();
    EXPECT_FALSE(saveControls(changed));
    std::string log = testing::internal::GetCapturedStderr();
    // The hook is process-wide and is removed before anything else writes, so that the failure
    // stays within the one save.
    os::setWriteFaultHook({});
    EXPECT_EQ(readFile(path), before);
    // A failed save also clears away its temporary file.
    EXPECT_FALSE(std::filesystem::exists(dir / "controls.ini.partial"));
    EXPECT_EQ(log.rfind("controls: cannot write " + path.string() + ": " + test::diskFullMessage(), 0), 0u) << log;

    // A pipe cannot be created under a name that is in use, so the regular file goes first. The
    // disk-full half stands above the pipe check because it needs no pipes.
    std::filesystem::remove(path);
    ZIMBREL_SKIP_WITHOUT_FIFOS();
    ASSERT_TRUE(test::makeFifo(path));
    testing::internal::CaptureStderr();
    // On POSIX, opening a pipe for reading waits until someone opens it for writing, so a loader
    // that simply opened the path would hang here. It must return the defaults and, although
    // writing is allowed, not treat the pipe as a missing file to fill.
    EXPECT_EQ(loadControls(true), defaultControlsConfig());
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.rfind("controls: cannot read " + path.string() + ": not a regular file", 0), 0u) << log;
    EXPECT_TRUE(std::filesystem::is_fifo(path));
}

TEST_F(ControlsFile, UnwritableFileIsLogged) {
    // The parent folder does not exist, so both the save and the writing of defaults by the load
    // fail. Loading still gives usable defaults, and the log must not claim that defaults were
    // written. The prefix check sees only the first entry, the one from saveControls.
    setControlsPath(dir / "no-such-folder" / "controls.ini");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(saveControls(defaultControlsConfig()));
    EXPECT_EQ(loadControls(true), defaultControlsConfig());
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.rfind("controls: cannot write ", 0), 0u);
    EXPECT_NE(log.find("no-such-folder"), std::string::npos);
    EXPECT_EQ(log.find("wrote defaults"), std::string::npos);
}

}  // namespace
}  // namespace zimbrel
