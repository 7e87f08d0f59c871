/*
 * Checks the log from the escaping of a single string up to the files that openLog rotates and
 * starts. openLog sets a log that the whole process shares, and logLine and logPath then use it,
 * so tests that read entries back first open one in a fresh temporary folder. Entries are sent
 * with standard error captured where the terminal's copy matters, then the file is split by
 * crlfLines and its lines matched with MatchesPattern. Tests of the fallback folders change
 * environment variables through ScopedEnv, which puts them back.
 */
#include "platform/log.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstdlib>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "test_process.h"
#include "test_support.h"

using zimbrel::logLine;
using zimbrel::openLog;
using zimbrel::test::readFile;
using zimbrel::test::TempDir;
using zimbrel::test::writeFile;

namespace {

// Through std::regex: GoogleTest's own on Windows knows no brackets or counts.
MATCHER_P(MatchesPattern, pattern, "matches " + std::string(pattern)) {
    // regex_match needs the pattern to cover the whole text, so anything extra before or after an
    // entry fails.
    return std::regex_match(arg, std::regex(pattern));
}

// Sets or unsets environment variables for one test and restores them after.
class ScopedEnv {
public:
    ~ScopedEnv() {
        // Newest first, so a name changed twice ends with its oldest value: for XDG_DATA_HOME set
        // and then unset, the temporary path is put back first and the original value after it.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) zimbrel::test::setEnvironment(it->first, it->second);
    }
    void set(const std::string& name, const std::string& value) {
        save(name);
        zimbrel::test::setEnvironment(name, value);
    }
    void unset(const std::string& name) {
        save(name);
        zimbrel::test::setEnvironment(name, std::nullopt);
    }

private:
    void save(const std::string& name) {
        // The value is copied at once, as a later change of the environment may invalidate the
        // pointer. nullopt records that the variable was not set, which differs from set but
        // empty.
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Splits at CR LF and drops the endings: "a\r\nb\r\n" gives "a" and "b". A line feed without its
// CR stays inside the line, where the comparisons can catch it.
std::vector<std::string> crlfLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    // After the last CR LF, start equals the size of the text. Anything left over is an entry
    // without its ending, which is reported here and not returned.
    EXPECT_EQ(start, text.size()) << "the file ends with an unfinished line";
    return lines;
}

// The heading of each new log. It has no time stamp and comes first, so a file with n entries has
// n + 1 lines.
const char* const kStartedLine = "Zimbrel log, started [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}";

TEST(Log, LineReachesStandardError) {
    testing::internal::CaptureStderr();
    logLine("test: hello");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "test: hello\n");
}

// Outside text cannot forge a log line or reach the terminal as a control sequence;
// bytes that are no UTF-8 are shown, valid UTF-8 is kept.
TEST(Log, ControlBytesOfOutsideTextAreEscaped) {
    // The case with a NUL passes its length of 7, since a string built from the bare literal would
    // stop at the NUL.
    const std::pair<std::string, std::string> cases[] = {
        {"plain text, UTF-8 \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 kept",
         "plain text, UTF-8 \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 kept"},
        {"a\n[   0.001] forged", "a\\x0a[   0.001] forged"},
        {"\x1b[2J\r\t\x7f", "\\x1b[2J\\x0d\\x09\\x7f"},
        {"csi \xc2\x9b"
         " and nbsp \xc2\xa0",
         "csi \\xc2\\x9b and nbsp \xc2\xa0"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"trailing \xc2", "trailing \\xc2"},
        {"cut \xe2\x82 short", "cut \\xe2\\x82 short"},
        {"lone \x80\xbf continuation", "lone \\x80\\xbf continuation"},
        {"overlong \xc0\xaf \xe0\x80\xaf", "overlong \\xc0\\xaf \\xe0\\x80\\xaf"},
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
        {"beyond \xf4\x90\x80\x80 \xff", "beyond \\xf4\\x90\\x80\\x80 \\xff"},
        {"Latin-1 caf\xe9.png", "Latin-1 caf\\xe9.png"},
        // Escaped once, the text stays as it is: a caller's escape is not escaped again.
        {"already \\x1b escaped", "already \\x1b escaped"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(zimbrel::escapeControlBytes(text), expected) << expected;
}

// A bounded echo of outside text is cut between whole pieces: never inside an escape
// or a UTF-8 sequence.
TEST(Log, EscapedTextIsCutBetweenWholePieces) {
    // The limit counts bytes after escaping. One ESC becomes four characters, so "ab" and ESC need
    // 6: with a limit of 5 the whole escape is dropped and "ab" remains. Two bytes of 0xff need 8,
    // so a limit of 6 keeps just the first.
    struct Case {
        std::string text;
        std::size_t limit;
        std::string expected;
        bool cut;
    };
    const Case cases[] = {
        {"abcdef", 6, "abcdef", false},
        {"abcdefg", 6, "abcdef", true},
        {"ab\x1b", 5, "ab", true},
        {"ab\x1b", 6, "ab\\x1b", false},
        {"a\xc3\xa9\xc3\xa9", 4, "a\xc3\xa9", true},
        {"\xff\xff", 6, "\\xff", true},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so the call must write the flag in both
        // cases to pass.
        bool cut = !c.cut;
        EXPECT_EQ(zimbrel::escapeControlBytesCut(c.text, c.limit, &cut), c.expected) << c.expected;
        EXPECT_EQ(cut, c.cut) << c.expected;
    }
}

// The writer escapes every entry itself, on the terminal and in the file, so no
// caller can let a file's bytes through: an item id "ESC [2J" clears no terminal,
// "X CR LF [" starts no line, a scene id of zero bytes writes no NUL.
TEST(Log, EveryEntryIsEscapedByTheWriter) {
    TempDir dir;
    const auto path = openLog(dir.path());
    ASSERT_FALSE(path.empty());
    testing::internal::CaptureStderr();
    logLine("items: id \x1b[2J unknown");
    logLine("items: id X\r\n[   0.001] forged");
    logLine("scene manager: unknown scene '" + std::string(8, '\0') + "'");
    logLine("name caf\xe9 \xc3\xa9");
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string expected[] = {
        "items: id \\x1b[2J unknown",
        "items: id X\\x0d\\x0a[   0.001] forged",
        "scene manager: unknown scene '\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00'",
        "name caf\\xe9 \xc3\xa9",
    };
    // Standard error gets the entries without the time stamp that the file puts before each one.
    std::string expectedErr;
    for (const std::string& line : expected) expectedErr += line + "\n";
    EXPECT_EQ(err, expectedErr);
    const auto lines = crlfLines(readFile(path));
    ASSERT_EQ(lines.size(), 1 + std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(lines[i + 1].substr(lines[i + 1].find("] ") + 2), expected[i]);
}

// Detail for the log alone reaches the file, never the terminal.
TEST(Log, FileOnlyEntriesStayOffTheTerminal) {
    TempDir dir;
    const auto path = openLog(dir.path());
    ASSERT_FALSE(path.empty());
    testing::internal::CaptureStderr();
    zimbrel::logLineToFileOnly("test: for the file\x1b[2J");
    logLine("test: for both");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "test: for both\n");
    const auto lines = crlfLines(readFile(path));
    ASSERT_EQ(lines.size(), 3u);
    // Four backslashes in the source are two in the pattern and match one in the file: the log
    // holds the visible text \x1b and not the control byte.
    EXPECT_THAT(lines[1], MatchesPattern("\\[ *[0-9]+\\.[0-9]{3}\\] test: for the file\\\\x1b\\[2J"));
    EXPECT_THAT(lines[2], MatchesPattern("\\[ *[0-9]+\\.[0-9]{3}\\] test: for both"));
}

TEST(Log, TimeStampIsRightAlignedWithThreeDecimals) {
    EXPECT_EQ(zimbrel::logTimeStamp(0.125), "[    0.125] ");
    EXPECT_EQ(zimbrel::logTimeStamp(0.0), "[    0.000] ");
    // The number is padded to nine characters and rounded to three decimals, so .6786 becomes
    // .679. A longer one, as in the next case, widens the field rather than losing digits.
    EXPECT_EQ(zimbrel::logTimeStamp(12345.6786), "[12345.679] ");
    EXPECT_EQ(zimbrel::logTimeStamp(1234567.5), "[1234567.500] ");
}

TEST(Log, OpeningRotatesThePreviousLog) {
    TempDir dir;
    // Both names are taken, so the rotation has to replace the older run's file with the previous
    // run's.
    writeFile(dir / "zimbrel.log", "previous run\r\n");
    writeFile(dir / "zimbrel.old.log", "older run\r\n");

    // Written before openLog, this entry must not turn up in the new file, which is checked to
    // hold the heading and two entries.
    logLine("test: before the log is open");
    auto path = openLog(dir.path());
    EXPECT_EQ(path, dir / "zimbrel.log");
    EXPECT_EQ(zimbrel::logPath(), path);
    logLine("test: first entry");
    logLine("test: two\nlines");

    EXPECT_EQ(readFile(dir / "zimbrel.old.log"), "previous run\r\n");
    auto lines = crlfLines(readFile(path));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_THAT(lines[0], MatchesPattern(kStartedLine));
    EXPECT_THAT(lines[1], MatchesPattern("\\[ *[0-9]+\\.[0-9]{3}\\] test: first entry"));
    EXPECT_EQ(lines[1].substr(0, 1), "[");
    // The bracket at index 0 and nine characters of number put the closing bracket at index 10.
    EXPECT_EQ(lines[1].find("] "), 10u);  // "[%9.3f] "
    // A line feed inside an entry does not start a line of its own.
    EXPECT_THAT(lines[2], MatchesPattern("\\[ *[0-9]+\\.[0-9]{3}\\] test: two\\\\x0alines"));
}

TEST(Log, AFolderInTheWayIsRotatedToo) {
    TempDir dir;
    // A folder has the log's name. It must be moved aside with what it contains, so that a regular
    // file can take the name.
    std::filesystem::create_directories(dir / "zimbrel.log" / "inside");
    auto path = openLog(dir.path());
    EXPECT_EQ(path, dir / "zimbrel.log");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "zimbrel.old.log" / "inside"));
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
}

TEST(Log, FallsBackToTheLocalApplicationDataFolder) {
    TempDir dir;
    ScopedEnv env;
    // A regular file cannot hold folders, so no log can be created below it. This makes the first
    // choice fail without relying on file permissions.
    writeFile(dir / "blocker", "a file where the folder should be");
    // The folder "local" does not exist yet, so openLog has to create it along with "Zimbrel"
    // inside.
    env.set("LOCALAPPDATA", (dir / "local").string());

    auto path = openLog(dir / "blocker" / "exe");
    EXPECT_EQ(path, dir / "local" / "Zimbrel" / "zimbrel.log");
    logLine("test: in the fallback");
    auto lines = crlfLines(readFile(path));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[0], MatchesPattern(kStartedLine));
}

TEST(Log, WithoutLocalAppDataTheXdgDataFolderServes) {
    if (zimbrel::test::kOnWindows) GTEST_SKIP() << "Windows names its local application-data folder itself";
    TempDir dir;
    ScopedEnv env;
    writeFile(dir / "blocker", "");
    // Without LOCALAPPDATA the next choice is XDG_DATA_HOME, and without that, .local/share below
    // HOME; the two halves of the test take these steps in turn.
    env.unset("LOCALAPPDATA");
    env.set("XDG_DATA_HOME", (dir / "xdg").string());
    EXPECT_EQ(openLog(dir / "blocker" / "exe"), dir / "xdg" / "Zimbrel" / "zimbrel.log");

    env.unset("XDG_DATA_HOME");
    env.set("HOME", (dir / "home").string());
    EXPECT_EQ(openLog(dir / "blocker" / "exe"), dir / "home" / ".local" / "share" / "Zimbrel" / "zimbrel.log");
}

TEST(Log, NoWritablePlaceMeansStandardErrorOnly) {
    TempDir dir;
    ScopedEnv env;
    writeFile(dir / "blocker", "");
    // LOCALAPPDATA is set but lies below the blocker too, so both places fail. openLog then gives
    // an empty path and does not go on to the folders below HOME.
    env.set("LOCALAPPDATA", (dir / "blocker" / "local").string());
    EXPECT_TRUE(openLog(dir / "blocker" / "exe").empty());
    // The path must be empty here even if an earlier test in the same process had a log open.
    EXPECT_TRUE(zimbrel::logPath().empty());
    testing::internal::CaptureStderr();
    logLine("test: still reaches standard error");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "test: still reaches standard error\n");
}

TEST(Log, EntriesFromManyThreadsStayWhole) {
    TempDir dir;
    auto path = openLog(dir.path());
    ASSERT_FALSE(path.empty());
    constexpr int kThreads = 4, kLines = 200;
    // Keeps the 800 lines off the terminal; the captured text is thrown away after the threads
    // have joined.
    testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            // Each thread fills its entries with 100 copies of its own letter, long enough for a
            // write that is not kept whole to show as a broken or mixed line.
            for (int i = 0; i < kLines; ++i)
                logLine("test: thread " + std::to_string(t) + " line " + std::to_string(i) + " " +
                        std::string(100, char('a' + t)));
        });
    for (auto& th : threads) th.join();
    testing::internal::GetCapturedStderr();

    auto lines = crlfLines(readFile(path));
    ASSERT_EQ(lines.size(), 1u + kThreads * kLines);
    std::set<std::string> seen;
    // Group 1 is the entry without its stamp and group 2 the thread's digit. Group 3 is repeated,
    // so it keeps the last letter it matched.
    const std::regex entry("\\[ *[0-9]+\\.[0-9]{3}\\] (test: thread ([0-9]) line [0-9]+ ([a-d])+)");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, entry)) << lines[i];
        // Ties the end of the line to its start: thread 2 must end in 'a' + 2, which is 'c'.
        EXPECT_EQ(m[3].str()[0], char('a' + (m[2].str()[0] - '0')));
        seen.insert(m[1]);
    }
    // Each thread and line number pair is unique, so 800 distinct texts in 800 lines mean that
    // none was lost or written twice.
    EXPECT_EQ(seen.size(), std::size_t(kThreads * kLines));
}

}  // namespace
