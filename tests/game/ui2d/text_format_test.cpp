/*
 * Checks the formatter that fills a directive only when its argument has the matching type and
 * otherwise copies the directive through as text. A table of formats and arguments goes through
 * the form that returns a string, while the second test covers the form that fills a caller's
 * buffer. Both tests also push output against the length limit.
 */
#include "game/ui2d/text_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zimbrel::game {
namespace {

struct FormatCase {
    const char* name;
    const char* format;
    std::vector<FormatArg> args;
    std::string expected;
};

TEST(TextFormat, FormatsOnlyDirectivesThatMatchTheirArgument) {
    const std::string longText(600, 'x');
    // A refused directive uses up no argument: in "a%nb%d" the 5 is still there for %d, which
    // gives "a%nb5".
    const std::vector<FormatCase> cases = {
        {"padded number", "%05d", {42}, "00042"},
        {"text and number", "%s: %d", {"HP", -3}, "HP: -3"},
        {"hex of a negative int", "%x", {-1}, "ffffffff"},
        {"64-bit hex", "%llx", {int64_t{-1}}, "ffffffffffffffff"},
        {"character", "[%c]", {'A'}, "[A]"},
        {"NUL character gives nothing", "[%c]", {0}, "[]"},
        {"fixed point", "%.2f", {1.5}, "1.50"},
        {"percent sign", "100%%", {}, "100%"},
        {"text for a number", "%d!", {"oops"}, "%d!"},
        {"number for a text", "<%s>", {7}, "<%s>"},
        {"float for a number", "%d", {2.5}, "%d"},
        {"missing argument", "%d and %d", {1}, "1 and %d"},
        {"write-back refused", "a%nb%d", {5}, "a%nb5"},
        {"pointer refused", "%p", {5}, "%p"},
        {"star width refused", "%*d", {3, 4}, "%*d"},
        {"unknown kept", "%q%s", {"x"}, "%qx"},
        {"percent at the end", "50%", {}, "50%"},
        {"wide field", "%600s|", {"a"}, std::string(599, ' ') + "a|"},
        {"long text", "<%s>", {longText}, "<" + longText + ">"},
        {"field cut at the limit", "%1200d", {7}, std::string(1000, ' ')},
        {"null text", "[%s]", {static_cast<const char*>(nullptr)}, "[]"},
    };
    for (const FormatCase& c : cases) {
        EXPECT_EQ(formatCheckedString(1000, c.format, c.args), c.expected) << c.name;
    }
    EXPECT_EQ(formatCheckedString(5, "%s", std::vector<FormatArg>{longText}), "xxxxx");
}

TEST(TextFormat, BufferFormIsBoundedAndTerminated) {
    char out[6];
    const FormatArg args[] = {FormatArg(123456)};
    // The size includes the terminator, so six bytes hold five characters; the result counts what
    // was stored, not the 8 characters of "n=123456".
    EXPECT_EQ(formatChecked(out, sizeof out, "n=%d", args), 5u);
    EXPECT_STREQ(out, "n=123");
    EXPECT_EQ(formatChecked(out, 0, "n=%d", args), 0u);
    // A directive copied as it is stops at the limit too.
    EXPECT_EQ(formatCheckedString(3, "ab%q", {}), "ab%");
    // Each %% makes one percent sign, so the uncut text would be "ab%%" and the limit drops the
    // second.
    EXPECT_EQ(formatCheckedString(3, "ab%%%%", {}), "ab%");
}

}  // namespace
}  // namespace zimbrel::game
