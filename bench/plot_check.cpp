// eco-plot on a long recorded-data file: a file of 85 MB, one run of seven
// columns in the layout ECO writes, made in the scratch directory; the built
// eco-plot draws it with the real gnuplot behind velk_gnuplot_meter, which
// reports the peak resident sets of both. The time is the wall time of the
// whole drawing, from the start of eco-plot to its end.
#include "plot_check.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.hpp"

#ifndef ECO_PLOT_BINARY
#error "ECO_PLOT_BINARY must name the built eco-plot program"
#endif
#ifndef GNUPLOT_METER_BINARY
#error "GNUPLOT_METER_BINARY must name the built velk_gnuplot_meter program"
#endif

// MeasurePlot checks that the programs exist, puts the meter in gnuplot's place, writes the data
// file once and has Draw run eco-plot on it kPlotRuns times. Draw starts the child with an
// environment built here, waits for it, and reads the memory figures from a text file that the
// meter leaves behind. A failure travels back as text, from Drawing::why into PlotFigures::note,
// and measured turns true only after the last run has succeeded. The runs share the same scratch
// paths, so they must follow one another and clear what the next one tests for.
extern char** environ;

namespace velk_bench {

namespace {

constexpr std::uint64_t kFileBytes = 85'000'000;
constexpr int kPlotRuns = 3;
constexpr double kStep = 0.01;  // the time between two data lines

// The header block of the run, as ECO writes it for seven columns.
std::string Header(double endTime) {
  char end[16];
  std::snprintf(end, sizeof end, "%9.2E", endTime);
  std::string h =
      ";$HEADER\r\n"
      "; TITLE: BENCH / LONG RUN / 01/01/26 / 1\r\n"
      "; Date : 01/01/2026\r\n"
      "; Time : 00:00\r\n"
      "; DATA DEFINITION\r\n"
      "; Name : 15\r\n"
      "; Unit :  7\r\n"
      "; COLUMNS=   7: FORMAT=ASCII\r\n"
      "; HEADER -----Title-----  --Unit-  --Type--  ---Max---  ---Min---\r\n";
  // The end time fills nine characters: 7943.92 becomes " 7.94E+03".
  h += std::string("; C0001: TNEXT            TIME     REAL      ") + end + "   0.00E+00\r\n";
  const char* titles[] = {"Plants", "Herbivores", "Total", "Season", "Weather", "Soil"};
  int index = 1;
  for (const char* t : titles) {
    char line[80];
    // Time holds column 1, so the state numbers lag the column numbers by one: Plants is C0002 and
    // SS(  1).
    std::snprintf(line, sizeof line, "; C%04d: %-15s  SS(%3d)  REAL              0          0\r\n", index + 1, t,
                  index);
    h += line;
    ++index;
  }
  return h + ";$DATA\r\n";
}

// Appends two blanks and v fixed with 6 decimals, right-aligned in 13.
void AppendFixed(std::string& out, double v) {
  // 0 gives "0.000000", 8 characters, so 2 + 5 blanks go before it and the field is 15 wide. A
  // text longer than 13 still keeps its two blanks, but widens the line.
  char text[48];
  const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 6);
  const std::size_t n = static_cast<std::size_t>(r.ptr - text);
  out.append(2 + (n < 13 ? 13 - n : 0), ' ');
  out.append(text, n);
}

// Writes the data file: predator and prey (a semi-implicit Euler step keeps
// their cycles closed), their sum, a saw tooth, noise and a slow ramp. The
// values come from plain arithmetic, so the file is the same everywhere.
bool WriteDataFile(const std::string& path, PlotFigures& f) {
  // Seven fields of 15 and the CR LF make 107 bytes. 85,000,000 / 107 is 794,392, and one row more
  // takes the file just past kFileBytes, before the header is counted.
  const std::uint64_t lineBytes = 2 + 15 * 7;
  const std::uint64_t rows = kFileBytes / lineBytes + 1;
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  std::string chunk = Header(double(rows - 1) * kStep);
  double prey = 40, predators = 9;
  std::uint32_t noise = 12345;
  for (std::uint64_t i = 0; i < rows; ++i) {
    // The order matters: predators below must use the prey just updated, as this is what makes the
    // step semi-implicit.
    prey += kStep * (0.1 * prey - 0.02 * prey * predators);
    predators += kStep * (0.01 * prey * predators - 0.3 * predators);
    // Unsigned arithmetic wraps modulo 2^32 by definition, so the sequence is the same on each
    // platform. The column takes the upper 24 bits, scaled to 0 up to but not including 1.
    noise = noise * 1664525u + 1013904223u;
    AppendFixed(chunk, double(i) * kStep);
    AppendFixed(chunk, prey);
    AppendFixed(chunk, predators);
    AppendFixed(chunk, prey + predators);
    AppendFixed(chunk, double(i % 5000) * 0.001);
    AppendFixed(chunk, double(noise >> 8) / double(1u << 24));
    AppendFixed(chunk, double(i) * kStep * 0.5);
    chunk += "\r\n";
    // Rows are gathered to about 1 MiB per write. After a short write the loop ends, and the
    // stream's error flag still makes the result false below.
    if (chunk.size() > (1u << 20)) {
      if (std::fwrite(chunk.data(), 1, chunk.size(), out) != chunk.size()) break;
      f.bytes += chunk.size();
      chunk.clear();
    }
  }
  const bool written = std::fwrite(chunk.data(), 1, chunk.size(), out) == chunk.size() && !std::ferror(out);
  f.bytes += chunk.size();
  f.rows = rows;
  f.columns = 7;
  // fclose comes first so that the file is closed even when a write failed. It also flushes, so
  // its own failure counts as a failed write.
  return std::fclose(out) == 0 && written;
}

// The first gnuplot on PATH, or "".
std::string RealGnuplot() {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  // With "/a:/b" the passes take "/a" and "/b". The last one finds no colon, uses the string's end
  // instead, and sets at to size + 1, which ends the loop.
  for (std::size_t at = 0; at <= dirs.size();) {
    const std::size_t colon = std::min(dirs.find(':', at), dirs.size());
    const std::string dir = dirs.substr(at, colon - at);
    at = colon + 1;
    if (dir.empty()) continue;
    const std::string candidate = dir + "/gnuplot";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// why is set when ok is false; the figures count only when ok is true.
struct Drawing {
  bool ok = false;
  std::string why;
  double seconds = 0;
  long ecoPlotKiB = 0, gnuplotKiB = 0;
};

// Returns "" for a file that is missing or empty, and cuts a line after 511 characters.
std::string FirstLine(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return "";
  char line[512] = "";
  if (std::fgets(line, sizeof line, f) == nullptr) line[0] = '\0';
  std::fclose(f);
  std::string s = line;
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

Drawing Draw(const std::string& data, const std::string& picture, const std::vector<std::string>& env,
             const std::string& meterOut, const std::string& errors) {
  Drawing d;
  // Without this, a run whose meter wrote nothing would be credited with the previous run's
  // figures.
  unlink(meterOut.c_str());
  std::vector<std::string> args = {ECO_PLOT_BINARY, data, "-o", picture};
  std::vector<char*> argv, envp;
  // argv and envp only point into the strings of args and env, so both vectors must stay unchanged
  // until the spawn has returned.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, ECO_PLOT_BINARY, &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  // posix_spawn returns the error number itself, so rc and not errno goes to strerror.
  if (rc != 0) {
    d.why = std::string("cannot start eco-plot: ") + std::strerror(rc);
    return d;
  }
  int status = 0;
  // A signal can interrupt the wait, which is then repeated; the child would otherwise be left
  // running and its status unread.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  d.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  struct stat drawn {};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || stat(picture.c_str(), &drawn) != 0) {
    d.why = "eco-plot failed: " + FirstLine(errors);
    return d;
  }
  // The picture goes after each run, so that the stat above proves the next run drew its own.
  unlink(picture.c_str());
  int gnuplotStatus = 0;
  if (std::sscanf(FirstLine(meterOut).c_str(), "%ld %ld %d", &d.gnuplotKiB, &d.ecoPlotKiB, &gnuplotStatus) != 3 ||
      d.ecoPlotKiB < 0) {
    d.why = "the gnuplot meter gave no figures";
    return d;
  }
  d.ok = true;
  return d;
}

}  // namespace

PlotFigures MeasurePlot() {
  PlotFigures f;
  // Looked up on this process's PATH, where the meter has not been placed; the child learns the
  // result through VELK_REAL_GNUPLOT.
  const std::string gnuplot = RealGnuplot();
  if (gnuplot.empty()) {
    f.note = "gnuplot is not installed (apt-get install gnuplot-nox)";
    return f;
  }
  if (access(ECO_PLOT_BINARY, X_OK) != 0 || access(GNUPLOT_METER_BINARY, X_OK) != 0) {
    f.note = std::string("no program at ") + ECO_PLOT_BINARY + " or " + GNUPLOT_METER_BINARY;
    return f;
  }
  // The meter, under the name gnuplot, first on eco-plot's PATH.
  const std::string bin = ScratchFile("plot-bin");
  mkdir(bin.c_str(), 0755);
  // A link left by an earlier run is accepted as it stands.
  if (symlink(GNUPLOT_METER_BINARY, (bin + "/gnuplot").c_str()) != 0 && errno != EEXIST) {
    f.note = std::string("cannot place the gnuplot meter: ") + std::strerror(errno);
    return f;
  }
  const std::string data = ScratchFile("long.dat");
  const std::string meterOut = ScratchFile("plot-meter.txt");
  const std::string errors = ScratchFile("eco-plot.err");
  std::vector<std::string> env;
  // PATH and the VELK_ variables are left out of the copy because new ones are appended below; a
  // name listed twice would leave it open which value the child sees.
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "PATH=", 5) != 0 && std::strncmp(*e, "VELK_", 5) != 0) env.emplace_back(*e);
  const char* path = std::getenv("PATH");
  env.push_back("PATH=" + bin + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
  env.push_back("VELK_REAL_GNUPLOT=" + gnuplot);
  env.push_back("VELK_METER_OUT=" + meterOut);

  if (!WriteDataFile(data, f)) {
    f.note = "cannot write the data file in " + ScratchDir();
    unlink(data.c_str());
    return f;
  }
  std::vector<double> times;
  for (int i = 0; i < kPlotRuns; ++i) {
    const Drawing d = Draw(data, ScratchFile("long.svg"), env, meterOut, errors);
    if (!d.ok) {
      f.note = d.why;
      break;
    }
    times.push_back(d.seconds);
    f.ecoPlotMiB = std::max(f.ecoPlotMiB, double(d.ecoPlotKiB) / 1024.0);
    f.gnuplotMiB = std::max(f.gnuplotMiB, double(d.gnuplotKiB) / 1024.0);
  }
  unlink(data.c_str());
  // A run that failed has left its reason in note, and fewer times than kPlotRuns; measured then
  // stays false.
  if (times.size() != static_cast<std::size_t>(kPlotRuns)) return f;
  std::sort(times.begin(), times.end());
  f.runs = kPlotRuns;
  // Of three sorted times, index 3 / 2 = 1 is the middle one, so one slow first run does not shift
  // the figure.
  f.seconds = times[times.size() / 2];
  f.measured = true;
  return f;
}

}  // namespace velk_bench
