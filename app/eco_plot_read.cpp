#include "app/eco_plot_read.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/file_identity.hpp"

namespace ecoplot {

namespace {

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

// A file in `folder` for the copy of a stream, open for reading and writing
// and without a name, so that nothing is left of it whatever way eco-plot
// ends: made unnamed where the file system can, else made under a temporary
// name that is removed at once. -1 with errno set when neither works.
int OpenCopy(const std::string& folder) {
  const int unnamed = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (unnamed >= 0) return unnamed;
  std::string name = (folder == "/" ? "" : folder) + "/.eco-plot-XXXXXX";
  int named = -1, e = 0;
  {
    const CleanupSignalsHeld held;
    named = mkostemp(name.data(), O_CLOEXEC);
    e = errno;
    if (named >= 0) unlink(name.c_str());
  }
  errno = e;
  return named;
}

// Opens one data file and learns whether it is a stream; it must not be
// the output.
int OpenDataFile(DataFile& f, const std::string& output, std::size_t files) {
  f.fd = open(f.name.c_str(), O_RDONLY | O_CLOEXEC);
  if (f.fd < 0 && (errno == EMFILE || errno == ENFILE))
    return Fail("eco-plot: cannot open %s: %s\n", f.name, std::strerror(errno) + std::string(": ") +
                                                           OpenFilesAdvice(files));
  if (f.fd < 0) return Fail("eco-plot: cannot open %s: %s\n", f.name, std::strerror(errno));
  struct stat in {};
  if (fstat(f.fd, &in) != 0) return Fail("eco-plot: cannot read %s: %s\n", f.name, std::strerror(errno));
  if (S_ISDIR(in.st_mode)) return Fail("eco-plot: %s is a folder, not a data file\n", f.name);
  f.stream = !S_ISREG(in.st_mode);
  // Never write onto a data file: the same file however the two are
  // named (hard links and symbolic links, dangling ones, included).
  if (velk::SameFile(velk::IdentifyFile(output), velk::IdentifyFile(f.name))) {
    std::fprintf(stderr, "eco-plot: the output %s is the data file itself; name another output with -o\n",
                 output.c_str());
    return 2;
  }
  return 0;
}

// One row of a run in the first pass: the ranges of its time and values.
void Measure(RunPlan& plan, const std::vector<double>& v) {
  ++plan.rows;
  if (std::isfinite(v[0])) {
    plan.low = std::min(plan.low, v[0]);
    plan.high = std::max(plan.high, v[0]);
  }
  for (std::size_t c = 0; c < plan.yLow.size(); ++c) {
    const double y = v[ValueColumn(plan.header, c)];
    if (!std::isfinite(y)) continue;
    plan.yLow[c] = std::min(plan.yLow[c], y);
    plan.yHigh[c] = std::max(plan.yHigh[c], y);
  }
}

int ReadFile(DataFile& file) {
  DataReader reader(file.fd, file.name);
  if (file.stream) reader.CopyInto(file.copy);
  for (;;) {
    switch (reader.Next()) {
      case Item::kHeader:
        file.runs.emplace_back();
        file.runs.back().start = {reader.LineOffset(), reader.LineNumber(), file.runs.size()};
        break;
      case Item::kData: {
        RunPlan& plan = file.runs.back();
        plan.header = reader.Header();
        plan.yLow.assign(ValueColumns(plan.header), INFINITY);
        plan.yHigh.assign(ValueColumns(plan.header), -INFINITY);
        break;
      }
      case Item::kRow:
        Measure(file.runs.back(), reader.Values());
        break;
      case Item::kEnd:
        return 0;
      case Item::kDamaged:
        return Fail("eco-plot: damaged data file: %s\n", reader.Error());
      case Item::kRefused:
        std::fprintf(stderr, "eco-plot: refused data file: %s\n", reader.Error().c_str());
        return 2;
      case Item::kUnreadable:
        return Fail("eco-plot: %s\n", reader.Error());
    }
  }
}

}  // namespace

std::size_t DataFile::RunsWithRows() const {
  return static_cast<std::size_t>(std::count_if(runs.begin(), runs.end(), [](const RunPlan& r) { return r.rows > 0; }));
}

FilesGuard::~FilesGuard() {
  for (const DataFile& f : files) {
    if (f.fd >= 0) close(f.fd);
    if (f.copy >= 0) close(f.copy);
  }
}

std::size_t ValueColumns(const RunHeader& h) { return h.columns.size() < 2 ? 1 : h.columns.size() - 1; }

std::size_t ValueColumn(const RunHeader& h, std::size_t k) { return h.columns.size() < 2 ? 0 : k + 1; }

std::string RunName(const std::vector<DataFile>& files, std::size_t f, std::size_t r, bool labelled) {
  const std::string run = "run " + std::to_string(r + 1);
  if (files.size() == 1) return run;
  const std::string& file = labelled ? files[f].Shown() : files[f].name;
  return files[f].RunsWithRows() == 1 ? file : file + " " + run;
}

int Fail(const char* fmt, const std::string& a, const std::string& b) {
  std::fprintf(stderr, fmt, a.c_str(), b.c_str());
  return 1;
}

void RaiseOpenFileLimit() {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  const rlim_t soft = limit.rlim_cur;
  limit.rlim_cur = limit.rlim_max;
  if (setrlimit(RLIMIT_NOFILE, &limit) == 0) return;
  // An unlimited hard limit may still be more than the system takes.
  limit.rlim_cur = std::max<rlim_t>(soft, std::min<rlim_t>(limit.rlim_max, rlim_t{1} << 20));
  setrlimit(RLIMIT_NOFILE, &limit);
}

std::string OpenFilesAdvice(std::size_t files) {
  struct rlimit limit {};
  const std::string most = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                               ? std::to_string(limit.rlim_cur)
                               : std::string("the limit");
  return std::to_string(files) + " data files are held open together and this process may open " + most +
         " files; raise the limit (ulimit -n, up to the hard limit the system sets: nofile in "
         "/etc/security/limits.conf) or draw fewer files at once";
}

int OpenDataFiles(std::vector<DataFile>& files, const std::string& output, std::string& folder) {
  for (DataFile& f : files)
    if (const int rc = OpenDataFile(f, output, files.size()); rc != 0) return rc;
  struct stat out {};
  const bool outputExists = stat(output.c_str(), &out) == 0;
  folder = Resolved(FolderOf(output));
  const int folderErrno = errno;
  if (folder.empty()) return Fail("eco-plot: cannot write %s: %s\n", output, std::strerror(folderErrno));
  if (outputExists && S_ISDIR(out.st_mode)) return Fail("eco-plot: cannot write %s: %s\n", output, std::strerror(EISDIR));
  // A stream (a pipe, a fifo, a terminal) can be read only once, so the
  // first pass copies what it reads into an unnamed file, which the second
  // pass reads.
  for (DataFile& f : files) {
    if (!f.stream) continue;
    f.copy = OpenCopy(folder);
    if (f.copy < 0)
      return Fail("eco-plot: cannot make a temporary copy of %s: %s\n", f.name,
                  errno == EMFILE || errno == ENFILE ? std::string(std::strerror(errno)) + ": " +
                                                           OpenFilesAdvice(files.size())
                                                     : std::string(std::strerror(errno)));
  }
  return 0;
}

int ReadRuns(std::vector<DataFile>& files) {
  for (DataFile& file : files)
    if (const int rc = ReadFile(file); rc != 0) return rc;
  return 0;
}

}  // namespace ecoplot
