// Saving and loading the set-up through the configuration-file dialogue.
#pragma once

namespace velk {

void SaveConfiguration();
void LoadConfiguration();

}  // namespace velk
