/*
 * Switches the calling thread's MXCSR; scopes nest, since each restores the word it found.
 */
#include "alchemy/ps2_float.h"

#include <xmmintrin.h>

namespace zimbrel::alchemy {

Ps2FloatScope::Ps2FloatScope() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | kModeBits); }

Ps2FloatScope::~Ps2FloatScope() { _mm_setcsr(saved_); }

uint32_t ps2ControlWord() { return _mm_getcsr(); }

}  // namespace zimbrel::alchemy
