/*
 * Turns one look at the clipboard into a decision to capture it or leave it, and maps a throttle
 * tier to its polling times. decide keeps no state: the caller passes in the last change count
 * seen and the write it expects of its own, and CaptureGate supplies the privacy rules.
 */
#include "ClipCore/CaptureTick.h"

namespace morvelt::clip {

// A veto nests the gate's own text, as in "vetoed(abortDeniedApp(com.bitwarden.desktop))".
std::string describe(const CaptureDecision& decision) {
  switch (decision.kind) {
    case CaptureDecision::Case::ownWrite: return "ownWrite(" + decision.itemID.value_or("nil") + ")";
    case CaptureDecision::Case::vetoed:
      return "vetoed(" + (decision.verdict ? describe(*decision.verdict) : std::string("nil")) + ")";
    case CaptureDecision::Case::idle: return "idle";
    case CaptureDecision::Case::paused: return "paused";
    case CaptureDecision::Case::capture: return "capture";
  }
  return "idle";
}

std::ostream& operator<<(std::ostream& os, const CaptureDecision& decision) { return os << describe(decision); }

CaptureDecision CaptureTick::decide(const Input& input, const CaptureGate& gate) {
  if (input.changeCount == input.lastSeen) return CaptureDecision::idle();
  // Comes before the pause check, so the program's own write is recognised even while capture is
  // paused.
  if (input.expected && input.expected->changeCount == input.changeCount) {
    return CaptureDecision::ownWrite(input.expected->itemID);
  }
  if (input.paused) return CaptureDecision::paused();

  const std::optional<std::string> expectedID = input.expected ? std::optional<std::string>(input.expected->itemID)
                                                               : std::nullopt;
  GateVerdict verdict = gate.evaluate(input.access, input.boardTypes, input.itemTypes, input.frontmostBundleID,
                                      input.declaredSourceBundleID, expectedID, input.userInitiated);
  // The other candidates are checked only after the gate agrees, so a refusal by the gate keeps
  // its own reason.
  if (verdict.kind == GateVerdict::Case::proceed) {
    for (const auto& other : input.otherCandidateBundleIDs) {
      if (gate.policy.denies(other)) {
        verdict = GateVerdict::abortDeniedApp(other);
        break;
      }
    }
  }
  switch (verdict.kind) {
    case GateVerdict::Case::proceed: return CaptureDecision::capture();
    // The gate can also recognise an own write when the counts differ; the item identifier may
    // then be absent.
    case GateVerdict::Case::abortSelfWrite: return CaptureDecision::ownWrite(verdict.payload);
    default: return CaptureDecision::vetoed(std::move(verdict));
  }
}

std::string_view name(ThrottleTier tier) noexcept {
  switch (tier) {
    case ThrottleTier::normal: return "normal";
    case ThrottleTier::lowPower: return "lowPower";
    case ThrottleTier::thermal: return "thermal";
  }
  return "normal";
}

PollSchedule PollSchedule::of(ThrottleTier tier) {
  using std::chrono::milliseconds;
  switch (tier) {
    case ThrottleTier::normal: return {milliseconds(300), milliseconds(150)};
    case ThrottleTier::lowPower: return {milliseconds(1000), milliseconds(500)};
    case ThrottleTier::thermal: return {milliseconds(2000), milliseconds(1000)};
  }
  return {milliseconds(300), milliseconds(150)};
}

}  // namespace morvelt::clip
