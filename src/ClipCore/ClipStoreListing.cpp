// The clip store's long lists: a history list read page by page (every live item, or the
// matches of a search plan, optionally of some kinds and one source application), and the
// thumbnails and icons its rows show once they come into view.
//
// A page is read from where the previous one ended (a cursor on tier, creation time and row
// id), so reading page 500 costs what reading page 1 does. Within a tier the rows are found
// one of two ways:
// - walking the index of live items newest first and testing each row (its kind, its source,
//   whether the tier's expressions match it), which stops as soon as the page is full: the
//   cheap way when most rows pass, as for every live item or a common prefix;
// - reading every candidate (the tier's full-text matches, the source's items or the kinds'
//   items) and sorting them: the cheap way when few rows pass.
// A walk that examines a few thousand rows without filling its page hands over to reading the
// candidates, so neither way can run away on a list that does not suit it.
// A search term the index cannot test row by row (a prefix of one character, or of four and
// more) would make the index merge the whole list of its matches for every statement. Such a
// tier first tests the newest items in a scratch full-text table (an in-memory copy made with
// the same tokenizer), which fills the page of a common term; otherwise its matches are made
// once, kept in the scratch database, and the two ways above read them from there.

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <set>
#include <thread>
#include <unordered_map>

#include "ClipCore/ClipSchema.h"
#include "ClipCore/ClipStore.h"

namespace morvelt::clip {
namespace {

// A tier with up to this many full-text matches reads them; more are found by walking.
constexpr std::int64_t kFewMatches = 2000;
// Rows a walk examines per step, and in all before it hands over to reading the candidates.
constexpr std::int64_t kWalkWindow = 1000;
constexpr std::int64_t kWalkBudget = 4000;
// Live items a search first tests in a scratch index: per row wanted in its first window, and
// in all.
constexpr std::int64_t kSamplePerRow = 3;
constexpr std::int64_t kSampleBudget = 2000;
// Live items whose sources one step of the source count reads.
constexpr std::int64_t kSourceWindow = 1000;
constexpr std::chrono::microseconds kSourcePause{500};

// One row of the list's order: tier, then newest first (creation time down, row id up).
struct Place {
  std::int64_t rowid = 0;
  std::int64_t createdAt = 0;
};

// " AND (<created> < ? OR (<created> = ? AND <rowid> > ?))" for the rows after a place, with
// the creation time also as a range the index can use.
std::string afterSQL(std::string_view alias, const std::optional<Place>& after, std::vector<SQLValue>& params) {
  if (!after) return {};
  const std::string created = std::string(alias) + ".created_at";
  const std::string rowid = std::string(alias) + ".rowid_";
  params.emplace_back(after->createdAt);
  params.emplace_back(after->createdAt);
  params.emplace_back(after->rowid);
  return " AND " + created + " <= ? AND (" + created + " < ? OR " + rowid + " > ?)";
}

// The tier's expressions as one test of a row: "(EXISTS (...) OR EXISTS (...))".
std::string matchesSQL(const std::vector<MatchExpr>& plan, const std::function<bool(std::int64_t)>& keep,
                       std::string_view rowid, std::vector<SQLValue>& params) {
  std::string sql;
  for (const auto& entry : plan) {
    if (!keep(entry.tier)) continue;
    sql += sql.empty() ? "(" : " OR ";
    sql += "EXISTS (SELECT 1 FROM item_fts WHERE item_fts MATCH ? AND rowid = ";
    sql += rowid;
    sql += ")";
    params.push_back(SQLValue::text(entry.expr));
  }
  if (!sql.empty()) sql += ")";
  return sql;
}

// Whether an expression is one term of two or three characters searched as a prefix ("th"*).
// The full-text index keeps such prefixes (prefix='2 3'), so a test of one row against it is
// cheap, cheaper than making the set of a common prefix's matches.
bool indexedPrefix(const std::string& expr) {
  if (expr.size() < 4 || expr.front() != '"' || expr.compare(expr.size() - 2, 2, "\"*") != 0) return false;
  const std::string_view term(expr.data() + 1, expr.size() - 3);
  if (term.find('"') != std::string_view::npos || term.find(' ') != std::string_view::npos) return false;
  const auto characters = std::count_if(term.begin(), term.end(), [](char c) { return (c & 0xC0) != 0x80; });
  return characters == 2 || characters == 3;
}

// The tier's expressions as one set of row ids: "SELECT rowid ... UNION SELECT rowid ...".
std::string matchSetSQL(const std::vector<MatchExpr>& plan, const std::function<bool(std::int64_t)>& keep,
                        std::vector<SQLValue>& params, std::string_view table = "item_fts",
                        std::string_view schema = "main") {
  std::string sql;
  for (const auto& entry : plan) {
    if (!keep(entry.tier)) continue;
    if (!sql.empty()) sql += " UNION ";
    sql += "SELECT rowid FROM ";
    sql += schema;
    sql += '.';
    sql += table;
    sql += " WHERE ";
    sql += table;
    sql += " MATCH ?";
    params.push_back(SQLValue::text(entry.expr));
  }
  return sql;
}

// A full-text table of its own, made exactly as the clip store's, in a database in memory that
// is attached to the connection while it lives: a few rows copied into it are tested against a
// search's expressions with the same tokens and the same query language as the store's index,
// without the index's whole list of a common prefix's matches being made.
class ScratchIndex {
 public:
  static constexpr std::string_view schema = "morvelt_scratch";
  static constexpr std::string_view table = "item_fts";

  explicit ScratchIndex(ClipDatabase::Session& session) : session_(session) {
    session_.run("ATTACH DATABASE ':memory:' AS " + std::string(schema) + " KEY '';");
    try {
      session_.run("CREATE VIRTUAL TABLE " + std::string(schema) + "." + std::string(table) +
                   " USING fts5(search_text, search_variants, tokenize=\"" + std::string(ClipSchema::tokenize) +
                   "\", columnsize=0);");
    } catch (...) {
      detach();
      throw;
    }
  }
  ~ScratchIndex() { detach(); }
  ScratchIndex(const ScratchIndex&) = delete;
  ScratchIndex& operator=(const ScratchIndex&) = delete;

 private:
  void detach() noexcept {
    try {
      session_.run("DETACH DATABASE " + std::string(schema) + ";");
    } catch (...) {  // NOLINT(bugprone-empty-catch): the attachment goes with the connection at worst
    }
  }
  ClipDatabase::Session& session_;
};

std::vector<Place> places(const std::vector<SQLRow>& rows) {
  std::vector<Place> out;
  out.reserve(rows.size());
  for (const auto& row : rows) {
    if (row.size() < 2) continue;
    const auto rowid = row[0].intValue();
    const auto created = row[1].intValue();
    if (rowid && created) out.push_back(Place{*rowid, *created});
  }
  return out;
}

std::optional<ClipListRow> listRow(const SQLRow& row) {
  if (row.size() != 11) return std::nullopt;
  ClipListRow r;
  const auto rowid = row[0].intValue();
  const auto* id = row[1].textIf();
  const auto kind = row[2].textIf() != nullptr ? clipKind(*row[2].textIf()) : std::nullopt;
  const auto created = row[5].intValue();
  if (!rowid || id == nullptr || !kind || !created) return std::nullopt;
  r.rowid = *rowid;
  r.id = *id;
  r.kind = *kind;
  if (const auto* preview = row[3].textIf()) r.previewText = *preview;
  r.byteSize = row[4].intValue().value_or(0);
  r.createdAt = *created;
  r.useCount = row[6].intValue().value_or(0);
  r.pinned = row[7].intValue().value_or(0) != 0;
  r.redaction = row[8].intValue().value_or(0);
  if (const auto* reason = row[9].textIf()) r.redactionReason = *reason;
  r.hasThumbnail = row[10].intValue().value_or(0) != 0;
  return r;
}

}  // namespace

// What one tier of a list keeps, and the two ways of finding its rows.
struct ClipStore::ListTier {
  const std::vector<MatchExpr>& plan;
  std::int64_t tier = 0;
  std::int64_t lowestTier = 0;
  const ClipKindFilter& kinds;
  const std::optional<std::string>& bundleID;

  // Whether the tier's matches (and those of the tiers before it) were kept in the scratch
  // database by `keepMatches`, for every statement of the tier to read.
  bool keptMatches = false;

  [[nodiscard]] bool searching() const { return !plan.empty(); }

  // The tier's matches (or, `lower`, those of the tiers before it) as one set of row ids.
  std::string matchSet(bool lower, std::vector<SQLValue>& params) const {
    if (keptMatches) {
      return "SELECT rowid_ FROM " + std::string(ScratchIndex::schema) + (lower ? ".lower_matches" : ".tier_matches");
    }
    if (lower)
      return matchSetSQL(
          plan, [&](std::int64_t t) { return t < tier; }, params);
    return matchSetSQL(
        plan, [&](std::int64_t t) { return t == tier; }, params);
  }

  // Makes the tier's matches and those of the tiers before it once, as tables of the scratch
  // database: the statements of a walk and the read after it then share them, where each
  // would make a common prefix's whole set of matches again. Answers how many the tier has.
  std::int64_t keepMatches(ClipDatabase::Session& s) {
    const std::string schema(ScratchIndex::schema);
    for (const bool lower : {false, true}) {
      const std::string table = schema + (lower ? ".lower_matches" : ".tier_matches");
      s.run("CREATE TABLE " + table + "(rowid_ INTEGER PRIMARY KEY);");
      for (const auto& entry : plan) {
        if (lower ? entry.tier >= tier : entry.tier != tier) continue;
        s.execute("INSERT OR IGNORE INTO " + table + " SELECT rowid FROM main.item_fts WHERE item_fts MATCH ?;",
                  {SQLValue::text(entry.expr)});
      }
    }
    keptMatches = true;
    const auto counted = s.scalar("SELECT count(*) FROM " + schema + ".tier_matches;");
    return counted ? counted->intValue().value_or(0) : 0;
  }

  // The tests apart from the search every row of the tier passes, on the alias "i".
  std::string filters(std::vector<SQLValue>& params) const {
    std::string sql = kinds.sql("i.kind", params);
    if (bundleID) {
      sql += " AND EXISTS (SELECT 1 FROM item_source s WHERE s.item_id = i.id AND s.bundle_id = ?)";
      params.push_back(SQLValue::text(*bundleID));
    }
    return sql;
  }

  // Whether a test of each row against the full-text index is cheap: every expression of the
  // tier is a prefix the index keeps.
  [[nodiscard]] bool testsEachRow() const {
    return searching() && std::all_of(plan.begin(), plan.end(),
                                      [&](const MatchExpr& e) { return e.tier > tier || indexedPrefix(e.expr); });
  }

  // The tests every row of the tier passes, on the alias "i".
  std::string tests(std::vector<SQLValue>& params) const {
    std::string sql = filters(params);
    if (testsEachRow()) {
      sql += " AND " + matchesSQL(
                           plan, [&](std::int64_t t) { return t == tier; }, "i.rowid_", params);
      if (lowestTier < tier) {
        sql += " AND NOT " + matchesSQL(
                                 plan, [&](std::int64_t t) { return t < tier; }, "i.rowid_", params);
      }
    } else if (searching()) {
      // The tier's matches as one set, made once per statement: a test of each row against the
      // full-text index would read a common prefix's whole list of matches again for every row.
      sql += " AND i.rowid_ IN (" + matchSet(false, params) + ")";
      if (lowestTier < tier) sql += " AND i.rowid_ NOT IN (" + matchSet(true, params) + ")";
    }
    return sql;
  }

  // Whether every live row passes: a walk then never examines a row it does not keep.
  [[nodiscard]] bool keepsEverything() const { return !searching() && !bundleID && !kinds.restricts(); }

  // Walks the live items newest first from `after`, testing each, a window at a time; stops
  // when `limit` rows passed, the items ran out (`exhausted`) or `budget` rows were examined.
  // `examinedTo` is then the last row examined. Each window is bounded by its last row (found
  // through the index alone), so its test stops at the page's end or at the window's.
  std::vector<Place> walk(ClipDatabase::Session& s, std::optional<Place> after, std::int64_t limit, std::int64_t budget,
                          std::optional<Place>& examinedTo, bool& exhausted) const {
    std::vector<Place> found;
    exhausted = false;
    std::int64_t examined = 0;
    while (static_cast<std::int64_t>(found.size()) < limit && examined < budget) {
      const std::int64_t wanted = limit - static_cast<std::int64_t>(found.size());
      std::optional<Place> bound;
      if (!keepsEverything()) {
        std::vector<SQLValue> boundParams;
        const std::string boundSQL =
            "SELECT i.rowid_, i.created_at FROM item i INDEXED BY idx_item_recent\nWHERE i.deleted = 0" +
            afterSQL("i", after, boundParams) + "\nORDER BY i.created_at DESC, i.rowid_ ASC LIMIT 1 OFFSET ?;";
        boundParams.emplace_back(kWalkWindow - 1);
        const auto boundRow = places(s.query(boundSQL, boundParams));
        if (!boundRow.empty()) bound = boundRow.front();
      }
      std::vector<SQLValue> params;
      std::string sql = "SELECT i.rowid_, i.created_at FROM item i INDEXED BY idx_item_recent\nWHERE i.deleted = 0" +
                        afterSQL("i", after, params);
      if (bound) {
        sql += " AND i.created_at >= ? AND (i.created_at > ? OR i.rowid_ <= ?)";
        params.emplace_back(bound->createdAt);
        params.emplace_back(bound->createdAt);
        params.emplace_back(bound->rowid);
      }
      sql += tests(params) + "\nORDER BY i.created_at DESC, i.rowid_ ASC LIMIT ?;";
      params.emplace_back(wanted);
      const auto passed = places(s.query(sql, params));
      found.insert(found.end(), passed.begin(), passed.end());
      if (!passed.empty()) examinedTo = passed.back();
      if (static_cast<std::int64_t>(passed.size()) == wanted) break;  // the page is full
      if (!bound) {
        exhausted = true;  // the last window ran to the end of the items
        break;
      }
      examined += kWalkWindow;
      after = bound;
      examinedTo = bound;
    }
    return found;
  }

  // What a sample found: the tier's newest rows after the place it began, and whether they are
  // all the tier has there.
  struct Sampled {
    std::vector<Place> found;
    bool ended = false;
  };

  // The newest `limit` rows of the tier after `after`, found among the next few live items:
  // those items are copied into a scratch full-text table and the tier's test (the test the
  // set-based read makes against the store's index) made there. The items are taken a window
  // at a time, each sized by how many of the items before it passed, up to `budget` items.
  // Nothing when the page would not fill within them, so that the caller finds the rows the
  // usual way. The scratch database must be attached.
  std::optional<Sampled> sample(ClipDatabase::Session& s, const std::optional<Place>& after, std::int64_t limit,
                                std::int64_t budget) const {
    const std::string scratchTable = std::string(ScratchIndex::schema) + "." + std::string(ScratchIndex::table);
    std::vector<SQLValue> copyParams;
    std::string copySQL = "INSERT INTO " + scratchTable +
                          "(rowid, search_text, search_variants)\n"
                          "SELECT i.rowid_, i.search_text, i.search_variants FROM item i INDEXED BY "
                          "idx_item_recent\nWHERE i.deleted = 0";
    copySQL += afterSQL("i", after, copyParams);  // the parameters in the order of the text
    copySQL += filters(copyParams);
    copySQL += "\nORDER BY i.created_at DESC, i.rowid_ ASC LIMIT ? OFFSET ?;";
    std::vector<SQLValue> testParams;
    std::string testSQL = "SELECT i.rowid_, i.created_at FROM item i\nWHERE i.rowid_ IN (" +
                          matchSetSQL(
                              plan, [&](std::int64_t t) { return t == tier; }, testParams, ScratchIndex::table,
                              ScratchIndex::schema) +
                          ")";
    if (lowestTier < tier) {
      testSQL += " AND i.rowid_ NOT IN (" +
                 matchSetSQL(
                     plan, [&](std::int64_t t) { return t < tier; }, testParams, ScratchIndex::table,
                     ScratchIndex::schema) +
                 ")";
    }
    testSQL += "\nORDER BY i.created_at DESC, i.rowid_ ASC LIMIT ?;";
    testParams.emplace_back(limit);

    std::int64_t copied = 0;
    std::int64_t window = std::min(budget, limit * kSamplePerRow);
    while (window > 0) {
      auto params = copyParams;
      params.emplace_back(window);
      params.emplace_back(copied);
      s.execute(copySQL, params);
      const std::int64_t added = s.changes();
      copied += added;
      Sampled sampled;
      sampled.found = places(s.query(testSQL, testParams));
      const auto passed = static_cast<std::int64_t>(sampled.found.size());
      sampled.ended = added < window;  // every item after `after` is in the scratch table
      if (passed == limit || sampled.ended) return sampled;
      if (passed == 0) break;
      // The items the page would take at the rate seen so far, and a quarter more.
      const std::int64_t needed = copied * limit / passed * 5 / 4;
      window = std::min(needed, budget) - copied;
    }
    return std::nullopt;
  }

  // Reads every candidate of the tier after `after` and keeps the newest `limit`.
  std::vector<Place> read(ClipDatabase::Session& s, const std::optional<Place>& after, std::int64_t limit) const {
    std::vector<SQLValue> params;
    std::string sql;
    if (searching()) {
      sql = "SELECT i.rowid_, i.created_at FROM item i NOT INDEXED\nWHERE i.deleted = 0 AND i.rowid_ IN (" +
            matchSet(false, params) + ")";
      if (lowestTier < tier) sql += " AND i.rowid_ NOT IN (" + matchSet(true, params) + ")";
      sql += kinds.sql("i.kind", params);
      if (bundleID) {
        sql += " AND EXISTS (SELECT 1 FROM item_source s WHERE s.item_id = i.id AND s.bundle_id = ?)";
        params.push_back(SQLValue::text(*bundleID));
      }
    } else if (bundleID) {
      // The source's items, found through its own index.
      sql =
          "SELECT i.rowid_, i.created_at FROM item_source s INDEXED BY idx_src_bundle\n"
          "CROSS JOIN item i ON i.id = s.item_id\nWHERE s.bundle_id = ? AND i.deleted = 0";
      params.push_back(SQLValue::text(*bundleID));
      sql += kinds.sql("i.kind", params);
    } else {
      sql = "SELECT i.rowid_, i.created_at FROM item i WHERE i.deleted = 0" + kinds.sql("i.kind", params);
    }
    sql += afterSQL("i", after, params);
    sql += "\nORDER BY i.created_at DESC, i.rowid_ ASC LIMIT ?;";
    params.emplace_back(limit);
    return places(s.query(sql, params));
  }
};

ClipListPage ClipStore::listPage(const std::vector<MatchExpr>& plan, std::int64_t limit, const ClipKindFilter& kinds,
                                 const std::optional<std::string>& bundleID,
                                 const std::optional<ClipListCursor>& after) {
  ClipListPage page;
  if (limit <= 0) {
    page.next = after;
    return page;
  }
  std::set<std::int64_t> tiers;
  for (const auto& entry : plan) tiers.insert(entry.tier);
  if (plan.empty()) tiers.insert(0);
  const std::int64_t lowest = *tiers.begin();

  return database_->withConnection([&](ClipDatabase::Session& s) {
    std::vector<std::pair<std::int64_t, Place>> picked;  // tier, place
    bool ended = true;
    for (const std::int64_t tier : tiers) {
      if (after && tier < after->tier) continue;
      const std::int64_t remaining = limit - static_cast<std::int64_t>(picked.size());
      if (remaining <= 0) {
        ended = false;
        break;
      }
      ListTier list{plan, tier, lowest, kinds, bundleID};
      std::optional<Place> from;
      if (after && after->tier == tier) from = Place{after->rowid, after->createdAt};

      // A search the index cannot test row by row first tries the newest few items: a common
      // term fills the page there, long before the set of all its matches would be made. When
      // it does not, the set is made once for the tier's statements. The scratch database is
      // a shortcut only: when it fails, the usual way still answers.
      std::optional<ScratchIndex> scratch;
      std::optional<std::int64_t> matches;
      if (list.searching() && !list.testsEachRow()) {
        std::optional<ListTier::Sampled> sampled;
        try {
          scratch.emplace(s);
          sampled = list.sample(s, from, remaining, kSampleBudget);
          if (!sampled) matches = list.keepMatches(s);
        } catch (const ClipDatabase::Failure&) {
          sampled.reset();
          matches.reset();
          list.keptMatches = false;
        }
        if (sampled) {
          for (const auto& place : sampled->found) picked.emplace_back(tier, place);
          if (sampled->ended && static_cast<std::int64_t>(sampled->found.size()) < remaining) continue;
          ended = false;
          break;
        }
      }

      bool few = false;
      if (matches) {
        few = *matches <= kFewMatches;
      } else if (list.searching()) {
        std::int64_t counted = 0;
        for (const auto& entry : plan) {
          if (entry.tier != tier) continue;
          const auto count = s.scalar(
              "SELECT count(*) FROM (SELECT rowid FROM item_fts WHERE item_fts MATCH ? LIMIT ?);",
              {entry.expr, kFewMatches + 1});
          counted += count ? count->intValue().value_or(0) : 0;
        }
        few = counted <= kFewMatches;
      }
      std::vector<Place> found;
      bool tierEnded = false;
      if (few) {
        found = list.read(s, from, remaining);
      } else {
        std::optional<Place> examinedTo = from;
        bool exhausted = false;
        found = list.walk(s, from, remaining,
                          list.keepsEverything() ? std::numeric_limits<std::int64_t>::max() : kWalkBudget, examinedTo,
                          exhausted);
        tierEnded = exhausted;
        const auto short_ = remaining - static_cast<std::int64_t>(found.size());
        if (short_ > 0 && !exhausted) {
          // The walk found too few: the rest of the tier, read whole, from where it stopped.
          auto rest = list.read(s, examinedTo, short_);
          found.insert(found.end(), rest.begin(), rest.end());
        }
      }
      if (few || !tierEnded) tierEnded = static_cast<std::int64_t>(found.size()) < remaining;
      for (const auto& place : found) picked.emplace_back(tier, place);
      if (!tierEnded) {
        ended = false;
        break;
      }
    }
    if (!ended && !picked.empty()) {
      const auto& [tier, place] = picked.back();
      page.next = ClipListCursor{tier, place.createdAt, place.rowid};
    }
    if (picked.empty()) return page;

    // The rows themselves, in one statement (or as few as the parameter limit allows).
    std::unordered_map<std::int64_t, ClipListRow> byRowid;
    const std::size_t perStatement = static_cast<std::size_t>(std::max(2, s.variableLimit() - 2));
    for (std::size_t start = 0; start < picked.size(); start += perStatement) {
      const std::size_t end = std::min(picked.size(), start + perStatement);
      std::vector<SQLValue> params;
      std::string sql =
          "SELECT i.rowid_, i.id, i.kind, substr(i.preview_text, 1, ?), i.byte_size, i.created_at,\n"
          "    i.use_count, i.pinned, i.redaction, i.redaction_reason, i.thumb_blob IS NOT NULL\n"
          "FROM item i WHERE i.rowid_ IN (";
      params.emplace_back(ClipListRow::previewLimit);
      for (std::size_t i = start; i < end; ++i) {
        sql += i > start ? ", ?" : "?";
        params.emplace_back(picked[i].second.rowid);
      }
      sql += ");";
      for (const auto& row : s.query(sql, params)) {
        if (auto decoded = listRow(row)) {
          const auto key = decoded->rowid;
          byRowid.emplace(key, std::move(*decoded));
        }
      }
    }
    page.rows.reserve(picked.size());
    for (const auto& [tier, place] : picked) {
      const auto it = byRowid.find(place.rowid);
      if (it != byRowid.end()) page.rows.push_back(std::move(it->second));
    }
    nameListSources(page.rows, bundleID, s);
    return page;
  });
}

// The live items drive the join (newest first, each item's sources found by their key), a window
// of items at a time: each window is one short use of the connection, and the count pauses a
// moment between windows so that a caller waiting for the connection (the panel's rows, a
// paste) takes its turn, however long the history is.
std::vector<KnownSource> ClipStore::knownSources(std::int64_t limit) {
  struct Count {
    std::string name;
    std::int64_t hits = 0;
  };
  std::map<std::string, Count> counts;
  const std::string unknown(ClipSchema::unknownBundleID);
  std::optional<Place> after;
  for (bool more = true; more;) {
    if (after) std::this_thread::sleep_for(kSourcePause);
    more = database_->withConnection([&](ClipDatabase::Session& s) {
      std::vector<SQLValue> boundParams;
      const std::string boundSQL =
          "SELECT i.rowid_, i.created_at FROM item i INDEXED BY idx_item_recent\nWHERE i.deleted = 0" +
          afterSQL("i", after, boundParams) + "\nORDER BY i.created_at DESC, i.rowid_ ASC LIMIT 1 OFFSET ?;";
      boundParams.emplace_back(kSourceWindow - 1);
      const auto boundRow = places(s.query(boundSQL, boundParams));
      const std::optional<Place> bound = boundRow.empty() ? std::nullopt : std::optional(boundRow.front());
      std::vector<SQLValue> params;
      params.push_back(SQLValue::text(unknown));
      std::string sql =
          "SELECT s.bundle_id, MAX(s.app_name), SUM(s.hit_count)\n"
          "FROM item i INDEXED BY idx_item_recent\n"
          "CROSS JOIN item_source s ON s.item_id = i.id\n"
          "WHERE s.bundle_id <> ? AND i.deleted = 0" +
          afterSQL("i", after, params);
      if (bound) {
        sql += " AND i.created_at >= ? AND (i.created_at > ? OR i.rowid_ <= ?)";
        params.emplace_back(bound->createdAt);
        params.emplace_back(bound->createdAt);
        params.emplace_back(bound->rowid);
      }
      sql += "\nGROUP BY s.bundle_id;";
      for (const auto& row : s.query(sql, params)) {
        if (row.size() != 3) continue;
        auto bundleID = row[0].textValue();
        auto name = row[1].textValue();
        const auto hits = row[2].intValue();
        if (!bundleID || !hits) continue;
        Count& count = counts[*bundleID];
        // The name the whole count would give: the greatest of the windows' names.
        if (name && *name > count.name) count.name = std::move(*name);
        count.hits += *hits;
      }
      after = bound;
      return bound.has_value();
    });
  }
  std::vector<KnownSource> out;
  out.reserve(counts.size());
  for (auto& [bundleID, count] : counts) {
    out.push_back(KnownSource{bundleID, count.name.empty() ? bundleID : std::move(count.name), count.hits});
  }
  std::stable_sort(out.begin(), out.end(), [](const KnownSource& a, const KnownSource& b) {
    return a.hits != b.hits ? a.hits > b.hits : a.bundleID < b.bundleID;
  });
  if (limit >= 0 && out.size() > static_cast<std::size_t>(limit)) out.resize(static_cast<std::size_t>(limit));
  return out;
}

void ClipStore::nameListSources(std::vector<ClipListRow>& rows, const std::optional<std::string>& filter,
                                ClipDatabase::Session& session) {
  if (rows.empty()) return;
  std::unordered_map<std::string, std::pair<std::string, std::optional<std::string>>> decided;
  const std::size_t perStatement = static_cast<std::size_t>(std::max(1, session.variableLimit() - 1));
  for (std::size_t start = 0; start < rows.size(); start += perStatement) {
    const std::size_t end = std::min(rows.size(), start + perStatement);
    std::vector<SQLValue> params;
    std::string sql = "SELECT s.item_id, s.bundle_id, s.app_name FROM item_source s\nWHERE ";
    if (filter) {
      sql += "s.bundle_id = ?";
      params.push_back(SQLValue::text(*filter));
    } else {
      sql += "s.bundle_id <> ?";
      params.push_back(SQLValue::text(std::string(ClipSchema::unknownBundleID)));
    }
    sql += " AND s.item_id IN (";
    for (std::size_t i = start; i < end; ++i) {
      sql += i > start ? ", ?" : "?";
      params.emplace_back(rows[i].id);
    }
    sql += ")\nORDER BY s.item_id, s.last_at DESC, s.bundle_id;";
    for (const auto& result : session.query(sql, params)) {
      if (result.size() != 3) continue;
      auto itemID = result[0].textValue();
      auto bundleID = result[1].textValue();
      if (!itemID || !bundleID || decided.contains(*itemID)) continue;
      decided.emplace(std::move(*itemID), std::make_pair(std::move(*bundleID), result[2].textValue()));
    }
  }
  for (auto& row : rows) {
    const auto it = decided.find(row.id);
    if (it == decided.end()) continue;
    row.sourceBundleID = it->second.first;
    row.sourceAppName = it->second.second;
  }
}

std::optional<Bytes> ClipStore::thumbnail(std::string_view id) {
  return database_->withConnection([&](ClipDatabase::Session& s) -> std::optional<Bytes> {
    const auto value = s.scalar("SELECT thumb_blob FROM item WHERE id = ?;", {std::string(id)});
    if (!value || value->blobIf() == nullptr) return std::nullopt;
    return *value->blobIf();
  });
}

std::optional<Bytes> ClipStore::icon(std::string_view bundleID) {
  return database_->withConnection([&](ClipDatabase::Session& s) -> std::optional<Bytes> {
    const auto value = s.scalar("SELECT png FROM app_icon WHERE bundle_id = ?;", {std::string(bundleID)});
    if (!value || value->blobIf() == nullptr) return std::nullopt;
    return *value->blobIf();
  });
}

}  // namespace morvelt::clip
