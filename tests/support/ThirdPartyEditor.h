#pragma once
// Another program's text field on a test desktop, for the desktop tests that watch live
// correction where people type: Firefox (a throw-away profile, one page with a text area that
// has the focus) or FeatherPad (a Qt 5 editor). Its text is read back over the accessibility
// bus, so the session's accessibility switch must be on when it starts (`switchOnAccessibility`,
// on the desktop's own private bus). The program ends with its desktop.
//
//   ASSERT_EQ(switchOnAccessibility(*desktop), std::nullopt);
//   auto firefox = ThirdPartyEditor::start(*desktop, ThirdPartyEditor::Kind::firefox);
//   ASSERT_TRUE(firefox) << firefox.error();
//   EXPECT_TRUE(firefox.value()->waitForText("привіт ", 10s));

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Base/Result.h"
#include "support/TestDesktop.h"

namespace morvelt::atspi {
class AtspiBus;
}

namespace morvelt::testing {

// Sets the session's "IsEnabled" (org.a11y.Status) of the desktop's bus; what failed, if anything.
std::optional<std::string> switchOnAccessibility(const TestDesktop& desktop);

class ThirdPartyEditor {
 public:
  enum class Kind { firefox, featherpad };

  // Starts the program and waits until its field has the focus and reads empty over the
  // accessibility bus (the test's process must have the desktop's variables).
  static Result<std::unique_ptr<ThirdPartyEditor>, std::string> start(
      TestDesktop& desktop, Kind kind, std::chrono::milliseconds timeout = std::chrono::seconds(60));
  ~ThirdPartyEditor();
  ThirdPartyEditor(const ThirdPartyEditor&) = delete;
  ThirdPartyEditor& operator=(const ThirdPartyEditor&) = delete;

  [[nodiscard]] pid_t pid() const noexcept { return record_.pid; }
  // The focused field's whole text; nothing when the program shows no focused field now.
  [[nodiscard]] std::optional<std::string> text() const;
  // Waits until the focused field holds exactly `expected`; false after `timeout`.
  bool waitForText(const std::string& expected, std::chrono::milliseconds timeout) const;

 private:
  ThirdPartyEditor() = default;

  ProcessRecord record_;
  std::shared_ptr<atspi::AtspiBus> bus_;
};

}  // namespace morvelt::testing
