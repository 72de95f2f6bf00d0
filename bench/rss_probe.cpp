// velk_rss_probe DIR PROGRAM [ARG...]: runs PROGRAM in DIR (standard input,
// output and error on /dev/null) and prints "PEAK_KIB STATUS", the child's
// peak resident set in KiB as wait4 reports it and its wait status.
//
// Why a probe of its own: Linux carries a process's peak resident set across
// exec, and a child made by fork starts with its parent's pages resident, so
// a program started straight from a large process (the benchmark suite,
// with its calendars of a hundred thousand entries) reports at least that
// process's size. This probe is small, so what its child reports is the
// program's own peak.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s DIR PROGRAM [ARG...]\n", argv[0]);
    return 2;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    return 1;
  }
  if (pid == 0) {
    if (chdir(argv[1]) != 0) _exit(126);
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      if (null > 2) close(null);
    }
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) != pid) {
    std::perror("wait4");
    return 1;
  }
  std::printf("%ld %d\n", ru.ru_maxrss, status);
  return 0;
}
