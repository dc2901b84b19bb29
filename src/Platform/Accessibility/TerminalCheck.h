#pragma once
// Whether the user types into a terminal: one answer for every part that asks (the paste key,
// the caret locator, live correction). A terminal by any name its application goes by (its
// application id, the names its process goes by: `TerminalApplications`), or, whatever the
// application is called, by the accessible role of the element that has the keyboard's focus in
// it (AT-SPI's "terminal": a copy of a terminal under a name no list knows, a terminal's pane
// inside an editor). An answer by the role holds for that element alone, not for the application.
//
//   const TerminalCheck terminals = TerminalCheck::reading(reader, 0.25f);
//   if (terminals.isTerminal(app.bundleID, app.pid)) ...  // Ctrl+Shift+V pastes there

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace morvelt {

class AccessibilityReader;

class TerminalCheck {
 public:
  // The role, as the desktop names it, of the element with the keyboard's focus in a process;
  // nothing when it cannot be read.
  using FocusedRole = std::function<std::optional<std::string>(std::int32_t pid)>;
  // The names a process goes by.
  using ProcessNamesOf = std::function<std::vector<std::string>(std::int32_t pid)>;

  enum class Answer : std::uint8_t {
    no,
    named,        // by a name of the application's: holds for the whole application
    focusedRole,  // by the role of the element in focus: holds for that element alone
  };

  // Without `focusedRole` no role is asked for; without `processNames` processes go unnamed.
  explicit TerminalCheck(FocusedRole focusedRole = {}, ProcessNamesOf processNames = {});
  // The desktop's: roles read through `reader` (each request at most `timeout` seconds; the
  // reader must outlive the check), an element's role once while it keeps the focus
  // (`FocusedRoles`, shared by the check's copies), processes named from /proc.
  [[nodiscard]] static TerminalCheck reading(AccessibilityReader& reader, float timeout);

  // The application's id (when known) and process (0 for none); the focused element's role is
  // asked only when no name answers.
  [[nodiscard]] Answer ask(const std::optional<std::string>& applicationID, std::int32_t pid) const;
  // The same for a caller that read the focused element already: its role told whether it is a
  // terminal's screen, and nothing is asked again.
  [[nodiscard]] Answer ask(const std::optional<std::string>& applicationID, std::int32_t pid,
                           bool focusedIsTerminal) const;
  [[nodiscard]] bool isTerminal(const std::optional<std::string>& applicationID, std::int32_t pid) const {
    return ask(applicationID, pid) != Answer::no;
  }
  // Whether it asks the focused element's role.
  [[nodiscard]] bool asksFocus() const noexcept { return static_cast<bool>(focusedRole_); }
  // The names a process goes by; none without `processNames` or for no process.
  [[nodiscard]] std::vector<std::string> processNames(std::int32_t pid) const;

 private:
  [[nodiscard]] bool named(const std::optional<std::string>& applicationID, std::int32_t pid) const;

  FocusedRole focusedRole_;
  ProcessNamesOf processNames_;
};

}  // namespace morvelt
