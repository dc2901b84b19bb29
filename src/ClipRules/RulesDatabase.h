#pragma once
// The rules database ("rules.db"): where it lives, how it opens, and the two stores over it:
// the correction engine's learned exceptions (`word_exception`) and the keyboard tap's
// application profiles (`app_profile`). Both keep removed rows as tombstones and stamp every
// write with its time, the writing device and the pending sync state.
//
// Every store operation is one turn of the shared database, so it never interleaves with
// another user of the file; each save is one transaction that leaves the table as it was when
// anything fails.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ClipCore/ClipDatabase.h"
#include "KeyTapCore/ProfileTable.h"
#include "LayoutCore/ExceptionRow.h"
#include "LayoutCore/ExceptionStore.h"
#include "Platform/Base/Result.h"

namespace morvelt::rules {

// Milliseconds since 1970, callable from any thread.
using MillisecondClock = std::function<std::int64_t()>;
// The system wall clock (`SystemClock`) in milliseconds since 1970.
std::int64_t wallMilliseconds();

namespace RulesDatabase {

// "rules.db" in the application's data folder ("$XDG_DATA_HOME/Morvelt"). Creates nothing.
std::filesystem::path standardURL();
// Opens (creating and migrating) the file with the rules schema. Throws as ClipDatabase does.
std::shared_ptr<clip::ClipDatabase> open(const std::filesystem::path& url, std::string_view hexKey,
                                         std::string_view appBuild);

}  // namespace RulesDatabase

// The learned exceptions in `word_exception`.
class SQLiteExceptionStore final : public layout::ExceptionStore {
 public:
  SQLiteExceptionStore(std::shared_ptr<clip::ClipDatabase> database, std::string deviceID,
                       MillisecondClock now = wallMilliseconds);

  // Every live row, in creation order; rows that do not decode are left out.
  Result<std::vector<layout::ExceptionRow>, layout::ExceptionStoreFailure> load() override;
  // Makes the live rows exactly `rows` (the later of two rows with one identifier wins). After a
  // failed load it refuses (`notLoaded`) until a load succeeds, so it cannot erase the rows.
  Result<Ok, layout::ExceptionStoreFailure> save(const std::vector<layout::ExceptionRow>& rows) override;

  // One row of the load query (13 columns), or nothing when it does not decode.
  static std::optional<layout::ExceptionRow> row(const clip::SQLRow& columns);
  // Soft-deletes the live rows not in `rows`, then upserts each; no transaction of its own.
  static void write(clip::ClipDatabase::Session& session, const std::vector<layout::ExceptionRow>& rows,
                    std::int64_t now, const std::string& deviceID);
  static void upsert(const layout::ExceptionRow& row, clip::ClipDatabase::Session& session, std::int64_t at,
                     const std::string& deviceID);

  [[nodiscard]] const std::shared_ptr<clip::ClipDatabase>& database() const noexcept { return database_; }
  [[nodiscard]] const std::string& deviceID() const noexcept { return deviceID_; }

 private:
  std::shared_ptr<clip::ClipDatabase> database_;
  std::string deviceID_;
  MillisecondClock now_;
  // Shared by copies: set by a failed load, cleared by a successful one.
  std::shared_ptr<std::atomic<bool>> loadFailed_ = std::make_shared<std::atomic<bool>>(false);
};

// The user's application profiles in `app_profile`, keyed by bundle identifier.
class SQLiteProfileStore final : public keytap::ProfileStore {
 public:
  // The scope kind of a profile keyed by an application bundle identifier.
  static constexpr std::int64_t bundleScope = 0;

  SQLiteProfileStore(std::shared_ptr<clip::ClipDatabase> database, std::string deviceID,
                     MillisecondClock now = wallMilliseconds);

  // The live bundle-scoped profiles, in creation order; rows that do not decode are left out.
  Result<std::vector<keytap::AppProfile>, keytap::ProfileStoreFailure> load() override;
  // Makes the live bundle-scoped profiles exactly `profiles`.
  Result<Ok, keytap::ProfileStoreFailure> save(const std::vector<keytap::AppProfile>& profiles) override;

  // Soft-deletes the live profiles not in the list, then upserts each; no transaction of its own.
  static void write(clip::ClipDatabase::Session& session, const std::vector<keytap::AppProfile>& profiles,
                    std::int64_t now, const std::string& deviceID);

 private:
  std::shared_ptr<clip::ClipDatabase> database_;
  std::string deviceID_;
  MillisecondClock now_;
  std::shared_ptr<std::atomic<bool>> loadFailed_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace morvelt::rules
