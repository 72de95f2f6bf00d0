// Files and texts for the tests: whole files read and written, scratch
// directories and the names in them, runs of blanks, and the numbers of a
// recorded-data file.
#pragma once

#include <stdlib.h>  // mkdtemp

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace velk::test_files {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::uint8_t> ReadBytes(const fs::path& p) {
  const std::string s = ReadFile(p);
  return {s.begin(), s.end()};
}

inline void WriteBytes(const fs::path& p, const std::vector<std::uint8_t>& b) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

inline void WriteText(const fs::path& p, const std::string& s) {
  WriteBytes(p, std::vector<std::uint8_t>(s.begin(), s.end()));
}

// A new empty directory in the system's temporary directory, its name stem
// followed by a unique suffix; an empty path when none could be made.
inline fs::path MakeScratchDir(const std::string& stem) {
  std::string tmpl = (fs::temp_directory_path() / (stem + "_XXXXXX")).string();
  if (mkdtemp(tmpl.data()) == nullptr) return {};
  return tmpl;
}

// The names of the entries of a directory.
inline std::set<std::string> FileNames(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

inline std::string B(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The rows of numbers after ";$DATA" in a recorded-data file.
inline std::vector<std::vector<double>> DataRows(const std::string& text) {
  std::vector<std::vector<double>> rows;
  std::istringstream in(text);
  std::string line;
  bool data = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == ";$DATA") {
      data = true;
      continue;
    }
    if (!data || line.empty() || line[0] == ';') continue;
    std::istringstream fields(line);
    std::vector<double> row;
    for (double v; fields >> v;) row.push_back(v);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace velk::test_files
