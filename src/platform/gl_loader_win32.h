// OpenGL on Windows: the GL types, the constants and entry points the program
// uses (gl_function_list.h), loaded from the current WGL context by glLoad. Only
// opengl32.dll's GL 1.1 functions can be linked directly; everything newer comes
// from wglGetProcAddress once a context is current.
#pragma once

#include <cstddef>

#include "gl_function_list.h"

#define ZIMBREL_GLAPI __stdcall

typedef unsigned int GLenum;
typedef unsigned char GLboolean;
typedef unsigned int GLbitfield;
typedef int GLint;
typedef int GLsizei;
typedef unsigned int GLuint;
typedef float GLfloat;
typedef double GLdouble;
typedef char GLchar;
typedef unsigned char GLubyte;
typedef std::ptrdiff_t GLsizeiptr;
typedef std::ptrdiff_t GLintptr;

#define ZIMBREL_GL_CONSTANT(name, value) inline constexpr int GL_##name = value;
ZIMBREL_GL_CONSTANTS(ZIMBREL_GL_CONSTANT)
#undef ZIMBREL_GL_CONSTANT

namespace zimbrel::gl {

struct Functions {
#define ZIMBREL_GL_POINTER(ret, name, params, args) ret(ZIMBREL_GLAPI* name) params = nullptr;
    ZIMBREL_GL_FUNCTIONS(ZIMBREL_GL_POINTER)
#undef ZIMBREL_GL_POINTER
};

// The entry points of the context made current last by glLoad.
extern Functions functions;

// Loads every entry point from the current context. False, naming the first
// missing function in `missing`, when one cannot be found (the context is older
// than the program needs).
bool load(const char*& missing);

// The current context's version as major * 10 + minor; 0 before a load.
int version();
bool hasExtension(const char* name);

}  // namespace zimbrel::gl

// The GL names the rest of the layer calls, as in any GL header.
#define ZIMBREL_GL_WRAPPER(ret, name, params, args) \
    inline ret name params { return zimbrel::gl::functions.name args; }
ZIMBREL_GL_FUNCTIONS(ZIMBREL_GL_WRAPPER)
#undef ZIMBREL_GL_WRAPPER
