// The OpenGL entry points of the raylib layer: libepoxy on Linux, our own loader
// over wglGetProcAddress on Windows (gl_loader_win32.h). Both give the GL names,
// types and constants, plus the two questions the layer asks of the context.
#pragma once

#ifdef _WIN32
#include "gl_loader_win32.h"
#else
#include <epoxy/gl.h>

namespace zimbrel::gl {

// The current context's version as major * 10 + minor.
inline int version() { return epoxy_gl_version(); }
inline bool hasExtension(const char* name) { return epoxy_has_gl_extension(name); }

}  // namespace zimbrel::gl
#endif
