// What the examples' end-to-end tests share: an example program run in
// batch mode in a fresh directory, with its files and its output kept.
#pragma once

#include <stdlib.h>  // mkdtemp
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace velk::examples {

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ExampleRun {
  int status = -1;
  std::string report, data, console, errors;
};

// Runs binary --batch args in a fresh directory and keeps its report and
// data file (named report and data), its standard output and its errors.
inline ExampleRun RunExample(const char* binary, const std::string& args, const char* report, const char* data) {
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / "velk_example_XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) return {};
  const fs::path dir = tmpl;
  const std::string cmd = "cd '" + dir.string() + "' && '" + binary + "' --batch " + args +
                          " >console.txt 2>errors.txt </dev/null";
  const int rc = std::system(cmd.c_str());
  ExampleRun r;
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.report = ReadFile(dir / report);
  r.data = ReadFile(dir / data);
  r.console = ReadFile(dir / "console.txt");
  r.errors = ReadFile(dir / "errors.txt");
  fs::remove_all(dir);
  return r;
}

// The lines of text that begin with prefix, each without its line end.
inline std::vector<std::string> LinesStarting(const std::string& text, const std::string& prefix,
                                              const std::string& eol = "\r\n") {
  std::vector<std::string> lines;
  for (std::size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
    if (at != 0 && text[at - 1] != '\n') continue;
    const std::size_t end = text.find(eol, at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
  }
  return lines;
}

// The number after label on its line of the report.
inline double Figure(const std::string& report, const std::string& label) {
  const std::size_t at = report.find(label);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no " << label;
    return -1;
  }
  return std::stod(report.substr(at + label.size()));
}

// A folder of the test's own for the files the runs leave beside their
// report (results files, velk-stats output), removed at the end.
struct Scratch {
  Scratch() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "velk_example_XXXXXX").string();
    if (mkdtemp(tmpl.data()) != nullptr) dir = tmpl;
  }
  ~Scratch() {
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::filesystem::path dir;
};

// The rows of a CSV text (no quoted fields), each without its line end.
inline std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> row;
    std::istringstream l(line);
    for (std::string field; std::getline(l, field, ',');) row.push_back(field);
    if (!line.empty() && line.back() == ',') row.emplace_back();
    rows.push_back(row);
  }
  return rows;
}

// One row of a results file or of velk-stats' CSV output, by column name.
using Row = std::map<std::string, std::string>;

// The rows of a CSV text with a header, keyed by kind and name.
inline std::map<std::string, Row> RowsByName(const std::string& text) {
  const auto rows = CsvRows(text);
  std::map<std::string, Row> out;
  if (rows.empty()) return out;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    Row row;
    for (std::size_t j = 0; j < rows[0].size() && j < rows[i].size(); ++j) row[rows[0][j]] = rows[i][j];
    out[row["kind"] + " " + row["name"]] = row;
  }
  return out;
}

inline double Number(const Row& row, const std::string& column) {
  const auto at = row.find(column);
  if (at == row.end() || at->second.empty()) {
    ADD_FAILURE() << "no " << column;
    return -1;
  }
  return std::stod(at->second);
}

// The replications of a set-up summarised as a user does it: the example
// run with --results, the file through velk-stats --csv at the given
// confidence level; velk-stats' rows by kind and name ("tally Servers wait").
inline std::map<std::string, Row> ReplicationStats(const char* binary, const char* velkStats, const std::string& args,
                                                   const char* report, const char* data, double level) {
  Scratch s;
  const std::filesystem::path results = s.dir / "results.csv", table = s.dir / "table.csv";
  const ExampleRun run = RunExample(binary, "--quiet " + args + " --results '" + results.string() + "'", report, data);
  EXPECT_EQ(run.status, 0) << run.errors;
  const std::string cmd = std::string("'") + velkStats + "' --csv --level " + std::to_string(level) + " '" +
                          results.string() + "' >'" + table.string() + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return RowsByName(ReadFile(table));
}

// Whether velk-stats' interval of the row named group holds value.
inline void ExpectIntervalHolds(const std::map<std::string, Row>& rows, const std::string& group, double value) {
  SCOPED_TRACE(group);
  const auto at = rows.find(group);
  ASSERT_NE(at, rows.end());
  const double mean = Number(at->second, "mean"), half = Number(at->second, "half_width");
  EXPECT_LE(std::fabs(mean - value), half) << mean << " +- " << half << " against " << value;
}

}  // namespace velk::examples
