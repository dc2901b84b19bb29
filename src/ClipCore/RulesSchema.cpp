/*
 * Builds the SQL statements of the rules database as constant lists and groups them by schema
 * version. Each list is a function-local static, created on the first call and returned by const
 * reference, so callers share one copy. The version map copies those lists in, and its ascending
 * keys give the order in which the versions follow each other. Nothing here runs a statement: the
 * caller executes a list front to back, since an index can only be created once its table exists.
 */
#include "ClipCore/RulesSchema.h"

namespace morvelt::clip::RulesSchema {

// None of the statements says IF NOT EXISTS, so running the list on a database that already has
// these tables fails. app_profile is WITHOUT ROWID: its rows are stored in the (scope_kind,
// scope_key) key itself, which also limits each pair to one row, deleted rows included.
const std::vector<std::string>& tables() {
  static const std::vector<std::string> statements = {
      "CREATE TABLE schema_version (\n"
      "    version INTEGER NOT NULL,\n"
      "    detector_version INTEGER NOT NULL DEFAULT 1,\n"
      "    applied_at INTEGER NOT NULL,\n"
      "    app_build TEXT NOT NULL\n"
      ");",
      "CREATE TABLE app_profile (\n"
      "    scope_kind INTEGER NOT NULL,\n"
      "    scope_key TEXT NOT NULL,\n"
      "    policy INTEGER NOT NULL,\n"
      "    created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL,\n"
      "    origin_device_id TEXT NOT NULL,\n"
      "    deleted INTEGER NOT NULL DEFAULT 0, deleted_at INTEGER,\n"
      "    sync_state INTEGER NOT NULL DEFAULT 0,\n"
      "    ck_record_name TEXT, ck_change_tag TEXT, ck_system_fields BLOB,\n"
      "    PRIMARY KEY(scope_kind, scope_key)\n"
      ") WITHOUT ROWID;",
      "CREATE TABLE word_exception (\n"
      "    id TEXT PRIMARY KEY,\n"
      "    scope TEXT NOT NULL,\n"
      "    kind INTEGER NOT NULL,\n"
      "    key_seq BLOB,\n"
      "    key_seq_hash INTEGER,\n"
      "    string_hash INTEGER NOT NULL,\n"
      "    bias REAL NOT NULL DEFAULT 0,\n"
      "    undo_count INTEGER NOT NULL DEFAULT 0,\n"
      "    sample_text TEXT,\n"
      "    window_start INTEGER, offered_in_window INTEGER,\n"
      "    created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL,\n"
      "    origin_device_id TEXT NOT NULL,\n"
      "    deleted INTEGER NOT NULL DEFAULT 0, deleted_at INTEGER,\n"
      "    sync_state INTEGER NOT NULL DEFAULT 0,\n"
      "    ck_record_name TEXT, ck_change_tag TEXT, ck_system_fields BLOB\n"
      ");",
  };
  return statements;
}

// These are partial indexes, so SQLite uses one only for a query whose own WHERE clause implies
// the index condition, such as deleted=0. A new row defaults to sync_state 0 and so enters the
// sync index; a row set to 2 drops out of it.
const std::vector<std::string>& indexes() {
  static const std::vector<std::string> statements = {
      "CREATE INDEX idx_exception_live ON word_exception(scope, string_hash) WHERE deleted=0;",
      "CREATE INDEX idx_exception_sync ON word_exception(updated_at) WHERE sync_state IN (0,1,3);",
      "CREATE INDEX idx_profile_sync ON app_profile(updated_at) WHERE sync_state IN (0,1,3);",
  };
  return statements;
}

// Table and indexes share one list here, with the table first because the two CREATE INDEX
// statements depend on it.
const std::vector<std::string>& transformTables() {
  static const std::vector<std::string> statements = {
      "CREATE TABLE transform_chain (\n"
      "    id TEXT PRIMARY KEY,\n"
      "    name TEXT NOT NULL,\n"
      "    steps TEXT NOT NULL,\n"
      "    sort_order INTEGER NOT NULL,\n"
      "    created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL,\n"
      "    origin_device_id TEXT NOT NULL,\n"
      "    deleted INTEGER NOT NULL DEFAULT 0, deleted_at INTEGER,\n"
      "    sync_state INTEGER NOT NULL DEFAULT 0,\n"
      "    ck_record_name TEXT, ck_change_tag TEXT, ck_system_fields BLOB\n"
      ");",
      "CREATE INDEX idx_transform_live ON transform_chain(sort_order) WHERE deleted=0;",
      "CREATE INDEX idx_transform_sync ON transform_chain(updated_at) WHERE sync_state IN (0,1,3);",
  };
  return statements;
}

// Index names share one namespace within a SQLite database, so they carry the table's name to stay
// distinct from those of the earlier versions.
const std::vector<std::string>& snippetTables() {
  static const std::vector<std::string> statements = {
      "CREATE TABLE snippet (\n"
      "    id TEXT PRIMARY KEY,\n"
      "    name TEXT NOT NULL,\n"
      "    body TEXT NOT NULL,\n"
      "    sort_order INTEGER NOT NULL,\n"
      "    created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL,\n"
      "    origin_device_id TEXT NOT NULL,\n"
      "    deleted INTEGER NOT NULL DEFAULT 0, deleted_at INTEGER,\n"
      "    sync_state INTEGER NOT NULL DEFAULT 0,\n"
      "    ck_record_name TEXT, ck_change_tag TEXT, ck_system_fields BLOB\n"
      ");",
      "CREATE INDEX idx_snippet_live ON snippet(sort_order) WHERE deleted=0;",
      "CREATE INDEX idx_snippet_sync ON snippet(updated_at) WHERE sync_state IN (0,1,3);",
  };
  return statements;
}

// The highest key matches RulesSchema::version, so a new schema version needs both an entry here
// and a raised constant.
const std::map<std::int64_t, std::vector<std::string>>& migrations() {
  static const std::map<std::int64_t, std::vector<std::string>> map = [] {
    std::vector<std::string> v1 = tables();
    // Appending keeps the three CREATE TABLE statements ahead of the three indexes that refer to
    // them.
    v1.insert(v1.end(), indexes().begin(), indexes().end());
    return std::map<std::int64_t, std::vector<std::string>>{{1, v1}, {2, transformTables()}, {3, snippetTables()}};
  }();
  return map;
}

}  // namespace morvelt::clip::RulesSchema
