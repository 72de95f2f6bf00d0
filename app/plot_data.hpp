// The reader of recorded-data files for eco-plot: one ";$HEADER" ... ";$DATA"
// block per run, then the run's data lines. It reads one line at a time and
// keeps only the current run's header and the current line, so its memory does
// not grow with the number of data lines. A damaged file is reported as
// "name:line: reason".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
  kUnreadable,  // reading failed; Error() says why; nothing more is read
};

class DataReader {
 public:
  // The longest line the reader takes, and the most columns a run may have
  // (column identifiers have four digits).
  static constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;
  static constexpr int kMaxColumns = 9999;

  // Reads from an open file descriptor, which the caller keeps and closes;
  // `name` is the file's name in messages.
  DataReader(int fd, std::string name);
  // Reads the bytes of a file held in memory, which must outlive the reader.
  DataReader(std::string_view bytes, std::string name);

  Item Next();

  const RunHeader& Header() const { return header_; }
  const std::vector<double>& Values() const { return values_; }
  const std::string& Error() const { return error_; }
  // The number of the line read last, counted from 1.
  std::uint64_t LineNumber() const { return lineNo_; }

 private:
  enum class Read { kLine, kEnd, kTooLong, kFailed };
  Read ReadLine();
  bool FillBuffer();
  Item Step();
  Item Damaged(const std::string& why);
  Item HeaderLine();
  Item DataLine();

  int fd_ = -1;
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

}  // namespace ecoplot
