// The save file's request cycle next to plain file calls on the same 128876
// bytes in the same folder and the same run:
//   SaveSlotTickHeld      the tick that saves, held until the write is done (as in
//                         shot runs, and as every save was before the writer thread):
//                         build a slot, checksum, write through .partial, flush,
//                         re-read and verify
//   SaveSlotTicksOffThread  what a save costs the game thread otherwise: the tick
//                         that builds the slot and starts the writer, and the tick
//                         that collects its outcome; the wait between is not timed
//   PlainWriteRead  fopen/fwrite/fclose, then fopen/fread/fclose of the same bytes
//   ReadVerify   read the file and verify its checksum
//   PlainRead    fopen/fread/fclose of the same bytes
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "fixtures/save_file_writer.h"
#include "game/app/session_control.h"
#include "game/progress/progress_save.h"
#include "game/shell/game_config.h"
#include "game/shell/player_name.h"
#include "game/shell/save_data_manager.h"
#include "game/shell/save_record.h"
#include "test_support.h"

namespace {

using namespace zimbrel;

void fixedTime(uint8_t out[6]) {
    const uint8_t stamp[6] = {9, 7, 14, 5, 3, 26};
    std::memcpy(out, stamp, 6);
}

game::SaveDataManager& startManager(const test::TempDir& dir) {
    game::gameSessionReset();
    game::saveInstallShellHooks();
    game::progressInstallSaveHooks();
    game::SaveHooks::instance().timeStamp = &fixedTime;
    game::GameConfig::instance().apply();
    std::strcpy(game::ui::playerNameBuffer().text, "BENCH");
    game::SaveDataManager& manager = game::SaveDataManager::instance();
    manager.setDirectory(dir.path());
    manager.init();
    return manager;
}

void plainWrite(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
}

void plainRead(const std::filesystem::path& path, std::vector<uint8_t>& bytes) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    benchmark::DoNotOptimize(std::fread(bytes.data(), 1, bytes.size(), in));
    std::fclose(in);
}

void SaveSlotTickHeld(benchmark::State& state) {
    test::TempDir dir;
    game::SaveDataManager& manager = startManager(dir);
    manager.finishWritesInPoll = true;
    for (auto _ : state) {
        manager.requestSaveSlot(1);
        manager.poll();
        if (manager.pending != 0 || manager.result != 0) state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * test::kSaveFileBytes);
    game::gameSessionReset();
}

void SaveSlotTicksOffThread(benchmark::State& state) {
    test::TempDir dir;
    game::SaveDataManager& manager = startManager(dir);
    for (auto _ : state) {
        manager.requestSaveSlot(1);
        manager.poll();
        state.PauseTiming();
        manager.waitForWrite();
        state.ResumeTiming();
        manager.poll();
        if (manager.pending != 0 || manager.result != 0) state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * test::kSaveFileBytes);
    game::gameSessionReset();
}

void PlainWriteRead(benchmark::State& state) {
    test::TempDir dir;
    std::vector<uint8_t> bytes = test::saveFileBytes({});
    std::vector<uint8_t> back(bytes.size());
    const std::filesystem::path path = dir / "plain";
    for (auto _ : state) {
        plainWrite(path, bytes);
        plainRead(path, back);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * test::kSaveFileBytes);
}

void ReadVerify(benchmark::State& state) {
    test::TempDir dir;
    game::SaveDataManager& manager = startManager(dir);
    manager.finishWritesInPoll = true;
    manager.requestSaveSlot(0);
    manager.poll();
    for (auto _ : state) {
        manager.requestRead();
        manager.poll();
        if (manager.result != 0) state.SkipWithError("read failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * test::kSaveFileBytes);
    game::gameSessionReset();
}

void PlainRead(benchmark::State& state) {
    test::TempDir dir;
    std::vector<uint8_t> bytes = test::saveFileBytes({});
    const std::filesystem::path path = dir / "plain";
    plainWrite(path, bytes);
    for (auto _ : state) plainRead(path, bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * test::kSaveFileBytes);
}

BENCHMARK(SaveSlotTickHeld);
BENCHMARK(SaveSlotTicksOffThread);
BENCHMARK(PlainWriteRead);
BENCHMARK(ReadVerify);
BENCHMARK(PlainRead);

}  // namespace
