/*
 * Writes a row as one line in which a flag appears only when set; GoogleTest finds PrintTo through
 * the row's namespace when it prints values.
 */
#include "MorveltApp/Core/AppRules/AppRuleRow.h"

#include <ostream>

namespace morvelt::app {

void PrintTo(const AppRuleRow& row, std::ostream* out) {
  *out << "AppRuleRow(" << row.bundleID << ", \"" << row.name << "\", " << keytap::name(row.state)
       << (row.shippedOpinion ? ", shippedOpinion" : "") << (row.lockedToHints ? ", lockedToHints" : "")
       << (row.captures ? ", captures" : "") << (row.captureLocked ? ", captureLocked" : "")
       << (row.verifiedSelection ? ", verifiedSelection" : "") << ")";
}

}  // namespace morvelt::app
