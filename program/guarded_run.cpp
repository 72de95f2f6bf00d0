/*
 * Calls the body once and turns four exception types into a RunOutcome; an exception of any
 * unrelated type passes through to the caller.
 */
#include "program/guarded_run.hpp"

#include "base/runtime_error.hpp"
#include "sim/processor_error.hpp"

namespace velk {

RunOutcome GuardedRun(const std::function<void()>& body) {
  using K = RunOutcome::Kind;
  try {
    body();
    return {};
  } catch (const EndLeavingNoNewFile& end) {
    return {K::kEndedLeavingNoNew, end.status, 0, end.refusal};
  } catch (const ProgramEnd& end) {
    return {K::kEnded, end.status, 0, {}};
  } catch (const ProcessorError& e) {
    return {K::kProcessorError, 0, e.code, {}};
  } catch (const RunTimeError& e) {
    // The outcome's string copies the message, which thus outlives the exception.
    return {K::kRunTimeError, 0, 0, e.what()};
  }
}

}  // namespace velk
