// Scene building and CPU skinning cost.
//
// Targets (reported, not asserted): the scenes of one floor (16 room pieces) build in
// well under 100 ms, and skinning 32 characters costs well under 2 ms per tick.
// The builds upload to the GPU, so the benchmarks open a hidden window: run them
// with a display (xvfb-run works).
#include "alchemy/igb_file.h"
#include "alchemy/igb_scene.h"
#include "alchemy/igb_texture.h"
#include "bench_support.h"
#include "fixtures/igb_scene_writer.h"

#include "raylib.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace zimbrel;
using namespace zimbrel::alchemy;
using namespace zimbrel::test;

namespace {

// Times building a floor of rooms from file bytes, building one room from a parsed file, and
// skinning characters on the CPU. The input is made in memory: makeRoom and makeCharacter write
// complete scene files with IgbBuilder, and the benchmarks parse those bytes and build scenes from
// them. pose() supplies the bone matrices for both skinning benchmarks. Each benchmark asks for
// the window first and stops with an error if there is none, because building uploads to GL.
constexpr int kRoomsPerFloor = 16;
constexpr int kCharacters = 32;

bool ensureWindow() { return zimbrel::bench::benchWindow(64, 64); }

// One room piece of a map: textured, lit geometry under transforms and a switch.
std::vector<uint8_t> makeRoom(int meshes, int verticesPerMesh) {
    IgbBuilder b;
    std::vector<int> binds;
    for (int t = 0; t < 8; ++t) {
        std::vector<int32_t> mips;
        // Six levels, 32 down to 1; halving 1 gives 0, which ends the loop.
        for (uint32_t size = 32; size >= 1; size /= 2)
            mips.push_back(igbImage(b, {.width = size, .height = size, .pixels = std::vector<uint8_t>(size * size * 4, 0x40)}));
        const int image = igbImage(b, {.name = "tex" + std::to_string(t), .width = 64, .height = 64,
                                       .pixels = std::vector<uint8_t>(64 * 64 * 4, uint8_t(t * 20))});
        const int texture = igbTextureAttr(b, {.image = image, .minFilter = 5, .mipImages = mips});
        binds.push_back(b.object("igTextureBindAttr", {{"_texture", igbRef(texture)}}));
    }
    // One texture state and one material are shared by all the meshes; only the texture binding
    // and the geometry differ.
    const int textureOn = b.object("igTextureStateAttr", {{"_enabled", igbBool(true)}});
    const int material = b.object("igMaterialAttr", {{"_diffuse", igbVec4(1, 1, 1, 1)}});

    std::vector<int> groups;
    std::vector<int> children;
    for (int m = 0; m < meshes; ++m) {
        IgbVertexDesc v;
        for (int i = 0; i < verticesPerMesh; ++i) {
            // Integer division pairs the vertices into a ladder along x: vertex 4 is at (2, 0) and
            // vertex 5 at (2, 1), the order a triangle strip needs.
            const float x = float(i / 2), y = float(i % 2), z = float(m);
            v.positions.insert(v.positions.end(), {x, y, z});
            v.normals.insert(v.normals.end(), {0, 0, 1});
            v.colors.insert(v.colors.end(), {128, 128, 128, 128});
            v.texCoords.insert(v.texCoords.end(), {x / 8, y});
        }
        // Cuts the vertices into strips of 16, so 256 vertices give 16 strips. The count should be
        // a multiple of 16, or the remainder belongs to no strip.
        std::vector<uint32_t> strips(size_t(verticesPerMesh / 16), 16);
        const int geometry = igbGeometryAttr(b, igbVertexArray(b, v), {.strips = strips});
        children.push_back(igbGeometry(b, "piece" + std::to_string(m), {binds[size_t(m % 8)], textureOn, material, geometry}));
        // Every 8 meshes go under one transform, and every fourth transform under a switch: 64
        // meshes make 8 groups, of which the 4th and 8th are switched. The mesh count should be a
        // multiple of 8, since a shorter last group is not attached.
        if (children.size() == 8) {
            const int placed = igbTransform(b, "", igbTranslate(float(m), 0, 0), children);
            groups.push_back(groups.size() % 4 == 3 ? igbSwitch(b, "door", {placed}) : placed);
            children.clear();
        }
    }
    igbSceneInfo(b, igbNode(b, "igGroup", "room", groups));
    return b.bytes();
}

// Parses, loads the textures and builds every room of a floor, then frees them.
void BM_FloorScenes(benchmark::State& state) {
    if (!ensureWindow()) {
        state.SkipWithError("no GL window (run with a display or xvfb-run)");
        return;
    }
    // Made once, outside the timed loop, so writing the file does not count.
    const std::vector<uint8_t> room = makeRoom(int(state.range(0)), int(state.range(1)));
    size_t meshes = 0;
    for (auto _ : state) {
        // One iteration covers all 16 rooms, so the reported time is that of a whole floor.
        for (int r = 0; r < kRoomsPerFloor; ++r) {
            auto file = makeIgbFile();
            file->parse(room, nullptr);
            IgbTextureSet textures;
            igbLoadTextures(textures, *file, nullptr);
            // Declared after the file and the textures it is built from, so it is destroyed before
            // them at the end of each round.
            IgbScene scene;
            scene.build(*file, {&textures}, nullptr);
            meshes = scene.meshes.size();
        }
    }
    state.counters["meshes_per_room"] = double(meshes);
    state.counters["room_bytes"] = double(room.size());
}
// The second case has twice the meshes and twice the vertices per mesh: 65536 vertices a room
// against 16384.
BENCHMARK(BM_FloorScenes)->Args({64, 256})->Args({128, 512})->Unit(benchmark::kMillisecond);

// The build alone (parsed file and textures ready), one room.
void BM_RoomBuildOnly(benchmark::State& state) {
    if (!ensureWindow()) {
        state.SkipWithError("no GL window (run with a display or xvfb-run)");
        return;
    }
    auto file = makeIgbFile();
    file->parse(makeRoom(64, 256), nullptr);
    IgbTextureSet textures;
    igbLoadTextures(textures, *file, nullptr);
    for (auto _ : state) {
        // Created inside the loop, so freeing the scene is timed along with building it.
        IgbScene scene;
        scene.build(*file, {&textures}, nullptr);
        benchmark::DoNotOptimize(scene.meshes.data());
    }
}
BENCHMARK(BM_RoomBuildOnly)->Unit(benchmark::kMillisecond);

// A character body: a strip skinned over a palette of 20 joints, 2 weights per vertex.
std::vector<uint8_t> makeCharacter(int vertices) {
    IgbBuilder b;
    std::vector<IgbBoneDesc> bones;
    std::vector<IgbMatrix> inverseJoints;
    for (int i = 0; i < 30; ++i) {
        // The bones form a single chain: the parent of bone i is i - 1, which gives bone 0 the
        // parent -1 and makes it the root.
        bones.push_back({"bone" + std::to_string(i), i - 1, i, {0, 1, 0}});
        inverseJoints.push_back(igbTranslate(0, -float(i), 0));
    }
    igbAnimationDatabase(b, {igbSkeleton(b, "body", bones, inverseJoints)}, {});
    IgbVertexDesc v;
    for (int i = 0; i < vertices; ++i) {
        // Heights run from 0 to just under 30, whatever the vertex count, to match the 30 bones.
        v.positions.insert(v.positions.end(), {float(i % 7), float(i) * 30.0f / float(vertices), float(i % 3)});
        v.normals.insert(v.normals.end(), {0, 0, 1});
        // The two weights sum to 1, so blending does not scale the vertex.
        v.blendWeights.insert(v.blendWeights.end(), {0.75f, 0.25f});
        // These are palette slots, not bone numbers. Neighbouring slots are paired and wrap
        // around: vertex 19 uses slots 19 and 0.
        v.blendIndices.insert(v.blendIndices.end(), {uint8_t(i % 20), uint8_t((i + 1) % 20)});
    }
    const int palette = igbNode(b, "igBlendMatrixSelect", "palette",
                                {igbGeometry(b, "body", {igbGeometryAttr(b, igbVertexArray(b, v))})});
    std::vector<int32_t> joints;
    // Slot j stands for bone j + 5, so slot 3 means bone 8 and the last slot, 19, bone 24, still
    // inside the 30 bones.
    for (int j = 0; j < 20; ++j) joints.push_back(j + 5);
    b.set(palette, "_blendMatrixIndices", igbRef(igbIntList(b, joints)));
    igbSceneInfo(b, palette);
    return b.bytes();
}

std::vector<Mat4> pose(const SceneSkeleton& skeleton, float angle) {
    // Starts from a copy of the bind matrices and replaces only the upper 2 x 2 part with a
    // rotation about z, so each bone keeps its bind translation.
    std::vector<Mat4> out = skeleton.bindMatrices;
    for (size_t i = 0; i < out.size(); ++i) {
        out[i][0] = std::cos(angle);
        out[i][1] = std::sin(angle);
        out[i][4] = -std::sin(angle);
        out[i][5] = std::cos(angle);
    }
    return out;
}

// CPU skinning alone: items are vertices, so the report gives the cost per vertex.
void BM_SkinVertices(benchmark::State& state) {
    if (!ensureWindow()) {
        state.SkipWithError("no GL window (run with a display or xvfb-run)");
        return;
    }
    auto file = makeIgbFile();
    file->parse(makeCharacter(int(state.range(0))), nullptr);
    IgbScene scene;
    scene.build(*file, {}, nullptr);
    // A copy, so the skinned vertices are written here and the scene's own mesh stays as built.
    // at() throws if the build produced no mesh.
    SceneMesh mesh = scene.meshes.at(0);
    const std::vector<Mat4> bones = pose(scene.skeleton, 0.3f);
    for (auto _ : state) {
        scene.skinMesh(mesh, bones);
        benchmark::DoNotOptimize(mesh.skinnedPositions.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SkinVertices)->Arg(500)->Arg(2000)->Arg(8000);

// One tick of 32 characters: skinning and the buffer uploads.
void BM_Skin32Characters(benchmark::State& state) {
    if (!ensureWindow()) {
        state.SkipWithError("no GL window (run with a display or xvfb-run)");
        return;
    }
    auto file = makeIgbFile();
    file->parse(makeCharacter(int(state.range(0))), nullptr);
    std::vector<std::unique_ptr<IgbScene>> characters;
    for (int c = 0; c < kCharacters; ++c) {
        // Each character is a separate scene built from the same parsed file, so a tick writes 32
        // sets of vertices. Growing the vector moves the pointers and not the scenes.
        characters.push_back(std::make_unique<IgbScene>());
        characters.back()->build(*file, {}, nullptr);
    }
    // The first skeleton's pose fits all the characters, as they come from one file.
    const std::vector<Mat4> bones = pose(characters[0]->skeleton, 0.3f);
    for (auto _ : state)
        for (auto& character : characters) character->applyBoneMatrices(bones);
    // Items are vertices across all characters: with 1500 each, one tick counts 48000.
    state.SetItemsProcessed(int64_t(state.iterations()) * kCharacters * state.range(0));
}
BENCHMARK(BM_Skin32Characters)->Arg(1500)->Arg(3000)->Unit(benchmark::kMillisecond);

}  // namespace
