"""The M/M/1 queue of the suite's process figure, in Debian's SimPy (the
python3-simpy package, SimPy 2: the module SimPy.Simulation).

    python3 -I process_mm1.py CUSTOMERS
    python3 -I process_mm1.py --version

Customers arrive with exponential gaps of mean 1/0.9 (a stream of their own)
and are served one at a time by a Resource of capacity 1, each for an
exponential time of mean 1 (another stream). A customer is a process:
request the server, hold for the service, release. The run stops when
CUSTOMERS customers have left. It keeps the statistics the framework's
resource keeps by itself: the time averages of the server's use and of the
queue's length, and a tally of the waits (count, mean and spread, least and
greatest).

Prints one line, "CUSTOMERS SECONDS MEAN_WAIT UTILISATION": SECONDS is the
time the simulation itself took (perf_counter around simulate, without the
interpreter's start and the import). --version prints SimPy's version and
Python's. Exit status 3, with a line on standard error, when SimPy is not
there; 2 for a bad argument.
"""

import random
import sys
import time

try:
    import SimPy
    from SimPy.Simulation import (Process, Resource, activate, hold, initialize, now, release, request,
                                  simulate, stopSimulation)
except ImportError:
    sys.stderr.write("Debian's SimPy (python3-simpy, SimPy.Simulation) is not installed\n")
    sys.exit(3)

ARRIVAL_RATE = 0.9
SERVICE_RATE = 1.0


class Statistics:
    """The resource's own figures: time averages of the units in use and of
    the queue's length (both follow from the customers in the system), and
    a tally of the waits, updated as each is known (Welford's way)."""

    def __init__(self, customers):
        self.customers = customers
        self.left = 0
        self.inside = 0
        self.changed = 0.0
        self.busy_area = 0.0
        self.queue_area = 0.0
        self.count = 0
        self.mean = 0.0
        self.m2 = 0.0
        self.least = float("inf")
        self.greatest = float("-inf")

    def inside_changes(self, by):
        t = now()
        span = t - self.changed
        if self.inside > 0:
            self.busy_area += span
            self.queue_area += span * (self.inside - 1)
        self.changed = t
        self.inside += by

    def wait(self, w):
        self.count += 1
        d = w - self.mean
        self.mean += d / self.count
        self.m2 += d * (w - self.mean)
        if w < self.least:
            self.least = w
        if w > self.greatest:
            self.greatest = w


class Customer(Process):
    def visit(self, server, stats, services):
        arrived = now()
        stats.inside_changes(+1)
        yield request, self, server
        stats.wait(now() - arrived)
        yield hold, self, services.expovariate(SERVICE_RATE)
        yield release, self, server
        stats.inside_changes(-1)
        stats.left += 1
        if stats.left >= stats.customers:
            stopSimulation()


class Arrivals(Process):
    def run(self, server, stats, gaps, services):
        while True:
            yield hold, self, gaps.expovariate(ARRIVAL_RATE)
            c = Customer()
            activate(c, c.visit(server, stats, services))


def main(argv):
    if argv[1:] == ["--version"]:
        print("SimPy %s on Python %s" % (getattr(SimPy, "__version__", "2"), sys.version.split()[0]))
        return 0
    if len(argv) != 2 or not argv[1].isdigit() or int(argv[1]) < 1:
        sys.stderr.write("usage: process_mm1.py CUSTOMERS\n")
        return 2
    customers = int(argv[1])
    initialize()
    server = Resource(capacity=1)
    stats = Statistics(customers)
    arrivals = Arrivals()
    activate(arrivals, arrivals.run(server, stats, random.Random(1), random.Random(2)))
    t0 = time.perf_counter()
    simulate(until=1.0e300)
    seconds = time.perf_counter() - t0
    if stats.left != customers:
        sys.stderr.write("the run ended after %d customers of %d\n" % (stats.left, customers))
        return 1
    stats.inside_changes(0)
    print("%d %.6f %.6f %.6f" % (customers, seconds, stats.mean, stats.busy_area / now()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
