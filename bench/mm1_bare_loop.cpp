// The M/M/1 queue of mm1_events_program.cpp as a bare C++ loop: a
// std::priority_queue of (time, order, kind) events, the line a std::deque
// of arrival times, the waits summed. It draws the framework's numbers
// (velk::RandomStream, streams 1 and 2 of run 1 under the default seed, the
// same exponentials) and keeps event times as the framework's calendar
// does, rounded to the 6-byte real (Round48), with events at one time in
// the order they were scheduled; so it sees the same customers wait the
// same times. It prints the count of waits and their mean:
//   mm1_bare_loop [END]    (END: the last time released, default 200000)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <queue>
#include <tuple>
#include <vector>

#include "base/random.hpp"
#include "base/real48.hpp"

namespace {

constexpr double kMeanGap = 1 / 0.9, kMeanService = 1;
constexpr std::uint32_t kArrivalStream = 1, kServiceStream = 2, kRun = 1;

enum Kind : int { kDeparture, kArrival };
using Event = std::tuple<double, std::uint64_t, Kind>;  // time, order of scheduling, kind

}  // namespace

int main(int argc, char** argv) {
  const double end = argc > 1 ? std::strtod(argv[1], nullptr) : 200000;
  velk::RandomStream arrivals(velk::kDefaultSeed, kArrivalStream, kRun);
  velk::RandomStream services(velk::kDefaultSeed, kServiceStream, kRun);
  std::priority_queue<Event, std::vector<Event>, std::greater<>> calendar;
  std::uint64_t order = 0;
  double now = 0;
  auto schedule = [&](Kind k, double dt) { calendar.emplace(velk::Round48(now + dt), order++, k); };

  std::deque<double> line;
  bool busy = false;
  long long waits = 0;
  double sum = 0;
  schedule(kArrival, arrivals.Exponential(kMeanGap));
  while (!calendar.empty() && std::get<0>(calendar.top()) <= end) {
    const Kind kind = std::get<2>(calendar.top());
    now = std::get<0>(calendar.top());
    calendar.pop();
    if (kind == kArrival) {
      schedule(kArrival, arrivals.Exponential(kMeanGap));
      if (busy) {
        line.push_back(now);
      } else {
        busy = true;
        ++waits;
        schedule(kDeparture, services.Exponential(kMeanService));
      }
    } else if (line.empty()) {
      busy = false;
    } else {
      ++waits;
      sum += now - line.front();
      line.pop_front();
      schedule(kDeparture, services.Exponential(kMeanService));
    }
  }
  std::printf("%lld %.17g\n", waits, waits > 0 ? sum / double(waits) : 0.0);
  return 0;
}
