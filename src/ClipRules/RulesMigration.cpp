#include "ClipRules/RulesMigration.h"

namespace morvelt::rules::RulesMigration {
namespace {

bool isThere(const std::filesystem::path& file) {
  std::error_code ec;
  return std::filesystem::exists(file, ec);
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const Outcome& outcome) {
  switch (outcome.kind) {
    case Outcome::Kind::moved: return os << "moved(" << outcome.exceptions << ", " << outcome.profiles << ")";
    case Outcome::Kind::unreadable: return os << "unreadable(" << outcome.description << ")";
    case Outcome::Kind::nothingToMove: return os << "nothingToMove";
    case Outcome::Kind::databaseNotEmpty: return os << "databaseNotEmpty";
  }
  return os;
}

void move(const std::filesystem::path& file) {
  std::filesystem::path destination = file;
  destination += movedSuffix;
  std::error_code ignored;
  std::filesystem::remove_all(destination, ignored);
  std::filesystem::rename(file, destination);
}

Outcome run(const std::filesystem::path& exceptionsJSON, const std::filesystem::path& profilesJSON,
            clip::ClipDatabase& database, const std::string& deviceID, const MillisecondClock& now) {
  const bool hasExceptions = isThere(exceptionsJSON);
  const bool hasProfiles = isThere(profilesJSON);
  if (!hasExceptions && !hasProfiles) return Outcome::nothingToMove();

  const auto stored = database.withConnection([](clip::ClipDatabase::Session& s) {
    auto count = [&](const char* sql) { return s.scalar(sql).value_or(clip::SQLValue()).intValue().value_or(0); };
    return count("SELECT count(*) FROM word_exception;") + count("SELECT count(*) FROM app_profile;");
  });
  if (stored > 0) return Outcome::databaseNotEmpty();

  auto exceptions = layout::FileExceptionStore(exceptionsJSON).load();
  if (!exceptions) {
    return Outcome::unreadable(exceptions.error().describe(), exceptions.error().fault, exceptions.error().code);
  }
  auto profiles = keytap::FileProfileStore(profilesJSON).load();
  if (!profiles) return Outcome::unreadable(profiles.error().describe(), profiles.error().fault, profiles.error().code);

  // Both lists in one transaction: a failure leaves nothing half-moved.
  const std::int64_t at = now();
  database.withConnection([&](clip::ClipDatabase::Session& s) {
    s.transaction([&] {
      SQLiteExceptionStore::write(s, *exceptions, at, deviceID);
      SQLiteProfileStore::write(s, *profiles, at, deviceID);
    });
  });

  if (hasExceptions) move(exceptionsJSON);
  if (hasProfiles) move(profilesJSON);
  return Outcome::moved(static_cast<std::int64_t>(exceptions->size()), static_cast<std::int64_t>(profiles->size()));
}

}  // namespace morvelt::rules::RulesMigration
