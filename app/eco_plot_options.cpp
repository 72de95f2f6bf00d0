#include "app/eco_plot_options.hpp"

#include <charconv>
#include <cstdio>
#include <string_view>
#include <system_error>

#include "base/cp437.hpp"

namespace ecoplot {

namespace {

// Where an option stands in the usage lines: among the ways of drawing (one
// of them at most), with one of those ways, anywhere, after a data file, or
// alone (it is not in the usage lines).
enum class Place { kMode, kWithMode, kAnywhere, kAfterFile, kAlone };

// Takes an option's value (nullptr for a switch) into o; the refusal, or
// nullptr when it is taken.
using Take = const char* (*)(const char* value, PlotOptions& o);

struct PlotOption {
  const char* name;
  const char* alias;        // another spelling, or none
  const char* value;        // its value's placeholder, or none for a switch
  Place place;
  const char* mode;         // kWithMode: the way of drawing it goes with
  Take take;                // none for --help
  const char* whenMissing;  // its refusal when it ends the command line without its value;
                            // none: it is an unknown argument there
};

const char* TakeOutput(const char* value, PlotOptions& o) {
  o.output = value;
  return nullptr;
}

const char* TakeSeparate(const char*, PlotOptions& o) {
  o.separate = true;
  return nullptr;
}

const char* TakeSummary(const char*, PlotOptions& o) {
  o.summary = true;
  return nullptr;
}

const char* TakeBand(const char* value, PlotOptions& o) {
  const std::string_view b = value;
  if (b == "minmax") {
    o.band = Band::kMinMax;
  } else if (b == "ci") {
    o.band = Band::kConfidence;
  } else {
    return "--band takes minmax or ci";
  }
  return nullptr;
}

const char* TakeLevel(const char* value, PlotOptions& o) {
  const std::string_view p = value;
  const auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), o.level);
  if (ec != std::errc() || end != p.data() + p.size() || !(o.level > 0 && o.level < 1))
    return "--level takes a number between 0 and 1";
  return nullptr;
}

// The name of the file before it, drawn as plain text where the file's
// name would stand.
const char* TakeLabel(const char* value, PlotOptions& o) {
  if (o.files.empty()) return "--label names the data file before it; give the file first";
  if (!o.files.back().label.empty()) return "a data file takes one --label";
  if (*value == '\0') return "--label takes a name that is not empty";
  if (velk::HoldsControl(value)) return "a --label holds a control character";
  o.files.back().label = value;
  return nullptr;
}

constexpr PlotOption kOptions[] = {
    {"--separate", nullptr, nullptr, Place::kMode, nullptr, TakeSeparate, nullptr},
    {"--summary", nullptr, nullptr, Place::kMode, nullptr, TakeSummary, nullptr},
    {"--band", nullptr, "minmax|ci", Place::kWithMode, "--summary", TakeBand, nullptr},
    {"--level", nullptr, "P", Place::kWithMode, "--summary", TakeLevel, nullptr},
    {"-o", nullptr, "FILE.svg|FILE.png", Place::kAnywhere, nullptr, TakeOutput, nullptr},
    {"--label", nullptr, "NAME", Place::kAfterFile, nullptr, TakeLabel, "--label needs a name"},
    {"--help", "-h", nullptr, Place::kAlone, nullptr, nullptr, nullptr},
};
constexpr std::size_t kOptionCount = std::size(kOptions);

// What a data file stands for in the usage lines.
constexpr const char* kDataFile = "DATAFILE";

constexpr const char* kDescription =
    "Draws the runs of recorded-data files: one panel per recorded column, every run a line\n"
    "in it (--separate: a grid of panels per run; --summary: the runs of a file as a mean\n"
    "line with a band from the lowest to the highest value, or with --band ci a confidence\n"
    "band at level P, 0.95 by default). The default output, for one data file: its name\n"
    "with the extension .svg, in the current folder. --label NAME names the data file\n"
    "before it in the picture, in place of its file name.\n";

std::string Word(const PlotOption& o) { return std::string(o.name) + (o.value ? std::string(" ") + o.value : ""); }

// The options in `place` (with `mode`, for those that go with one), each as
// " [word]".
std::string Optional(Place place, const char* mode = nullptr) {
  std::string out;
  for (const PlotOption& o : kOptions)
    if (o.place == place && (mode == nullptr || std::string_view(o.mode) == mode)) out += " [" + Word(o) + "]";
  return out;
}

// The names of the options that pass `pick`, as "a and b" ("a, b and c").
template <typename Pick>
std::string Names(Pick pick) {
  std::vector<const char*> names;
  for (const PlotOption& o : kOptions)
    if (pick(o)) names.push_back(o.name);
  std::string out;
  for (std::size_t k = 0; k < names.size(); ++k)
    out += (k == 0 ? "" : k + 1 == names.size() ? " and " : ", ") + std::string(names[k]);
  return out;
}

const PlotOption* Find(std::string_view a) {
  for (const PlotOption& o : kOptions)
    if (a == o.name || (o.alias != nullptr && a == o.alias)) return &o;
  return nullptr;
}

int Refuse(const std::string& why) {
  std::fprintf(stderr, "eco-plot: %s\n%s", why.c_str(), PlotUsage().c_str());
  return 2;
}

int RefuseName(const char* why) {
  std::fprintf(stderr, "eco-plot: %s\n", why);
  return 2;
}

// The ways of drawing given together, and options given without the way
// they go with.
std::optional<int> CheckCombination(const bool (&given)[kOptionCount]) {
  std::size_t modes = 0;
  for (std::size_t k = 0; k < kOptionCount; ++k) modes += given[k] && kOptions[k].place == Place::kMode ? 1 : 0;
  if (modes > 1)
    return Refuse(Names([](const PlotOption& o) { return o.place == Place::kMode; }) + " do not go together");
  for (std::size_t k = 0; k < kOptionCount; ++k) {
    if (!given[k] || kOptions[k].mode == nullptr) continue;
    const PlotOption* mode = Find(kOptions[k].mode);
    if (given[mode - kOptions]) continue;
    return Refuse(Names([&](const PlotOption& o) { return o.mode != nullptr && std::string_view(o.mode) == mode->name; }) +
                  " go with " + mode->name);
  }
  return std::nullopt;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The names the command line gives: no control characters, and an output
// (named, or made from the only data file's name) that is a picture.
std::optional<int> CheckNames(PlotOptions& o) {
  for (const FileArgument& f : o.files)
    if (velk::HoldsControl(f.name)) return RefuseName("the data file's name holds a control character; rename the file");
  if (velk::HoldsControl(o.output)) return RefuseName("the output name holds a control character");
  if (o.output.empty()) {
    if (o.files.size() > 1) return RefuseName("name the picture with -o when several data files are drawn together");
    // The data file's name without its folder and its extension, in the
    // current folder: a data file in a folder of others, or one like
    // /dev/stdin, gets its picture where the user is.
    const std::string& data = o.files[0].name;
    const std::string name = data.substr(data.find_last_of('/') + 1);
    const auto dot = name.find_last_of('.');
    o.output = (dot == std::string::npos ? name : name.substr(0, dot)) + ".svg";
  }
  o.png = EndsWith(o.output, ".png") || EndsWith(o.output, ".PNG");
  if (!o.png && !EndsWith(o.output, ".svg") && !EndsWith(o.output, ".SVG"))
    return RefuseName("the output must be a .svg or a .png file");
  return std::nullopt;
}

}  // namespace

std::string PlotUsage() {
  // The ways of drawing, each with the options that go with it.
  std::string modes;
  for (const PlotOption& o : kOptions)
    if (o.place == Place::kMode) modes += (modes.empty() ? "" : " | ") + Word(o) + Optional(Place::kWithMode, o.name);
  const std::string head = "Usage: eco-plot ";
  const std::string afterFile = Optional(Place::kAfterFile);
  return head + "[" + modes + "]" + Optional(Place::kAnywhere) + "\n" + std::string(head.size(), ' ') + kDataFile +
         afterFile + " [" + kDataFile + afterFile + "]...\n";
}

std::optional<int> ParsePlotCommandLine(int argc, char** argv, PlotOptions& o) {
  bool given[kOptionCount] = {};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const PlotOption* option = Find(a);
    if (option != nullptr && option->place == Place::kAlone) {
      std::printf("%s", PlotUsage().c_str());
      std::printf("%s", kDescription);
      return 0;
    }
    if (option != nullptr && (option->value == nullptr || i + 1 < argc || option->whenMissing != nullptr)) {
      given[option - kOptions] = true;
      if (option->value != nullptr && i + 1 == argc) return Refuse(option->whenMissing);
      if (const char* why = option->take(option->value != nullptr ? argv[++i] : nullptr, o)) return Refuse(why);
    } else if (a.rfind("-", 0) != 0) {
      o.files.push_back({a, ""});
    } else {
      std::fprintf(stderr, "eco-plot: unknown argument '%s'\n%s", velk::HoldsControl(a) ? "?" : a.c_str(),
                   PlotUsage().c_str());
      return 2;
    }
  }
  if (o.files.empty()) {
    std::fprintf(stderr, "%s", PlotUsage().c_str());
    return 2;
  }
  if (const auto stop = CheckCombination(given)) return stop;
  return CheckNames(o);
}

}  // namespace ecoplot
