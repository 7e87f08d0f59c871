// <windows.h> for the Win32 backend of the raylib layer. Windows and raylib declare
// some of the same names (the GDI function Rectangle, CloseWindow, ShowCursor, and
// LoadImage / DrawText as macros): raylib's are declared first, Windows' are renamed
// out of the way (the backend never calls them) and its macros dropped.
#pragma once

#include "raylib.h"

#define Rectangle Win32Rectangle
#define CloseWindow Win32CloseWindow
#define ShowCursor Win32ShowCursor
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef Rectangle
#undef CloseWindow
#undef ShowCursor
#undef LoadImage
#undef DrawText
#undef DrawTextEx
