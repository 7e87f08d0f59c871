// CPU cost of building one frame's 2D draw list for a busy menu: 400 sprites
// over eleven textures and the untextured bucket, a quarter of them layered,
// a few strips and 300 glyphs of printed text. The baseline in the same run is
// the bare copy of the live sprites that any frame makes (SpriteList::exportAll).
#include <benchmark/benchmark.h>

#include <vector>

#include "game/ui2d/draw_list_2d.h"
#include "game/ui2d/prim_list.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/text_printer.h"
#include "game/ui2d/ui2d_test_support.h"

namespace {

using namespace zimbrel::game;

class BusyMenu {
public:
    BusyMenu() {
        bank_.loadFontPages();
        std::vector<int> slots;
        for (int i = 0; i < 11; ++i) slots.push_back(TextureBank::instance().createDynamic(64, 64));
        slots.push_back(297);
        SpriteList& list = SpriteList::instance();
        for (int i = 0; i < 400; ++i) {
            const int layer = i % 4 == 0 ? 1 + i % 3 : 0;
            const float x = static_cast<float>(i % 24 * 20);
            const float y = static_cast<float>(i / 24 * 24);
            const int slot = slots[static_cast<size_t>(i) % slots.size()];
            SpriteNode* s = list.alloc(x, y, static_cast<float>(i % 32), 18, 20, 0, 0, 16, 16, slot, layer);
            s->colour = 0x80808080;
            s->anchor = i % 3;
        }
        for (int i = 0; i < 8; ++i) {
            PrimObject* p = PrimList::instance().create(i % 2 ? slots[0] : -1, i % 2);
            p->setMesh(strip_, uv_, 0x80FFFFFF, 8, nullptr);
            p->primFlags = primFlagSingleColour;
        }
        TextPrinter& printer = TextPrinter::instance();
        printer.init();
        printer.layer = 1;
        for (int line = 0; line < 10; ++line) {
            printer.penX = 40;
            printer.penY = static_cast<float>(40 + 20 * line);
            printer.print("Item %02d: Healing Herb x%d (%s)", line, line + 1, "rare");
        }
    }

private:
    test::MemoryBank bank_;
    PrimVertex strip_[8] = {{0, 0, 0},  {0, 10, 0},  {10, 0, 0}, {10, 10, 0},
                            {20, 0, 0}, {20, 10, 0}, {30, 0, 0}, {30, 10, 0}};
    float uv_[16] = {};
};

void BM_ExportSpritesBaseline(benchmark::State& state) {
    BusyMenu menu;
    std::vector<SpriteDrawRecord> records;
    for (auto _ : state) {
        records.clear();
        SpriteList::instance().exportAll(records);
        benchmark::DoNotOptimize(records.data());
    }
    state.counters["sprites"] = static_cast<double>(records.size());
}
BENCHMARK(BM_ExportSpritesBaseline)->Unit(benchmark::kMicrosecond);

void BM_BuildDrawList(benchmark::State& state) {
    BusyMenu menu;
    DrawList2D list;
    for (auto _ : state) {
        buildDrawList2D(1920, 1080, list);
        benchmark::DoNotOptimize(list.vertices.data());
    }
    state.counters["commands"] = static_cast<double>(list.commands.size());
}
BENCHMARK(BM_BuildDrawList)->Unit(benchmark::kMicrosecond);

}  // namespace
