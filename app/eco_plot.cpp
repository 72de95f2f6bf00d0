// eco-plot: draws every run of a recorded-data file with gnuplot: a grid of
// small panels per run, one per recorded column with its own y range and
// colour, time on the x axis. A run of more rows than four for each pixel
// column of a panel is thinned first (see RunThinner), so that gnuplot's time
// and memory stay bounded, whatever the length of the file. A data file that
// is a stream (a pipe, a fifo) is copied aside as it is read the first time.
//
// Nothing from outside reaches gnuplot in a form it could run: the data file
// is read here and its numbers go to gnuplot inline, texts go as strings with
// every byte outside a small plain set escaped, and gnuplot writes to a
// temporary file of ours that is renamed to the output once the plot is whole.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/plot_data.hpp"
#include "base/cp437.hpp"
#include "base/file_identity.hpp"

extern char** environ;

namespace {

constexpr const char* kUsage = "Usage: eco-plot DATAFILE [-o FILE.svg|FILE.png]\n";

// What the first pass over the data file learnt of one run.
struct RunPlan {
  ecoplot::RunHeader header;
  std::uint64_t rows = 0;
  // The smallest and the largest finite time of its rows (low > high: none).
  double low = INFINITY, high = -INFINITY;
};

// The temporary output and the gnuplot process, kept where a signal handler
// can reach them so that an interrupted plot leaves no file behind.
char gTempPath[PATH_MAX + 32];
volatile std::sig_atomic_t gTempExists = 0;
volatile std::sig_atomic_t gGnuplotPid = 0;
constexpr int kCleanupSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

void StopGnuplot() {
  const pid_t pid = static_cast<pid_t>(gGnuplotPid);
  if (pid <= 0) return;
  // gnuplot must be gone before the temporary file is removed, or it could
  // create the file again.
  kill(pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  gGnuplotPid = 0;
}

void RemoveTemp() {
  if (!gTempExists) return;
  gTempExists = 0;
  unlink(gTempPath);
}

extern "C" void OnSignal(int sig) {
  StopGnuplot();
  RemoveTemp();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// Removes the temporary output on every way out of main but a rename.
struct TempGuard {
  ~TempGuard() {
    StopGnuplot();
    RemoveTemp();
  }
};

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A text as a gnuplot string in double quotes. gnuplot substitutes backquoted
// commands and @macros in a command line before it reads the strings in it,
// and a line end ends the command; so every byte outside letters, digits and
// a few plain marks is written as an octal escape, which gnuplot turns back
// into the byte only inside the string.
std::string Quoted(std::string_view s) {
  static constexpr std::string_view kPlain = " .,-_/:+=()";
  std::string out = "\"";
  for (const unsigned char c : s) {
    if (c == 0) continue;  // a gnuplot string would end there
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        kPlain.find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      out += '\\';
      out += static_cast<char>('0' + (c >> 6));
      out += static_cast<char>('0' + ((c >> 3) & 7));
      out += static_cast<char>('0' + (c & 7));
    }
  }
  return out + "\"";
}

// A value for gnuplot's data: the shortest text that reads back to it, and
// NaN (a point gnuplot leaves out) for infinities and NaNs.
void AppendValue(std::string& out, double v) {
  if (!std::isfinite(v)) {
    out += "NaN";
    return;
  }
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, v);
  out.append(text, r.ptr);
}

// Panels per row of the grid of a run.
constexpr std::size_t kGridColumns = 3;
// The width of the picture and the height of one row of panels, in pixels.
constexpr std::size_t kPictureWidth = 960;
constexpr unsigned long long kPanelHeight = 240;
// The pixel columns a run is thinned to: a panel's whole width. The plotting
// area inside the panel's margins is narrower, so a column of the thinning is
// less than a pixel wide, and its four points (where the line enters and
// leaves it, its lowest and its highest) draw it as the whole run's rows do.
constexpr std::size_t kPanelPixels = kPictureWidth / kGridColumns;
// A run is thinned only when it has more rows than the four a column that
// the thinning keeps (and its gaps); shorter runs are drawn as they are.
constexpr std::uint64_t kThinnedAbove = 4 * kPanelPixels;

// The value columns of a run: every column after the time column, or the
// time column itself when it is the only one.
std::size_t ValueColumns(const ecoplot::RunHeader& h) { return h.columns.size() < 2 ? 1 : h.columns.size() - 1; }

// The column of the header (counted from 0) that value column k draws.
std::size_t ValueColumn(const ecoplot::RunHeader& h, std::size_t k) { return h.columns.size() < 2 ? 0 : k + 1; }

// The rows of panels a run takes: one panel per value column, kGridColumns
// to a row.
std::size_t GridRows(const ecoplot::RunHeader& h) { return (ValueColumns(h) + kGridColumns - 1) / kGridColumns; }

// Colours far apart from each other, one per column of a run (the same
// column has the same colour in every run).
constexpr const char* kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd",
                                    "#8c564b", "#e377c2", "#17becf", "#7f7f7f", "#bcbd22"};

// The plot commands of one run, after its rows went into the datablock $run:
// one small panel per value column, each with its own y range, titled with
// the run's title and the column's, filling its row of the grid. A thinned
// run's datablock holds one data set of x and y per value column instead of
// the rows.
std::string PlotCommands(const ecoplot::RunHeader& h, bool thinned) {
  std::string g;
  const std::size_t n = ValueColumns(h);
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t column = ValueColumn(h, k);
    const std::string name = h.columns.empty() ? "" : h.columns[column];
    const std::string source =
        thinned ? "index " + std::to_string(k) + " using 1:2" : "using 1:" + std::to_string(column + 1);
    g += "set title " + Quoted(h.title) + " . \"\\n\" . " + Quoted(name) + " noenhanced\n";
    g += "plot $run " + source + " with lines lw 1.5 lc rgb \"" + kColours[k % std::size(kColours)] + "\" notitle\n";
  }
  // The rest of the run's last row stays empty, so the next run starts a row.
  for (std::size_t k = n; k % kGridColumns != 0; ++k) g += "set multiplot next\n";
  return g;
}

// Starts gnuplot with a pipe on its standard input and its standard output
// sent to /dev/null (it must never print a plot where the user does not look
// for one). 0 or the error number.
int StartGnuplot(FILE*& script) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return errno;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  for (const int sig : kCleanupSignals) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  char name[] = "gnuplot";
  char* argv[] = {name, nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "gnuplot", &fa, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  close(fds[0]);
  if (rc != 0) {
    close(fds[1]);
    return rc;
  }
  gGnuplotPid = pid;
  script = fdopen(fds[1], "w");
  if (script == nullptr) {
    const int e = errno;
    close(fds[1]);
    StopGnuplot();
    return e;
  }
  return 0;
}

// Closes gnuplot's input and waits for it: its exit status, or -1.
int FinishGnuplot(FILE* script) {
  const bool written = std::ferror(script) == 0;
  const bool closed = std::fclose(script) == 0;
  const pid_t pid = static_cast<pid_t>(gGnuplotPid);
  int status = 0;
  pid_t w;
  while ((w = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  gGnuplotPid = 0;
  if (w != pid || !WIFEXITED(status)) return -1;
  if (WEXITSTATUS(status) != 0) return WEXITSTATUS(status);
  return written && closed ? 0 : -1;
}

// The folder part of a path ("." when it has none).
std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Resolved(const std::string& path) {
  char* r = realpath(path.c_str(), nullptr);
  if (r == nullptr) return "";
  std::string s = r;
  std::free(r);
  return s;
}

// Closes a file descriptor (if any) on the way out of main.
struct FdGuard {
  int fd;
  ~FdGuard() {
    if (fd >= 0) close(fd);
  }
};

// A file in `folder` for the copy of a stream, open for reading and writing
// and without a name, so that nothing is left of it whatever way eco-plot
// ends: made unnamed where the file system can, else made under a temporary
// name that is removed at once. -1 with errno set when neither works.
int OpenCopy(const std::string& folder) {
  const int unnamed = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (unnamed >= 0) return unnamed;
  std::string name = (folder == "/" ? "" : folder) + "/.eco-plot-XXXXXX";
  sigset_t block, old;
  sigemptyset(&block);
  for (const int sig : kCleanupSignals) sigaddset(&block, sig);
  sigprocmask(SIG_BLOCK, &block, &old);
  const int named = mkostemp(name.data(), O_CLOEXEC);
  const int e = errno;
  if (named >= 0) unlink(name.c_str());
  sigprocmask(SIG_SETMASK, &old, nullptr);
  errno = e;
  return named;
}

int Fail(const char* fmt, const std::string& a, const std::string& b = "") {
  std::fprintf(stderr, fmt, a.c_str(), b.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string data, output;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      std::printf("%s", kUsage);
      std::printf("Draws every run of a recorded-data file: one small panel per recorded column,\n"
                  "three to a row, a grid per run (default output: the data file's name with the\n"
                  "extension .svg, in the current folder).\n");
      return 0;
    }
    if (a == "-o" && i + 1 < argc) {
      output = argv[++i];
    } else if (data.empty() && a.rfind("-", 0) != 0) {
      data = a;
    } else {
      std::fprintf(stderr, "eco-plot: unknown argument '%s'\n%s", velk::HoldsControl(a) ? "?" : a.c_str(), kUsage);
      return 2;
    }
  }
  if (data.empty()) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  if (velk::HoldsControl(data)) {
    std::fprintf(stderr, "eco-plot: the data file's name holds a control character; rename the file\n");
    return 2;
  }
  if (velk::HoldsControl(output)) {
    std::fprintf(stderr, "eco-plot: the output name holds a control character\n");
    return 2;
  }
  if (output.empty()) {
    // The data file's name without its folder and its extension, in the
    // current folder: a data file in a folder of others, or one like
    // /dev/stdin, gets its picture where the user is.
    const std::string name = data.substr(data.find_last_of('/') + 1);
    const auto dot = name.find_last_of('.');
    output = (dot == std::string::npos ? name : name.substr(0, dot)) + ".svg";
  }
  const bool png = EndsWith(output, ".png") || EndsWith(output, ".PNG");
  if (!png && !EndsWith(output, ".svg") && !EndsWith(output, ".SVG")) {
    std::fprintf(stderr, "eco-plot: the output must be a .svg or a .png file\n");
    return 2;
  }

  const int fd = open(data.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail("eco-plot: cannot open %s: %s\n", data, std::strerror(errno));
  const FdGuard fdGuard{fd};
  struct stat in {};
  if (fstat(fd, &in) != 0) return Fail("eco-plot: cannot read %s: %s\n", data, std::strerror(errno));
  if (S_ISDIR(in.st_mode)) return Fail("eco-plot: %s is a folder, not a data file\n", data);
  // Two passes over the file: the first learns the runs' layout. A stream
  // (a pipe, a fifo, a terminal) can be read only once, so the first pass
  // copies what it reads into an unnamed file, which the second pass reads.
  const bool stream = !S_ISREG(in.st_mode);

  // Never write onto the data file: the same file however the two are
  // named (hard links and symbolic links, dangling ones, included).
  struct stat out {};
  const bool outputExists = stat(output.c_str(), &out) == 0;
  const std::string folder = Resolved(FolderOf(output));
  const int folderErrno = errno;
  if (velk::SameFile(velk::IdentifyFile(output), velk::IdentifyFile(data))) {
    std::fprintf(stderr, "eco-plot: the output %s is the data file itself; name another output with -o\n",
                 output.c_str());
    return 2;
  }
  if (folder.empty()) return Fail("eco-plot: cannot write %s: %s\n", output, std::strerror(folderErrno));
  if (outputExists && S_ISDIR(out.st_mode)) return Fail("eco-plot: cannot write %s: %s\n", output, std::strerror(EISDIR));
  const int copy = stream ? OpenCopy(folder) : -1;
  if (stream && copy < 0)
    return Fail("eco-plot: cannot make a temporary copy of %s: %s\n", data, std::strerror(errno));
  const FdGuard copyGuard{copy};

  // The first pass: is the file whole, and which runs have rows?
  std::vector<RunPlan> runs;
  {
    ecoplot::DataReader reader(fd, data);
    if (stream) reader.CopyInto(copy);
    for (bool more = true; more;) {
      switch (reader.Next()) {
        case ecoplot::Item::kHeader:
          runs.emplace_back();
          break;
        case ecoplot::Item::kData:
          runs.back().header = reader.Header();
          break;
        case ecoplot::Item::kRow: {
          RunPlan& plan = runs.back();
          ++plan.rows;
          const double x = reader.Values()[0];
          if (std::isfinite(x)) {
            plan.low = std::min(plan.low, x);
            plan.high = std::max(plan.high, x);
          }
          break;
        }
        case ecoplot::Item::kEnd:
          more = false;
          break;
        case ecoplot::Item::kDamaged:
          return Fail("eco-plot: damaged data file: %s\n", reader.Error());
        case ecoplot::Item::kRefused:
          std::fprintf(stderr, "eco-plot: refused data file: %s\n", reader.Error().c_str());
          return 2;
        case ecoplot::Item::kUnreadable:
          return Fail("eco-plot: %s\n", reader.Error());
      }
    }
  }
  std::size_t panels = 0, gridRows = 0;
  for (std::size_t k = 0; k < runs.size(); ++k) {
    if (runs[k].rows > 0) {
      ++panels;
      gridRows += GridRows(runs[k].header);
    } else {
      std::fprintf(stderr, "eco-plot: %s: run %zu has no data lines; it is left out of the plot\n", data.c_str(),
                   k + 1);
    }
  }
  if (panels == 0) return Fail("eco-plot: %s: no run has data lines; nothing to plot\n", data);

  // gnuplot writes to a temporary file beside the output; its path is
  // absolute, so gnuplot can never take it for a pipe.
  TempGuard tempGuard;
  for (const int sig : kCleanupSignals) {
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  }
  std::signal(SIGPIPE, SIG_IGN);  // a gnuplot that stops reading is a failed plot, seen at its exit
  const std::string pattern = (folder == "/" ? "" : folder) + "/.eco-plot-XXXXXX";
  if (pattern.size() >= sizeof gTempPath) return Fail("eco-plot: cannot write %s: %s\n", output, std::strerror(ENAMETOOLONG));
  sigset_t block, old;
  sigemptyset(&block);
  for (const int sig : kCleanupSignals) sigaddset(&block, sig);
  sigprocmask(SIG_BLOCK, &block, &old);
  std::memcpy(gTempPath, pattern.c_str(), pattern.size() + 1);
  const int tempFd = mkostemp(gTempPath, O_CLOEXEC);
  gTempExists = tempFd >= 0;
  const int tempErrno = errno;
  sigprocmask(SIG_SETMASK, &old, nullptr);
  if (tempFd < 0) return Fail("eco-plot: cannot write %s: %s\n", output, std::strerror(tempErrno));
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(tempFd, 0666 & ~mask);
  close(tempFd);
  const std::string tempPath = gTempPath;

  FILE* script = nullptr;
  sigprocmask(SIG_BLOCK, &block, &old);
  const int spawnError = StartGnuplot(script);
  sigprocmask(SIG_SETMASK, &old, nullptr);
  if (spawnError != 0)
    return Fail("eco-plot: cannot run gnuplot (%s); install it, for example with: apt-get install gnuplot-nox\n",
                std::strerror(spawnError));
  setvbuf(script, nullptr, _IOFBF, 1 << 16);
  std::fprintf(script, "set terminal %s size %zu,%llu\n", png ? "pngcairo" : "svg", kPictureWidth,
               kPanelHeight * static_cast<unsigned long long>(gridRows));
  std::fprintf(script, "set output %s\n", Quoted(tempPath).c_str());
  std::fprintf(script, "set multiplot layout %zu,%zu rowsfirst\n", gridRows, kGridColumns);
  std::fputs("set grid\nset xlabel \"time\"\nset title font \",10\"\nset autoscale xfix\n", script);

  // The second pass streams the rows of each run with rows into the datablock
  // $run, or a long run's rows through its thinning, then plots it; the file
  // must read as it did the first time.
  const int source = stream ? copy : fd;
  if (lseek(source, 0, SEEK_SET) != 0) return Fail("eco-plot: cannot read %s: %s\n", data, std::strerror(errno));
  ecoplot::DataReader reader(source, data);
  std::size_t run = 0;  // the current run, counted from 1
  std::uint64_t rows = 0;
  bool same = true;
  std::string line;
  std::optional<ecoplot::RunThinner> thinner;
  const auto endRun = [&] {
    if (run == 0) return;
    same = same && rows == runs[run - 1].rows;
    if (!same || rows == 0) return;
    if (thinner) {
      // One data set per value column, two blank lines between them.
      for (std::size_t k = 0; k < ValueColumns(runs[run - 1].header); ++k) {
        line.clear();
        if (k > 0) line += "\n\n";
        for (const ecoplot::Point& p : thinner->Points(k)) {
          AppendValue(line, p.x);
          line += ' ';
          AppendValue(line, p.y);
          line += '\n';
        }
        std::fwrite(line.data(), 1, line.size(), script);
      }
    }
    std::fprintf(script, "EOD\n%s", PlotCommands(runs[run - 1].header, thinner.has_value()).c_str());
    thinner.reset();
  };
  for (bool more = true; more && same && !std::ferror(script);) {
    switch (reader.Next()) {
      case ecoplot::Item::kHeader:
        endRun();
        ++run;
        rows = 0;
        same = same && run <= runs.size();
        break;
      case ecoplot::Item::kData:
        same = reader.Header().title == runs[run - 1].header.title &&
               reader.Header().columns == runs[run - 1].header.columns;
        if (!same || runs[run - 1].rows == 0) break;
        std::fputs("$run << EOD\n", script);
        if (const RunPlan& plan = runs[run - 1]; plan.rows > kThinnedAbove) {
          std::vector<std::size_t> series;
          for (std::size_t k = 0; k < ValueColumns(plan.header); ++k) series.push_back(ValueColumn(plan.header, k));
          thinner.emplace(kPanelPixels, plan.low, plan.high, std::move(series));
        }
        break;
      case ecoplot::Item::kRow:
        same = ++rows <= runs[run - 1].rows;
        if (!same) break;
        if (thinner) {
          thinner->Add(reader.Values());
          break;
        }
        line.clear();
        for (const double v : reader.Values()) {
          if (!line.empty()) line += ' ';
          AppendValue(line, v);
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), script);
        break;
      case ecoplot::Item::kEnd:
        endRun();
        same = same && run == runs.size();
        more = false;
        break;
      case ecoplot::Item::kDamaged:
      case ecoplot::Item::kRefused:
      case ecoplot::Item::kUnreadable:
        same = false;
        break;
    }
  }
  if (!same) {
    std::fclose(script);
    return Fail("eco-plot: %s changed while it was read; nothing is drawn\n", data);
  }
  std::fputs("unset multiplot\nunset output\n", script);
  const int rc = FinishGnuplot(script);
  struct stat drawn {};
  if (rc != 0 || stat(tempPath.c_str(), &drawn) != 0 || drawn.st_size == 0)
    return Fail("eco-plot: gnuplot failed to draw %s\n", output);
  if (rename(tempPath.c_str(), output.c_str()) != 0)
    return Fail("eco-plot: cannot write %s: %s\n", output, std::strerror(errno));
  gTempExists = 0;
  std::printf("%s\n", output.c_str());
  return 0;
}
