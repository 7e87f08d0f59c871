/*
 * Draws the meshes of a scene through one shader program and leaves out uniforms and GL state that
 * already hold the wanted value. init has to succeed first; a frame is then beginFrame,
 * drawFiltered or draw as often as needed, and endFrame. For each visible mesh drawFiltered copies
 * the draw state, applies overrides, decides how the see-through cut splits it, sends matrices,
 * lights and the other uniforms, then sets GL state, texture and vertex array and draws. The
 * record of sent uniforms starts over in beginFrame, while the record of bound GL objects starts
 * over in each drawFiltered call, because other drawing may run in between.
 */
#include "alchemy/scene_render.h"

#include "alchemy/igb_scene.h"
#include "alchemy/igb_texture.h"
#include "alchemy/ps2_float.h"
#include "alchemy/uniform_matrix.h"
#include "rlgl.h"

#include <cstring>

namespace zimbrel::alchemy {

namespace {

// A pass number other than these two, such as the -1 that draw passes, skips the blending filter.
constexpr int kPassOpaque = 0;
constexpr int kPassBlended = 1;
// Fades at or below this leave a floor mesh whole.
constexpr float kFadeThreshold = 0.001f;
// Fades at or above this leave nothing of the near part to draw.
constexpr float kFadeGone = 0.99f;
// Characters are never protected as floor.
constexpr float kNoFloorProtection = -1.0e9f;
// Mesh textures use unit 0, so the mask can stay bound on its own unit while they change.
constexpr int kMaskTextureUnit = 1;
// These are IGB codes that blendFactorToGl still has to translate, not GL constants.
constexpr int32_t kFactorSrcAlpha = 4;
constexpr int32_t kFactorOneMinusSrcAlpha = 5;
// The mesh buffers' attribute locations.
constexpr int kNormalAttribute = 1;
// These numbers must equal the layout locations in kSceneVertexShader, where the position takes 0.
constexpr int kColorAttribute = 2;
constexpr int kTexCoordAttribute = 3;

// Bytes of count values of a uniform type the scene program uses (32-bit components).
size_t uniformBytes(int type, int count) {
    // Four vec4 values come to 4 * 4 * 4 = 64 bytes, and eight vec3 values to 96, which just fills
    // the 24 words of a UniformValue.
    size_t components = 1;
    switch (type) {
        case RL_SHADER_UNIFORM_VEC2:
        case RL_SHADER_UNIFORM_IVEC2: components = 2; break;
        case RL_SHADER_UNIFORM_VEC3:
        case RL_SHADER_UNIFORM_IVEC3: components = 3; break;
        case RL_SHADER_UNIFORM_VEC4:
        case RL_SHADER_UNIFORM_IVEC4: components = 4; break;
        // Int and float count as one component. A new vector type needs its own case, or
        // uniformChanges would compare just its first component and miss changes in the rest.
        default: break;
    }
    return components * 4 * static_cast<size_t>(count);
}

// The cut parts of a split floor mesh.
enum CutPart : int32_t { Whole = 0, FarOnly = 1, NearFaded = 2, FadedInPlace = 3 };

// The program multiplies column vectors; our matrices take row vectors, so
// each goes up as its transpose (raylib's element mN is our element N).
void applyOverrides(const DrawOverrides& o, DrawState& state) {
    // Each group has its own flag, so an override that is not set leaves the mesh's value. The
    // state is the caller's copy, and the mesh keeps its own.
    if (o.colorMaskSet) state.colorMask = o.colorMask;
    if (o.blendingSet) state.blendingOn = o.blending;
    // The factors are separate from the blending switch: an override may change them without
    // turning blending on.
    if (o.blendFactorsSet) {
        state.blendSource = o.blendSource;
        state.blendDestination = o.blendDestination;
    }
    if (o.depthWriteSet) state.depthWriteOn = o.depthWrite;
    if (o.alphaTestSet) state.alphaTestOn = o.alphaTest;
    if (o.alphaFunctionSet) {
        state.alphaFunction = o.alphaFunction;
        state.alphaReference = o.alphaReference;
    }
    if (o.materialColorsSet) {
        state.diffuse = o.diffuse;
        state.ambient = o.ambient;
        state.emission = o.emission;
    }
    if (o.materialModeSet) state.materialMode = o.materialMode;
    if (o.lightingSet) state.lightingOn = o.lighting;
}

}  // namespace

SceneRenderer::SceneRenderer() {
    // GL gives -1 for a uniform a program lacks, so until init fills the table uniformChanges
    // turns every value away.
    locations_.fill(-1);
    mat4Identity(view);
    mat4Identity(projection);
}

bool SceneRenderer::init() {
    if (program_ != 0) return true;
    unsigned int id = rlLoadShaderCode(kSceneVertexShader, kSceneFragmentShader);
    // rlgl answers a program that fails to link with its own default program.
    if (id == 0 || id == rlGetShaderIdDefault()) return false;
    // Stored only after the check, so a failed build leaves 0 here and the next init call tries
    // again.
    program_ = id;
    forgetUniforms();
    for (int i = 0; i < kSceneUniformCount; ++i) {
        // The enum value is the index into both tables, so SceneUniform and kSceneUniformNames
        // must keep the same order. A uniform the linker dropped gets -1 and is skipped from then
        // on.
        locations_[static_cast<size_t>(i)] = rlGetLocationUniform(program_, kSceneUniformNames[static_cast<size_t>(i)]);
    }
    return true;
}

// A new value is recorded as sent before the caller sends it, so a true answer must be followed by
// the send.
bool SceneRenderer::uniformChanges(SceneUniform u, const void* value, size_t bytes) {
    if (location(u) == -1) return false;
    // Sends on this path are not recorded, so submission should change only before beginFrame,
    // which clears the record.
    if (submission == SceneSubmission::EveryDraw || bytes > sizeof(UniformValue::words)) return true;
    UniformValue& last = uniformValues_[static_cast<size_t>(u)];
    // Compared bit for bit: a value that only compares equal (0 and -0) is sent again.
    if (last.known && std::memcmp(last.words.data(), value, bytes) == 0) return false;
    // Only the leading bytes are stored and compared, which works because each uniform is sent
    // with one fixed type and count.
    std::memcpy(last.words.data(), value, bytes);
    last.known = true;
    return true;
}

// GL writes uniforms to the program in use, so beginFrame must have enabled this one. That holds
// for uploadLights too, which can be called from outside.
void SceneRenderer::setUniform(SceneUniform u, const void* value, int type, int count) {
    if (uniformChanges(u, value, uniformBytes(type, count))) rlSetUniform(location(u), value, type, count);
}
void SceneRenderer::setInt(SceneUniform u, int32_t value) { setUniform(u, &value, RL_SHADER_UNIFORM_INT, 1); }
void SceneRenderer::setFloat(SceneUniform u, float value) { setUniform(u, &value, RL_SHADER_UNIFORM_FLOAT, 1); }
void SceneRenderer::setVec2(SceneUniform u, const std::array<float, 2>& value) {
    setUniform(u, value.data(), RL_SHADER_UNIFORM_VEC2, 1);
}
void SceneRenderer::setVec4(SceneUniform u, const std::array<float, 4>& value) {
    setUniform(u, value.data(), RL_SHADER_UNIFORM_VEC4, 1);
}
void SceneRenderer::setMatrix(SceneUniform u, const Mat4& m) {
    const Matrix transposed = mat4ForUniform(m);
    // The record holds the transposed form, 16 floats or 64 bytes. Matrices go past setUniform
    // because rlgl has a separate call for them.
    if (uniformChanges(u, &transposed, sizeof transposed)) rlSetUniformMatrix(location(u), transposed);
}

void SceneRenderer::forgetUniforms() {
    for (UniformValue& value : uniformValues_) value.known = false;
}

// Colour and range reach the program in the next beginFrame, so set them before it. The on switch
// is read for each mesh and takes effect at the next draw.
void SceneRenderer::setFog(bool on, const std::array<float, 4>& color, float nearDistance, float farDistance) {
    fogOn = on;
    fogColor = color;
    fogNear = nearDistance;
    fogFar = farDistance;
}

void SceneRenderer::beginFrame(const Mat4& frameView, const Mat4& frameProjection) {
    view = frameView;
    projection = frameProjection;
    // Shapes still waiting in raylib's batch are drawn now, before the program and depth state
    // change under them.
    rlDrawRenderBatchActive();
    if (program_ == 0) return;
    rlEnableShader(program_);
    // Nothing else sets this program's uniforms, but a frame starts from what it sends.
    forgetUniforms();
    setInt(SceneUniform::Tex, 0);
    // The fragment shader multiplies rgb by 255/128, which the default scale of 128/255 cancels: a
    // colour byte of 255 comes out as 1.0 and 128 as about 0.5.
    setVec4(SceneUniform::ColorScale, vertexColorScale);
    setVec4(SceneUniform::FogColor, fogColor);
    setVec2(SceneUniform::FogRange, {fogNear, fogFar});
    rlEnableDepthTest();
    rlEnableDepthMask();
}

void SceneRenderer::uploadLights(const DrawState& state) {
    SceneMaterial material;
    material.lightingOn = state.lightingOn;
    material.materialMode = state.materialMode;
    material.diffuse = state.diffuse;
    material.ambient = state.ambient;
    material.emission = state.emission;
    const SceneLighting l = computeSceneLighting(lights, material);
    setInt(SceneUniform::Lit, l.lit);
    // With lit at 0 the vertex shader passes the vertex colour through and reads no other light
    // uniform, so values from an earlier draw may stay.
    if (l.lit == 0) return;
    setUniform(SceneUniform::LitMode, &l.litMode, RL_SHADER_UNIFORM_INT, 1);
    // Whole arrays go up, unused slots included, because the shader adds up all four directional
    // lights without a count.
    setUniform(SceneUniform::LDir, l.lDir.data(), RL_SHADER_UNIFORM_VEC3, kMaxDirectionalLights);
    setUniform(SceneUniform::LCol, l.lCol.data(), RL_SHADER_UNIFORM_VEC4, kMaxDirectionalLights);
    // The two lighting paths of the shader read different uniforms: the directional one needs the
    // folded base, emission and alpha, the point light one the unfolded material and light values
    // below.
    if (l.lit == 1) {
        setUniform(SceneUniform::LBase, &l.lBase, RL_SHADER_UNIFORM_VEC3, 1);
        setUniform(SceneUniform::LEmis, &l.lEmis, RL_SHADER_UNIFORM_VEC3, 1);
        setUniform(SceneUniform::LAlpha, &l.lAlpha, RL_SHADER_UNIFORM_FLOAT, 1);
        return;
    }
    setUniform(SceneUniform::ASum, &l.aSum, RL_SHADER_UNIFORM_VEC3, 1);
    setUniform(SceneUniform::PCount, &l.pCount, RL_SHADER_UNIFORM_INT, 1);
    setUniform(SceneUniform::PPos, l.pPos.data(), RL_SHADER_UNIFORM_VEC3, kMaxPointLights);
    setUniform(SceneUniform::PAtt, l.pAtt.data(), RL_SHADER_UNIFORM_VEC3, kMaxPointLights);
    setUniform(SceneUniform::PDif, l.pDif.data(), RL_SHADER_UNIFORM_VEC3, kMaxPointLights);
    setUniform(SceneUniform::PAmb, l.pAmb.data(), RL_SHADER_UNIFORM_VEC3, kMaxPointLights);
    setUniform(SceneUniform::MA, l.mA.data(), RL_SHADER_UNIFORM_VEC4, 1);
    setUniform(SceneUniform::MD, l.mD.data(), RL_SHADER_UNIFORM_VEC4, 1);
    setUniform(SceneUniform::ME, &l.mE, RL_SHADER_UNIFORM_VEC3, 1);
    setUniform(SceneUniform::Track, l.track.data(), RL_SHADER_UNIFORM_IVEC3, 1);
    setUniform(SceneUniform::PSingle, &l.pSingle, RL_SHADER_UNIFORM_INT, 1);
}

void SceneRenderer::draw(IgbScene& scene, const Mat4& world, const DrawOverrides* overrides) {
    // Pass -1 draws opaque and blended meshes together in mesh order, and also keeps occluders
    // whole, since splitting needs both passes.
    drawFiltered(scene, world, -1, overrides);
}

float SceneRenderer::occluderFadeOf(size_t meshIndex) const {
    // Mesh 5 of scene 2 has the key (2 << 32) + 5 = 8589934597. The caller makes sure that the map
    // exists and sceneIndex is not negative; a mesh without an entry is not faded.
    const uint64_t key = static_cast<uint64_t>(meshIndex) + (static_cast<uint64_t>(sceneIndex) << 32);
    auto found = occluderFade->find(key);
    return found != occluderFade->end() ? found->second : 0.0f;
}

void SceneRenderer::setMatrices(const IgbScene& scene, const SceneMesh& mesh, const DrawState& state,
                                const Mat4& world) {
    Mat4 w;
    // With row vectors the products read left to right: mesh to world, then view, then projection.
    // Swapping the operands would apply the steps in the wrong order.
    mat4Multiply(w, scene.meshWorldMatrix(mesh), world);
    Mat4 modelView;
    mat4Multiply(modelView, w, view);
    Mat4 mvp;
    mat4Multiply(mvp, modelView, projection);
    setMatrix(SceneUniform::Mvp, mvp);
    setMatrix(SceneUniform::ModelView, modelView);
    setMatrix(SceneUniform::Model, w);
    const int32_t t = state.textureTransform;
    // An index of -1 or past the end falls back to the fixed matrix of the state. The current
    // matrices are up to date because drawFiltered evaluates the transforms first.
    const bool animated = t >= 0 && static_cast<size_t>(t) < scene.transforms.size();
    setMatrix(SceneUniform::TexMatrix, animated ? scene.transforms[static_cast<size_t>(t)].current : state.textureMatrix);
}

void SceneRenderer::setCutUniforms() {
    // A negative sceneIndex selects the character cut: dithering, its own strength, and a floor
    // height so low that the shader's height test does not shield any part.
    const bool character = sceneIndex < 0;
    setInt(SceneUniform::CutDither, character ? 1 : 0);
    setFloat(SceneUniform::CutStrength, character ? chrCutStrength : cut.strength);
    setFloat(SceneUniform::CutDepth, cut.depth);
    setFloat(SceneUniform::CutFloorY, character ? kNoFloorProtection : cut.floorY);
    setFloat(SceneUniform::CutDotPx, cut.dotPx);
    setVec2(SceneUniform::CutNear, cut.near);
    setVec2(SceneUniform::CutChrNear, cut.chrNear);
    if (cut.silhouette && cut.maskTexture != 0) {
        // A sampler uniform holds the number of a texture unit, not a texture id.
        setInt(SceneUniform::CutMask, kMaskTextureUnit);
        setVec2(SceneUniform::CutMaskSize, cut.maskSize);
        // The cut parameters stay the same during one drawFiltered call, so a flag is enough and
        // the mask id need not be compared.
        if (bound_.maskBound && submission == SceneSubmission::ByChange) return;
        rlActiveTextureSlot(kMaskTextureUnit);
        rlEnableTexture(cut.maskTexture);
        // bindTexture works on whichever unit is active, so unit 0 has to be selected again.
        rlActiveTextureSlot(0);
        bound_.maskBound = true;
    }
}

void SceneRenderer::bindTexture(uint32_t id) {
    // textureKnown tells a binding known to be 0 from one not known at all; without it, the first
    // untextured mesh could inherit a texture left by other drawing.
    if (bound_.textureKnown && bound_.texture == id && submission == SceneSubmission::ByChange) return;
    if (id != 0)
        rlEnableTexture(id);
    else
        rlDisableTexture();
    bound_.texture = id;
    bound_.textureKnown = true;
}

void SceneRenderer::applyGlState(const DrawState& state) {
    GlState wanted;
    // A fresh BoundState has known at false, so the first mesh of a call differs and applies its
    // full state.
    wanted.known = true;
    wanted.colorMask = state.colorMask;
    wanted.blendingOn = state.blendingOn;
    // Factors stay 0 while blending is off, so two meshes that differ only in unused factors count
    // as equal. The cull mode below is treated likewise, and any nonzero mode becomes 1.
    if (state.blendingOn) {
        wanted.blendSource = state.blendSource;
        wanted.blendDestination = state.blendDestination;
    }
    wanted.depthWriteOn = state.depthWriteOn;
    wanted.cullingOn = state.cullingOn;
    if (state.cullingOn) wanted.cullMode = state.cullMode == 0 ? 0 : 1;
    if (wanted == bound_.gl && submission == SceneSubmission::ByChange) return;
    bound_.gl = wanted;

    rlColorMask(state.colorMask[0], state.colorMask[1], state.colorMask[2], state.colorMask[3]);
    if (state.blendingOn) {
        rlEnableColorBlend();
        // The factors must come first, because rlgl applies the stored ones when the custom mode
        // is set.
        rlSetBlendFactors(blendFactorToGl(state.blendSource), blendFactorToGl(state.blendDestination), RL_FUNC_ADD);
        rlSetBlendMode(RL_BLEND_CUSTOM);
        // A blend mode change flushes raylib's batch with its own program, which
        // leaves no vertex array and no texture bound.
        rlEnableShader(program_);
        bound_.textureKnown = false;
        bound_.vertexArray = 0;
        bound_.maskBound = false;
    } else {
        rlDisableColorBlend();
    }
    if (state.depthWriteOn)
        rlEnableDepthMask();
    else
        rlDisableDepthMask();
    if (state.cullingOn) {
        rlEnableBackfaceCulling();
        rlSetCullFace(state.cullMode == 0 ? RL_CULL_FACE_BACK : RL_CULL_FACE_FRONT);
    } else {
        rlDisableBackfaceCulling();
    }
}

// Streams the mesh lacks read constants.
void SceneRenderer::setAttributeDefaults(const SceneMesh& mesh, const DrawState& state) {
    const bool everyDraw = submission == SceneSubmission::EveryDraw;
    // The colour is compared by value because it varies with the state. The normal and texture
    // coordinate constants are fixed, so a flag is enough for them.
    if (mesh.colors.empty() && (everyDraw || !bound_.colorDefaultKnown || bound_.colorDefault != state.color)) {
        rlSetVertexAttributeDefault(kColorAttribute, state.color.data(), RL_SHADER_ATTRIB_VEC4, 1);
        bound_.colorDefault = state.color;
        bound_.colorDefaultKnown = true;
    }
    if (mesh.normals.empty() && (everyDraw || !bound_.normalDefaultSet)) {
        const float facing[3] = {0.0f, 0.0f, 1.0f};
        rlSetVertexAttributeDefault(kNormalAttribute, facing, RL_SHADER_ATTRIB_VEC3, 1);
        bound_.normalDefaultSet = true;
    }
    if (mesh.texCoords.empty() && (everyDraw || !bound_.texCoordDefaultSet)) {
        const float origin[2] = {0.0f, 0.0f};
        rlSetVertexAttributeDefault(kTexCoordAttribute, origin, RL_SHADER_ATTRIB_VEC2, 1);
        bound_.texCoordDefaultSet = true;
    }
}

void SceneRenderer::drawMesh(const SceneMesh& mesh, const DrawState& state) {
    // Zero stands for no known binding. It cannot match a mesh here, since drawFiltered skips
    // meshes without a vertex array.
    if (bound_.vertexArray != mesh.vertexArray || submission == SceneSubmission::EveryDraw) {
        rlEnableVertexArray(mesh.vertexArray);
        bound_.vertexArray = mesh.vertexArray;
    }
    setAttributeDefaults(mesh, state);
    // Indices count from the mesh's own first vertex and GL adds the base: index 2 with a base of
    // 300 reads vertex 302. Meshes can thus share buffers holding more vertices than 16-bit
    // indices could reach.
    rlDrawVertexArrayElementsBaseVertex(static_cast<int>(mesh.firstIndex), static_cast<int>(mesh.indices.size()),
                                        mesh.baseVertex);
    if (submission == SceneSubmission::EveryDraw) {
        rlDisableVertexArray();
        bound_.vertexArray = 0;
    }
}

void SceneRenderer::drawFiltered(IgbScene& scene, const Mat4& world, int pass, const DrawOverrides* overrides) {
    // Without a program there is nothing to draw with; the frame shows without the 3D view.
    if (program_ == 0) return;
    scene.evaluateTransforms();

    // The mask pass draws without cuts, so the mask gets the whole shape.
    const bool cutting = cut.on && seeThroughActive && !maskPass;
    const int32_t cutMode = cutting ? (cut.silhouette ? 2 : 1) : 0;
    const bool fadesFloor = cutting && !cut.silhouette && sceneIndex >= 0 && occluderFade != nullptr;
    // Other drawing may have run since the last call: GL state is known only from here on.
    bound_ = BoundState{};
    for (size_t i = 0; i < scene.meshes.size(); ++i) {
        const SceneMesh& mesh = scene.meshes[i];
        if (mesh.vertexArray == 0 || mesh.indices.empty() || !scene.isMeshVisible(static_cast<int>(i))) continue;

        // A copy, because overrides and the fade below change it for this draw only.
        DrawState state = mesh.drawState;
        if (overrides != nullptr) applyOverrides(*overrides, state);

        // Occluders in front of the player: the far part stays opaque in pass 0,
        // the near part is drawn faded in pass 1.
        int32_t part = Whole;
        const float fade = fadesFloor ? occluderFadeOf(i) : 0.0f;
        if (fade > kFadeThreshold && pass >= 0) {
            if (state.blendingOn) {
                // A mesh that already blends is drawn once, in pass 1, with the alpha of its near
                // part scaled, so it needs no split.
                part = FadedInPlace;
            } else if (pass == kPassOpaque) {
                part = FarOnly;
            } else if (pass == kPassBlended) {
                // At most one hundredth of the near part's alpha would be left, and the far part
                // was handled in pass 0.
                if (fade >= kFadeGone) continue;
                part = NearFaded;
                // Turning blending on also lets this opaque mesh through the pass 1 filter below.
                state.blendingOn = true;
                state.blendSource = kFactorSrcAlpha;
                state.blendDestination = kFactorOneMinusSrcAlpha;
                // Without depth writes the faded part does not hide what is drawn behind it later.
                state.depthWriteOn = false;
            }
        }
        // The filters look at the state after overrides and fading, so an override can move a mesh
        // to the other pass.
        if (pass == kPassOpaque && state.blendingOn) continue;
        if (pass == kPassBlended && !state.blendingOn) continue;

        setMatrices(scene, mesh, state, world);
        uploadLights(state);

        const bool textured = state.texturingOn && state.texture != nullptr && state.texture->id != 0;
        setInt(SceneUniform::TexMatrixEnabled, state.textureMatrixOn ? 1 : 0);
        setInt(SceneUniform::TexEnabled, textured ? 1 : 0);
        // With a reference of 0.5 the program gets 64 and compares it with floor(alpha * 128 +
        // 0.001).
        setInt(SceneUniform::AlphaTest, state.alphaTestOn ? 1 : 0);
        setInt(SceneUniform::AlphaFunc, state.alphaFunction);
        // The console compares whole alpha steps (128 = 1.0). The reference comes from
        // the file: one outside an int's range saturates rather than overflow the cast.
        setFloat(SceneUniform::AlphaRef, static_cast<float>(floatToIntSaturated(state.alphaReference * 128.0f)));
        setInt(SceneUniform::FogEnabled, fogOn ? 1 : 0);
        setInt(SceneUniform::CutMode, cutMode);
        setInt(SceneUniform::MaskMode, maskPass ? 1 : 0);
        // A fade of 0.75 leaves the near part a quarter of its alpha.
        setFloat(SceneUniform::CutAlpha, 1.0f - fade);
        setInt(SceneUniform::CutPart, part);
        // When no cut is active the part stays Whole, so the shader does not read the cut values
        // left from earlier draws.
        if (cutMode != 0) setCutUniforms();

        // This must precede the texture and vertex array, since setting a blend mode can unbind
        // both.
        applyGlState(state);
        bindTexture(textured ? state.texture->id : 0);
        drawMesh(mesh, state);
    }
    // Left bound, the vertex array would take on an index buffer that other code binds later.
    if (bound_.vertexArray != 0) rlDisableVertexArray();
}

void SceneRenderer::endFrame() {
    // The colour mask limits clears as well as draws, so a channel left off would keep its old
    // contents. The same goes for the depth mask below.
    rlColorMask(true, true, true, true);
    rlDisableVertexArray();
    // Unit 1 is emptied first so that unit 0 is the active one at the end.
    rlActiveTextureSlot(kMaskTextureUnit);
    rlDisableTexture();
    rlActiveTextureSlot(0);
    rlDisableTexture();
    rlDisableShader();
    rlEnableColorBlend();
    rlSetBlendMode(RL_BLEND_ALPHA);
    rlEnableDepthMask();
    rlEnableBackfaceCulling();
    rlSetCullFace(RL_CULL_FACE_BACK);
}

}  // namespace zimbrel::alchemy
