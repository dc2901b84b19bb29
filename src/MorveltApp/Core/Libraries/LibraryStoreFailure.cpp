#include "MorveltApp/Core/Libraries/LibraryStoreFailure.h"

#include <ostream>

#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {

using clip::ClipDatabase;

LibraryStoreFailure LibraryStoreFailure::unexpected(const std::exception& e) {
  return ClipDatabase::Failure::sql(e.what(), "");
}

std::string LibraryStoreFailure::describe() const {
  if (const auto* limit = limits()) return limit->describe();
  const auto& failure = std::get<ClipDatabase::Failure>(cause_);
  switch (failure.kind()) {
    case ClipDatabase::Failure::Kind::cannotOpen:
      return l10n::localized(textDomain, "the rules database could not be opened");
    case ClipDatabase::Failure::Kind::sql:
      // The database engine's own words name the cause (a full disk, a locked or damaged file).
      return l10n::localizedFormat(textDomain, "the rules database could not be read or written (%@)",
                                   {failure.message()});
    case ClipDatabase::Failure::Kind::schemaTooNew:
      return l10n::localized(textDomain, "the rules database was written by a newer version of Morvelt");
    case ClipDatabase::Failure::Kind::badKey:
      return l10n::localized(textDomain, "the rules database key was not accepted");
    case ClipDatabase::Failure::Kind::notEncrypted:
      return l10n::localized(textDomain, "the rules database is not encrypted");
    case ClipDatabase::Failure::Kind::closed: return l10n::localized(textDomain, "the rules database is closed");
  }
  return {};
}

void PrintTo(const LibraryStoreFailure& failure, std::ostream* out) {
  if (const auto* limit = failure.limits()) PrintTo(*limit, out);
  if (const auto* database = failure.database()) {
    *out << "database(" << static_cast<int>(database->kind()) << ": " << database->message() << ")";
  }
}

}  // namespace morvelt::app
