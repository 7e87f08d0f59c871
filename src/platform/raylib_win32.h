// <windows.h> for the Win32 backend of the raylib layer, raylib's names declared first
// (see windows_win32.h for the names the two share).
#pragma once

#include "raylib.h"

#include "windows_win32.h"
