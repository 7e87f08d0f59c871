// Any byte string that parses as an IGB file goes through everything the scene code
// reads from it: image decoding, transform sequences at extreme times, the texture
// set, the scene build and skinning. The textures and meshes go to the GPU, so the
// target needs a display for its hidden GL window: scripts/fuzz gives it one
// (a private Xvfb) when there is none, and without one the target stops at once
// rather than skip what it is for.
#include "alchemy/igb_file.h"
#include "alchemy/igb_image.h"
#include "alchemy/igb_scene.h"
#include "alchemy/igb_texture.h"
#include "alchemy/transform_sequence.h"

#include "raylib.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

using namespace zimbrel::alchemy;

namespace {

bool glWindow() {
    static const bool ready = [] {
        if (!std::getenv("DISPLAY")) return false;
        SetTraceLogLevel(LOG_NONE);
        SetConfigFlags(FLAG_WINDOW_HIDDEN);
        InitWindow(16, 16, "fuzz");
        return IsWindowReady();
    }();
    return ready;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!glWindow()) {
        std::fprintf(stderr, "igb_scene_fuzz: no GL window (no display?); scripts/fuzz runs it on Xvfb\n");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto file = makeIgbFile();
    if (!file->parse(std::vector<uint8_t>(data, data + size), nullptr)) return 0;

    std::vector<std::string> warnings;
    for (IgbObject* image : file->objectsOfClass("igImage")) (void)igbDecodeImage(*image, nullptr);
    for (IgbObject* object : file->objectsOfClass("igTransformSequence1_5")) {
        TransformSequence sequence;
        if (!transformSequenceDecode(sequence, *file, object, &warnings)) continue;
        for (int64_t t : {std::numeric_limits<int64_t>::min(), int64_t(-1), int64_t(0), int64_t(123456789),
                          std::numeric_limits<int64_t>::max()})
            (void)transformSequenceEvaluate(sequence, t);
    }

    IgbTextureSet textures;
    igbLoadTextures(textures, *file, &warnings);
    IgbScene scene;
    scene.build(*file, {&textures}, &warnings);
    std::vector<Mat4> bones = scene.skeleton.bindMatrices;
    for (Mat4& bone : bones) bone[13] += 1.0f;
    scene.applyBoneMatrices(bones);
    scene.evaluateTransformsAt(987654321);
    for (size_t i = 0; i < scene.meshes.size(); ++i) {
        (void)scene.isMeshVisible(int(i));
        (void)scene.meshWorldMatrix(scene.meshes[i]);
    }
    for (const SceneSwitch& sw : scene.switches) scene.setSwitch(sw.name, 3);
    return 0;
}
