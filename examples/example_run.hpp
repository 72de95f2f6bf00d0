// What the examples' end-to-end tests share: an example program run in
// batch mode in a fresh directory, with its files and its output kept.
#pragma once

#include <stdlib.h>  // mkdtemp
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

}  // namespace velk::examples
