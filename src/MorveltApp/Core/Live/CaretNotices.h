#pragma once
// Which applications live correction skipped because they do not report where the cursor is,
// and which of them the user was told about already: the notice is shown once per application
// and run, the status line says it every time (ExclusionRow::caretStatus).

#include <set>
#include <string>
#include <string_view>

namespace morvelt::app {

struct CaretNotices {
  // Applications whose caret could not be verified at their last live correction; one leaves
  // when a live correction later lands there.
  std::set<std::string, std::less<>> silent;
  // Applications the user was told about; never emptied while the program runs.
  std::set<std::string, std::less<>> told;
  // Applications that show a page's text only with a switch of their own (Chromium and those
  // built on it) and showed no element at their last live correction: the menu says how to start
  // them. One leaves when a live correction there finds its element.
  std::set<std::string, std::less<>> switchedOff;

  // Notes a skipped correction in the application; whether the user is told for the first
  // time (never for the empty identifier, which changes nothing).
  bool refused(std::string_view bundleID);
  // A live correction landed in the application.
  void succeeded(std::string_view bundleID) {
    if (const auto it = silent.find(bundleID); it != silent.end()) silent.erase(it);
  }

  // What the last live correction in such an application found.
  void elementSeen(std::string_view bundleID, bool found) {
    if (bundleID.empty()) return;
    if (found) {
      if (const auto it = switchedOff.find(bundleID); it != switchedOff.end()) switchedOff.erase(it);
    } else {
      switchedOff.emplace(bundleID);
    }
  }
};

}  // namespace morvelt::app
