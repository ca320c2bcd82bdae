#include "Rounding.h"

#include <cmath>

namespace orlin {

int roundHalfEven(double value)
{
    // Spelled out rather than std::nearbyint, whose result depends on the
    // floating-point rounding mode of the thread.
    const double floor = std::floor(value);
    const double diff = value - floor;
    double result = floor;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(floor, 2.0) != 0.0))
        result = floor + 1.0;
    return int(result);
}

qint64 roundHalfEvenRatio(qint64 numerator, qint64 denominator)
{
    qint64 q = numerator / denominator;
    qint64 r = numerator % denominator;
    if (r < 0) {  // floor division, so the remainder is in [0, denominator)
        r += denominator;
        --q;
    }
    if (2 * r > denominator || (2 * r == denominator && (q & 1)))
        ++q;
    return q;
}

}  // namespace orlin
