#pragma once
// The first-run window's model: its four steps, whether it is shown at all, and the word it
// lets the user correct.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace morvelt::app {

struct Onboarding {
  Onboarding() = delete;

  // The demonstration word as the English layout leaves it when a Ukrainian word was meant,
  // and what it becomes.
  static constexpr std::string_view demoTyped = "ghbdsn";
  static constexpr std::string_view demoExpected = "привіт";

  enum class Step : std::uint8_t {
    welcomeAndModules = 0,  // welcome and the module choice
    liveDemo = 1,           // the correction tried in a text field of the window
    hotkeys = 2,            // the shortcuts of the chosen modules
    done = 3,               // closing notes
  };
  static constexpr std::array<Step, 4> allSteps{Step::welcomeAndModules, Step::liveDemo, Step::hotkeys, Step::done};

  // The step with a raw value 0 to 3, or nothing.
  [[nodiscard]] static constexpr std::optional<Step> step(std::int64_t rawValue) noexcept {
    if (rawValue < 0 || rawValue > 3) return std::nullopt;
    return static_cast<Step>(rawValue);
  }

  // Shown only to a user who never completed it and whose settings hold nothing from earlier use.
  [[nodiscard]] static constexpr bool shouldRun(bool completed, bool hasPriorState) noexcept {
    return !completed && !hasPriorState;
  }
  // The following step; nothing after `done` (moving on from there closes the window).
  [[nodiscard]] static constexpr std::optional<Step> next(Step after) noexcept {
    return step(static_cast<std::int64_t>(after) + 1);
  }
  // The step before; nothing before the first.
  [[nodiscard]] static constexpr std::optional<Step> previous(Step before) noexcept {
    return step(static_cast<std::int64_t>(before) - 1);
  }
};

// "welcomeAndModules", "liveDemo", "hotkeys", "done".
[[nodiscard]] std::string_view caseName(Onboarding::Step step) noexcept;

}  // namespace morvelt::app
