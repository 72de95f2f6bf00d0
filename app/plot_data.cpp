/*
 * Splits recorded-data files into headers and rows, thins rows to drawable points, writes texts
 * and numbers for gnuplot scripts, and runs gnuplot on a temporary picture. Reading goes from Next
 * through Step to ReadLine, which refills from FillBuffer; Step then hands the line to HeaderLine
 * or DataLine, depending on whether the run's data mark has been seen. A picture is made in the
 * order MakeTemporary, Start, writing to Script, Finish, Publish. The temporary path, its flag and
 * gnuplot's process id are globals shared by the GnuplotPicture methods and the signal handler, so
 * their updates are ordered around signals.
 */
#include "app/plot_data.hpp"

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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "base/cp437.hpp"
#include "reports/data_layout.hpp"
#include "base/text_format.hpp"

// POSIX leaves this declaration to the program; Start passes it on so that gnuplot gets the same
// environment.
extern char** environ;

namespace ecoplot {

namespace {

namespace L = velk::data_layout;

// Bytes read from a file at a time; a file in memory is served in smaller
// pieces so that lines cross piece boundaries there as well.
constexpr std::size_t kFileChunk = std::size_t{1} << 16;
constexpr std::size_t kMemoryChunk = 4096;
// The longest piece of a bad text quoted in a message.
constexpr std::size_t kShownBytes = 40;

// substr clamps to the length of s, so a text shorter than head compares unequal.
bool StartsWith(std::string_view s, std::string_view head) { return s.substr(0, head.size()) == head; }

// LF is not in the set: ReadLine has already taken it off a line, and PictureIsWhole tests for it
// separately.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// True for an empty text too, so empty lines pass as blank ones.
bool AllBlank(std::string_view s) { return std::all_of(s.begin(), s.end(), IsBlank); }

// A piece of the file as UTF-8 for a message: shortened, and with no byte
// that a terminal would take as a control.
std::string Shown(std::string_view s) {
  // The cut is made on CP437 bytes, before conversion, so it cannot split a UTF-8 sequence; the
  // converted text may be longer than 40 bytes.
  std::string out = velk::Cp437ToUtf8(std::string(s.substr(0, kShownBytes)));
  std::replace(out.begin(), out.end(), '\0', '?');
  return s.size() > kShownBytes ? out + "..." : out;
}

// Writes all n bytes to fd; false with errno set when it cannot.
bool WriteAll(int fd, const char* from, std::size_t n) {
  // write may take fewer bytes than asked, so the rest is offered again until nothing is left.
  while (n > 0) {
    const ssize_t w = write(fd, from, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      // A write of 0 bytes sets no errno. Without a value here, FillBuffer would store a stale one
      // or 0, and ReadLine takes 0 for a normal end of file.
      if (w == 0) errno = EIO;
      return false;
    }
    from += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace

// Reads with the descriptor's own offset, while filePos_ counts from 0, so line offsets are
// relative to where the descriptor stood at the start.
DataReader::DataReader(int fd, std::string name) : fd_(fd), name_(std::move(name)), buffer_(kFileChunk) {}

// fd_ stays -1, which is how FillBuffer knows to serve from memory_.
DataReader::DataReader(std::string_view bytes, std::string name)
    : memory_(bytes), name_(std::move(name)), buffer_(kMemoryChunk) {}

DataReader::DataReader(int fd, std::string name, Start start, std::size_t chunk)
    : fd_(fd),
      positioned_(true),
      filePos_(start.offset),
      name_(std::move(name)),
      buffer_(std::max<std::size_t>(chunk, 1)),
      lineNo_(start.line - 1),
      runs_(start.run - 1) {}

// Discards the buffer, so it may be called only once all of it is consumed. False means either the
// end or a failure; readError_ tells which.
bool DataReader::FillBuffer() {
  bufferAt_ = bufferEnd_ = 0;
  if (fd_ < 0) {
    const std::size_t take = std::min(memory_.size(), buffer_.size());
    std::copy_n(memory_.data(), take, buffer_.data());
    memory_.remove_prefix(take);
    bufferEnd_ = take;
    filePos_ += take;
  } else {
    ssize_t n;
    do {
      n = positioned_ ? pread(fd_, buffer_.data(), buffer_.size(), static_cast<off_t>(filePos_))
                      : read(fd_, buffer_.data(), buffer_.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      readError_ = errno;
      return false;
    }
    bufferEnd_ = static_cast<std::size_t>(n);
    filePos_ += bufferEnd_;
    // The copy is made a whole chunk at a time, before its lines are parsed, so it can run ahead
    // of the line being reported.
    if (copyFd_ >= 0 && !WriteAll(copyFd_, buffer_.data(), bufferEnd_)) {
      readError_ = errno;
      copyFailed_ = true;
      return false;
    }
  }
  return bufferEnd_ > 0;
}

// The next line into line_, without its LF.
DataReader::Read DataReader::ReadLine() {
  line_.clear();
  // The offset of the buffer's end less the bytes not yet consumed: with filePos_ at 65536 and 6
  // bytes left, the line starts at 65530. It must be taken before a refill moves filePos_.
  lineStart_ = filePos_ - (bufferEnd_ - bufferAt_);
  for (;;) {
    if (bufferAt_ == bufferEnd_ && !FillBuffer()) {
      if (readError_ != 0) return Read::kFailed;
      // A last line without LF is still delivered; the call after it finds nothing and reports the
      // end. After a read error the partial line is dropped instead.
      return line_.empty() ? Read::kEnd : Read::kLine;
    }
    const char* from = buffer_.data() + bufferAt_;
    const std::size_t avail = bufferEnd_ - bufferAt_;
    const void* lf = std::memchr(from, '\n', avail);
    const std::size_t take = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - from) : avail;
    // Checked before appending, so line_ stays within the limit even when a line spans many
    // chunks. A CR at the end counts towards it.
    if (line_.size() + take > kMaxLineBytes) return Read::kTooLong;
    line_.append(from, take);
    bufferAt_ += take;
    if (lf) {
      ++bufferAt_;
      return Read::kLine;
    }
  }
}

// Quotes lineNo_, so the caller must have counted the offending line already.
Item DataReader::Damaged(const std::string& why) {
  error_ = name_ + ":" + std::to_string(lineNo_) + ": " + why;
  return Item::kDamaged;
}

// A title is drawn as it stands, so a control character in it (a byte below
// 0x20 or 0x7F, which CP437 would show as a graphic character) refuses the
// file rather than reach the picture. True, with the message in Error(),
// when `title` holds one.
bool DataReader::Refuses(std::string_view title, const std::string& what) {
  // The cast matters: CP437 bytes above 0x7F are negative where char is signed.
  const auto bad =
      std::find_if(title.begin(), title.end(), [](char c) { return velk::IsControlByte(static_cast<unsigned char>(c)); });
  if (bad == title.end()) return false;
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto b = static_cast<unsigned char>(*bad);
  error_ = name_ + ":" + std::to_string(lineNo_) + ": " + what + " holds a control character (byte 0x" +
           kHex[b >> 4] + kHex[b & 15] + ")";
  return true;
}

// Once a final item has been returned, later calls repeat it without reading again, and Error()
// keeps its message.
Item DataReader::Next() {
  if (!done_) {
    last_ = Step();
    done_ = last_ == Item::kEnd || last_ == Item::kDamaged || last_ == Item::kRefused || last_ == Item::kUnreadable;
  }
  return last_;
}

Item DataReader::Step() {
  for (;;) {
    switch (ReadLine()) {
      case Read::kLine:
        break;
      case Read::kTooLong:
        // The normal count below is not reached on this path, so the line is counted here for the
        // message.
        ++lineNo_;
        return Damaged("a line longer than " + std::to_string(kMaxLineBytes) + " bytes");
      case Read::kFailed:
        error_ = name_ + (copyFailed_ ? ": cannot copy it to a temporary file: " : ": cannot read: ") +
                 std::strerror(readError_);
        return Item::kUnreadable;
      case Read::kEnd:
        // An empty file, or one of blank lines alone, has no run and is reported as damaged rather
        // than as a normal end.
        if (runs_ > 0) return Item::kEnd;
        error_ = name_ + ": no ;$HEADER block: not a recorded-data file";
        return Item::kDamaged;
    }
    ++lineNo_;
    // Files with CRLF line ends must match the marks exactly, so one CR is dropped.
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    // Tested before the line is handed to either block parser, so a new run can begin in the data
    // or in a header. All state of the run before is reset here; declared_ at -1 means no column
    // count seen yet.
    if (line_ == L::kHeaderMark) {
      ++runs_;
      header_ = RunHeader{};
      values_.clear();
      inData_ = false;
      declared_ = -1;
      return Item::kHeader;
    }
    if (runs_ == 0) {
      if (!AllBlank(line_)) return Damaged("data before the first ;$HEADER line");
      continue;
    }
    const Item item = inData_ ? DataLine() : HeaderLine();
    if (item != Item::kEnd) return item;
  }
}

// A line of a header block; kEnd means "nothing to report, read on".
Item DataReader::HeaderLine() {
  // A view into line_, valid until the next ReadLine.
  const std::string_view line = line_;
  if (StartsWith(line, L::kTitleTag)) {
    const std::string_view title = line.substr(L::kTitleTag.size());
    if (Refuses(title, "the title of run " + std::to_string(runs_))) return Item::kRefused;
    header_.title = velk::Cp437ToUtf8(std::string(title));
  } else if (StartsWith(line, L::kColumnsTag)) {
    std::string_view count = line.substr(L::kColumnsTag.size());
    // Text from the first colon on is ignored; without a colon, find gives npos and the whole text
    // stays.
    count = count.substr(0, count.find(':'));
    while (!count.empty() && IsBlank(count.front())) count.remove_prefix(1);
    while (!count.empty() && IsBlank(count.back())) count.remove_suffix(1);
    long long n = 0;
    const auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), n);
    // Tells a number outside the limits from a text that is no number: "0", "-5" and a value too
    // big for long long are out of range, while "12x" stops early and falls to the next check.
    if (ec == std::errc::result_out_of_range || (ec == std::errc() && end == count.data() + count.size() &&
                                                 (n < 1 || n > kMaxColumns)))
      return Damaged("a column count of " + Shown(count) + " is out of range (1 to " + std::to_string(kMaxColumns) +
                     ")");
    if (ec != std::errc() || end != count.data() + count.size() || count.empty())
      return Damaged("the column count '" + Shown(count) + "' is not a number");
    declared_ = static_cast<int>(n);
  } else if (StartsWith(line, L::kColumnTag) && line.size() >= L::kTitleAt + L::kTitleWidth &&
             line[L::kColonAt] == ':') {
    if (header_.columns.size() >= static_cast<std::size_t>(kMaxColumns))
      return Damaged("more than " + std::to_string(kMaxColumns) + " column definitions");
    // Titles sit at fixed byte positions, so the field is cut from the raw CP437 line, where one
    // byte is one character, and converted afterwards. The length test above keeps the cut inside
    // the line.
    const std::string_view title = line.substr(L::kTitleAt, L::kTitleWidth);
    const std::string_view id = line.substr(2, L::kColonAt - 2);
    if (Refuses(title, "the title of column " + Shown(id) + " of run " + std::to_string(runs_))) return Item::kRefused;
    header_.columns.push_back(std::string(velk::TrimBlanks(velk::Cp437ToUtf8(std::string(title)))));
  } else if (line == L::kDataMark) {
    // kData is returned only when the declared and defined column counts agree, so rows can be
    // checked against header_.columns alone.
    if (declared_ < 0) return Damaged("the header has no ; COLUMNS= line");
    if (declared_ != static_cast<int>(header_.columns.size()))
      return Damaged("the header declares " + std::to_string(declared_) + " columns but defines " +
                     std::to_string(header_.columns.size()));
    inData_ = true;
    values_.reserve(header_.columns.size());
    return Item::kData;
  } else if (!StartsWith(line, L::kCommentMark) && !AllBlank(line)) {
    return Damaged("a line that belongs to no block");
  }
  return Item::kEnd;
}

// A line after ";$DATA": comments and blank lines are passed over.
Item DataReader::DataLine() {
  const std::string_view line = line_;
  if (StartsWith(line, L::kCommentMark)) return Item::kEnd;
  // Values() belongs to the row returned last; the next row overwrites it.
  values_.clear();
  std::size_t count = 0;
  for (std::size_t at = 0;;) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    if (at == line.size()) break;
    std::size_t end = at;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    const std::string_view token = line.substr(at, end - at);
    at = end;
    // A leading plus sign is taken, as strtod does.
    std::string_view digits = token;
    // from_chars takes no leading plus, so "+5" is passed as "5". "+-5", "++5" and a lone "+" keep
    // theirs and fail as non-numbers.
    if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-' && digits[1] != '+') digits.remove_prefix(1);
    double v = 0;
    // from_chars ignores the locale, so the decimal mark is always a point. It also accepts "inf"
    // and "nan", which RunThinner turns into gaps.
    const auto [stop, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec == std::errc::result_out_of_range) return Damaged("'" + Shown(token) + "' is out of range");
    if (ec != std::errc() || stop != digits.data() + digits.size())
      return Damaged("'" + Shown(token) + "' is not a number");
    // Surplus values are counted but not stored, so the message below gives the true count while
    // values_ stays at the header's size.
    if (values_.size() < header_.columns.size()) values_.push_back(v);
    ++count;
  }
  if (count == 0) return Item::kEnd;
  if (count != header_.columns.size())
    return Damaged("a line of " + std::to_string(count) + " values where the header has " +
                   std::to_string(header_.columns.size()) + " columns");
  return Item::kRow;
}

// At least one pixel column exists, so indexing by lastColumn_ is valid from the start. Until a
// finite x arrives, rows without one leave their gap in column 0 at xLow.
RunThinner::RunThinner(std::size_t pixels, double xLow, double xHigh, std::vector<std::size_t> series)
    : pixels_(std::max<std::size_t>(pixels, 1)),
      xLow_(xLow),
      xHigh_(xHigh),
      seriesColumns_(std::move(series)),
      series_(seriesColumns_.size()),
      lastX_(xLow) {
  for (Series& s : series_) s.columns.resize(pixels_);
}

// The pixel column of a finite x; values outside the range go to the nearest end.
std::size_t RunThinner::ColumnOf(double x) const {
  // Written as a negation so that NaN limits, as well as a range of zero width, end in column 0.
  if (!(xHigh_ > xLow_)) return 0;
  // With 100 pixels and a range of 0 to 50, x = 12.3 gives floor(24.6) = 24; x = 50 gives 100 and
  // is brought down to column 99 below.
  const double at = std::floor((x - xLow_) / (xHigh_ - xLow_) * static_cast<double>(pixels_));
  if (!(at > 0)) return 0;
  // The cap at 1e18 comes before the cast, because converting a double too large for the integer
  // type is undefined.
  return std::min(static_cast<std::size_t>(std::min(at, 1e18)), pixels_ - 1);
}

// Updates one pixel column per series. Rows are numbered from 1, as row 0 marks an unused slot.
void RunThinner::Add(const std::vector<double>& row) {
  const std::uint64_t n = ++rows_;
  const double x = row.empty() ? NAN : row[0];
  const bool xFinite = std::isfinite(x);
  if (xFinite) {
    lastX_ = x;
    lastColumn_ = ColumnOf(x);
  }
  for (std::size_t k = 0; k < series_.size(); ++k) {
    Series& s = series_[k];
    Column& c = s.columns[lastColumn_];
    const std::size_t from = seriesColumns_[k];
    const double y = from < row.size() ? row[from] : NAN;
    if (!xFinite || !std::isfinite(y)) {
      // Only the column's first gap is kept. It sits at this row's x, or at the last finite x when
      // the row has none.
      if (c.gap.row == 0) c.gap = {n, {lastX_, NAN}};
      continue;
    }
    const Kept here{n, {x, y}};
    // Strict comparisons keep the earliest row on a tie, while last uses >= and takes the latest,
    // so rows sharing one x still give an entry and an exit point.
    if (c.low.row == 0 || y < c.low.at.y) c.low = here;
    if (c.high.row == 0 || y > c.high.at.y) c.high = here;
    if (c.first.row == 0 || x < c.first.at.x) c.first = here;
    if (c.last.row == 0 || x >= c.last.at.x) c.last = here;
  }
}

// Collects the kept rows of all columns, sorts them and drops repeats: a column holding only row 7
// has it as first, last, low and high, yet yields one point. Throws for a k that is no series.
std::vector<Point> RunThinner::Points(std::size_t k) const {
  const Series& s = series_.at(k);
  std::vector<Kept> kept;
  kept.reserve(5 * s.columns.size());
  for (const Column& c : s.columns)
    for (const Kept& p : {c.first, c.last, c.low, c.high, c.gap})
      if (p.row != 0) kept.push_back(p);
  // Breaking ties by row puts the copies of one row next to each other, which the comparison with
  // the previous row below depends on.
  std::sort(kept.begin(), kept.end(),
            [](const Kept& a, const Kept& b) { return a.at.x != b.at.x ? a.at.x < b.at.x : a.row < b.row; });
  std::vector<Point> points;
  points.reserve(kept.size());
  std::uint64_t previous = 0;
  for (const Kept& p : kept) {
    if (p.row == previous) continue;  // a row kept for two reasons
    previous = p.row;
    points.push_back(p.at);
  }
  return points;
}

std::string GnuplotString(std::string_view text) {
  static constexpr std::string_view kPlain = " .,-_/:+=()";
  std::string out = "\"";
  for (const unsigned char c : text) {
    if (c == 0) continue;  // a gnuplot string would end there
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        kPlain.find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      // Three octal digits are always written, so a digit that follows in the text cannot join the
      // escape: a backquote (96) becomes \140, a double quote (34) \042.
      out += '\\';
      out += static_cast<char>('0' + (c >> 6));
      out += static_cast<char>('0' + ((c >> 3) & 7));
      out += static_cast<char>('0' + (c & 7));
    }
  }
  return out + "\"";
}

void AppendGnuplotNumber(std::string& out, double v) {
  if (!std::isfinite(v)) {
    out += "NaN";
    return;
  }
  // The shortest form of a double needs at most 24 characters, so the conversion cannot run out of
  // room and r.ec is not looked at.
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, v);
  out.append(text, r.ptr);
}

std::string LineStyle(std::size_t k, double lighter) {
  constexpr std::size_t kDashes = 5;
  std::string colour = kLineColours[k % kLineColourCount];
  if (lighter > 0) {
    // "#rrggbb": each part moved towards 255.
    char mixed[8] = "#";
    for (std::size_t i = 0; i < 3; ++i) {
      const double v = static_cast<double>(std::strtol(colour.substr(1 + 2 * i, 2).c_str(), nullptr, 16));
      // With lighter at 0.5, "1f" (31) becomes 31 + 112 = 143, "8f". A lighter of at most 1 keeps
      // each part to two digits; the size of 3 covers these and the NUL, which the next part
      // overwrites.
      std::snprintf(mixed + 1 + 2 * i, 3, "%02lx", std::lround(v + (255.0 - v) * lighter));
    }
    colour = mixed;
  }
  return "lc rgb \"" + colour + "\" dt " + std::to_string(1 + (k / kLineColourCount) % kDashes);
}

namespace {

// The temporary picture and the gnuplot process, kept where a signal handler
// can reach them so that an interrupted plot leaves no file behind.
char gTempPath[PATH_MAX + 32];
// Set while the file at gTempPath is this program's to remove; cleared on removal or once Publish
// has renamed it.
volatile std::sig_atomic_t gTempExists = 0;
// 0 when there is no gnuplot to stop.
volatile std::sig_atomic_t gGnuplotPid = 0;
constexpr int kCleanupSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

sigset_t CleanupSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : kCleanupSignals) sigaddset(&set, sig);
  return set;
}

// Runs in the signal handler as well as in normal code, so it may use only async-signal-safe calls
// such as kill and waitpid. The test for a positive pid matters: kill with 0 would hit the whole
// process group.
void StopGnuplot() {
  const pid_t pid = static_cast<pid_t>(gGnuplotPid);
  if (pid <= 0) return;
  // gnuplot must be gone before the temporary file is removed, or it could
  // create the file again.
  kill(pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  // A process id can be reused once waited for, so it must not be kept for a later kill.
  gGnuplotPid = 0;
}

void RemoveTemp() {
  if (!gTempExists) return;
  gTempExists = 0;
  unlink(gTempPath);
}

// After cleaning up, restores the default action and raises the signal again, so that the program
// ends by that signal and its parent can see so. Only async-signal-safe calls are allowed in here.
extern "C" void OnCleanupSignal(int sig) {
  StopGnuplot();
  RemoveTemp();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace

CleanupSignalsHeld::CleanupSignalsHeld() {
  const sigset_t held = CleanupSignals();
  sigprocmask(SIG_BLOCK, &held, &old_);
}

// Restores the earlier mask rather than unblocking, so nested holders work; a signal that arrived
// meanwhile is delivered now.
CleanupSignalsHeld::~CleanupSignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

// gnuplot is killed before fclose, which flushes what is buffered: otherwise the flush could block
// on a full pipe or let gnuplot go on drawing. After Publish there is no file left to remove.
GnuplotPicture::~GnuplotPicture() {
  StopGnuplot();
  if (script_ != nullptr) std::fclose(script_);
  RemoveTemp();
}

int GnuplotPicture::MakeTemporary(const std::string& folder) {
  // The handlers go in before the file exists, and they stay installed after this object is gone.
  for (const int sig : kCleanupSignals) {
    struct sigaction sa {};
    sa.sa_handler = OnCleanupSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  }
  const std::string pattern = (folder == "/" ? "" : folder) + "/.eco-plot-XXXXXX";
  if (pattern.size() >= sizeof gTempPath) return ENAMETOOLONG;
  int fd = -1, error = 0;
  {
    // Held so that no signal falls between the file's creation and the flag that tells the handler
    // to remove it.
    const CleanupSignalsHeld held;
    std::memcpy(gTempPath, pattern.c_str(), pattern.size() + 1);
    fd = mkostemp(gTempPath, O_CLOEXEC);
    gTempExists = fd >= 0;
    // Saved before the signal mask is restored, which could change errno.
    error = errno;
  }
  if (fd < 0) return error;
  // The picture gets the mode a file made by the user's programs has.
  const mode_t mask = umask(0);
  umask(mask);
  // mkostemp creates the file with mode 0600; under a umask of 022 this makes it 0644.
  fchmod(fd, 0666 & ~mask);
  close(fd);
  tempPath_ = gTempPath;
  return 0;
}

int GnuplotPicture::Start() {
  std::signal(SIGPIPE, SIG_IGN);  // a gnuplot that stops reading is a failed plot, seen at its exit
  // Held until gGnuplotPid is set, or a signal right after the spawn would leave gnuplot running
  // unknown to the handler.
  const CleanupSignalsHeld held;
  int fds[2];
  // Close-on-exec keeps the write end out of gnuplot, which would otherwise never see the end of
  // its own input. The dup2 onto standard input clears the flag for that copy.
  if (pipe2(fds, O_CLOEXEC) != 0) return errno;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults = CleanupSignals();
  sigaddset(&defaults, SIGPIPE);
  // The child would inherit the signals held here as blocked, and an ignored SIGPIPE survives
  // exec, so both the mask and the actions are reset for it.
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  char name[] = "gnuplot";
  char* argv[] = {name, nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "gnuplot", &fa, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  // With the parent's read end closed, writing to a gnuplot that has died fails instead of filling
  // the pipe and blocking.
  close(fds[0]);
  if (rc != 0) {
    close(fds[1]);
    // posix_spawnp returns the error number itself, so errno is not consulted.
    return rc;
  }
  gGnuplotPid = pid;
  // On success script_ owns the descriptor, and fclose closes it.
  script_ = fdopen(fds[1], "w");
  if (script_ == nullptr) {
    const int e = errno;
    close(fds[1]);
    StopGnuplot();
    return e;
  }
  setvbuf(script_, nullptr, _IOFBF, 1 << 16);
  return 0;
}

bool PictureIsWhole(std::string_view bytes, PictureKind kind) {
  if (kind == PictureKind::kPng) {
    constexpr std::string_view kSignature = "\x89PNG\r\n\x1A\n";
    // The IEND chunk: its length (0), its type and its CRC.
    constexpr std::string_view kEnd{"\0\0\0\0IEND\xAE\x42\x60\x82", 12};
    // Requiring room for both parts, 8 + 12 bytes, keeps the signature and the end chunk from
    // overlapping.
    return bytes.size() >= kSignature.size() + kEnd.size() && bytes.substr(0, kSignature.size()) == kSignature &&
           bytes.substr(bytes.size() - kEnd.size()) == kEnd;
  }
  constexpr std::string_view kClose = "</svg>";
  while (!bytes.empty() && (IsBlank(bytes.back()) || bytes.back() == '\n')) bytes.remove_suffix(1);
  return bytes.size() >= kClose.size() && bytes.substr(bytes.size() - kClose.size()) == kClose;
}

namespace {

// The end of the picture at `path`, as much as PictureIsWhole needs of it:
// its first bytes and its last ones, read from the file itself.
bool FileIsWhole(const std::string& path, PictureKind kind) {
  // The head covers the PNG signature. An SVG's closing element must lie within the last 4096
  // bytes to be found.
  constexpr std::size_t kHead = 8, kTail = 4096;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  std::string bytes;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
  if (ok) {
    const auto size = static_cast<std::size_t>(st.st_size);
    const std::size_t tail = std::min(size, kTail);
    // Head and tail never overlap: a file of 4100 bytes gives 4 + 4096, the whole file, and one of
    // 10000 gives 8 + 4096. The length checks in PictureIsWhole thus hold for short files too.
    const std::size_t head = std::min(size - tail, kHead);
    bytes.resize(head + tail);
    const auto readAt = [&](std::size_t into, std::size_t n, std::size_t from) {
      while (n > 0) {
        const ssize_t got = pread(fd, bytes.data() + into, n, static_cast<off_t>(from));
        if (got < 0 && errno == EINTR) continue;
        // A read of 0 bytes means the file is shorter than fstat said, which counts as not whole.
        if (got <= 0) return false;
        into += static_cast<std::size_t>(got);
        from += static_cast<std::size_t>(got);
        n -= static_cast<std::size_t>(got);
      }
      return true;
    };
    ok = readAt(0, head, 0) && readAt(head, tail, size - tail);
  }
  close(fd);
  return ok && PictureIsWhole(bytes, kind);
}

}  // namespace

// Needs a successful Start; without one, or when called a second time, script_ is null and the
// result is kFailed.
Drawn GnuplotPicture::Finish(PictureKind kind) {
  if (script_ == nullptr) return Drawn::kFailed;
  const bool written = std::ferror(script_) == 0;
  // fclose flushes the rest and closes the pipe, which is gnuplot's end of input. It must come
  // before waitpid, or each process would wait for the other; ferror has to be read before the
  // stream is gone.
  const bool closed = std::fclose(script_) == 0;
  script_ = nullptr;
  const pid_t pid = static_cast<pid_t>(gGnuplotPid);
  int status = 0;
  pid_t w;
  while ((w = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  // gnuplot has been waited for, so the destructor and the handler must no longer signal this id.
  gGnuplotPid = 0;
  struct stat drawn {};
  if (!(w == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && written && closed &&
        stat(tempPath_.c_str(), &drawn) == 0 && drawn.st_size > 0))
    return Drawn::kFailed;
  return FileIsWhole(tempPath_, kind) ? Drawn::kWhole : Drawn::kCutShort;
}

// Does not check the picture itself, so it is for use after Finish returned kWhole. rename
// replaces an existing output in one step and needs both paths on one file system. If it fails,
// the flag stays set and the destructor removes the temporary file.
int GnuplotPicture::Publish(const std::string& output) {
  if (rename(tempPath_.c_str(), output.c_str()) != 0) return errno;
  gTempExists = 0;
  return 0;
}

}  // namespace ecoplot
