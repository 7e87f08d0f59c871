/*
 * Turns the text of controls.ini into a ControlsConfig and back, and holds the one live record.
 * The first controlsConfig() call goes through ensureLoaded to loadControls, which reads the file,
 * has parseControls lay its lines over the built-in defaults, and logs the messages. Saving runs
 * the other way, from controlsText to the settings writer. Both directions share the name tables
 * and kInputs, whose row order is the input index, so what one writes the other must accept. A
 * path override, the loaded mark and the permission to write defaults sit beside the live record.
 */
#include "host/controls_config.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "base_folders.h"
#include "host/settings_text.h"
#include "platform/log.h"

namespace zimbrel {

namespace {

// One row of a name table: lookUp goes from name to code, nameOf from code to name. No row may use
// code 0, which means "not found" to the one and "NONE" to the other.
struct CodeName {
    int32_t code;
    std::string_view name;
};

// Keyboard key names (raylib's names without "KEY_") and their GLFW codes.
constexpr CodeName kKeyNames[] = {
    {39, "APOSTROPHE"}, {44, "COMMA"}, {45, "MINUS"}, {46, "PERIOD"}, {47, "SLASH"},
    {48, "0"}, {49, "1"}, {50, "2"}, {51, "3"}, {52, "4"}, {53, "5"}, {54, "6"}, {55, "7"}, {56, "8"}, {57, "9"},
    {59, "SEMICOLON"}, {61, "EQUAL"},
    {65, "A"}, {66, "B"}, {67, "C"}, {68, "D"}, {69, "E"}, {70, "F"}, {71, "G"}, {72, "H"}, {73, "I"},
    {74, "J"}, {75, "K"}, {76, "L"}, {77, "M"}, {78, "N"}, {79, "O"}, {80, "P"}, {81, "Q"}, {82, "R"},
    {83, "S"}, {84, "T"}, {85, "U"}, {86, "V"}, {87, "W"}, {88, "X"}, {89, "Y"}, {90, "Z"},
    {91, "LEFT_BRACKET"}, {92, "BACKSLASH"}, {93, "RIGHT_BRACKET"}, {96, "GRAVE"},
    {32, "SPACE"}, {256, "ESCAPE"}, {257, "ENTER"}, {258, "TAB"}, {259, "BACKSPACE"}, {260, "INSERT"},
    {261, "DELETE"}, {262, "RIGHT"}, {263, "LEFT"}, {264, "DOWN"}, {265, "UP"}, {266, "PAGE_UP"},
    {267, "PAGE_DOWN"}, {268, "HOME"}, {269, "END"}, {280, "CAPS_LOCK"}, {281, "SCROLL_LOCK"},
    {282, "NUM_LOCK"}, {283, "PRINT_SCREEN"}, {284, "PAUSE"},
    {290, "F1"}, {291, "F2"}, {292, "F3"}, {293, "F4"}, {294, "F5"}, {295, "F6"}, {296, "F7"}, {297, "F8"},
    {298, "F9"}, {299, "F10"}, {300, "F11"}, {301, "F12"},
    {340, "LEFT_SHIFT"}, {341, "LEFT_CONTROL"}, {342, "LEFT_ALT"}, {343, "LEFT_SUPER"}, {344, "RIGHT_SHIFT"},
    {345, "RIGHT_CONTROL"}, {346, "RIGHT_ALT"}, {347, "RIGHT_SUPER"}, {348, "MENU"},
    {320, "KP_0"}, {321, "KP_1"}, {322, "KP_2"}, {323, "KP_3"}, {324, "KP_4"}, {325, "KP_5"}, {326, "KP_6"},
    {327, "KP_7"}, {328, "KP_8"}, {329, "KP_9"},
    {330, "KP_DECIMAL"}, {331, "KP_DIVIDE"}, {332, "KP_MULTIPLY"}, {333, "KP_SUBTRACT"}, {334, "KP_ADD"},
    {335, "KP_ENTER"}, {336, "KP_EQUAL"},
};
// Adding or removing a row stops the build until this count is changed too.
static_assert(std::size(kKeyNames) == 105);

// A table of its own, because names repeat between devices: LEFT is code 1 here but key 263 in
// kKeyNames. Codes start at 1 since 0 marks an empty slot.
constexpr CodeName kMouseNames[] = {
    {1, "LEFT"}, {2, "RIGHT"}, {3, "MIDDLE"}, {4, "SIDE"}, {5, "EXTRA"}, {6, "FORWARD"}, {7, "BACK"},
    {8, "WHEEL_UP"}, {9, "WHEEL_DOWN"},
};

constexpr CodeName kGamepadNames[] = {
    {1, "LEFT_FACE_UP"}, {2, "LEFT_FACE_RIGHT"}, {3, "LEFT_FACE_DOWN"}, {4, "LEFT_FACE_LEFT"},
    {5, "RIGHT_FACE_UP"}, {6, "RIGHT_FACE_RIGHT"}, {7, "RIGHT_FACE_DOWN"}, {8, "RIGHT_FACE_LEFT"},
    {9, "LEFT_TRIGGER_1"}, {10, "LEFT_TRIGGER_2"}, {11, "RIGHT_TRIGGER_1"}, {12, "RIGHT_TRIGGER_2"},
    {13, "MIDDLE_LEFT"}, {14, "MIDDLE"}, {15, "MIDDLE_RIGHT"}, {16, "LEFT_THUMB"}, {17, "RIGHT_THUMB"},
};

// Key codes used by the default bindings.
constexpr int32_t kKeySpace = 32, kKeyEnter = 257, kKeyTab = 258, kKeyBackspace = 259, kKeyRight = 262,
                  kKeyLeft = 263, kKeyDown = 264, kKeyUp = 265, kKeyLeftShift = 340, kKeyLeftControl = 341,
                  kKeyKpEnter = 335;
// Letter keys have their upper-case ASCII value as code, so key('G') is 71. Pass capitals only:
// key('g') would give 103, which is not the G key.
constexpr int32_t key(char letter) { return letter; }

// The built-in bindings of one pad input, with the remark written beside it in the file. Slots not
// listed in a row are zero and so empty: {kKeyLeftShift} becomes 340, 0, 0, 0.
struct InputDefault {
    std::string_view name;
    std::array<int32_t, kBindingKeySlots> keys;
    std::array<int32_t, kBindingMouseSlots> mouse;
    std::array<int32_t, kBindingGamepadSlots> gamepad;
    std::string_view comment;
};

// The row number is the input index used throughout: 0..15 are the buttons, 16..23 the stick
// directions, 24 is walk. Rows must stay in step with the constants in the header; moving one
// would change which pad input its bindings press. The names are the ones accepted in the file and
// must be lower case, because inputIndex compares them exactly.
constexpr InputDefault kInputs[kPadInputCount] = {
    {"l2", {kKeyLeftShift}, {}, {10}, "Target lock-on (held)"},
    {"r2", {key('G')}, {}, {12}, "Throw item (hold = aim, release = throw)"},
    {"l1", {key('Q')}, {kMouseWheelUp}, {9}, "Previous item slot"},
    {"r1", {key('E')}, {kMouseWheelDown}, {11}, "Next item slot"},
    {"triangle", {kKeyTab}, {}, {5}, "Item screen"},
    {"circle",
     {key('F'), kKeyBackspace},
     {},
     {6},
     "Conversation camera (talks start by walking up to an NPC's front; no talk button) / examine / menu back"},
    {"cross", {kKeySpace}, {2}, {7}, "Special Attack (kick bare-handed) / menu confirm"},
    {"square", {key('C')}, {1}, {8}, "Attack (combo; hold = charge)"},
    {"select", {key('M')}, {}, {13}, "Floor map"},
    {"l3", {}, {}, {16}, "(not used by the game)"},
    {"r3", {key('R')}, {3}, {17}, "Camera reset behind the player"},
    {"start", {kKeyEnter, kKeyKpEnter}, {}, {15}, "Pause / skip event / PRESS START / name entry END"},
    {"dpad_up", {kKeyUp}, {}, {1}, "Menu cursor / D-pad move"},
    {"dpad_right", {kKeyRight}, {}, {2}, "Menu cursor / D-pad move"},
    {"dpad_down", {kKeyDown}, {}, {3}, "Menu cursor / D-pad move"},
    {"dpad_left", {kKeyLeft}, {}, {4}, "Menu cursor / D-pad move"},
    {"lstick_up", {key('W')}, {}, {}, "Move"},
    {"lstick_down", {key('S')}, {}, {}, "Move"},
    {"lstick_left", {key('A')}, {}, {}, "Move"},
    {"lstick_right", {key('D')}, {}, {}, "Move"},
    {"rstick_up", {key('I')}, {}, {}, "Camera pitch"},
    {"rstick_down", {key('K')}, {}, {}, "Camera pitch"},
    {"rstick_left", {key('J')}, {}, {}, "Camera yaw"},
    {"rstick_right", {key('L')}, {}, {}, "Camera yaw"},
    {"walk", {kKeyLeftControl}, {}, {}, "Walk instead of run (reduced left-stick magnitude)"},
};

// Has to end with the [keyboard] line, since controlsText appends the key bindings directly after
// it. The limits quoted in the text (4 keys, 2 mouse inputs, 2 gamepad buttons) repeat the
// kBinding...Slots constants and must be changed together with them.
constexpr std::string_view kHeader =
    "; controls.ini - Zimbrel native port: PC controls -> PlayStation 2 pad (port-only file, not in the original "
    "game)\n"
    ";\n"
    "; The game itself only ever reads a PS2 DualShock 2. Each line below says which PC inputs press one PS2 pad "
    "input.\n"
    "; WHICH GAME ACTION a PS2 button performs is still decided by the in-game KEY ASSIGN page\n"
    "; (Option / GAME CONFIG / KEY ASSIGN); the comments show what each PS2 input does with its defaults.\n"
    ";\n"
    "; Syntax:  name = INPUT, INPUT, ...   (up to 4 keys / 2 mouse inputs / 2 gamepad buttons; NONE = unbound)\n"
    "; A missing line keeps the built-in default. Delete this file to restore every default (it is rewritten at "
    "start).\n"
    "; Key names: A..Z 0..9 F1..F12 SPACE ENTER ESCAPE TAB BACKSPACE INSERT DELETE HOME END PAGE_UP PAGE_DOWN\n"
    ";   UP DOWN LEFT RIGHT LEFT_SHIFT RIGHT_SHIFT LEFT_CONTROL RIGHT_CONTROL LEFT_ALT RIGHT_ALT CAPS_LOCK GRAVE "
    "MINUS\n"
    ";   EQUAL LEFT_BRACKET RIGHT_BRACKET BACKSLASH SEMICOLON APOSTROPHE COMMA PERIOD SLASH KP_0..KP_9 KP_ENTER\n"
    ";   KP_ADD KP_SUBTRACT KP_MULTIPLY KP_DIVIDE KP_DECIMAL (or a raylib key number)\n"
    "\n"
    "[keyboard]\n";

// The section line matters to the parser: the same input names occur in several sections, and only
// the section tells whether "l1 = ..." sets keys, mouse inputs or gamepad buttons.
constexpr std::string_view kMouseHeader =
    "\n"
    "[mouse]\n"
    "; Mouse buttons and wheel count only while the cursor is captured for mouse look (in game, no menu open).\n"
    "; With a free cursor the menus take the mouse directly (point, left click = confirm, right click = back, "
    "wheel).\n"
    "; Names: LEFT RIGHT MIDDLE SIDE EXTRA FORWARD BACK WHEEL_UP WHEEL_DOWN (one press per wheel notch)\n";

constexpr std::string_view kGamepadHeader =
    "\n"
    "[gamepad]\n"
    "; raylib / XInput gamepad, PS2 layout 1:1 by default. Sticks are passed through raw (left stick = move,\n"
    "; right stick = camera, with the original PS2 dead zone). Names: LEFT_FACE_UP/RIGHT/DOWN/LEFT (D-pad),\n"
    "; RIGHT_FACE_UP/RIGHT/DOWN/LEFT (Triangle/Circle/Cross/Square = Xbox Y/B/A/X), LEFT_TRIGGER_1/2, "
    "RIGHT_TRIGGER_1/2,\n"
    "; MIDDLE_LEFT (Select/Back), MIDDLE (guide), MIDDLE_RIGHT (Start), LEFT_THUMB, RIGHT_THUMB\n";

constexpr std::string_view kAimHeader =
    "\n"
    "[aim]\n"
    "; Keyboard + mouse only (while the mouse orbit camera is in use); a gamepad always plays exactly like the "
    "PS2.\n";

// Reported for lines before the first section line and for lines under a section name the parser
// does not know.
constexpr std::string_view kOutsideSections = ": line outside [keyboard] / [mouse] / [gamepad] / [aim]";

// Linear search that ignores case; 0 tells the caller that the name is unknown.
int32_t lookUp(const CodeName* table, std::size_t n, std::string_view name) {
    for (std::size_t i = 0; i < n; ++i) {
        if (settings::equalsNoCase(table[i].name, name)) return table[i].code;
    }
    return 0;
}

// The reverse of lookUp. A code without a name is written as its number, so key 161 becomes "161",
// which parseInputListInto takes back through its digit fallback.
std::string nameOf(const CodeName* table, std::size_t n, int32_t code) {
    if (code == 0) return "NONE";
    for (std::size_t i = 0; i < n; ++i) {
        if (table[i].code == code) return std::string(table[i].name);
    }
    return std::to_string(code);
}

// A key given as one printable character: its upper-case form is the code.
int32_t keyCodeFromCharacter(std::string_view name) {
    // Lets a key be given by its symbol: "-" gives 45, the code of MINUS, and "[" gives 91. In a
    // binding list a comma can only be given as COMMA, because the character itself separates
    // items.
    if (name.size() != 1) return 0;
    char c = name[0];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    int code = static_cast<unsigned char>(c);
    // The range leaves out the space, control characters and everything above the grave accent
    // (96).
    return (code >= 33 && code <= 96) ? code : 0;
}

// Exact comparison, so the caller must pass the name in lower case, as parseControls does. A
// result of -1 is no error yet: the parser then tries the tuning names of the section.
int inputIndex(std::string_view name) {
    for (int i = 0; i < kPadInputCount; ++i) {
        if (kInputs[i].name == name) return i;
    }
    return -1;
}

// Any other text, an empty value included, counts as false and gives no message.
bool parseBool(std::string_view value) {
    std::string v = settings::upper(value);
    return v == "1" || v == "TRUE" || v == "YES" || v == "ON";
}

// Three decimals are all that survives a save: 0.15 is written as 0.150, and 0.1234 comes back as
// 0.123.
std::string formatFloat(float value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(value));
    return buf;
}

// Lines up the remarks that follow the values: "l2 = LEFT_SHIFT" has 15 characters and gets 25
// spaces. Longer text is never cut, its remark just starts further right.
std::string padTo40(std::string text) {
    if (text.size() < 40) text.resize(40, ' ');
    return text;
}

// Empty slots are skipped wherever they stand, so 70, 0, 259, 0 gives "F, BACKSPACE". An input
// with no binding has to be written as NONE, because leaving its line out would bring the default
// back at the next load.
template <std::size_t N>
std::string inputList(const std::array<int32_t, N>& slots, std::string (*codeToName)(int32_t)) {
    std::string out;
    for (int32_t code : slots) {
        if (code == 0) continue;
        if (!out.empty()) out += ", ";
        out += codeToName(code);
    }
    return out.empty() ? "NONE" : out;
}

// Collects the messages of one parse and stops listing them after a limit,
// so that a binary file cannot flood the log.
class MessageSink {
public:
    // Keeps a reference to the caller's string, which must outlive the sink.
    explicit MessageSink(std::string& out) : out_(out) {}
    // Every message ends in a line feed; loadControls relies on that to split the text into log
    // entries. Messages beyond the limit are only counted.
    void add(std::string_view text) {
        if (shown_ >= settings::kMaxReportedLines) {
            ++hidden_;
            return;
        }
        ++shown_;
        out_ += text;
        out_ += '\n';
    }
    // The count of hidden messages is appended here, so the caller's string is complete only once
    // the sink has gone out of scope.
    ~MessageSink() {
        if (hidden_ > 0) out_ += "controls.ini: " + std::to_string(hidden_) + " more messages not shown\n";
    }

private:
    std::string& out_;
    int shown_ = 0;
    int hidden_ = 0;
};

// Replaces the whole binding instead of adding to it: the slots are cleared first, so "square = X"
// drops the default C key. An empty value or NONE therefore leaves the input unbound. Bad items
// are reported and take up no slot, and the items after them are still read.
void parseInputListInto(std::string_view value, int32_t* slots, int slotCount, InputCodeFromName nameToCode,
                        bool allowDigits, std::string_view prefix, MessageSink& sink) {
    for (int i = 0; i < slotCount; ++i) slots[i] = 0;
    int used = 0;
    std::size_t pos = 0;
    // The comparison includes the end, so an empty value runs through once and is skipped as an
    // empty item. For "F, BACKSPACE" (12 characters) the first comma is at 1; the second search
    // finds none, takes 12 as the end, and pos becomes 13, which stops the loop.
    while (pos <= value.size()) {
        std::size_t comma = value.find(',', pos);
        if (comma == std::string_view::npos) comma = value.size();
        std::string_view item = settings::trim(value.substr(pos, comma - pos));
        pos = comma + 1;
        if (item.empty() || settings::equalsNoCase(item, "NONE")) continue;
        int32_t code = nameToCode(item);
        // Numbers come second, after the names: in a key list "5" is the key named 5 (code 53),
        // while in a mouse list, where no such name exists, it is code 5, EXTRA. The item is known
        // not to be empty here, so item[0] exists.
        if (code == 0 && allowDigits && item[0] >= '0' && item[0] <= '9') code = settings::integerPrefix(item);
        if (code == 0) {
            // The full-slot check comes after this one, so a misspelt item is reported as unknown
            // even when all slots are taken.
            sink.add(std::string(prefix) + ": unknown input '" + settings::echo(item) + "'");
        } else if (used >= slotCount) {
            sink.add(std::string(prefix) + ": more than " + std::to_string(slotCount) + " inputs, '" +
                     settings::echo(item) + "' ignored");
        } else {
            slots[used++] = code;
        }
    }
}

// Shorter than formatFloat, for use in messages: 0.05 prints as "0.05" and 10 as "10".
std::string rangeNumber(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// A tuning value outside its range is taken at the range's nearest end, and said.
float clampedTuning(std::string_view name, std::string_view text, float low, float high, std::string_view prefix,
                    MessageSink& sink) {
    const auto value = static_cast<float>(settings::numberPrefix(text));
    // Asks whether the value is inside, not outside, so that a value that is not a number fails
    // and reaches the message. With the range 0.05 to 0.85, a walk_magnitude of 0.9 is reported
    // and becomes 0.85.
    if (value >= low && value <= high) return value;
    const float used = value > high ? high : low;  // not a number: the low end
    sink.add(std::string(prefix) + ": " + std::string(name) + " " + settings::echo(text) + " is out of range (" +
             rangeNumber(low) + " to " + rangeNumber(high) + "): " + rangeNumber(used) + " is used");
    return used;
}

// A mouse sensitivity outside the open range -10..10 gives way to its default, and is said.
float sensitivityTuning(std::string_view name, std::string_view text, float standard, std::string_view prefix,
                        MessageSink& sink) {
    const auto value = static_cast<float>(settings::numberPrefix(text));
    // Both ends are excluded, so 10 already falls back. Negative values pass; -0.15 is kept as it
    // is. Falling back to the default instead of the nearest end keeps a mistyped 150 from
    // becoming an extreme sensitivity.
    if (value > -10.0f && value < 10.0f) return value;
    sink.add(std::string(prefix) + ": " + std::string(name) + " " + settings::echo(text) +
             " is out of range (above -10 and below 10): " + rangeNumber(standard) + " is used");
    return standard;
}

// Everything this module remembers between calls.
struct ControlsState {
    ControlsConfig live;
    // While false, the next controlsConfig() call reads the file and overwrites the live record.
    bool loaded = false;
    // Looked at only when ensureLoaded runs; a direct loadControls call passes its own choice.
    bool defaultsWritable = true;
    // Empty means controls.ini in the folder of the executable.
    std::filesystem::path pathOverride;
};

// A function-local static is built at the first call, so the record is ready even when it is used
// during the start-up of other static objects.
ControlsState& state() {
    static ControlsState s;
    return s;
}

// Does nothing once the record counts as loaded, whether it came from the file or from
// setControlsConfig.
void ensureLoaded() {
    ControlsState& s = state();
    if (s.loaded) return;
    // Set first, so the loader runs once even if it reaches the record itself.
    s.loaded = true;
    setControlsConfig(loadControls(s.defaultsWritable));
}

}  // namespace

// Only the bindings need filling in; the tuning values have their initialisers in the struct. A
// fresh object is thus the complete set of defaults, and parseControls builds on it.
ControlsConfig::ControlsConfig() {
    for (int i = 0; i < kPadInputCount; ++i) {
        inputs[i].keys = kInputs[i].keys;
        inputs[i].mouse = kInputs[i].mouse;
        inputs[i].gamepad = kInputs[i].gamepad;
    }
}

// Returns the live object itself, so changes through the reference take effect at once but reach
// the file only through saveControls. A reload assigns into the same object, which keeps the
// reference valid while its contents change.
ControlsConfig& controlsConfig() {
    ensureLoaded();
    return state().live;
}

// Goes to state() directly: controlsConfig() would first load the file, only for the result to be
// overwritten here.
void setControlsConfig(const ControlsConfig& config) {
    state().live = config;
    state().loaded = true;
}

ControlsConfig defaultControlsConfig() { return ControlsConfig{}; }

// The live record keeps its old values until the next controlsConfig() call; references held
// elsewhere see the new ones only after that.
void controlsForgetLoaded() { state().loaded = false; }

// Has to be called before the first use of the record to have an effect on that load.
void setControlsDefaultsWritable(bool writable) { state().defaultsWritable = writable; }

std::filesystem::path controlsPath() {
    if (!state().pathOverride.empty()) return state().pathOverride;
    return exeDir() / "controls.ini";
}

// Does not reload by itself. If the record is already loaded, controlsForgetLoaded must follow for
// the new file to be read.
void setControlsPath(const std::filesystem::path& path) { state().pathOverride = path; }

// Names take precedence and single characters are the fallback: "a" is found in the table as 65,
// while "/" is not and gets 47 from its character.
int32_t keyCodeFromName(std::string_view name) {
    int32_t code = lookUp(kKeyNames, std::size(kKeyNames), name);
    return code != 0 ? code : keyCodeFromCharacter(name);
}
std::string keyNameFromCode(int32_t code) { return nameOf(kKeyNames, std::size(kKeyNames), code); }
// Mouse and gamepad names have no single-character form; plain numbers for them are handled in
// parseInputListInto.
int32_t mouseCodeFromName(std::string_view name) { return lookUp(kMouseNames, std::size(kMouseNames), name); }
std::string mouseNameFromCode(int32_t code) { return nameOf(kMouseNames, std::size(kMouseNames), code); }
int32_t gamepadCodeFromName(std::string_view name) {
    return lookUp(kGamepadNames, std::size(kGamepadNames), name);
}
std::string gamepadNameFromCode(int32_t code) { return nameOf(kGamepadNames, std::size(kGamepadNames), code); }

std::string_view padInputName(int index) {
    // The index goes straight into the table, so it has to be checked first.
    if (index < 0 || index >= kPadInputCount) return "?";
    return kInputs[index].name;
}

// Makes a sink of its own, so the message limit counts per call here, whereas parseControls shares
// one sink over the whole file.
void parseInputList(std::string_view value, int32_t* slots, int slotCount, InputCodeFromName nameToCode,
                    std::string_view linePrefix, std::string& messages) {
    MessageSink sink(messages);
    parseInputListInto(value, slots, slotCount, nameToCode, true, linePrefix, sink);
}

// Works line by line on a record that starts as the defaults, so an input or setting without a
// line keeps its default, and of two lines for the same name in a section the later one wins. A
// bad line never ends the parse; the lines after it are still read.
ControlsConfig parseControls(std::string_view text, std::string& messages) {
    ControlsConfig c;
    MessageSink sink(messages);
    std::string section;
    bool inSection = false;
    // A return inside this function ends only the current line.
    settings::forEachLine(text, [&](int number, std::string_view raw) {
        std::string_view line = settings::trim(settings::cutComment(raw));
        if (line.empty()) return;
        const std::string prefix = "controls.ini:" + std::to_string(number);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            // The section holds until the next section line. An unknown one is accepted silently
            // here, and each line under it is then reported by the last branch below.
            section = settings::upper(settings::trim(line.substr(1, line.size() - 2)));
            inSection = true;
            return;
        }
        // Only the first equals sign splits the line, so "release_cursor = =" has the value "="
        // and binds key 61.
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            sink.add(prefix + ": expected name = value");
            return;
        }
        const std::string name = settings::lower(settings::trim(line.substr(0, eq)));
        const std::string_view value = settings::trim(line.substr(eq + 1));
        const int input = inputIndex(name);
        auto unknownName = [&] { sink.add(prefix + ": unknown name '" + settings::echo(name) + "'"); };

        if (inSection && section == "KEYBOARD") {
            // Keys may drive all 25 inputs, stick directions and walk included, so the index needs
            // no upper limit here.
            if (input >= 0) {
                parseInputListInto(value, c.inputs[input].keys.data(), kBindingKeySlots, keyCodeFromName, true,
                                   prefix, sink);
            } else if (name == "walk_magnitude") {
                c.walkMagnitude = clampedTuning(name, value, 0.05f, 0.85f, prefix, sink);
            } else if (name == "release_cursor") {
                int32_t code = keyCodeFromName(value);
                // A number keeps a key without a name (as the file writes it) bound.
                if (code == 0 && !value.empty() && value[0] >= '0' && value[0] <= '9') {
                    code = settings::integerPrefix(value);
                }
                // A single key, not a list. When no code comes out of the text, the key set so far
                // stays, without a message.
                if (code != 0) c.releaseCursorKey = code;
            } else {
                unknownName();
            }
        } else if (inSection && section == "MOUSE") {
            // Stick directions (16..23) cannot be put on the mouse: "lstick_up" in this section
            // matches nothing below either and is reported as an unknown name.
            if ((input >= 0 && input < kPadButtonInputCount) || input == kInputWalk) {
                parseInputListInto(value, c.inputs[input].mouse.data(), kBindingMouseSlots, mouseCodeFromName,
                                   true, prefix, sink);
            } else if (name == "sensitivity_x") {
                // The fallback is taken from a fresh record, not from c, where an earlier line may
                // already have changed the value.
                c.sensitivityX = sensitivityTuning(name, value, ControlsConfig{}.sensitivityX, prefix, sink);
            } else if (name == "sensitivity_y") {
                c.sensitivityY = sensitivityTuning(name, value, ControlsConfig{}.sensitivityY, prefix, sink);
            } else if (name == "invert_y") {
                c.invertY = parseBool(value);
            } else if (name == "invert_x") {
                c.invertX = parseBool(value);
            } else if (name == "free_camera") {
                std::string v = settings::upper(value);
                // Three states: words other than on and off, "auto" among them, select 0.
                if (v == "ON" || v == "1" || v == "TRUE") c.freeCamera = 1;
                else if (v == "OFF" || v == "0" || v == "FALSE") c.freeCamera = 2;
                else c.freeCamera = 0;
            } else {
                unknownName();
            }
        } else if (inSection && section == "GAMEPAD") {
            // Only the 16 button inputs are accepted; walk and the stick directions have no
            // gamepad binding and count as unknown names here.
            if (input >= 0 && input < kPadButtonInputCount) {
                parseInputListInto(value, c.inputs[input].gamepad.data(), kBindingGamepadSlots,
                                   gamepadCodeFromName, true, prefix, sink);
            } else if (name == "enabled") {
                c.gamepadEnabled = parseBool(value);
            } else if (name == "index") {
                c.gamepadIndex = settings::integerPrefix(value);
                // -1 stands for the first connected gamepad and is also the fallback: an index of
                // 4 is reported and becomes -1.
                if (c.gamepadIndex < -1 || c.gamepadIndex > 3) {
                    sink.add(prefix + ": index " + settings::echo(value) + " is out of range (-1 to 3): -1 is used");
                    c.gamepadIndex = -1;
                }
            } else if (name == "trigger_threshold") {
                c.triggerThreshold = clampedTuning(name, value, 0.05f, 0.95f, prefix, sink);
            } else {
                unknownName();
            }
        } else if (inSection && section == "AIM") {
            if (name == "camera_relative_attacks") {
                c.cameraRelativeAttacks = parseBool(value);
            } else if (name == "aim_assist") {
                std::string v = settings::upper(value);
                // Any text that is neither off nor strong, "subtle" and "1" included, gives 1.
                if (v == "OFF" || v == "0") c.aimAssist = 0;
                else if (v == "STRONG" || v == "2") c.aimAssist = 2;
                else c.aimAssist = 1;
            } else {
                unknownName();
            }
        } else {
            sink.add(prefix + std::string(kOutsideSections));
        }
    });

    return c;
}

// Ends in one of three ways: the parsed file, the defaults because a file exists but cannot be
// read, or the defaults because there is none. It only returns the record; making it live is left
// to setControlsConfig.
ControlsConfig loadControls(bool writeDefaultsIfMissing) {
    const std::filesystem::path path = controlsPath();
    bool truncated = false;
    std::string reason;
    std::optional<std::string> text = settings::readSettingsFile(path, truncated, &reason);
    if (text) {
        std::string messages;
        ControlsConfig c = parseControls(*text, messages);
        if (truncated) {
            // Added after the parse, so it is not subject to the message limit; it needs its own
            // line feed, or the loop below would not log it.
            messages += "controls.ini: only the first " + std::to_string(settings::kMaxFileBytes) +
                        " bytes were read\n";
        }
        // One entry per message: the log writes each entry as one line.
        for (std::size_t start = 0, end; (end = messages.find('\n', start)) != std::string::npos; start = end + 1)
            logLine("controls: " + messages.substr(start, end - start));
        return c;
    }
    ControlsConfig defaults;
    std::error_code ec;
    // Tells an unreadable file from a missing one, so that a user's file is not replaced by
    // defaults. The error_code form is used because it reports failure without throwing.
    if (std::filesystem::exists(path, ec)) {
        // Left as it is: the defaults apply for this run.
        logLine("controls: cannot read " + settings::pathText(path) + ": " + reason);
        return defaults;
    }
    if (writeDefaultsIfMissing) {
        settings::writeDefaultSettingsFile(path, controlsText(defaults),
                                           "controls: ", "controls: wrote defaults to " + settings::pathText(path));
    }
    return defaults;
}

// The text is built from the record alone, so remarks and unknown lines a user put into the file
// are not carried over.
bool saveControls(const ControlsConfig& config) {
    return settings::writeSettingsFile(controlsPath(), controlsText(config), "controls: ");
}

// The output has to be readable by parseControls: each setting must stand in the section where the
// parser looks for it, and everything after the value has to be a remark behind a semicolon.
std::string controlsText(const ControlsConfig& c) {
    std::string t(kHeader);
    for (int i = 0; i < kPadInputCount; ++i) {
        t += padTo40(std::string(kInputs[i].name) + " = " + inputList(c.inputs[i].keys, keyNameFromCode));
        t += "; ";
        t += kInputs[i].comment;
        t += '\n';
    }
    // These two belong to [keyboard] and must be written before kMouseHeader opens the next
    // section.
    t += padTo40("walk_magnitude = " + formatFloat(c.walkMagnitude)) +
         "; left-stick magnitude while walk is held (0.05..0.85; the game walks below 0.90)\n";
    t += padTo40("release_cursor = " + keyNameFromCode(c.releaseCursorKey)) +
         "; frees / recaptures the mouse-look cursor in game\n";

    t += kMouseHeader;
    for (int i = 0; i < kPadInputCount; ++i) {
        // The same selection as in the parser. Writing the stick directions here would have them
        // reported as unknown names at the next load.
        if (i >= kPadButtonInputCount && i != kInputWalk) continue;
        t += std::string(kInputs[i].name) + " = " + inputList(c.inputs[i].mouse, mouseNameFromCode) + "\n";
    }
    t += "sensitivity_x = " + formatFloat(c.sensitivityX) + "   ; camera yaw degrees per mouse pixel\n";
    t += "sensitivity_y = " + formatFloat(c.sensitivityY) + "   ; camera pitch degrees per mouse pixel\n";
    t += std::string("invert_y = ") + (c.invertY ? "1" : "0") + "\n";
    t += std::string("invert_x = ") + (c.invertX ? "1" : "0") + "\n";
    // Mirrors the parser: values other than 1 and 2 are written as auto.
    const char* freeCamera = c.freeCamera == 1 ? "on" : c.freeCamera == 2 ? "off" : "auto";
    t += std::string("free_camera = ") + freeCamera +
         "   ; mouse orbit camera: auto (while keyboard / mouse is used; a gamepad switches to the original "
         "camera), on, off\n";

    t += kGamepadHeader;
    t += std::string("enabled = ") + (c.gamepadEnabled ? "1" : "0") + "\n";
    t += "index = " + std::to_string(c.gamepadIndex) + "                 ; -1 = first connected gamepad, else 0..3\n";
    t += "trigger_threshold = " + formatFloat(c.triggerThreshold) +
         " ; analog trigger travel (0..1) that holds L2 / R2\n";
    // Stops at the button inputs, which are the only ones the parser accepts under [gamepad].
    for (int i = 0; i < kPadButtonInputCount; ++i) {
        t += std::string(kInputs[i].name) + " = " + inputList(c.inputs[i].gamepad, gamepadNameFromCode) + "\n";
    }

    t += kAimHeader;
    t += std::string("camera_relative_attacks = ") + (c.cameraRelativeAttacks ? "on" : "off") +
         "   ; on: attacks and gun shots go where the camera looks; off: along the character's facing "
         "(original)\n";
    // Values other than 0 and 2 are written as subtle, the level the parser also falls back to.
    const char* aim = c.aimAssist == 0 ? "off" : c.aimAssist == 2 ? "strong" : "subtle";
    t += std::string("aim_assist = ") + aim +
         "   ; off, subtle, strong: turn the hit slightly toward the nearest enemy in front of the camera\n";
    return t;
}

}  // namespace zimbrel
