#pragma once
// The keyboard tap's health: what is wrong with it, the rule that decides it, how often the
// system switched it off, and how often the watchdog may switch it back on.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "KeyTapCore/Classify.h"

namespace morvelt::keytap {

struct TapDiagnosis {
  enum class Kind : std::uint8_t { maskStripped, healthy, notEnabled, createFailed, probeUnanswered };
  Kind kind = Kind::healthy;
  std::uint64_t requested = 0;  // maskStripped
  std::uint64_t actual = 0;     // maskStripped

  static constexpr TapDiagnosis maskStripped(std::uint64_t requested, std::uint64_t actual) noexcept {
    return {Kind::maskStripped, requested, actual};
  }
  static constexpr TapDiagnosis of(Kind kind) noexcept { return {kind, 0, 0}; }
  static constexpr TapDiagnosis healthy() noexcept { return of(Kind::healthy); }

  [[nodiscard]] constexpr bool isHealthy() const noexcept { return kind == Kind::healthy; }
  // The case name ("healthy", "maskStripped").
  [[nodiscard]] std::string_view name() const noexcept;
  // The case name with its masks ("maskStripped(requested: 0x2001c0a, actual: 0x1c00)").
  [[nodiscard]] std::string describe() const;

  friend constexpr bool operator==(const TapDiagnosis& a, const TapDiagnosis& b) noexcept {
    return a.kind == b.kind && (a.kind != Kind::maskStripped || (a.requested == b.requested && a.actual == b.actual));
  }
};

namespace TapDiagnostics {
inline constexpr std::uint64_t keyboardMask = 0x1C00;  // key down, key up, modifier change
inline constexpr std::uint64_t mouseMask = 0x200000A;  // left, right and other mouse down
inline constexpr std::uint64_t eventMask = 0x2001C0A;
constexpr TapDiagnosis diagnose(bool created, bool enabled, std::uint64_t actualMask) noexcept {
  if (!created) return TapDiagnosis::of(TapDiagnosis::Kind::createFailed);
  if (actualMask == eventMask)
    return enabled ? TapDiagnosis::healthy() : TapDiagnosis::of(TapDiagnosis::Kind::notEnabled);
  return TapDiagnosis::maskStripped(eventMask, actualMask);
}
}  // namespace TapDiagnostics

struct TapDisableCounts {
  std::int64_t timeout = 0;
  std::int64_t userInput = 0;
  void record(TapDisable kind) noexcept { ++(kind == TapDisable::timeout ? timeout : userInput); }
  friend constexpr bool operator==(const TapDisableCounts&, const TapDisableCounts&) = default;
};

// At most 3 re-enables by the watchdog within any 60 seconds.
struct RebuildBudget {
  static constexpr std::size_t maxRebuilds = 3;
  static constexpr std::uint64_t windowNS = 60'000'000'000ULL;

  std::vector<std::uint64_t> timestamps;

  RebuildBudget() { timestamps.reserve(maxRebuilds + 1); }
  // Whether a re-enable at `now` (uptime nanoseconds) may go ahead; records it when it may.
  bool recordRebuild(std::uint64_t now);
  [[nodiscard]] bool isExhausted() const noexcept { return timestamps.size() >= maxRebuilds; }
};

}  // namespace morvelt::keytap
