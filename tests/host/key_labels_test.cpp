/*
 * Checks the short texts that stand for keys and mouse buttons, first through the pad button they
 * are bound to, then straight from their codes. The lookup by button depends on two pieces of
 * shared state, the controls config and whether a gamepad was used last, so the fixture sets both
 * to known values before and after each test. A test that changes bindings edits its own copy of
 * the config and installs it with setControlsConfig before it asks.
 */
#include "host/key_labels.h"

#include <gtest/gtest.h>

#include <string>

#include "host/controls_config.h"
#include "host/pad_input.h"
#include "pad_state.h"

namespace zimbrel {
namespace {

class KeyLabels : public testing::Test {
protected:
    void SetUp() override {
        setControlsConfig(defaultControlsConfig());
        setGamepadLastUsed(false);
    }
    void TearDown() override {
        setControlsConfig(defaultControlsConfig());
        setGamepadLastUsed(false);
    }
    // A std::string must not be built from a null pointer, so "no label" becomes the text "(null)"
    // and can be compared like the others.
    static std::string label(uint32_t bit) {
        const char* text = padButtonKeyLabel(bit);
        return text ? text : "(null)";
    }
};

TEST_F(KeyLabels, DefaultBindings) {
    EXPECT_EQ(label(kPadCircle), "F");
    EXPECT_EQ(label(kPadStart), "Enter");
    EXPECT_EQ(label(kPadL2), "Shift");
    EXPECT_EQ(label(kPadTriangle), "Tab");
    EXPECT_EQ(label(kPadUp), "Up");
    EXPECT_EQ(label(kPadL3), "(null)");
    EXPECT_EQ(label(kPadCircle | kPadCross), "(null)");
    EXPECT_EQ(label(kPadLeftStickUp), "(null)");
    EXPECT_EQ(label(0), "(null)");
}

TEST_F(KeyLabels, MouseWhenNoKeyAndNothingOnAGamepad) {
    ControlsConfig c = defaultControlsConfig();
    c.inputs[7].keys = {0, 0, 0, 0};
    c.inputs[2].keys = {0, 0, 0, 0};
    // The key sits in the third slot, so the lookup has to go past empty slots; a code without a
    // name gives "?", not null.
    c.inputs[5].keys = {0, 0, 302, 0};  // F13 by number
    setControlsConfig(c);
    EXPECT_EQ(label(kPadSquare), "LMB");
    EXPECT_EQ(label(kPadL1), "Wheel+");
    EXPECT_EQ(label(kPadCircle), "?");
    setGamepadLastUsed(true);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(label(1u << i), "(null)") << i;
}

TEST_F(KeyLabels, LabelsStayValidUntilTheSameButtonIsAskedAgain) {
    // Both pointers are fetched before either is read: one buffer shared by all buttons would show
    // "Enter" for both.
    const char* circle = padButtonKeyLabel(kPadCircle);
    const char* start = padButtonKeyLabel(kPadStart);
    EXPECT_STREQ(circle, "F");
    EXPECT_STREQ(start, "Enter");
}

TEST_F(KeyLabels, KeyAndMouseLabelTables) {
    struct Case {
        int32_t key;
        const char* text;
    };
    const Case keys[] = {
        {0, ""},       {32, "Space"}, {335, "Enter"}, {256, "Esc"},  {259, "BkSp"}, {344, "Shift"}, {347, "Win"},
        {348, "Menu"}, {92, "\\"},    {91, "LBr"},    {96, "Grave"}, {336, "Num="}, {48, "0"},      {90, "Z"},
        {290, "F1"},   {301, "F12"},  {302, "?"},     {320, "Num0"}, {329, "Num9"}, {330, "Num."},  {161, "?"},
        {-1, "?"},     {266, "PgUp"}, {267, "PgDn"},  {59, ";"},
    };
    for (const Case& c : keys) EXPECT_EQ(keyLabel(c.key), c.text) << c.key;
    EXPECT_EQ(mouseLabel(1), "LMB");
    EXPECT_EQ(mouseLabel(7), "M7");
    EXPECT_EQ(mouseLabel(9), "Wheel-");
    EXPECT_EQ(mouseLabel(0), "");
    EXPECT_EQ(mouseLabel(10), "");
}

}  // namespace
}  // namespace zimbrel
