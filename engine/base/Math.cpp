#include "engine/base/Math.h"

#include <cmath>
#include <limits>

namespace engine::math {

namespace {
// Pi / 2 in three parts, the first two short enough that a whole number of quarter turns (up
// to 2^20) times them is exact, so an angle keeps its precision however many turns it has.
constexpr double kHalfPi1 = 1.5707963267341256;
constexpr double kHalfPi2 = 6.077100506303966e-11;
constexpr double kHalfPi3 = 2.0222662487959506e-21;
constexpr double kTwoOverPi = 0.6366197723675814;
constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
// ln 2 in two parts: a whole power of two times the first is exact.
constexpr double kLn2Hi = 0.6931471803691238;
constexpr double kLn2Lo = 1.9082149292705877e-10;
constexpr double kInvLn2 = 1.4426950408889634;
constexpr double kSqrtHalf = 0.7071067811865476;

// Series on |r| <= pi / 4; the first term left out is below 1e-19 of the result.
double sinNear(double r) {
    const double r2 = r * r;
    double term = r, sum = r;
    for (int k = 1; k <= 9; ++k) {
        term *= -r2 / static_cast<double>((2 * k) * (2 * k + 1));
        sum += term;
    }
    return sum;
}

double cosNear(double r) {
    const double r2 = r * r;
    double term = 1, sum = 1;
    for (int k = 1; k <= 9; ++k) {
        term *= -r2 / static_cast<double>((2 * k - 1) * (2 * k));
        sum += term;
    }
    return sum;
}

// The angle as quarter turns q and what is left, r in [-pi / 4, pi / 4].
double reduce(double x, long& q) {
    const double turns = std::floor(x * kTwoOverPi + 0.5);
    q = static_cast<long>(turns);
    return ((x - turns * kHalfPi1) - turns * kHalfPi2) - turns * kHalfPi3;
}

void sinCosDouble(float radians, double& s, double& c) {
    const double x = radians;
    // Past a million quarter turns the parts of pi / 2 would lose their exactness; no game
    // angle comes near, and the library's answer is as good as any there.
    if (!std::isfinite(x) || std::fabs(x) > 1.0e6) {
        s = std::sin(x);
        c = std::cos(x);
        return;
    }
    long q = 0;
    const double r = reduce(x, q);
    const double sr = sinNear(r), cr = cosNear(r);
    switch (q & 3) {
    case 0: s = sr, c = cr; break;
    case 1: s = cr, c = -sr; break;
    case 2: s = -sr, c = -cr; break;
    default: s = -cr, c = sr; break;
    }
}

// atan for |z| <= 1: halved twice (atan z = 2 atan(z / (1 + sqrt(1 + z^2)))) to |z| <= 0.2,
// where the series' first term left out is below 1e-24.
double atanUnit(double z) {
    for (int i = 0; i < 2; ++i) z = z / (1 + std::sqrt(1 + z * z));
    const double z2 = z * z;
    double power = z, sum = z;
    for (int k = 1; k <= 16; ++k) {
        power *= -z2;
        sum += power / static_cast<double>(2 * k + 1);
    }
    return 4 * sum;
}

// ln x for a finite x > 0.
double logPositive(double x) {
    int e = 0;
    double m = std::frexp(x, &e); // x = m 2^e, m in [0.5, 1)
    if (m < kSqrtHalf) {
        m *= 2;
        --e;
    }
    // ln m = 2 atanh s with s = (m - 1) / (m + 1), |s| <= 0.172.
    const double s = (m - 1) / (m + 1), s2 = s * s;
    double power = s, sum = s;
    for (int k = 1; k <= 12; ++k) {
        power *= s2;
        sum += power / static_cast<double>(2 * k + 1);
    }
    const double de = e;
    return de * kLn2Hi + (2 * sum + de * kLn2Lo);
}

double expDouble(double y) {
    if (y > 709) return std::numeric_limits<double>::infinity();
    if (y < -745) return 0;
    const double k = std::floor(y * kInvLn2 + 0.5);
    const double r = (y - k * kLn2Hi) - k * kLn2Lo; // |r| <= 0.35
    double term = 1, sum = 1;
    for (int n = 1; n <= 18; ++n) {
        term *= r / static_cast<double>(n);
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(k));
}
} // namespace

float sin(float radians) {
    double s = 0, c = 0;
    sinCosDouble(radians, s, c);
    return static_cast<float>(s);
}

float cos(float radians) {
    double s = 0, c = 0;
    sinCosDouble(radians, s, c);
    return static_cast<float>(c);
}

void sinCos(float radians, float& s, float& c) {
    double sd = 0, cd = 0;
    sinCosDouble(radians, sd, cd);
    s = static_cast<float>(sd);
    c = static_cast<float>(cd);
}

float atan2(float yf, float xf) {
    const double y = yf, x = xf;
    if (std::isnan(y) || std::isnan(x) || std::isinf(y) || std::isinf(x)) return static_cast<float>(std::atan2(y, x));
    if (x == 0 && y == 0) return static_cast<float>(std::signbit(x) ? std::copysign(kPi, y) : std::copysign(0.0, y));
    double a = 0;
    if (std::fabs(y) <= std::fabs(x)) {
        a = atanUnit(y / x);
        if (x < 0) a += y < 0 || (y == 0 && std::signbit(y)) ? -kPi : kPi;
    } else {
        a = (y > 0 ? kHalfPi : -kHalfPi) - atanUnit(x / y);
    }
    return static_cast<float>(a);
}

float pow(float basef, float exponentf) {
    const double b = basef, e = exponentf;
    if (e == 0 || b == 1) return 1;
    if (std::isnan(b) || std::isnan(e)) return std::numeric_limits<float>::quiet_NaN();
    if (b == 0) return e > 0 ? 0.0f : std::numeric_limits<float>::infinity();
    if (std::isinf(b) || std::isinf(e)) return static_cast<float>(std::pow(b, e));
    double sign = 1;
    double magnitude = b;
    if (b < 0) {
        if (std::trunc(e) != e) return std::numeric_limits<float>::quiet_NaN();
        if (std::fmod(e, 2.0) != 0) sign = -1;
        magnitude = -b;
    }
    const double r = sign * expDouble(e * logPositive(magnitude));
    // Past the floats' range the answer is an infinity (a double that large has no float).
    if (std::fabs(r) > std::numeric_limits<float>::max()) return static_cast<float>(sign) * std::numeric_limits<float>::infinity();
    return static_cast<float>(r);
}

} // namespace engine::math
