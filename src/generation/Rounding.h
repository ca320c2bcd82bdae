#pragma once

#include <QtGlobal>

namespace orlin {

// Round: the nearest integer, a half going to the even neighbour
// (Round(0.5) = 0, Round(1.5) = 2, Round(-0.5) = 0, Round(-1.5) = -2).
int roundHalfEven(double value);

// Round(numerator / denominator) computed exactly in integers, for ratios
// whose halves must not be lost to floating point. denominator > 0.
qint64 roundHalfEvenRatio(qint64 numerator, qint64 denominator);

// div: integer division truncating toward zero (-7 div 2 = -3).
constexpr int divTrunc(int a, int b) { return a / b; }

}  // namespace orlin
