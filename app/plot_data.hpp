// The data side of eco-plot: the reader of recorded-data files, and the
// thinning of a long run to what a panel of the picture can show.
//
// The reader takes one ";$HEADER" ... ";$DATA" block per run, then the run's
// data lines. It reads one line at a time and keeps only the current run's
// header and the current line, so its memory does not grow with the number of
// data lines. A damaged file is reported as "name:line: reason", and so is a
// title that may not be drawn.
#pragma once

#include <cstddef>
#include <cstdint>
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

}  // namespace ecoplot
