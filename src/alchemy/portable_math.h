// Sine, cosine and the other elementary functions the game logic uses, written here
// rather than taken from the C library: the C libraries of the systems the program runs
// on (glibc, MinGW-w64) round the last bit of float sine, cosine, arctangent and the
// like differently for about one angle in a hundred, so a character that turns would
// end a tick on different bits on each. Each function is evaluated in double precision
// with only the basic IEEE operations (no fused multiply-add: the project compiles with
// -ffp-contract=off) and rounded once to the result type, which gives the same bits on
// every IEEE platform. Float results are within one unit in the last place of the true
// value and nearly always the correctly rounded one.
#pragma once

namespace zimbrel::alchemy {

float portableSin(float x);
float portableCos(float x);
float portableTan(float x);
float portableAsin(float x);
float portableAcos(float x);
float portableAtan(float x);
float portableAtan2(float y, float x);
float portableExp(float x);
float portableHypot(float x, float y);

// The double forms, for the logic's few double-precision angles: within a few units in
// the last place of the true value.
double portableSin(double x);
double portableCos(double x);

// The others have no double form: a double argument is refused rather than narrowed.
double portableTan(double) = delete;
double portableAsin(double) = delete;
double portableAcos(double) = delete;
double portableAtan(double) = delete;
double portableAtan2(double, double) = delete;
double portableExp(double) = delete;
double portableHypot(double, double) = delete;

}  // namespace zimbrel::alchemy
