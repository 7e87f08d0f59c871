// Throughput of the ACT, PRM, TLK and Shift-JIS readers from memory. Each runs
// at two input sizes eight times apart: equal bytes per second at both sizes
// shows the reader is linear in its input.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "data/act.h"
#include "data/prm.h"
#include "data/sjis.h"
#include "data/tlk.h"
#include "fixtures/act_writer.h"
#include "fixtures/prm_writer.h"
#include "fixtures/tlk_writer.h"

namespace {

using namespace zimbrel;

std::vector<std::uint8_t> actFile(int actions) {
    test::ActFileDesc desc;
    desc.actions.clear();
    for (int a = 0; a < actions; ++a) {
        test::ActActionDesc action;
        action.name = "ACT" + std::to_string(a % 10000);
        test::ActCmndDesc hit;
        hit.name = "Hit_c";
        hit.operands = test::ActOperandBytes().i(1).f(2).i(3).i(4).i(5).i(6).f(7).S("Bip01 R Hand").f(1).f(2).f(3);
        test::ActCmndDesc frame;
        frame.name = "Frame";
        frame.operands = test::ActOperandBytes().i(a);
        frame.children = {hit, hit};
        test::ActCmndDesc move;
        move.name = "Move";
        move.operands = test::ActOperandBytes().f(1).f(2);
        action.commands = {frame, move, move};
        desc.actions.push_back(action);
    }
    return test::writeAct(desc);
}

std::vector<std::uint8_t> prmCharFile(int records) {
    test::PrmCharFileDesc desc;
    desc.records.clear();
    for (int i = 0; i < records; ++i) {
        test::PrmCharRecordDesc r;
        r.id = (i % 2 ? "E" : "C") + std::to_string(10 + i % 90) + "A";
        r.name = "\x82\xA0\x82\xA2\x82\xA4 name";
        r.description = "A description of a few dozen characters \x83\x94\x83\x41.";
        desc.records.push_back(r);
    }
    return test::writePrmChar(desc);
}

std::vector<std::uint8_t> prmItemFile(int records) {
    test::PrmItemFileDesc desc;
    desc.records.assign(static_cast<std::size_t>(records), test::PrmItemRecordDesc{});
    return test::writePrmItem(desc);
}

void report(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

// The ACT reader also at a third size (an 8 MB file): its tree of about 80 MB is
// more than the C library keeps between iterations, so that size also pays for
// fresh pages, as every first read of a file does.
void BM_ReadAct(benchmark::State& state) {
    const auto bytes = actFile(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(data::readAct(bytes));
    report(state, bytes.size());
}
BENCHMARK(BM_ReadAct)->Arg(500)->Arg(4000)->Arg(32000);

void BM_ReadPrmChar(benchmark::State& state) {
    const auto bytes = prmCharFile(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(data::readPrmChar(bytes));
    report(state, bytes.size());
}
BENCHMARK(BM_ReadPrmChar)->Arg(500)->Arg(4000);

void BM_ReadPrmItem(benchmark::State& state) {
    const auto bytes = prmItemFile(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(data::readPrmItem(bytes, 0));
    report(state, bytes.size());
}
BENCHMARK(BM_ReadPrmItem)->Arg(500)->Arg(4000);

// A stream decodes at most 33 commands, so its cost is bounded whatever the file's length.
void BM_DecodeTlk(benchmark::State& state) {
    test::TlkStreamDesc desc;
    desc.commands.assign(static_cast<std::size_t>(state.range(0)), test::TlkCommandDesc{101, {1, 2, 3, 4, 5}});
    const auto bytes = test::writeTlk(desc);
    for (auto _ : state) benchmark::DoNotOptimize(data::decodeTlkCommands(data::DataSpan(bytes)));
    report(state, bytes.size() < 33 * 24 ? bytes.size() : 33 * 24);
}
BENCHMARK(BM_DecodeTlk)->Arg(33)->Arg(5000);

void BM_SjisToUtf8(benchmark::State& state) {
    std::string text;
    while (text.size() < static_cast<std::size_t>(state.range(0)))
        text += "\x82\xA0\x83\x94 ABC \xB1\x81\x42\x88\x9F\x82\x60";
    for (auto _ : state) benchmark::DoNotOptimize(data::sjisToUtf8(text));
    report(state, text.size());
}
BENCHMARK(BM_SjisToUtf8)->Arg(1 << 16)->Arg(1 << 19);

}  // namespace
