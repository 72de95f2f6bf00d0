// The data side of eco-plot: the reader of recorded-data files, and the
// thinning of a long run to what a panel of the picture can show; and what
// eco-plot and velk-stats' pictures share of gnuplot: texts and numbers as a
// gnuplot script takes them, the line styles, and gnuplot run on a script.
//
// The reader takes one ";$HEADER" ... ";$DATA" block per run, then the run's
// data lines. It reads one line at a time and keeps only the current run's
// header and the current line, so its memory does not grow with the number of
// data lines. A damaged file is reported as "name:line: reason", and so is a
// title that may not be drawn.
#pragma once

#include <signal.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "reports/data_layout.hpp"

namespace ecoplot {

// What a run's header block says about it.
struct RunHeader {
  std::string title;                 // the "; TITLE: " text, as UTF-8
  std::vector<std::string> columns;  // the column titles, time first, as UTF-8
};

// What the reader found next.
enum class Item {
  kHeader,      // a ";$HEADER" line: a new run begins, the one before is over
  kData,        // the run's ";$DATA" line: Header() holds its title and columns
  kRow,         // a data line: Values() holds one number per column
  kEnd,         // the end of a whole file
  kDamaged,     // Error() says where and why; nothing more is read
  kRefused,     // a title holds a control character; Error() says where; nothing more is read
  kUnreadable,  // reading failed; Error() says why; nothing more is read
};

class DataReader {
 public:
  // The longest line the reader takes, and the most columns a run may have
  // (column identifiers have four digits).
  static constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;
  static constexpr int kMaxColumns = velk::data_layout::kMaxColumns;

  // Reads from an open file descriptor, which the caller keeps and closes;
  // `name` is the file's name in messages.
  DataReader(int fd, std::string name);
  // Reads the bytes of a file held in memory, which must outlive the reader.
  DataReader(std::string_view bytes, std::string name);
  // Where a reader that starts inside a file starts: the byte offset of a
  // ";$HEADER" line, its line number (counted from 1) and its run (from 1).
  struct Start {
    std::uint64_t offset = 0, line = 1, run = 1;
  };
  // Reads from `fd` from `start` on with pread, in pieces of `chunk` bytes,
  // never moving the descriptor's own offset: several readers can so read
  // the runs of one file side by side.
  DataReader(int fd, std::string name, Start start, std::size_t chunk);

  // Writes every byte read from the file descriptor to `fd` as well, so that
  // a stream read once can be read again from there. A failing write ends
  // the reading with kUnreadable.
  void CopyInto(int fd) { copyFd_ = fd; }

  Item Next();

  const RunHeader& Header() const { return header_; }
  const std::vector<double>& Values() const { return values_; }
  const std::string& Error() const { return error_; }
  // The number of the line read last, counted from 1.
  std::uint64_t LineNumber() const { return lineNo_; }
  // Where the line read last starts: its byte offset in the file.
  std::uint64_t LineOffset() const { return lineStart_; }

 private:
  enum class Read { kLine, kEnd, kTooLong, kFailed };
  Read ReadLine();
  bool FillBuffer();
  Item Step();
  Item Damaged(const std::string& why);
  Item HeaderLine();
  Item DataLine();
  bool Refuses(std::string_view title, const std::string& what);

  int fd_ = -1;
  bool positioned_ = false;  // reads with pread from filePos_ on
  std::uint64_t filePos_ = 0;  // the file's offset at the end of the buffer
  std::uint64_t lineStart_ = 0;
  int copyFd_ = -1;
  bool copyFailed_ = false;
  std::string_view memory_;
  std::string name_;
  std::vector<char> buffer_;
  std::size_t bufferAt_ = 0, bufferEnd_ = 0;
  int readError_ = 0;
  bool done_ = false;
  Item last_ = Item::kEnd;

  std::string line_;
  std::uint64_t lineNo_ = 0;
  std::uint64_t runs_ = 0;
  bool inData_ = false;
  int declared_ = -1;
  RunHeader header_;
  std::vector<double> values_;
  std::string error_;
};

// A point of a series as drawn: y is NaN where the line has a gap.
struct Point {
  double x = 0, y = 0;
};

// Thins the rows of one run, fed in file order, to what a panel `pixels`
// columns wide can show: the x range from `xLow` to `xHigh` (the run's
// smallest and largest finite x) is cut into that many equal columns, and of
// each series only four points of every column are kept, in x order: those
// with the smallest and the largest x, where the line enters and leaves the
// column as the whole run's does, and those with the smallest and the largest
// y, so that the line spans the same heights there. One non-finite value in a
// column stays as a gap there. A series keeps at most 5 points a column and
// its memory is fixed by `pixels`, whatever the number of rows.
class RunThinner {
 public:
  // x is column 0 of a row; series k is drawn from column series[k].
  RunThinner(std::size_t pixels, double xLow, double xHigh, std::vector<std::size_t> series);

  void Add(const std::vector<double>& row);

  // The kept points of series k, in x order (in file order where x ties).
  std::vector<Point> Points(std::size_t k) const;

 private:
  // A row kept: its place in the file (from 1; 0 for none) and its point.
  struct Kept {
    std::uint64_t row = 0;
    Point at;
  };
  // The points kept of one column; first and last: the smallest and the
  // largest x with a finite y.
  struct Column {
    Kept first, last, low, high, gap;
  };
  struct Series {
    std::vector<Column> columns;
  };

  std::size_t ColumnOf(double x) const;

  std::size_t pixels_;
  double xLow_, xHigh_;
  std::vector<std::size_t> seriesColumns_;
  std::vector<Series> series_;
  std::uint64_t rows_ = 0;
  // Where a row without a finite x leaves its gap: after the row before it.
  double lastX_;
  std::size_t lastColumn_ = 0;
};

// A text as a gnuplot string in double quotes. gnuplot substitutes backquoted
// commands and @macros in a command line before it reads the strings in it,
// and a line end ends the command; so every byte outside letters, digits and
// a few plain marks is written as an octal escape, which gnuplot turns back
// into the byte only inside the string. A NUL is left out.
std::string GnuplotString(std::string_view text);

// A value for gnuplot's inline data: the shortest text that reads back to it,
// and NaN (a point gnuplot leaves out) for infinities and NaNs.
void AppendGnuplotNumber(std::string& out, double v);

// Colours far apart from each other, for the lines of a picture.
inline constexpr const char* kLineColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd",
                                               "#8c564b", "#e377c2", "#17becf", "#7f7f7f", "#bcbd22"};
inline constexpr std::size_t kLineColourCount = std::size(kLineColours);
// The colour and dash of line k: past the tenth, the colours come again
// with another dash. A lighter part above 0 mixes the colour with white
// (1 would make it white), for lines drawn behind others.
std::string LineStyle(std::size_t k, double lighter = 0);

// The kinds of picture gnuplot draws, by the output's extension.
enum class PictureKind { kSvg, kPng };

// How gnuplot's run on a picture ended.
enum class Drawn {
  kWhole,     // the picture is there, whole
  kFailed,    // the script could not be written, or gnuplot failed or drew nothing
  kCutShort,  // gnuplot exited well, but its picture stops before its end
};

// Whether `bytes`, a whole file, is a picture of that kind to its end: an
// SVG ends with its closing </svg> element (blanks may follow), a PNG starts
// with its signature and ends with its IEND chunk. gnuplot exits with status
// 0 when a write fails (a full disk, a file size limit), leaving a picture
// cut short; this is what tells it from a whole one.
bool PictureIsWhole(std::string_view bytes, PictureKind kind);

// gnuplot drawing one picture: it reads its script from a pipe, has its
// standard output sent to /dev/null (it must never print a plot where the
// user does not look for one), and writes into a temporary file beside the
// output, which is renamed onto the output only once gnuplot has finished
// well and the picture is whole. From MakeTemporary on, a signal that ends the program (HUP, INT,
// QUIT, TERM) first stops gnuplot and removes the temporary file; so does
// the destructor, unless the picture was published. One at a time in a
// program.
class GnuplotPicture {
 public:
  GnuplotPicture() = default;
  GnuplotPicture(const GnuplotPicture&) = delete;
  GnuplotPicture& operator=(const GnuplotPicture&) = delete;
  ~GnuplotPicture();

  // Makes the temporary file in `folder`, an absolute path, so that gnuplot
  // can never take its name for a pipe. 0 or the error number.
  int MakeTemporary(const std::string& folder);
  const std::string& TemporaryPath() const { return tempPath_; }
  // Starts gnuplot, found on PATH, with the script's pipe on its standard
  // input. 0 or the error number; Script() is the pipe when 0.
  int Start();
  FILE* Script() const { return script_; }
  // Ends the script and waits for gnuplot: kWhole when all of the script
  // was written, gnuplot exited with status 0 and the picture is whole.
  Drawn Finish(PictureKind kind);
  // Renames the picture onto `output`: 0 or the error number.
  int Publish(const std::string& output);

 private:
  std::string tempPath_;
  FILE* script_ = nullptr;
};

// While it lives, the signals on which a GnuplotPicture cleans up are held
// back: for making a file that must not be left behind by one of them.
class CleanupSignalsHeld {
 public:
  CleanupSignalsHeld();
  CleanupSignalsHeld(const CleanupSignalsHeld&) = delete;
  CleanupSignalsHeld& operator=(const CleanupSignalsHeld&) = delete;
  ~CleanupSignalsHeld();

 private:
  sigset_t old_;  // the signal mask before
};

}  // namespace ecoplot
