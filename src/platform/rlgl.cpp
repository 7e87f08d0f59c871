// rlgl over OpenGL 3.3 core (functions through gl_api.h).
#include "rlgl.h"

#include "gl_api.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "raylib.h"

namespace {

// Queues immediate-mode vertices in CPU arrays and draws them through OpenGL in as few calls as it
// can, next to thin wrappers for buffers, textures, framebuffers and shaders. Begin, texture and
// vertex calls append to one batch, split into draw calls by primitive mode and texture.
// drawRenderBatch uploads that batch with the shader and matrices current at that moment, then
// empties it. The batch, matrices, blend factors and current shader share one static state, which
// rlglInit must fill under a current GL context before drawing and rlglClose clears.
constexpr int kBatchVertices = RL_DEFAULT_BATCH_BUFFER_ELEMENTS * 4;
// These slots map to texture units 1 and up. Unit 0 is kept for the texture of each queued draw
// call.
constexpr int kActiveTextureSlots = RL_DEFAULT_BATCH_MAX_TEXTURE_UNITS;

// ---------------------------------------------------------------------------
// Matrices, in raylib's convention: MatrixMultiply(a, b) applies a, then b.

Matrix matIdentity() {
    // Value initialisation zeroes the off-diagonal elements, so only the diagonal needs setting.
    Matrix m{};
    m.m0 = m.m5 = m.m10 = m.m15 = 1.0f;
    return m;
}

// Array index k holds element mk. This is the column order GL expects, so the translation m12,
// m13, m14 lands in the fourth column and uploads need no transpose.
void matToArray(const Matrix& m, float out[16]) {
    out[0] = m.m0; out[1] = m.m1; out[2] = m.m2; out[3] = m.m3;
    out[4] = m.m4; out[5] = m.m5; out[6] = m.m6; out[7] = m.m7;
    out[8] = m.m8; out[9] = m.m9; out[10] = m.m10; out[11] = m.m11;
    out[12] = m.m12; out[13] = m.m13; out[14] = m.m14; out[15] = m.m15;
}

Matrix matFromArray(const float a[16]) {
    Matrix m;
    m.m0 = a[0]; m.m1 = a[1]; m.m2 = a[2]; m.m3 = a[3];
    m.m4 = a[4]; m.m5 = a[5]; m.m6 = a[6]; m.m7 = a[7];
    m.m8 = a[8]; m.m9 = a[9]; m.m10 = a[10]; m.m11 = a[11];
    m.m12 = a[12]; m.m13 = a[13]; m.m14 = a[14]; m.m15 = a[15];
    return m;
}

// Each group of four in the arrays is a GL column, so the sum below computes right * left in
// column-vector terms, which makes left act first. Both operands are copied into local arrays
// before any result is written, so callers may assign the result back to an operand, as m =
// matMultiply(t, m) does.
Matrix matMultiply(const Matrix& left, const Matrix& right) {
    float l[16], r[16], o[16];
    matToArray(left, l);
    matToArray(right, r);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            o[4 * i + j] = l[4 * i + 0] * r[0 + j] + l[4 * i + 1] * r[4 + j] + l[4 * i + 2] * r[8 + j] +
                           l[4 * i + 3] * r[12 + j];
        }
    }
    return matFromArray(o);
}

// ---------------------------------------------------------------------------

struct DrawCall {
    // Lines and triangles are drawn as such; any other mode is drawn as quads through the index
    // buffer.
    int mode = RL_QUADS;
    int first = 0;  // first vertex in the batch arrays
    int count = 0;
    unsigned int textureId = 0;
};

// The CPU arrays are sized once by loadRenderBatch and never grow, and each one has a GL buffer of
// the same capacity. Empty arrays mean that no batch is loaded, which rlVertex3f uses as its test.
struct RenderBatch {
    unsigned int vao = 0;
    unsigned int vbo[4] = {0, 0, 0, 0};  // positions, texcoords, normals, colours
    unsigned int ebo = 0;                // quad indices 0 1 2 0 2 3, offset by base vertex
    std::vector<float> positions;
    std::vector<float> texcoords;
    std::vector<float> normals;
    std::vector<unsigned char> colors;
    DrawCall draws[RL_DEFAULT_BATCH_DRAWCALLS];
    // Stays at 1 or more, because currentDraw indexes drawCount - 1. An empty batch still has one
    // open draw call with a count of 0.
    int drawCount = 1;
    // Counts vertices over all the draw calls in the batch, and is also the index where the next
    // vertex is written.
    int vertexCounter = 0;
    // The z given to 2D vertices. It starts at -1, rises a little at each rlEnd and returns to -1
    // at each flush.
    float currentDepth = -1.0f;
    unsigned long long flushes = 0;  // batches drawn with vertices in them
};

struct RlglState {
    bool ready = false;
    RenderBatch batch;

    // Texture coordinate, normal and colour are sticky: rlVertex3f copies the values current at
    // that moment into each vertex, so they must be set before the vertex they are meant for.
    float texcoordx = 0, texcoordy = 0;
    float normalx = 0, normaly = 0, normalz = 1;
    unsigned char colorr = 255, colorg = 255, colorb = 255, colora = 255;

    int currentMatrixMode = RL_MODELVIEW;
    // Points at the modelview, projection or transform member of this same object. It stays valid
    // because the state lives in one static object; a copy of the struct would still point into
    // the source.
    Matrix* currentMatrix = nullptr;
    Matrix modelview = matIdentity();
    Matrix projection = matIdentity();
    Matrix transform = matIdentity();
    // While true, rlVertex3f and rlNormal3f apply transform on the CPU. It is set by a push in
    // modelview mode and cleared when the stack is empty again.
    bool transformRequired = false;
    // One stack serves both projection and modelview mode, so pushes and pops must be paired
    // within the same mode.
    Matrix stack[RL_MAX_MATRIX_STACK_SIZE];
    int stackCounter = 0;

    unsigned int defaultTextureId = 0;
    // Extra textures asked for by rlSetUniformSampler, where 0 marks a free slot. Every flush
    // clears them, so they hold for one batch only.
    unsigned int activeTextureId[kActiveTextureSlots] = {0, 0, 0, 0};
    unsigned int defaultVShaderId = 0;
    unsigned int defaultFShaderId = 0;
    unsigned int defaultShaderId = 0;
    int defaultShaderLocs[RL_MAX_SHADER_LOCATIONS];
    unsigned int currentShaderId = 0;
    // Borrowed pointer to the location table of the current shader, indexed by the RL_SHADER_LOC
    // constants. A null table makes the flush skip its uniforms.
    int* currentShaderLocs = nullptr;

    // Starts at -1, which stands for no mode applied yet. rlglInit replaces it once it has set
    // alpha blending itself.
    int currentBlendMode = -1;
    int glBlendSrcFactor = GL_SRC_ALPHA;
    int glBlendDstFactor = GL_ONE_MINUS_SRC_ALPHA;
    int glBlendEquation = GL_FUNC_ADD;
    int glBlendSrcFactorRGB = 0, glBlendDestFactorRGB = 0, glBlendSrcFactorAlpha = 0,
        glBlendDestFactorAlpha = 0, glBlendEquationRGB = 0, glBlendEquationAlpha = 0;
    // Tells rlSetBlendMode that stored custom factors differ from those last given to GL, so that
    // asking for the same custom mode again is not skipped.
    bool glCustomBlendModeModified = false;

    int framebufferWidth = 0;
    int framebufferHeight = 0;

    bool anisotropySupported = false;
    float maxAnisotropyLevel = 0.0f;
};

// The state is built on first use, so functions here can run before rlglInit. They then see
// default values and no GL objects.
RlglState& rl() {
    static RlglState state;
    return state;
}

DrawCall& currentDraw() {
    RenderBatch& b = rl().batch;
    return b.draws[b.drawCount - 1];
}

// Resets the whole table and not only the used entries. The default texture id is copied in here,
// so that texture has to exist before the batch is first loaded.
void resetDraws(RenderBatch& b) {
    for (DrawCall& d : b.draws) d = DrawCall{RL_QUADS, 0, 0, rl().defaultTextureId};
    b.drawCount = 1;
}

void drawRenderBatch();

// Starts a new draw call at the current vertex, flushing when the call table is full.
void nextDrawCall() {
    RenderBatch& b = rl().batch;
    // Read before the possible flush, since resetDraws puts every entry back to RL_QUADS and the
    // new draw call must go on with the caller's mode.
    int mode = currentDraw().mode;
    if (b.drawCount >= RL_DEFAULT_BATCH_DRAWCALLS) {
        // The flush leaves drawCount at 1, so the fresh first entry becomes the new draw call and
        // no increment is needed.
        drawRenderBatch();
    } else {
        b.drawCount++;
    }
    DrawCall& d = currentDraw();
    d.mode = mode;
    d.first = b.vertexCounter;
    d.count = 0;
    d.textureId = rl().defaultTextureId;
}

// Gives bits and not bytes per pixel, because some compressed formats use less than one byte. An
// unknown format gives 0, which makes its data size 0 as well.
int pixelBits(int format) {
    switch (format) {
        case RL_PIXELFORMAT_UNCOMPRESSED_GRAYSCALE: return 8;
        case RL_PIXELFORMAT_UNCOMPRESSED_GRAY_ALPHA:
        case RL_PIXELFORMAT_UNCOMPRESSED_R5G6B5:
        case RL_PIXELFORMAT_UNCOMPRESSED_R5G5B5A1:
        case RL_PIXELFORMAT_UNCOMPRESSED_R4G4B4A4: return 16;
        case RL_PIXELFORMAT_UNCOMPRESSED_R8G8B8A8: return 32;
        case RL_PIXELFORMAT_UNCOMPRESSED_R8G8B8: return 24;
        case RL_PIXELFORMAT_UNCOMPRESSED_R32: return 32;
        case RL_PIXELFORMAT_UNCOMPRESSED_R32G32B32: return 96;
        case RL_PIXELFORMAT_UNCOMPRESSED_R32G32B32A32: return 128;
        case RL_PIXELFORMAT_UNCOMPRESSED_R16: return 16;
        case RL_PIXELFORMAT_UNCOMPRESSED_R16G16B16: return 48;
        case RL_PIXELFORMAT_UNCOMPRESSED_R16G16B16A16: return 64;
        case RL_PIXELFORMAT_COMPRESSED_DXT1_RGB:
        case RL_PIXELFORMAT_COMPRESSED_DXT1_RGBA:
        case RL_PIXELFORMAT_COMPRESSED_ETC1_RGB:
        case RL_PIXELFORMAT_COMPRESSED_ETC2_RGB:
        case RL_PIXELFORMAT_COMPRESSED_PVRT_RGB:
        case RL_PIXELFORMAT_COMPRESSED_PVRT_RGBA: return 4;
        case RL_PIXELFORMAT_COMPRESSED_DXT3_RGBA:
        case RL_PIXELFORMAT_COMPRESSED_DXT5_RGBA:
        case RL_PIXELFORMAT_COMPRESSED_ETC2_EAC_RGBA:
        case RL_PIXELFORMAT_COMPRESSED_ASTC_4x4_RGBA: return 8;
        case RL_PIXELFORMAT_COMPRESSED_ASTC_8x8_RGBA: return 2;
        default: return 0;
    }
}

std::int64_t pixelDataSize(int width, int height, int format) {
    if (width <= 0 || height <= 0) return 0;
    // The product is widened to 64 bits before multiplying: 20000 x 20000 pixels at 128 bits is
    // 51,200,000,000 bits, too many for 32 bits, and gives 6,400,000,000 bytes. Rows are counted
    // without padding, so 5 x 3 pixels at 16 bits give 30 bytes.
    return static_cast<std::int64_t>(width) * height * pixelBits(format) / 8;
}

// ---------------------------------------------------------------------------
// Render batch

void loadRenderBatch() {
    RenderBatch& b = rl().batch;
    b.positions.assign(static_cast<size_t>(kBatchVertices) * 3, 0.0f);
    b.texcoords.assign(static_cast<size_t>(kBatchVertices) * 2, 0.0f);
    b.normals.assign(static_cast<size_t>(kBatchVertices) * 3, 0.0f);
    b.colors.assign(static_cast<size_t>(kBatchVertices) * 4, 0);

    // Six indices per four vertices turn each quad into two triangles. Quad 1 starts at vertex 4
    // and gets 4 5 6 4 6 7. The pattern never changes, so it is uploaded once as static data.
    std::vector<unsigned int> indices(static_cast<size_t>(kBatchVertices) / 4 * 6);
    for (size_t q = 0; q < indices.size() / 6; ++q) {
        unsigned int v = static_cast<unsigned int>(q * 4);
        unsigned int* i = &indices[q * 6];
        i[0] = v; i[1] = v + 1; i[2] = v + 2;
        i[3] = v; i[4] = v + 2; i[5] = v + 3;
    }

    glGenVertexArrays(1, &b.vao);
    // The vertex array must be bound before the attribute and element buffer calls below, since it
    // records them. A flush then only has to bind the vertex array.
    glBindVertexArray(b.vao);
    glGenBuffers(4, b.vbo);
    struct Stream { int location; int components; GLenum type; bool normalized; size_t bytes; };
    // The order must match the uploads in drawRenderBatch: positions, texcoords, normals, colours.
    // Colours are normalised, so the shader sees byte 255 as 1.0.
    const Stream streams[4] = {
        {RL_DEFAULT_SHADER_ATTRIB_LOCATION_POSITION, 3, GL_FLOAT, false, b.positions.size() * sizeof(float)},
        {RL_DEFAULT_SHADER_ATTRIB_LOCATION_TEXCOORD, 2, GL_FLOAT, false, b.texcoords.size() * sizeof(float)},
        {RL_DEFAULT_SHADER_ATTRIB_LOCATION_NORMAL, 3, GL_FLOAT, false, b.normals.size() * sizeof(float)},
        {RL_DEFAULT_SHADER_ATTRIB_LOCATION_COLOR, 4, GL_UNSIGNED_BYTE, true, b.colors.size()},
    };
    for (int i = 0; i < 4; ++i) {
        glBindBuffer(GL_ARRAY_BUFFER, b.vbo[i]);
        // Passing no data only reserves the full capacity. Later flushes overwrite the front part
        // and never resize the buffer.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(streams[i].bytes), nullptr, GL_DYNAMIC_DRAW);
        glEnableVertexAttribArray(streams[i].location);
        // This call ties the attribute to the buffer bound to GL_ARRAY_BUFFER right now, so each
        // buffer has to be bound before its pointer is set.
        glVertexAttribPointer(streams[i].location, streams[i].components, streams[i].type,
                              streams[i].normalized ? GL_TRUE : GL_FALSE, 0, nullptr);
    }
    glGenBuffers(1, &b.ebo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(unsigned int)),
                 indices.data(), GL_STATIC_DRAW);
    // The vertex array is released while the element buffer is still bound. Unbinding the element
    // buffer first would remove it from the vertex array, and quads would have no indices.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    resetDraws(b);
    b.vertexCounter = 0;
    b.currentDepth = -1.0f;
    TraceLog(LOG_INFO, "RLGL: Render batch vertex buffers loaded successfully in RAM (CPU)");
}

void unloadRenderBatch() {
    RenderBatch& b = rl().batch;
    glBindVertexArray(0);
    if (b.vao) glDeleteVertexArrays(1, &b.vao);
    if (b.vbo[0]) glDeleteBuffers(4, b.vbo);
    if (b.ebo) glDeleteBuffers(1, &b.ebo);
    // Assigning a fresh batch empties the CPU arrays and zeroes the ids, so later vertices are
    // ignored and later flushes draw nothing. The flush counter restarts too.
    b = RenderBatch{};
}

// Writes from the start of the buffer, so bytes must not exceed the capacity reserved in
// loadRenderBatch. The buffer stays bound afterwards.
void uploadStream(unsigned int vbo, const void* data, size_t bytes) {
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

// A location of -1 means the shader lacks that uniform. The target program must already be in use,
// because glUniform calls act on the current program.
void setUniformMatrixIfUsed(int* locs, int index, const Matrix& m) {
    if (locs == nullptr || locs[index] == -1) return;
    float a[16];
    matToArray(m, a);
    glUniformMatrix4fv(locs[index], 1, GL_FALSE, a);
}

// Draws everything queued with the matrices and program current now, then empties the batch.
void drawRenderBatch() {
    RlglState& s = rl();
    RenderBatch& b = s.batch;
    // Without vertices or without a vertex array no GL call is made, but the reset at the end
    // still runs and clears the texture slots.
    if (b.vertexCounter > 0 && b.vao != 0) {
        ++b.flushes;
        size_t n = static_cast<size_t>(b.vertexCounter);
        glBindVertexArray(b.vao);
        uploadStream(b.vbo[0], b.positions.data(), n * 3 * sizeof(float));
        uploadStream(b.vbo[1], b.texcoords.data(), n * 2 * sizeof(float));
        uploadStream(b.vbo[2], b.normals.data(), n * 3 * sizeof(float));
        uploadStream(b.vbo[3], b.colors.data(), n * 4);
        glBindBuffer(GL_ARRAY_BUFFER, 0);

        glUseProgram(s.currentShaderId);
        int* locs = s.currentShaderLocs;
        // The transform matrix is left out of the product because rlVertex3f has already applied
        // it to the positions. Modelview comes first, then projection.
        setUniformMatrixIfUsed(locs, RL_SHADER_LOC_MATRIX_MVP, matMultiply(s.modelview, s.projection));
        setUniformMatrixIfUsed(locs, RL_SHADER_LOC_MATRIX_PROJECTION, s.projection);
        setUniformMatrixIfUsed(locs, RL_SHADER_LOC_MATRIX_VIEW, s.modelview);
        setUniformMatrixIfUsed(locs, RL_SHADER_LOC_MATRIX_MODEL, s.transform);
        if (locs != nullptr) {
            // White is the neutral tint: the default shader multiplies by it, so vertex colours
            // pass through unchanged.
            if (locs[RL_SHADER_LOC_COLOR_DIFFUSE] != -1) glUniform4f(locs[RL_SHADER_LOC_COLOR_DIFFUSE], 1, 1, 1, 1);
            if (locs[RL_SHADER_LOC_MAP_DIFFUSE] != -1) glUniform1i(locs[RL_SHADER_LOC_MAP_DIFFUSE], 0);
        }
        for (int i = 0; i < kActiveTextureSlots; ++i) {
            if (s.activeTextureId[i] == 0) continue;
            // Slot i goes to unit i + 1, the same number rlSetUniformSampler stored in the sampler
            // uniform. The two must stay in step.
            glActiveTexture(GL_TEXTURE1 + i);
            glBindTexture(GL_TEXTURE_2D, s.activeTextureId[i]);
        }
        // Unit 0 must be active again before the loop, or the draw calls' textures would be bound
        // to the last extra unit instead of the one the diffuse sampler reads.
        glActiveTexture(GL_TEXTURE0);
        for (int i = 0; i < b.drawCount; ++i) {
            const DrawCall& d = b.draws[i];
            // A draw call can be open without vertices, for instance right after a reset or a
            // texture change.
            if (d.count <= 0) continue;
            glBindTexture(GL_TEXTURE_2D, d.textureId);
            if (d.mode == RL_LINES || d.mode == RL_TRIANGLES) {
                glDrawArrays(d.mode == RL_LINES ? GL_LINES : GL_TRIANGLES, d.first, d.count);
            } else {
                // The index buffer counts from 0, and the base vertex moves it to where this draw
                // call begins, which need not be a multiple of 4. With first 6 and count 8, 12
                // indices are drawn and cover vertices 6 to 13. The division drops an unfinished
                // quad, so 7 vertices draw one.
                glDrawElementsBaseVertex(GL_TRIANGLES, d.count / 4 * 6, GL_UNSIGNED_INT, nullptr, d.first);
            }
        }
        glBindVertexArray(0);
        glBindTexture(GL_TEXTURE_2D, 0);
        for (int i = 0; i < kActiveTextureSlots; ++i) {
            if (s.activeTextureId[i] == 0) continue;
            glActiveTexture(GL_TEXTURE1 + i);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        glActiveTexture(GL_TEXTURE0);
        glUseProgram(0);
    }
    // The reset runs on every call, drawn or not. Mode and texture fall back to quads and the
    // default texture, so a caller that goes on with the same primitive must restore them, as
    // rlCheckRenderBatchLimit does.
    b.vertexCounter = 0;
    b.currentDepth = -1.0f;
    resetDraws(b);
    for (unsigned int& id : s.activeTextureId) id = 0;
}

// ---------------------------------------------------------------------------
// Default texture and shader

const char* const kDefaultVertexShader =
    "#version 330\n"
    "in vec3 vertexPosition;\n"
    "in vec2 vertexTexCoord;\n"
    "in vec4 vertexColor;\n"
    "out vec2 fragTexCoord;\n"
    "out vec4 fragColor;\n"
    "uniform mat4 mvp;\n"
    "void main()\n"
    "{\n"
    "    fragTexCoord = vertexTexCoord;\n"
    "    fragColor = vertexColor;\n"
    "    gl_Position = mvp*vec4(vertexPosition, 1.0);\n"
    "}\n";

// Multiplies texture, tint and vertex colour. With the 1x1 white default texture and a white tint,
// the result is the plain vertex colour, so shapes and textured quads share one shader.
const char* kDefaultFragmentShader =
    "#version 330\n"
    "in vec2 fragTexCoord;\n"
    "in vec4 fragColor;\n"
    "out vec4 finalColor;\n"
    "uniform sampler2D texture0;\n"
    "uniform vec4 colDiffuse;\n"
    "void main()\n"
    "{\n"
    "    vec4 texelColor = texture(texture0, fragTexCoord);\n"
    "    finalColor = texelColor*colDiffuse*fragColor;\n"
    "}\n";

void loadShaderDefault() {
    RlglState& s = rl();
    // Location 0 is valid, so unused entries need -1. Filling the table first also leaves it
    // usable as all absent if loading fails and the function returns early.
    for (int& loc : s.defaultShaderLocs) loc = -1;
    s.defaultVShaderId = rlCompileShader(kDefaultVertexShader, GL_VERTEX_SHADER);
    s.defaultFShaderId = rlCompileShader(kDefaultFragmentShader, GL_FRAGMENT_SHADER);
    // The two shader objects are kept after linking, because rlLoadShaderCode reuses them when a
    // caller supplies only one stage.
    s.defaultShaderId = rlLoadShaderProgram(s.defaultVShaderId, s.defaultFShaderId);
    if (s.defaultShaderId == 0) {
        TraceLog(LOG_WARNING, "SHADER: [ID %i] Failed to load default shader", s.defaultShaderId);
        return;
    }
    unsigned int id = s.defaultShaderId;
    s.defaultShaderLocs[RL_SHADER_LOC_VERTEX_POSITION] = glGetAttribLocation(id, RL_DEFAULT_SHADER_ATTRIB_NAME_POSITION);
    s.defaultShaderLocs[RL_SHADER_LOC_VERTEX_TEXCOORD01] = glGetAttribLocation(id, RL_DEFAULT_SHADER_ATTRIB_NAME_TEXCOORD);
    s.defaultShaderLocs[RL_SHADER_LOC_VERTEX_COLOR] = glGetAttribLocation(id, RL_DEFAULT_SHADER_ATTRIB_NAME_COLOR);
    s.defaultShaderLocs[RL_SHADER_LOC_MATRIX_MVP] = glGetUniformLocation(id, RL_DEFAULT_SHADER_UNIFORM_NAME_MVP);
    s.defaultShaderLocs[RL_SHADER_LOC_COLOR_DIFFUSE] = glGetUniformLocation(id, RL_DEFAULT_SHADER_UNIFORM_NAME_COLOR);
    s.defaultShaderLocs[RL_SHADER_LOC_MAP_DIFFUSE] = glGetUniformLocation(id, RL_DEFAULT_SHADER_SAMPLER2D_NAME_TEXTURE0);
    TraceLog(LOG_INFO, "SHADER: [ID %i] Default shader loaded successfully", id);
}

void unloadShaderDefault() {
    RlglState& s = rl();
    glUseProgram(0);
    if (s.defaultShaderId != 0) {
        // Shaders are detached before the deletes below, since GL only marks an attached shader
        // for deletion and keeps it until it is detached.
        glDetachShader(s.defaultShaderId, s.defaultVShaderId);
        glDetachShader(s.defaultShaderId, s.defaultFShaderId);
        glDeleteProgram(s.defaultShaderId);
    }
    if (s.defaultVShaderId != 0) glDeleteShader(s.defaultVShaderId);
    if (s.defaultFShaderId != 0) glDeleteShader(s.defaultFShaderId);
    s.defaultShaderId = s.defaultVShaderId = s.defaultFShaderId = 0;
}

// Relies on the order of the format constants: the compressed ones must all come at or after
// DXT1_RGB, and the uncompressed ones before it.
bool rlIsCompressedFormat(int format) { return format >= RL_PIXELFORMAT_COMPRESSED_DXT1_RGB; }

}  // namespace

extern "C" {

// ---------------------------------------------------------------------------
// Matrices

void rlMatrixMode(int mode) {
    RlglState& s = rl();
    // An unlisted mode leaves the pointer where it was but is still recorded, and push and pop
    // then skip their modelview handling.
    if (mode == RL_PROJECTION) s.currentMatrix = &s.projection;
    else if (mode == RL_MODELVIEW) s.currentMatrix = &s.modelview;
    s.currentMatrixMode = mode;
}

void rlPushMatrix(void) {
    RlglState& s = rl();
    if (s.stackCounter >= RL_MAX_MATRIX_STACK_SIZE) {
        TraceLog(LOG_ERROR, "RLGL: Matrix stack overflow (RL_MAX_MATRIX_STACK_SIZE)");
        return;
    }
    // In modelview mode a push redirects later matrix calls from modelview to transform, which is
    // applied per vertex on the CPU. Objects can thus be moved without a flush, since modelview
    // itself, read only at flush time, stays the same for the whole batch.
    if (s.currentMatrixMode == RL_MODELVIEW) {
        s.transformRequired = true;
        s.currentMatrix = &s.transform;
    }
    if (s.currentMatrix == nullptr) s.currentMatrix = &s.modelview;
    // Saves a copy and leaves the current matrix as it is, so later calls build on it. After a
    // push, rlTranslatef(5, 0, 0) makes vertex (1, 2) be stored as (6, 2).
    s.stack[s.stackCounter] = *s.currentMatrix;
    s.stackCounter++;
}

void rlPopMatrix(void) {
    RlglState& s = rl();
    // A pop on an empty stack restores nothing.
    if (s.stackCounter > 0 && s.currentMatrix != nullptr) {
        *s.currentMatrix = s.stack[s.stackCounter - 1];
        s.stackCounter--;
    }
    // The outermost pop ends the CPU transform, and matrix calls act on modelview again. Inner
    // pops keep transform current, so nested pushes go on combining.
    if (s.stackCounter == 0 && s.currentMatrixMode == RL_MODELVIEW) {
        s.currentMatrix = &s.modelview;
        s.transformRequired = false;
    }
}

void rlLoadIdentity(void) {
    RlglState& s = rl();
    if (s.currentMatrix == nullptr) s.currentMatrix = &s.modelview;
    *s.currentMatrix = matIdentity();
}

// Falls back to modelview when no matrix was chosen, so the matrix functions also work on a state
// that rlglInit has not set up.
static Matrix& currentMatrixRef() {
    RlglState& s = rl();
    if (s.currentMatrix == nullptr) s.currentMatrix = &s.modelview;
    return *s.currentMatrix;
}

void rlTranslatef(float x, float y, float z) {
    Matrix t = matIdentity();
    t.m12 = x;
    t.m13 = y;
    t.m14 = z;
    Matrix& m = currentMatrixRef();
    // The new matrix goes on the left and so acts before what is already there, meaning that the
    // last call made is the first applied. rlTranslatef(10, 0, 0) followed by rlScalef(2, 2, 2)
    // takes x = 1 to 2 and then to 12.
    m = matMultiply(t, m);
}

// Takes degrees and an axis of any non-zero length. A 90 degree turn about z gives m1 = 1 and m4 =
// -1, which moves (1, 0) to (0, 1), counter-clockwise with y pointing up.
void rlRotatef(float angle, float x, float y, float z) {
    Matrix r = matIdentity();
    float len = std::sqrt(x * x + y * y + z * z);
    // The formula below needs a unit axis. The test skips the division for axes that already have
    // length 1 and avoids dividing by zero.
    if (len != 1.0f && len != 0.0f) {
        x /= len;
        y /= len;
        z /= len;
    }
    float sinres = std::sin(DEG2RAD * angle);
    float cosres = std::cos(DEG2RAD * angle);
    float t = 1.0f - cosres;
    r.m0 = x * x * t + cosres;
    r.m1 = y * x * t + z * sinres;
    r.m2 = z * x * t - y * sinres;
    r.m4 = x * y * t - z * sinres;
    r.m5 = y * y * t + cosres;
    r.m6 = z * y * t + x * sinres;
    r.m8 = x * z * t + y * sinres;
    r.m9 = y * z * t - x * sinres;
    r.m10 = z * z * t + cosres;
    Matrix& m = currentMatrixRef();
    m = matMultiply(r, m);
}

void rlScalef(float x, float y, float z) {
    Matrix sc = matIdentity();
    sc.m0 = x;
    sc.m5 = y;
    sc.m10 = z;
    Matrix& m = currentMatrixRef();
    m = matMultiply(sc, m);
}

// Reads 16 floats in the order matToArray writes. Like the other transforms, the given matrix acts
// before the current one.
void rlMultMatrixf(const float* matf) {
    Matrix& m = currentMatrixRef();
    m = matMultiply(matFromArray(matf), m);
}

// Needs left and right, bottom and top, and znear and zfar to differ, as their differences are
// divisors. With znear 1 and zfar 3, m10 is -2 and m14 is -3: z = -1 gives depth -1 and z = -3
// gives 3 / 3 = 1.
void rlFrustum(double left, double right, double bottom, double top, double znear, double zfar) {
    Matrix f{};
    float rl_ = static_cast<float>(right - left);
    float tb = static_cast<float>(top - bottom);
    float fn = static_cast<float>(zfar - znear);
    f.m0 = static_cast<float>(znear * 2.0) / rl_;
    f.m5 = static_cast<float>(znear * 2.0) / tb;
    f.m8 = static_cast<float>(right + left) / rl_;
    f.m9 = static_cast<float>(top + bottom) / tb;
    f.m10 = -static_cast<float>(zfar + znear) / fn;
    // Copies -z into w, and the divide by w then makes distant points smaller. m15 stays 0 for the
    // same reason.
    f.m11 = -1.0f;
    f.m14 = -static_cast<float>(zfar * znear * 2.0) / fn;
    Matrix& m = currentMatrixRef();
    // Here the current matrix is the left operand, so the projection acts after it, the reverse of
    // translate, rotate and scale. Without rlLoadIdentity first, the projection is added to the
    // one already there.
    m = matMultiply(m, f);
}

// Maps the box to -1..1 on each axis, so no pair of limits may be equal. With left 0 and right
// 800, m0 is 0.0025 and m12 is -1: x = 0 gives -1 and x = 800 gives 1. Passing bottom 600 and top
// 0 puts y = 0 at the top of the screen.
void rlOrtho(double left, double right, double bottom, double top, double znear, double zfar) {
    Matrix o{};
    float rl_ = static_cast<float>(right - left);
    float tb = static_cast<float>(top - bottom);
    float fn = static_cast<float>(zfar - znear);
    o.m0 = 2.0f / rl_;
    o.m5 = 2.0f / tb;
    o.m10 = -2.0f / fn;
    o.m12 = -static_cast<float>(left + right) / rl_;
    o.m13 = -static_cast<float>(top + bottom) / tb;
    o.m14 = -static_cast<float>(zfar + znear) / fn;
    o.m15 = 1.0f;
    Matrix& m = currentMatrixRef();
    m = matMultiply(m, o);
}

void rlViewport(int x, int y, int width, int height) { glViewport(x, y, width, height); }

Matrix rlGetMatrixModelview(void) { return rl().modelview; }
Matrix rlGetMatrixProjection(void) { return rl().projection; }
Matrix rlGetMatrixTransform(void) { return rl().transform; }
// Replaces the matrix without a flush. Vertices already queued will be drawn with the new one, so
// call rlDrawRenderBatchActive first if they need the old; the same holds for
// rlSetMatrixModelview.
void rlSetMatrixProjection(Matrix proj) { rl().projection = proj; }
void rlSetMatrixModelview(Matrix view) { rl().modelview = view; }

// ---------------------------------------------------------------------------
// Immediate mode

void rlBegin(int mode) {
    DrawCall& d = currentDraw();
    // Staying in the same mode keeps the draw call open, so successive groups with one texture
    // merge into a single GL draw.
    if (d.mode == mode) return;
    if (d.count > 0) nextDrawCall();
    DrawCall& n = currentDraw();
    n.mode = mode;
    n.first = rl().batch.vertexCounter;
    n.count = 0;
    // A change of mode also drops the texture back to the default one. A texture chosen before
    // such an rlBegin is lost, so rlSetTexture has to come after it.
    n.textureId = rl().defaultTextureId;
}

void rlEnd(void) {
    // Each primitive group sits slightly in front of the previous one.
    rl().batch.currentDepth += 1.0f / 20000.0f;
}

// Transforms the position if a push is active, makes room in the batch, then writes the vertex
// with the current texcoord, normal and colour. The position is final here, so later matrix pushes
// or pops do not affect it.
void rlVertex3f(float x, float y, float z) {
    RlglState& s = rl();
    RenderBatch& b = s.batch;
    if (b.positions.empty()) return;  // no GL context
    float tx = x, ty = y, tz = z;
    if (s.transformRequired) {
        const Matrix& t = s.transform;
        tx = t.m0 * x + t.m4 * y + t.m8 * z + t.m12;
        ty = t.m1 * x + t.m5 * y + t.m9 * z + t.m13;
        tz = t.m2 * x + t.m6 * y + t.m10 * z + t.m14;
    }
    // A new batch may only start between whole primitives.
    if (b.vertexCounter > kBatchVertices - 4) {
        const DrawCall& d = currentDraw();
        // Vertices per primitive for the open draw call. Only the current draw call's count
        // matters, because each draw call starts on a primitive boundary.
        int per = d.mode == RL_LINES ? 2 : (d.mode == RL_TRIANGLES ? 3 : 4);
        // With K for kBatchVertices, this point is reached from K - 3 on, where a quad may no
        // longer fit. Asking for per + 1 makes the limit test succeed even for lines, as K - 3 + 3
        // reaches K. A quad begun at K - 4 is left alone and ends exactly at K.
        if (d.count % per == 0) rlCheckRenderBatchLimit(per + 1);
    }
    if (b.vertexCounter >= kBatchVertices) rlCheckRenderBatchLimit(1);

    size_t v = static_cast<size_t>(b.vertexCounter);
    b.positions[3 * v] = tx;
    b.positions[3 * v + 1] = ty;
    b.positions[3 * v + 2] = tz;
    b.texcoords[2 * v] = s.texcoordx;
    b.texcoords[2 * v + 1] = s.texcoordy;
    b.normals[3 * v] = s.normalx;
    b.normals[3 * v + 1] = s.normaly;
    b.normals[3 * v + 2] = s.normalz;
    b.colors[4 * v] = s.colorr;
    b.colors[4 * v + 1] = s.colorg;
    b.colors[4 * v + 2] = s.colorb;
    b.colors[4 * v + 3] = s.colora;
    b.vertexCounter++;
    // The counter and the draw call's count must rise together. The counter places the next
    // vertex, and the count decides how many are drawn from first on.
    currentDraw().count++;
}

// Uses the batch depth as z, so 2D groups drawn later lie nearer than earlier ones when depth
// testing is on.
void rlVertex2f(float x, float y) { rlVertex3f(x, y, rl().batch.currentDepth); }
void rlVertex2i(int x, int y) { rlVertex3f(static_cast<float>(x), static_cast<float>(y), rl().batch.currentDepth); }

void rlTexCoord2f(float x, float y) {
    rl().texcoordx = x;
    rl().texcoordy = y;
}

// Uses only the 3x3 part of the transform, since a direction must not be moved by the translation.
// The result is scaled to length 1, and a zero vector is stored as zero.
void rlNormal3f(float x, float y, float z) {
    RlglState& s = rl();
    float nx = x, ny = y, nz = z;
    if (s.transformRequired) {
        const Matrix& t = s.transform;
        nx = t.m0 * x + t.m4 * y + t.m8 * z;
        ny = t.m1 * x + t.m5 * y + t.m9 * z;
        nz = t.m2 * x + t.m6 * y + t.m10 * z;
    }
    float len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (len != 0.0f) {
        nx /= len;
        ny /= len;
        nz /= len;
    }
    s.normalx = nx;
    s.normaly = ny;
    s.normalz = nz;
}

void rlColor4ub(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    RlglState& s = rl();
    s.colorr = r;
    s.colorg = g;
    s.colorb = b;
    s.colora = a;
}

// Components are expected in 0..1, and the cast cuts off the fraction: 0.5 gives 127.5 and is
// stored as 127.
void rlColor4f(float r, float g, float b, float a) {
    rlColor4ub(static_cast<unsigned char>(r * 255), static_cast<unsigned char>(g * 255),
               static_cast<unsigned char>(b * 255), static_cast<unsigned char>(a * 255));
}

void rlColor3f(float x, float y, float z) { rlColor4f(x, y, z, 1.0f); }

// ---------------------------------------------------------------------------
// Vertex arrays, buffers, textures, shaders, framebuffers: direct GL state

bool rlEnableVertexArray(unsigned int vaoId) {
    glBindVertexArray(vaoId);
    return true;
}
void rlDisableVertexArray(void) { glBindVertexArray(0); }
void rlEnableVertexBuffer(unsigned int id) { glBindBuffer(GL_ARRAY_BUFFER, id); }
void rlDisableVertexBuffer(void) { glBindBuffer(GL_ARRAY_BUFFER, 0); }
// The element buffer binding belongs to the vertex array bound at the time, so bind the vertex
// array before this call.
void rlEnableVertexBufferElement(unsigned int id) { glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, id); }
void rlDisableVertexBufferElement(void) { glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0); }
void rlEnableVertexAttribute(unsigned int index) { glEnableVertexAttribArray(index); }
void rlDisableVertexAttribute(unsigned int index) { glDisableVertexAttribArray(index); }

// Selects the unit that the texture calls after it act on. The batch expects unit 0 to be active
// between flushes.
void rlActiveTextureSlot(int slot) { glActiveTexture(GL_TEXTURE0 + slot); }
void rlEnableTexture(unsigned int id) { glBindTexture(GL_TEXTURE_2D, id); }
void rlDisableTexture(void) { glBindTexture(GL_TEXTURE_2D, 0); }

void rlTextureParameters(unsigned int id, int param, int value) {
    RlglState& s = rl();
    glBindTexture(GL_TEXTURE_2D, id);
    // Every call first puts anisotropy back to 1, whatever the parameter. Set the anisotropic
    // level last, or a later wrap or filter change undoes it.
    if (s.anisotropySupported) glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
    switch (param) {
        case RL_TEXTURE_WRAP_S:
        case RL_TEXTURE_WRAP_T:
        case RL_TEXTURE_MAG_FILTER:
        case RL_TEXTURE_MIN_FILTER:
            // The parameter goes straight to GL, which works because these RL_TEXTURE constants
            // are used as GL's own enum values.
            glTexParameteri(GL_TEXTURE_2D, static_cast<GLenum>(param), value);
            break;
        case RL_TEXTURE_FILTER_ANISOTROPIC:
            if (!s.anisotropySupported) {
                TraceLog(LOG_WARNING, "GL: Anisotropic filtering not supported");
            } else if (static_cast<float>(value) <= s.maxAnisotropyLevel) {
                glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, static_cast<float>(value));
            } else {
                TraceLog(LOG_WARNING, "TEXTURE: [ID %i] Maximum anisotropic filter level supported is %iX", id,
                         static_cast<int>(s.maxAnisotropyLevel));
                // A request above the driver's limit is lowered to the limit and not dropped.
                // Asking for 16 where the limit is 8 sets 8.
                glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, s.maxAnisotropyLevel);
            }
            break;
        case RL_TEXTURE_MIPMAP_BIAS_RATIO:
            // The bias comes as an integer in hundredths, so 50 sets a bias of 0.5.
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, static_cast<float>(value) / 100.0f);
            break;
        default:
            break;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

void rlEnableShader(unsigned int id) { glUseProgram(id); }
void rlDisableShader(void) { glUseProgram(0); }
void rlEnableFramebuffer(unsigned int id) { glBindFramebuffer(GL_FRAMEBUFFER, id); }
void rlDisableFramebuffer(void) { glBindFramebuffer(GL_FRAMEBUFFER, 0); }
// Asks GL for the binding instead of caching it, so the answer also reflects binds made elsewhere.
unsigned int rlGetActiveFramebuffer(void) {
    GLint id = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &id);
    return static_cast<unsigned int>(id);
}

void rlBindFramebuffer(unsigned int target, unsigned int framebuffer) {
    glBindFramebuffer(static_cast<GLenum>(target), framebuffer);
}
void rlBlitFramebuffer(int srcX, int srcY, int srcWidth, int srcHeight, int dstX, int dstY, int dstWidth,
                       int dstHeight, int bufferMask) {
    // As raylib: the sizes are passed on as the far corners.
    glBlitFramebuffer(srcX, srcY, srcWidth, srcHeight, dstX, dstY, dstWidth, dstHeight,
                      static_cast<GLbitfield>(bufferMask), GL_NEAREST);
}

// This and the other state switches below act on GL at once, while queued vertices are drawn
// later. Flush with rlDrawRenderBatchActive first if earlier vertices must keep the old state.
void rlEnableColorBlend(void) { glEnable(GL_BLEND); }
void rlDisableColorBlend(void) { glDisable(GL_BLEND); }
void rlEnableDepthTest(void) { glEnable(GL_DEPTH_TEST); }
void rlDisableDepthTest(void) { glDisable(GL_DEPTH_TEST); }
void rlEnableDepthMask(void) { glDepthMask(GL_TRUE); }
void rlDisableDepthMask(void) { glDepthMask(GL_FALSE); }
void rlEnableBackfaceCulling(void) { glEnable(GL_CULL_FACE); }
void rlDisableBackfaceCulling(void) { glDisable(GL_CULL_FACE); }
void rlColorMask(bool r, bool g, bool b, bool a) { glColorMask(r, g, b, a); }
void rlSetCullFace(int mode) {
    if (mode == RL_CULL_FACE_BACK) glCullFace(GL_BACK);
    else if (mode == RL_CULL_FACE_FRONT) glCullFace(GL_FRONT);
}
void rlEnableScissorTest(void) { glEnable(GL_SCISSOR_TEST); }
void rlDisableScissorTest(void) { glDisable(GL_SCISSOR_TEST); }
void rlScissor(int x, int y, int width, int height) { glScissor(x, y, width, height); }

void rlClearColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}
// As with any GL clear, the scissor box and the colour and depth masks still apply. With the depth
// mask off, the depth buffer keeps its contents.
void rlClearScreenBuffers(void) { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }

void rlSetBlendMode(int mode) {
    RlglState& s = rl();
    bool custom = mode == RL_BLEND_CUSTOM || mode == RL_BLEND_CUSTOM_SEPARATE;
    // Repeating the current mode costs nothing and does not split the batch. A custom mode is
    // applied again only if its factors changed since the last switch.
    if (s.currentBlendMode == mode && !(custom && s.glCustomBlendModeModified)) return;
    // Must run before GL's blend state changes, because the queued vertices belong to the old
    // mode.
    drawRenderBatch();
    switch (mode) {
        case RL_BLEND_ALPHA:
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glBlendEquation(GL_FUNC_ADD);
            break;
        case RL_BLEND_ADDITIVE:
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            glBlendEquation(GL_FUNC_ADD);
            break;
        case RL_BLEND_MULTIPLIED:
            glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
            glBlendEquation(GL_FUNC_ADD);
            break;
        case RL_BLEND_ADD_COLORS:
            glBlendFunc(GL_ONE, GL_ONE);
            glBlendEquation(GL_FUNC_ADD);
            break;
        case RL_BLEND_SUBTRACT_COLORS:
            glBlendFunc(GL_ONE, GL_ONE);
            glBlendEquation(GL_FUNC_SUBTRACT);
            break;
        case RL_BLEND_ALPHA_PREMULTIPLY:
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glBlendEquation(GL_FUNC_ADD);
            break;
        case RL_BLEND_CUSTOM:
            glBlendFunc(s.glBlendSrcFactor, s.glBlendDstFactor);
            glBlendEquation(s.glBlendEquation);
            break;
        // Needs rlSetBlendFactorsSeparate beforehand: the stored separate values start at 0, and 0
        // is not a valid blend equation.
        case RL_BLEND_CUSTOM_SEPARATE:
            glBlendFuncSeparate(s.glBlendSrcFactorRGB, s.glBlendDestFactorRGB, s.glBlendSrcFactorAlpha,
                                s.glBlendDestFactorAlpha);
            glBlendEquationSeparate(s.glBlendEquationRGB, s.glBlendEquationAlpha);
            break;
        default:
            break;
    }
    // An unlisted mode is remembered too, although GL's blend state was left as it was.
    s.currentBlendMode = mode;
    s.glCustomBlendModeModified = false;
}

// Only stores the values. They reach GL at the next rlSetBlendMode(RL_BLEND_CUSTOM), and the
// changed flag makes that call work even if the mode is already active.
void rlSetBlendFactors(int glSrcFactor, int glDstFactor, int glEquation) {
    RlglState& s = rl();
    if (s.glBlendSrcFactor != glSrcFactor || s.glBlendDstFactor != glDstFactor || s.glBlendEquation != glEquation) {
        s.glBlendSrcFactor = glSrcFactor;
        s.glBlendDstFactor = glDstFactor;
        s.glBlendEquation = glEquation;
        s.glCustomBlendModeModified = true;
    }
}

// Same scheme as rlSetBlendFactors, for RL_BLEND_CUSTOM_SEPARATE. Both functions share one changed
// flag, and any mode switch that goes through clears it.
void rlSetBlendFactorsSeparate(int glSrcRGB, int glDstRGB, int glSrcAlpha, int glDstAlpha, int glEqRGB,
                               int glEqAlpha) {
    RlglState& s = rl();
    if (s.glBlendSrcFactorRGB != glSrcRGB || s.glBlendDestFactorRGB != glDstRGB ||
        s.glBlendSrcFactorAlpha != glSrcAlpha || s.glBlendDestFactorAlpha != glDstAlpha ||
        s.glBlendEquationRGB != glEqRGB || s.glBlendEquationAlpha != glEqAlpha) {
        s.glBlendSrcFactorRGB = glSrcRGB;
        s.glBlendDestFactorRGB = glDstRGB;
        s.glBlendSrcFactorAlpha = glSrcAlpha;
        s.glBlendDestFactorAlpha = glDstAlpha;
        s.glBlendEquationRGB = glEqRGB;
        s.glBlendEquationAlpha = glEqAlpha;
        s.glCustomBlendModeModified = true;
    }
}

// ---------------------------------------------------------------------------
// rlgl itself

void rlglInit(int width, int height) {
    RlglState& s = rl();
    // Starts from a clean state and forgets any GL ids held before, so a running instance has to
    // be closed with rlglClose first.
    s = RlglState{};

    TraceLog(LOG_INFO, "GL: OpenGL device information:");
    TraceLog(LOG_INFO, "    > Vendor:   %s", reinterpret_cast<const char*>(glGetString(GL_VENDOR)));
    TraceLog(LOG_INFO, "    > Renderer: %s", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    TraceLog(LOG_INFO, "    > Version:  %s", reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    s.anisotropySupported = zimbrel::gl::hasExtension("GL_EXT_texture_filter_anisotropic") ||
                            zimbrel::gl::hasExtension("GL_ARB_texture_filter_anisotropic");
    if (s.anisotropySupported) glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &s.maxAnisotropyLevel);

    unsigned char white[4] = {255, 255, 255, 255};
    // The white texture comes before loadRenderBatch, because the batch copies its id into every
    // draw call. It lets untextured shapes use the same shader as textured ones.
    s.defaultTextureId = rlLoadTexture(white, 1, 1, RL_PIXELFORMAT_UNCOMPRESSED_R8G8B8A8, 1);
    if (s.defaultTextureId != 0)
        TraceLog(LOG_INFO, "TEXTURE: [ID %i] Default texture loaded successfully", s.defaultTextureId);
    else
        TraceLog(LOG_WARNING, "TEXTURE: Failed to load default texture");

    loadShaderDefault();
    // Set directly and not through rlSetShader, as nothing is queued yet and no flush is needed.
    s.currentShaderId = s.defaultShaderId;
    s.currentShaderLocs = s.defaultShaderLocs;

    loadRenderBatch();

    for (Matrix& m : s.stack) m = matIdentity();
    s.transform = matIdentity();
    s.projection = matIdentity();
    s.modelview = matIdentity();
    s.currentMatrix = &s.modelview;
    s.currentMatrixMode = RL_MODELVIEW;

    // Less-or-equal lets a later fragment at the same depth replace an earlier one once depth
    // testing is enabled.
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_DEPTH_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquation(GL_FUNC_ADD);
    glEnable(GL_BLEND);
    // Must match the blend calls just above, because rlSetBlendMode trusts this value and skips
    // the GL calls when alpha mode is requested next.
    s.currentBlendMode = RL_BLEND_ALPHA;
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glEnable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    // Pixel rows are passed without padding, so GL's default 4-byte row alignment is turned off
    // for uploads and for reads.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);

    s.framebufferWidth = width;
    s.framebufferHeight = height;

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    s.ready = true;
    TraceLog(LOG_INFO, "RLGL: Default OpenGL state initialized successfully (%i x %i)", width, height);
}

void rlglClose(void) {
    RlglState& s = rl();
    // Makes a second close, or a close without an init, do nothing.
    if (!s.ready) return;
    unloadRenderBatch();
    unloadShaderDefault();
    if (s.defaultTextureId != 0) {
        glDeleteTextures(1, &s.defaultTextureId);
        TraceLog(LOG_INFO, "TEXTURE: [ID %i] Default texture unloaded successfully", s.defaultTextureId);
    }
    // Clears all ids and pointers, so later vertex calls find empty arrays and return at once.
    s = RlglState{};
}

int rlGetVersion(void) { return RL_OPENGL_33; }
// The framebuffer sizes are only stored for callers to read back; setting them does not change the
// viewport.
void rlSetFramebufferWidth(int width) { rl().framebufferWidth = width; }
int rlGetFramebufferWidth(void) { return rl().framebufferWidth; }
void rlSetFramebufferHeight(int height) { rl().framebufferHeight = height; }
int rlGetFramebufferHeight(void) { return rl().framebufferHeight; }
unsigned int rlGetTextureIdDefault(void) { return rl().defaultTextureId; }
unsigned int rlGetShaderIdDefault(void) { return rl().defaultShaderId; }
// Points into the shared state, so callers must not free it. rlglClose resets that state.
int* rlGetShaderLocsDefault(void) { return rl().defaultShaderLocs; }

// ---------------------------------------------------------------------------
// Render batch

void rlDrawRenderBatchActive(void) { drawRenderBatch(); }
unsigned long long rlGetRenderBatchFlushes(void) { return rl().batch.flushes; }

// Returns true if it had to flush to make room. With K for kBatchVertices, 10 vertices are refused
// room once K - 10 are queued, since the sum must stay below K. Call it between primitives,
// because a flush in the middle of one would cut it in two.
bool rlCheckRenderBatchLimit(int vCount) {
    RenderBatch& b = rl().batch;
    if (b.vertexCounter + vCount < kBatchVertices) return false;
    int mode = currentDraw().mode;
    unsigned int texture = currentDraw().textureId;
    drawRenderBatch();
    // The flush reset the first draw call to quads and the default texture. Putting the saved mode
    // and texture back lets the caller continue as if no flush had happened.
    b.draws[0].mode = mode;
    b.draws[0].textureId = texture;
    return true;
}

void rlSetTexture(unsigned int id) {
    RenderBatch& b = rl().batch;
    // Id 0 does not change the texture: the open draw call keeps the one it has, so repeated set
    // and unset of one texture does not split the batch.
    if (id == 0) {
        if (b.vertexCounter >= kBatchVertices) drawRenderBatch();
        return;
    }
    if (currentDraw().textureId == id) return;
    // Only a draw call that already has vertices must be closed. An empty one is simply given the
    // new texture, and its mode is kept either way.
    if (currentDraw().count > 0) nextDrawCall();
    DrawCall& d = currentDraw();
    d.textureId = id;
    d.first = b.vertexCounter;
    d.count = 0;
}

// ---------------------------------------------------------------------------
// Vertex buffers

unsigned int rlLoadVertexArray(void) {
    unsigned int id = 0;
    glGenVertexArrays(1, &id);
    return id;
}

// The new buffer stays bound, so rlSetVertexAttribute can follow directly. The dynamic flag is
// only a usage hint to GL, and a null buffer reserves storage without filling it.
unsigned int rlLoadVertexBuffer(const void* buffer, int size, bool dynamic) {
    unsigned int id = 0;
    glGenBuffers(1, &id);
    glBindBuffer(GL_ARRAY_BUFFER, id);
    glBufferData(GL_ARRAY_BUFFER, size, buffer, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    return id;
}

unsigned int rlLoadVertexBufferElement(const void* buffer, int size, bool dynamic) {
    unsigned int id = 0;
    glGenBuffers(1, &id);
    // Binding an element buffer attaches it to the current vertex array, so the wanted vertex
    // array should be bound before loading.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, id);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, size, buffer, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    return id;
}

// Offset and size are in bytes and must lie within the storage reserved at load, as this call
// cannot enlarge it.
void rlUpdateVertexBuffer(unsigned int bufferId, const void* data, int dataSize, int offset) {
    glBindBuffer(GL_ARRAY_BUFFER, bufferId);
    glBufferSubData(GL_ARRAY_BUFFER, offset, dataSize, data);
}

void rlUpdateVertexBufferElements(unsigned int id, const void* data, int dataSize, int offset) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, id);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, offset, dataSize, data);
}

// Removes only the vertex array. The buffers it refers to are released separately with
// rlUnloadVertexBuffer.
void rlUnloadVertexArray(unsigned int vaoId) {
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vaoId);
    TraceLog(LOG_INFO, "VAO: [ID %i] Unloaded vertex array data from VRAM (GPU)", vaoId);
}

void rlUnloadVertexBuffer(unsigned int vboId) {
    glDeleteBuffers(1, &vboId);
    TraceLog(LOG_INFO, "VBO: Unloaded vertex data from VRAM (GPU)");
}

void rlSetVertexAttribute(unsigned int index, int compSize, int type, bool normalized, int stride, int offset) {
    // GL takes the byte offset in the form of a pointer, hence the cast. It counts from the start
    // of the buffer bound to GL_ARRAY_BUFFER at this moment.
    std::uintptr_t offsetNative = static_cast<std::uintptr_t>(offset);
    glVertexAttribPointer(index, compSize, static_cast<GLenum>(type), normalized ? GL_TRUE : GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetNative));
}

void rlSetVertexAttributeDivisor(unsigned int index, int divisor) {
    // A divisor of 0 advances the attribute per vertex; 1 advances it once per instance.
    glVertexAttribDivisor(index, static_cast<GLuint>(divisor));
}

// Gives the value GL uses for an attribute whose array is disabled. The type alone decides how
// many floats are read, so value must hold that many.
void rlSetVertexAttributeDefault(int locIndex, const void* value, int attribType, int count) {
    (void)count;
    const float* v = static_cast<const float*>(value);
    switch (attribType) {
        case RL_SHADER_ATTRIB_FLOAT: glVertexAttrib1fv(locIndex, v); break;
        case RL_SHADER_ATTRIB_VEC2: glVertexAttrib2fv(locIndex, v); break;
        case RL_SHADER_ATTRIB_VEC3: glVertexAttrib3fv(locIndex, v); break;
        case RL_SHADER_ATTRIB_VEC4: glVertexAttrib4fv(locIndex, v); break;
        default: TraceLog(LOG_WARNING, "SHADER: Failed to set attrib default value, data type not recognized");
    }
}

void rlDrawVertexArray(int offset, int count) { glDrawArrays(GL_TRIANGLES, offset, count); }

void rlDrawVertexArrayElements(int offset, int count, const void* buffer) {
    // buffer is an offset into the bound element buffer; offset counts 16-bit indices on top of it.
    std::uintptr_t base = reinterpret_cast<std::uintptr_t>(buffer);
    // Each index takes two bytes, so an offset of 6 moves the start by 12 bytes.
    if (offset > 0) base += static_cast<std::uintptr_t>(offset) * sizeof(unsigned short);
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(base));
}

void rlDrawVertexArrayElementsBaseVertex(int offset, int count, int baseVertex) {
    // offset counts 16-bit indices into the bound element buffer; baseVertex is added to each index.
    const std::uintptr_t base = static_cast<std::uintptr_t>(offset) * sizeof(unsigned short);
    glDrawElementsBaseVertex(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(base), baseVertex);
}

// ---------------------------------------------------------------------------
// Textures

void rlGetGlTextureFormats(int format, unsigned int* glInternalFormat, unsigned int* glFormat, unsigned int* glType) {
    *glInternalFormat = 0;
    *glFormat = 0;
    *glType = 0;
    // Sized internal formats are paired with the layout of the caller's pixels. Compressed and
    // unknown formats fall to the default and leave all three outputs at 0, which callers detect
    // by testing glInternalFormat.
    switch (format) {
        case RL_PIXELFORMAT_UNCOMPRESSED_GRAYSCALE: *glInternalFormat = GL_R8; *glFormat = GL_RED; *glType = GL_UNSIGNED_BYTE; break;
        case RL_PIXELFORMAT_UNCOMPRESSED_GRAY_ALPHA: *glInternalFormat = GL_RG8; *glFormat = GL_RG; *glType = GL_UNSIGNED_BYTE; break;
        case RL_PIXELFORMAT_UNCOMPRESSED_R5G6B5: *glInternalFormat = GL_RGB565; *glFormat = GL_RGB; *glType = GL_UNSIGNED_SHORT_5_6_5; break;
        case RL_PIXELFORMAT_UNCOMPRESSED_R8G8B8: *glInternalFormat = GL_RGB8; *glFormat = GL_RGB; *glType = GL_UNSIGNED_BYTE; break;
        case RL_PIXELFORMAT_UNCOMPRESSED_R5G5B5A1: *glInternalFormat = GL_RGB5_A1; *glFormat = GL_RGBA; *glType = GL_UNSIGNED_SHORT_5_5_5_1; break;
        case RL_PIXELFORMAT_UNCOMPRESSED_R4G4B4A4: *glInternalFormat = GL_RGBA4; *glFormat = GL_RGBA; *glType = GL_UNSIGNED_SHORT_4_4_4_4; break;
        case RL_PIXELFORMAT_UNCOMPRESSED_R8G8B8A8: *glInternalFormat = GL_RGBA8; *glFormat = GL_RGBA; *glType = GL_UNSIGNED_BYTE; break;
        case RL_PIXELFORMAT_UNCOMPRESSED_R32: *glInternalFormat = GL_R32F; *glFormat = GL_RED; *glType = GL_FLOAT; break;
        case RL_PIXELFORMAT_UNCOMPRESSED_R32G32B32: *glInternalFormat = GL_RGB32F; *glFormat = GL_RGB; *glType = GL_FLOAT; break;
        case RL_PIXELFORMAT_UNCOMPRESSED_R32G32B32A32: *glInternalFormat = GL_RGBA32F; *glFormat = GL_RGBA; *glType = GL_FLOAT; break;
        case RL_PIXELFORMAT_UNCOMPRESSED_R16: *glInternalFormat = GL_R16F; *glFormat = GL_RED; *glType = GL_HALF_FLOAT; break;
        case RL_PIXELFORMAT_UNCOMPRESSED_R16G16B16: *glInternalFormat = GL_RGB16F; *glFormat = GL_RGB; *glType = GL_HALF_FLOAT; break;
        case RL_PIXELFORMAT_UNCOMPRESSED_R16G16B16A16: *glInternalFormat = GL_RGBA16F; *glFormat = GL_RGBA; *glType = GL_HALF_FLOAT; break;
        default: TraceLog(LOG_WARNING, "TEXTURE: Current format not supported (%i)", format); break;
    }
}

const char* rlDefaultVertexShaderCode(void) { return kDefaultVertexShader; }

const char* rlGetPixelFormatName(unsigned int format) {
    switch (format) {
        case RL_PIXELFORMAT_UNCOMPRESSED_GRAYSCALE: return "GRAYSCALE";
        case RL_PIXELFORMAT_UNCOMPRESSED_GRAY_ALPHA: return "GRAY_ALPHA";
        case RL_PIXELFORMAT_UNCOMPRESSED_R5G6B5: return "R5G6B5";
        case RL_PIXELFORMAT_UNCOMPRESSED_R8G8B8: return "R8G8B8";
        case RL_PIXELFORMAT_UNCOMPRESSED_R5G5B5A1: return "R5G5B5A1";
        case RL_PIXELFORMAT_UNCOMPRESSED_R4G4B4A4: return "R4G4B4A4";
        case RL_PIXELFORMAT_UNCOMPRESSED_R8G8B8A8: return "R8G8B8A8";
        case RL_PIXELFORMAT_UNCOMPRESSED_R32: return "R32";
        case RL_PIXELFORMAT_UNCOMPRESSED_R32G32B32: return "R32G32B32";
        case RL_PIXELFORMAT_UNCOMPRESSED_R32G32B32A32: return "R32G32B32A32";
        case RL_PIXELFORMAT_UNCOMPRESSED_R16: return "R16";
        case RL_PIXELFORMAT_UNCOMPRESSED_R16G16B16: return "R16G16B16";
        case RL_PIXELFORMAT_UNCOMPRESSED_R16G16B16A16: return "R16G16B16A16";
        case RL_PIXELFORMAT_COMPRESSED_DXT1_RGB: return "DXT1_RGB";
        case RL_PIXELFORMAT_COMPRESSED_DXT1_RGBA: return "DXT1_RGBA";
        case RL_PIXELFORMAT_COMPRESSED_DXT3_RGBA: return "DXT3_RGBA";
        case RL_PIXELFORMAT_COMPRESSED_DXT5_RGBA: return "DXT5_RGBA";
        case RL_PIXELFORMAT_COMPRESSED_ETC1_RGB: return "ETC1_RGB";
        case RL_PIXELFORMAT_COMPRESSED_ETC2_RGB: return "ETC2_RGB";
        case RL_PIXELFORMAT_COMPRESSED_ETC2_EAC_RGBA: return "ETC2_RGBA";
        case RL_PIXELFORMAT_COMPRESSED_PVRT_RGB: return "PVRT_RGB";
        case RL_PIXELFORMAT_COMPRESSED_PVRT_RGBA: return "PVRT_RGBA";
        case RL_PIXELFORMAT_COMPRESSED_ASTC_4x4_RGBA: return "ASTC_4x4_RGBA";
        case RL_PIXELFORMAT_COMPRESSED_ASTC_8x8_RGBA: return "ASTC_8x8_RGBA";
        default: return "UNKNOWN";
    }
}

// Expects the mip levels one after another, largest first and without padding. Null data allocates
// the levels without filling them. Returns 0 for bad sizes and unsupported formats.
unsigned int rlLoadTexture(const void* data, int width, int height, int format, int mipmapCount) {
    if (width <= 0 || height <= 0 || mipmapCount < 1) {
        TraceLog(LOG_WARNING, "TEXTURE: Failed to load texture");
        return 0;
    }
    if (rlIsCompressedFormat(format)) {
        TraceLog(LOG_WARNING, "GL: Compressed texture format not supported");
        return 0;
    }
    unsigned int glInternalFormat = 0, glFormat = 0, glType = 0;
    rlGetGlTextureFormats(format, &glInternalFormat, &glFormat, &glType);
    if (glInternalFormat == 0) {
        TraceLog(LOG_WARNING, "TEXTURE: Failed to load texture");
        return 0;
    }

    glBindTexture(GL_TEXTURE_2D, 0);
    // Without this, GL would assume rows padded to 4 bytes. An RGB row of 5 pixels has 15 bytes,
    // and GL would step 16 and skew the image.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    unsigned int id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);

    const unsigned char* level = static_cast<const unsigned char*>(data);
    int w = width, h = height;
    for (int i = 0; i < mipmapCount; ++i) {
        glTexImage2D(GL_TEXTURE_2D, i, static_cast<GLint>(glInternalFormat), w, h, 0, glFormat, glType, level);
        if (format == RL_PIXELFORMAT_UNCOMPRESSED_GRAYSCALE) {
            // The core profile has no luminance format, so the single red channel is repeated into
            // green and blue, with alpha fixed at 1.
            GLint swizzle[] = {GL_RED, GL_RED, GL_RED, GL_ONE};
            glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        } else if (format == RL_PIXELFORMAT_UNCOMPRESSED_GRAY_ALPHA) {
            // Grey is stored in red and alpha in green, so the shader reads them back as grey,
            // grey, grey, alpha.
            GLint swizzle[] = {GL_RED, GL_RED, GL_RED, GL_GREEN};
            glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        }
        // Moves to the next level using the size just uploaded, so it must come before the
        // halving. An 8x2 RGBA image advances by 64, then 16, then 8 bytes through levels 8x2,
        // 4x1, 2x1 and 1x1.
        if (level != nullptr) level += pixelDataSize(w, h, format);
        w = w / 2 < 1 ? 1 : w / 2;
        h = h / 2 < 1 ? 1 : h / 2;
    }
    // A chain shorter than the full pyramid is still complete up to its last level.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, mipmapCount - 1);

    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // A mipmap filter is chosen only when there is more than one level; a single level stays on
    // nearest sampling.
    if (mipmapCount > 1) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    }
    glBindTexture(GL_TEXTURE_2D, 0);

    if (id != 0) {
        TraceLog(LOG_INFO, "TEXTURE: [ID %i] Texture loaded successfully (%ix%i | %s | %i mipmaps)", id, width, height,
                 rlGetPixelFormatName(static_cast<unsigned int>(format)), mipmapCount);
    } else {
        TraceLog(LOG_WARNING, "TEXTURE: Failed to load texture");
    }
    return id;
}

// The id names a texture or a renderbuffer, depending on the flag. These are separate id spaces in
// GL, so the caller must pass the matching type to rlFramebufferAttach.
unsigned int rlLoadTextureDepth(int width, int height, bool useRenderBuffer) {
    unsigned int id = 0;
    if (!useRenderBuffer) {
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        TraceLog(LOG_INFO, "TEXTURE: Depth texture loaded successfully");
    } else {
        glGenRenderbuffers(1, &id);
        glBindRenderbuffer(GL_RENDERBUFFER, id);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        TraceLog(LOG_INFO, "TEXTURE: [ID %i] Depth renderbuffer loaded successfully (24 bits)", id);
    }
    return id;
}

// Writes into level 0 only, so smaller mip levels keep their old contents until they are generated
// again. The format describes the pixels in data.
void rlUpdateTexture(unsigned int id, int offsetX, int offsetY, int width, int height, int format, const void* data) {
    glBindTexture(GL_TEXTURE_2D, id);
    unsigned int glInternalFormat = 0, glFormat = 0, glType = 0;
    if (!rlIsCompressedFormat(format)) rlGetGlTextureFormats(format, &glInternalFormat, &glFormat, &glType);
    if (glInternalFormat != 0) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, offsetX, offsetY, width, height, glFormat, glType, data);
    } else {
        TraceLog(LOG_WARNING, "TEXTURE: [ID %i] Failed to update for current texture format (%i)", id, format);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

void rlUnloadTexture(unsigned int id) { glDeleteTextures(1, &id); }

void rlGenTextureMipmaps(unsigned int id, int width, int height, int format, int* mipmaps) {
    (void)format;
    glBindTexture(GL_TEXTURE_2D, id);
    // The longer side sets the length of the chain, halving with rounding down until 1. A side of
    // 256 gives 9 levels, and a side of 5 gives 3: 5, 2, 1.
    int largest = width > height ? width : height;
    int count = 1;
    while (largest > 1) {
        largest /= 2;
        count++;
    }
    // The loader caps the levels at the ones it uploaded; GL generates only up
    // to the cap, so it is raised first (else the chain stays incomplete and samples black).
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, count - 1);
    // Fills the levels but leaves the filters alone. A texture loaded with one level uses nearest
    // sampling, so choose a mipmap filter with rlTextureParameters to see them.
    glGenerateMipmap(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (mipmaps) *mipmaps = count;
    TraceLog(LOG_INFO, "TEXTURE: [ID %i] Mipmaps generated automatically, total: %i", id, count);
}

// Returns a malloc block that the caller must free, or null on failure. Width and height must be
// the texture's real size, because GL writes the whole of level 0 and the arguments only set the
// size of the block.
void* rlReadTexturePixels(unsigned int id, int width, int height, int format) {
    void* pixels = nullptr;
    unsigned int glInternalFormat = 0, glFormat = 0, glType = 0;
    if (!rlIsCompressedFormat(format)) rlGetGlTextureFormats(format, &glInternalFormat, &glFormat, &glType);
    std::int64_t size = pixelDataSize(width, height, format);
    if (glInternalFormat != 0 && size > 0) {
        glBindTexture(GL_TEXTURE_2D, id);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        pixels = std::malloc(static_cast<size_t>(size));
        if (pixels != nullptr) glGetTexImage(GL_TEXTURE_2D, 0, glFormat, glType, pixels);
        glBindTexture(GL_TEXTURE_2D, 0);
    } else {
        TraceLog(LOG_WARNING, "TEXTURE: [ID %i] Data retrieval not suitable for pixel format (%i)", id, format);
    }
    return pixels;
}

// Reads from the framebuffer bound at the time, without flushing the batch, so queued shapes
// appear only after rlDrawRenderBatchActive. The caller must free the result, which is null for an
// empty size or a failed allocation.
unsigned char* rlReadScreenPixels(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<unsigned char> screen(rowBytes * static_cast<size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, screen.data());
    unsigned char* image = static_cast<unsigned char*>(std::malloc(screen.size()));
    if (image == nullptr) return nullptr;
    // GL rows run bottom-up; images run top-down. Alpha is forced opaque.
    for (int y = 0; y < height; ++y) {
        // GL row 0 goes to the last image row: with height 3, rows 0, 1, 2 are written to rows 2,
        // 1, 0.
        unsigned char* dst = image + static_cast<size_t>(height - 1 - y) * rowBytes;
        std::memcpy(dst, screen.data() + static_cast<size_t>(y) * rowBytes, rowBytes);
        for (size_t x = 3; x < rowBytes; x += 4) dst[x] = 255;
    }
    return image;
}

// ---------------------------------------------------------------------------
// Framebuffers

unsigned int rlLoadFramebuffer(void) {
    unsigned int id = 0;
    glGenFramebuffers(1, &id);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return id;
}

// An unknown attachment type changes nothing. The default framebuffer is bound on return, so a
// caller in the middle of rendering to another one must bind it again.
void rlFramebufferAttach(unsigned int fboId, unsigned int texId, int attachType, int texType, int mipLevel) {
    glBindFramebuffer(GL_FRAMEBUFFER, fboId);
    GLenum attachment = 0;
    // The type is added to GL's base constant, so colour channel 2 becomes GL_COLOR_ATTACHMENT0 +
    // 2. This needs the channel constants to count up from 0, and the cube map faces below work
    // the same way.
    if (attachType >= RL_ATTACHMENT_COLOR_CHANNEL0 && attachType <= RL_ATTACHMENT_COLOR_CHANNEL7)
        attachment = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(attachType);
    else if (attachType == RL_ATTACHMENT_DEPTH)
        attachment = GL_DEPTH_ATTACHMENT;
    else if (attachType == RL_ATTACHMENT_STENCIL)
        attachment = GL_STENCIL_ATTACHMENT;
    if (attachment != 0) {
        if (texType == RL_ATTACHMENT_TEXTURE2D)
            glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texId, mipLevel);
        else if (texType == RL_ATTACHMENT_RENDERBUFFER)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, texId);
        else if (texType >= RL_ATTACHMENT_CUBEMAP_POSITIVE_X && texType <= RL_ATTACHMENT_CUBEMAP_NEGATIVE_Z)
            glFramebufferTexture2D(GL_FRAMEBUFFER, attachment,
                                   GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(texType), texId, mipLevel);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Check this after all attachments are in place. The default framebuffer is bound on return,
// whatever the result.
bool rlFramebufferComplete(unsigned int id) {
    glBindFramebuffer(GL_FRAMEBUFFER, id);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status == GL_FRAMEBUFFER_COMPLETE) return true;
    switch (status) {
        case GL_FRAMEBUFFER_UNSUPPORTED:
            TraceLog(LOG_WARNING, "FBO: [ID %i] Framebuffer is unsupported", id);
            break;
        case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
            TraceLog(LOG_WARNING, "FBO: [ID %i] Framebuffer has incomplete attachment", id);
            break;
        case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
            TraceLog(LOG_WARNING, "FBO: [ID %i] Framebuffer has a missing attachment", id);
            break;
        default:
            TraceLog(LOG_WARNING, "FBO: [ID %i] Framebuffer is incomplete (0x%x)", id, status);
            break;
    }
    return false;
}

void rlUnloadFramebuffer(unsigned int id) {
    // The depth attachment belongs to the framebuffer and goes with it.
    GLint depthType = 0, depthId = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, id);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &depthType);
    // The type is read first because it selects the delete call: textures and renderbuffers have
    // separate ids, and the wrong call could remove an unrelated object. Colour attachments are
    // not touched and stay with the caller.
    if (depthType != GL_NONE) {
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &depthId);
    }
    unsigned int depth = static_cast<unsigned int>(depthId);
    if (depthType == GL_RENDERBUFFER) glDeleteRenderbuffers(1, &depth);
    else if (depthType == GL_TEXTURE) glDeleteTextures(1, &depth);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &id);
    TraceLog(LOG_INFO, "FBO: [ID %i] Unloaded framebuffer from VRAM (GPU)", id);
}

// ---------------------------------------------------------------------------
// Shaders

unsigned int rlCompileShader(const char* shaderCode, int type) {
    unsigned int id = glCreateShader(static_cast<GLenum>(type));
    glShaderSource(id, 1, &shaderCode, nullptr);
    glCompileShader(id);
    GLint success = 0;
    glGetShaderiv(id, GL_COMPILE_STATUS, &success);
    const char* stage = type == GL_VERTEX_SHADER ? "Vertex" : (type == GL_FRAGMENT_SHADER ? "Fragment" : "Compute");
    if (success == GL_FALSE) {
        TraceLog(LOG_WARNING, "SHADER: [ID %i] Failed to compile %s shader code", id, stage);
        GLint length = 0;
        glGetShaderiv(id, GL_INFO_LOG_LENGTH, &length);
        if (length > 0) {
            // One extra zero byte keeps the text terminated for logging, whatever length GL
            // reports.
            std::vector<char> log(static_cast<size_t>(length) + 1, '\0');
            glGetShaderInfoLog(id, length, &length, log.data());
            TraceLog(LOG_WARNING, "SHADER: [ID %i] Compile error: %s", id, log.data());
        }
        glDeleteShader(id);
        return 0;
    }
    TraceLog(LOG_INFO, "SHADER: [ID %i] %s shader compiled successfully", id, stage);
    return id;
}

unsigned int rlLoadShaderProgram(unsigned int vShaderId, unsigned int fShaderId) {
    unsigned int program = glCreateProgram();
    glAttachShader(program, vShaderId);
    glAttachShader(program, fShaderId);
    // Every program gets the batch's attribute locations.
    glBindAttribLocation(program, RL_DEFAULT_SHADER_ATTRIB_LOCATION_POSITION, RL_DEFAULT_SHADER_ATTRIB_NAME_POSITION);
    // Attribute locations take effect at link time, so these calls must come before glLinkProgram.
    // They let any program be drawn with the batch's vertex array, and names a shader does not use
    // do no harm.
    glBindAttribLocation(program, RL_DEFAULT_SHADER_ATTRIB_LOCATION_TEXCOORD, RL_DEFAULT_SHADER_ATTRIB_NAME_TEXCOORD);
    glBindAttribLocation(program, RL_DEFAULT_SHADER_ATTRIB_LOCATION_NORMAL, RL_DEFAULT_SHADER_ATTRIB_NAME_NORMAL);
    glBindAttribLocation(program, RL_DEFAULT_SHADER_ATTRIB_LOCATION_COLOR, RL_DEFAULT_SHADER_ATTRIB_NAME_COLOR);
    glBindAttribLocation(program, RL_DEFAULT_SHADER_ATTRIB_LOCATION_TANGENT, RL_DEFAULT_SHADER_ATTRIB_NAME_TANGENT);
    glBindAttribLocation(program, RL_DEFAULT_SHADER_ATTRIB_LOCATION_TEXCOORD2, RL_DEFAULT_SHADER_ATTRIB_NAME_TEXCOORD2);
    glLinkProgram(program);
    GLint success = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &success);
    if (success == GL_FALSE) {
        TraceLog(LOG_WARNING, "SHADER: [ID %i] Failed to link shader program", program);
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        if (length > 0) {
            std::vector<char> log(static_cast<size_t>(length) + 1, '\0');
            glGetProgramInfoLog(program, length, &length, log.data());
            TraceLog(LOG_WARNING, "SHADER: [ID %i] Link error: %s", program, log.data());
        }
        // Deletes only the program. The shader objects stay with the caller, because they may be
        // the shared default ones.
        glDeleteProgram(program);
        return 0;
    }
    TraceLog(LOG_INFO, "SHADER: [ID %i] Program shader loaded successfully", program);
    return program;
}

// A null source stands for the default stage, so a caller can replace the fragment shader alone. A
// failed compile of a custom stage gives 0, while a failed link gives the default program.
unsigned int rlLoadShaderCode(const char* vsCode, const char* fsCode) {
    RlglState& s = rl();
    unsigned int vs = vsCode != nullptr ? rlCompileShader(vsCode, GL_VERTEX_SHADER) : s.defaultVShaderId;
    unsigned int fs = fsCode != nullptr ? rlCompileShader(fsCode, GL_FRAGMENT_SHADER) : s.defaultFShaderId;
    unsigned int id = 0;
    // Nothing custom was given, so the existing default program is returned and no new one is
    // linked. The caller then holds the shared program that rlglClose deletes.
    if (vs == s.defaultVShaderId && fs == s.defaultFShaderId) {
        id = s.defaultShaderId;
    } else if (vs != 0 && fs != 0) {
        id = rlLoadShaderProgram(vs, fs);
        if (id != 0) {
            // The custom shader is detached so that the delete below frees it at once; the linked
            // program no longer needs it.
            if (vs != s.defaultVShaderId) glDetachShader(id, vs);
            if (fs != s.defaultFShaderId) glDetachShader(id, fs);
        }
        if (id == 0) {
            TraceLog(LOG_WARNING, "SHADER: Failed to load custom shader code, using default shader");
            id = s.defaultShaderId;
        }
    }
    // Also runs after a failure, so that a stage which did compile is not left behind. The default
    // shaders are spared for later use.
    if (vs != 0 && vs != s.defaultVShaderId) glDeleteShader(vs);
    if (fs != 0 && fs != s.defaultFShaderId) glDeleteShader(fs);
    return id;
}

void rlUnloadShaderProgram(unsigned int id) {
    glDeleteProgram(id);
    TraceLog(LOG_INFO, "SHADER: [ID %i] Unloaded shader program data from VRAM (GPU)", id);
}

int rlGetLocationUniform(unsigned int shaderId, const char* uniformName) {
    return glGetUniformLocation(shaderId, uniformName);
}

int rlGetLocationAttrib(unsigned int shaderId, const char* attribName) {
    return glGetAttribLocation(shaderId, attribName);
}

// Acts on the program now in use, so call rlEnableShader first. Count is the number of array
// elements and not of components: a vec3 with count 2 reads 6 floats. GL ignores a location of -1.
void rlSetUniform(int locIndex, const void* value, int uniformType, int count) {
    const float* f = static_cast<const float*>(value);
    const int* i = static_cast<const int*>(value);
    const unsigned int* u = static_cast<const unsigned int*>(value);
    switch (uniformType) {
        case RL_SHADER_UNIFORM_FLOAT: glUniform1fv(locIndex, count, f); break;
        case RL_SHADER_UNIFORM_VEC2: glUniform2fv(locIndex, count, f); break;
        case RL_SHADER_UNIFORM_VEC3: glUniform3fv(locIndex, count, f); break;
        case RL_SHADER_UNIFORM_VEC4: glUniform4fv(locIndex, count, f); break;
        case RL_SHADER_UNIFORM_INT: glUniform1iv(locIndex, count, i); break;
        case RL_SHADER_UNIFORM_IVEC2: glUniform2iv(locIndex, count, i); break;
        case RL_SHADER_UNIFORM_IVEC3: glUniform3iv(locIndex, count, i); break;
        case RL_SHADER_UNIFORM_IVEC4: glUniform4iv(locIndex, count, i); break;
        case RL_SHADER_UNIFORM_UINT: glUniform1uiv(locIndex, count, u); break;
        case RL_SHADER_UNIFORM_UIVEC2: glUniform2uiv(locIndex, count, u); break;
        case RL_SHADER_UNIFORM_UIVEC3: glUniform3uiv(locIndex, count, u); break;
        case RL_SHADER_UNIFORM_UIVEC4: glUniform4uiv(locIndex, count, u); break;
        // The value for a sampler is a texture unit number and not a texture id.
        case RL_SHADER_UNIFORM_SAMPLER2D: glUniform1iv(locIndex, count, i); break;
        default: TraceLog(LOG_WARNING, "SHADER: Failed to set uniform value, data type not recognized");
    }
}

void rlSetUniformMatrix(int locIndex, Matrix mat) {
    float a[16];
    matToArray(mat, a);
    glUniformMatrix4fv(locIndex, 1, GL_FALSE, a);
}

// Reserves a unit for the texture and points the sampler at it; the texture itself is bound at the
// next flush. Any flush clears the reservation, so call this after rlSetShader and again for each
// batch. When all slots are taken, nothing changes.
void rlSetUniformSampler(int locIndex, unsigned int textureId) {
    RlglState& s = rl();
    for (int i = 0; i < kActiveTextureSlots; ++i) {
        // A texture that is already registered shares its unit, so two samplers can read it
        // without using a second slot.
        if (s.activeTextureId[i] == textureId) {
            glUniform1i(locIndex, 1 + i);
            return;
        }
    }
    for (int i = 0; i < kActiveTextureSlots; ++i) {
        if (s.activeTextureId[i] == 0) {
            glUniform1i(locIndex, 1 + i);
            s.activeTextureId[i] = textureId;
            return;
        }
    }
}

// Queued vertices are drawn with the old shader before the switch. The locs pointer is kept and
// not copied, so the table must outlive its use, and if the id is already current the new table is
// ignored.
void rlSetShader(unsigned int id, int* locs) {
    RlglState& s = rl();
    if (s.currentShaderId == id) return;
    drawRenderBatch();
    s.currentShaderId = id;
    s.currentShaderLocs = locs;
}

}  // extern "C"
