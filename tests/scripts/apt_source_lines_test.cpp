// scripts/apt-source-lines, which writes the source entries the Windows build's FFmpeg is
// fetched with from the system's own apt entries: each kind of entry a system may hold,
// and what must be left out.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "test_support.h"

namespace zimbrel {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// Runs scripts/apt-source-lines through the shell once for each table row and compares what it
// prints with the expected text, character for character. The row's input goes to a file in a
// temporary directory; the script gets the format, the suite name bookworm and that file's path,
// and its output is redirected to a second file there. An empty expected text means that every
// entry was left out, which must still end with exit code 0.
struct SourceCase {
    // Becomes the end of the gtest test name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    const char* format;  // one-line or deb822
    const char* input;
    const char* expected;
};

class AptSourceLines : public testing::TestWithParam<SourceCase> {};

TEST_P(AptSourceLines, WritesSourceEntriesFromTheSystemsOwn) {
    const SourceCase& c = GetParam();
    TempDir dir;
    writeFile(dir / "input", c.input);
    // The quotes keep paths with spaces in one piece; the format goes in bare and must be a single
    // word.
    const std::string command = std::string("'") + ZIMBREL_SOURCE_DIR + "/scripts/apt-source-lines' " + c.format +
                                " bookworm '" + (dir / "input").string() + "' >'" + (dir / "out").string() + "'";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not an exit code, so it is unpacked, and the code counts
    // only after a normal exit.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    EXPECT_EQ(readFile(dir / "out"), c.expected);
}

// The suite must be bookworm itself or start with it and a dash: bookworm-updates passes,
// cloud-sdk-bookworm does not. Existing deb-src lines, commented entries and stanzas with Enabled:
// no yield nothing, while "Types: deb deb-src" becomes deb-src alone. Suites may continue on an
// indented line, as sid does, and only the matching names are kept. One-line output has its
// spacing reduced to single blanks and trailing comments removed, but keeps the bracketed options.
INSTANTIATE_TEST_SUITE_P(
    Entries, AptSourceLines,
    testing::Values(
        SourceCase{"one_line_mirror", "one-line", "deb file:/srv/mirror/debian bookworm main contrib\n",
                   "deb-src file:/srv/mirror/debian bookworm main contrib\n"},
        SourceCase{"one_line_options_and_comments", "one-line",
                   "# the local mirror\n"
                   "deb [arch=amd64 signed-by=/usr/share/keyrings/k.gpg] file:/srv/m/d bookworm-updates main # near\n"
                   "  deb   file:/srv/m/d-security   bookworm-security  main\n",
                   "deb-src [arch=amd64 signed-by=/usr/share/keyrings/k.gpg] file:/srv/m/d bookworm-updates main\n"
                   "deb-src file:/srv/m/d-security bookworm-security main\n"},
        SourceCase{"one_line_other_suites_and_sources_left_out", "one-line",
                   "deb file:/srv/vendor/apt cloud-sdk-bookworm main\n"
                   "deb file:/srv/m/d trixie main\n"
                   "deb-src file:/srv/m/d bookworm main\n"
                   "#deb file:/srv/m/d bookworm main\n",
                   ""},
        SourceCase{"deb822_stanza", "deb822",
                   "Types: deb\n"
                   "URIs: file:/srv/proxy/debian\n"
                   "Suites: bookworm bookworm-updates\n"
                   "Components: main\n"
                   "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n",
                   "Types: deb-src\n"
                   "URIs: file:/srv/proxy/debian\n"
                   "Suites: bookworm bookworm-updates\n"
                   "Components: main\n"
                   "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n"},
        SourceCase{"deb822_only_our_suites_of_several_stanzas", "deb822",
                   "# the system's archives\n"
                   "Types: deb deb-src\n"
                   "URIs: file:/srv/m/d\n"
                   "Suites: bookworm\n"
                   " sid\n"
                   "Components: main\n"
                   "\n"
                   "Types: deb\n"
                   "URIs: file:/srv/vendor/node\n"
                   "Suites: nodistro\n"
                   "Components: main\n"
                   "\n"
                   "Enabled: no\n"
                   "Types: deb\n"
                   "URIs: file:/srv/old/d\n"
                   "Suites: bookworm\n"
                   "Components: main\n",
                   "Types: deb-src\n"
                   "URIs: file:/srv/m/d\n"
                   "Suites: bookworm\n"
                   "Components: main\n"},
        SourceCase{"deb822_source_only_stanza_left_out", "deb822",
                   "Types: deb-src\nURIs: file:/srv/m/d\nSuites: bookworm\nComponents: main\n", ""}),
    [](const testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zimbrel
