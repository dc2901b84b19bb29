/*
 * Loads and saves the snippet list by handing this table's SQL to the shared `LibraryRows` code.
 * Each call does its database work in one `withConnection` turn and turns exceptions into a
 * `LibraryStoreFailure`, so callers get a result instead of a throw. A save checks the limits,
 * builds its entries and reads the clock before it takes that turn.
 */
#include "MorveltApp/Core/Libraries/SQLiteSnippetStore.h"

#include "MorveltApp/Core/Libraries/LibraryRows.h"

namespace morvelt::app {
namespace {

using clip::ClipDatabase;
using transform::Snippet;

// The order of columns and placeholders is a contract with `LibraryRows`, which binds by position.
// On a conflict `created_at` and `origin_device_id` are left out of the update, so an edited or
// revived row keeps its first creation time and device.
const LibraryRows::Table snippetTable{
    "SELECT id, name, body FROM snippet WHERE deleted=0 ORDER BY sort_order;",
    "UPDATE snippet SET deleted=1, deleted_at=?, updated_at=?, sync_state=1\n"
    "WHERE deleted=0 AND id IN (SELECT value FROM json_each(?));",
    "INSERT INTO snippet(\n"
    "    id, name, body, sort_order, created_at, updated_at,\n"
    "    origin_device_id, deleted, deleted_at, sync_state)\n"
    "VALUES(?,?,?,?,?,?,?,0,NULL,1)\n"
    "ON CONFLICT(id) DO UPDATE SET\n"
    "    name=excluded.name, body=excluded.body,\n"
    "    sort_order=excluded.sort_order,\n"
    "    updated_at=excluded.updated_at,\n"
    "    deleted=0, deleted_at=NULL, sync_state=1;",
};

// Every row that passes the row test is a snippet.
bool readable(const LibraryRows::Row& /*row*/) { return true; }

}  // namespace

SQLiteSnippetStore::SQLiteSnippetStore(std::shared_ptr<ClipDatabase> database, std::string deviceID,
                                       std::function<std::int64_t()> now)
    : database_(std::move(database)), deviceID_(std::move(deviceID)), now_(std::move(now)) {}

Result<std::vector<Snippet>, LibraryStoreFailure> SQLiteSnippetStore::load() const {
  try {
    auto rows = database_->withConnection([](ClipDatabase::Session& s) { return LibraryRows::live(s, snippetTable); });
    std::vector<Snippet> snippets;
    snippets.reserve(rows.size());
    // The strings can be moved out because `rows` is a local result that is not read again.
    for (auto& row : rows) snippets.push_back({row.id, std::move(row.name), std::move(row.content)});
    return snippets;
  } catch (const ClipDatabase::Failure& failure) {
    return fail(LibraryStoreFailure(failure));
  } catch (const std::exception& e) {
    return fail(LibraryStoreFailure::unexpected(e));
  }
}

Result<Ok, LibraryStoreFailure> SQLiteSnippetStore::save(const std::vector<Snippet>& snippets) const {
  // An empty list passes this check, so saving one tombstones every live row that passes the row
  // test.
  if (const auto error = SnippetStoreError::check(snippets)) return fail(LibraryStoreFailure(*error));
  try {
    std::vector<LibraryRows::Entry> entries;
    entries.reserve(snippets.size());
    for (const auto& snippet : snippets) entries.push_back({snippet.id.uppercased(), snippet.name, snippet.body});
    const std::int64_t at = now_();
    // An exception thrown inside the transaction has to leave both lambdas to reach the handlers
    // below; catching it inside would let the save report success.
    database_->withConnection([&](ClipDatabase::Session& s) {
      s.transaction([&] { LibraryRows::replace(s, snippetTable, entries, readable, at, deviceID_); });
    });
    return Ok{};
  } catch (const ClipDatabase::Failure& failure) {
    return fail(LibraryStoreFailure(failure));
  } catch (const std::exception& e) {
    return fail(LibraryStoreFailure::unexpected(e));
  }
}

}  // namespace morvelt::app
