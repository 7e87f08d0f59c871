// Per-draw changes to a mesh's draw state. Each group carries a flag; a group
// whose flag is clear leaves the mesh's own value alone. Model tints and the
// per-part draw settings of characters are made of these.
#pragma once

#include <array>
#include <cstdint>

namespace zimbrel::alchemy {

struct DrawOverrides {
    bool colorMaskSet = false;
    std::array<bool, 4> colorMask{true, true, true, true};  // R, G, B, A
    bool blendingSet = false;
    bool blending = false;
    bool blendFactorsSet = false;
    int32_t blendSource = 4;       // IGB factor codes
    int32_t blendDestination = 5;
    bool depthWriteSet = false;
    bool depthWrite = true;
    bool alphaTestSet = false;
    bool alphaTest = false;
    bool alphaFunctionSet = false;
    int32_t alphaFunction = 7;
    float alphaReference = 0.0f;
    bool materialColorsSet = false;
    std::array<float, 4> diffuse{0.8f, 0.8f, 0.8f, 1.0f};
    std::array<float, 4> ambient{0.0f, 0.0f, 0.0f, 1.0f};
    std::array<float, 4> emission{0.0f, 0.0f, 0.0f, 1.0f};
    bool materialModeSet = false;
    int32_t materialMode = 3;
    bool lightingSet = false;
    bool lighting = true;

    // out = base, then every group set here replaces out's group and flag.
    void overlay(const DrawOverrides& base, DrawOverrides& out) const;
};

inline void DrawOverrides::overlay(const DrawOverrides& base, DrawOverrides& out) const {
    out = base;
    if (colorMaskSet) {
        out.colorMaskSet = true;
        out.colorMask = colorMask;
    }
    if (blendingSet) {
        out.blendingSet = true;
        out.blending = blending;
    }
    if (blendFactorsSet) {
        out.blendFactorsSet = true;
        out.blendSource = blendSource;
        out.blendDestination = blendDestination;
    }
    if (depthWriteSet) {
        out.depthWriteSet = true;
        out.depthWrite = depthWrite;
    }
    if (alphaTestSet) {
        out.alphaTestSet = true;
        out.alphaTest = alphaTest;
    }
    if (alphaFunctionSet) {
        out.alphaFunctionSet = true;
        out.alphaFunction = alphaFunction;
        out.alphaReference = alphaReference;
    }
    if (materialColorsSet) {
        out.materialColorsSet = true;
        out.diffuse = diffuse;
        out.ambient = ambient;
        out.emission = emission;
    }
    if (materialModeSet) {
        out.materialModeSet = true;
        out.materialMode = materialMode;
    }
    if (lightingSet) {
        out.lightingSet = true;
        out.lighting = lighting;
    }
}

}  // namespace zimbrel::alchemy
