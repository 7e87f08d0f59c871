// scripts/check-layering over small source trees of its own: a clean tree passes, and
// each way of breaking the layering (in every include form) or the table fails.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

namespace zimbrel {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

// Runs the layering script as a child process over source trees written to a temporary folder, and
// compares its exit code and text with what a case expects. A parameterised case is built in a
// fixed order: the clean tree, one generated header per game area, the case's own files, then its
// removals, so later steps can replace or delete what earlier ones wrote. The area names come from
// the script itself, which keeps the generated headers in step with its order. One plain test at
// the end points the script at a folder that was never created.
struct CheckResult {
    // Stays -1 when the shell did not exit normally, a value that matches neither the 0 nor the 1
    // the tests expect, so such a run fails the comparison.
    int exitCode = -1;
    // Standard output and standard error together, so a message is found whichever of the two the
    // script wrote it to.
    std::string output;
};

// Without the library the sanitizer run preloads for the GL driver: the check starts a
// few processes (more behind a Python version shim), none of them draws, and loading the
// driver into each took seconds.
const std::string kScript = std::string("env -u LD_PRELOAD '") + ZIMBREL_SOURCE_DIR + "/scripts/check-layering'";

// Leaves the text in outFile and reads it back, because std::system hands over only a status. The
// folder of outFile must exist already: the shell opens the file before it starts the script.
CheckResult runCheck(const fs::path& src, const fs::path& outFile) {
    // The order of the redirections matters: 2>&1 copies wherever standard output points at that
    // moment, so put first it would send errors to the test's own output instead of the file.
    const std::string command = kScript + " '" + src.string() + "' >'" + outFile.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not an exit code: on Linux a script that exits with 1
    // gives 256, from which WEXITSTATUS takes the 1. That macro has a meaning only when WIFEXITED
    // holds, hence the test before it.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(outFile)};
}

// The game's areas in the check's own order, from the base up.
std::vector<std::string> gameAreas(const fs::path& outFile) {
    // Standard error is left out of the file here, unlike in runCheck, since every word in it is
    // taken for an area name.
    const int status = std::system((kScript + " --areas >'" + outFile.string() + "'").c_str());
    // An EXPECT, because the ASSERT macros return without a value and so cannot be used in a
    // function that returns a vector.
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    std::vector<std::string> areas;
    std::istringstream words(readFile(outFile));
    // Splits on any white space, so names on one line or on several read the same. Empty output
    // gives an empty list, and then no area headers are written.
    for (std::string area; words >> area;) areas.push_back(area);
    return areas;
}

// One header per folder of the table, each including what its folder may, in the
// forms the real tree uses.
const std::vector<std::pair<std::string, std::string>> kCleanTree = {
    {"platform/raylib.h", "#pragma once\n#include <cstdint>\n"},
    {"platform/log.h", "#pragma once\n"},
    {"platform/log.cpp", "#include \"log.h\"\n#include \"raylib.h\"\n"},
    {"data/reader.h", "#pragma once\n#include \"log.h\"\n#include <vector>\n"},
    {"alchemy/scene.h", "#pragma once\n#include \"data/reader.h\"\n#include \"rlgl.h\"\n"},
    {"audio/sound.h", "#pragma once\n#include \"data/reader.h\"\n#include <raylib.h>\n"},
    {"game/shell/frame.h", "#pragma once\n#include \"audio/sound.h\"\n#include \"alchemy/scene.h\"\n"},
    {"game/menus/menu_host.h", "#pragma once\n#include \"game/shell/frame.h\"\n"},
    {"game/render/present.h", "#pragma once\n#include \"../shell/frame.h\"\n"},
    {"game/render/post/pass.cpp", "#include \"game/render/present.h\"\n#include \"stb_image.h\"\n"},
    {"tools/dev_tools.h", "#pragma once\n#include <game/menus/menu_host.h>\n"},
    {"host/main.cpp", "#include \"tools/dev_tools.h\"\n#include \"game/render/present.h\"\n"},
};

struct LayeringCase {
    const char* name;
    // Paths are relative to src, so "../tests/game/chr/gait_test.cpp" lands in a tests folder
    // beside it.
    std::vector<std::pair<std::string, std::string>> add;  // files written over the clean tree
    std::vector<std::string> remove;                       // folders removed from it
    // Fragments are enough: each is searched for anywhere in the output, in no particular order.
    std::vector<std::string> expected;                     // in the output; none: the check passes
};

class CheckLayering : public testing::TestWithParam<LayeringCase> {};

TEST_P(CheckLayering, PassesOnlyATreeThatKeepsTheTable) {
    const LayeringCase& c = GetParam();
    TempDir dir;
    // A subfolder of the temporary one, so that areas.txt and out.txt stay outside the checked
    // tree and a case can put a tests folder next to it.
    const fs::path src = dir / "src";
    for (const auto& [path, text] : kCleanTree) writeFile(src / path, text);
    // Every area of the order, each including the base area.
    for (const std::string& area : gameAreas(dir / "areas.txt"))
        writeFile(src / "game" / area / (area + "_base.h"), "#pragma once\n#include \"game/shell/frame.h\"\n");
    // After the generated headers, so that a case's text wins where the paths are the same.
    for (const auto& [path, text] : c.add) writeFile(src / path, text);
    // Last, since a removed folder may hold files from any step before: game/talk, for one, exists
    // only through its generated header, while game/menus also has a file of the clean tree.
    for (const std::string& folder : c.remove) fs::remove_all(src / folder);

    const CheckResult result = runCheck(src, dir / "out.txt");
    // A failing case must exit with exactly 1. A shell that cannot find the script gives 127,
    // which therefore does not pass for a layering error.
    EXPECT_EQ(result.exitCode, c.expected.empty() ? 0 : 1) << result.output;
    for (const std::string& text : c.expected) EXPECT_NE(result.output.find(text), std::string::npos) << result.output;
}

INSTANTIATE_TEST_SUITE_P(
    Trees, CheckLayering,
    testing::Values(
        LayeringCase{"clean_tree", {}, {}, {}},
        LayeringCase{"host_and_tools_reach_everything_below",
                     {{"host/run.cpp", "#include <data/reader.h>\n#include \"../game/shell/frame.h\"\n"}},
                     {},
                     {}},
        LayeringCase{"quoted_upward_include",
                     {{"data/reader.cpp", "#include \"data/reader.h\"\n#include \"game/shell/frame.h\"\n"}},
                     {},
                     {"src/data/reader.cpp:2: data may not include game (#include \"game/shell/frame.h\")"}},
        LayeringCase{"angle_bracket_include",
                     {{"audio/sound.cpp", "#  include   <host/pad_state.h>\n"}},
                     {},
                     {"src/audio/sound.cpp:1: audio may not include host"}},
        LayeringCase{"relative_include_of_a_missing_header",
                     {{"game/shell/hooks.cpp", "\n#include \"../host/x.h\"\n#include \"../../host/x.h\"\n"}},
                     {},
                     {"src/game/shell/hooks.cpp:3: game may not include host (#include \"../../host/x.h\")"}},
        LayeringCase{"relative_include_of_an_existing_header",
                     {{"alchemy/anim.cpp", "#include \"../audio/sound.h\"\n"}},
                     {},
                     {"src/alchemy/anim.cpp:1: alchemy may not include audio"}},
        LayeringCase{"game_includes_tools",
                     {{"game/world/scene.cpp", "#include \"tools/dev_tools.h\"\n"}},
                     {},
                     {"src/game/world/scene.cpp:1: game may not include tools"}},
        LayeringCase{"tools_include_host", {{"tools/boss.cpp", "#include <host/main.h>\n"}}, {}, {"tools may not"}},
        LayeringCase{"platform_includes_data", {{"platform/os.cpp", "#include \"data/reader.h\"\n"}}, {}, {"platform"}},
        LayeringCase{"render_post_includes_menus",
                     {{"game/render/post/overlay.cpp", "#include \"../../menus/menu_host.h\"\n"}},
                     {},
                     {"src/game/render/post/overlay.cpp:1: game/render may not include game/menus"}},
        LayeringCase{"folder_of_the_table_missing", {}, {"audio"}, {"layering: folder audio of the table is missing"}},
        LayeringCase{"area_of_the_table_missing", {}, {"game/menus"}, {"folder game/menus of the table is missing"}},
        LayeringCase{"area_includes_an_area_above_it",
                     {{"game/chr/gait.cpp", "#include \"game/chr/chr_base.h\"\n#include \"game/menus/menu_host.h\"\n"}},
                     {},
                     {"src/game/chr/gait.cpp:2: game/chr may not include game/menus (an area above it)"}},
        LayeringCase{"area_includes_areas_below_it",
                     {{"game/world/floor_load.cpp",
                       "#include \"game/chr/chr_base.h\"\n#include \"../ui2d/ui2d_base.h\"\n#include "
                       "<game/world/world_base.h>\n"}},
                     {},
                     {}},
        LayeringCase{"session_record_seen_only_by_its_own_units",
                     {{"game/app/session_control.h", "#pragma once\n#include \"game/world/world_base.h\"\n"},
                      {"game/app/game_session.cpp", "#include \"game/app/game_session.h\"\n"},
                      {"game/app/session_accessors.cpp", "#include \"game/app/game_session.h\"\n"},
                      {"game/world/scene.cpp", "#include \"game/app/game_session.h\"\n"},
                      {"host/program.cpp", "#include \"game/app/game_session.h\"\n"}},
                     {},
                     {"src/game/world/scene.cpp:1: only the session's own units may include the session record",
                      "src/host/program.cpp:1: only the session's own units"}},
        LayeringCase{"area_missing_from_the_order",
                     {{"game/net/socket.cpp", "#include \"game/shell/frame.h\"\n"}},
                     {},
                     {"area game/net is not in the order"}},
        LayeringCase{"area_of_the_order_missing", {}, {"game/talk"}, {"area game/talk of the order is missing"}},
        LayeringCase{"test_of_an_area_below_world_includes_world",
                     {{"../tests/game/chr/gait_test.cpp",
                       "#include \"game/chr/chr_base.h\"\n#include \"game/world/world_base.h\"\n"},
                      {"../tests/game/items/rig.h", "#pragma once\n#include \"../world/world_rig.h\"\n"},
                      {"../tests/game/world/world_rig.h", "#pragma once\n#include \"game/world/world_base.h\"\n"},
                      {"../tests/game/world/scene_test.cpp", "#include \"world_rig.h\"\n"}},
                     {},
                     {"tests/game/chr/gait_test.cpp:2: a test of game/chr may not include game/world",
                      "tests/game/items/rig.h:2: a test of game/items may not include game/world"}},
        LayeringCase{"folder_outside_the_table",
                     {{"net/socket.cpp", "#include \"host/main.h\"\n"}},
                     {},
                     {"folder net is not in the table"}}),
    [](const testing::TestParamInfo<LayeringCase>& info) { return std::string(info.param.name); });

// Shares a suite name with the fixture above without a clash, because the instantiated cases
// belong to the suite Trees/CheckLayering.
TEST(CheckLayering, NoSourceFolderAtAllFails) {
    TempDir dir;
    // The temporary folder itself exists and can take out.txt; only the source path inside it is
    // absent.
    const CheckResult result = runCheck(dir / "nothing", dir / "out.txt");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("folder platform of the table is missing"), std::string::npos) << result.output;
}

}  // namespace
}  // namespace zimbrel
