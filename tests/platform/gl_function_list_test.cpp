// The Windows GL loader declares the program's GL functions and constants itself
// (gl_function_list.h); a wrong parameter type or enum value there would only show
// as a crash or a wrong picture on Windows. Here every entry is held against the
// system's GL header, at compile time.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <epoxy/gl.h>

#include <type_traits>

#include "gl_function_list.h"

#define ZIMBREL_CHECK_CONSTANT(name, value) static_assert(GL_##name == (value), "GL_" #name);
ZIMBREL_GL_CONSTANTS(ZIMBREL_CHECK_CONSTANT)
#undef ZIMBREL_CHECK_CONSTANT

// Each name expands to libepoxy's function pointer of the same GL function.
#define ZIMBREL_CHECK_FUNCTION(ret, name, params, args) \
    static_assert(std::is_same_v<ret(*) params, decltype(name)>, #name);
ZIMBREL_GL_FUNCTIONS(ZIMBREL_CHECK_FUNCTION)
#undef ZIMBREL_CHECK_FUNCTION

TEST(GlFunctionList, MatchesTheSystemHeader) { SUCCEED() << "checked when this file compiled"; }
#endif
