#include "setup/config_dialogs.hpp"

namespace velk {

// The dialogues come with the file picker.
void SaveConfiguration() {}
void LoadConfiguration() {}

}  // namespace velk
