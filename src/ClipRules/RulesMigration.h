#pragma once
// Moves the rule files of earlier versions ("exceptions.json" and "profiles.json") into the
// rules database once, then renames each with the extension ".migrated".

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

#include "ClipRules/RulesDatabase.h"
#include "Platform/Base/StorageFault.h"

namespace morvelt::rules::RulesMigration {

inline constexpr std::string_view movedSuffix = ".migrated";

struct Outcome {
  enum class Kind : std::uint8_t {
    moved,             // both counts: exception rows, then profiles
    unreadable,        // a legacy file failed to read or decode; `description` says why
    nothingToMove,     // neither legacy file exists
    databaseNotEmpty,  // the tables already hold rows (soft-deleted ones too); nothing was read
  };
  Kind kind = Kind::nothingToMove;
  std::int64_t exceptions = 0;
  std::int64_t profiles = 0;
  std::string description;
  // unreadable: what kept the file from being read, and its code (the JSON parser's error id,
  // the database's result code, an errno).
  StorageFault fault = StorageFault::unknown;
  int code = 0;

  static Outcome moved(std::int64_t exceptions, std::int64_t profiles) {
    return {Kind::moved, exceptions, profiles, {}};
  }
  static Outcome unreadable(std::string why, StorageFault fault = StorageFault::unknown, int code = 0) {
    return {Kind::unreadable, 0, 0, std::move(why), fault, code};
  }
  static Outcome nothingToMove() { return {Kind::nothingToMove, 0, 0, {}}; }
  static Outcome databaseNotEmpty() { return {Kind::databaseNotEmpty, 0, 0, {}}; }
  friend bool operator==(const Outcome&, const Outcome&) = default;
};
std::ostream& operator<<(std::ostream& os, const Outcome& outcome);

// Reads the legacy files (a missing or empty file counts as an empty list) and, when the
// database holds no rule rows yet, saves exceptions and profiles in one transaction and renames
// the files. Throws ClipDatabase::Failure when counting or saving fails (nothing is then saved)
// and std::filesystem::filesystem_error when a rename fails (the rows stay saved).
Outcome run(const std::filesystem::path& exceptionsJSON, const std::filesystem::path& profilesJSON,
            clip::ClipDatabase& database, const std::string& deviceID, const MillisecondClock& now = wallMilliseconds);

// Renames a legacy file to its name with ".migrated" appended, replacing what is there.
void move(const std::filesystem::path& file);

}  // namespace morvelt::rules::RulesMigration
