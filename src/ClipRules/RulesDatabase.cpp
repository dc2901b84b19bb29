/*
 * Keeps word exceptions and per-application policies in two tables of a SQLite database. Each
 * store loads its live rows and saves its whole set in one transaction: rows absent from the set
 * are marked deleted, then each given row is upserted, which also revives a marked one. A failed
 * load sets a flag that makes save() refuse, because saving a set that was never read would mark
 * the stored rows deleted. Inside load() and save(), exceptions are turned into failure values, so
 * callers get a result instead.
 */
#include "ClipRules/RulesDatabase.h"

#include <variant>

#include <nlohmann/json.hpp>

#include "ClipCore/TextDomain.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/SystemClock.h"

namespace morvelt::rules {
namespace {

using layout::ExceptionRow;

// An integer column: its value; absent for anything but a number; unreadable for a real
// outside the 64-bit range (which makes the whole row unreadable).
struct Unreadable {};
using IntegerColumn = std::variant<std::monostate, std::int64_t, Unreadable>;

// Keeps three outcomes apart so that row() can treat a missing optional number as absent and still
// reject a row whose number cannot be represented. Null, text and blob values all come back as
// monostate.
IntegerColumn integerColumn(const clip::SQLValue& value) {
  if (value.kind() == clip::SQLValue::Kind::integer) return *value.intValue();
  if (value.kind() == clip::SQLValue::Kind::real) {
    if (const auto i = value.intValue()) return *i;
    return Unreadable{};
  }
  return std::monostate{};
}

// Hashes are unsigned in memory but SQLite integers are signed, so the same 64 bits are
// reinterpreted in both directions. The hash 0xFFFFFFFFFFFFFFFF is stored as -1 and comes back
// unchanged.
std::uint64_t bits(std::int64_t v) noexcept { return static_cast<std::uint64_t>(v); }
std::int64_t bits(std::uint64_t v) noexcept { return static_cast<std::int64_t>(v); }

// The soft-delete of every live row whose key is not listed. Within SQLite's limit of bound
// parameters the keys are bound one each; a longer list travels as one JSON array, so saves
// of any size work.
void softDeleteOthers(clip::ClipDatabase::Session& session, const std::string& head, std::vector<clip::SQLValue> params,
                      const std::vector<std::string>& keys) {
  // `head` must end inside an open "NOT IN (" and `params` must already hold the values for its
  // own placeholders, because the keys are bound after them.
  const auto fixed = params.size();
  // The fixed values use up the same limit: with two of them and a limit of 999, up to 997 keys
  // are bound singly.
  if (keys.size() + fixed <= static_cast<std::size_t>(session.variableLimit())) {
    std::string sql = head;
    if (keys.empty()) {
      sql += "''";
    } else {
      for (std::size_t i = 0; i < keys.size(); ++i) sql += i == 0 ? "?" : ",?";
    }
    sql += ");";
    for (const auto& key : keys) params.emplace_back(key);
    session.execute(sql, params);
    return;
  }
  // A key that is not valid UTF-8 cannot be written as JSON exactly; such a row is soft-deleted
  // here and brought straight back by its upsert, which ends in the same state.
  const nlohmann::json list(keys);
  params.emplace_back(list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  // json_each turns the array back into rows, so one placeholder serves a list of any length.
  session.execute(head + "SELECT value FROM json_each(?));", params);
}

// What kept the database from being read or written, and its code, when the database said.
std::pair<StorageFault, int> faultOf(const std::exception& e) {
  // Only the database's own exception type carries a fault and a code; other exceptions are
  // reported as unknown with code 0.
  if (const auto* database = dynamic_cast<const clip::ClipDatabase::Failure*>(&e)) {
    return {database->fault(), database->code()};
  }
  return {StorageFault::unknown, 0};
}

layout::ExceptionStoreFailure databaseFailure(const std::exception& e) {
  const auto [fault, code] = faultOf(e);
  return {layout::ExceptionStoreFailure::Kind::database, e.what(), fault, code};
}

keytap::ProfileStoreFailure profileFailure(const std::exception& e) {
  const auto [fault, code] = faultOf(e);
  return {keytap::ProfileStoreFailure::Kind::database, e.what(), fault, code};
}

// Why a whole-set save is refused after a failed load.
std::string notLoadedText() {
  // Looked up in ClipCore's message domain, so the translation belongs in that catalog.
  return l10n::localized(clip::textDomain, "the saved rules did not load, so they are not overwritten");
}

}  // namespace

std::int64_t wallMilliseconds() { return SystemClock::shared().wallMilliseconds(); }

// MARK: RulesDatabase

std::filesystem::path RulesDatabase::standardURL() { return paths::applicationSupport() / "rules.db"; }

// The schema chosen here is what makes the general database class create a rules store. Nothing is
// caught, so an exception from the constructor reaches the caller.
std::shared_ptr<clip::ClipDatabase> RulesDatabase::open(const std::filesystem::path& url, std::string_view hexKey,
                                                        std::string_view appBuild) {
  return std::make_shared<clip::ClipDatabase>(url, hexKey, appBuild, clip::ClipDatabase::Schema::rules());
}

// MARK: SQLiteExceptionStore

SQLiteExceptionStore::SQLiteExceptionStore(std::shared_ptr<clip::ClipDatabase> database, std::string deviceID,
                                           MillisecondClock now)
    : database_(std::move(database)), deviceID_(std::move(deviceID)), now_(std::move(now)) {}

// Decodes by position, so the indexes and the count of 13 must change together with the SELECT in
// load(). An empty result means that the row is left out of the loaded set.
std::optional<ExceptionRow> SQLiteExceptionStore::row(const clip::SQLRow& c) {
  if (c.size() != 13) return std::nullopt;
  ExceptionRow r;
  const auto* idText = c[0].textIf();
  const auto id = idText != nullptr ? Uuid::parse(*idText) : std::nullopt;
  if (!id) return std::nullopt;
  r.id = *id;
  const auto* scope = c[1].textIf();
  if (scope == nullptr) return std::nullopt;
  r.scope = *scope;

  // Required integers: absent or unreadable skips the row.
  auto required = [](const clip::SQLValue& v) -> std::optional<std::int64_t> {
    const auto column = integerColumn(v);
    if (const auto* i = std::get_if<std::int64_t>(&column)) return *i;
    return std::nullopt;
  };
  // Optional integers: anything but a number reads as absent; an unreadable real skips the row.
  bool unreadable = false;
  // The flag outlives the call because an empty result alone could not tell a bad number from an
  // absent one; it is tested once, after the optional columns have been read.
  auto optional = [&](const clip::SQLValue& v) -> std::optional<std::int64_t> {
    const auto column = integerColumn(v);
    if (std::holds_alternative<Unreadable>(column)) unreadable = true;
    if (const auto* i = std::get_if<std::int64_t>(&column)) return *i;
    return std::nullopt;
  };

  const auto kind = required(c[2]);
  // Tested before the cast, so that no number other than 0 or 1 becomes a Kind.
  if (!kind || (*kind != 0 && *kind != 1)) return std::nullopt;
  r.kind = static_cast<ExceptionRow::Kind>(*kind);
  // A value that is not a blob leaves the sequence unset and does not reject the row.
  if (const auto* keySeq = c[3].blobIf()) r.keySeq = *keySeq;
  if (const auto hash = optional(c[4])) r.keySeqHash = bits(*hash);
  const auto stringHash = required(c[5]);
  if (!stringHash) return std::nullopt;
  r.stringHash = bits(*stringHash);
  const auto bias = c[6].doubleValue();
  if (!bias) return std::nullopt;
  r.bias = *bias;
  const auto undoCount = required(c[7]);
  if (!undoCount) return std::nullopt;
  r.undoCount = *undoCount;
  if (const auto* sample = c[8].textIf()) r.sampleText = *sample;
  r.windowStart = optional(c[9]);
  // Null leaves the field unset, 0 reads as false and any other number as true, so "unknown" stays
  // distinct from "no".
  if (const auto offered = optional(c[10])) r.offeredInWindow = *offered != 0;
  const auto createdAt = required(c[11]);
  const auto updatedAt = required(c[12]);
  if (!createdAt || !updatedAt || unreadable) return std::nullopt;
  r.createdAt = *createdAt;
  r.updatedAt = *updatedAt;
  return r;
}

// Inserts a live row or overwrites the one with the same id. The update list omits created_at and
// origin_device_id, so an existing row keeps its first creation time and device, while clearing
// the deletion columns revives a marked row.
void SQLiteExceptionStore::upsert(const ExceptionRow& row, clip::ClipDatabase::Session& session, std::int64_t at,
                                  const std::string& deviceID) {
  // The fourteen values must follow the order of the first fourteen columns. updated_at takes
  // `at`, the time of the save, and not the row's own updatedAt.
  session.execute(
      "INSERT INTO word_exception(\n"
      "    id, scope, kind, key_seq, key_seq_hash, string_hash, bias,\n"
      "    undo_count, sample_text, window_start, offered_in_window,\n"
      "    created_at, updated_at, origin_device_id, deleted, deleted_at,\n"
      "    sync_state)\n"
      "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,0,NULL,1)\n"
      "ON CONFLICT(id) DO UPDATE SET\n"
      "    scope=excluded.scope, kind=excluded.kind,\n"
      "    key_seq=excluded.key_seq, key_seq_hash=excluded.key_seq_hash,\n"
      "    string_hash=excluded.string_hash, bias=excluded.bias,\n"
      "    undo_count=excluded.undo_count, sample_text=excluded.sample_text,\n"
      "    window_start=excluded.window_start,\n"
      "    offered_in_window=excluded.offered_in_window,\n"
      "    updated_at=excluded.updated_at, deleted=0, deleted_at=NULL,\n"
      "    sync_state=1;",
      {
          row.id.uppercased(),
          row.scope,
          static_cast<std::int64_t>(row.kind),
          row.keySeq ? clip::SQLValue::blob(*row.keySeq) : clip::SQLValue::null(),
          row.keySeqHash ? clip::SQLValue(bits(*row.keySeqHash)) : clip::SQLValue::null(),
          bits(row.stringHash),
          row.bias,
          row.undoCount,
          clip::SQLValue(row.sampleText),
          clip::SQLValue(row.windowStart),
          row.offeredInWindow ? clip::SQLValue(*row.offeredInWindow) : clip::SQLValue::null(),
          row.createdAt,
          at,
          deviceID,
      });
}

// Must run inside a transaction, or a failure between the two steps would leave rows marked
// deleted that the set still holds. With A and B stored, saving B and C marks A, updates B and
// inserts C.
void SQLiteExceptionStore::write(clip::ClipDatabase::Session& session, const std::vector<ExceptionRow>& rows,
                                 std::int64_t now, const std::string& deviceID) {
  std::vector<std::string> ids;
  ids.reserve(rows.size());
  // The same upper-case spelling that upsert() binds; SQLite compares text by case unless told
  // otherwise, so another spelling would not match the stored id.
  for (const auto& r : rows) ids.push_back(r.id.uppercased());
  softDeleteOthers(session,
                   "UPDATE word_exception SET deleted=1, deleted_at=?, updated_at=?,\n"
                   "       sync_state=1\n"
                   "WHERE deleted=0 AND id NOT IN (",
                   {now, now}, ids);
  // An id given twice does not fail: the later entry overwrites the values of the earlier one.
  for (const auto& r : rows) upsert(r, session, now, deviceID);
}

Result<std::vector<ExceptionRow>, layout::ExceptionStoreFailure> SQLiteExceptionStore::load() {
  try {
    auto rows = database_->withConnection([](clip::ClipDatabase::Session& s) {
      return s.query(
          "SELECT id, scope, kind, key_seq, key_seq_hash, string_hash, bias,\n"
          "       undo_count, sample_text, window_start, offered_in_window,\n"
          "       created_at, updated_at\n"
          "FROM word_exception WHERE deleted=0 ORDER BY created_at;");
    });
    std::vector<ExceptionRow> out;
    out.reserve(rows.size());
    for (const auto& columns : rows) {
      if (auto r = row(columns)) out.push_back(std::move(*r));
    }
    // Reached only when the query and the decoding went through, so a successful load also lifts
    // the refusal left by an earlier failure.
    loadFailed_->store(false);
    return out;
  } catch (const std::exception& e) {
    loadFailed_->store(true);
    return fail(databaseFailure(e));
  }
}

Result<Ok, layout::ExceptionStoreFailure> SQLiteExceptionStore::save(const std::vector<ExceptionRow>& rows) {
  // Checked before the database is touched; the refusal lasts until a load() succeeds.
  if (loadFailed_->load()) {
    return fail(layout::ExceptionStoreFailure{layout::ExceptionStoreFailure::Kind::notLoaded, notLoadedText()});
  }
  try {
    // Read once, so the deletions and updates of one save carry the same time.
    const std::int64_t now = now_();
    database_->withConnection(
        [&](clip::ClipDatabase::Session& s) { s.transaction([&] { write(s, rows, now, deviceID_); }); });
    return Ok{};
  } catch (const std::exception& e) {
    return fail(databaseFailure(e));
  }
}

// MARK: SQLiteProfileStore

SQLiteProfileStore::SQLiteProfileStore(std::shared_ptr<clip::ClipDatabase> database, std::string deviceID,
                                       MillisecondClock now)
    : database_(std::move(database)), deviceID_(std::move(deviceID)), now_(std::move(now)) {}

// The same two steps as for exceptions, but a row is identified by scope_kind and scope_key
// together. The soft-delete is limited to bundleScope, so rows of another scope kind are left
// alone.
void SQLiteProfileStore::write(clip::ClipDatabase::Session& session, const std::vector<keytap::AppProfile>& profiles,
                               std::int64_t now, const std::string& deviceID) {
  std::vector<std::string> keys;
  keys.reserve(profiles.size());
  for (const auto& p : profiles) keys.push_back(p.bundleID);
  softDeleteOthers(session,
                   "UPDATE app_profile SET deleted=1, deleted_at=?, updated_at=?,\n"
                   "       sync_state=1\n"
                   "WHERE deleted=0 AND scope_kind=? AND scope_key NOT IN (",
                   {now, now, bundleScope}, keys);
  for (const auto& p : profiles) {
    // `now` is bound for both times, but created_at counts only for a new row; on a conflict the
    // old value stays, and with it the row's place in load()'s order.
    session.execute(
        "INSERT INTO app_profile(\n"
        "    scope_kind, scope_key, policy, created_at, updated_at,\n"
        "    origin_device_id, deleted, deleted_at, sync_state)\n"
        "VALUES(?,?,?,?,?,?,0,NULL,1)\n"
        "ON CONFLICT(scope_kind, scope_key) DO UPDATE SET\n"
        "    policy=excluded.policy, updated_at=excluded.updated_at,\n"
        "    deleted=0, deleted_at=NULL, sync_state=1;",
        {bundleScope, p.bundleID, static_cast<std::int64_t>(p.policy.rawValue), now, now, deviceID});
  }
}

Result<std::vector<keytap::AppProfile>, keytap::ProfileStoreFailure> SQLiteProfileStore::load() {
  try {
    auto rows = database_->withConnection([](clip::ClipDatabase::Session& s) {
      return s.query(
          "SELECT scope_key, policy FROM app_profile\n"
          "WHERE deleted=0 AND scope_kind=? ORDER BY created_at;",
          {bundleScope});
    });
    std::vector<keytap::AppProfile> out;
    for (const auto& columns : rows) {
      if (columns.size() != 2) continue;
      const auto* key = columns[0].textIf();
      const auto policy = columns[1].intValue();
      // The policy must fit eight bits: 255 is accepted, while 256 would turn into 0 in the cast
      // below and is skipped instead.
      if (key == nullptr || !policy || *policy < 0 || *policy > 255) continue;
      out.push_back({*key, keytap::AppPolicyBits(static_cast<std::uint8_t>(*policy))});
    }
    loadFailed_->store(false);
    return out;
  } catch (const std::exception& e) {
    // From here on save() refuses, so an empty set held after a failed load cannot replace the
    // stored profiles.
    loadFailed_->store(true);
    return fail(profileFailure(e));
  }
}

Result<Ok, keytap::ProfileStoreFailure> SQLiteProfileStore::save(const std::vector<keytap::AppProfile>& profiles) {
  if (loadFailed_->load()) {
    // Reported under the database kind, so here it is the text that tells a refusal from an error
    // of the database itself.
    return fail(keytap::ProfileStoreFailure{keytap::ProfileStoreFailure::Kind::database, notLoadedText()});
  }
  try {
    const std::int64_t now = now_();
    // The marking and all upserts commit together; an exception thrown inside is turned into a
    // failure below.
    database_->withConnection(
        [&](clip::ClipDatabase::Session& s) { s.transaction([&] { write(s, profiles, now, deviceID_); }); });
    return Ok{};
  } catch (const std::exception& e) {
    return fail(profileFailure(e));
  }
}

}  // namespace morvelt::rules
