// The legacy profiles file ("profiles.json"): loading any text, and the profile table made of
// what loads.

#include "FuzzInput.h"
#include "KeyTapCore/ProfileTable.h"

using namespace morvelt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::MemoryFile file(fuzz::text(data, size));
  keytap::FileProfileStore store(file.path());
  auto profiles = store.load();
  if (!profiles) {
    (void)profiles.error().describe();
    return 0;
  }
  keytap::ProfileTable table(keytap::ProfileTable::shippedDefaults(), *profiles);
  for (const auto& profile : *profiles) {
    (void)table.policy(profile.bundleID);
    (void)table.isLockedToHints(profile.bundleID);
    table.clearOverride(profile.bundleID);
  }
  (void)table.overrides();
  return 0;
}
