#pragma once
// Which applications live correction skipped because they do not report where the cursor is,
// and which of them the user was told about already: the notice is shown once per application
// and run, the status line says it every time. The status text is here too.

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

  // Notes a skipped correction in the application; whether the user is told for the first
  // time (never for the empty identifier, which changes nothing).
  bool refused(std::string_view bundleID);
  // A live correction landed in the application.
  void succeeded(std::string_view bundleID) {
    if (const auto it = silent.find(bundleID); it != silent.end()) silent.erase(it);
  }

  // "not correcting in “Text Editor” while you type: it does not report where the cursor is".
  [[nodiscard]] static std::string caretStatus(std::string_view app);
};

}  // namespace morvelt::app
