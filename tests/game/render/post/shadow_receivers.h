// Collision meshes for the shadow pass's tests: triangles with their face
// codes, as the floor layout keeps them after reading a CLS file.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "data/asset_paths.h"
#include "data/cls_file.h"
#include "game/floor/dungeon.h"
#include "game/render/post/shadow_pass.h"

namespace zimbrel::test::post {

struct TestFace {
    std::string code;  // four letters: type and the first three attribute characters
    std::array<std::array<float, 3>, 3> corners;
    std::array<float, 3> normal{0.0f, 1.0f, 0.0f};
};

inline data::ClsFile clsOf(const std::vector<TestFace>& faces) {
    data::ClsFile file;
    for (const TestFace& f : faces) {
        data::ClsFace face;
        face.type = f.code[0];
        for (size_t i = 1; i < f.code.size() && i < 8; ++i) face.attr[i - 1] = f.code[i];
        face.normal = static_cast<uint32_t>(file.vectors.size());
        file.vectors.push_back(data::ClsVec3{f.normal[0], f.normal[1], f.normal[2]});
        for (int c = 0; c < 3; ++c) {
            face.corners[c] = static_cast<uint32_t>(file.vertices.size());
            file.vertices.push_back(data::ClsVec3{f.corners[c][0], f.corners[c][1], f.corners[c][2]});
        }
        file.faces.push_back(face);
    }
    file.vertexCount = static_cast<uint32_t>(file.vertices.size());
    file.vectorCount = static_cast<uint32_t>(file.vectors.size());
    file.faceCount = static_cast<uint32_t>(file.faces.size());
    return file;
}

// Two floor triangles over the square from (x0, z0) to (x1, z1) at height y.
inline std::vector<TestFace> floorSquare(float x0, float z0, float x1, float z1, float y,
                                         const std::string& code = "F   ") {
    return {TestFace{code, {{{x0, y, z0}, {x1, y, z0}, {x0, y, z1}}}},
            TestFace{code, {{{x1, y, z0}, {x1, y, z1}, {x0, y, z1}}}}};
}

// Gathers the pass's receivers from one placed room of the floor (on an
// ordinary floor its origin is (100, 0, 100)).
inline void buildRoomReceivers(game::post::ShadowPass& pass, const std::vector<TestFace>& faces, int32_t floor = 1) {
    data::AssetRoot assets{""};
    uint32_t random = 0;
    game::Dungeon dungeon(assets, &random);
    dungeon.floor = floor;
    dungeon.roomCount = 1;
    dungeon.rooms[0].state = game::kRoomPlaced;
    dungeon.rooms[0].collision = clsOf(faces);
    pass.buildReceiverMesh(dungeon);
}

}  // namespace zimbrel::test::post
