// <windows.h> for files that may share a unit with raylib.h. Windows and raylib declare
// some of the same names (the GDI function Rectangle, CloseWindow, ShowCursor, and
// LoadImage / DrawText as macros): Windows' are renamed out of the way (our Windows code
// never calls them) and its macros dropped, whichever of the two headers comes first.
// Its empty near and far macros go too (our code names members near and far); FAR and
// NEAR, which later Windows headers still use, stay empty.
#pragma once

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
#undef near
#undef far
#undef NEAR
#undef FAR
#define NEAR
#define FAR
