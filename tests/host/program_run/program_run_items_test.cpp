// The synthetic install's floor whose table places random items, in runs of the
// program: the same seed places the same items, and walking onto one puts it
// into the bag.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "data/prm.h"
#include "fixtures/item_tables.h"
#include "program_run_support.h"

namespace zimbrel::program_run {
namespace {

struct PlacedItem {
    std::string tag;
    float x = 0.0f;
    float z = 0.0f;
};

// The random items of the trace's placement lines, in placement order.
std::vector<PlacedItem> placedItems(const std::string& output) {
    static const std::regex line(R"(trace place kind=4 tag=(\S{4}) pos=\((-?\d+) -?\d+ (-?\d+)\) room=-1)");
    std::vector<PlacedItem> items;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator(); ++it)
        items.push_back({(*it)[1], std::stof((*it)[2]), std::stof((*it)[3])});
    return items;
}

std::vector<std::string> firstLines(const std::string& text, int n) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; lines.size() < static_cast<size_t>(n) && std::getline(in, l);) lines.push_back(l);
    return lines;
}

// Floor 102 of the synthetic install places twelve random items. A second run
// with the same seed places the same ones (and its world hashes the same until
// the player is moved); there the player, put down beside the first item,
// walks onto it, and the restore-state summary shows it in the bag.
TEST(ProgramRunItems, AFloorsItemsComeBySeedAndWalkingOntoOnePutsItInTheBag) {
    GameFolder game(Install::Synthetic);
    test::writeFile(game / "state.txt", "# nothing to restore: the summary alone\n");
    const std::vector<std::string> common = {"--floor", "102",      "--seed", "9", "--trace-pos",
                                             "1000",    "--aspect", "16",     "16"};
    std::vector<std::string> still = common;
    still.insert(still.end(), {"--logic-hash", "still.txt", "--shot", "still.png", "40"});
    RunResult first = game.run(still, {}, {}, 120);
    ASSERT_EQ(first.exitCode, 0) << first.output;
    const std::vector<PlacedItem> items = placedItems(first.output);
    ASSERT_EQ(items.size(), 12u) << first.output;
    // The item entities are the floor's characters beside the enemy.
    EXPECT_NE(first.output.find("game: floor 102 characters:13 "), std::string::npos) << first.output;

    const PlacedItem& target = items.front();
    const std::string beside = std::to_string(static_cast<int>(target.x) - 90);
    const std::string x = std::to_string(static_cast<int>(target.x));
    const std::string z = std::to_string(static_cast<int>(target.z));
    std::vector<std::string> walking = common;
    walking.insert(walking.end(), {"--logic-hash", "walk.txt", "--shot", "walk.png", "40", "--warp-to", beside, "0", z,
                                   "3", "--walk-to", x, z, "4", "30", "--restore-state", "state.txt"});
    RunResult second = game.run(walking, {}, {}, 120);
    ASSERT_EQ(second.exitCode, 0) << second.output;
    const std::vector<PlacedItem> again = placedItems(second.output);
    ASSERT_EQ(again.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(again[i].tag, items[i].tag) << i;
        EXPECT_EQ(again[i].x, items[i].x) << i;
        EXPECT_EQ(again[i].z, items[i].z) << i;
    }
    EXPECT_EQ(firstLines(test::readFile(game / "walk.txt"), 2), firstLines(test::readFile(game / "still.txt"), 2));

    const size_t summary = second.output.find("--restore-state: inventory ");
    ASSERT_NE(summary, std::string::npos) << second.output;
    const std::string bag = second.output.substr(summary, second.output.find('\n', summary) - summary);
    EXPECT_NE(bag.find(" " + target.tag + "x"), std::string::npos) << bag;
    EXPECT_EQ(first.output.find("--restore-state: inventory "), std::string::npos);
}

// The bytes of an installed file reach neither the terminal nor the log raw: an
// item id "ESC [2J" in PRMITEM clears no screen, one of "X CR LF [" starts no line.
TEST(ProgramRunItems, AnItemTablesBytesReachTheLogEscaped) {
    GameFolder game(Install::Synthetic);
    const std::pair<unsigned, std::string> ids[] = {{0, "\x1b[2J"}, {1, "X\r\n["}};
    for (const auto& [category, id] : ids) {
        test::PrmItemRecordDesc row;
        row.id = id;
        test::writeAssetFile(game / "assets", data::prmItemPath(false, category),
                             test::writePrmItem(test::itemTableDesc(category, {row})));
    }
    RunResult run = game.run({"--floor", "101", "--shot", "f.png", "5", "--aspect", "16", "16"}, {}, {}, 60);
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.output;
    EXPECT_GE(countOf(run.output, "bad item id '\\x1b[2J'"), 1) << run.output;
    EXPECT_GE(countOf(run.output, "bad item id 'X\\x0d\\x0a['"), 1) << run.output;
    // Line ends are the only control bytes: LF on the terminal, CR LF in the log.
    const auto withoutLineEnds = [](const std::string& text, const std::string& end) {
        std::string out;
        std::size_t start = 0;
        for (std::size_t at; (at = text.find(end, start)) != std::string::npos; start = at + end.size())
            out.append(text, start, at - start);
        return out.append(text, start);
    };
    const std::string output = withoutLineEnds(run.output, "\n");
    const std::string log = withoutLineEnds(test::readFile(game / "zimbrel.log"), "\r\n");
    for (const std::string& text : {output, log}) {
        const auto control = std::find_if(text.begin(), text.end(),
                                          [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
        EXPECT_EQ(control, text.end()) << text;
    }
}

}  // namespace
}  // namespace zimbrel::program_run
