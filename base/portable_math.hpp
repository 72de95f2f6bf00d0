// The logarithm and the exponential of the random-number distributions,
// written with the operations IEEE arithmetic rounds exactly (+, -, *, /,
// scaling by powers of two), so that they give the same bits with every
// compiler, library and machine; the C library's log and exp may differ in
// the last place from one library to the next. Both are within 2 units in the
// last place of the true value.
#pragma once

namespace velk {

// The natural logarithm; -infinity at 0, NaN below 0 and for NaN.
double PortableLog(double x);
// e to the power x; 0 far below -745, +infinity above 709.78.
double PortableExp(double x);
// log(n!) for n >= 0.
double LogFactorial(long n);

}  // namespace velk
