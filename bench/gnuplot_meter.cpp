// velk_gnuplot_meter: stands in for gnuplot under that name on the PATH of
// an eco-plot the benchmark starts. It runs the real gnuplot (the path in
// VELK_REAL_GNUPLOT) on its own standard input and output, and when gnuplot
// has ended writes "GNUPLOT_KIB ECO_PLOT_KIB STATUS" to the file named by
// VELK_METER_OUT: gnuplot's peak resident set as wait4 reports it, the peak
// resident set (VmHWM) of the process that started the meter, which is
// eco-plot, still waiting for its gnuplot, and gnuplot's wait status. It ends
// as gnuplot did.
//
// Why: eco-plot waits for its gnuplot, so eco-plot's own rusage holds the
// larger of the two peaks; only from here can each be told apart.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A process's peak resident set in KiB from /proc, or -1.
long PeakKiB(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/status";
  FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, f) != nullptr)
    if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::strtol(line + 6, nullptr, 10);
  std::fclose(f);
  return kib;
}

}  // namespace

int main(int argc, char** argv) {
  (void)argc;
  const char* real = std::getenv("VELK_REAL_GNUPLOT");
  const char* out = std::getenv("VELK_METER_OUT");
  if (real == nullptr || out == nullptr) {
    std::fprintf(stderr, "velk_gnuplot_meter: VELK_REAL_GNUPLOT and VELK_METER_OUT must be set\n");
    return 125;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    return 125;
  }
  if (pid == 0) {
    argv[0] = const_cast<char*>(real);
    execv(real, argv);
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  pid_t w;
  while ((w = wait4(pid, &status, 0, &ru)) < 0 && errno == EINTR) {
  }
  if (w != pid) {
    std::perror("wait4");
    return 125;
  }
  FILE* f = std::fopen(out, "w");
  if (f != nullptr) {
    std::fprintf(f, "%ld %ld %d\n", ru.ru_maxrss, PeakKiB(getppid()), status);
    std::fclose(f);
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 125;
}
