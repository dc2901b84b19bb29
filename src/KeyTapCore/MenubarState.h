#pragma once
// What the menu-bar icon shows (and in what priority), the short lit period after a
// correction, and the user's pause of live correction.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "KeyTapCore/AppPolicyBits.h"

namespace morvelt::keytap {

class MenubarState {
 public:
  enum class Kind : std::uint8_t { pausedBySystem, active, pausedByUser, notReady };

  static MenubarState pausedBySystem(std::optional<std::string> holder) {
    return MenubarState(Kind::pausedBySystem, std::move(holder));
  }
  static MenubarState active() { return MenubarState(Kind::active, std::nullopt); }
  static MenubarState pausedByUser() { return MenubarState(Kind::pausedByUser, std::nullopt); }
  static MenubarState notReady() { return MenubarState(Kind::notReady, std::nullopt); }

  // First match: a secure-input holder (named when its name is not empty), the engine not
  // ready, the user's pause or an excluded front application, else active.
  static MenubarState resolve(bool engineReady, const std::optional<std::string>& secureHolder, bool userPaused,
                              AppPolicyBits policy);

  [[nodiscard]] Kind kind() const noexcept { return kind_; }
  [[nodiscard]] const std::optional<std::string>& holder() const noexcept { return holder_; }
  [[nodiscard]] std::string_view symbolName() const noexcept;
  [[nodiscard]] bool usesBundledArtwork() const noexcept { return kind_ == Kind::active; }

  friend bool operator==(const MenubarState&, const MenubarState&) = default;

 private:
  MenubarState(Kind kind, std::optional<std::string> holder) : kind_(kind), holder_(std::move(holder)) {}
  Kind kind_;
  std::optional<std::string> holder_;
};

// The icon's lit period after an applied correction. Instants are uptime nanoseconds.
struct CorrectionFlash {
  static constexpr std::uint64_t durationNS = 700'000'000;
  static constexpr std::string_view symbolName = "checkmark";

  std::optional<std::uint64_t> until;

  void fired(std::uint64_t at) noexcept { until = at + durationNS; }
  [[nodiscard]] bool isLit(std::uint64_t at) const noexcept { return until && at < *until; }
  // Nanoseconds until the flash ends, when lit.
  [[nodiscard]] std::optional<std::uint64_t> expiry(std::uint64_t at) const noexcept {
    if (!isLit(at)) return std::nullopt;
    return *until - at;
  }
  void clear() noexcept { until.reset(); }

  static std::string_view symbol(const MenubarState& over, bool lit) noexcept;
  static bool usesBundledArtwork(const MenubarState& over, bool lit) noexcept;

  friend bool operator==(const CorrectionFlash&, const CorrectionFlash&) = default;
};

// The user's pause of live correction. Times are milliseconds since 1970.
class PauseState {
 public:
  enum class Kind : std::uint8_t { until, off, indefinite };
  static constexpr std::int64_t defaultDurationMS = 900'000;

  static constexpr PauseState untilTime(std::int64_t endMS) noexcept { return PauseState(Kind::until, endMS); }
  static constexpr PauseState off() noexcept { return PauseState(Kind::off, 0); }
  static constexpr PauseState indefinite() noexcept { return PauseState(Kind::indefinite, 0); }
  static constexpr PauseState forDefaultDuration(std::int64_t nowMS) noexcept {
    return untilTime(nowMS + defaultDurationMS);
  }

  constexpr PauseState() noexcept : PauseState(Kind::off, 0) {}

  [[nodiscard]] constexpr Kind kind() const noexcept { return kind_; }
  // The end of a timed pause.
  [[nodiscard]] constexpr std::int64_t end() const noexcept { return end_; }
  [[nodiscard]] constexpr bool isPaused(std::int64_t nowMS) const noexcept {
    switch (kind_) {
      case Kind::off: return false;
      case Kind::indefinite: return true;
      case Kind::until: return nowMS < end_;
    }
    return false;
  }
  [[nodiscard]] constexpr std::optional<std::int64_t> remaining(std::int64_t nowMS) const noexcept {
    if (kind_ == Kind::until && nowMS < end_) return end_ - nowMS;
    return std::nullopt;
  }

  friend constexpr bool operator==(const PauseState&, const PauseState&) = default;

 private:
  constexpr PauseState(Kind kind, std::int64_t end) noexcept : kind_(kind), end_(end) {}
  Kind kind_;
  std::int64_t end_;
};

}  // namespace morvelt::keytap
