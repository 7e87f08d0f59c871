// A Mat4 as rlSetUniformMatrix takes it: the raylib Matrix whose fields name
// the same elements, so the shader sees the matrix the game computed.
#pragma once

#include "alchemy/mat4.h"
#include "raylib.h"

namespace zimbrel::alchemy {

inline Matrix mat4ForUniform(const Mat4& m) {
    Matrix r;
    r.m0 = m[0], r.m1 = m[1], r.m2 = m[2], r.m3 = m[3];
    r.m4 = m[4], r.m5 = m[5], r.m6 = m[6], r.m7 = m[7];
    r.m8 = m[8], r.m9 = m[9], r.m10 = m[10], r.m11 = m[11];
    r.m12 = m[12], r.m13 = m[13], r.m14 = m[14], r.m15 = m[15];
    return r;
}

}  // namespace zimbrel::alchemy
