// Any byte string that parses as an IGB file goes through everything the scene code
// reads from it: image decoding, transform sequences at extreme times, and, when a
// display is there for a GL window, the texture set, the scene build and skinning.
#include "alchemy/igb_file.h"
#include "alchemy/igb_image.h"
#include "alchemy/igb_scene.h"
#include "alchemy/igb_texture.h"
#include "alchemy/transform_sequence.h"

#include "raylib.h"

#include <cstddef>
#include <cstdint>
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

    if (!glWindow()) return 0;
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
