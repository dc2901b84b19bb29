/*
 * Both forms of `ask` try the names first through `named` and differ only in where the role comes
 * from: one calls `focusedRole_`, the other takes what its caller already found out.
 */
#include "Platform/Accessibility/TerminalCheck.h"

#include <memory>
#include <utility>

#include "Platform/Accessibility/AccessibilityReader.h"
#include "Platform/Accessibility/FocusedRoles.h"
#include "Platform/Session/ProcessNames.h"
#include "Platform/Session/TerminalApplications.h"

namespace morvelt {

TerminalCheck::TerminalCheck(FocusedRole focusedRole, ProcessNamesOf processNames)
    : focusedRole_(std::move(focusedRole)), processNames_(std::move(processNames)) {}

TerminalCheck TerminalCheck::reading(AccessibilityReader& reader, float timeout) {
  // Shared by every copy of the check.
  auto roles = std::make_shared<FocusedRoles>(reader, timeout);
  // The lambda holds the roles by shared pointer because copying a std::function copies its
  // captures.
  return TerminalCheck([roles](std::int32_t pid) { return roles->of(pid); },
                       [](std::int32_t pid) { return ProcessNames::of(pid); });
}

std::vector<std::string> TerminalCheck::processNames(std::int32_t pid) const {
  // Calling an empty std::function throws, so it is tested before use.
  if (!processNames_ || pid <= 0) return {};
  return processNames_(pid);
}

bool TerminalCheck::named(const std::optional<std::string>& applicationID, std::int32_t pid) const {
  // A match on the application id spares the lookup of the process's names.
  if (applicationID && TerminalApplications::isTerminal(*applicationID)) return true;
  for (const auto& name : processNames(pid)) {
    if (TerminalApplications::isTerminal(name)) return true;
  }
  return false;
}

TerminalCheck::Answer TerminalCheck::ask(const std::optional<std::string>& applicationID, std::int32_t pid) const {
  if (named(applicationID, pid)) return Answer::named;
  if (!focusedRole_ || pid <= 0) return Answer::no;
  const auto role = focusedRole_(pid);
  // A role that could not be read counts as no terminal.
  return role && TerminalApplications::isTerminalRole(*role) ? Answer::focusedRole : Answer::no;
}

TerminalCheck::Answer TerminalCheck::ask(const std::optional<std::string>& applicationID, std::int32_t pid,
                                         bool focusedIsTerminal) const {
  // A name wins even when `focusedIsTerminal` is true, since that answer covers the whole
  // application.
  if (named(applicationID, pid)) return Answer::named;
  return focusedIsTerminal ? Answer::focusedRole : Answer::no;
}

}  // namespace morvelt
