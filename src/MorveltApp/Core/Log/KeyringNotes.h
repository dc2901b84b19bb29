#pragma once
// Which troubles of the keyring a run of the application has logged. The rules and the clipboard
// history read the keyring apart, and each retry (the menu opened, an unlock heard) reads it
// again: the first to meet a trouble (none running, not answering, locked) logs it as an error,
// the others as information, so one keyring makes one error of what is wrong with it.

#include <mutex>
#include <set>

#include "MorveltApp/Core/Log/DiagnosticLog.h"
#include "Platform/Secrets/KeyStore.h"

namespace morvelt::app {

class KeyringNotes {
 public:
  // The level to log a failure of the keyring at: error the first time its trouble is met,
  // info after; a refusal (`answered`) is an error every time. Any thread.
  [[nodiscard]] DiagnosticLog::Level levelFor(keystatus::Keyring keyring);

 private:
  std::mutex mutex_;
  std::set<keystatus::Keyring> logged_;
};

}  // namespace morvelt::app
