#pragma once
// The session's accessibility switch in memory, for tests and console modes: a settable state,
// a count of the switches, and the applications off the bus that switching on leaves there
// (those that register at once are taken off the list).

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "Platform/Session/AccessibilityStatus.h"

namespace morvelt {

class InMemoryAccessibilityStatus final : public AccessibilityStatus {
 public:
  State current = State::on;
  int switches = 0;
  // Switching on fails (the launcher refuses): the state stays.
  bool refuse = false;
  // Running applications not on the bus; nothing: the bus does not answer.
  std::optional<std::vector<RunningApplication>> offTheBus = std::vector<RunningApplication>{};
  // Of those, the processes that join the bus as soon as the switch is on (toolkits that follow it).
  std::vector<std::int32_t> joinWhenOn;

  [[nodiscard]] State state() const override { return current; }
  bool switchOn() override {
    ++switches;
    if (refuse) return current == State::on;
    current = State::on;
    if (offTheBus) {
      std::erase_if(*offTheBus, [this](const RunningApplication& app) {
        return std::find(joinWhenOn.begin(), joinWhenOn.end(), app.pid) != joinWhenOn.end();
      });
    }
    return true;
  }
  [[nodiscard]] std::optional<std::vector<RunningApplication>> applicationsOffTheBus() const override {
    return offTheBus;
  }
};

}  // namespace morvelt
