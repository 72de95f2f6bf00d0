// Fifteen non-stiff test problems in their standard forms, all on [0, 20]:
// the right-hand sides (for any floating type), the initial values, and the
// values at t = 20, from closed forms where the problem has one and else
// from detest_reference.cpp (runge_kutta_fehlberg78 in long double).
//
//   A1  y' = -y, y(0) = 1                               y = e^-t
//   A2  y' = -y^3 / 2, y(0) = 1                         y = 1 / sqrt(t + 1)
//   A3  y' = y cos t, y(0) = 1                          y = e^(sin t)
//   B1  y1' = 2 (y1 - y1 y2), y2' = -(y2 - y1 y2), y(0) = (1, 3)
//   B2  y1' = -y1 + y2, y2' = y1 - 2 y2 + y3, y3' = y2 - y3, y(0) = (2, 0, 1)
//       y = (1 + e^-t/2 + e^-3t/2, 1 - e^-3t, 1 - e^-t/2 + e^-3t/2)
//   B4  with r = sqrt(y1^2 + y2^2): y1' = -y2 - y1 y3 / r,
//       y2' = y1 - y2 y3 / r, y3' = y1 / r, y(0) = (3, 0, 0)
//       y = ((2 + cos t) cos t, (2 + cos t) sin t, sin t)
//   C1  y1' = -y1, yi' = y(i-1) - yi (i = 2..9), y10' = y9, y(0) = (1, 0, ..., 0)
//       yi = t^(i-1) e^-t / (i-1)! (i <= 9), y10 = 1 - (y1 + ... + y9)
//   C2  y1' = -y1, yi' = (i-1) y(i-1) - i yi (i = 2..9), y10' = 9 y9,
//       y(0) = (1, 0, ..., 0)                           yi = e^-t (1 - e^-t)^(i-1), y10 = (1 - e^-t)^9
//   D1..D5  the two-body orbit of eccentricity e = 0.1, 0.3, 0.5, 0.7, 0.9:
//       with r = sqrt(y1^2 + y2^2): y1' = y3, y2' = y4, y3' = -y1 / r^3,
//       y4' = -y2 / r^3, y(0) = (1 - e, 0, 0, sqrt((1 + e) / (1 - e)));
//       with E - e sin E = t: y = (cos E - e, sqrt(1 - e^2) sin E,
//       -sin E / (1 - e cos E), sqrt(1 - e^2) cos E / (1 - e cos E))
//   E2  van der Pol: y1' = y2, y2' = (1 - y1^2) y2 - y1, y(0) = (2, 0)
//   E3  Duffing: y1' = y2, y2' = y1^3 / 6 - y1 + 2 sin(2.78535 t), y(0) = (0, 0)
#pragma once

#include <cmath>
#include <string>
#include <vector>

namespace velk_bench::detest {

inline constexpr double kEndTime = 20;
inline constexpr int kMaxSize = 10;

enum class Id { A1, A2, A3, B1, B2, B4, C1, C2, D1, D2, D3, D4, D5, E2, E3 };

struct Problem {
  Id id;
  const char* name;
  int n;
  double eccentricity;  // D problems only
};

inline const std::vector<Problem>& AllProblems() {
  static const std::vector<Problem> all = {
      {Id::A1, "A1", 1, 0},   {Id::A2, "A2", 1, 0},   {Id::A3, "A3", 1, 0},   {Id::B1, "B1", 2, 0},
      {Id::B2, "B2", 3, 0},   {Id::B4, "B4", 3, 0},   {Id::C1, "C1", 10, 0},  {Id::C2, "C2", 10, 0},
      {Id::D1, "D1", 4, 0.1}, {Id::D2, "D2", 4, 0.3}, {Id::D3, "D3", 4, 0.5}, {Id::D4, "D4", 4, 0.7},
      {Id::D5, "D5", 4, 0.9}, {Id::E2, "E2", 2, 0},   {Id::E3, "E3", 2, 0},
  };
  return all;
}

inline const Problem& Find(const std::string& name) {
  for (const Problem& p : AllProblems())
    if (name == p.name) return p;
  return AllProblems().front();
}

template <class T>
void Initial(const Problem& p, T* y) {
  for (int i = 0; i < p.n; ++i) y[i] = 0;
  switch (p.id) {
    case Id::A1: case Id::A2: case Id::A3: y[0] = 1; break;
    case Id::B1: y[0] = 1; y[1] = 3; break;
    case Id::B2: y[0] = 2; y[2] = 1; break;
    case Id::B4: y[0] = 3; break;
    case Id::C1: case Id::C2: y[0] = 1; break;
    case Id::D1: case Id::D2: case Id::D3: case Id::D4: case Id::D5: {
      const T e = T(p.eccentricity);
      y[0] = 1 - e;
      y[3] = std::sqrt((1 + e) / (1 - e));
      break;
    }
    case Id::E2: y[0] = 2; break;
    case Id::E3: break;
  }
}

template <class T>
void Derivative(const Problem& p, T t, const T* y, T* dy) {
  switch (p.id) {
    case Id::A1: dy[0] = -y[0]; break;
    case Id::A2: dy[0] = -y[0] * y[0] * y[0] / 2; break;
    case Id::A3: dy[0] = y[0] * std::cos(t); break;
    case Id::B1:
      dy[0] = 2 * (y[0] - y[0] * y[1]);
      dy[1] = -(y[1] - y[0] * y[1]);
      break;
    case Id::B2:
      dy[0] = -y[0] + y[1];
      dy[1] = y[0] - 2 * y[1] + y[2];
      dy[2] = y[1] - y[2];
      break;
    case Id::B4: {
      const T r = std::sqrt(y[0] * y[0] + y[1] * y[1]);
      dy[0] = -y[1] - y[0] * y[2] / r;
      dy[1] = y[0] - y[1] * y[2] / r;
      dy[2] = y[0] / r;
      break;
    }
    case Id::C1:
      dy[0] = -y[0];
      for (int i = 1; i < 9; ++i) dy[i] = y[i - 1] - y[i];
      dy[9] = y[8];
      break;
    case Id::C2:
      dy[0] = -y[0];
      for (int i = 1; i < 9; ++i) dy[i] = T(i) * y[i - 1] - T(i + 1) * y[i];
      dy[9] = 9 * y[8];
      break;
    case Id::D1: case Id::D2: case Id::D3: case Id::D4: case Id::D5: {
      const T r2 = y[0] * y[0] + y[1] * y[1];
      const T r3 = r2 * std::sqrt(r2);
      dy[0] = y[2];
      dy[1] = y[3];
      dy[2] = -y[0] / r3;
      dy[3] = -y[1] / r3;
      break;
    }
    case Id::E2:
      dy[0] = y[1];
      dy[1] = (1 - y[0] * y[0]) * y[1] - y[0];
      break;
    case Id::E3:
      dy[0] = y[1];
      dy[1] = y[0] * y[0] * y[0] / 6 - y[0] + 2 * std::sin(T(2.78535) * t);
      break;
  }
}

// The closed form at t, where the problem has one.
inline bool ClosedForm(const Problem& p, long double t, long double* y) {
  using std::exp;
  switch (p.id) {
    case Id::A1: y[0] = exp(-t); return true;
    case Id::A2: y[0] = 1 / std::sqrt(t + 1); return true;
    case Id::A3: y[0] = exp(std::sin(t)); return true;
    case Id::B2:
      y[0] = 1 + exp(-t) / 2 + exp(-3 * t) / 2;
      y[1] = 1 - exp(-3 * t);
      y[2] = 1 - exp(-t) / 2 + exp(-3 * t) / 2;
      return true;
    case Id::B4:
      y[0] = (2 + std::cos(t)) * std::cos(t);
      y[1] = (2 + std::cos(t)) * std::sin(t);
      y[2] = std::sin(t);
      return true;
    case Id::C1: {
      long double term = exp(-t), sum = 0;
      for (int i = 0; i < 9; ++i) {
        y[i] = term;
        sum += term;
        term *= t / (i + 1);
      }
      y[9] = 1 - sum;
      return true;
    }
    case Id::C2: {
      const long double a = exp(-t), b = 1 - a;
      long double power = 1;
      for (int i = 0; i < 9; ++i) {
        y[i] = a * power;
        power *= b;
      }
      y[9] = power;
      return true;
    }
    case Id::D1: case Id::D2: case Id::D3: case Id::D4: case Id::D5: {
      const long double e = p.eccentricity;
      long double E = t;
      for (int k = 0; k < 100; ++k) E -= (E - e * std::sin(E) - t) / (1 - e * std::cos(E));
      const long double s = std::sin(E), c = std::cos(E), q = std::sqrt(1 - e * e), d = 1 - e * c;
      y[0] = c - e;
      y[1] = q * s;
      y[2] = -s / d;
      y[3] = q * c / d;
      return true;
    }
    default: return false;
  }
}

// The values at t = 20 of the problems without a closed form, as printed by
// velk_detest_reference (runge_kutta_fehlberg78 in long double, absolute
// and relative tolerance 1e-16; a run at 1e-18 differs
// from these by at most 3.6e-15).
inline bool Reference(const Problem& p, long double* y) {
  switch (p.id) {
    case Id::B1: y[0] = 0.67618760085765829L; y[1] = 0.1860816099640029L; return true;
    case Id::E2: y[0] = 2.0081497621749486L; y[1] = -0.042508875273203836L; return true;
    case Id::E3: y[0] = -0.10041788586472869L; y[1] = 0.24114001320959344L; return true;
    default: return false;
  }
}

// The value at t = 20: the closed form, else the reference.
inline void EndValue(const Problem& p, long double* y) {
  if (!ClosedForm(p, kEndTime, y)) Reference(p, y);
}

}  // namespace velk_bench::detest
