/*
 * Reads and rewrites a library table through a session, with the SQL supplied by the table
 * argument. live decodes the selected rows and skips those that do not fit; replace runs the
 * tombstone statement for rows absent from the new list, then upserts every entry in order. Since
 * replace finds those rows through live, a row that cannot be decoded is not tombstoned.
 */
#include "MorveltApp/Core/Libraries/LibraryRows.h"

#include <set>

#include <nlohmann/json.hpp>

namespace morvelt::app::LibraryRows {

using clip::ClipDatabase;
using clip::SQLRow;
using clip::SQLValue;

std::optional<Row> decode(const SQLRow& columns) {
  if (columns.size() != 3) return std::nullopt;
  const auto* id = columns[0].textIf();
  const auto* name = columns[1].textIf();
  const auto* content = columns[2].textIf();
  if (id == nullptr || name == nullptr || content == nullptr) return std::nullopt;
  const auto uuid = Uuid::parse(*id);
  if (!uuid) return std::nullopt;
  // Keeps the stored spelling beside the parsed UUID, because replace compares and binds the
  // identifier as text.
  return Row{*id, *uuid, *name, *content};
}

std::vector<Row> live(ClipDatabase::Session& session, const Table& table) {
  std::vector<Row> rows;
  for (const auto& columns : session.query(table.select)) {
    if (auto row = decode(columns)) rows.push_back(std::move(*row));
  }
  return rows;
}

void replace(ClipDatabase::Session& session, const Table& table, const std::vector<Entry>& entries,
             const std::function<bool(const Row&)>& readable, std::int64_t at, const std::string& deviceID) {
  std::set<std::string, std::less<>> listed;
  for (const auto& entry : entries) listed.insert(entry.id);

  // Identifiers that passed the row test are ASCII, so the JSON array holds them exactly.
  auto gone = nlohmann::json::array();
  for (const auto& row : live(session, table)) {
    // A row the caller cannot read may be missing from its list for that reason alone, so it is
    // kept.
    if (!listed.contains(row.storedID) && readable(row)) gone.push_back(row.storedID);
  }
  if (!gone.empty()) session.execute(table.tombstone, {at, at, gone.dump()});

  std::int64_t position = 0;
  for (const auto& entry : entries) {
    // position runs 0, 1, 2 in list order, so reordering the entries rewrites their positions.
    session.execute(table.upsert, {entry.id, entry.name, entry.content, position, at, at, deviceID});
    ++position;
  }
}

}  // namespace morvelt::app::LibraryRows
