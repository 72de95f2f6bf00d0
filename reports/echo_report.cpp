#include "reports/echo_report.hpp"

namespace velk {

void ECHOREPORT() {}

}  // namespace velk
