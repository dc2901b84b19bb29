#pragma once
// "--caret-check [--after s] [--bundle id] [--enable-ax] [--out file]": what the accessibility
// bus tells about the caret and the focused element of one application, rung by rung as the
// caret locator and the caret probe use them, and whether an unrequested live correction can
// ever be applied there. It only reads: it posts no key, and a password field tells nothing
// (its text reads fail). Everything printed is also kept as a transcript for "--out".

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "KeyTapCore/AppPolicyBits.h"
#include "MorveltApp/Console/Console.h"
#include "Platform/Accessibility/AccessibilityReader.h"
#include "Platform/Accessibility/CaretReading.h"
#include "Platform/Session/FrontApplication.h"

namespace morvelt::console {

struct CaretCheckEnvironment {
  std::shared_ptr<AccessibilityReader> accessibility;  // trust, focused elements, role, value
  std::shared_ptr<CaretReading> caret;
  std::shared_ptr<FrontApplication> front;
  // The running applications, in the desktop's order.
  std::function<std::vector<RunningApplication>()> running;
  // Sleeps the thread ("--after", the pause between the two focus reads).
  std::function<void(std::chrono::milliseconds)> sleep;

  // The desktop: the X server's windows, the accessibility bus.
  static CaretCheckEnvironment system();
};

// "--caret-check" with the arguments after the option; gives the exit status: 0 after the
// conclusion, 1 without the accessibility bus or without a target.
int runCaretCheck(std::span<const std::string> arguments, ConsoleOutput& out, const CaretCheckEnvironment& environment);

namespace CaretCheck {

// The policy bits that matter for a correction, as a text.
[[nodiscard]] std::string describe(keytap::AppPolicyBits policy);
// An accessibility error as the bus gives it: "NoReply — не відповіло".
[[nodiscard]] std::string name(AXError error);
// One rung: the label (18 characters) and the rectangle read, or why none.
[[nodiscard]] std::string report(std::string_view label, const CaretRead<AXRect>& read);
// "3.0", "2.5": the shortest form that reads back as the same number, with a digit after the point.
[[nodiscard]] std::string seconds(double value);

}  // namespace CaretCheck

}  // namespace morvelt::console
