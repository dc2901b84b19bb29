#pragma once
// What the snippet and transform stores share: a library table's live rows and the whole-list
// save over them.
//
// A save replaces the live list: the live rows it reads back as items and that are not in the
// new list become tombstones, and every listed item is upserted with its position as
// `sort_order`. A live row this build cannot read (written by a newer version, or damaged)
// was never shown to the user, so no list can mean to remove it: it stays live and untouched.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ClipCore/ClipDatabase.h"
#include "Platform/Base/Uuid.h"

namespace morvelt::app::LibraryRows {

// The statements of one library table, all constant text.
struct Table {
  // The live rows' identifier, name and content columns, in `sort_order`.
  const char* select;
  // Tombstones the live rows whose identifier is in the JSON array bound third, stamping the
  // time bound first and second.
  const char* tombstone;
  // Inserts or revives one row: identifier, name, content, position, created, updated, device.
  const char* upsert;
};

// One live row that passed the row test.
struct Row {
  std::string storedID;  // the identifier exactly as stored
  Uuid id;
  std::string name;
  std::string content;
};

// One item to write: its upper-case identifier text, name and content column.
struct Entry {
  std::string id;
  std::string name;
  std::string content;
};

// The row test: exactly three columns, all text, the first a UUID in either letter case.
std::optional<Row> decode(const clip::SQLRow& columns);

// The live rows that pass the row test, in stored order.
std::vector<Row> live(clip::ClipDatabase::Session& session, const Table& table);

// Makes `entries` the live list (no transaction of its own). `readable` says whether a row that
// passed the row test also reads as an item; only such rows can be tombstoned.
void replace(clip::ClipDatabase::Session& session, const Table& table, const std::vector<Entry>& entries,
             const std::function<bool(const Row&)>& readable, std::int64_t at, const std::string& deviceID);

}  // namespace morvelt::app::LibraryRows
