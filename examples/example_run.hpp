// What the examples' end-to-end tests share: an example program run in
// batch mode in a fresh directory, with its files and its output kept.
#pragma once

#include <stdlib.h>  // mkdtemp
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

}  // namespace velk::examples
