// Loads the GL entry points of gl_function_list.h from the current WGL context.
#include "gl_loader_win32.h"

#include "windows_win32.h"

#include <cstdint>
#include <cstring>

namespace zimbrel::gl {

namespace {

// Before any context: the GL 1.1 entry points that opengl32.dll exports, which do
// nothing while no context is current (as the system's library does elsewhere); the
// others stay empty until load().
Functions systemFunctions() {
    Functions out;
    HMODULE opengl32 = LoadLibraryW(L"opengl32.dll");
    if (opengl32 == nullptr) return out;
#define ZIMBREL_GL_SYSTEM(ret, name, params, args) \
    out.name = reinterpret_cast<decltype(out.name)>(reinterpret_cast<void*>(GetProcAddress(opengl32, #name)));
    ZIMBREL_GL_FUNCTIONS(ZIMBREL_GL_SYSTEM)
#undef ZIMBREL_GL_SYSTEM
    return out;
}

}  // namespace

Functions functions = systemFunctions();

namespace {

int& loadedVersion() {
    static int value = 0;
    return value;
}

// wglGetProcAddress answers only for functions beyond GL 1.1, and some drivers
// return small integers instead of null for a name they do not know.
PROC lookUp(const char* name) {
    PROC address = wglGetProcAddress(name);
    auto value = reinterpret_cast<std::intptr_t>(address);
    if (value == 0 || value == 1 || value == 2 || value == 3 || value == -1) {
        static HMODULE opengl32 = LoadLibraryW(L"opengl32.dll");
        address = opengl32 != nullptr ? GetProcAddress(opengl32, name) : nullptr;
    }
    return address;
}

template <typename Pointer>
bool loadOne(Pointer& slot, const char* name, const char*& missing) {
    slot = reinterpret_cast<Pointer>(reinterpret_cast<void*>(lookUp(name)));
    if (slot == nullptr && missing == nullptr) missing = name;
    return slot != nullptr;
}

}  // namespace

bool load(const char*& missing) {
    missing = nullptr;
    Functions loaded;
    bool complete = true;
#define ZIMBREL_GL_LOAD(ret, name, params, args) complete = loadOne(loaded.name, #name, missing) && complete;
    ZIMBREL_GL_FUNCTIONS(ZIMBREL_GL_LOAD)
#undef ZIMBREL_GL_LOAD
    functions = loaded;
    loadedVersion() = 0;
    if (!complete) return false;
    GLint major = 0, minor = 0;
    functions.glGetIntegerv(GL_MAJOR_VERSION, &major);
    functions.glGetIntegerv(GL_MINOR_VERSION, &minor);
    loadedVersion() = major * 10 + minor;
    return true;
}

int version() { return loadedVersion(); }

bool hasExtension(const char* name) {
    if (functions.glGetStringi == nullptr || name == nullptr) return false;
    GLint count = 0;
    functions.glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const GLubyte* extension = functions.glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
        if (extension != nullptr && std::strcmp(reinterpret_cast<const char*>(extension), name) == 0) return true;
    }
    return false;
}

}  // namespace zimbrel::gl
