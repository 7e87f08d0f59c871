// Reading speed of the EVT, EXI, CLS, FDT, RDT and string-table readers from
// memory, in bytes per second. The scaled cases report their complexity: every
// reader should come out linear (O(N)) in the size of its input.
#include <benchmark/benchmark.h>

#include "data/cls_file.h"
#include "data/evt_script.h"
#include "data/evt_timing.h"
#include "data/exi_file.h"
#include "data/fdt_file.h"
#include "data/rdt_file.h"
#include "data/string_table.h"
#include "fixtures/boot_exe_writer.h"
#include "fixtures/evt_writer.h"
#include "fixtures/exi_writer.h"
#include "fixtures/map_writers.h"

namespace {

using namespace zimbrel;
using test::Bytes;

// A grid of n x n cells of two floor triangles each, every cell listing its faces.
Bytes clsOfCells(int n) {
    // The description may come with sample contents, so the lists are emptied first and the index
    // arithmetic below can start from zero.
    test::ClsDesc desc;
    desc.vertices.clear();
    desc.faces.clear();
    desc.cells.clear();
    // There is one more vertex than cells along each side, stored row by row with x running
    // fastest, 200 units apart. For n = 8 that makes 9 x 9 = 81 vertices.
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) desc.vertices.push_back({200.0f * x, 0, 200.0f * z});
    desc.vectors = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
    // Must match the order in which the vertices were pushed: with n = 8, vertex(3, 2) is 2 * 9 +
    // 3 = 21.
    auto vertex = [n](int x, int z) { return static_cast<std::uint32_t>(z * (n + 1) + x); };
    for (int z = 0; z < n; ++z) {
        for (int x = 0; x < n; ++x) {
            // Taken before the cell's two faces are pushed, so it is the index of the first of
            // them. For n = 8, cell x = 3, z = 2 starts at face 2 * (2 * 8 + 3) = 38.
            const auto first = static_cast<std::uint32_t>(desc.faces.size());
            test::ClsFaceDesc a;
            a.corners = {vertex(x, z), vertex(x + 1, z), vertex(x, z + 1)};
            // The two triangles of a cell name each other as neighbours; -1 fills the other slots,
            // so no face is linked across a cell border.
            a.neighbour = {-1, static_cast<std::int32_t>(first + 1), -1};
            // Starts as a copy so that the fields not set here stay the same in both triangles.
            test::ClsFaceDesc b = a;
            b.corners = {vertex(x + 1, z), vertex(x + 1, z + 1), vertex(x, z + 1)};
            b.neighbour = {static_cast<std::int32_t>(first), -1, -1};
            desc.faces.push_back(a);
            desc.faces.push_back(b);
            desc.cells.push_back({first, first + 1});
        }
    }
    desc.nx = n;
    desc.nz = n;
    return test::writeCls(desc);
}

// Adds n entries to each of six lists on top of what the sample already holds. The file size
// therefore grows in a straight line with n, plus a fixed part.
Bytes exiOfObjects(int n) {
    test::ExiDesc desc = test::exiSampleDesc();
    for (int i = 0; i < n; ++i) {
        desc.vertices.push_back({1, 2, 3, 4});
        desc.keys.push_back({0.5f, i});
        desc.objects.push_back(desc.objects[0]);
        desc.emitters.push_back(desc.emitters[0]);
        desc.sequences.push_back({0x8000, 0, 10});
        desc.effects.push_back({60, 2, 0, 1, 0});
    }
    return test::writeExi(desc);
}

// n cue blocks of a voice, some text pages and a timer each, then the end block.
test::EvtDesc evtOfBlocks(int n, int pagesPerBlock) {
    test::EvtDesc desc;
    desc.texts.clear();
    for (int i = 0; i < 100; ++i) desc.texts.push_back("Text number " + std::to_string(i));
    desc.ops.clear();
    for (int b = 0; b < n; ++b) {
        desc.ops.push_back(test::evtFrame(10 * b));
        std::vector<test::EvtCueDesc> cues{test::evtVoice(b)};
        // The remainder keeps the text number within the 100 texts above: block 99 shows text 99
        // on its first page and text 0 on its second.
        for (int p = 0; p < pagesPerBlock; ++p) cues.push_back(test::evtShowText((b + p) % 100, 0));
        cues.push_back({45, {b}});
        desc.ops.push_back(test::evtBlock(cues));
    }
    // The ending block has no frame op of its own and follows the last cue block directly. The
    // list thus holds 2n + 2 ops, 34 of them for n = 16.
    desc.ops.push_back(test::evtBlock({test::evtEndEvent()}));
    desc.ops.push_back(test::evtEnd());
    return desc;
}

// Shared timing loop. The callable returns its result by value and the result dies at the end of
// each pass, so the time covers building it and freeing it. N for the complexity fit is the byte
// count and not the benchmark argument, which lets inputs that grow with the square of their
// argument be judged by the same rule.
template <class Read>
void readLoop(benchmark::State& state, const Bytes& bytes, Read&& read) {
    for (auto _ : state) {
        auto result = read(data::DataSpan(bytes));
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
    state.SetComplexityN(static_cast<std::int64_t>(bytes.size()));
}

void BM_ReadFdt(benchmark::State& state) {
    test::FdtDesc desc;
    desc.roomIds.clear();
    for (int i = 0; i < 16; ++i) desc.roomIds.push_back(static_cast<std::uint8_t>(i));
    desc.entities.assign(255, {test::fourCC("E09B"), 3});
    const Bytes bytes = test::writeFdt(desc);
    readLoop(state, bytes, [](data::DataSpan s) { return data::readFdt(s); });
}
BENCHMARK(BM_ReadFdt);

void BM_ReadRdt(benchmark::State& state) {
    test::RdtDesc desc;
    desc.width = 6;
    desc.height = 5;
    desc.doors.assign(255, {0, 0, 3, 0});
    desc.spawns.assign(255, desc.spawns[0]);
    desc.emitters.assign(255, {});
    desc.lights.assign(255, desc.lights[0]);
    const Bytes bytes = test::writeRdt(desc);
    readLoop(state, bytes, [](data::DataSpan s) { return data::readRdt(s); });
}
BENCHMARK(BM_ReadRdt);

void BM_ReadCls(benchmark::State& state) {
    const Bytes bytes = clsOfCells(static_cast<int>(state.range(0)));
    readLoop(state, bytes, [](data::DataSpan s) { return data::readCls(s); });
}
// Runs n = 8, 16, 32, 64 and 128. Faces grow with the square of n, from 128 to 32768, yet a linear
// reader still fits O(N) because N is the file size.
BENCHMARK(BM_ReadCls)->RangeMultiplier(2)->Range(8, 128)->Complexity();

void BM_ReadExi(benchmark::State& state) {
    const Bytes bytes = exiOfObjects(static_cast<int>(state.range(0)));
    readLoop(state, bytes, [](data::DataSpan s) { return data::readExi(s); });
}
BENCHMARK(BM_ReadExi)->RangeMultiplier(4)->Range(64, 16384)->Complexity();

void BM_ParseEvt(benchmark::State& state) {
    const Bytes bytes = test::writeEvt(evtOfBlocks(static_cast<int>(state.range(0)), 2));
    // The block list and the reason are created anew for each parse, so a pass never adds to the
    // blocks of the one before. Only the return value leaves the lambda; the blocks are freed
    // inside the measured time.
    readLoop(state, bytes, [](data::DataSpan s) {
        std::vector<data::EvtCueBlock> blocks;
        std::string reason;
        return data::parseEvt(s, blocks, reason);
    });
}
BENCHMARK(BM_ParseEvt)->RangeMultiplier(4)->Range(16, 4096)->Complexity();

// English with two pages per block, Japanese with five: every group pairs 2n of 5n pages.
void BM_EvtAlignJapaneseTiming(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // For n = 16 the English file has 32 pages and the Japanese one 80, spread over the same 16
    // cue blocks at the same frames.
    test::EvtDesc englishDesc = evtOfBlocks(n, 2);
    test::EvtDesc japaneseDesc = evtOfBlocks(n, 5);
    // One voice segment for all pages: a single large group.
    for (auto* desc : {&englishDesc, &japaneseDesc})
        for (auto& op : desc->ops)
            for (auto& c : op.cues)
                if (c.opcode == 132) c = {999, {}};
    const Bytes english = test::writeEvt(englishDesc);
    const Bytes japanese = test::writeEvt(japaneseDesc);
    for (auto _ : state) {
        std::string reason;
        auto result = data::evtAlignJapaneseTiming(english, japanese, &reason);
        if (!result) state.SkipWithError(reason.c_str());
        benchmark::DoNotOptimize(result);
    }
    // Each pass takes in both files, so the byte rate and the complexity size use the sum of the
    // two.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(english.size() + japanese.size()));
    state.SetComplexityN(static_cast<std::int64_t>(english.size() + japanese.size()));
}
BENCHMARK(BM_EvtAlignJapaneseTiming)->RangeMultiplier(4)->Range(16, 4096)->Complexity();

void BM_StringTable(benchmark::State& state) {
    test::BootExeDesc desc;
    // Every id from 0 to 880 gets a text in both languages, and the Japanese ones start with bytes
    // outside ASCII, so the reader meets plain and multibyte text alike.
    for (int id = 0; id < 881; ++id) {
        desc.english[id] = "English text number " + std::to_string(id);
        desc.japanese[id] = "\x82\xa0\x82\xa2 " + std::to_string(id);
    }
    const Bytes bytes = test::writeBootExe(desc);
    // One table serves all passes, unlike the results in readLoop: from the second pass on, the
    // executable is read into a table that has been filled before.
    data::StringTable table;
    for (auto _ : state) benchmark::DoNotOptimize(table.readExecutable(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_StringTable);

}  // namespace
