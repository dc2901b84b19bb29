/*
 * Gives a save outcome its test-printer text and its hash. Both read `kind` first and then the
 * optional `limit`, the same fields that equality compares, so equal outcomes print and hash
 * alike.
 */
#include "MorveltApp/Core/Libraries/LibrarySaveOutcome.h"

#include <ostream>

namespace morvelt::app {

void PrintTo(const LibrarySaveOutcome& outcome, std::ostream* out) {
  switch (outcome.kind) {
    case LibrarySaveOutcome::Kind::accepted: *out << "accepted"; return;
    case LibrarySaveOutcome::Kind::notLoadedYet: *out << "notLoadedYet"; return;
    case LibrarySaveOutcome::Kind::unavailable: *out << "unavailable"; return;
    case LibrarySaveOutcome::Kind::overLimit:
      *out << "overLimit(";
      if (outcome.limit) PrintTo(*outcome.limit, out);
      *out << ")";
      return;
  }
}

}  // namespace morvelt::app

std::size_t std::hash<morvelt::app::LibrarySaveOutcome>::operator()(
    const morvelt::app::LibrarySaveOutcome& outcome) const noexcept {
  std::size_t h = static_cast<std::size_t>(outcome.kind);
  if (outcome.limit) {
    // With `overLimit` at 3, a `tooMany` limit (1) gives 3 * 31 + 1 + 1 = 95.
    h = h * 31 + static_cast<std::size_t>(outcome.limit->kind) + 1;
    if (outcome.limit->id) h = h * 31 + std::hash<morvelt::Uuid>{}(*outcome.limit->id);
  }
  return h;
}
