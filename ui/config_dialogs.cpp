#include "ui/config_dialogs.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "base/cp437.hpp"
#include "base/file_identity.hpp"
#include "base/text_file.hpp"
#include "base/text_format.hpp"
#include "config/config_file.hpp"
#include "sim/sim_common.hpp"
#include "ui/file_picker.hpp"
#include "ui/prompts.hpp"

namespace velk {

namespace {

// The name window takes 66 characters; a longer default (a loaded name of
// up to 79) widens it to the default's length, so the name is offered whole
// rather than cut.
constexpr int kNameWindowLength = 66;

// Whether a chosen name fits the configuration file name; a longer one is
// refused with a message rather than cut short where it is kept.
bool NameFits(const std::string& name, const char* refused) {
  if (static_cast<int>(name.size()) <= decltype(RunFiles::configName)::kMax) return true;
  ShowMessageLine(std::string(refused) + ": the file name has " + std::to_string(name.size()) +
                  " characters, more than the " + std::to_string(decltype(RunFiles::configName)::kMax) + " allowed");
  return false;
}

// The name is typed and held in CP437, as every text; the picker looks for
// its path on disk, the name's UTF-8, and the name it gives back is taken
// back into CP437. A name on disk that CP437 cannot hold is refused with a
// message.
bool AskName(int row, const std::string& defaultName, const char* title, const char* refused, std::string& name,
             bool& isNew) {
  isNew = false;
  const std::string start = defaultName.empty() ? RunFiles::kConfigPattern : defaultName;
  bool entered = false;
  const int length = std::max(kNameWindowLength, static_cast<int>(start.size()));
  const std::string text = AskString(row, 5, length, start, title, "", entered);
  if (!entered) return false;
  // Blanks around the name are the field's, not the name's.
  const FilePick pick = PickFile(Cp437ToUtf8(std::string(TrimBlanks(text))), 10, row, 4, PickColors{}, 0x07);
  if (pick.name.empty()) return false;
  const Cp437Text held = Utf8ToCp437(pick.name);
  if (!held.ok()) {
    ShowMessageLine(std::string(refused) + ": the file name: " + held.error);
    return false;
  }
  name = held.text;
  if (pick.status == PickStatus::kChosen) return true;
  if (pick.status == PickStatus::kNewName) {
    isNew = true;
    return true;
  }
  return false;
}

}  // namespace

bool AskCfgFileName(int row, const std::string& defaultName, std::string& name, bool& isNew) {
  return AskName(row, defaultName, " Load File Name ", "not loaded", name, isNew);
}

std::string ReadConfiguration(const std::string& name, std::string* note) {
  const CfgRead r = ReadConfigFile(Cp437ToUtf8(name));
  if (r.status == CfgRead::kNoSignature) {
    if (note != nullptr) *note = "not loaded: " + name + " is not a configuration file";
    return "";
  }
  if (r.status != CfgRead::kOk) return "cannot load " + name + ": " + r.error;
  if (auto bad = CheckConfigImage(r.image)) return "not loaded, damaged configuration file: " + *bad;
  ApplyConfigImage(r.image);
  if (auto cut = ShortFileNote(r, name); cut && note != nullptr) *note = *cut;
  return "";
}

void SaveConfiguration() {
  std::string name;
  bool isNew = false;
  if (!AskName(5, CfgFileName.str(), " Save File Name ", "not saved", name, isNew)) return;
  const std::string saved = ForceCfgExtension(name);
  if (!NameFits(saved, "not saved")) return;
  // The report and data files are open for the run: a set-up saved over one
  // would be lost at its first line, or spoil it. The names on disk are the
  // names' UTF-8; the message quotes the path on disk as well.
  const std::string path = Cp437ToUtf8(saved);
  const FileId target = IdentifyFile(path);
  for (const auto& [role, file] : {std::pair{"report", &ReportFile}, std::pair{"data", &DataFile}})
    if (file->IsOpen() && SameFile(target, IdentifyFile(file->name()))) {
      ShowMessageLine("not saved: " + saved + " is the " + role + " file");
      return;
    }
  const std::string why = WriteConfiguration(path);
  if (!why.empty()) ShowMessageLine(Utf8ShownInCp437(why));
}

void LoadConfiguration() {
  std::string name;
  bool isNew = false;
  if (!AskCfgFileName(5, CfgFileName.str(), name, isNew) || isNew) return;
  if (!NameFits(name, "not loaded")) return;
  // A directory, a device or a pipe is not read, nor offered as the name next.
  if (auto why = NotARegularFile(Cp437ToUtf8(name))) {
    ShowMessageLine("cannot load " + name + ": " + *why);
    return;
  }
  CfgFileName = name;
  std::string note;
  const std::string why = ReadConfiguration(name, &note);
  if (!why.empty())
    ShowMessageLine(why);
  else if (!note.empty())
    ShowMessageLine(note);
}

}  // namespace velk
