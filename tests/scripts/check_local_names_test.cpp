// scripts/check-local-names over small source trees of its own: files of one folder that
// keep different names to themselves pass, and each way two of them can meet in one unity
// chunk fails, naming the folder, the name and the files.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

namespace zimbrel {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// Without the library the sanitizer run preloads for the GL driver (as for check-layering).
const std::string kLocalNamesScript =
    std::string("env -u LD_PRELOAD '") + ZIMBREL_SOURCE_DIR + "/scripts/check-local-names'";

// Two files of src/game/menus, each with names of its own in every form the check reads,
// and a header of the folder that declares what the files share.
const std::vector<std::pair<std::string, std::string>> kDistinctFiles = {
    {"src/game/menus/shared.h",
     "#pragma once\n#define SHARED_ROWS 4\nnamespace zimbrel::game {\nextern const int kSharedSlot;\nint pageCount();\n"
     "inline int sharedRow() { return 1; }\nconstexpr int kSharedColumns = 2, kSharedGap = 1;\n}\n"},
    {"src/game/menus/option_page.cpp",
     "#include \"shared.h\"\n#define OPTION_ROWS 4\nnamespace zimbrel::game {\nnamespace {\n"
     "constexpr int kOptionRows = OPTION_ROWS;  // a comment naming kTitleText\n"
     "struct OptionRect { int x; };\nenum OptionMessage { kOptionHelp = 2 };\n"
     "int& optionCursor() { static int c = 0; return c; }\nnamespace fs = std::filesystem;\n"
     "const char* kOptionLabel = \"kTitleText\";\n}  // namespace\n"
     "const int kSharedSlot = 46;\nint pageCount() { return kOptionRows; }\n}\n"},
    {"src/game/menus/ranking_page.cpp",
     "#include \"shared.h\"\nnamespace zimbrel::game {\nstatic int rankingRows() { return 3; }\n"
     "constexpr int kTitleText = 2;\nnamespace {\nnamespace fs = std::filesystem;\n"
     "using Rows = std::array<int, 3>;\nTEST(RankingPage, Rows) {}\n"
     "constexpr int kRankA = 1, kRankB = pick<int, 2>(3), kRankC{4};\nstd::map<int, int> kRankD, kRankE;\n}\n}\n"},
    // Another folder may use the same names.
    {"src/game/hud/panel.cpp", "namespace {\nconstexpr int kOptionRows = 5;\nstruct OptionRect {};\n}\n"},
    // The platform's own bodies are never built together.
    {"src/platform/os_win32.cpp", "namespace {\nvoid* toHandle(long h) { return (void*)h; }\n}\n"},
    {"src/platform/os_posix.cpp", "namespace {\nint toHandle(long h) { return int(h); }\n}\n"},
};

// Each case writes the distinct files and then its own into a fresh temporary project, runs the
// local-names script on the root of that project, and checks the exit code and fragments of the
// output. The distinct files pass by themselves, so a reported clash comes from what the case
// added: either its file repeats a name the distinct ones hold, or two of its own files share one.
// The script is given the root and not src, which is why paths here begin with src, tests or
// bench.
struct LocalNamesCase {
    const char* name;
    // Paths are relative to the project root. A new file in src/game/menus joins option_page.cpp,
    // ranking_page.cpp and shared.h, so repeating one of their names is enough for a clash; a case
    // in another folder has to bring both sides itself, as the bench one does.
    std::vector<std::pair<std::string, std::string>> add;  // files written over the distinct ones
    // Fragments looked for anywhere in the output. Where a case also gives the count, it guards
    // against extra reports: ITEM_ROWS is defined in two added files, but the first undefines it,
    // so "1 file-local names" leaves room for OPTION_ROWS alone.
    std::vector<std::string> expected;                     // in the output; none: the check passes
};

// Holds no state: everything a case needs is in its parameter and in the temporary folder the test
// body makes.
class CheckLocalNames : public testing::TestWithParam<LocalNamesCase> {};

// One body serves passing and failing cases, and an empty expected list is what tells them apart.
// The case with nothing added shows that the distinct files pass, without which a failure in the
// other cases would prove nothing about their own files.
TEST_P(CheckLocalNames, FailsOnlyOnANameTwoFilesOfAFolderKeep) {
    const LocalNamesCase& c = GetParam();
    TempDir dir;
    // Written for every case, also for those about another folder, so the names that are allowed
    // to repeat (kOptionRows in menus and hud, toHandle in the two platform bodies) are present in
    // each run.
    for (const auto& [path, text] : kDistinctFiles) writeFile(dir / path, text);
    // Second, so that a case giving a path already in the list would replace that file's text.
    for (const auto& [path, text] : c.add) writeFile(dir / path, text);
    // Lies at the root of the checked project, beside src and not inside it. The shell creates it
    // before the script starts, so the script runs with it already there.
    const std::filesystem::path out = dir / "out.txt";
    // The joined string is a temporary, but it lives until the end of the full expression, so the
    // pointer from c_str stays valid for the whole call.
    const int status =
        std::system((kLocalNamesScript + " '" + dir.path().string() + "' >'" + out.string() + "' 2>&1").c_str());
    // Read before the checks so that each of them can print the script's full output when it
    // fails.
    const std::string output = readFile(out);
    // The status has to be unpacked first, as std::system returns it in wait form. A shell ended
    // by a signal becomes -1 and fails passing and failing cases alike.
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.expected.empty() ? 0 : 1) << output;
    // Does not stop at the first fragment that is missing, so one run shows all of them.
    for (const std::string& text : c.expected) EXPECT_NE(output.find(text), std::string::npos) << output;
}

// Several cases turn on how a declaration is split into names. In every_name_of_a_declaration,
// kRankC, kRankE and kRankB each come after a comma in voice_page.cpp and are also declared in
// ranking_page.cpp, where kRankB is followed by pick<int, 2>(3), whose comma separates no names.
// The other three names of voice_page.cpp occur in one file only, hence "3 file-local names". The
// alias fs may repeat while it means the same namespace, as in the distinct files; one file giving
// it another meaning gets all three files listed.
INSTANTIATE_TEST_SUITE_P(
    Trees, CheckLocalNames,
    testing::Values(
        LocalNamesCase{"distinct_names", {}, {}},
        LocalNamesCase{"same_constant_in_two_files",
                       {{"src/game/menus/name_entry_page.cpp", "namespace {\nconstexpr int kOptionRows = 4;\n}\n"}},
                       {"src/game/menus: 'kOptionRows' in name_entry_page.cpp, option_page.cpp", "1 file-local names"}},
        LocalNamesCase{
            "helpers_that_would_be_overloads",
            {{"tests/alchemy/anim_clip_test.cpp", "namespace {\nint parse(const char* b) { return 0; }\n}\n"},
             {"tests/alchemy/igb_file_test.cpp", "namespace {\nint parse(int b, int c) { return 1; }\n}\n"}},
            {"tests/alchemy: 'parse' in anim_clip_test.cpp, igb_file_test.cpp"}},
        LocalNamesCase{
            "static_function_and_namespace_constant",
            {{"src/game/menus/sound_page.cpp",
              "namespace zimbrel::game {\nstatic int optionCursor() { return 0; }\nconst int kTitleText = 7;\n}\n"}},
            {"'optionCursor' in option_page.cpp, sound_page.cpp", "'kTitleText' in ranking_page.cpp, sound_page.cpp"}},
        LocalNamesCase{
            "type_and_value_of_an_enum",
            {{"src/game/menus/voice_page.cpp",
              "namespace {\nstruct OptionRect {};\nenum VoiceMessage : int {\n  kVoiceHelp,\n  kOptionHelp = "
              "3,\n};\n}\n"}},
            {"'OptionRect' in option_page.cpp, voice_page.cpp", "'kOptionHelp' in option_page.cpp, voice_page.cpp"}},
        LocalNamesCase{"a_local_name_another_file_gives_its_folder",
                       {{"tests/fixtures/archive_writer.cpp",
                         "namespace zimbrel::fixtures {\nvoid putU32(std::string& b, int at, unsigned v) {}\n}\n"},
                        {"tests/fixtures/sound_writer.cpp",
                         "namespace zimbrel::fixtures {\nnamespace {\nvoid putU32(std::string& o, int at, unsigned v) "
                         "{}\n}\n}\n"}},
                       {"tests/fixtures: 'putU32' in archive_writer.cpp, sound_writer.cpp"}},
        LocalNamesCase{"a_local_name_a_header_of_the_folder_declares",
                       {{"src/game/menus/brightness_page.cpp", "namespace {\nint sharedRow() { return 2; }\n}\n"}},
                       {"'sharedRow' in brightness_page.cpp, shared.h"}},
        LocalNamesCase{"a_windows_only_file_and_a_header_of_its_folder",
                       {{"src/platform/os.h", "namespace zimbrel::os {\nint padCount();\n}\n"},
                        {"src/platform/gamepad_xinput.cpp", "namespace {\nint padCount() { return 4; }\n}\n"}},
                       {"src/platform: 'padCount' in gamepad_xinput.cpp, os.h", "1 file-local names"}},
        LocalNamesCase{
            "every_name_of_a_declaration",
            {{"src/game/menus/voice_page.cpp",
              "namespace {\nconstexpr int kVoiceRows = 1, kRankC = 2;\nint kVoiceTable[2]{1, 2}, kRankE = 3;\n"
              "std::pair<int, int> kVoicePair{1, 2}, kRankB;\n}\n"}},
            {"'kRankB' in ranking_page.cpp, voice_page.cpp", "'kRankC' in ranking_page.cpp, voice_page.cpp",
             "'kRankE' in ranking_page.cpp, voice_page.cpp", "3 file-local names"}},
        LocalNamesCase{"a_headers_macro_and_constant_defined_again",
                       {{"src/game/menus/help_page.cpp",
                         "#define SHARED_ROWS 5\nnamespace {\nconstexpr int kHelpRows = 1, kSharedGap = 2;\n}\n"}},
                       {"'SHARED_ROWS' in help_page.cpp, shared.h", "'kSharedGap' in help_page.cpp, shared.h",
                        "2 file-local names"}},
        LocalNamesCase{"macro_left_defined",
                       {{"src/game/menus/event_page.cpp", "#define OPTION_ROWS 5\n"},
                        {"src/game/menus/item_page.cpp", "#define ITEM_ROWS 5\nint a = ITEM_ROWS;\n#undef ITEM_ROWS\n"},
                        {"src/game/menus/key_page.cpp", "#define ITEM_ROWS 6\n"}},
                       {"'OPTION_ROWS' in event_page.cpp, option_page.cpp", "1 file-local names"}},
        LocalNamesCase{"same_alias_for_another_namespace",
                       {{"src/game/menus/file_page.cpp", "namespace {\nnamespace fs = boost::filesystem;\n}\n"}},
                       {"'fs' in file_page.cpp, option_page.cpp, ranking_page.cpp"}},
        LocalNamesCase{"in_bench_and_fuzz_too",
                       {{"bench/ai_bench.cpp", "namespace {\nstruct Crowd {};\n}\n"},
                        {"bench/chr_bench.cpp", "namespace {\nstruct Crowd {};\n}\n"}},
                       {"bench: 'Crowd' in ai_bench.cpp, chr_bench.cpp"}}),
    [](const testing::TestParamInfo<LocalNamesCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zimbrel
