#include "MorveltApp/Core/Log/KeyringNotes.h"

namespace morvelt::app {

DiagnosticLog::Level KeyringNotes::levelFor(keystatus::Keyring keyring) {
  if (keyring == keystatus::Keyring::answered) return DiagnosticLog::Level::error;
  std::lock_guard lock(mutex_);
  return logged_.insert(keyring).second ? DiagnosticLog::Level::error : DiagnosticLog::Level::info;
}

}  // namespace morvelt::app
