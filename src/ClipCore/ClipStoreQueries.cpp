// The clip store's reads: newest items, tiered full-text search, single items, stored
// representations and source applications.

#include <algorithm>
#include <set>
#include <unordered_map>

#include "ClipCore/ClipSchema.h"
#include "ClipCore/ClipStore.h"

namespace morvelt::clip {
namespace {

// Rows that fail to decode are dropped, so a page can hold fewer items than its limit without
// being the last one.
std::vector<ClipItemRow> decodeRows(const std::vector<SQLRow>& rows) {
  std::vector<ClipItemRow> out;
  out.reserve(rows.size());
  for (const auto& row : rows) {
    if (auto item = ClipItemRow::fromRow(row)) out.push_back(std::move(*item));
  }
  return out;
}

// Up to this many matches of a tier are read row by row; more walk the creation-time index.
constexpr std::int64_t kSparseMatches = 2000;

// For statements that alias item as i and read item_source beside it, where bare column names
// could be ambiguous.
const std::string& prefixedItemColumns() {
  static const std::string columns = ClipItemRow::columns("i");
  return columns;
}

}  // namespace

// Takes one of two routes: several kinds without an application filter are merged from one
// subquery per kind, anything else is a single ordered statement. In both, parameters are added in
// the order their placeholders appear in the text. A negative limit means no limit.
std::vector<ClipItemRow> ClipStore::recent(std::int64_t limit, std::int64_t offset, const ClipKindFilter& kinds,
                                           const std::optional<std::string>& bundleID) {
  std::string sql;
  std::vector<SQLValue> params;
  if (!bundleID && kinds.kinds.size() > 1) {
    // Several kinds: the newest of each kind from its own index, then the newest of those, so
    // no kind's rows are sorted whole.
    std::string newest;
    for (const ClipKind kind : kinds.kinds) {
      if (!newest.empty()) newest += "\n    UNION ALL ";
      // The extra SELECT around each part is needed because SQLite does not accept ORDER BY and
      // LIMIT directly on a member of a UNION ALL. INDEXED BY makes the statement fail if
      // idx_item_kind is gone or cannot be used, so a schema change to it must be matched here.
      newest +=
          "SELECT * FROM (SELECT rowid_, created_at FROM item INDEXED BY idx_item_kind\n"
          "    WHERE deleted = 0 AND kind = ? ORDER BY created_at DESC, rowid_ DESC LIMIT ?)";
      params.emplace_back(std::string(rawValue(kind)));
      // The whole page may come from one kind, so each part must reach to the end of the page.
      // With limit 20 and offset 40 each kind gives up to 60 rows, and the outer query skips 40
      // and keeps 20.
      params.emplace_back(limit < 0 ? std::int64_t{-1} : limit + std::max<std::int64_t>(offset, 0));
    }
    // The outer ORDER BY is repeated because membership in the IN list carries no order.
    sql = "SELECT " + ClipItemRow::columns() + "\nFROM item i WHERE i.rowid_ IN (\n  SELECT rowid_ FROM (" + newest +
          ")\n  ORDER BY created_at DESC, rowid_ DESC LIMIT ? OFFSET ?)\nORDER BY i.created_at DESC, i.rowid_ DESC;";
    params.emplace_back(limit);
    params.emplace_back(offset);
    return database_->withConnection(
        [&](ClipDatabase::Session& s) { return attachingSources(decodeRows(s.query(sql, params)), bundleID, s); });
  }
  if (bundleID) {
    // The application name is selected with the row because attachingSources adds only the icon
    // when a filter is set.
    sql = "SELECT " + prefixedItemColumns() +
          ", s.app_name FROM item i\nJOIN item_source s ON s.item_id = i.id\nWHERE s.bundle_id = ? AND i.deleted = 0";
    params.emplace_back(*bundleID);
  } else {
    sql = "SELECT " + ClipItemRow::columns() + "\nFROM item i WHERE i.deleted = 0";
  }
  // Must come between the bundle id and the limit, where its text stands in the statement.
  sql += kinds.sql("i.kind", params);
  sql += " ORDER BY i.created_at DESC, i.rowid_ DESC LIMIT ? OFFSET ?;";
  params.emplace_back(limit);
  params.emplace_back(offset);
  return database_->withConnection(
      [&](ClipDatabase::Session& s) { return attachingSources(decodeRows(s.query(sql, params)), bundleID, s); });
}

// Ranked by tier, then newest first, one tier at a time: the rows its expressions match and no
// lower tier's do. A tier with many matches walks down the index of live items by creation
// time and stops as soon as the page is full, so a common prefix costs a few index steps
// instead of a sort of every match; a tier with few matches reads them by row and sorts them.
// The page's rows are then read in one statement.
std::vector<ClipItemRow> ClipStore::search(const std::vector<MatchExpr>& plan, std::int64_t limit,
                                           const ClipKindFilter& kinds, const std::optional<std::string>& bundleID) {
  if (plan.empty()) return recent(limit, 0, kinds, bundleID);
  // The set puts the tiers in ascending order and drops repeats, so the lowest number ranks first.
  std::set<std::int64_t> tiers;
  for (const auto& entry : plan) tiers.insert(entry.tier);

  // Joins the expressions of the tiers that keep accepts and binds them in the same order. UNION
  // removes a row that several of them match.
  auto matching = [&](auto&& keep, std::vector<SQLValue>& params) {
    std::string sql;
    for (const auto& entry : plan) {
      if (!keep(entry.tier)) continue;
      if (!sql.empty()) sql += " UNION ";
      sql += "SELECT rowid FROM item_fts WHERE item_fts MATCH ?";
      params.emplace_back(entry.expr);
    }
    return sql;
  };

  return database_->withConnection([&](ClipDatabase::Session& s) {
    std::vector<std::int64_t> ranked;
    for (const std::int64_t tier : tiers) {
      // What the page still needs: with limit 50 and 30 rows found, the next tier may add 20. A
      // negative limit stays at -1, so every tier is read.
      const std::int64_t remaining = limit < 0 ? -1 : limit - static_cast<std::int64_t>(ranked.size());
      if (remaining == 0) break;
      // Few matches: read them by row and sort; many: walk the creation-time index.
      std::int64_t matches = 0;
      for (const auto& entry : plan) {
        if (entry.tier != tier) continue;
        // Counting stops at 2001 per expression, enough to know that the threshold is passed. A
        // row matched by two expressions counts twice, so two with the same 1500 rows give 3000
        // and choose the index walk. That affects only the speed, not which rows are found.
        const auto counted = s.scalar(
            "SELECT count(*) FROM (SELECT rowid FROM item_fts WHERE item_fts MATCH ? LIMIT ?);",
            {entry.expr, kSparseMatches + 1});
        matches += counted ? counted->intValue().value_or(0) : 0;
      }
      const bool sparse = matches <= kSparseMatches;
      std::vector<SQLValue> params;
      // NOT INDEXED still lets SQLite look rows up by rowid. The other form depends on
      // idx_item_recent and fails to prepare without it.
      std::string sql =
          sparse ? "SELECT i.rowid_ FROM item i NOT INDEXED\nWHERE i.deleted = 0 AND i.rowid_ IN ("
                 : "SELECT i.rowid_ FROM item i INDEXED BY idx_item_recent\nWHERE i.deleted = 0 AND i.rowid_ IN (";
      sql += matching([&](std::int64_t t) { return t == tier; }, params);
      sql += ")";
      // An item that also matches a lower tier was ranked there already; leaving it out keeps each
      // item in the list once. The first tier has nothing below it, and its list would be empty.
      if (*tiers.begin() < tier) {
        sql += " AND i.rowid_ NOT IN (";
        sql += matching([&](std::int64_t t) { return t < tier; }, params);
        sql += ")";
      }
      sql += kinds.sql("i.kind", params);
      if (bundleID) {
        // EXISTS tests for the source without joining it, so it cannot multiply an item's row.
        sql +=
            " AND EXISTS (SELECT 1 FROM item_source s\n"
            "             WHERE s.item_id = i.id AND s.bundle_id = ?)";
        params.emplace_back(*bundleID);
      }
      sql += "\nORDER BY i.created_at DESC\nLIMIT ?;";
      params.emplace_back(remaining);
      for (const auto& row : s.query(sql, params)) {
        if (const auto rowid = row.empty() ? std::nullopt : row[0].intValue()) ranked.push_back(*rowid);
      }
    }
    if (ranked.empty()) return std::vector<ClipItemRow>{};

    std::unordered_map<std::int64_t, ClipItemRow> byRowid;
    // One parameter is set aside for the bundle id. With a connection limit of 999, 2000 ranked
    // rows are read in pieces of 998, 998 and 4.
    const std::size_t perStatement = static_cast<std::size_t>(std::max(2, s.variableLimit() - 1));
    for (std::size_t start = 0; start < ranked.size(); start += perStatement) {
      const std::size_t end = std::min(ranked.size(), start + perStatement);
      std::vector<SQLValue> params;
      std::string sql = "SELECT " + prefixedItemColumns();
      if (bundleID) {
        // Bound before the row ids because its placeholder stands in the column list, ahead of the
        // IN list.
        sql += ", (SELECT app_name FROM item_source WHERE item_id = i.id AND bundle_id = ?)";
        params.emplace_back(*bundleID);
      }
      sql += "\nFROM item i WHERE i.rowid_ IN (";
      for (std::size_t i = start; i < end; ++i) {
        sql += i > start ? ", ?" : "?";
        params.emplace_back(ranked[i]);
      }
      sql += ");";
      for (auto& row : decodeRows(s.query(sql, params))) {
        const auto key = row.rowid;
        byRowid.emplace(key, std::move(row));
      }
    }
    std::vector<ClipItemRow> rows;
    rows.reserve(ranked.size());
    // The IN list returns rows in no set order, so the ranking is restored from ranked. An id
    // whose row was not decoded is passed over.
    for (const std::int64_t rowid : ranked) {
      const auto it = byRowid.find(rowid);
      if (it != byRowid.end()) rows.push_back(std::move(it->second));
    }
    return attachingSources(std::move(rows), bundleID, s);
  });
}

std::vector<ClipItemRow> ClipStore::search(std::string_view query, const ClipSearch& using_, std::int64_t limit,
                                           const ClipKindFilter& kinds, const std::optional<std::string>& bundleID) {
  // A query that yields an empty plan lists the newest items instead of finding nothing.
  return search(using_.matchPlan(query), limit, kinds, bundleID);
}

std::int64_t ClipStore::liveItemCount() {
  return database_->withConnection([](ClipDatabase::Session& s) -> std::int64_t {
    const auto value = s.scalar("SELECT count(*) FROM item WHERE deleted = 0;");
    return value ? value->intValue().value_or(0) : 0;
  });
}

// Counts the same items that the count cap in applyCaps works on.
std::int64_t ClipStore::unpinnedItemCount() {
  return database_->withConnection([](ClipDatabase::Session& s) -> std::int64_t {
    const auto value = s.scalar("SELECT count(*) FROM item WHERE deleted = 0 AND pinned = 0;");
    return value ? value->intValue().value_or(0) : 0;
  });
}

// Under a filter all rows share one application, so a single icon lookup serves them all; without
// one, each item gets its own latest source.
std::vector<ClipItemRow> ClipStore::attachingSources(std::vector<ClipItemRow> rows,
                                                     const std::optional<std::string>& filter,
                                                     ClipDatabase::Session& session) {
  if (rows.empty()) return rows;
  if (!filter) return namingMostRecentSources(std::move(rows), session);
  const auto icon = session.scalar("SELECT png FROM app_icon WHERE bundle_id = ?;", {*filter});
  std::optional<Bytes> png;
  if (icon && icon->blobIf() != nullptr) png = *icon->blobIf();
  // Assigned even when no icon was found, which leaves the field empty.
  for (auto& row : rows) row.sourceIcon = png;
  return rows;
}

std::vector<ClipItemRow> ClipStore::namingMostRecentSources(std::vector<ClipItemRow> rows,
                                                            ClipDatabase::Session& session) {
  struct Decision {
    std::optional<std::string> name;
    std::optional<Bytes> icon;
  };
  std::unordered_map<std::string, Decision> decided;
  // One statement per page; a list longer than the connection's parameter limit is read in
  // as few pieces as that limit allows.
  const std::size_t perStatement = static_cast<std::size_t>(std::max(1, session.variableLimit() - 1));
  for (std::size_t start = 0; start < rows.size(); start += perStatement) {
    const std::size_t end = std::min(rows.size(), start + perStatement);
    std::string sql =
        "SELECT s.item_id, s.app_name, i.png FROM item_source s\n"
        "LEFT JOIN app_icon i ON i.bundle_id = s.bundle_id\n"
        "WHERE s.bundle_id <> ? AND s.item_id IN (";
    std::vector<SQLValue> params;
    params.reserve(end - start + 1);
    params.emplace_back(std::string(ClipSchema::unknownBundleID));
    for (std::size_t i = start; i < end; ++i) {
      if (i > start) sql += ", ";
      sql += "?";
      params.emplace_back(rows[i].id);
    }
    sql += ")\nORDER BY s.item_id, s.last_at DESC, s.bundle_id;";
    for (const auto& result : session.query(sql, params)) {
      if (result.size() != 3 || result[0].textIf() == nullptr) continue;
      const std::string& itemID = *result[0].textIf();
      // Rows of an item arrive latest first, so its first row decides and the rest are ignored,
      // even if that first one has no name or icon. Equal times are settled by the smaller bundle
      // id.
      if (decided.contains(itemID)) continue;
      Decision d;
      if (result[1].textIf() != nullptr) d.name = *result[1].textIf();
      if (result[2].blobIf() != nullptr) d.icon = *result[2].blobIf();
      decided.emplace(itemID, std::move(d));
    }
  }
  // An item whose only source is the unknown bundle has no decision, so its name and icon are
  // cleared.
  for (auto& row : rows) {
    const auto it = decided.find(row.id);
    row.sourceAppName = it == decided.end() ? std::nullopt : it->second.name;
    row.sourceIcon = it == decided.end() ? std::nullopt : it->second.icon;
  }
  return rows;
}

// Does not filter on deleted: a tombstone is returned too, and the caller has to check the flag,
// as acceptedItemID does.
std::optional<ClipItemRow> ClipStore::item(std::string_view id) {
  const auto rows = database_->withConnection([&](ClipDatabase::Session& s) {
    return s.query("SELECT " + ClipItemRow::columns() + " FROM item i WHERE i.id = ?;", {std::string(id)});
  });
  for (const auto& row : rows) {
    if (auto decoded = ClipItemRow::fromRow(row)) return decoded;
  }
  return std::nullopt;
}

// Returns the stored content ordered by item index and then by type. Erased items give an empty
// list, because their representation rows are gone. Blob files are read after the database call
// has returned.
std::vector<CapturedRep> ClipStore::payload(std::string_view id) {
  const auto rows = database_->withConnection([&](ClipDatabase::Session& s) {
    return s.query(
        "SELECT uti, item_index, inline_data, blob_hash FROM representation\n"
        "WHERE item_id = ? ORDER BY item_index, uti;",
        {std::string(id)});
  });
  std::vector<CapturedRep> out;
  out.reserve(rows.size());
  for (const auto& row : rows) {
    if (row.size() != 4) continue;
    auto uti = row[0].textValue();
    // Only an index stored as a number is accepted; a row with a null or text index is skipped.
    const bool numeric = row[1].kind() == SQLValue::Kind::integer || row[1].kind() == SQLValue::Kind::real;
    const auto index = numeric ? row[1].intValue() : std::nullopt;
    if (!uti || !index) continue;
    // Inline data takes precedence over a blob hash, and a row with neither adds nothing.
    if (auto inlineData = row[2].blobValue()) {
      out.push_back(CapturedRep{std::move(*uti), *index, std::move(*inlineData)});
    } else if (const auto hash = row[3].blobValue()) {
      auto data = blobs_->get(*hash);
      // An unreadable blob fails the whole call, so the caller does not take part of an item for
      // all of it.
      if (!data) throw BlobException(data.error());
      out.push_back(CapturedRep{std::move(*uti), *index, std::move(data).value()});
    }
  }
  return out;
}

// Lists the unknown bundle as well, unlike mostRecentSourceBundle.
std::vector<ItemSourceRow> ClipStore::sources(std::string_view id) {
  const auto rows = database_->withConnection([&](ClipDatabase::Session& s) {
    return s.query(
        "SELECT " + ItemSourceRow::columns() + " FROM item_source\nWHERE item_id = ? ORDER BY last_at DESC, bundle_id;",
        {std::string(id)});
  });
  std::vector<ItemSourceRow> out;
  for (const auto& row : rows) {
    if (auto decoded = ItemSourceRow::fromRow(row)) out.push_back(std::move(*decoded));
  }
  return out;
}

// Uses the same exclusion and order as namingMostRecentSources, so the bundle found here belongs
// to the name and icon shown in a list. Change both together. Empty when the item has no known
// source.
std::optional<std::string> ClipStore::mostRecentSourceBundle(std::string_view id) {
  return database_->withConnection([&](ClipDatabase::Session& s) -> std::optional<std::string> {
    const auto value = s.scalar(
        "SELECT bundle_id FROM item_source\n"
        "WHERE item_id = ? AND bundle_id <> ?\n"
        "ORDER BY last_at DESC, bundle_id LIMIT 1;",
        {std::string(id), std::string(ClipSchema::unknownBundleID)});
    if (!value || value->textIf() == nullptr) return std::nullopt;
    return *value->textIf();
  });
}

}  // namespace morvelt::clip
