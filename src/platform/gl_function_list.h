// The OpenGL functions and constants the program uses, as X-macro lists: the
// Windows loader (gl_loader_win32.h) builds its entry points from them, and a test
// holds every entry against the system's GL header on Linux. The GL types must be
// declared before the lists are expanded.
#pragma once

// X(return type, name, parameter list, argument list)
#define ZIMBREL_GL_FUNCTIONS(X)                                                                                        \
    X(void, glActiveTexture, (GLenum texture), (texture))                                                              \
    X(void, glAttachShader, (GLuint program, GLuint shader), (program, shader))                                        \
    X(void, glBindAttribLocation, (GLuint program, GLuint index, const GLchar* name), (program, index, name))          \
    X(void, glBindBuffer, (GLenum target, GLuint buffer), (target, buffer))                                            \
    X(void, glBindFramebuffer, (GLenum target, GLuint framebuffer), (target, framebuffer))                             \
    X(void, glBindRenderbuffer, (GLenum target, GLuint renderbuffer), (target, renderbuffer))                          \
    X(void, glBindTexture, (GLenum target, GLuint texture), (target, texture))                                         \
    X(void, glBindVertexArray, (GLuint array), (array))                                                                \
    X(void, glBlendEquation, (GLenum mode), (mode))                                                                    \
    X(void, glBlendEquationSeparate, (GLenum modeRGB, GLenum modeAlpha), (modeRGB, modeAlpha))                         \
    X(void, glBlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor))                                         \
    X(void, glBlendFuncSeparate, (GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha),                     \
      (srcRGB, dstRGB, srcAlpha, dstAlpha))                                                                            \
    X(void, glBlitFramebuffer,                                                                                         \
      (GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0, GLint dstX1, GLint dstY1,         \
       GLbitfield mask, GLenum filter),                                                                                \
      (srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, mask, filter))                                          \
    X(void, glBufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage),                            \
      (target, size, data, usage))                                                                                     \
    X(void, glBufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void* data),                      \
      (target, offset, size, data))                                                                                    \
    X(GLenum, glCheckFramebufferStatus, (GLenum target), (target))                                                     \
    X(void, glClear, (GLbitfield mask), (mask))                                                                        \
    X(void, glClearColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), (red, green, blue, alpha))        \
    X(void, glClearDepth, (GLdouble depth), (depth))                                                                   \
    X(void, glColorMask, (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha), (red, green, blue, alpha)) \
    X(void, glCompileShader, (GLuint shader), (shader))                                                                \
    X(GLuint, glCreateProgram, (void), ())                                                                             \
    X(GLuint, glCreateShader, (GLenum type), (type))                                                                   \
    X(void, glCullFace, (GLenum mode), (mode))                                                                         \
    X(void, glDeleteBuffers, (GLsizei n, const GLuint* buffers), (n, buffers))                                         \
    X(void, glDeleteFramebuffers, (GLsizei n, const GLuint* framebuffers), (n, framebuffers))                          \
    X(void, glDeleteProgram, (GLuint program), (program))                                                              \
    X(void, glDeleteRenderbuffers, (GLsizei n, const GLuint* renderbuffers), (n, renderbuffers))                       \
    X(void, glDeleteShader, (GLuint shader), (shader))                                                                 \
    X(void, glDeleteTextures, (GLsizei n, const GLuint* textures), (n, textures))                                      \
    X(void, glDeleteVertexArrays, (GLsizei n, const GLuint* arrays), (n, arrays))                                      \
    X(void, glDepthFunc, (GLenum func), (func))                                                                        \
    X(void, glDepthMask, (GLboolean flag), (flag))                                                                     \
    X(void, glDetachShader, (GLuint program, GLuint shader), (program, shader))                                        \
    X(void, glDisable, (GLenum cap), (cap))                                                                            \
    X(void, glDisableVertexAttribArray, (GLuint index), (index))                                                       \
    X(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))                             \
    X(void, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices),                            \
      (mode, count, type, indices))                                                                                    \
    X(void, glDrawElementsBaseVertex,                                                                                  \
      (GLenum mode, GLsizei count, GLenum type, const void* indices, GLint basevertex),                                \
      (mode, count, type, indices, basevertex))                                                                        \
    X(void, glEnable, (GLenum cap), (cap))                                                                             \
    X(void, glEnableVertexAttribArray, (GLuint index), (index))                                                        \
    X(void, glFinish, (void), ())                                                                                      \
    X(void, glFramebufferRenderbuffer,                                                                                 \
      (GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer),                              \
      (target, attachment, renderbuffertarget, renderbuffer))                                                          \
    X(void, glFramebufferTexture2D, (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level), \
      (target, attachment, textarget, texture, level))                                                                 \
    X(void, glFrontFace, (GLenum mode), (mode))                                                                        \
    X(void, glGenBuffers, (GLsizei n, GLuint * buffers), (n, buffers))                                                 \
    X(void, glGenFramebuffers, (GLsizei n, GLuint * framebuffers), (n, framebuffers))                                  \
    X(void, glGenRenderbuffers, (GLsizei n, GLuint * renderbuffers), (n, renderbuffers))                               \
    X(void, glGenTextures, (GLsizei n, GLuint * textures), (n, textures))                                              \
    X(void, glGenVertexArrays, (GLsizei n, GLuint * arrays), (n, arrays))                                              \
    X(void, glGenerateMipmap, (GLenum target), (target))                                                               \
    X(GLint, glGetAttribLocation, (GLuint program, const GLchar* name), (program, name))                               \
    X(void, glGetBufferParameteriv, (GLenum target, GLenum pname, GLint * params), (target, pname, params))            \
    X(void, glGetBufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, void* data),                         \
      (target, offset, size, data))                                                                                    \
    X(void, glGetFloatv, (GLenum pname, GLfloat * data), (pname, data))                                                \
    X(void, glGetFramebufferAttachmentParameteriv, (GLenum target, GLenum attachment, GLenum pname, GLint * params),   \
      (target, attachment, pname, params))                                                                             \
    X(void, glGetIntegerv, (GLenum pname, GLint * data), (pname, data))                                                \
    X(void, glGetProgramInfoLog, (GLuint program, GLsizei bufSize, GLsizei * length, GLchar * infoLog),                \
      (program, bufSize, length, infoLog))                                                                             \
    X(void, glGetProgramiv, (GLuint program, GLenum pname, GLint * params), (program, pname, params))                  \
    X(void, glGetShaderInfoLog, (GLuint shader, GLsizei bufSize, GLsizei * length, GLchar * infoLog),                  \
      (shader, bufSize, length, infoLog))                                                                              \
    X(void, glGetShaderiv, (GLuint shader, GLenum pname, GLint * params), (shader, pname, params))                     \
    X(const GLubyte*, glGetString, (GLenum name), (name))                                                              \
    X(const GLubyte*, glGetStringi, (GLenum name, GLuint index), (name, index))                                        \
    X(void, glGetTexImage, (GLenum target, GLint level, GLenum format, GLenum type, void* pixels),                     \
      (target, level, format, type, pixels))                                                                           \
    X(void, glGetTexLevelParameteriv, (GLenum target, GLint level, GLenum pname, GLint * params),                      \
      (target, level, pname, params))                                                                                  \
    X(void, glGetTexParameteriv, (GLenum target, GLenum pname, GLint * params), (target, pname, params))               \
    X(GLint, glGetUniformLocation, (GLuint program, const GLchar* name), (program, name))                              \
    X(void, glGetVertexAttribiv, (GLuint index, GLenum pname, GLint * params), (index, pname, params))                 \
    X(GLboolean, glIsBuffer, (GLuint buffer), (buffer))                                                                \
    X(GLboolean, glIsTexture, (GLuint texture), (texture))                                                             \
    X(GLboolean, glIsVertexArray, (GLuint array), (array))                                                             \
    X(void, glLinkProgram, (GLuint program), (program))                                                                \
    X(void, glPixelStorei, (GLenum pname, GLint param), (pname, param))                                                \
    X(void, glReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels), \
      (x, y, width, height, format, type, pixels))                                                                     \
    X(void, glRenderbufferStorage, (GLenum target, GLenum internalformat, GLsizei width, GLsizei height),              \
      (target, internalformat, width, height))                                                                         \
    X(void, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))                       \
    X(void, glShaderSource, (GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length),          \
      (shader, count, string, length))                                                                                 \
    X(void, glTexImage2D,                                                                                              \
      (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border, GLenum format,   \
       GLenum type, const void* pixels),                                                                               \
      (target, level, internalformat, width, height, border, format, type, pixels))                                    \
    X(void, glTexParameterf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param))                     \
    X(void, glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param))                       \
    X(void, glTexParameteriv, (GLenum target, GLenum pname, const GLint* params), (target, pname, params))             \
    X(void, glTexSubImage2D,                                                                                           \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format,         \
       GLenum type, const void* pixels),                                                                               \
      (target, level, xoffset, yoffset, width, height, format, type, pixels))                                          \
    X(void, glUniform1fv, (GLint location, GLsizei count, const GLfloat* value), (location, count, value))             \
    X(void, glUniform1i, (GLint location, GLint v0), (location, v0))                                                   \
    X(void, glUniform1iv, (GLint location, GLsizei count, const GLint* value), (location, count, value))               \
    X(void, glUniform1uiv, (GLint location, GLsizei count, const GLuint* value), (location, count, value))             \
    X(void, glUniform2fv, (GLint location, GLsizei count, const GLfloat* value), (location, count, value))             \
    X(void, glUniform2iv, (GLint location, GLsizei count, const GLint* value), (location, count, value))               \
    X(void, glUniform2uiv, (GLint location, GLsizei count, const GLuint* value), (location, count, value))             \
    X(void, glUniform3fv, (GLint location, GLsizei count, const GLfloat* value), (location, count, value))             \
    X(void, glUniform3iv, (GLint location, GLsizei count, const GLint* value), (location, count, value))               \
    X(void, glUniform3uiv, (GLint location, GLsizei count, const GLuint* value), (location, count, value))             \
    X(void, glUniform4f, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3), (location, v0, v1, v2, v3)) \
    X(void, glUniform4fv, (GLint location, GLsizei count, const GLfloat* value), (location, count, value))             \
    X(void, glUniform4iv, (GLint location, GLsizei count, const GLint* value), (location, count, value))               \
    X(void, glUniform4uiv, (GLint location, GLsizei count, const GLuint* value), (location, count, value))             \
    X(void, glUniformMatrix4fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value),            \
      (location, count, transpose, value))                                                                             \
    X(void, glUseProgram, (GLuint program), (program))                                                                 \
    X(void, glVertexAttrib1fv, (GLuint index, const GLfloat* v), (index, v))                                           \
    X(void, glVertexAttrib2fv, (GLuint index, const GLfloat* v), (index, v))                                           \
    X(void, glVertexAttrib3fv, (GLuint index, const GLfloat* v), (index, v))                                           \
    X(void, glVertexAttrib4fv, (GLuint index, const GLfloat* v), (index, v))                                           \
    X(void, glVertexAttribDivisor, (GLuint index, GLuint divisor), (index, divisor))                                   \
    X(void, glVertexAttribPointer,                                                                                     \
      (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer),              \
      (index, size, type, normalized, stride, pointer))                                                                \
    X(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))

// X(name without the GL_ prefix, value)
#define ZIMBREL_GL_CONSTANTS(X)                          \
    X(FALSE, 0)                                          \
    X(TRUE, 1)                                           \
    X(NONE, 0)                                           \
    X(ONE, 1)                                            \
    X(LINES, 0x0001)                                     \
    X(TRIANGLES, 0x0004)                                 \
    X(DEPTH_BUFFER_BIT, 0x00000100)                      \
    X(COLOR_BUFFER_BIT, 0x00004000)                      \
    X(LEQUAL, 0x0203)                                    \
    X(SRC_ALPHA, 0x0302)                                 \
    X(ONE_MINUS_SRC_ALPHA, 0x0303)                       \
    X(DST_COLOR, 0x0306)                                 \
    X(FRONT, 0x0404)                                     \
    X(BACK, 0x0405)                                      \
    X(CCW, 0x0901)                                       \
    X(CULL_FACE, 0x0B44)                                 \
    X(DEPTH_TEST, 0x0B71)                                \
    X(BLEND, 0x0BE2)                                     \
    X(SCISSOR_TEST, 0x0C11)                              \
    X(UNPACK_ALIGNMENT, 0x0CF5)                          \
    X(PACK_ALIGNMENT, 0x0D05)                            \
    X(TEXTURE_2D, 0x0DE1)                                \
    X(TEXTURE_WIDTH, 0x1000)                             \
    X(TEXTURE_HEIGHT, 0x1001)                            \
    X(UNSIGNED_BYTE, 0x1401)                             \
    X(UNSIGNED_SHORT, 0x1403)                            \
    X(UNSIGNED_INT, 0x1405)                              \
    X(FLOAT, 0x1406)                                     \
    X(HALF_FLOAT, 0x140B)                                \
    X(TEXTURE, 0x1702)                                   \
    X(DEPTH_COMPONENT, 0x1902)                           \
    X(RED, 0x1903)                                       \
    X(GREEN, 0x1904)                                     \
    X(RGB, 0x1907)                                       \
    X(RGBA, 0x1908)                                      \
    X(VENDOR, 0x1F00)                                    \
    X(RENDERER, 0x1F01)                                  \
    X(VERSION, 0x1F02)                                   \
    X(EXTENSIONS, 0x1F03)                                \
    X(NEAREST, 0x2600)                                   \
    X(LINEAR, 0x2601)                                    \
    X(NEAREST_MIPMAP_NEAREST, 0x2700)                    \
    X(LINEAR_MIPMAP_NEAREST, 0x2701)                     \
    X(NEAREST_MIPMAP_LINEAR, 0x2702)                     \
    X(LINEAR_MIPMAP_LINEAR, 0x2703)                      \
    X(TEXTURE_MAG_FILTER, 0x2800)                        \
    X(TEXTURE_MIN_FILTER, 0x2801)                        \
    X(TEXTURE_WRAP_S, 0x2802)                            \
    X(TEXTURE_WRAP_T, 0x2803)                            \
    X(REPEAT, 0x2901)                                    \
    X(FUNC_ADD, 0x8006)                                  \
    X(FUNC_SUBTRACT, 0x800A)                             \
    X(UNSIGNED_SHORT_4_4_4_4, 0x8033)                    \
    X(UNSIGNED_SHORT_5_5_5_1, 0x8034)                    \
    X(RGB8, 0x8051)                                      \
    X(RGBA4, 0x8056)                                     \
    X(RGB5_A1, 0x8057)                                   \
    X(RGBA8, 0x8058)                                     \
    X(CLAMP_TO_EDGE, 0x812F)                             \
    X(TEXTURE_MAX_LEVEL, 0x813D)                         \
    X(DEPTH_COMPONENT24, 0x81A6)                         \
    X(MAJOR_VERSION, 0x821B)                             \
    X(MINOR_VERSION, 0x821C)                             \
    X(NUM_EXTENSIONS, 0x821D)                            \
    X(RG, 0x8227)                                        \
    X(R8, 0x8229)                                        \
    X(RG8, 0x822B)                                       \
    X(R16F, 0x822D)                                      \
    X(R32F, 0x822E)                                      \
    X(UNSIGNED_SHORT_5_6_5, 0x8363)                      \
    X(TEXTURE0, 0x84C0)                                  \
    X(TEXTURE1, 0x84C1)                                  \
    X(TEXTURE_MAX_ANISOTROPY_EXT, 0x84FE)                \
    X(MAX_TEXTURE_MAX_ANISOTROPY_EXT, 0x84FF)            \
    X(TEXTURE_LOD_BIAS, 0x8501)                          \
    X(TEXTURE_CUBE_MAP_POSITIVE_X, 0x8515)               \
    X(VERTEX_ATTRIB_ARRAY_ENABLED, 0x8622)               \
    X(BUFFER_SIZE, 0x8764)                               \
    X(BUFFER_USAGE, 0x8765)                              \
    X(RGBA32F, 0x8814)                                   \
    X(RGB32F, 0x8815)                                    \
    X(RGBA16F, 0x881A)                                   \
    X(RGB16F, 0x881B)                                    \
    X(TEXTURE_CUBE_MAP_SEAMLESS, 0x884F)                 \
    X(ARRAY_BUFFER, 0x8892)                              \
    X(ELEMENT_ARRAY_BUFFER, 0x8893)                      \
    X(STATIC_DRAW, 0x88E4)                               \
    X(DYNAMIC_DRAW, 0x88E8)                              \
    X(FRAGMENT_SHADER, 0x8B30)                           \
    X(VERTEX_SHADER, 0x8B31)                             \
    X(COMPILE_STATUS, 0x8B81)                            \
    X(LINK_STATUS, 0x8B82)                               \
    X(INFO_LOG_LENGTH, 0x8B84)                           \
    X(DRAW_FRAMEBUFFER_BINDING, 0x8CA6)                  \
    X(FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, 0x8CD0)        \
    X(FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, 0x8CD1)        \
    X(FRAMEBUFFER_COMPLETE, 0x8CD5)                      \
    X(FRAMEBUFFER_INCOMPLETE_ATTACHMENT, 0x8CD6)         \
    X(FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT, 0x8CD7) \
    X(FRAMEBUFFER_UNSUPPORTED, 0x8CDD)                   \
    X(COLOR_ATTACHMENT0, 0x8CE0)                         \
    X(DEPTH_ATTACHMENT, 0x8D00)                          \
    X(STENCIL_ATTACHMENT, 0x8D20)                        \
    X(FRAMEBUFFER, 0x8D40)                               \
    X(RENDERBUFFER, 0x8D41)                              \
    X(RGB565, 0x8D62)                                    \
    X(TEXTURE_SWIZZLE_RGBA, 0x8E46)                      \
    X(COPY_READ_BUFFER, 0x8F36)
