#pragma once
// Sine, cosine, arc tangent and powers that give the same float, to the bit, in every build:
// gcc or clang on glibc, or WebAssembly on emscripten's own C library, whose sinf and powf
// round differently in the last bit (which is enough for a dot to sit elsewhere at the end of a
// replay). Each is worked out in double precision with plain arithmetic only (IEEE's +, -, *, /
// and square root round the same on every machine), then rounded to float once, so the result
// is the float nearest the true value but in the rarest of ties.
namespace engine::math {

float sin(float radians);
float cos(float radians);
// Both at once, for a rotation.
void sinCos(float radians, float& s, float& c);
// The angle of (x, y) from the x axis, in radians, -pi to pi, as std::atan2 counts it.
float atan2(float y, float x);
// base to the power of exponent, as std::pow for a base of 0 or more; a negative base takes
// only whole exponents (anything else is not a number).
float pow(float base, float exponent);

} // namespace engine::math
