#pragma once
// Switches the message catalogs to Ukrainian for one scope and back to what they were before.

#include "Platform/Base/Localization.h"

namespace morvelt::test {

class UkrainianMessages {
 public:
  [[nodiscard]] bool ok() const noexcept { return scope_.ok(); }

 private:
  l10n::LanguageScope scope_{"uk"};
};

}  // namespace morvelt::test
