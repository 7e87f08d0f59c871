/*
 * Turns key and mouse codes into short labels for prompts. padButtonKeyLabel() goes from a pad bit
 * to its binding, takes the first key that is set or, failing that, the first mouse code, and has
 * keyLabel() or mouseLabel() name it. The text is kept in a static store with one slot per pad
 * input, because the caller receives only a bare pointer.
 */
#include "host/key_labels.h"

#include <array>
#include <string_view>

#include "host/controls_config.h"
#include "host/pad_input.h"

namespace zimbrel {

namespace {

struct KeyLabelRow {
    int32_t key;
    std::string_view label;
};

// Searched in this order; the first row of a key wins.
constexpr KeyLabelRow kKeyLabels[] = {
    {32, "Space"}, {257, "Enter"}, {335, "Enter"}, {256, "Esc"}, {258, "Tab"}, {259, "BkSp"},
    {260, "Ins"}, {261, "Del"}, {268, "Home"}, {269, "End"}, {266, "PgUp"}, {267, "PgDn"},
    {265, "Up"}, {264, "Down"}, {263, "Left"}, {262, "Right"},
    {340, "Shift"}, {344, "Shift"}, {341, "Ctrl"}, {345, "Ctrl"}, {342, "Alt"}, {346, "Alt"},
    {343, "Win"}, {347, "Win"}, {348, "Menu"}, {280, "Caps"}, {281, "ScrLk"}, {282, "NumLk"},
    {283, "PrtSc"}, {284, "Pause"},
    {39, "'"}, {44, ","}, {45, "-"}, {46, "."}, {47, "/"}, {59, ";"}, {61, "="}, {92, "\\"},
    {91, "LBr"}, {93, "RBr"}, {96, "Grave"}, {330, "Num."}, {331, "Num/"}, {332, "Num*"},
    {333, "Num-"}, {334, "Num+"}, {336, "Num="},
};
// Stops the build when a row is added or lost, so the count has to change together with the table.
static_assert(std::size(kKeyLabels) == 47);

// Indexed by mouse code minus 1, so codes 8 and 9 are the two wheel directions.
constexpr std::string_view kMouseLabels[] = {"LMB", "RMB", "MMB", "M4", "M5", "M6", "M7", "Wheel+", "Wheel-"};

std::array<std::string, kPadButtonInputCount>& labelStore() {
    static std::array<std::string, kPadButtonInputCount> store;
    return store;
}

}  // namespace

std::string keyLabel(int32_t keyCode) {
    // Code 0 marks an empty binding slot and gives empty text, while an unknown code gives "?".
    if (keyCode == 0) return "";
    for (const KeyLabelRow& row : kKeyLabels) {
        if (row.key == keyCode) return std::string(row.label);
    }
    // These codes equal their ASCII characters, so 65 becomes "A".
    if ((keyCode >= '0' && keyCode <= '9') || (keyCode >= 'A' && keyCode <= 'Z')) {
        return std::string(1, static_cast<char>(keyCode));
    }
    // Code 290 gives F1 and 301 gives F12.
    if (keyCode >= 290 && keyCode <= 301) return "F" + std::to_string(keyCode - 289);
    if (keyCode >= 320 && keyCode <= 329) return "Num" + std::to_string(keyCode - 320);
    return "?";
}

std::string mouseLabel(int32_t mouseCode) {
    if (mouseCode < 1 || mouseCode > 9) return "";
    return std::string(kMouseLabels[mouseCode - 1]);
}

const char* padButtonKeyLabel(uint32_t padBit) {
    // A null result tells the caller that there is no key label for this button.
    if (padGamepadUsedLast()) return nullptr;
    int input = -1;
    for (int i = 0; i < kPadButtonInputCount; ++i) {
        // Only a single exact bit matches: 0x4 selects input 2, while 0 or several bits together
        // leave input at -1.
        if (padBit == (1u << i)) input = i;
    }
    if (input < 0) return nullptr;
    const InputBinding& binding = controlsConfig().inputs[input];
    std::string label;
    for (int32_t key : binding.keys) {
        if (key != 0) {
            label = keyLabel(key);
            break;
        }
    }
    if (label.empty()) {
        for (int32_t mouse : binding.mouse) {
            if (mouse != 0) {
                label = mouseLabel(mouse);
                break;
            }
        }
    }
    if (label.empty()) return nullptr;
    // A later call for the same input rewrites this string and may move its text, so the returned
    // pointer is good only until then; calls for other inputs leave it alone.
    std::string& stored = labelStore()[input];
    stored = label;
    return stored.c_str();
}

}  // namespace zimbrel
