#include "results/student_t.hpp"

#include <boost/math/distributions/students_t.hpp>

namespace velk {

double StudentQuantile(double freedom, double level) {
  const boost::math::students_t t(freedom);
  // Taken from the upper tail, which keeps its precision for a level near 1.
  return boost::math::quantile(boost::math::complement(t, (1 - level) / 2));
}

}  // namespace velk
