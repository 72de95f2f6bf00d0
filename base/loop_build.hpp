// The hot arithmetic loops (the integrator's stages, the rounding of their
// stores) are built twice: for the baseline x86-64 instruction set, and for
// x86-64-v3 (AVX2, 256-bit vectors). Both builds give the same bits: the
// loops use only correctly rounded additions, multiplications, divisions,
// compares and selects, never a fused multiply-add (-ffp-contract=off), and
// a maximum is the same in any order. The wide build runs when the
// processor has it.
#pragma once

namespace velk {

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VELK_WIDE_LOOPS 1
// The attribute that makes a function the wide build.
#define VELK_WIDE_TARGET gnu::target("arch=x86-64-v3")
#else
#define VELK_WIDE_LOOPS 0
#endif

enum class LoopBuild { kBaseline, kWide };

// Whether the wide build exists and this processor can run it.
bool WideLoopsAvailable();

// The build the loops take; the wide one when it is available, unless a
// caller chose otherwise.
namespace loop_build_detail {
extern bool gWide;
}
inline LoopBuild ActiveLoopBuild() { return loop_build_detail::gWide ? LoopBuild::kWide : LoopBuild::kBaseline; }

// Chooses the build, so that both can be compared in one process. The wide
// build is taken only when available; returns whether the choice holds.
bool SelectLoopBuild(LoopBuild build);

}  // namespace velk

// A model's equations built the same two ways, following the same choice:
//
//   VELK_EQUATIONS(Equations) {
//     DD(1) = ...;
//   }
//
// defines void Equations() (at namespace scope, with an unqualified name)
// from one body, compiled for the baseline and for x86-64-v3. Both builds
// are compiled without fused multiply-adds whatever the model's own
// compiler flags say, so that they give the same bits; functions the body
// calls that are not inlined into it (std::sin, the model's other
// routines) are built as usual. Elsewhere it is a plain function.
#if VELK_WIDE_LOOPS
#define VELK_EQUATIONS(Name)                                                                 \
  [[gnu::always_inline]] static inline void Name##_VelkBody();                               \
  [[gnu::noinline, gnu::optimize("fp-contract=off")]] static void Name##_VelkBaseline() {    \
    Name##_VelkBody();                                                                       \
  }                                                                                          \
  [[gnu::noinline, VELK_WIDE_TARGET, gnu::optimize("fp-contract=off")]] static void          \
  Name##_VelkWide() {                                                                        \
    Name##_VelkBody();                                                                       \
  }                                                                                          \
  void Name() {                                                                              \
    if (::velk::ActiveLoopBuild() == ::velk::LoopBuild::kWide)                               \
      Name##_VelkWide();                                                                     \
    else                                                                                     \
      Name##_VelkBaseline();                                                                 \
  }                                                                                          \
  [[gnu::always_inline]] static inline void Name##_VelkBody()
#else
#define VELK_EQUATIONS(Name) void Name()
#endif
