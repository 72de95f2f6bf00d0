// eco-plot: draws every run of a recorded-data file with gnuplot, one panel
// per run, time on the x axis and one curve per recorded column.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "setup/cp437.hpp"

extern char** environ;

namespace {

struct Run {
  std::string title;
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
};

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \r");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \r") - b + 1);
}

// Reads the runs of a data file; false with a message when it is damaged.
bool ReadRuns(const std::string& path, std::vector<Run>& runs, std::string& why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  std::string line;
  int lineNo = 0, declared = -1;
  bool inData = false;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string at = path + ":" + std::to_string(lineNo) + ": ";
    if (line == ";$HEADER") {
      runs.emplace_back();
      inData = false;
      declared = -1;
    } else if (runs.empty()) {
      if (!Trim(line).empty()) {
        why = at + "data before the first ;$HEADER line";
        return false;
      }
    } else if (line.rfind("; TITLE: ", 0) == 0) {
      runs.back().title = velk::Cp437ToUtf8(line.substr(9));
    } else if (line.rfind("; COLUMNS=", 0) == 0) {
      declared = std::atoi(line.c_str() + 10);
    } else if (line.rfind("; C", 0) == 0 && line.size() >= 24 && line[7] == ':') {
      runs.back().columns.push_back(Trim(velk::Cp437ToUtf8(line.substr(9, 15))));
    } else if (line == ";$DATA") {
      Run& r = runs.back();
      if (declared <= 0 || declared != static_cast<int>(r.columns.size())) {
        why = at + "the header declares " + std::to_string(declared) + " columns but defines " +
              std::to_string(r.columns.size());
        return false;
      }
      inData = true;
    } else if (line.rfind(";", 0) == 0) {
      continue;
    } else if (inData) {
      std::istringstream fields(line);
      std::vector<std::string> values;
      for (std::string v; fields >> v;) {
        char* end = nullptr;
        std::strtod(v.c_str(), &end);
        if (end == v.c_str() || *end != '\0') {
          why = at + "'" + v + "' is not a number";
          return false;
        }
        values.push_back(v);
      }
      if (values.empty()) continue;
      if (values.size() != runs.back().columns.size()) {
        why = at + "a line of " + std::to_string(values.size()) + " values where the header has " +
              std::to_string(runs.back().columns.size()) + " columns";
        return false;
      }
      runs.back().rows.push_back(std::move(values));
    } else if (!Trim(line).empty()) {
      why = at + "a line that belongs to no block";
      return false;
    }
  }
  if (runs.empty()) {
    why = path + ": no ;$HEADER block: not a recorded-data file";
    return false;
  }
  return true;
}

// A text as a gnuplot string in double quotes.
std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string Script(const std::vector<Run>& runs, const std::string& output, bool png) {
  std::ostringstream g;
  const int height = 360 * static_cast<int>(runs.size());
  g << (png ? "set terminal pngcairo size 960," : "set terminal svg size 960,") << height << "\n";
  g << "set output " << Quoted(output) << "\n";
  g << "set multiplot layout " << runs.size() << ",1\n";
  g << "set key outside right\nset grid\nset xlabel \"time\"\n";
  for (std::size_t k = 0; k < runs.size(); ++k) {
    const Run& r = runs[k];
    g << "$run" << k << " << EOD\n";
    for (const auto& row : r.rows) {
      for (std::size_t c = 0; c < row.size(); ++c) g << (c ? " " : "") << row[c];
      g << "\n";
    }
    g << "EOD\n";
    g << "set title " << Quoted(r.title) << " noenhanced\n";
    if (r.columns.size() < 2 || r.rows.empty()) {
      g << "plot $run" << k << " using 1:1 with lines title " << Quoted(r.columns.empty() ? "" : r.columns[0])
        << " noenhanced\n";
      continue;
    }
    g << "plot ";
    for (std::size_t c = 1; c < r.columns.size(); ++c)
      g << (c > 1 ? ", " : "") << "$run" << k << " using 1:" << c + 1 << " with lines title " << Quoted(r.columns[c])
        << " noenhanced";
    g << "\n";
  }
  g << "unset multiplot\n";
  return g.str();
}

int RunGnuplot(const std::string& script) {
  int pipeFd[2];
  if (pipe(pipeFd) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, pipeFd[0], STDIN_FILENO);
  posix_spawn_file_actions_addclose(&fa, pipeFd[1]);
  char name[] = "gnuplot";
  char* argv[] = {name, nullptr};
  pid_t pid;
  const int rc = posix_spawnp(&pid, "gnuplot", &fa, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  close(pipeFd[0]);
  if (rc != 0) {
    close(pipeFd[1]);
    errno = rc;
    return -2;
  }
  std::size_t done = 0;
  while (done < script.size()) {
    const ssize_t n = write(pipeFd[1], script.data() + done, script.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  close(pipeFd[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string data, output;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      std::printf("Usage: eco-plot DATAFILE [-o FILE.svg|FILE.png]\n"
                  "Draws every run of a recorded-data file, one panel per run (default output:\n"
                  "DATAFILE with the extension .svg).\n");
      return 0;
    }
    if (a == "-o" && i + 1 < argc) {
      output = argv[++i];
    } else if (data.empty() && a.rfind("-", 0) != 0) {
      data = a;
    } else {
      std::fprintf(stderr, "eco-plot: unknown argument '%s'\nUsage: eco-plot DATAFILE [-o FILE.svg|FILE.png]\n", a.c_str());
      return 2;
    }
  }
  if (data.empty()) {
    std::fprintf(stderr, "Usage: eco-plot DATAFILE [-o FILE.svg|FILE.png]\n");
    return 2;
  }
  if (output.empty()) {
    const auto dot = data.find_last_of('.');
    const auto slash = data.find_last_of('/');
    output = (dot != std::string::npos && (slash == std::string::npos || dot > slash) ? data.substr(0, dot) : data) + ".svg";
  }
  const bool png = EndsWith(output, ".png") || EndsWith(output, ".PNG");
  if (!png && !EndsWith(output, ".svg") && !EndsWith(output, ".SVG")) {
    std::fprintf(stderr, "eco-plot: the output must be a .svg or a .png file\n");
    return 2;
  }
  std::vector<Run> runs;
  std::string why;
  if (!ReadRuns(data, runs, why)) {
    std::fprintf(stderr, "eco-plot: damaged data file: %s\n", why.c_str());
    return 1;
  }
  const int rc = RunGnuplot(Script(runs, output, png));
  if (rc == -2) {
    std::fprintf(stderr, "eco-plot: cannot run gnuplot (%s); install it, for example with: apt-get install gnuplot-nox\n",
                 std::strerror(errno));
    return 1;
  }
  if (rc != 0) {
    std::fprintf(stderr, "eco-plot: gnuplot failed to draw %s\n", output.c_str());
    return 1;
  }
  std::printf("%s\n", output.c_str());
  return 0;
}
