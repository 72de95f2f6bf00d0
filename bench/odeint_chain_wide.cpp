// The x86-64-v3 build of odeint_chain.hpp: this file is compiled with
// -march=x86-64-v3 where the framework has its wide loops (and, like every
// file, -ffp-contract=off).
#include "base/loop_build.hpp"
#if VELK_WIDE_LOOPS
#define VELK_ODEINT_CHAIN_MAKER MakeOdeintChainWide
#include "odeint_chain_impl.hpp"
#else
#include "odeint_chain.hpp"
namespace velk_bench {
OdeintChain* MakeOdeintChainWide(const OdeintChainSetUp&) { return nullptr; }
}  // namespace velk_bench
#endif
