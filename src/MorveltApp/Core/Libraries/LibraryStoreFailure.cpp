/*
 * Turns the cause held by a store failure into text: wording for the user in `describe`, and the
 * raw kind and message in `PrintTo`. Exceptions of other types are first wrapped as a database
 * failure, so both have just two causes to tell apart.
 */
#include "MorveltApp/Core/Libraries/LibraryStoreFailure.h"

#include <ostream>

#include "MorveltApp/Core/Failures/FailureText.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {

using clip::ClipDatabase;

LibraryStoreFailure LibraryStoreFailure::unexpected(const std::exception& e) {
  return ClipDatabase::Failure::sql(e.what(), "");
}

std::string LibraryStoreFailure::describe() const {
  if (const auto* limit = limits()) return limit->describe();
  // This `get` cannot pick the wrong alternative, because a snippet limit has already returned
  // above.
  const auto& failure = std::get<ClipDatabase::Failure>(cause_);
  if (failure.kind() == ClipDatabase::Failure::Kind::closed) {
    return l10n::localized(textDomain, "the rules database is closed");
  }
  // What kept the file, and what to do; the database engine's own words go to the log only.
  return FailureText::storage(failure.fault());
}

void PrintTo(const LibraryStoreFailure& failure, std::ostream* out) {
  if (const auto* limit = failure.limits()) PrintTo(*limit, out);
  if (const auto* database = failure.database()) {
    *out << "database(" << static_cast<int>(database->kind()) << ": " << database->message() << ")";
  }
}

}  // namespace morvelt::app
