// The history list read page by page: every page boundary, filter and way of finding rows
// (walking the index or reading the candidates) must give the same order as one plain sort by
// tier, then newest first; and the list rows carry only what a line shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "ClipStoreFixture.h"

namespace morvelt::clip {
namespace {

using testing::ClipStoreTest;
using testing::fromApp;
using testing::kT0;
using testing::textCapture;

struct Made {
  std::string id;
  std::int64_t createdAt;
  bool gamma;
  bool delta;
  std::string kind;
  std::string bundle;
};

class ClipStoreListingTest : public ClipStoreTest {
 protected:
  // 4,600 items whose creation times are not in insertion order and often equal; every 97th
  // says "gamma", every 401st "delta" (few matches), a fifth are links, and one application
  // supplied only four (so a walk examines thousands of rows without filling a page).
  void fill() {
    database->withConnection([&](ClipDatabase::Session& s) {
      s.transaction([&] {
        for (int n = 0; n < 4600; ++n) {
          const std::int64_t createdAt = kT0 + (n * 7919) % 2300;  // each time twice
          const bool gamma = n % 97 == 0;
          const bool delta = n % 401 == 0;
          const std::string kind = n % 5 == 0 ? "url" : "text";
          const std::string bundle = n % 1300 == 7 ? "org.example.rare"
                                                   : (n % 3 == 0 ? "org.example.a" : "org.example.b");
          const std::string id = "item-" + std::to_string(n);
          std::string text = "alpha";
          if (gamma) text += " gamma";
          if (delta) text += " delta";
          s.execute(
              "INSERT INTO item(id, kind, content_hash, search_text, created_at, updated_at, origin_device_id) "
              "VALUES(?, ?, x'00', ?, ?, ?, 'device-1');",
              {id, kind, text, createdAt, createdAt});
          s.execute("INSERT INTO item_source(item_id, bundle_id, first_at, last_at) VALUES(?, ?, 0, 0);", {id, bundle});
          made.push_back({id, createdAt, gamma, delta, kind, bundle});
        }
        // A tombstone is never listed.
        s.execute("UPDATE item SET deleted = 1, deleted_at = 1 WHERE id = 'item-5';");
      });
    });
    made.erase(made.begin() + 5);
  }

  // Every page of a list, read `pageSize` rows at a time, joined.
  std::vector<std::string> allPages(const std::vector<MatchExpr>& plan, std::int64_t pageSize,
                                    const ClipKindFilter& kinds, const std::optional<std::string>& bundle) {
    std::vector<std::string> out;
    std::optional<ClipListCursor> cursor;
    for (int pages = 0; pages < 10000; ++pages) {
      const auto page = store->listPage(plan, pageSize, kinds, bundle, cursor);
      EXPECT_LE(static_cast<std::int64_t>(page.rows.size()), pageSize);
      for (const auto& row : page.rows) out.push_back(row.id);
      if (!page.next) break;
      EXPECT_FALSE(page.rows.empty() && pages > 0 && !page.next) << "a page without rows must end the list";
      cursor = page.next;
    }
    return out;
  }

  // One plain sort: tier (what the plan's tiers make of each item), then newest first, then
  // insertion order.
  std::vector<std::string> sorted(const std::function<std::optional<int>(const Made&)>& tier,
                                  const std::optional<std::string>& kind, const std::optional<std::string>& bundle) {
    std::vector<std::pair<int, const Made*>> keep;
    for (const auto& m : made) {
      const auto t = tier(m);
      if (!t || (kind && m.kind != *kind) || (bundle && m.bundle != *bundle)) continue;
      keep.emplace_back(*t, &m);
    }
    std::stable_sort(keep.begin(), keep.end(), [](const auto& a, const auto& b) {
      if (a.first != b.first) return a.first < b.first;
      return a.second->createdAt > b.second->createdAt;
    });
    std::vector<std::string> out;
    for (const auto& [t, m] : keep) out.push_back(m->id);
    return out;
  }

  std::vector<Made> made;
};

TEST_F(ClipStoreListingTest, PagesJoinIntoOnePlainSortWhateverTheFilterAndPageSize) {
  fill();
  const std::vector<MatchExpr> everything;
  const std::vector<MatchExpr> tiered{{R"("alpha"*)", 1}, {R"("gamma"*)", 0}};  // many matches: a walk
  const std::vector<MatchExpr> few{{R"("delta"*)", 0}};                         // few matches: read whole
  const std::vector<MatchExpr> none{{R"("omega"*)", 0}};
  auto all = [](const Made&) { return std::optional<int>(0); };
  auto tiers = [](const Made& m) { return std::optional<int>(m.gamma ? 0 : 1); };
  auto deltas = [](const Made& m) { return m.delta ? std::optional<int>(0) : std::nullopt; };
  auto nothing = [](const Made&) { return std::optional<int>(); };

  struct Case {
    const char* name;
    const std::vector<MatchExpr>* plan;
    std::function<std::optional<int>(const Made&)> tier;
    std::optional<std::string> kind;
    std::optional<std::string> bundle;
    std::int64_t pageSize;
  };
  const std::string rare = "org.example.rare";
  const Case cases[] = {
      {"every item", &everything, all, {}, {}, 20},
      {"every item, odd pages", &everything, all, {}, {}, 7},
      {"every link", &everything, all, "url", {}, 50},
      {"one application", &everything, all, {}, "org.example.a", 100},
      {"a rare application (the walk gives up)", &everything, all, {}, rare, 3},
      {"two tiers, many matches", &tiered, tiers, {}, {}, 20},
      {"two tiers, pages across the tier change", &tiered, tiers, {}, {}, 13},
      {"two tiers, links of a rare application", &tiered, tiers, "url", rare, 2},
      {"few matches", &few, deltas, {}, {}, 2},
      {"few matches of one application", &few, deltas, {}, "org.example.b", 1},
      {"no match", &none, nothing, {}, {}, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ClipKindFilter kinds = c.kind ? ClipKindFilter(*clipKind(*c.kind)) : ClipKindFilter();
    EXPECT_EQ(allPages(*c.plan, c.pageSize, kinds, c.bundle), sorted(c.tier, c.kind, c.bundle));
  }
}

// A common term's first page comes from the newest items tested in a scratch full-text table;
// whatever the text, the term or the page size, the rows are the ones the store's own index
// matches, in the list's order.
TEST_F(ClipStoreListingTest, NewestItemsTestedApartMatchAsTheIndexDoes) {
  const std::vector<std::pair<std::string, std::string>> texts{
      {"Ticket-1204 Release notes", ""},
      {"ticket-12 draft", "еуыл"},
      {"Ünïcödé café naïve", ""},
      {"ЗВІТ за квітень, звітність", "pdsn"},
      {"it's o'clock, it\u2019s late", ""},
      {"foo/bar baz.qux user@example.org", ""},
      {"tea tee to", "ntt"},
      {"nothing of the kind", ""},
      {"release-candidate rel", ""},
      {"", "ticket variants only"},
  };
  database->withConnection([&](ClipDatabase::Session& s) {
    s.transaction([&] {
      for (int n = 0; n < 240; ++n) {
        const auto& [text, variants] = texts[static_cast<std::size_t>(n * 7 % 10)];
        const std::int64_t createdAt = kT0 + (n * 37) % 120;  // out of insertion order, each time twice
        s.execute(
            "INSERT INTO item(id, kind, content_hash, search_text, search_variants, created_at, updated_at, "
            "origin_device_id, deleted) VALUES(?, 'text', x'00', ?, ?, ?, ?, 'device-1', ?);",
            {"item-" + std::to_string(n), text.empty() ? SQLValue::null() : SQLValue::text(text),
             variants.empty() ? SQLValue::null() : SQLValue::text(variants), createdAt, createdAt,
             std::int64_t{n % 31 == 3 ? 1 : 0}});
      }
    });
  });
  // The index's own answer: each tier's matches, less those of a lower tier, newest first.
  auto indexed = [&](const std::vector<MatchExpr>& plan) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    std::set<std::int64_t> tiers;
    for (const auto& e : plan) tiers.insert(e.tier);
    for (const auto tier : tiers) {
      std::string sql = "SELECT i.id FROM item i WHERE i.deleted = 0 AND i.rowid_ IN (SELECT 0";
      std::vector<SQLValue> params;
      for (const auto& e : plan) {
        if (e.tier != tier) continue;
        sql += " UNION SELECT rowid FROM item_fts WHERE item_fts MATCH ?";
        params.push_back(SQLValue::text(e.expr));
      }
      sql += ") ORDER BY i.created_at DESC, i.rowid_ ASC;";
      database->withConnection([&](ClipDatabase::Session& s) {
        for (const auto& row : s.query(sql, params)) {
          auto id = *row[0].textValue();
          if (seen.insert(id).second) out.push_back(std::move(id));
        }
      });
    }
    return out;
  };
  const std::vector<std::vector<MatchExpr>> plans{
      {{R"("t"*)", 0}},
      {{R"("ticket-12"*)", 0}},
      {{R"("ticket"*)", 0}, {R"("еуыл"*)", 1}},
      {{R"("unicode"*)", 0}},
      {{R"("cafe" AND "naive"*)", 0}},
      {{R"("звіт"*)", 0}, {R"("pdsn"*)", 1}},
      {{R"("it's"*)", 0}},
      {{R"("it’s"*)", 0}},
      {{R"("foo/bar"*)", 0}},
      {{R"("user@example.o"*)", 0}},
      {{R"("release"*)", 1}, {R"("rel"*)", 0}},
      {{R"("variants"*)", 0}},
      {{R"("absent"*)", 0}},
  };
  for (const auto& plan : plans) {
    SCOPED_TRACE(plan.front().expr);
    const auto expected = indexed(plan);
    for (const std::int64_t pageSize : {1, 3, 20, 500}) {
      SCOPED_TRACE(pageSize);
      EXPECT_EQ(allPages(plan, pageSize, {}, std::nullopt), expected);
    }
  }
}

TEST_F(ClipStoreListingTest, AFirstPageEndsWhereTheNextBegins) {
  fill();
  const auto first = store->listPage({}, 10);
  ASSERT_EQ(first.rows.size(), 10u);
  ASSERT_TRUE(first.next);
  EXPECT_EQ(first.next->createdAt, first.rows.back().createdAt);
  EXPECT_EQ(first.next->rowid, first.rows.back().rowid);
  const auto second = store->listPage({}, 10, {}, std::nullopt, first.next);
  ASSERT_FALSE(second.rows.empty());
  EXPECT_NE(second.rows.front().id, first.rows.back().id);

  // A page of nothing keeps its place; the end of the list has no next page.
  EXPECT_EQ(store->listPage({}, 0, {}, std::nullopt, first.next).next, first.next);
  const auto last = store->listPage({}, 100'000);
  EXPECT_EQ(last.rows.size(), made.size());
  EXPECT_FALSE(last.next);
}

TEST_F(ClipStoreListingTest, ListRowsCarryALineAndNothingHeavy) {
  const std::string longText(400, 'x');
  const auto plain = store->insert(textCapture(longText), fromApp("org.example.a", "App A"), kT0).id();
  store->insert(textCapture(longText), fromApp("org.example.b"), kT0 + 10);  // the same text again, from B
  const auto unknown = store->insert(textCapture("nobody"), SourceAttribution::unknown(), kT0 + 20).id();
  const auto picture = store
                           ->insert(CapturedContent(ClipKind::image, {{"public.png", 0, testing::bytesOf("png")}},
                                                    std::nullopt, std::nullopt, testing::bytesOf("thumb")),
                                    fromApp("org.example.a", "App A"), kT0 + 30)
                           .id();
  store->setPinned(unknown, true, kT0 + 40);
  store->storeIcon(testing::bytesOf("icon-a"), "org.example.a", kT0);

  const auto page = store->listPage({}, 10);
  ASSERT_EQ(page.rows.size(), 3u);
  const auto& image = page.rows[0];
  EXPECT_EQ(image.id, picture);
  EXPECT_EQ(image.kind, ClipKind::image);
  EXPECT_TRUE(image.hasThumbnail);
  EXPECT_EQ(image.sourceBundleID, "org.example.a");
  EXPECT_EQ(image.sourceAppName, "App A");
  const auto& nobody = page.rows[1];
  EXPECT_EQ(nobody.id, unknown);
  EXPECT_TRUE(nobody.pinned);
  EXPECT_FALSE(nobody.sourceBundleID || nobody.sourceAppName || nobody.hasThumbnail);
  const auto& text = page.rows[2];
  EXPECT_EQ(text.id, plain);
  EXPECT_EQ(text.previewText, std::string(ClipListRow::previewLimit, 'x'));
  EXPECT_EQ(text.useCount, 1);
  EXPECT_EQ(text.sourceBundleID, "org.example.b");  // the most recent source
  EXPECT_FALSE(text.sourceAppName);

  // Filtered by application A, the row is named after A.
  const auto filtered = store->listPage({}, 10, {}, std::string("org.example.a"));
  ASSERT_EQ(filtered.rows.size(), 2u);
  EXPECT_EQ(filtered.rows[1].sourceBundleID, "org.example.a");
  EXPECT_EQ(filtered.rows[1].sourceAppName, "App A");

  // Thumbnails and icons are read on their own.
  EXPECT_EQ(store->thumbnail(picture), testing::bytesOf("thumb"));
  EXPECT_FALSE(store->thumbnail(plain));
  EXPECT_EQ(store->icon("org.example.a"), testing::bytesOf("icon-a"));
  EXPECT_FALSE(store->icon("org.example.b"));
}

}  // namespace
}  // namespace morvelt::clip
