/*
 * Holds the GLSL source of the scene program and works out on the CPU the light values its vertex
 * shader needs for one draw. computeSceneLighting sorts the light list into directional and point
 * lights and picks one of two paths. Without point lights, directionalOnly multiplies material and
 * light colours together in advance; with them, withPointLights passes both on separately and the
 * shader combines them per vertex. SceneRenderer::uploadLights sends the result, so the fields
 * filled here, the uniform names and the formulas in lightVertex have to change together.
 */
#include "alchemy/scene_shader.h"

#include <algorithm>
#include <cmath>

namespace zimbrel::alchemy {

// Colour units: vertex colours arrive as byte / 255. The lighting stages work
// in byte units (alpha 128 = opaque) and hand back rgb / 255 and alpha / 128.
const char* const kSceneVertexShader = R"(#version 330 core
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec4 inColor;
layout(location = 3) in vec2 inTexCoord;

uniform mat4 mvp;
uniform mat4 modelView;
uniform mat4 model;
uniform mat4 texMatrix;
uniform int texMatrixEnabled;

uniform int lit;
uniform int litMode;
uniform vec3 lDir[4];
uniform vec4 lCol[4];
uniform vec3 lBase;
uniform vec3 lEmis;
uniform float lAlpha;
uniform int pCount;
uniform vec3 pPos[8];
uniform vec3 pAtt[8];
uniform vec3 pDif[8];
uniform vec3 pAmb[8];
uniform vec4 mA;
uniform vec4 mD;
uniform vec3 mE;
uniform vec3 aSum;
uniform ivec3 track;
uniform int pSingle;

out vec4 vColor;
out vec2 vTexCoord;
out float vDepth;
out float vWorldY;

vec4 lightVertex(vec3 p, vec3 nrm, vec4 c) {
    vec3 n = normalize((model * vec4(nrm, 0.0)).xyz);
    vec3 s = vec3(0.0);
    for (int k = 0; k < 4; ++k) s += max(dot(n, lDir[k]), 0.0) * lCol[k].rgb;
    vec4 vc = c * 255.0;
    vec4 o;
    if (lit == 2) {
        // Point lights: the console's separate path with its own colour tracking.
        vec3 a = track.x == 1 ? vc.rgb : mA.rgb;
        vec3 d = track.y == 1 ? vc.rgb : mD.rgb;
        vec3 e = track.z == 1 ? vc.rgb : mE;
        float alpha = track.y == 1 ? vc.a : mD.a;
        vec3 wp = (model * vec4(p, 1.0)).xyz;
        vec3 acc = e + a * aSum + d * s;
        for (int i = 0; i < 8; ++i) {
            if (i >= pCount) break;
            vec3 v = pPos[i] - wp;
            float dl = length(v);
            vec3 l = dl > 0.0 ? v / dl : vec3(0.0);
            float att = pAtt[i].x + pAtt[i].y * dl + pAtt[i].z * dl * dl;
            acc += (d * pDif[i] * max(dot(n, l), 0.0) + a * pAmb[i]) / att;
        }
        o = min(vec4(acc, alpha), pSingle == 1 ? vec4(255.0, 255.0, 255.0, 128.0) : vec4(255.0));
    } else {
        if (litMode == 5) o = vec4((lBase + s) * vc.rgb + lEmis, vc.a);
        else if (litMode == 4) o = vec4(lBase + s * vc.rgb, vc.a);
        else if (litMode == 1) o = vec4(lBase * vc.rgb + s + lEmis, lAlpha);
        else if (litMode == 2) o = vec4(lBase + s + vc.rgb, lAlpha);
        else o = vec4(lBase + s, lAlpha);
        o = min(o, vec4(255.0));
    }
    return vec4(o.rgb / 255.0, o.a / 128.0);
}

void main() {
    vec4 p = vec4(inPosition, 1.0);
    gl_Position = mvp * p;
    vWorldY = (model * p).y;
    vDepth = -(modelView * p).z;
    vColor = lit == 0 ? inColor : lightVertex(inPosition, inNormal, inColor);
    vTexCoord = texMatrixEnabled == 1 ? (texMatrix * vec4(inTexCoord, 0.0, 1.0)).xy : inTexCoord;
}
)";

// Texture times vertex colour with 128 as full, the integer alpha test, fog,
// and the see-through cuts (dithered characters, split and faded occluders,
// or the silhouette cut-out through the player mask).
const char* const kSceneFragmentShader = R"(#version 330 core
in vec4 vColor;
in vec2 vTexCoord;
in float vDepth;
in float vWorldY;

uniform sampler2D tex;
uniform int texEnabled;
uniform vec4 colorScale;
uniform int alphaTest;
uniform int alphaFunc;
uniform float alphaRef;
uniform int fogEnabled;
uniform vec4 fogColor;
uniform vec2 fogRange;

uniform int cutMode;
uniform float cutStrength;
uniform float cutDepth;
uniform float cutFloorY;
uniform float cutDotPx;
uniform vec2 cutNear;
uniform sampler2D cutMask;
uniform vec2 cutMaskSize;
uniform int maskMode;
uniform int cutDither;
uniform vec2 cutChrNear;
uniform float cutAlpha;
uniform int cutPart;

out vec4 fragColor;

const float bayer[16] = float[16](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0,
                                  3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);

bool alphaPasses(float av) {
    if (alphaFunc == 0) return false;
    if (alphaFunc == 1) return av < alphaRef;
    if (alphaFunc == 2) return av == alphaRef;
    if (alphaFunc == 3) return av <= alphaRef;
    if (alphaFunc == 4) return av > alphaRef;
    if (alphaFunc == 5) return av != alphaRef;
    if (alphaFunc == 6) return av >= alphaRef;
    return true;
}

void main() {
    if (cutMode != 0 && vWorldY > cutFloorY) {
        if (cutDither == 1) {
            // Characters near the camera dissolve in a regular dot pattern.
            float cut = max(1.0 - smoothstep(cutChrNear.x, cutChrNear.y, vDepth), cutStrength);
            ivec2 cell = ivec2(mod(floor(gl_FragCoord.xy / cutDotPx), 4.0));
            float threshold = (bayer[cell.y * 4 + cell.x] + 0.5) / 16.0;
            if (threshold < cut) discard;
        } else {
            if (vDepth < cutNear.x) discard;
            bool near = vDepth < cutDepth;
            if ((cutPart == 1 && near) || (cutPart == 2 && !near)) discard;
            if (cutMode == 2 && near &&
                cutStrength * textureLod(cutMask, gl_FragCoord.xy / cutMaskSize, 0.0).r >= 0.5) discard;
        }
    }

    vec4 cf = vec4(vColor.rgb * (255.0 / 128.0) * colorScale.rgb, vColor.a * colorScale.a);
    vec4 texel = texEnabled == 1 ? texture(tex, vTexCoord) : vec4(1.0);
    vec4 o = texel * cf;
    if (alphaTest == 1 && !alphaPasses(floor(o.a * 128.0 + 0.001))) discard;
    o = min(o, vec4(1.0));
    if (maskMode == 1) {
        fragColor = vec4(1.0);
        return;
    }
    if (fogEnabled == 1) {
        float f = clamp((fogRange.y - vDepth) / max(fogRange.y - fogRange.x, 0.001), 0.0, 1.0);
        o.rgb = fogColor.rgb * (1.0 - f) + o.rgb * f;
    }
    if (cutPart >= 2 && vDepth < cutDepth && vWorldY > cutFloorY) o.a *= cutAlpha;
    fragColor = o;
}
)";

// The order must follow SceneUniform, whose values index this table. A name too few would still
// compile and leave a null pointer at the end. An array goes by its plain name, which gives the
// location of its first element.
const std::array<const char*, kSceneUniformCount> kSceneUniformNames = {
    "mvp",       "modelView",   "texMatrix", "texMatrixEnabled", "tex",        "texEnabled",  "colorScale",
    "alphaTest", "alphaFunc",   "alphaRef",  "fogEnabled",       "fogColor",   "fogRange",    "model",
    "lit",       "litMode",     "lDir",      "lCol",             "lBase",      "lEmis",       "lAlpha",
    "pCount",    "pPos",        "pAtt",      "pDif",             "pAmb",       "mA",          "mD",
    "mE",        "track",       "aSum",      "pSingle",          "cutMode",    "cutStrength", "cutDepth",
    "cutFloorY", "cutDotPx",    "cutNear",   "cutMask",          "cutMaskSize", "maskMode",   "cutDither",
    "cutChrNear", "cutAlpha",   "cutPart"};

// The code says which material colour the vertex colour replaces: 1 ambient, 2 emission, 4
// diffuse, 5 ambient and diffuse. Code 3 is treated like 0, which replaces none.
int32_t sceneTrackingCode(int32_t materialMode) {
    // The table is indexed by material mode: mode 2 gives code 4, and mode 3, the default of
    // DrawState, gives code 5.
    static constexpr std::array<int32_t, 6> kTracking{0, 1, 4, 5, 3, 2};
    // An unknown mode falls back to the plain material colours instead of reading outside the
    // table.
    if (materialMode < 0 || materialMode >= static_cast<int32_t>(kTracking.size())) return 0;
    return kTracking[static_cast<size_t>(materialMode)];
}

namespace {

Vec3 rgb(const std::array<float, 4>& c) { return Vec3{c[0], c[1], c[2]}; }
// Only the upper end is capped; negative channels pass unchanged.
Vec3 atMost255(const Vec3& a) { return Vec3{std::min(a.x, 255.0f), std::min(a.y, 255.0f), std::min(a.z, 255.0f)}; }

// A unit vector toward the light.
Vec3 towardLight(const Vec3& direction) {
    // The stored direction points away from the light, while the shader's dot product needs the
    // one pointing to it.
    const Vec3 v = -direction;
    const float length = vec3Length(v);
    // A zero direction stays zero rather than divide by zero. Its dot product is then 0, so the
    // light adds no diffuse part, though its ambient still counts.
    return length > 0.0f ? v * (1.0f / length) : v;
}

void directionalOnly(const LightList& lights, const std::array<const LightRecord*, kMaxDirectionalLights>& slots,
                     int directional, int32_t t, const SceneMaterial& m, SceneLighting& out) {
    // When the vertex colour stands in for ambient, the shader multiplies lBase by it, so lBase
    // stays a factor where 1 is full. In the other cases lBase is a finished colour in byte units.
    const bool ambientTracks = t == 1 || t == 5;
    const Vec3 g{lights.globalAmbient[0], lights.globalAmbient[1], lights.globalAmbient[2]};
    const Vec3 a = rgb(m.ambient);
    const Vec3 d = rgb(m.diffuse);
    const Vec3 e = rgb(m.emission);
    // With code 2 emission is left out, because the shader adds the vertex colour in its place. In
    // the last case a global ambient of 0.2, a material ambient of 0.5 and an emission of 0.1 give
    // (0.1 + 0.1) * 255 = 51.
    if (ambientTracks) out.lBase = g;
    else if (t == 2)
        out.lBase = vec3Mul(a * 255.0f, g);
    else
        out.lBase = (vec3Mul(g, a) + e) * 255.0f;
    for (int k = 0; k < kMaxDirectionalLights; ++k) {
        // An unused slot is black and adds nothing, but it still carries the material alpha,
        // because lAlpha is taken from slot 0 even when there is no directional light.
        if (k >= directional) {
            out.lCol[k] = {0.0f, 0.0f, 0.0f, m.diffuse[3] * 128.0f};
            continue;
        }
        const LightRecord& light = *slots[k];
        const Vec3 la = rgb(light.ambient);
        const Vec3 ld = rgb(light.diffuse);
        // The light's ambient is added in the same unit that lBase was started in.
        out.lBase += ambientTracks ? la : vec3Mul(a * 255.0f, la);
        // The vertex colour replaces diffuse here, so the light colour goes up alone and the
        // shader multiplies the two. The shader also takes alpha from the vertex in these modes.
        if (t == 4 || t == 5) {
            out.lCol[k] = {ld.x, ld.y, ld.z, light.diffuse[3]};
        } else {
            // Diffuse is constant over the mesh and can be multiplied in now: 0.8 * 255 with a
            // light of 0.5 gives 102.
            Vec3 c = vec3Mul(d * 255.0f, ld);
            out.lCol[k] = {c.x, c.y, c.z, m.diffuse[3] * 128.0f};
        }
    }
    // In byte units this caps the ambient sum on its own; the shader caps the total again after
    // adding the diffuse part.
    out.lBase = atMost255(out.lBase);
    // Emission goes up separately only where lBase is still to be multiplied by the vertex colour,
    // which would otherwise tint it. Elsewhere it is already in lBase or replaced.
    out.lEmis = ambientTracks ? e * 255.0f : Vec3{};
    // In the modes that read lAlpha, slot 0 holds the material alpha times 128, so an opaque
    // material gives 128 and the shader divides it back to 1.
    out.lAlpha = out.lCol[0][3];
}

void withPointLights(const LightList& lights, const std::array<const LightRecord*, kMaxDirectionalLights>& slots,
                     int directional, const std::array<const LightRecord*, kMaxPointLights>& points, int pointCount,
                     int32_t t, const SceneMaterial& m, SceneLighting& out) {
    // The sum of all ambient light stays a plain factor. The shader multiplies it by the ambient
    // colour, which may come from the vertex.
    out.aSum = Vec3{lights.globalAmbient[0], lights.globalAmbient[1], lights.globalAmbient[2]};
    for (int k = 0; k < directional; ++k) {
        const Vec3 ld = rgb(slots[k]->diffuse);
        // The shader reads just the rgb of these colours, so the fourth value does not matter on
        // this path.
        out.lCol[k] = {ld.x, ld.y, ld.z, 0.0f};
        out.aSum += rgb(slots[k]->ambient);
    }
    out.pCount = pointCount;
    for (int i = 0; i < pointCount; ++i) {
        out.pPos[i] = points[i]->position;
        // The three values weigh a constant, the distance and its square: (1, 0, 0.01) at distance
        // 10 gives 1 + 0 + 1 = 2, which halves the light.
        out.pAtt[i] = points[i]->attenuation;
        out.pDif[i] = rgb(points[i]->diffuse);
        out.pAmb[i] = rgb(points[i]->ambient);
    }
    for (int c = 0; c < 4; ++c) out.mA[c] = m.ambient[c] * 255.0f;
    // Diffuse alpha becomes the output alpha, where 128 is opaque, hence the other factor. The
    // shader does not read the alpha of mA.
    out.mD = {m.diffuse[0] * 255.0f, m.diffuse[1] * 255.0f, m.diffuse[2] * 255.0f, m.diffuse[3] * 128.0f};
    out.mE = rgb(m.emission) * 255.0f;
    // The flags stand for ambient, diffuse and emission, in the order the shader reads them. Code
    // 5 gives {1, 1, 0}.
    out.track = {(t == 1 || t == 5) ? 1 : 0, (t == 4 || t == 5) ? 1 : 0, t == 2 ? 1 : 0};
    // On this path a list of one record holds just a point light. The shader then caps alpha at
    // 128, or 1.0 after its division, instead of 255, or about 1.99.
    out.pSingle = lights.records.size() == 1 ? 1 : 0;
}

}  // namespace

SceneLighting computeSceneLighting(const LightList* lights, const SceneMaterial& material) {
    SceneLighting out;
    // Without a list or with lighting off nothing is computed, and the caller gets SceneLighting
    // as it starts out.
    if (lights == nullptr || !material.lightingOn) return out;
    const int32_t t = sceneTrackingCode(material.materialMode);

    // These point into the caller's records, so the list must not change during the call; no
    // pointer is kept afterwards.
    std::array<const LightRecord*, kMaxDirectionalLights> slots{};
    std::array<const LightRecord*, kMaxPointLights> points{};
    int directional = 0;
    int pointCount = 0;
    // Lights beyond the limits are dropped, so their order in the list decides which ones count.
    // The limits have to fit the shader's arrays of four directional and eight point lights.
    for (const LightRecord& light : lights->records) {
        if (light.point == 0) {
            if (directional < kMaxDirectionalLights) slots[directional++] = &light;
        } else if (pointCount < kMaxPointLights) {
            points[pointCount++] = &light;
        }
    }
    // One point light moves the whole draw to the second path, directional lights included. An
    // empty list still counts as lit and leaves global ambient and emission.
    out.lit = pointCount > 0 ? 2 : 1;
    // Code 3 becomes 0 here, which is the shader's final branch without vertex colour.
    out.litMode = (t == 1 || t == 2 || t == 4 || t == 5) ? t : 0;
    // Both paths need the directions, so they are filled before the choice.
    for (int k = 0; k < directional; ++k) out.lDir[k] = towardLight(slots[k]->direction);

    if (out.lit == 1) directionalOnly(*lights, slots, directional, t, material, out);
    else withPointLights(*lights, slots, directional, points, pointCount, t, material, out);
    return out;
}

}  // namespace zimbrel::alchemy
