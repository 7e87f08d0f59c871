// Valid files with random bytes changed: every reader gives a record or exactly
// one message, and never reads outside its input (the fuzz targets do the same
// at length under the sanitizers).
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "data/cls_file.h"
#include "data/evt_timing.h"
#include "data/exi_file.h"
#include "data/fdt_file.h"
#include "data/rdt_file.h"
#include "data/string_table.h"
#include "fixtures/boot_exe_writer.h"
#include "fixtures/evt_writer.h"
#include "fixtures/exi_writer.h"
#include "fixtures/map_writers.h"

namespace zimbrel::data {
namespace {

using test::Bytes;

// Runs `read` on `rounds` copies of `valid`, each with a few bytes overwritten;
// `read` returns whether it gave a result and sets the message otherwise.
void corrupt(const Bytes& valid, int rounds, const std::function<bool(DataSpan, std::string&)>& read) {
    std::mt19937 random(99);
    for (int round = 0; round < rounds; ++round) {
        Bytes bytes = valid;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int c = 0; c < changes; ++c) {
            const std::size_t at = random() % bytes.size();
            // Mostly small values and all-ones: those reach counts, offsets and limits.
            const std::uint32_t pick = random() % 4;
            bytes[at] = pick == 0 ? 0xFF : pick == 1 ? 0 : static_cast<std::uint8_t>(random());
        }
        if (random() % 8 == 0) bytes.resize(random() % bytes.size());
        // A copy of exactly the bytes, so that a read past them is a read past the allocation.
        std::vector<std::uint8_t> exact(bytes.begin(), bytes.end());
        exact.shrink_to_fit();
        std::string message;
        const bool ok = read(DataSpan(exact.data(), exact.size()), message);
        ASSERT_NE(ok, !message.empty()) << "round " << round;
    }
}

TEST(CorruptInput, FloorTables) {
    corrupt(test::writeFdt(), 3000, [](DataSpan s, std::string& m) { return readFdt(s, &m).has_value(); });
}

TEST(CorruptInput, RoomFiles) {
    test::RdtDesc desc;
    desc.emitters = {{}};
    desc.doors = {{0, 0, 3, 0}, {1, 7, 7, 0}};
    corrupt(test::writeRdt(desc), 3000, [](DataSpan s, std::string& m) { return readRdt(s, &m).has_value(); });
}

TEST(CorruptInput, CollisionFiles) {
    test::ClsDesc desc;
    desc.faces.push_back(desc.faces[0]);
    desc.faces[0].neighbour = {1, -1, -1};
    desc.cells = {{0, 1}, {1}};
    corrupt(test::writeCls(desc), 3000, [](DataSpan s, std::string& m) { return readCls(s, &m).has_value(); });
}

TEST(CorruptInput, EffectFiles) {
    corrupt(test::writeExi(test::exiSampleDesc()), 3000,
            [](DataSpan s, std::string& m) { return readExi(s, &m).has_value(); });
}

TEST(CorruptInput, EventScripts) {
    test::EvtDesc desc;
    desc.ops = {test::evtFrame(0), test::evtBlock({test::evtVoice(1), test::evtShowText(0, 0), test::evtTextWindow(0, 2)}),
                test::evtFrame(9), test::evtBlock({test::evtShowText(1, 0), test::evtSetFlag(3), test::evtEndEvent()}),
                test::evtEnd()};
    const Bytes english = test::writeEvt(desc);
    corrupt(english, 1000, [&](DataSpan s, std::string& m) {
        std::vector<EvtCueBlock> blocks;
        std::string reason;
        const bool parsed = parseEvt(s, blocks, reason);
        EXPECT_EQ(parsed, reason.empty());
        return evtAlignJapaneseTiming(english, s, &m).has_value();
    });
}

TEST(CorruptInput, BootExecutables) {
    test::BootExeDesc desc;
    desc.english = {{0, "A"}, {880, "B"}};
    desc.japanese = {{1, "C"}};
    corrupt(test::writeBootExe(desc), 300, [](DataSpan s, std::string& m) {
        StringTable table;
        if (table.readExecutable(s)) return true;
        m = "no table";
        return false;
    });
}

}  // namespace
}  // namespace zimbrel::data
