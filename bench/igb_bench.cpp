// IGB parse throughput on a large synthetic scene: many nodes, lists, strings and
// vertex-sized memory blocks, built with the test writer.
#include "alchemy/igb_file.h"
#include "fixtures/igb_writer.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace zimbrel;

namespace {

// Built from the leaves up, because a parent refers to its children by the numbers the builder
// returned for them. Each group takes 8 * 5 + 2 = 42 builder calls, and one root list closes the
// file: 2689 calls for 64 groups.
std::vector<uint8_t> makeLargeFile(int groups) {
    test::IgbBuilder b;
    std::vector<int32_t> roots;
    for (int g = 0; g < groups; ++g) {
        std::vector<int32_t> children;
        for (int i = 0; i < 8; ++i) {
            // 3 * 64 floats, three for each of the 64 vertices that the array below declares; the
            // two counts must change together.
            const int verts = b.floatBlock(std::vector<float>(3 * 64, float(i)));
            const int array = b.object("igVertexArray", {{"_vdata", test::igbRef(verts)}, {"_numVerts", test::igbUInt(64)}});
            const int attr = b.object("igGeometryAttr", {{"_vertexArray", test::igbRef(array)}, {"_numPrims", test::igbUInt(21)}});
            const int attrs = b.list("igAttrList", {attr});
            // Mesh names repeat from group to group, mesh0 to mesh7, while each group name occurs
            // once.
            children.push_back(b.object("igGeometry", {{"_name", test::igbString("mesh" + std::to_string(i))},
                                                       {"_attributes", test::igbRef(attrs)}}));
        }
        const int list = b.list("igNodeList", children);
        roots.push_back(b.object("igTransform", {{"_name", test::igbString("group" + std::to_string(g))},
                                                 {"_childList", test::igbRef(list)},
                                                 {"_m", test::igbMatrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})}}));
    }
    b.list("igNodeList", roots);
    return b.bytes();
}

void BM_IgbParse(benchmark::State& state) {
    const std::vector<uint8_t> bytes = makeLargeFile(int(state.range(0)));
    for (auto _ : state) {
        // A new file object for each pass, so parsing never starts on top of earlier objects.
        auto file = alchemy::makeIgbFile();
        std::string error;
        if (!file->parse(bytes, &error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(file->objects.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["file_bytes"] = double(bytes.size());
}
BENCHMARK(BM_IgbParse)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond);

}  // namespace
