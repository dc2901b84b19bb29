#pragma once
// The correction actions' words in the diagnostic log: every record goes to the correction
// channel at the info level, and the failures and verdicts of the services they call are
// written by their case names, never by their descriptions.

#include <optional>
#include <string_view>

#include "KeyTapCore/CaretProbe.h"
#include "KeyTapCore/SelectionReader.h"
#include "KeyTapCore/TextApplier.h"
#include "LayoutCore/GuardList.h"
#include "LayoutCore/LineToCaret.h"
#include "MorveltApp/Core/Log/LogLine.h"

namespace morvelt::app {

// A case name the program itself spells (from a service's own name table).
struct CaseWord {
  std::string_view name;
  friend std::string_view logCaseName(const CaseWord& word) noexcept { return word.name; }
  friend bool operator==(const CaseWord&, const CaseWord&) = default;
};

class CorrectionLog final {
 public:
  CorrectionLog() = delete;

  // Writes the record to the correction channel at the info level.
  static void write(const LogLine& line);

  [[nodiscard]] static CaseWord word(const keytap::RefusalReason& reason) noexcept;
  [[nodiscard]] static CaseWord word(keytap::SelectionReadFailure failure) noexcept;
  [[nodiscard]] static CaseWord word(keytap::CaretReadFailure failure) noexcept;
  [[nodiscard]] static CaseWord word(keytap::InjectionConfidence confidence) noexcept;
  [[nodiscard]] static CaseWord word(const keytap::InjectionConfidence::Caret& caret) noexcept;
  [[nodiscard]] static CaseWord word(layout::GuardReason reason) noexcept;
  [[nodiscard]] static CaseWord word(layout::LineToCaret::Refusal refusal) noexcept;
  // The text applier's last wait for a selection to read back; nothing when none ran.
  [[nodiscard]] static std::optional<CaseWord> word(const std::optional<keytap::SelectionWait::Outcome>& wait) noexcept;
};

}  // namespace morvelt::app
