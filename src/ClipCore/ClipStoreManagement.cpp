// Item management and retention support of the clip store: pins, tombstones, clearing,
// icons, capture rules, caps, purge and blob bookkeeping.

#include "ClipCore/ClipStore.h"

namespace morvelt::clip {
namespace {

// What tombstoning sets on an item: the times, the sync state (never synced stays local,
// anything else becomes pending) and no content. Parameters: deleted_at, updated_at.
const std::string& tombstoneAssignments() {
  // Any statement that appends this text must bind the time twice before its own values, as erase
  // and applyCaps do. A state of 2 turns into 1 here, so purgeExpiredTombstones passes over the
  // tombstone while it is pending. The pinned column is left as it was.
  static const std::string assignments =
      "deleted = 1, deleted_at = ?, updated_at = ?,\n"
      "sync_state = CASE WHEN sync_state = 0 THEN 0 ELSE 1 END,\n"
      "preview_text = NULL, search_text = NULL, search_variants = NULL,\n"
      "thumb_blob = NULL, source_url = NULL, rep_count = 0";
  return assignments;
}

// Must run after items have been tombstoned, in the same transaction; run earlier, it would still
// see them as live and keep their icons.
const std::string& iconCleanupSQL() {
  static const std::string sql =
      "DELETE FROM app_icon WHERE bundle_id NOT IN (\n"
      "    SELECT s.bundle_id FROM item_source s\n"
      "    JOIN item i ON i.id = s.item_id WHERE i.deleted = 0);";
  return sql;
}

// Rows whose first column is null or not text are left out, so the result can be shorter than the
// input.
std::vector<std::string> textColumn(const std::vector<SQLRow>& rows) {
  std::vector<std::string> out;
  out.reserve(rows.size());
  for (const auto& row : rows) {
    if (!row.empty() && row[0].textIf() != nullptr) out.push_back(*row[0].textIf());
  }
  return out;
}

std::vector<Bytes> blobColumn(const std::vector<SQLRow>& rows) {
  std::vector<Bytes> out;
  out.reserve(rows.size());
  for (const auto& row : rows) {
    if (!row.empty() && row[0].blobIf() != nullptr) out.push_back(*row[0].blobIf());
  }
  return out;
}

}  // namespace

void ClipStore::setPinned(std::string_view id, bool pinned, std::int64_t at) {
  // A new pin goes to the end: with pin orders 1, 2 and 5 taken it gets 6, and the first pin gets
  // 1. The pinned = 0 condition makes a repeated pin match no row, so the item keeps its place and
  // its updated_at.
  static const std::string pinSQL =
      "UPDATE item SET pinned = 1,\n"
      "    pin_order = (SELECT coalesce(max(pin_order), 0) + 1\n"
      "                 FROM item WHERE pinned = 1),\n"
      "    updated_at = ?, sync_state = " +
      std::string(dirty) + "\nWHERE id = ? AND deleted = 0 AND pinned = 0;";
  // Clearing pin_order leaves a gap that is not closed; the order of the remaining pins does not
  // depend on the numbers being consecutive.
  static const std::string unpinSQL =
      "UPDATE item SET pinned = 0, pin_order = NULL,\n    updated_at = ?, sync_state = " + std::string(dirty) +
      "\nWHERE id = ? AND pinned = 1;";
  database_->withConnection([&](ClipDatabase::Session& s) {
    s.transaction([&] { s.execute(pinned ? pinSQL : unpinSQL, {at, std::string(id)}); });
  });
}

// Runs inside the caller's transaction and touches only the database. It returns the hashes whose
// count reached zero, for unlinkReleased to handle after the commit. A repeated id does no harm:
// the second round finds no representations and no live item.
std::vector<Bytes> ClipStore::erase(const std::vector<std::string>& ids, std::int64_t at,
                                    ClipDatabase::Session& session) {
  static const std::string tombstoneSQL = "UPDATE item SET " + tombstoneAssignments() +
                                          "\nWHERE id = ? AND deleted = 0;";
  std::vector<Bytes> released;
  for (const auto& id : ids) {
    // The hashes are read before the representation rows go, because those rows are what ties an
    // item to its blobs.
    const auto hashes = blobColumn(
        session.query("SELECT blob_hash FROM representation\nWHERE item_id = ? AND blob_hash IS NOT NULL;", {id}));
    for (const auto& hash : hashes) {
      // The count drops once per representation row, not per item. If one item holds the same blob
      // twice and the count is 2, it goes to 1 and then 0, and the hash is released once. The max
      // keeps a count that is already 0 from going negative.
      session.execute("UPDATE blob SET refcount = max(0, refcount - 1) WHERE hash = ?;", {hash});
      const auto count = session.scalar("SELECT refcount FROM blob WHERE hash = ?;", {hash});
      if (count && count->intValue() == 0) released.push_back(hash);
    }
    session.execute("DELETE FROM representation WHERE item_id = ?;", {id});
    // The deleted = 0 condition in the statement keeps the deletion time of an item that is
    // already a tombstone.
    session.execute(tombstoneSQL, {at, at, id});
  }
  return released;
}

void ClipStore::unlinkReleased(const std::vector<Bytes>& released) {
  // Held over both the count check and the unlink, so that code taking the same mutex cannot add a
  // reference between them.
  std::lock_guard lock(blobMutex_);
  // A capture may have taken a released name back between the commit and now; only names
  // that still have no reference lose their file.
  const auto unreferenced = database_->withConnection([&](ClipDatabase::Session& s) {
    std::vector<Bytes> out;
    for (const auto& hash : released) {
      const auto count = s.scalar("SELECT refcount FROM blob WHERE hash = ?;", {hash});
      // A hash without a blob row, or without an integer count, is treated as unreferenced.
      const auto value = count ? count->intValue() : std::nullopt;
      if (!value || *value <= 0) out.push_back(hash);
    }
    return out;
  });
  auto unlinked = blobs_->unlink(unreferenced);
  // The tombstones are already committed here, so a failed unlink reaches the caller while the
  // items stay deleted. The blob rows remain with a count of 0, so recomputeBlobRefcounts still
  // lists them.
  if (!unlinked) throw BlobException(unlinked.error());
}

void ClipStore::softDelete(const std::vector<std::string>& ids, std::int64_t at) {
  if (ids.empty()) return;
  // Files are unlinked only after the transaction has returned: a rollback after an unlink would
  // bring back rows whose blob file is gone.
  const auto released = database_->withConnection(
      [&](ClipDatabase::Session& s) { return s.transaction([&] { return erase(ids, at, s); }); });
  unlinkReleased(released);
}

std::int64_t ClipStore::clearAll(bool includingPinned, std::int64_t at) {
  std::int64_t cleared = 0;
  const auto released = database_->withConnection([&](ClipDatabase::Session& s) {
    return s.transaction([&] {
      // The ids are read in the transaction that erases them, so the returned count matches the
      // items that were taken.
      const auto ids = textColumn(s.query(includingPinned ? "SELECT id FROM item WHERE deleted = 0;"
                                                          : "SELECT id FROM item WHERE deleted = 0 AND pinned = 0;"));
      cleared = static_cast<std::int64_t>(ids.size());
      auto out = erase(ids, at, s);
      s.execute(iconCleanupSQL());
      return out;
    });
  });
  unlinkReleased(released);
  return cleared;
}

// Keeps one row per application; a second icon for the same bundle replaces the image and its
// time.
void ClipStore::storeIcon(const Bytes& png, std::string_view bundleID, std::int64_t at) {
  database_->withConnection([&](ClipDatabase::Session& s) {
    s.execute(
        "INSERT INTO app_icon(bundle_id, png, updated_at) VALUES(?,?,?)\n"
        "ON CONFLICT(bundle_id) DO UPDATE SET png = excluded.png,\n"
        "    updated_at = excluded.updated_at;",
        {std::string(bundleID), png, at});
  });
}

// Empty when no icon is stored, which lets a caller tell an unknown icon from an old one.
std::optional<std::int64_t> ClipStore::iconUpdatedAt(std::string_view bundleID) {
  return database_->withConnection([&](ClipDatabase::Session& s) -> std::optional<std::int64_t> {
    const auto value = s.scalar("SELECT updated_at FROM app_icon WHERE bundle_id = ?;", {std::string(bundleID)});
    if (!value) return std::nullopt;
    return value->intValue();
  });
}

// The last call wins: updated_at is stored but not compared. A deleted rule stays as a row with
// deleted = 1, which appRules filters out.
void ClipStore::setAppRule(const AppRule& rule) {
  database_->withConnection([&](ClipDatabase::Session& s) {
    s.execute(
        "INSERT INTO app_rule(bundle_id, mode, updated_at, origin_device_id, deleted)\n"
        "VALUES(?,?,?,?,?)\n"
        "ON CONFLICT(bundle_id) DO UPDATE SET mode = excluded.mode,\n"
        "    updated_at = excluded.updated_at,\n"
        "    origin_device_id = excluded.origin_device_id,\n"
        "    deleted = excluded.deleted;",
        {rule.bundleID, static_cast<std::int64_t>(rule.mode), rule.updatedAt, rule.originDeviceID,
         static_cast<std::int64_t>(rule.deleted ? 1 : 0)});
  });
}

// Writes deleted as false, so a rule that was deleted earlier comes back into force, with this
// device as its origin.
void ClipStore::setCapture(bool capture, std::string_view bundleID, std::int64_t at) {
  setAppRule(AppRule{std::string(bundleID), capture ? AppRuleMode::capture : AppRuleMode::never, at, deviceID_, false});
}

std::vector<AppRule> ClipStore::appRules() {
  const auto rows = database_->withConnection([&](ClipDatabase::Session& s) {
    return s.query("SELECT " + AppRule::columns() + " FROM app_rule WHERE deleted = 0 ORDER BY bundle_id;");
  });
  std::vector<AppRule> out;
  for (const auto& row : rows) {
    // A row that cannot be decoded is skipped and the other rules are still returned.
    if (auto rule = AppRule::fromRow(row)) out.push_back(std::move(*rule));
  }
  return out;
}

std::set<std::string> ClipStore::neverCaptured() {
  std::set<std::string> out;
  for (const auto& rule : appRules()) {
    if (rule.mode == AppRuleMode::never) out.insert(rule.bundleID);
  }
  return out;
}

// Applies the caps in turn: age, image age, count, size. Each statement looks only at live,
// unpinned items, so an item taken by one cap is not counted again by the next. Blob counts are
// not changed here; recomputeBlobRefcounts rebuilds them from the rows that are left.
std::int64_t ClipStore::applyCaps(const RetentionPolicy& policy, std::int64_t at) {
  const std::string& assignments = tombstoneAssignments();
  static const std::string ageSQL = "UPDATE item SET " + assignments +
                                    "\nWHERE deleted = 0 AND pinned = 0 AND created_at < ?;";
  static const std::string imageSQL = "UPDATE item SET " + assignments +
                                      "\nWHERE deleted = 0 AND pinned = 0 AND kind = 'image' AND created_at < ?;";
  // Keeps the newest items up to the limit: with a limit of 3 and five unpinned items, the two
  // oldest go. SQLite reads a negative LIMIT as no limit, so nothing goes then.
  static const std::string countSQL = "UPDATE item SET " + assignments +
                                      "\nWHERE deleted = 0 AND pinned = 0 AND rowid_ NOT IN (\n"
                                      "    SELECT rowid_ FROM item WHERE deleted = 0 AND pinned = 0\n"
                                      "    ORDER BY created_at DESC LIMIT ?);";
  // Adds sizes from newest to oldest. With a cap of 100 and sizes 60, 30, 40, 5 the sums are 60,
  // 90, 130, 135, so the last two go. The second condition spares the newest item even when it
  // alone exceeds the cap: 150 - 150 is 0. Rows with a redaction neither add to the sum nor fall
  // to this cap.
  static const std::string sizeSQL = "UPDATE item SET " + assignments +
                                     "\nWHERE deleted = 0 AND pinned = 0 AND rowid_ IN (\n"
                                     "    SELECT rowid_ FROM (\n"
                                     "        SELECT rowid_, byte_size,\n"
                                     "               sum(byte_size) OVER (ORDER BY created_at DESC\n"
                                     "                   ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) AS run\n"
                                     "        FROM item WHERE deleted = 0 AND pinned = 0 AND redaction = 0)\n"
                                     "    WHERE run > ? AND run - byte_size > 0);";
  return database_->withConnection([&](ClipDatabase::Session& s) {
    return s.transaction([&] {
      std::int64_t total = 0;
      s.execute(ageSQL, {at, at, RetentionPolicy::cutoff(at, policy.maxAgeDays)});
      // The change count covers the latest statement only, so it is added up after each one.
      total += s.changes();
      s.execute(imageSQL, {at, at, RetentionPolicy::cutoff(at, policy.maxImageAgeDays)});
      total += s.changes();
      s.execute(countSQL, {at, at, policy.maxItems});
      total += s.changes();
      s.execute(sizeSQL, {at, at, policy.maxBytes});
      total += s.changes();
      // One sweep after all four caps removes the content rows of every tombstone, including those
      // from earlier runs.
      s.execute("DELETE FROM representation\nWHERE item_id IN (SELECT id FROM item WHERE deleted = 1);");
      return total;
    });
  });
}

// Removes tombstones deleted strictly before the given time, in sync state 0 or 2. One in state 1
// stays however old it is, since its deletion is still pending.
std::int64_t ClipStore::purgeExpiredTombstones(std::int64_t before) {
  return database_->withConnection([&](ClipDatabase::Session& s) {
    return s.transaction([&] {
      s.execute(
          "DELETE FROM item\n"
          "WHERE deleted = 1 AND deleted_at < ?\n"
          "  AND sync_state IN (0,\n"
          "                     2);",
          {before});
      // Read before the icon cleanup, whose own deletions would replace the number.
      const std::int64_t purged = s.changes();
      s.execute(iconCleanupSQL());
      return purged;
    });
  });
}

// Counts representation rows of live items, the same unit that erase subtracts. A blob with no
// such row gets 0, not null, and is returned. Neither blob rows nor files are removed here.
std::vector<Bytes> ClipStore::recomputeBlobRefcounts() {
  return database_->withConnection([&](ClipDatabase::Session& s) {
    return s.transaction([&] {
      s.execute(
          "UPDATE blob SET refcount = (\n"
          "    SELECT count(*) FROM representation r JOIN item i ON i.id = r.item_id\n"
          "    WHERE r.blob_hash = blob.hash AND i.deleted = 0);");
      return blobColumn(s.query("SELECT hash FROM blob WHERE refcount = 0;"));
    });
  });
}

// The refcount condition protects a blob that was referenced again after the list was made. Only
// hashes whose row really went are returned, and a repeated hash is returned once.
std::vector<Bytes> ClipStore::forgetBlobs(const std::vector<Bytes>& hashes) {
  if (hashes.empty()) return {};
  return database_->withConnection([&](ClipDatabase::Session& s) {
    return s.transaction([&] {
      std::vector<Bytes> deleted;
      for (const auto& hash : hashes) {
        s.execute("DELETE FROM blob WHERE hash = ? AND refcount = 0;", {hash});
        if (s.changes() > 0) deleted.push_back(hash);
      }
      return deleted;
    });
  });
}

// Includes blobs whose count is 0, as long as their row has not been forgotten.
std::set<Bytes> ClipStore::blobHashes() {
  const auto rows =
      database_->withConnection([&](ClipDatabase::Session& s) { return s.query("SELECT hash FROM blob;"); });
  const auto hashes = blobColumn(rows);
  return {hashes.begin(), hashes.end()};
}

void ClipStore::compact() { database_->compact(); }

std::int64_t ClipStore::fileByteSize() { return database_->fileByteSize(); }

}  // namespace morvelt::clip
