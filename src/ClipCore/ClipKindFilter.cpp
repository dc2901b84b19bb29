/*
 * Turns a kind filter into SQL with unnumbered placeholders, so `params` must already hold the
 * values for every placeholder that comes earlier in the statement.
 */
#include "ClipCore/ClipKindFilter.h"

namespace morvelt::clip {

std::string ClipKindFilter::sql(std::string_view column, std::vector<SQLValue>& params) const {
  if (kinds.empty()) return {};
  std::string out = " AND ";
  out += column;
  out += kinds.size() == 1 ? " = ?" : " IN (";
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (kinds.size() > 1) out += i == 0 ? "?" : ", ?";
    params.emplace_back(std::string(rawValue(kinds[i])));
  }
  if (kinds.size() > 1) out += ")";
  return out;
}

}  // namespace morvelt::clip
