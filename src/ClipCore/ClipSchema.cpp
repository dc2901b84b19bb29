/*
 * Supplies the SQL text that builds the clipboard database and sets up its connection; nothing
 * here runs a statement. Version 1 joins the tables, indexes, full-text table and triggers in that
 * order, version 2 adds the icon table, and `migrations` files both lists under the version they
 * lead to. Those lists are built on first use and then shared by reference, while the connection
 * statements are made anew for each call because they contain the key. The triggers keep the
 * full-text index in step with `item`, so code that writes items need not write to the index
 * itself.
 */
#include "ClipCore/ClipSchema.h"

namespace morvelt::clip::ClipSchema {

// The doubled quote inside the quoted argument stands for one apostrophe. The listed characters
// count as parts of a word, so "first_name@host" is indexed as a single token, and diacritics are
// dropped, so "é" matches "e". The text becomes part of the created table, so changing it here
// does not alter existing files.
const std::string_view tokenize = "unicode61 remove_diacritics 2 tokenchars '_-@.+''\u2019\u02BC'";

const std::vector<std::string>& tables() {
  // `rowid_` is a declared integer key, so VACUUM does not renumber it and the full-text index can
  // refer to it; AUTOINCREMENT keeps the ids of deleted rows from being reused. Deleting an item
  // also deletes its representations and sources, but `blob_hash` has no foreign key, so
  // `blob.refcount` is not adjusted by the schema.
  static const std::vector<std::string> statements = {
      "CREATE TABLE schema_version (\n"
      "    version INTEGER NOT NULL,\n"
      "    detector_version INTEGER NOT NULL DEFAULT 1,\n"
      "    applied_at INTEGER NOT NULL,\n"
      "    app_build TEXT NOT NULL\n"
      ");",
      "CREATE TABLE device (\n"
      "    id TEXT PRIMARY KEY,\n"
      "    name TEXT NOT NULL,\n"
      "    platform TEXT NOT NULL DEFAULT 'macOS',\n"
      "    last_seen_at INTEGER NOT NULL\n"
      ");",
      "CREATE TABLE item (\n"
      "    rowid_ INTEGER PRIMARY KEY AUTOINCREMENT,\n"
      "    id TEXT NOT NULL UNIQUE,\n"
      "    kind TEXT NOT NULL CHECK(kind IN ('text','rtf','html','image','fileURL',\n"
      "'url','color','filePromise','snippet')),\n"
      "    content_hash BLOB NOT NULL,\n"
      "    preview_text TEXT,\n"
      "    search_text TEXT,\n"
      "    search_variants TEXT,\n"
      "    source_url TEXT,\n"
      "    byte_size INTEGER NOT NULL DEFAULT 0,\n"
      "    rep_count INTEGER NOT NULL DEFAULT 0,\n"
      "    thumb_blob BLOB,\n"
      "    created_at INTEGER NOT NULL,\n"
      "    updated_at INTEGER NOT NULL,\n"
      "    last_used_at INTEGER,\n"
      "    use_count INTEGER NOT NULL DEFAULT 0,\n"
      "    pinned INTEGER NOT NULL DEFAULT 0,\n"
      "    pin_order INTEGER,\n"
      "    origin_device_id TEXT NOT NULL REFERENCES device(id),\n"
      "    deleted INTEGER NOT NULL DEFAULT 0,\n"
      "    deleted_at INTEGER,\n"
      "    sync_state INTEGER NOT NULL DEFAULT 0,\n"
      "    ck_record_name TEXT,\n"
      "    ck_change_tag TEXT,\n"
      "    ck_system_fields BLOB,\n"
      "    redaction INTEGER NOT NULL DEFAULT 0,\n"
      "    redaction_reason TEXT\n"
      ");",
      "CREATE TABLE representation (\n"
      "    id TEXT PRIMARY KEY,\n"
      "    item_id TEXT NOT NULL REFERENCES item(id) ON DELETE CASCADE,\n"
      "    uti TEXT NOT NULL,\n"
      "    item_index INTEGER NOT NULL DEFAULT 0,\n"
      "    byte_size INTEGER NOT NULL,\n"
      "    inline_data BLOB,\n"
      "    blob_hash BLOB,\n"
      "    UNIQUE(item_id, item_index, uti)\n"
      ");",
      "CREATE TABLE blob (\n"
      "    hash BLOB PRIMARY KEY,\n"
      "    byte_size INTEGER NOT NULL,\n"
      "    uti TEXT NOT NULL,\n"
      "    refcount INTEGER NOT NULL DEFAULT 0,\n"
      "    created_at INTEGER NOT NULL\n"
      ");",
      "CREATE TABLE item_source (\n"
      "    item_id TEXT NOT NULL REFERENCES item(id) ON DELETE CASCADE,\n"
      "    bundle_id TEXT NOT NULL,\n"
      "    app_name TEXT,\n"
      "    first_at INTEGER NOT NULL, last_at INTEGER NOT NULL,\n"
      "    hit_count INTEGER NOT NULL DEFAULT 1,\n"
      "    PRIMARY KEY(item_id, bundle_id)\n"
      ") WITHOUT ROWID;",
      "CREATE TABLE app_rule (\n"
      "    bundle_id TEXT PRIMARY KEY,\n"
      "    mode INTEGER NOT NULL,\n"
      "    updated_at INTEGER NOT NULL,\n"
      "    origin_device_id TEXT NOT NULL,\n"
      "    deleted INTEGER NOT NULL DEFAULT 0\n"
      ") WITHOUT ROWID;",
  };
  return statements;
}

const std::vector<std::string>& indexes() {
  // SQLite uses a partial index only when the query's own conditions imply the index's WHERE, so a
  // recent-items query must say `deleted=0` to gain from `idx_item_recent`. The sync index leaves
  // out state 2, synced. `idx_item_hash` is not unique, so the schema itself does not prevent two
  // live items with the same hash.
  static const std::vector<std::string> statements = {
      "CREATE INDEX idx_item_recent ON item(created_at DESC) WHERE deleted=0;",
      "CREATE INDEX idx_item_hash ON item(content_hash) WHERE deleted=0;",
      "CREATE INDEX idx_item_kind ON item(kind, created_at DESC) WHERE deleted=0;",
      "CREATE INDEX idx_item_pinned ON item(pin_order) WHERE pinned=1 AND deleted=0;",
      "CREATE INDEX idx_item_sync ON item(updated_at) WHERE sync_state IN (0,1,3);",
      "CREATE INDEX idx_item_tomb ON item(deleted_at) WHERE deleted=1;",
      "CREATE INDEX idx_rep_item ON representation(item_id, item_index);",
      "CREATE INDEX idx_rep_blob ON representation(blob_hash) WHERE blob_hash IS NOT NULL;",
      "CREATE INDEX idx_blob_gc ON blob(refcount) WHERE refcount=0;",
      "CREATE INDEX idx_src_bundle ON item_source(bundle_id, last_at DESC);",
  };
  return statements;
}

const std::vector<std::string>& fts() {
  // `content='item'` makes the index read column text from `item` by `rowid_` instead of storing a
  // second copy, which is why triggers have to maintain it. Prefix indexes of 2 and 3 characters
  // speed up searches for the beginnings of words, and `columnsize=0` saves space by not storing
  // the token counts per row.
  static const std::vector<std::string> statements = {
      "CREATE VIRTUAL TABLE item_fts USING fts5(\n"
      "    search_text, search_variants,\n"
      "    content='item', content_rowid='rowid_',\n"
      "    tokenize=\"" +
          std::string(tokenize) +
          "\",\n"
          "    prefix='2 3', columnsize=0);",
  };
  return statements;
}

const std::vector<std::string>& triggers() {
  // Only rows with `deleted=0` are indexed. The 'delete' command must receive exactly the text
  // that was indexed, hence the `old` values, and an update removes the old entry before adding
  // the new one. Setting `deleted` from 0 to 1 therefore only removes, from 1 to 0 only adds, and
  // a later real delete of a marked row leaves the index alone.
  static const std::vector<std::string> statements = {
      "CREATE TRIGGER item_ai AFTER INSERT ON item WHEN new.deleted=0 BEGIN\n"
      "    INSERT INTO item_fts(rowid, search_text, search_variants)\n"
      "    VALUES(new.rowid_, new.search_text, new.search_variants);\n"
      "END;",
      "CREATE TRIGGER item_ad AFTER DELETE ON item WHEN old.deleted=0 BEGIN\n"
      "    INSERT INTO item_fts(item_fts, rowid, search_text, search_variants)\n"
      "    VALUES('delete', old.rowid_, old.search_text, old.search_variants);\n"
      "END;",
      "CREATE TRIGGER item_au AFTER UPDATE ON item BEGIN\n"
      "    INSERT INTO item_fts(item_fts, rowid, search_text, search_variants)\n"
      "    SELECT 'delete', old.rowid_, old.search_text, old.search_variants\n"
      "    WHERE old.deleted=0;\n"
      "    INSERT INTO item_fts(rowid, search_text, search_variants)\n"
      "    SELECT new.rowid_, new.search_text, new.search_variants WHERE new.deleted=0;\n"
      "END;",
  };
  return statements;
}

const std::vector<std::string>& migrationV1() {
  static const std::vector<std::string> statements = [] {
    std::vector<std::string> all;
    // The order matters: indexes and triggers need their tables to exist. The pointers stay valid
    // because each function returns a reference to a static list.
    for (const auto* part : {&tables(), &indexes(), &fts(), &triggers()}) {
      all.insert(all.end(), part->begin(), part->end());
    }
    return all;
  }();
  return statements;
}

// Holds only the step from version 1 to 2. Without IF NOT EXISTS the statement fails on a file
// that already has the table, so it must run once per file.
const std::vector<std::string>& migrationV2() {
  static const std::vector<std::string> statements = {
      "CREATE TABLE app_icon (\n"
      "    bundle_id TEXT PRIMARY KEY,\n"
      "    png BLOB NOT NULL,\n"
      "    updated_at INTEGER NOT NULL\n"
      ") WITHOUT ROWID;",
  };
  return statements;
}

const std::map<std::int64_t, std::vector<std::string>>& migrations() {
  static const std::map<std::int64_t, std::vector<std::string>> map = {{1, migrationV1()}, {2, migrationV2()}};
  return map;
}

// `hexKey` is pasted in unescaped, so it must be plain hexadecimal digits; the `x'...'` form hands
// SQLCipher the key bytes directly instead of a passphrase.
std::vector<std::string> connectionPragmas(std::string_view hexKey) {
  std::string key = "PRAGMA key = \"x'";
  key += hexKey;
  key += "'\";";
  // The key comes first because SQLCipher needs it before the first access to the file.
  // `auto_vacuum` must be set before any table exists, or a new file could not be shrunk by an
  // incremental vacuum. Foreign keys are normally off in SQLite and are set per connection;
  // without them the cascades would not run. The busy timeout is in milliseconds, so a locked file
  // is retried for up to 5 seconds.
  return {
      std::move(key),
      "PRAGMA cipher_page_size = 4096;",
      "PRAGMA auto_vacuum = INCREMENTAL;",
      "PRAGMA journal_mode = WAL;",
      "PRAGMA synchronous = NORMAL;",
      "PRAGMA foreign_keys = ON;",
      "PRAGMA busy_timeout = 5000;",
  };
}

}  // namespace morvelt::clip::ClipSchema
