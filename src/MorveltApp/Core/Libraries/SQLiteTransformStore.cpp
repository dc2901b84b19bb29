/*
 * Loads and saves transform chains through the shared `LibraryRows` code, converting each chain's
 * steps to and from the text in the `steps` column. Loading and saving use the same decoding test,
 * which is what keeps rows hidden from the user out of a save's deletions. Exceptions become a
 * `LibraryStoreFailure` in the returned result.
 */
#include "MorveltApp/Core/Libraries/SQLiteTransformStore.h"

#include "MorveltApp/Core/Libraries/LibraryRows.h"

namespace morvelt::app {
namespace {

using clip::ClipDatabase;
using transform::TransformChain;

// Placeholders are bound by position, so their order must match the one `LibraryRows::Table`
// describes. `created_at` and `origin_device_id` are set on insert only.
const LibraryRows::Table chainTable{
    "SELECT id, name, steps FROM transform_chain WHERE deleted=0 ORDER BY sort_order;",
    "UPDATE transform_chain SET deleted=1, deleted_at=?, updated_at=?, sync_state=1\n"
    "WHERE deleted=0 AND id IN (SELECT value FROM json_each(?));",
    "INSERT INTO transform_chain(\n"
    "    id, name, steps, sort_order, created_at, updated_at,\n"
    "    origin_device_id, deleted, deleted_at, sync_state)\n"
    "VALUES(?,?,?,?,?,?,?,0,NULL,1)\n"
    "ON CONFLICT(id) DO UPDATE SET\n"
    "    name=excluded.name, steps=excluded.steps,\n"
    "    sort_order=excluded.sort_order,\n"
    "    updated_at=excluded.updated_at,\n"
    "    deleted=0, deleted_at=NULL, sync_state=1;",
};

// Must agree with the skip in `load`. Say A, B and C are live and C's steps do not decode: the
// user sees A and B, and saving just B tombstones A but leaves C live.
bool readable(const LibraryRows::Row& row) { return transform::decodeSteps(row.content).ok(); }

}  // namespace

SQLiteTransformStore::SQLiteTransformStore(std::shared_ptr<ClipDatabase> database, std::string deviceID,
                                           std::function<std::int64_t()> now)
    : database_(std::move(database)), deviceID_(std::move(deviceID)), now_(std::move(now)) {}

Result<std::vector<TransformChain>, LibraryStoreFailure> SQLiteTransformStore::load() const {
  try {
    auto rows = database_->withConnection([](ClipDatabase::Session& s) { return LibraryRows::live(s, chainTable); });
    std::vector<TransformChain> chains;
    chains.reserve(rows.size());
    for (auto& row : rows) {
      // Decoding happens after the database turn has ended, so a long list does not hold the
      // connection.
      auto steps = transform::decodeSteps(row.content);
      if (!steps) continue;
      chains.push_back({row.id, std::move(row.name), std::move(*steps)});
    }
    return chains;
  } catch (const ClipDatabase::Failure& failure) {
    return fail(LibraryStoreFailure(failure));
  } catch (const std::exception& e) {
    return fail(LibraryStoreFailure::unexpected(e));
  }
}

Result<Ok, LibraryStoreFailure> SQLiteTransformStore::save(const std::vector<TransformChain>& chains) const {
  try {
    std::vector<LibraryRows::Entry> entries;
    entries.reserve(chains.size());
    for (const auto& chain : chains) {
      // Steps are encoded before the transaction opens, so an exception here leaves the table
      // untouched.
      entries.push_back({chain.id.uppercased(), chain.name, transform::encodeSteps(chain.steps)});
    }
    const std::int64_t at = now_();
    database_->withConnection([&](ClipDatabase::Session& s) {
      s.transaction([&] { LibraryRows::replace(s, chainTable, entries, readable, at, deviceID_); });
    });
    return Ok{};
  } catch (const ClipDatabase::Failure& failure) {
    return fail(LibraryStoreFailure(failure));
  } catch (const std::exception& e) {
    return fail(LibraryStoreFailure::unexpected(e));
  }
}

}  // namespace morvelt::app
