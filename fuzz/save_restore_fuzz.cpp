// A save file from arbitrary bytes, as found and again with its checksum made to
// match: read, summarised, each slot restored into the game, then a slot saved
// over it; never a fault, and every request finished by its poll.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "fixtures/save_file_writer.h"
#include "fuzz_check.h"
#include "fuzz_world.h"
#include "game/app/session_control.h"
#include "game/progress/progress_save.h"
#include "game/shell/save_data_manager.h"
#include "game/shell/save_record.h"

namespace {

using namespace zimbrel;
using game::SaveDataManager;

SaveDataManager& manager() { return SaveDataManager::instance(); }

void run() {
    manager().poll();
    if (manager().pending != 0) {
        manager().waitForWrite();
        manager().poll();
    }
    FUZZ_CHECK(manager().pending == 0);
}

void restore(const std::vector<uint8_t>& bytes) {
    const std::filesystem::path dir = fuzz::scratchDir("save") / "save";
    std::filesystem::remove_all(dir);  // no kept copies pile up from run to run
    std::filesystem::create_directories(dir);
    {
        std::ofstream out(dir / "BASLUS-48305_DATA", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        FUZZ_CHECK(out.good());
    }
    game::gameSessionReset();  // the last input's records go here, not at its end
    game::saveInstallShellHooks();
    game::progressInstallSaveHooks();
    manager().setDirectory(dir);
    manager().init();
    manager().requestRead();
    run();
    manager().requestSummaries();
    run();
    for (int32_t slot = 0; slot < 3; ++slot) {
        manager().requestLoadSlot(slot);
        run();
    }
    manager().requestSaveSlot(1);
    run();
    manager().requestSaveSlot(1);  // over a damaged file the second asking saves
    run();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    restore(bytes);
    if (bytes.size() == test::kSaveFileBytes) {
        test::saveFileSeal(bytes, {1, 2, 3, 4, 5, 6});
        restore(bytes);
    }
    return 0;
}
