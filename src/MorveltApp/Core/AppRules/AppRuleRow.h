#pragma once
// One row of the App Rules window: an application with its correction rule and its clipboard
// rule, and what the shipped tables say about it.

#include <iosfwd>
#include <string>

#include "KeyTapCore/AppRules.h"

namespace morvelt::app {

struct AppRuleRow {
  std::string bundleID;
  // The display name; the identifier when no name is known.
  std::string name;
  keytap::AppRuleState state = keytap::AppRuleState::followGlobal;
  // The shipped table makes it hint-only or excludes it, and the user has not overridden it.
  bool shippedOpinion = false;
  // The shipped entry is hint-only: its rule can only be hints or off.
  bool lockedToHints = false;
  // Copies made in it go into the clipboard history ("Keep copied text").
  bool captures = true;
  // It is on the built-in clipboard deny list: its clipboard rule cannot change.
  bool captureLocked = false;
  // The shipped entry replaces words through a checked selection.
  bool verifiedSelection = false;

  friend bool operator==(const AppRuleRow&, const AppRuleRow&) = default;
};

void PrintTo(const AppRuleRow& row, std::ostream* out);

}  // namespace morvelt::app
