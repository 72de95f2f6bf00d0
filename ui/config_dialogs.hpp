// Saving and loading the set-up through the configuration-file dialogue.
#pragma once

#include <string>

#include "config/config_file.hpp"

namespace velk {

// Asks for a file name (a mask lists the matching files); true when one was
// obtained, with is-new set for a name that names no existing file. Names
// are held in CP437, as every text; a file's path on disk is the name's UTF-8.
bool AskCfgFileName(int row, const std::string& defaultName, std::string& name, bool& isNew);
void SaveConfiguration();
void LoadConfiguration();

// Loads the configuration file of that (CP437) name into the set-up:
// nothing happens for a file without the signature; a damaged image, or one
// whose texts hold control characters, is refused and nothing of it is
// taken. Empty on success or when nothing was loaded, else why not. What the
// set-up then gives a run is checked when it is executed (CheckSetup): a
// set-up saved half edited, with a row counted but not yet filled in, still
// loads. note, when given, gets what the user is told though nothing was
// refused: that a file without the signature is no configuration file, or
// that a file cut short filled only part of the set-up. Reading the run's own
// report or data file leaves their locks held.
std::string ReadConfiguration(const std::string& name, std::string* note = nullptr);

}  // namespace velk
