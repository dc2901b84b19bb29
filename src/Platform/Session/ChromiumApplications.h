#pragma once
// Chromium and the applications built on it (Chrome, Edge, Brave, Vivaldi, and Electron's:
// VS Code, Slack, Discord...), by their macOS bundle identifiers and their Linux desktop ids and
// window classes. The one list the program keeps. They show a page's text over the accessibility
// bus only when started with a switch of their own (on Linux --force-renderer-accessibility,
// whatever the session's switch says), which the caret locator never turns on; and they take the
// keys an input method answers late in the order they were typed, so an input method in their key
// path changes nothing for the program's typing (`LinuxInputMethods`).

#include <string_view>

namespace morvelt {

class ChromiumApplications {
 public:
  [[nodiscard]] static bool contains(std::string_view id) noexcept;
};

}  // namespace morvelt
