/*
 * Draws the 2D layer and the bars around it through rlgl. init() builds the shader and a white
 * texture; drawFrame() has the draw list rebuilt for the window size, and execute() turns its
 * commands into rlgl vertices, changing GL state between commands where needed. rlgl queues
 * vertices and draws them later with the state of that moment, so both drawing paths flush the
 * queue before they change state and again before they put it back. Both also save and restore the
 * matrices.
 */
#include "game/ui2d/renderer_2d.h"

#include "game/ui2d/texture_bank.h"
#include "game/ui2d/wide_art.h"
#include "platform/log.h"
#include "rlgl.h"

namespace zimbrel::game {

namespace {

// The console's colour arithmetic in bytes: 128 is full intensity and full
// opacity; a fragment whose alpha is 2 or less is discarded (alpha test).
constexpr const char* kFragmentShader = R"(#version 330
in vec2 fragTexCoord;
in vec4 fragColor;
uniform sampler2D texture0;
uniform int mode;
out vec4 finalColor;
void main() {
    vec4 cf = floor(fragColor * 255.0 + 0.5);
    if (mode == 1) {
        vec4 ct = floor(texture(texture0, fragTexCoord) * 255.0 + 0.5);
        vec3 rgb = min(floor(ct.rgb * cf.rgb / 128.0), vec3(255.0));
        float a = min(floor(ct.a * cf.a / 128.0), 255.0);
        if (a <= 2.0) discard;
        finalColor = vec4(rgb / 255.0, min(a / 128.0, 1.0));
    } else {
        if (cf.a <= 2.0) discard;
        finalColor = vec4(min(min(cf.rgb, vec3(255.0)) / 128.0, vec3(1.0)), min(cf.a / 128.0, 1.0));
    }
}
)";

// The factors are set before the mode, because rlgl applies them when custom blending is selected.
// Darken ignores the source colour and scales what is on screen by 1 - alpha: the shader turns
// alpha 64 into 0.5, which halves the picture. Additive adds the source colour times its alpha.
void applyBlend(Blend2D blend) {
    switch (blend) {
        case Blend2D::Darken:
            rlSetBlendFactors(RL_ZERO, RL_ONE_MINUS_SRC_ALPHA, RL_FUNC_ADD);
            rlSetBlendMode(RL_BLEND_CUSTOM);
            break;
        case Blend2D::Additive:
            rlSetBlendFactors(RL_SRC_ALPHA, RL_ONE, RL_FUNC_ADD);
            rlSetBlendMode(RL_BLEND_CUSTOM);
            break;
        case Blend2D::Alpha: rlSetBlendMode(RL_BLEND_ALPHA); break;
    }
}

// GL rectangles count y from the bottom of the window.
void scissorTo(const DisplayRect& r, int windowHeight) { rlScissor(r.x, windowHeight - r.y - r.h, r.w, r.h); }

// The GL state of one command; `picture` is null while the scissor is left alone (no side margin).
void applyState(const DrawCommand2D& c, const DisplayRect* picture, int windowHeight, unsigned int program,
                int modeLoc) {
    if (c.depthWrite)
        rlEnableDepthMask();
    else
        rlDisableDepthMask();
    applyBlend(c.blend);
    if (picture) {
        if (c.scissor) {
            rlEnableScissorTest();
            scissorTo(*picture, windowHeight);
        } else {
            rlDisableScissorTest();
        }
    }
    rlEnableShader(program);
    // A uniform goes to the program in use, so the shader has to be enabled first.
    rlSetUniform(modeLoc, &c.mode, RL_SHADER_UNIFORM_INT, 1);
}

// The matrices a 2D pass replaces and gives back (rlgl's push and pop would
// move vertices through its CPU transform instead).
struct SavedMatrices {
    Matrix projection;
    Matrix modelview;
};

SavedMatrices setOrtho(double left, double right, double bottom, double top, double nearZ, double farZ) {
    // Both matrices are read before either is replaced; the caller hands them to restoreMatrices()
    // once its vertices are flushed.
    SavedMatrices saved{rlGetMatrixProjection(), rlGetMatrixModelview()};
    rlMatrixMode(RL_PROJECTION);
    rlLoadIdentity();
    rlOrtho(left, right, bottom, top, nearZ, farZ);
    rlMatrixMode(RL_MODELVIEW);
    rlLoadIdentity();
    return saved;
}

void restoreMatrices(const SavedMatrices& saved) {
    rlSetMatrixProjection(saved.projection);
    rlSetMatrixModelview(saved.modelview);
}

// Goes top-left, bottom-left, bottom-right, top-right in a projection with y downwards. That is
// counter-clockwise on the window, so the quad survives back-face culling.
void quad(float x0, float y0, float x1, float y1) {
    rlVertex2f(x0, y0);
    rlVertex2f(x0, y1);
    rlVertex2f(x1, y1);
    rlVertex2f(x1, y0);
}

}  // namespace

unsigned int renderer2DLoadProgram(const char* vertexCode, const char* fragmentCode, std::string* error) {
    // rlgl reports the compiler's and the linker's messages through the log;
    // it answers 0 for a stage that does not compile and its default program
    // for one that does not link, which would draw in the wrong colours.
    unsigned int program = rlLoadShaderCode(vertexCode, fragmentCode);
    if (program != 0 && program != rlGetShaderIdDefault()) return program;
    if (error) *error = program == 0 ? "a stage does not compile" : "the program does not link";
    return 0;
}

Renderer2D& Renderer2D::instance() {
    static Renderer2D renderer;
    return renderer;
}

bool Renderer2D::init() {
    if (program != 0) return true;
    std::string error;
    program = renderer2DLoadProgram(rlDefaultVertexShaderCode(), kFragmentShader, &error);
    if (program == 0) {
        logLine("2d: shader failed (" + error + "); the 2D layer is not drawn");
        return false;
    }
    modeLoc = rlGetLocationUniform(program, "mode");
    // -1 marks a location the program does not have. The array is a member because rlSetShader()
    // keeps the pointer, so it has to outlive the drawing.
    locations_.fill(-1);
    locations_[RL_SHADER_LOC_VERTEX_POSITION] = rlGetLocationAttrib(program, "vertexPosition");
    locations_[RL_SHADER_LOC_VERTEX_TEXCOORD01] = rlGetLocationAttrib(program, "vertexTexCoord");
    locations_[RL_SHADER_LOC_VERTEX_COLOR] = rlGetLocationAttrib(program, "vertexColor");
    locations_[RL_SHADER_LOC_MATRIX_MVP] = rlGetLocationUniform(program, "mvp");
    locations_[RL_SHADER_LOC_MAP_DIFFUSE] = rlGetLocationUniform(program, "texture0");
    const unsigned char pixel[4] = {255, 255, 255, 255};
    white = Texture2D{};
    white.id = rlLoadTexture(pixel, 1, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8, 1);
    white.width = 1;
    white.height = 1;
    white.mipmaps = 1;
    white.format = PIXELFORMAT_UNCOMPRESSED_R8G8B8A8;
    return true;
}

// The ids go back to 0 after their release, so a second call does not unload them again and a
// later init() builds them anew.
void Renderer2D::shutdown() {
    wideArtRelease();
    if (program != 0) rlUnloadShaderProgram(program);
    if (white.id != 0) rlUnloadTexture(white.id);
    program = 0;
    modeLoc = -1;
    white = Texture2D{};
}

void Renderer2D::drawLetterbox(int windowWidth, int windowHeight) {
    const DisplayRect vp = displayLayout(windowWidth, windowHeight).viewport;
    // A viewport that covers the window leaves no bars, and the GL state stays untouched.
    if (vp.x <= 0 && vp.y <= 0 && vp.w >= windowWidth && vp.h >= windowHeight) return;
    rlDrawRenderBatchActive();
    rlViewport(0, 0, windowWidth, windowHeight);
    // Bottom is the window height and top is 0, so the quads below use window pixels with y
    // counted downwards.
    const SavedMatrices saved = setOrtho(0, windowWidth, windowHeight, 0, -1, 1);
    rlDisableDepthTest();
    rlEnableColorBlend();
    rlSetBlendMode(RL_BLEND_ALPHA);
    const float w = static_cast<float>(windowWidth), h = static_cast<float>(windowHeight);
    const float x0 = static_cast<float>(vp.x), y0 = static_cast<float>(vp.y);
    const float x1 = static_cast<float>(vp.x + vp.w), y1 = static_cast<float>(vp.y + vp.h);
    rlBegin(RL_QUADS);
    rlSetTexture(white.id != 0 ? white.id : rlGetTextureIdDefault());
    rlColor4ub(0, 0, 0, 255);
    // The side bars take the full height and the other two only the width between them, so no area
    // is covered twice. In an 800 x 600 window with the viewport at (0, 75) and 800 x 450 in size,
    // x0 is 0 and x1 is 800, so no side bars appear; the rows 0 to 75 and 525 to 600 are filled.
    if (x0 > 0) quad(0, 0, x0, h);
    if (x1 < w) quad(x1, 0, w, h);
    if (y0 > 0 && x1 > x0) quad(x0, 0, x1, y0);
    if (y1 < h && x1 > x0) quad(x0, y1, x1, h);
    rlEnd();
    // Drawn now, because the queue would otherwise be drawn with the restored matrices.
    rlDrawRenderBatchActive();
    rlSetTexture(0);
    restoreMatrices(saved);
}

void Renderer2D::drawFrame(int windowWidth, int windowHeight) {
    if (windowWidth <= 0 || windowHeight <= 0) return;
    list_.batching = batching;
    // The list is a member, so lastList() can still show the latest frame's commands afterwards.
    buildDrawList2D(windowWidth, windowHeight, list_);
    execute(list_);
}

void Renderer2D::execute(const DrawList2D& list) {
    if (program == 0) return;
    const DisplayLayout& layout = list.layout;
    const bool wide = layout.sideMargin > 0;
    rlDrawRenderBatchActive();
    const DisplayRect& vp = layout.viewport;
    rlViewport(vp.x, list.windowHeight - vp.y - vp.h, vp.w, vp.h);
    // The half-unit edges put the middle of virtual row k at y = k: row 0 spans -0.5 to 0.5 and
    // row 447 ends at 447.5.
    const SavedMatrices saved = setOrtho(list.left, list.right, 447.5, -0.5, -1000, 1000);
    // The clear obeys the write masks. Depth writes must be on for it to reset the depth buffer,
    // and colour writes off so that the picture already drawn under the 2D layer stays.
    rlEnableDepthMask();
    rlColorMask(false, false, false, false);
    rlClearScreenBuffers();
    rlColorMask(true, true, true, true);
    rlEnableDepthTest();
    // Without culling, the winding of a command's triangles does not matter.
    rlDisableBackfaceCulling();
    rlEnableColorBlend();
    rlSetBlendMode(RL_BLEND_ALPHA);
    rlSetShader(program, locations_.data());

    const TextureBank& bank = TextureBank::instance();
    const bool perCommand = list.batching == Batching2D::PerCommand;
    const DrawCommand2D* applied = nullptr;  // the state the queued vertices are drawn with
    unsigned int appliedTexture = 0;
    for (const DrawCommand2D& c : list.commands) {
        // An explicit GL texture wins over the bank slot. A command with neither gets the white
        // texture, so the comparison below still has a real id.
        unsigned int textureId = white.id;
        if (c.glTexture != 0) {
            textureId = c.glTexture;
        } else if (c.mode == 1) {
            const Texture2D* texture = bank.texture(c.texture);
            // A slot without a loaded texture drops its command and leaves the applied state as it
            // was.
            if (!texture) continue;
            textureId = texture->id;
        }
        if (perCommand || !applied || !drawSameState(*applied, c) || appliedTexture != textureId) {
            // Depth writes, scissor and the uniform act at once, so what is queued is drawn first.
            rlDrawRenderBatchActive();
            applyState(c, wide ? &layout.picture : nullptr, list.windowHeight, program, modeLoc);
            // Points into the list's command array, which therefore must not change during the
            // loop.
            applied = &c;
            appliedTexture = textureId;
        }
        rlBegin(c.shape == Shape2D::Quads ? RL_QUADS : RL_TRIANGLES);
        rlSetTexture(textureId);
        for (uint32_t i = c.first; i < c.first + c.count; ++i) {
            const Vertex2D& v = list.vertices[i];
            rlColor4ub(v.r, v.g, v.b, v.a);
            rlTexCoord2f(v.u, v.v);
            rlVertex3f(v.x, v.y, v.z);
        }
        rlEnd();
    }
    rlDrawRenderBatchActive();

    // The last command may have left depth writes off, so they are turned on again for whatever is
    // drawn next.
    rlEnableDepthMask();
    rlDisableDepthTest();
    rlSetTexture(0);
    rlSetBlendMode(RL_BLEND_ALPHA);
    rlSetShader(rlGetShaderIdDefault(), rlGetShaderLocsDefault());
    // applyState() touches the scissor test only with side margins, so it is undone only then.
    if (wide) rlDisableScissorTest();
    rlEnableBackfaceCulling();
    restoreMatrices(saved);
    rlViewport(0, 0, list.windowWidth, list.windowHeight);
}

}  // namespace zimbrel::game
