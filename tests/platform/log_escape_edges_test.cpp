// The edges of each range of bytes the log escapes: the first and the last byte
// escaped, and the byte beside the range that stays as it is. A range that moved by
// one byte would let a terminal control through or mangle a valid name.
#include <gtest/gtest.h>

#include <string>

#include "platform/log.h"

namespace {

struct EscapeEdge {
    const char* what;
    std::string text;
    std::string shown;
};

TEST(LogEscapeEdges, EachRangeEscapesFromItsFirstToItsLastByte) {
    // clang-format off
    const EscapeEdge edges[] = {
        // Control bytes 0x00..0x1f, then DEL alone.
        {"first control byte",         std::string("\x00", 1),       "\\x00"},
        {"last control byte",          "\x1f",                      "\\x1f"},
        {"space after the controls",   " ",                         " "},
        {"tilde before DEL",           "~",                         "~"},
        {"DEL",                        "\x7f",                      "\\x7f"},
        // The C1 controls U+0080..U+009F in their UTF-8 form, both bytes escaped.
        {"first C1 control",           "\xc2\x80",                  "\\xc2\\x80"},
        {"last C1 control",            "\xc2\x9f",                  "\\xc2\\x9f"},
        {"no-break space after C1",    "\xc2\xa0",                  "\xc2\xa0"},
        {"U+00C0 on the next lead",    "\xc3\x80",                  "\xc3\x80"},
        // Continuation bytes 0x80..0xbf standing alone.
        {"first lone continuation",    "a\x80",                     "a\\x80"},
        {"last lone continuation",     "a\xbf",                     "a\\xbf"},
        // Leads that start no sequence: 0xc0, 0xc1 (overlong) and 0xf5..0xff.
        {"lead 0xc0",                  "\xc0\x80",                  "\\xc0\\x80"},
        {"lead 0xc1",                  "\xc1\xbf",                  "\\xc1\\xbf"},
        {"last two-byte lead",         "\xdf\xbf",                  "\xdf\xbf"},
        {"first lead past U+10FFFF",   "\xf5\x80\x80\x80",          "\\xf5\\x80\\x80\\x80"},
        {"last byte",                  "\xff",                      "\\xff"},
        // Second bytes: 0xe0 takes 0xa0..0xbf, 0xed 0x80..0x9f (no surrogates),
        // 0xf0 0x90..0xbf, 0xf4 0x80..0x8f (nothing past U+10FFFF).
        {"overlong three-byte form",   "\xe0\x9f\xbf",              "\\xe0\\x9f\\xbf"},
        {"U+0800",                     "\xe0\xa0\x80",              "\xe0\xa0\x80"},
        {"U+D7FF",                     "\xed\x9f\xbf",              "\xed\x9f\xbf"},
        {"first surrogate",            "\xed\xa0\x80",              "\\xed\\xa0\\x80"},
        {"U+E000",                     "\xee\x80\x80",              "\xee\x80\x80"},
        {"U+FFFF",                     "\xef\xbf\xbf",              "\xef\xbf\xbf"},
        {"overlong four-byte form",    "\xf0\x8f\xbf\xbf",          "\\xf0\\x8f\\xbf\\xbf"},
        {"U+10000",                    "\xf0\x90\x80\x80",          "\xf0\x90\x80\x80"},
        {"U+10FFFF",                   "\xf4\x8f\xbf\xbf",          "\xf4\x8f\xbf\xbf"},
        {"U+110000",                   "\xf4\x90\x80\x80",          "\\xf4\\x90\\x80\\x80"},
        // Later bytes of a sequence: 0x80..0xbf only.
        {"second byte 0xc0",           "\xe1\xc0\x80",              "\\xe1\\xc0\\x80"},
        {"second byte 0x7f",           "\xc3\x7f",                  "\\xc3\\x7f"},
        {"third byte 0xbf",            "\xe1\x80\xbf",              "\xe1\x80\xbf"},
        {"third byte 0xc0",            "\xe1\x80\xc0",              "\\xe1\\x80\\xc0"},
        {"third byte ASCII",           "\xe1\x80" "A",              "\\xe1\\x80" "A"},
        {"fourth byte 0xbf",           "\xf1\x80\x80\xbf",          "\xf1\x80\x80\xbf"},
        {"fourth byte 0xc0",           "\xf1\x80\x80\xc0",          "\\xf1\\x80\\x80\\xc0"},
        {"sequence cut by the end",    "\xf1\x80\x80",              "\\xf1\\x80\\x80"},
    };
    // clang-format on
    for (const EscapeEdge& e : edges) EXPECT_EQ(zimbrel::escapeControlBytes(e.text), e.shown) << e.what;
}

}  // namespace
