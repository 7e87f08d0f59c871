// Any byte string that parses as an IGB file goes through everything the scene code
// reads from it: image decoding, transform sequences at extreme times, the texture
// set, the scene build and skinning. The textures and meshes go to the GPU, in the
// hidden GL window of fuzz_gl.h.
#include "alchemy/igb_file.h"
#include "alchemy/igb_image.h"
#include "alchemy/igb_scene.h"
#include "alchemy/igb_texture.h"
#include "alchemy/transform_sequence.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "fuzz_gl.h"

using namespace zimbrel::alchemy;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zimbrel::fuzz::requireGlWindow("igb_scene_fuzz");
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
