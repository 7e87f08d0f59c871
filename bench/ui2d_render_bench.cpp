// The 2D layer's frame through the GL batch (Renderer2D::drawFrame) at 256 x 224,
// on two screens of a floor with a full bag (20 items) and storage (50):
//   Hud       the status display and the quick-item panel
//   ItemMenu  the same with the item menu open and settled on the bag page
// each drawn with the draws batched by state (ByState) and, as the baseline in the
// same run, with a flush after every draw (PerCommand, the path before batching).
// Reported per frame: flushes (batches drawn), commands (of the frame's draw list),
// the wall time up to glFinish (the iteration time), cpu_submit_ms and gpu_wait_ms.
// On a software renderer (Mesa's llvmpipe under xvfb-run, what CI draws with) the
// GPU work is CPU time too, so the iteration time is the figure that counts there.
// Target: a flush only where the draw state changes (so flushes = commands), and on
// the software renderer a frame in at most half the time of the flush-per-draw path.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench_support.h"
#include "fixtures/font_page_writer.h"
#include "fixtures/item_tables.h"
#include "fixtures/png_writer.h"
#include "game/app/session_control.h"
#include "game/floor/floor_info.h"
#include "game/hud/game_ui.h"
#include "game/hud/item_menu_pointer.h"
#include "game/hud/items_scene.h"
#include "game/items/inventory.h"
#include "game/items/item_bag.h"
#include "game/items/item_codes.h"
#include "game/items/items.h"
#include "game/objects/game_adapter.h"
#include "game/shell/game_config.h"
#include "game/shell/game_flags.h"
#include "game/shell/scene.h"
#include "game/shell/scene_manager.h"
#include "game/ui2d/renderer_2d.h"
#include "game/ui2d/text_printer.h"
#include "game/ui2d/texture_bank.h"
#include "raylib.h"
#include "rlgl.h"
#include "test_support.h"

namespace {

using namespace zimbrel::game;

constexpr int kScreenWidth = 256;
constexpr int kScreenHeight = 224;

enum class Screen { Hud, ItemMenu };

// The textures a floor's interface draws with, as plain pictures: the font pages
// (slots 0..3 and 25, as the string table loads them) and the HUD art (35..43).
void loadInterfaceArt(const std::filesystem::path& assets) {
    TextureBank& bank = TextureBank::instance();
    bank.setAssetsFolder(assets);
    for (int slot = 1; slot <= 3; ++slot) zimbrel::test::writeFontPage(assets / bank.path(slot), {});
    for (int slot : {0, 25, 35, 36, 37, 38, 39, 40, 41, 42, 43}) {
        const std::filesystem::path path = assets / bank.path(slot);
        std::filesystem::create_directories(path.parent_path());
        zimbrel::test::writeSolidPng(path, 128, 128, 200, 200, 200);
    }
    bank.loadRange(0, 3);
    bank.load(25);
    bank.loadRange(35, 43);
}

// A floor's interface over a full bag and storage, settled, with one tick's text on screen.
class FloorInterface {
public:
    explicit FloorInterface(Screen screen) {
        gameSessionReset();
        loadInterfaceArt(assets_.path());
        TextPrinter::instance().init();
        ready_ = zimbrel::bench::benchWindow(64, 64) && Renderer2D::instance().init();
        if (!ready_) return;
        itemRulesInit();
        zimbrel::test::itemTablesInstallPlain(itemTables(), 30);
        setItemTablesLoaded(true);
        ButtonMap::instance().reset();
        SceneManager::instance().currentId = sceneIdPack("Game....");
        floorInfo().forcedOn = 1;
        itemsHudReset();
        for (int i = 0; i < Inventory::kCapacity; ++i) itemsGive(itemMakeCode(kCatGN, 0), true);
        ItemContext& ctx = itemsContext();
        for (int i = 0; i < ItemStorage::kSlots; ++i)
            itemsStorage().deposit(ctx, itemsGame().createItem(itemMakeCode(kCatTL, i % 28), false), true);
        if (screen == Screen::ItemMenu) {
            constexpr uint32_t kStorageOf50 = 736;  // the capacity flag of a storage of 50
            GameFlags::instance().set(kStorageOf50);
            ItemMenu& menu = itemsMenu();
            menu.cursor[0] = 12;  // on the second list page
            menu.openRequest = 1;
            itemMenuInput(0, 0);
        }
        for (int i = 0; i < 10; ++i) {  // the panel slides in, the menu fades in
            TextPrinter::instance().clear();
            gameUiTick();
        }
        ready_ = screen == Screen::Hud || itemsMenu().isSettled();
        target_ = LoadRenderTexture(kScreenWidth, kScreenHeight);
    }
    ~FloorInterface() {
        if (target_.id != 0) UnloadRenderTexture(target_);
        gameSessionReset();
        TextureBank::instance().unloadAll();
        TextureBank::instance().setAssetsFolder({});
        Renderer2D::instance().batching = Batching2D::ByState;
    }
    FloorInterface(const FloorInterface&) = delete;
    FloorInterface& operator=(const FloorInterface&) = delete;

    bool ready() const { return ready_; }
    void frame() {
        BeginTextureMode(target_);
        ClearBackground(Color{0, 0, 0, 255});
        Renderer2D::instance().drawFrame(kScreenWidth, kScreenHeight);
        EndTextureMode();
    }

private:
    zimbrel::test::TempDir assets_;
    RenderTexture2D target_{};
    bool ready_ = false;
};

void drawFrames(benchmark::State& state, Screen screen, Batching2D batching) {
    FloorInterface floor(screen);
    if (!floor.ready()) {
        state.SkipWithError("no GL window, or the interface did not settle");
        return;
    }
    Renderer2D& renderer = Renderer2D::instance();
    renderer.batching = batching;
    unsigned long long flushes = 0;
    zimbrel::bench::measureGlFrames(state, [&] {
        const unsigned long long before = rlGetRenderBatchFlushes();
        floor.frame();
        flushes += rlGetRenderBatchFlushes() - before;
    });
    state.counters["flushes"] = static_cast<double>(flushes) / static_cast<double>(state.iterations());
    state.counters["commands"] = static_cast<double>(renderer.lastList().commands.size());
}

BENCHMARK_CAPTURE(drawFrames, Hud_PerCommand, Screen::Hud, Batching2D::PerCommand)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(drawFrames, Hud_ByState, Screen::Hud, Batching2D::ByState)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(drawFrames, ItemMenu_PerCommand, Screen::ItemMenu, Batching2D::PerCommand)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(drawFrames, ItemMenu_ByState, Screen::ItemMenu, Batching2D::ByState)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
