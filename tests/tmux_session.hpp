// eco as a user meets it: the program runs in an 80 by 25 pane of a private
// tmux server, keys are sent to it and the pane is read back, with its
// colours when asked for. Every test has its own server and its own
// directory, so the tests run in parallel.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "test_files.hpp"

namespace velk::e2e {

namespace fs = std::filesystem;

// s in single quotes for the shell.
inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a shell command; its standard output and exit status.
inline std::pair<int, std::string> Shell(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return {-1, out};
  std::array<char, 4096> buf{};
  std::size_t n = 0;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  const int rc = pclose(p);
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, out};
}

inline bool HaveTmux() { return Shell("tmux -V >/dev/null 2>&1").first == 0; }

// The number of cells a UTF-8 text takes: one for each character.
inline int Length(const std::string& utf8) {
  int n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

// PC colour numbers: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
// 6 brown, 7 light grey, 8 and up the bright ones. -1: the terminal default.
struct PaneCell {
  std::string ch = " ";  // the character as UTF-8
  int fg = -1, bg = -1;
};

// The pane as captured, with or without its escape sequences, cell by cell.
class Pane {
 public:
  explicit Pane(const std::string& captured) {
    int fg = -1, bg = -1;
    std::vector<PaneCell> row;
    for (std::size_t i = 0; i < captured.size();) {
      const unsigned char c = static_cast<unsigned char>(captured[i]);
      if (c == '\n') {
        rows_.push_back(row);
        row.clear();
        ++i;
      } else if (c == 0x1B && i + 1 < captured.size() && captured[i + 1] == '[') {
        std::size_t end = i + 2;  // parameters and intermediates, then the final byte
        while (end < captured.size() && static_cast<unsigned char>(captured[end]) >= 0x20 &&
               static_cast<unsigned char>(captured[end]) <= 0x3F)
          ++end;
        if (end >= captured.size()) break;
        if (captured[end] == 'm') Sgr(captured.substr(i + 2, end - i - 2), fg, bg);
        i = end + 1;
      } else {
        std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        row.push_back(PaneCell{captured.substr(i, len), fg, bg});
        i += len;
      }
    }
    if (!row.empty()) rows_.push_back(row);
    rows_.resize(25);
    for (auto& r : rows_) r.resize(80);
  }
  // 1-based, as the screen counts.
  const PaneCell& At(int row, int col) const { return rows_.at(row - 1).at(col - 1); }
  std::string Text(int row, int col, int n) const {
    std::string s;
    for (int c = col; c < col + n && c <= 80; ++c) s += At(row, c).ch;
    return s;
  }
  std::string Row(int row) const { return Text(row, 1, 80); }
  std::string All() const {
    std::string s;
    for (int r = 1; r <= 25; ++r) s += Row(r) + "\n";
    return s;
  }
  bool Has(const std::string& text) const { return All().find(text) != std::string::npos; }
  // The PC attribute of a cell (foreground in the low nibble).
  int Attr(int row, int col) const { return At(row, col).bg * 16 + At(row, col).fg; }

 private:
  static int FromAnsi(int n) {
    static const int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kPc[n & 7];
  }
  static void Sgr(const std::string& params, int& fg, int& bg) {
    std::vector<int> p;
    std::stringstream ss(params);
    for (std::string item; std::getline(ss, item, ';');) p.push_back(item.empty() ? 0 : std::stoi(item));
    if (p.empty()) p.push_back(0);
    for (std::size_t k = 0; k < p.size(); ++k) {
      const int n = p[k];
      if (n == 0) fg = bg = -1;
      else if (n >= 30 && n <= 37) fg = FromAnsi(n - 30);
      else if (n == 39) fg = -1;
      else if (n >= 40 && n <= 47) bg = FromAnsi(n - 40);
      else if (n == 49) bg = -1;
      else if (n >= 90 && n <= 97) fg = FromAnsi(n - 90) + 8;
      else if (n >= 100 && n <= 107) bg = FromAnsi(n - 100) + 8;
      else if ((n == 38 || n == 48) && k + 2 < p.size() && p[k + 1] == 5) {
        const int c = p[k + 2];
        const int pc = c < 16 ? FromAnsi(c) + (c & 8) : -2;
        (n == 38 ? fg : bg) = pc;
        k += 2;
      }
    }
  }
  std::vector<std::vector<PaneCell>> rows_;
};

// Polls done every 20 ms until it holds or limit has passed; whether it held.
inline bool PollUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// What a step waits for, and the words that name it when it does not come.
struct Sight {
  std::function<bool(const Pane&)> holds;
  std::string what;
};
// text anywhere in the pane, text from (row, col), text nowhere.
inline Sight Shows(const std::string& text) {
  return {[text](const Pane& p) { return p.Has(text); }, "\"" + text + "\""};
}
inline Sight ShowsAt(int row, int col, const std::string& text) {
  return {[=](const Pane& p) { return p.Text(row, col, Length(text)) == text; },
          "\"" + text + "\" at " + std::to_string(row) + "," + std::to_string(col)};
}
inline Sight Gone(const std::string& text) {
  return {[text](const Pane& p) { return !p.Has(text); }, "\"" + text + "\" to go"};
}
// A file there, whatever the pane shows.
inline Sight Written(const fs::path& file) {
  return {[file](const Pane&) { return fs::exists(file); }, file.string() + " to be written"};
}

// One eco in one pane, named eco, of a private tmux server, run in a scratch
// directory of its own.
class TmuxSession : public ::testing::Test {
 protected:
  // dirStem and socketStem begin the names of the directory and the server's
  // socket; colours captures the pane with its colours.
  TmuxSession(std::string dirStem, std::string socketStem, bool colours)
      : dirStem_(std::move(dirStem)), socketStem_(std::move(socketStem)), colours_(colours) {}

  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    dir_ = test_files::MakeScratchDir(dirStem_);
    ASSERT_FALSE(dir_.empty());
    socket_ = socketStem_ + "-" + std::to_string(getpid()) + "-" + std::to_string(servers_++);
  }
  void TearDown() override {
    if (started_) {
      // The server leaves its socket behind; it goes with the server.
      std::string socketPath = Tmux("display-message -p '#{socket_path}'").second;
      while (!socketPath.empty() && socketPath.back() == '\n') socketPath.pop_back();
      Tmux("kill-server");
      std::error_code ec;
      if (!socketPath.empty()) fs::remove(socketPath, ec);
    }
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  std::pair<int, std::string> Tmux(const std::string& args) const {
    return Shell("env -u TMUX LANG=C.UTF-8 LC_ALL=C.UTF-8 tmux -u -L " + socket_ + " -f /dev/null " + args +
                 " 2>/dev/null");
  }
  // Starts eco (ECO_BINARY, as the build defines it) with args in the pane;
  // the shell around it writes the exit status. terminal gives env's
  // settings of the terminal type ("-u TERM" leaves it unset).
  void Launch(const std::vector<std::string>& args = {}, const std::string& terminal = "TERM=xterm-256color") {
    std::string program = "env " + terminal + " LANG=C.UTF-8 LC_ALL=C.UTF-8 " + Quote(ECO_BINARY);
    for (const std::string& a : args) program += " " + Quote(a);
    const std::string pane = "sh -c " + Quote(program + "; echo EXIT=$?; exec sleep 120");
    ASSERT_EQ(Tmux("new-session -d -s eco -x 80 -y 25 -c " + Quote(dir_.string()) + " " + Quote(pane)).first, 0);
    started_ = true;
  }
  void Keys(const std::string& keys) const { Tmux("send-keys -t eco " + keys); }
  void Type(const std::string& text) const { Tmux("send-keys -t eco -l -- " + Quote(text)); }
  Pane Capture() const {
    return Pane(Tmux(colours_ ? "capture-pane -p -e -N -t eco" : "capture-pane -p -N -t eco").second);
  }
  // A format of the pane's, e.g. "#{cursor_flag}", as tmux expands it.
  std::string Format(const std::string& f) const {
    std::string s = Tmux("display-message -p -t eco " + Quote(f)).second;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  }
  // Polls the pane until it satisfies pred.
  bool WaitUntil(const std::function<bool(const Pane&)>& pred,
                 std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
    return PollUntil([&] { return pred(Capture()); }, limit);
  }

  // Polls the pane until sight holds; a failure names what was awaited and
  // shows the pane.
  ::testing::AssertionResult Sees(const Sight& sight) const {
    if (WaitUntil(sight.holds)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "waited in vain for " << sight.what << "\n" << Capture().All();
  }
  // Types value into the open window and presses Enter, then waits for what
  // that leads to.
  ::testing::AssertionResult TypeIn(const std::string& value, const Sight& then) const {
    Type(value);
    Keys("Enter");
    return Sees(then) << "after \"" << value << "\" was typed";
  }

  fs::path dir_;
  std::string socket_;
  bool started_ = false;

 private:
  static inline std::atomic<int> servers_{0};
  std::string dirStem_, socketStem_;
  bool colours_;
};

}  // namespace velk::e2e
