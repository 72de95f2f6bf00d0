// The baseline x86-64 build of odeint_chain.hpp.
#define VELK_ODEINT_CHAIN_MAKER MakeOdeintChainBaseline
#include "odeint_chain_impl.hpp"
