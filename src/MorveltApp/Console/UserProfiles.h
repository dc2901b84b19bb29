#pragma once
// The user's own application profiles, as the probes that type or select in another
// application read them: an application the user switched off is never typed into.

#include <string>
#include <vector>

#include "KeyTapCore/ProfileTable.h"
#include "Platform/Base/Result.h"

namespace morvelt::console {

// Those of the rules database when it exists (opened with the keyring's key, never created
// here), else those of the legacy profiles file the database has not taken over yet, else
// none; why they cannot be read.
[[nodiscard]] Result<std::vector<keytap::AppProfile>, std::string> systemUserProfiles();

}  // namespace morvelt::console
