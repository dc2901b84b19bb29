#pragma once
// "--clip-check [--watch]": reports on the user's encrypted clipboard history without the
// application: where the database is, its files' sizes, whether it is encrypted, whether the
// keyring holds the key (presence and length only), the cipher version, the schema version,
// the integrity verdict, the row counts, when items were deleted, the newest items by their
// shape only and the blob files. With "--watch" it then prints every new copy as the running
// application records it, until interrupted.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "ClipCore/ClipDatabase.h"
#include "ClipCore/ClipItem.h"
#include "ClipCore/ClipStore.h"
#include "ClipCore/Keychain.h"
#include "MorveltApp/Console/Console.h"

namespace morvelt::console {

// Where the check finds the history and how it waits while watching.
struct ClipCheckEnvironment {
  std::filesystem::path folder;  // the application's data folder: "clip.db", its companions, "Blobs"
  std::function<std::shared_ptr<clip::KeychainStore>()> keychain;
  std::function<std::int64_t()> now;  // milliseconds since 1970
  std::string deviceName;             // recorded in this device's row of the store
  // Waits between two looks at the newest item; false ends the watch (the program's never does).
  std::function<bool(std::chrono::milliseconds)> pause;

  // The user's data folder and keyring, the wall clock, the host's name.
  static ClipCheckEnvironment system();
};

// "--clip-check" with the arguments after the option; gives the exit status: 1 when the report
// found a fault (no key, a file that does not open or read, a broken or unencrypted file).
int runClipCheck(std::span<const std::string> arguments, ConsoleOutput& out, const ClipCheckEnvironment& environment);

namespace ClipCheck {
// The newest items' time column: "HH:mm:ss" in the local time zone.
[[nodiscard]] std::string time(std::int64_t milliseconds);
// The tombstones' times: "dd.MM HH:mm:ss" in the local time zone.
[[nodiscard]] std::string stamp(std::int64_t milliseconds);
// An item by its shape only: "[заблоковано: reason]" or "[текст ‹..›, N Б, представлень M]".
[[nodiscard]] std::string label(const clip::ClipItemRow& row);
}  // namespace ClipCheck

}  // namespace morvelt::console
