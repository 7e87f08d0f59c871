// A floor piece for the tests that build floor models: an IGB file of one
// unlit, vertex-coloured wall quad facing -z, written under a test's assets
// folder.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fixtures/igb_scene_writer.h"
#include "fixtures/map_writers.h"
#include "fixtures/render_quad.h"

namespace zimbrel::test {

struct WallDesc {
    float z = 500.0f;      // the wall's plane
    float half = 3000.0f;  // half its width and height, centred on the y axis
    std::array<uint8_t, 4> color{128, 16, 16, 128};
};

inline Bytes wallIgb(const WallDesc& desc) {
    IgbBuilder b;
    IgbVertexDesc v;
    const float s = desc.half;
    v.positions = {-s, -s, desc.z, s, -s, desc.z, -s, s, desc.z, s, s, desc.z};
    v.normals = {0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1};
    for (int i = 0; i < 4; ++i) v.colors.insert(v.colors.end(), desc.color.begin(), desc.color.end());
    int geometry = igbGeometry(b, "wall", {unlitAttribute(b), igbGeometryAttr(b, igbVertexArray(b, v))});
    igbSceneInfo(b, igbNode(b, "igGroup", "root", {geometry}));
    return b.bytes();
}

inline void writeWall(const std::filesystem::path& assets, const std::string& relative, const WallDesc& desc = {}) {
    writeAssetFile(assets, relative, wallIgb(desc));
}

}  // namespace zimbrel::test
