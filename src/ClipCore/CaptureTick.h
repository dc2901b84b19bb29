#pragma once
// What one poll tick of the clipboard monitor decides, and the poll schedule per load tier.

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ClipCore/CaptureGate.h"

namespace morvelt::clip {

// The program's own pending write: the change count its write produced and the item written.
struct ExpectedWrite {
  std::int64_t changeCount = 0;
  std::string itemID;
  friend bool operator==(const ExpectedWrite&, const ExpectedWrite&) = default;
};

struct CaptureDecision {
  enum class Case : std::uint8_t { ownWrite, vetoed, idle, paused, capture };
  Case kind = Case::idle;
  std::optional<std::string> itemID;   // ownWrite
  std::optional<GateVerdict> verdict;  // vetoed

  static CaptureDecision ownWrite(std::optional<std::string> id) { return {Case::ownWrite, std::move(id), {}}; }
  static CaptureDecision vetoed(GateVerdict v) { return {Case::vetoed, {}, std::move(v)}; }
  static CaptureDecision idle() { return {Case::idle, {}, {}}; }
  static CaptureDecision paused() { return {Case::paused, {}, {}}; }
  static CaptureDecision capture() { return {Case::capture, {}, {}}; }

  friend bool operator==(const CaptureDecision&, const CaptureDecision&) = default;
};
std::string describe(const CaptureDecision& decision);
std::ostream& operator<<(std::ostream& os, const CaptureDecision& decision);

namespace CaptureTick {

struct Input {
  std::int64_t changeCount = 0;
  std::int64_t lastSeen = 0;
  std::optional<ExpectedWrite> expected;
  PasteboardAccess access = PasteboardAccess::default_;
  std::set<std::string> boardTypes;
  std::vector<std::vector<std::string>> itemTypes;
  // The attribution's primary application.
  std::optional<std::string> frontmostBundleID;
  // The application that owns the contents, where the pasteboard tells it: refused when
  // denied, as the one in front is.
  std::optional<std::string> declaredSourceBundleID;
  bool userInitiated = false;
  bool paused = false;
  // The attribution's other candidates (the application that came to the front inside the
  // capture window): a copy attributed to a denied application is refused whichever
  // candidate it is.
  std::vector<std::string> otherCandidateBundleIDs;
};

// First match wins: idle, the expected own write, paused, the access rule, the own marker,
// the marker veto, remote content, a denied application, else capture.
CaptureDecision decide(const Input& input, const CaptureGate& gate);

}  // namespace CaptureTick

enum class ThrottleTier : std::uint8_t { normal, lowPower, thermal };
inline constexpr ThrottleTier allThrottleTiers[] = {ThrottleTier::normal, ThrottleTier::lowPower,
                                                    ThrottleTier::thermal};
std::string_view name(ThrottleTier tier) noexcept;

struct PollSchedule {
  std::chrono::nanoseconds interval{0};
  std::chrono::nanoseconds leeway{0};

  PollSchedule() = default;
  PollSchedule(std::chrono::nanoseconds interval_, std::chrono::nanoseconds leeway_)
      : interval(interval_), leeway(leeway_) {}

  // normal 0.3 s (leeway 0.15 s), lowPower 1 s (0.5 s), thermal 2 s (1 s).
  static PollSchedule of(ThrottleTier tier);
  friend bool operator==(const PollSchedule&, const PollSchedule&) = default;
};

}  // namespace morvelt::clip
