/*
 * Checks which names count as a single file name inside a folder, and that upper-casing changes
 * ASCII letters only.
 */
#include "host/file_names.h"

#include <gtest/gtest.h>

#include <string>

TEST(FileNames, OnlyNamesThatStayInTheirFolderAreSafe) {
    using namespace std::string_literals;
    for (const std::string& name : {"DATA"s, "SLUS_483.05"s, "A.B.C"s, "..."s, "..A"s, "a b"s, "\x82\xa0.BIN"s}) {
        EXPECT_TRUE(zimbrel::isSafeFileName(name)) << name;
    }
    // The s suffix keeps the embedded zero: "a\0b"s has three characters, where a plain literal
    // would end after "a".
    for (const std::string& name : {""s, "."s, ".."s, "a/b"s, "/"s, "a\\b"s, "C:"s, "x:y"s, "a\0b"s, "\x01"s,
                                   "tab\there"s, "line\n"s, "del\x7f"s}) {
        EXPECT_FALSE(zimbrel::isSafeFileName(name)) << name;
    }
}

TEST(FileNames, UpperCaseTouchesOnlyAsciiLetters) {
    EXPECT_EQ(zimbrel::upperCaseName("movie_en/Opening.pss"), "MOVIE_EN/OPENING.PSS");
    EXPECT_EQ(zimbrel::upperCaseName("\xe9t\xe9"), "\xe9T\xe9");
}
