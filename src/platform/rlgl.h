// Zimbrel's own implementation of the part of raylib 5's rlgl layer that the
// program uses (OpenGL 3.3 core): the render batch with immediate-mode calls,
// the matrix stack, shaders, textures, framebuffers, vertex arrays and GL state,
// with rlgl's names, signatures, constants and meanings.
#ifndef RLGL_H
#define RLGL_H

// Drawing is deferred. Calls between rlBegin and rlEnd only collect vertices, and a flush later
// sends them to GL with the matrices, shader and textures set by then. The vertex-array draws and
// most GL state calls act at once instead, so code that mixes the two flushes first with
// rlDrawRenderBatchActive to keep its drawing order. rlglInit comes before the rest, on a thread
// whose GL context is current, and rlglClose comes last while that context still exists.
#define RLGL_VERSION "5.0"

#ifndef RLAPI
#define RLAPI
#endif

#if !defined(__cplusplus) && !defined(bool)
#include <stdbool.h>
#endif

// 8192 quads make 32768 vertices, so the highest vertex number is 32767 and still fits an unsigned
// 16-bit index. Raising this past 16384 quads would break that.
#define RL_DEFAULT_BATCH_BUFFER_ELEMENTS 8192  // quads per batch (4 vertices each)
// A change of primitive mode or texture opens a new draw call, so scattered texture changes can
// fill a batch long before its vertices run out.
#define RL_DEFAULT_BATCH_DRAWCALLS 256
// These units are for extra samplers set through rlSetUniformSampler; the batch's own texture sits
// on unit 0 besides them.
#define RL_DEFAULT_BATCH_MAX_TEXTURE_UNITS 4
// Bounds the nesting of rlPushMatrix, so each push needs its rlPopMatrix on every path, early
// returns included.
#define RL_MAX_MATRIX_STACK_SIZE 32
// Size of a shader's location array. rlShaderLocationIndex ends at 25, so its 26 entries fit and 6
// slots remain.
#define RL_MAX_SHADER_LOCATIONS 32

// Near and far stand 1:100000 apart. Perspective depth spends most of its precision close to the
// near plane, so lowering this value costs far more distant precision than raising the far one.
#define RL_CULL_DISTANCE_NEAR 0.01
#define RL_CULL_DISTANCE_FAR 1000.0

// Texture parameters (GL values)
#define RL_TEXTURE_WRAP_S 0x2802
#define RL_TEXTURE_WRAP_T 0x2803
#define RL_TEXTURE_MAG_FILTER 0x2800
#define RL_TEXTURE_MIN_FILTER 0x2801

#define RL_TEXTURE_FILTER_NEAREST 0x2600
#define RL_TEXTURE_FILTER_LINEAR 0x2601
#define RL_TEXTURE_FILTER_MIP_NEAREST 0x2700         // GL_NEAREST_MIPMAP_NEAREST
#define RL_TEXTURE_FILTER_NEAREST_MIP_LINEAR 0x2702  // GL_NEAREST_MIPMAP_LINEAR
#define RL_TEXTURE_FILTER_LINEAR_MIP_NEAREST 0x2701  // GL_LINEAR_MIPMAP_NEAREST
#define RL_TEXTURE_FILTER_MIP_LINEAR 0x2703          // GL_LINEAR_MIPMAP_LINEAR
// Selects rlgl's own anisotropy setting rather than a GL filter: the value passed with it is the
// level, such as 4, 8 or 16.
#define RL_TEXTURE_FILTER_ANISOTROPIC 0x3000
// Also rlgl's own parameter. The bias is given in hundredths because rlTextureParameters takes an
// integer, so -50 means a bias of -0.5.
#define RL_TEXTURE_MIPMAP_BIAS_RATIO 0x4000

#define RL_TEXTURE_WRAP_REPEAT 0x2901
#define RL_TEXTURE_WRAP_CLAMP 0x812F
#define RL_TEXTURE_WRAP_MIRROR_REPEAT 0x8370
// This wrap mode comes from an extension and is not part of core 3.3, so a driver may reject it.
#define RL_TEXTURE_WRAP_MIRROR_CLAMP 0x8742

// Matrix modes
#define RL_MODELVIEW 0x1700
#define RL_PROJECTION 0x1701
#define RL_TEXTURE 0x1702

// Primitives
#define RL_LINES 0x0001
#define RL_TRIANGLES 0x0004
// Core 3.3 cannot draw quads. The batch turns every four vertices into two triangles through
// indices, so a quad run must hold a multiple of four vertices.
#define RL_QUADS 0x0007

// GL data types
#define RL_UNSIGNED_BYTE 0x1401
#define RL_FLOAT 0x1406

// Buffer usage
#define RL_STREAM_DRAW 0x88E0
#define RL_STREAM_READ 0x88E1
#define RL_STREAM_COPY 0x88E2
#define RL_STATIC_DRAW 0x88E4
#define RL_STATIC_READ 0x88E5
#define RL_STATIC_COPY 0x88E6
#define RL_DYNAMIC_DRAW 0x88E8
#define RL_DYNAMIC_READ 0x88E9
#define RL_DYNAMIC_COPY 0x88EA

// Shader stages
#define RL_FRAGMENT_SHADER 0x8B30
#define RL_VERTEX_SHADER 0x8B31
#define RL_COMPUTE_SHADER 0x91B9

// Blend factors and equations (GL values)
#define RL_ZERO 0
#define RL_ONE 1
#define RL_SRC_COLOR 0x0300
#define RL_ONE_MINUS_SRC_COLOR 0x0301
#define RL_SRC_ALPHA 0x0302
#define RL_ONE_MINUS_SRC_ALPHA 0x0303
#define RL_DST_ALPHA 0x0304
#define RL_ONE_MINUS_DST_ALPHA 0x0305
#define RL_DST_COLOR 0x0306
#define RL_ONE_MINUS_DST_COLOR 0x0307
#define RL_SRC_ALPHA_SATURATE 0x0308
#define RL_CONSTANT_COLOR 0x8001
#define RL_ONE_MINUS_CONSTANT_COLOR 0x8002
#define RL_CONSTANT_ALPHA 0x8003
#define RL_ONE_MINUS_CONSTANT_ALPHA 0x8004

#define RL_FUNC_ADD 0x8006
#define RL_MIN 0x8007
#define RL_MAX 0x8008
#define RL_FUNC_SUBTRACT 0x800A
#define RL_FUNC_REVERSE_SUBTRACT 0x800B
#define RL_BLEND_EQUATION 0x8009
// Same value as RL_BLEND_EQUATION, as in GL, where the older single equation became the RGB one.
// The two cannot be separate cases of one switch.
#define RL_BLEND_EQUATION_RGB 0x8009
#define RL_BLEND_EQUATION_ALPHA 0x883D
#define RL_BLEND_DST_RGB 0x80C8
#define RL_BLEND_SRC_RGB 0x80C9
#define RL_BLEND_DST_ALPHA 0x80CA
#define RL_BLEND_SRC_ALPHA 0x80CB
#define RL_BLEND_COLOR 0x8005

#define RL_READ_FRAMEBUFFER 0x8CA8
#define RL_DRAW_FRAMEBUFFER 0x8CA9

// Attribute locations bound by name in every program rlgl links
#define RL_DEFAULT_SHADER_ATTRIB_LOCATION_POSITION 0
#define RL_DEFAULT_SHADER_ATTRIB_LOCATION_TEXCOORD 1
// These locations are numbered differently from rlShaderLocationIndex: the normal is attribute 2
// here but index 3 there, and colour is 3 here but 5 there. The index finds a slot in a location
// array, and the slot holds the attribute number.
#define RL_DEFAULT_SHADER_ATTRIB_LOCATION_NORMAL 2
#define RL_DEFAULT_SHADER_ATTRIB_LOCATION_COLOR 3
#define RL_DEFAULT_SHADER_ATTRIB_LOCATION_TANGENT 4
#define RL_DEFAULT_SHADER_ATTRIB_LOCATION_TEXCOORD2 5

// A vertex shader must spell its inputs exactly like these names to receive the fixed locations;
// an input with another name gets whatever location the linker picks.
#define RL_DEFAULT_SHADER_ATTRIB_NAME_POSITION "vertexPosition"
#define RL_DEFAULT_SHADER_ATTRIB_NAME_TEXCOORD "vertexTexCoord"
#define RL_DEFAULT_SHADER_ATTRIB_NAME_NORMAL "vertexNormal"
#define RL_DEFAULT_SHADER_ATTRIB_NAME_COLOR "vertexColor"
#define RL_DEFAULT_SHADER_ATTRIB_NAME_TANGENT "vertexTangent"
#define RL_DEFAULT_SHADER_ATTRIB_NAME_TEXCOORD2 "vertexTexCoord2"
#define RL_DEFAULT_SHADER_UNIFORM_NAME_MVP "mvp"
#define RL_DEFAULT_SHADER_UNIFORM_NAME_VIEW "matView"
#define RL_DEFAULT_SHADER_UNIFORM_NAME_PROJECTION "matProjection"
#define RL_DEFAULT_SHADER_UNIFORM_NAME_MODEL "matModel"
#define RL_DEFAULT_SHADER_UNIFORM_NAME_NORMAL "matNormal"
#define RL_DEFAULT_SHADER_UNIFORM_NAME_COLOR "colDiffuse"
#define RL_DEFAULT_SHADER_SAMPLER2D_NAME_TEXTURE0 "texture0"
#define RL_DEFAULT_SHADER_SAMPLER2D_NAME_TEXTURE1 "texture1"
#define RL_DEFAULT_SHADER_SAMPLER2D_NAME_TEXTURE2 "texture2"

#if !defined(RL_MATRIX_TYPE)
// The fields are numbered by column but declared by row, so memory holds m0, m4, m8, m12 first. GL
// expects m0, m1, m2, m3 first, which means the struct cannot be handed over as a float array
// without reordering. Translation is in m12, m13 and m14. RL_MATRIX_TYPE keeps the type from being
// defined twice when raylib.h has already declared it.
typedef struct Matrix {
    float m0, m4, m8, m12;
    float m1, m5, m9, m13;
    float m2, m6, m10, m14;
    float m3, m7, m11, m15;
} Matrix;
#define RL_MATRIX_TYPE
#endif

typedef enum {
    RL_OPENGL_11 = 1,
    RL_OPENGL_21,
    RL_OPENGL_33,
    RL_OPENGL_43,
    RL_OPENGL_ES_20,
    RL_OPENGL_ES_30
} rlGlVersion;

typedef enum {
    RL_LOG_ALL = 0,
    RL_LOG_TRACE,
    RL_LOG_DEBUG,
    RL_LOG_INFO,
    RL_LOG_WARNING,
    RL_LOG_ERROR,
    RL_LOG_FATAL,
    RL_LOG_NONE
} rlTraceLogLevel;

// Numbering starts at 1, which leaves 0 free for no format, and follows raylib's PixelFormat so
// that values pass between the two unchanged. The order matters: R8G8B8A8 is 7, and the compressed
// formats start at 14, so a single comparison tells the two groups apart.
typedef enum {
    RL_PIXELFORMAT_UNCOMPRESSED_GRAYSCALE = 1,
    RL_PIXELFORMAT_UNCOMPRESSED_GRAY_ALPHA,
    RL_PIXELFORMAT_UNCOMPRESSED_R5G6B5,
    RL_PIXELFORMAT_UNCOMPRESSED_R8G8B8,
    RL_PIXELFORMAT_UNCOMPRESSED_R5G5B5A1,
    RL_PIXELFORMAT_UNCOMPRESSED_R4G4B4A4,
    RL_PIXELFORMAT_UNCOMPRESSED_R8G8B8A8,
    RL_PIXELFORMAT_UNCOMPRESSED_R32,
    RL_PIXELFORMAT_UNCOMPRESSED_R32G32B32,
    RL_PIXELFORMAT_UNCOMPRESSED_R32G32B32A32,
    RL_PIXELFORMAT_UNCOMPRESSED_R16,
    RL_PIXELFORMAT_UNCOMPRESSED_R16G16B16,
    RL_PIXELFORMAT_UNCOMPRESSED_R16G16B16A16,
    RL_PIXELFORMAT_COMPRESSED_DXT1_RGB,
    RL_PIXELFORMAT_COMPRESSED_DXT1_RGBA,
    RL_PIXELFORMAT_COMPRESSED_DXT3_RGBA,
    RL_PIXELFORMAT_COMPRESSED_DXT5_RGBA,
    RL_PIXELFORMAT_COMPRESSED_ETC1_RGB,
    RL_PIXELFORMAT_COMPRESSED_ETC2_RGB,
    RL_PIXELFORMAT_COMPRESSED_ETC2_EAC_RGBA,
    RL_PIXELFORMAT_COMPRESSED_PVRT_RGB,
    RL_PIXELFORMAT_COMPRESSED_PVRT_RGBA,
    RL_PIXELFORMAT_COMPRESSED_ASTC_4x4_RGBA,
    RL_PIXELFORMAT_COMPRESSED_ASTC_8x8_RGBA
} rlPixelFormat;

// Filter presets, not GL values: RL_TEXTURE_FILTER_BILINEAR is 1, while the GL value that
// rlTextureParameters takes is RL_TEXTURE_FILTER_LINEAR, 0x2601.
typedef enum {
    RL_TEXTURE_FILTER_POINT = 0,
    RL_TEXTURE_FILTER_BILINEAR,
    RL_TEXTURE_FILTER_TRILINEAR,
    RL_TEXTURE_FILTER_ANISOTROPIC_4X,
    RL_TEXTURE_FILTER_ANISOTROPIC_8X,
    RL_TEXTURE_FILTER_ANISOTROPIC_16X
} rlTextureFilter;

// Each note gives the source factor, the destination factor and the equation. With RL_BLEND_ALPHA,
// a source alpha of 0.25 yields 0.25 of the new colour plus 0.75 of the old one.
typedef enum {
    RL_BLEND_ALPHA = 0,          // src alpha, one minus src alpha, add
    RL_BLEND_ADDITIVE,           // src alpha, one, add
    RL_BLEND_MULTIPLIED,         // dst colour, one minus src alpha, add
    RL_BLEND_ADD_COLORS,         // one, one, add
    RL_BLEND_SUBTRACT_COLORS,    // one, one, subtract
    RL_BLEND_ALPHA_PREMULTIPLY,  // one, one minus src alpha, add
    RL_BLEND_CUSTOM,             // the factors of rlSetBlendFactors
    RL_BLEND_CUSTOM_SEPARATE     // the factors of rlSetBlendFactorsSeparate
} rlBlendMode;

// Positions in a shader's location array, not GL locations. The array is looked up with one of
// these, and the number found there goes to GL; -1 marks an input the program does not have.
typedef enum {
    RL_SHADER_LOC_VERTEX_POSITION = 0,
    RL_SHADER_LOC_VERTEX_TEXCOORD01,
    RL_SHADER_LOC_VERTEX_TEXCOORD02,
    RL_SHADER_LOC_VERTEX_NORMAL,
    RL_SHADER_LOC_VERTEX_TANGENT,
    RL_SHADER_LOC_VERTEX_COLOR,
    RL_SHADER_LOC_MATRIX_MVP,
    RL_SHADER_LOC_MATRIX_VIEW,
    RL_SHADER_LOC_MATRIX_PROJECTION,
    RL_SHADER_LOC_MATRIX_MODEL,
    RL_SHADER_LOC_MATRIX_NORMAL,
    RL_SHADER_LOC_VECTOR_VIEW,
    RL_SHADER_LOC_COLOR_DIFFUSE,
    RL_SHADER_LOC_COLOR_SPECULAR,
    RL_SHADER_LOC_COLOR_AMBIENT,
    RL_SHADER_LOC_MAP_ALBEDO,
    RL_SHADER_LOC_MAP_METALNESS,
    RL_SHADER_LOC_MAP_NORMAL,
    RL_SHADER_LOC_MAP_ROUGHNESS,
    RL_SHADER_LOC_MAP_OCCLUSION,
    RL_SHADER_LOC_MAP_EMISSION,
    RL_SHADER_LOC_MAP_HEIGHT,
    RL_SHADER_LOC_MAP_CUBEMAP,
    RL_SHADER_LOC_MAP_IRRADIANCE,
    RL_SHADER_LOC_MAP_PREFILTER,
    RL_SHADER_LOC_MAP_BRDF
} rlShaderLocationIndex;

// The older material names share the slots of the newer ones, so writing the diffuse slot also
// replaces the albedo slot.
#define RL_SHADER_LOC_MAP_DIFFUSE RL_SHADER_LOC_MAP_ALBEDO
#define RL_SHADER_LOC_MAP_SPECULAR RL_SHADER_LOC_MAP_METALNESS

// Tells rlSetUniform how to read its untyped pointer. The count there is in elements, not
// components: RL_SHADER_UNIFORM_VEC3 with a count of 2 reads six floats.
typedef enum {
    RL_SHADER_UNIFORM_FLOAT = 0,
    RL_SHADER_UNIFORM_VEC2,
    RL_SHADER_UNIFORM_VEC3,
    RL_SHADER_UNIFORM_VEC4,
    RL_SHADER_UNIFORM_INT,
    RL_SHADER_UNIFORM_IVEC2,
    RL_SHADER_UNIFORM_IVEC3,
    RL_SHADER_UNIFORM_IVEC4,
    RL_SHADER_UNIFORM_UINT,
    RL_SHADER_UNIFORM_UIVEC2,
    RL_SHADER_UNIFORM_UIVEC3,
    RL_SHADER_UNIFORM_UIVEC4,
    RL_SHADER_UNIFORM_SAMPLER2D
} rlShaderUniformDataType;

// A separate numbering from the uniform types, used by rlSetVertexAttributeDefault. Its count must
// agree with the type: 1 for FLOAT up to 4 for VEC4.
typedef enum {
    RL_SHADER_ATTRIB_FLOAT = 0,
    RL_SHADER_ATTRIB_VEC2,
    RL_SHADER_ATTRIB_VEC3,
    RL_SHADER_ATTRIB_VEC4
} rlShaderAttributeDataType;

// Colour channels are plain offsets from GL's first colour attachment; depth and stencil lie far
// outside that range so they cannot be mistaken for a channel.
typedef enum {
    RL_ATTACHMENT_COLOR_CHANNEL0 = 0,
    RL_ATTACHMENT_COLOR_CHANNEL1 = 1,
    RL_ATTACHMENT_COLOR_CHANNEL2 = 2,
    RL_ATTACHMENT_COLOR_CHANNEL3 = 3,
    RL_ATTACHMENT_COLOR_CHANNEL4 = 4,
    RL_ATTACHMENT_COLOR_CHANNEL5 = 5,
    RL_ATTACHMENT_COLOR_CHANNEL6 = 6,
    RL_ATTACHMENT_COLOR_CHANNEL7 = 7,
    RL_ATTACHMENT_DEPTH = 100,
    RL_ATTACHMENT_STENCIL = 200
} rlFramebufferAttachType;

// The faces run in the order of GL's consecutive cube face targets, so a face value can be added
// to the positive X target.
typedef enum {
    RL_ATTACHMENT_CUBEMAP_POSITIVE_X = 0,
    RL_ATTACHMENT_CUBEMAP_NEGATIVE_X = 1,
    RL_ATTACHMENT_CUBEMAP_POSITIVE_Y = 2,
    RL_ATTACHMENT_CUBEMAP_NEGATIVE_Y = 3,
    RL_ATTACHMENT_CUBEMAP_POSITIVE_Z = 4,
    RL_ATTACHMENT_CUBEMAP_NEGATIVE_Z = 5,
    RL_ATTACHMENT_TEXTURE2D = 100,
    RL_ATTACHMENT_RENDERBUFFER = 200
} rlFramebufferAttachTextureType;

typedef enum {
    RL_CULL_FACE_FRONT = 0,
    RL_CULL_FACE_BACK
} rlCullMode;

#if defined(__cplusplus)
extern "C" {
#endif

// Matrices. The batch is drawn with the matrices current when it is flushed.
RLAPI void rlMatrixMode(int mode);
// Saves the current matrix. In modelview mode rlgl then collects later transforms in a separate
// matrix and applies it to vertices as they are submitted, so objects with different transforms
// can share one batch.
RLAPI void rlPushMatrix(void);
RLAPI void rlPopMatrix(void);
RLAPI void rlLoadIdentity(void);
// The latest transform reaches a vertex first. After rlTranslatef(10, 0, 0) and rlScalef(2, 2, 2),
// a vertex at x = 3 is scaled to 6 and then moved to 16.
RLAPI void rlTranslatef(float x, float y, float z);
// The angle is in degrees, and the axis need not have unit length.
RLAPI void rlRotatef(float angle, float x, float y, float z);
RLAPI void rlScalef(float x, float y, float z);
// Expects 16 floats by column, with translation at elements 12 to 14. The memory order of Matrix
// is different, so its address does not serve here.
RLAPI void rlMultMatrixf(const float *matf);
// Multiplies into the current matrix instead of replacing it, so rlLoadIdentity comes first. Both
// distances must be positive, with znear below zfar.
RLAPI void rlFrustum(double left, double right, double bottom, double top, double znear, double zfar);
// Also multiplies into the current matrix. Passing the height as bottom and 0 as top puts the
// origin at the top left with y growing downwards.
RLAPI void rlOrtho(double left, double right, double bottom, double top, double znear, double zfar);
RLAPI void rlViewport(int x, int y, int width, int height);

// Immediate mode into the render batch
RLAPI void rlBegin(int mode);
RLAPI void rlEnd(void);
RLAPI void rlVertex2i(int x, int y);
RLAPI void rlVertex2f(float x, float y);
RLAPI void rlVertex3f(float x, float y, float z);
// Texture coordinate, normal and colour are sticky: each vertex call stores the values current at
// that moment, so they are set before the vertex they belong to.
RLAPI void rlTexCoord2f(float x, float y);
RLAPI void rlNormal3f(float x, float y, float z);
RLAPI void rlColor4ub(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
// Components run from 0 to 1 and are stored as bytes, so 1.0 becomes 255.
RLAPI void rlColor3f(float x, float y, float z);
RLAPI void rlColor4f(float x, float y, float z, float w);

// Vertex arrays and buffers
RLAPI bool rlEnableVertexArray(unsigned int vaoId);
RLAPI void rlDisableVertexArray(void);
RLAPI void rlEnableVertexBuffer(unsigned int id);
RLAPI void rlDisableVertexBuffer(void);
// The index buffer binding belongs to the bound vertex array, so the array is enabled first;
// disabling the element buffer while that array is still bound detaches it.
RLAPI void rlEnableVertexBufferElement(unsigned int id);
RLAPI void rlDisableVertexBufferElement(void);
RLAPI void rlEnableVertexAttribute(unsigned int index);
RLAPI void rlDisableVertexAttribute(unsigned int index);

// Textures
RLAPI void rlActiveTextureSlot(int slot);
RLAPI void rlEnableTexture(unsigned int id);
RLAPI void rlDisableTexture(void);
RLAPI void rlTextureParameters(unsigned int id, int param, int value);

// Shaders and framebuffers
RLAPI void rlEnableShader(unsigned int id);
RLAPI void rlDisableShader(void);
RLAPI void rlEnableFramebuffer(unsigned int id);
RLAPI void rlDisableFramebuffer(void);
RLAPI unsigned int rlGetActiveFramebuffer(void);
RLAPI void rlBindFramebuffer(unsigned int target, unsigned int framebuffer);  // RL_READ_FRAMEBUFFER or RL_DRAW_FRAMEBUFFER
// Copies from the read to the draw framebuffer (nearest); bufferMask holds GL buffer bits.
RLAPI void rlBlitFramebuffer(int srcX, int srcY, int srcWidth, int srcHeight, int dstX, int dstY, int dstWidth, int dstHeight, int bufferMask);

// GL state
RLAPI void rlEnableColorBlend(void);
RLAPI void rlDisableColorBlend(void);
RLAPI void rlEnableDepthTest(void);
RLAPI void rlDisableDepthTest(void);
RLAPI void rlEnableDepthMask(void);
RLAPI void rlDisableDepthMask(void);
RLAPI void rlEnableBackfaceCulling(void);
RLAPI void rlDisableBackfaceCulling(void);
RLAPI void rlColorMask(bool r, bool g, bool b, bool a);
RLAPI void rlSetCullFace(int mode);
RLAPI void rlEnableScissorTest(void);
RLAPI void rlDisableScissorTest(void);
// Counted from the bottom left in pixels. In a target 720 high, a box 100 tall whose top is 20
// below the upper edge needs y = 720 - 20 - 100 = 600.
RLAPI void rlScissor(int x, int y, int width, int height);
RLAPI void rlClearColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
// GL clears through the scissor box, the colour mask and the depth mask: with depth writes
// disabled the old depth values stay.
RLAPI void rlClearScreenBuffers(void);
RLAPI void rlSetBlendMode(int mode);  // flushes the batch when the mode changes
// The factors take effect through RL_BLEND_CUSTOM, so they are set before rlSetBlendMode selects
// that mode.
RLAPI void rlSetBlendFactors(int glSrcFactor, int glDstFactor, int glEquation);
RLAPI void rlSetBlendFactorsSeparate(int glSrcRGB, int glDstRGB, int glSrcAlpha, int glDstAlpha, int glEqRGB, int glEqAlpha);

// rlgl itself
RLAPI void rlglInit(int width, int height);
RLAPI void rlglClose(void);
RLAPI int rlGetVersion(void);
// Records the size only; the GL viewport is changed with rlViewport.
RLAPI void rlSetFramebufferWidth(int width);
RLAPI int rlGetFramebufferWidth(void);
RLAPI void rlSetFramebufferHeight(int height);
RLAPI int rlGetFramebufferHeight(void);
RLAPI unsigned int rlGetTextureIdDefault(void);
RLAPI unsigned int rlGetShaderIdDefault(void);
RLAPI int *rlGetShaderLocsDefault(void);

// Render batch
RLAPI void rlDrawRenderBatchActive(void);
// How many batches holding vertices have been drawn since rlglInit (every flush, also the
// automatic ones when the batch is full); a figure for benchmarks and tests.
RLAPI unsigned long long rlGetRenderBatchFlushes(void);
// Ask for a whole shape's vertices before submitting it, so that an automatic flush cannot split
// it. With 32766 vertices waiting, a request for 4 exceeds 32768 and draws the batch first.
RLAPI bool rlCheckRenderBatchLimit(int vCount);
RLAPI void rlSetTexture(unsigned int id);

// Vertex buffers
RLAPI unsigned int rlLoadVertexArray(void);
RLAPI unsigned int rlLoadVertexBuffer(const void *buffer, int size, bool dynamic);
RLAPI unsigned int rlLoadVertexBufferElement(const void *buffer, int size, bool dynamic);
RLAPI void rlUpdateVertexBuffer(unsigned int bufferId, const void *data, int dataSize, int offset);
// Binding the buffer for the update also attaches it to the vertex array bound at that moment, so
// no unrelated array should be bound.
RLAPI void rlUpdateVertexBufferElements(unsigned int id, const void *data, int dataSize, int offset);
RLAPI void rlUnloadVertexArray(unsigned int vaoId);
RLAPI void rlUnloadVertexBuffer(unsigned int vboId);
// Captures the vertex buffer bound at the time of the call into the bound vertex array. Stride and
// offset are in bytes: three position floats followed by two texture floats give a stride of 20
// and a texture offset of 12.
RLAPI void rlSetVertexAttribute(unsigned int index, int compSize, int type, bool normalized, int stride, int offset);
// 0 advances the attribute per vertex, 1 per instance.
RLAPI void rlSetVertexAttributeDivisor(unsigned int index, int divisor);
RLAPI void rlSetVertexAttributeDefault(int locIndex, const void *value, int attribType, int count);
RLAPI void rlDrawVertexArray(int offset, int count);
RLAPI void rlDrawVertexArrayElements(int offset, int count, const void *buffer);  // 16-bit indices
// The base is added after the 16-bit index is read, so a shared buffer can exceed 65536 vertices:
// index 5 with base 70000 reads vertex 70005.
RLAPI void rlDrawVertexArrayElementsBaseVertex(int offset, int count, int baseVertex);  // 16-bit indices

// Textures
RLAPI unsigned int rlLoadTexture(const void *data, int width, int height, int format, int mipmapCount);
// The flag decides what the id names. A renderbuffer cannot be sampled and is attached as
// RL_ATTACHMENT_RENDERBUFFER, a depth texture as RL_ATTACHMENT_TEXTURE2D.
RLAPI unsigned int rlLoadTextureDepth(int width, int height, bool useRenderBuffer);
RLAPI void rlUpdateTexture(unsigned int id, int offsetX, int offsetY, int width, int height, int format, const void *data);
RLAPI void rlGetGlTextureFormats(int format, unsigned int *glInternalFormat, unsigned int *glFormat, unsigned int *glType);
RLAPI const char *rlGetPixelFormatName(unsigned int format);
RLAPI void rlUnloadTexture(unsigned int id);
// Writes the resulting level count through mipmaps, the full-size level included: 256 by 64 gives
// 9, for widths 256 down to 1.
RLAPI void rlGenTextureMipmaps(unsigned int id, int width, int height, int format, int *mipmaps);
RLAPI void *rlReadTexturePixels(unsigned int id, int width, int height, int format);
RLAPI unsigned char *rlReadScreenPixels(int width, int height);  // top row first, alpha 255; free with MemFree

// Framebuffers
RLAPI unsigned int rlLoadFramebuffer(void);
RLAPI void rlFramebufferAttach(unsigned int fboId, unsigned int texId, int attachType, int texType, int mipLevel);
RLAPI bool rlFramebufferComplete(unsigned int id);
RLAPI void rlUnloadFramebuffer(unsigned int id);

// Shaders
RLAPI unsigned int rlLoadShaderCode(const char *vsCode, const char *fsCode);  // 0 when a stage fails to compile
// The batch's vertex stage: position, texture coordinate and colour at the batch's attribute locations, one `mvp`
// uniform, `fragTexCoord` and `fragColor` handed on unchanged. Programs that only differ in their fragment stage
// share it.
RLAPI const char* rlDefaultVertexShaderCode(void);
RLAPI unsigned int rlCompileShader(const char *shaderCode, int type);
// Attribute names are bound to their locations before linking, because GL applies such bindings
// only at the next link.
RLAPI unsigned int rlLoadShaderProgram(unsigned int vShaderId, unsigned int fShaderId);
RLAPI void rlUnloadShaderProgram(unsigned int id);
// Gives -1 for a name the program lacks, including a uniform the GLSL compiler dropped as unused;
// GL ignores writes to location -1.
RLAPI int rlGetLocationUniform(unsigned int shaderId, const char *uniformName);
RLAPI int rlGetLocationAttrib(unsigned int shaderId, const char *attribName);
// Writes to the program in use, so rlEnableShader comes first.
RLAPI void rlSetUniform(int locIndex, const void *value, int uniformType, int count);
RLAPI void rlSetUniformMatrix(int locIndex, Matrix mat);
// Registers the texture for the next flush rather than binding it for good; the registration is
// cleared once the batch is drawn, so it is repeated for each batch.
RLAPI void rlSetUniformSampler(int locIndex, unsigned int textureId);
// rlgl keeps the pointer to locs, so the array must outlive its use as the batch shader.
RLAPI void rlSetShader(unsigned int id, int *locs);  // the program the batch is drawn with

// Matrix state
RLAPI Matrix rlGetMatrixModelview(void);
RLAPI Matrix rlGetMatrixProjection(void);
RLAPI Matrix rlGetMatrixTransform(void);
// Vertices still waiting would be drawn with the new projection, so flush before switching, for
// example from a 3D view to the interface.
RLAPI void rlSetMatrixProjection(Matrix proj);
RLAPI void rlSetMatrixModelview(Matrix view);

#if defined(__cplusplus)
}
#endif

#endif  // RLGL_H
