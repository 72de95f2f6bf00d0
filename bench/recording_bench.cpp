// Recording: one RECORDDATA(RecordMode::Line) data line of 50 columns (the
// time and 49 values of SS, DD and XX), against writing the same bytes,
// built once, with one write(2) per line; the same line with every value
// above 10^5, against the line of small values; and the fixed-point writer
// alone on the line's 50 numbers, in time per number.
//
// Both files are started afresh every kLinesPerFile lines, and the console
// sink cleared, with the clock stopped: the reference's file is emptied, the
// framework's removed and made anew (so that its first write, which empties
// an existing file, finds nothing to cut off).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "base/text_file.hpp"
#include "base/text_format.hpp"
#include "bench_support.hpp"
#include "recording_bench.hpp"
#include "calendar/event_calendar.hpp"
#include "reports/recorded_data.hpp"
#include "sim/sim_common.hpp"

namespace velk_bench {

namespace {

using namespace velk;

constexpr int kColumns = 50;
constexpr int kLinesPerFile = 4096;

// Values of every size the 13.6 columns hold below 10^5: signs, small and
// large.
double ColumnValue(int i) { return std::sin(1.7 * i) * std::pow(10.0, (i % 8) - 3); }

// Values above 10^5 that the 13.6 columns hold (below 10^6): from 1.5E5 to
// 9.5E5, with all their digits.
double LargeColumnValue(int i) { return 1.0E5 * (5.5 + 4 * std::sin(1.7 * i)); }

enum class Values { Small, Large };

void SetUpRecording(Values kind = Values::Small) {
  FreshProgram();
  SimCommon& s = Sim;
  const bool large = kind == Values::Large;
  for (int i = 1; i <= kMaxEquations; ++i) {
    s.SS(i) = large ? LargeColumnValue(i) : ColumnValue(i);
    s.DD(i) = large ? LargeColumnValue(i + 3) : -ColumnValue(i + 3);
    s.XX(i) = large ? LargeColumnValue(2 * i + 1) : ColumnValue(2 * i + 1) * 7;
  }
  s.TNOW = large ? 123456.789012 : 1.234567;
  s.NumRecorded = kColumns;
  for (int c = 2; c <= kColumns; ++c) {
    RecordedVarSpec& r = s.RecordedVars(c);
    r.VarKind = static_cast<std::uint8_t>(c % 3);  // DD, SS and XX in turn
    r.VarIndex = static_cast<std::uint16_t>(c - 1);
    std::string title = "V";
    title += std::to_string(c);
    r.Title = title;
  }
}

// The line RECORDDATA writes for the set-up above, from the exact decimal
// expansion of each value.
std::string ExpectedLine() {
  const SimCommon& s = Sim;
  std::string line = "  " + FixExact(s.TNOW, 13, 6);
  for (int c = 2; c <= kColumns; ++c) {
    const RecordedVarSpec& r = s.RecordedVars(c);
    const double v = r.VarKind == 0 ? double(s.DD(r.VarIndex)) : r.VarKind == 1 ? double(s.SS(r.VarIndex))
                                                                                 : double(s.XX(r.VarIndex));
    line += "  ";
    line += FixExact(v, 13, 6);
  }
  line += "\r\n";
  return line;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void VelkRecordData(benchmark::State& state, Values kind, const char* file) {
  SetUpRecording(kind);
  const std::string path = ScratchFile(file);
  DataFileName = path;
  std::string& sink = ConsoleSink();
  // The line must be the reference's bytes.
  if (!DataFile.Create(path)) {
    state.SkipWithError("cannot create the recorded-data file");
    return;
  }
  RECORDDATA(RecordMode::Line);
  DataFile.Close();
  if (ReadFile(path) != ExpectedLine()) {
    state.SkipWithError("RECORDDATA's line differs from the reference line");
    return;
  }
  std::remove(path.c_str());
  DataFile.Create(path);
  sink.clear();
  int lines = 0;
  for (auto _ : state) {
    RECORDDATA(RecordMode::Line);
    if (++lines == kLinesPerFile) {
      state.PauseTiming();
      DataFile.Close();
      std::remove(path.c_str());
      DataFile.Create(path);
      sink.clear();
      lines = 0;
      state.ResumeTiming();
    }
  }
  DataFile.Close();
  sink.clear();
  SetWork(state, 1);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(ExpectedLine().size()));
}

void BM_VelkRecordData(benchmark::State& state) { VelkRecordData(state, Values::Small, "REC_VELK.DAT"); }

// The same 50 columns, every value from 1.5E5 to 9.5E5.
void BM_VelkRecordDataLarge(benchmark::State& state) { VelkRecordData(state, Values::Large, "REC_LARGE.DAT"); }

void BM_WriteLine(benchmark::State& state) {
  SetUpRecording();
  const std::string line = ExpectedLine();
  const std::string path = ScratchFile("REC_WRITE.DAT");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    state.SkipWithError("cannot create the reference file");
    return;
  }
  int lines = 0;
  for (auto _ : state) {
    if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      state.SkipWithError("write failed");
      break;
    }
    if (++lines == kLinesPerFile) {
      state.PauseTiming();
      if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) state.SkipWithError("cannot empty the file");
      lines = 0;
      state.ResumeTiming();
    }
  }
  ::close(fd);
  SetWork(state, 1);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(line.size()));
}

// The line's 50 numbers, as RECORDDATA takes them.
std::array<double, kColumns> LineValues() {
  const SimCommon& s = Sim;
  std::array<double, kColumns> v{};
  v[0] = s.TNOW;
  for (int c = 2; c <= kColumns; ++c) v[c - 1] = RecordedValue(s.RecordedVars(c));
  return v;
}

// The fixed-point writer alone: the line's numbers in their 13.6 fields,
// one after the other in a buffer, per number.
void BM_FixPerNumber(benchmark::State& state) {
  SetUpRecording();
  const std::array<double, kColumns> values = LineValues();
  char buf[kColumns * 13 + kMaxFixChars];
  for (auto _ : state) {
    char* p = buf;
    for (double v : values) p = FixTo(p, v, 13, 6);
    benchmark::DoNotOptimize(p);
    benchmark::ClobberMemory();
  }
  SetWork(state, kColumns);
}

// For scale: the C library's "%13.6f" on the same numbers (it rounds ties
// to even, so its text can differ in the last digit).
void BM_SnprintfPerNumber(benchmark::State& state) {
  SetUpRecording();
  const std::array<double, kColumns> values = LineValues();
  char buf[kColumns * 13 + 64];
  for (auto _ : state) {
    char* p = buf;
    for (double v : values) p += std::snprintf(p, 64, "%13.6f", v);
    benchmark::DoNotOptimize(p);
    benchmark::ClobberMemory();
  }
  SetWork(state, kColumns);
}

// A breakdown figure: the line built as RECORDDATA builds it, its values
// gathered and then written in one pass with FixColumnsTo, in a buffer, and
// no output.
void BM_FormatLineOnly(benchmark::State& state) {
  SetUpRecording();
  const SimCommon& s = Sim;
  char buf[kColumns * (2 + kMaxFixChars) + 2];
  for (auto _ : state) {
    double values[kColumns];
    values[0] = s.TNOW;
    for (int c = 2; c <= kColumns; ++c) values[c - 1] = RecordedValue(s.RecordedVars(c));
    char* p = FixColumnsTo(buf, values, kColumns, 13, 6);
    *p++ = '\r';
    *p++ = '\n';
    benchmark::DoNotOptimize(p);
    benchmark::ClobberMemory();
  }
  SetWork(state, 1);
}

}  // namespace

void RegisterRecordingBenchmarks() {
  benchmark::RegisterBenchmark("3_record/velk_RECORDDATA", BM_VelkRecordData)
      ->Unit(benchmark::kMicrosecond)
      ->MinTime(0.2);
  benchmark::RegisterBenchmark("3_record/write_prebuilt_line", BM_WriteLine)
      ->Unit(benchmark::kMicrosecond)
      ->MinTime(0.2);
  // The line costs at least the write and its 50 numbers: the goal is
  // relative to 1 + 50 x (time per number) / (time per write).
  Comparison line{"target 3", "RECORDDATA(1), 50 columns vs one write(2) of the same pre-built line",
                  "3_record/velk_RECORDDATA", "3_record/write_prebuilt_line", "line", 1.05};
  line.boundName = "3_record/fix_per_number";
  line.boundCount = kColumns;
  line.missNote =
      "profile of the line: write(2) 78%, the 50 columns 15%, the rest 6%: the line's copy into the data file's "
      "buffer 2%, the console's time line 1%, gathering the 49 values 2%";
  AddComparison(line);
  benchmark::RegisterBenchmark("3_record/velk_RECORDDATA_large_values", BM_VelkRecordDataLarge)
      ->Unit(benchmark::kMicrosecond)
      ->MinTime(0.2);
  AddComparison({"target 3 (large values)",
                 "RECORDDATA(1), 50 columns of values in (1e5, 1e6) vs the same line of small values",
                 "3_record/velk_RECORDDATA_large_values", "3_record/velk_RECORDDATA", "line", 1.1});
  benchmark::RegisterBenchmark("3_record/format_line_only", BM_FormatLineOnly)
      ->Unit(benchmark::kMicrosecond)
      ->MinTime(0.2);
  Comparison format{"breakdown 3", "building the 50-column line as RECORDDATA does (no output) vs one write(2) of it",
                    "3_record/format_line_only", "3_record/write_prebuilt_line", "line", 0};
  format.breakdown = true;
  AddComparison(format);
  benchmark::RegisterBenchmark("3_record/fix_per_number", BM_FixPerNumber)
      ->Unit(benchmark::kNanosecond)
      ->MinTime(0.2);
  benchmark::RegisterBenchmark("3_record/snprintf_per_number", BM_SnprintfPerNumber)
      ->Unit(benchmark::kNanosecond)
      ->MinTime(0.2);
  AddComparison({"target 3 (format)", "FixTo of the line's 50 numbers in 13.6 fields, time per number",
                 "3_record/fix_per_number", "", "number", 6e-9});
  Comparison printf{"breakdown 3 (format)", "FixTo vs the C library's snprintf \"%13.6f\" on the same numbers",
                    "3_record/fix_per_number", "3_record/snprintf_per_number", "number", 0};
  printf.breakdown = true;
  AddComparison(printf);
}

}  // namespace velk_bench
