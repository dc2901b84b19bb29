/*
 * Translates the verdicts and failures of the correction services into fixed case names for log
 * records, and sends those records to the correction channel. Some names are spelled here, others
 * come from the services' own name functions. A CaseWord holds a view and copies nothing, so the
 * text behind it has to outlive the record that uses it.
 */
#include "MorveltApp/Core/Corrections/CorrectionLog.h"

#include "MorveltApp/Core/Log/DiagnosticLog.h"

namespace morvelt::app {

using keytap::RefusalReason;

void CorrectionLog::write(const LogLine& line) { DiagnosticLog::write(line, DiagnosticLog::Channel::correction); }

// The literals live as long as the program, so the returned views stay valid. The switch has no
// default label, which lets compilers that check enum switches report a case left out; "?" answers
// a value outside the list.
CaseWord CorrectionLog::word(const RefusalReason& reason) noexcept {
  switch (reason.kind) {
    case RefusalReason::Kind::planFailed: return {"planFailed"};
    // The abort inside a posted refusal is not part of the word, so an interruption and a password
    // entry both read "posted" here.
    case RefusalReason::Kind::posted: return {"posted"};
    case RefusalReason::Kind::secureInput: return {"secureInput"};
    case RefusalReason::Kind::noPostEventPermission: return {"noPostEventPermission"};
    case RefusalReason::Kind::modifiersHeld: return {"modifiersHeld"};
    case RefusalReason::Kind::targetChanged: return {"targetChanged"};
    case RefusalReason::Kind::posterUnavailable: return {"posterUnavailable"};
    case RefusalReason::Kind::selectionUnverified: return {"selectionUnverified"};
    case RefusalReason::Kind::selectionInterrupted: return {"selectionInterrupted"};
    case RefusalReason::Kind::frontUnconfirmed: return {"frontUnconfirmed"};
    case RefusalReason::Kind::typingUnconfirmed: return {"typingUnconfirmed"};
    case RefusalReason::Kind::typingUndone: return {"typingUndone"};
    case RefusalReason::Kind::slowField: return {"slowField"};
  }
  return {"?"};
}

CaseWord CorrectionLog::word(keytap::SelectionReadFailure failure) noexcept { return {keytap::name(failure)}; }

CaseWord CorrectionLog::word(keytap::CaretReadFailure failure) noexcept { return {keytap::name(failure)}; }

// The parameter is a copy that ends with this call, so name() must give text that does not live
// inside it.
CaseWord CorrectionLog::word(keytap::InjectionConfidence confidence) noexcept { return {confidence.name()}; }

CaseWord CorrectionLog::word(const keytap::InjectionConfidence::Caret& caret) noexcept {
  using Kind = keytap::InjectionConfidence::Caret::Kind;
  switch (caret.kind) {
    case Kind::caret: return {"caret"};
    case Kind::selection: return {"selection"};
    case Kind::unavailable: return {"unavailable"};
    case Kind::zeroZero: return {"zeroZero"};
  }
  return {"?"};
}

CaseWord CorrectionLog::word(layout::GuardReason reason) noexcept { return {layout::name(reason)}; }

CaseWord CorrectionLog::word(layout::LineToCaret::Refusal refusal) noexcept {
  return {layout::LineToCaret::name(refusal)};
}

// No wait gives no word, so a caller can tell a wait that never ran from one that timed out. An
// unlisted kind also gives nothing here, not "?".
std::optional<CaseWord> CorrectionLog::word(const std::optional<keytap::SelectionWait::Outcome>& wait) noexcept {
  if (!wait) return std::nullopt;
  using Kind = keytap::SelectionWait::Outcome::Kind;
  switch (wait->kind) {
    case Kind::matched: return CaseWord{"matched"};
    case Kind::mismatched: return CaseWord{"mismatched"};
    case Kind::timedOut: return CaseWord{"timedOut"};
  }
  return std::nullopt;
}

}  // namespace morvelt::app
