#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ClipCore/ClipDatabase.h"
#include "ClipCore/ClipSchema.h"
#include "ClipCore/DatabaseKey.h"
#include "ClipCore/RulesSchema.h"
#include "support/TempHome.h"

namespace morvelt::clip {
namespace {

using Session = ClipDatabase::Session;

class SchemaTest : public ::testing::Test {
 protected:
  std::unique_ptr<ClipDatabase> open(const ClipDatabase::Schema& schema, const char* name) {
    return std::make_unique<ClipDatabase>(home.dataHome() / "Morvelt" / name, key, "7", schema);
  }
  static std::set<std::string> names(ClipDatabase& db, const char* type) {
    std::set<std::string> out;
    db.withConnection([&](Session& s) {
      for (const auto& row :
           s.query("SELECT name FROM sqlite_master WHERE type=? AND name NOT LIKE 'sqlite_%';", {type})) {
        out.insert(*row.at(0).textValue());
      }
    });
    return out;
  }

  testing::TempHome home;
  std::string key = DatabaseKey::generate();
};

std::string failureText(const std::function<void()>& body) {
  try {
    body();
  } catch (const ClipDatabase::Failure& failure) {
    return failure.message();
  }
  return "<no failure>";
}

TEST_F(SchemaTest, ANewClipboardFileHoldsEveryObjectOfVersionTwo) {
  EXPECT_EQ(ClipSchema::tokenize.size(), 55u);
  EXPECT_EQ(ClipSchema::migrationV1().size(), 21u);
  auto db = open(ClipDatabase::Schema::clip(), "clip.db");
  const auto tables = names(*db, "table");
  for (const char* table : {"schema_version", "device", "item", "representation", "blob", "item_source", "app_rule",
                            "app_icon", "item_fts"}) {
    EXPECT_TRUE(tables.count(table)) << table;
  }
  EXPECT_EQ(
      names(*db, "index"),
      (std::set<std::string>{"idx_item_recent", "idx_item_hash", "idx_item_kind", "idx_item_pinned", "idx_item_sync",
                             "idx_item_tomb", "idx_rep_item", "idx_rep_blob", "idx_blob_gc", "idx_src_bundle"}));
  EXPECT_EQ(names(*db, "trigger"), (std::set<std::string>{"item_ai", "item_ad", "item_au"}));
}

class ClipContentTest : public SchemaTest {
 protected:
  void SetUp() override {
    db = open(ClipDatabase::Schema::clip(), "clip.db");
    db->execute("INSERT INTO device(id, name, last_seen_at) VALUES('dev', 'Mac', 1);");
  }
  void insertItem(const std::string& id, const std::string& searchText, const std::string& kind = "text") {
    db->withConnection([&](Session& s) {
      s.execute(
          "INSERT INTO item(id, kind, content_hash, search_text, created_at, updated_at, origin_device_id) "
          "VALUES(?, ?, ?, ?, 1, 1, 'dev');",
          {id, kind, Bytes(32, 1), searchText});
    });
  }
  std::vector<std::string> search(const std::string& match) {
    std::vector<std::string> ids;
    db->withConnection([&](Session& s) {
      for (const auto& row : s.query("SELECT item.id FROM item_fts JOIN item ON item.rowid_ = item_fts.rowid "
                                     "WHERE item_fts MATCH ? ORDER BY item.id;",
                                     {match})) {
        ids.push_back(*row.at(0).textValue());
      }
    });
    return ids;
  }
  std::unique_ptr<ClipDatabase> db;
};

TEST_F(ClipContentTest, ConstraintsRefuseRowsTheStoreMustNeverWrite) {
  EXPECT_EQ(
      failureText([&] { insertItem("a", "x", "TEXT"); }),
      "CHECK constraint failed: kind IN ('text','rtf','html','image','fileURL',\n'url','color','filePromise','snippet')");
  EXPECT_NE(failureText([&] { insertItem("b", "x", "file"); }).find("CHECK constraint failed"), std::string::npos);
  EXPECT_EQ(failureText([&] {
              db->execute(
                  "INSERT INTO item(id, kind, content_hash, created_at, updated_at, origin_device_id) "
                  "VALUES('c', 'text', x'00', 1, 1, 'nobody');");
            }),
            "FOREIGN KEY constraint failed");
  insertItem("d", "x");
  const std::string rep =
      "INSERT INTO representation(id, item_id, uti, item_index, byte_size) VALUES(?, 'd', 'public.utf8-plain-text', 0, 1);";
  db->execute(rep, {"r1"});
  EXPECT_NE(failureText([&] { db->execute(rep, {"r2"}); }).find("UNIQUE constraint failed"), std::string::npos);
}

TEST_F(ClipContentTest, DeletingAnItemTakesItsRepresentationsAndSources) {
  insertItem("a", "x");
  db->execute("INSERT INTO representation(id, item_id, uti, byte_size) VALUES('r', 'a', 't', 1);");
  db->execute("INSERT INTO item_source(item_id, bundle_id, first_at, last_at) VALUES('a', 'app', 1, 1);");
  db->execute("DELETE FROM item WHERE id='a';");
  EXPECT_EQ(db->scalar("SELECT (SELECT count(*) FROM representation) + (SELECT count(*) FROM item_source);"), "0");
}

TEST_F(ClipContentTest, TheFullTextIndexFollowsLiveItemsByPrefix) {
  insertItem("a", "quarterly report draft");
  insertItem("b", "quartz crystal");
  struct Row {
    const char* match;
    std::vector<std::string> ids;
  };
  const std::vector<Row> rows = {
      {"qu*", {"a", "b"}}, {"qua*", {"a", "b"}}, {"quarte*", {"a"}}, {"report", {"a"}}, {"cry*", {"b"}}, {"zz*", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.match);
    EXPECT_EQ(search(row.match), row.ids);
  }
  db->execute("UPDATE item SET search_text='minutes of meeting' WHERE id='a';");
  EXPECT_EQ(search("report"), std::vector<std::string>{});
  EXPECT_EQ(search("minu*"), std::vector<std::string>{"a"});
  db->execute("UPDATE item SET deleted=1, deleted_at=2 WHERE id='a';");
  EXPECT_EQ(search("minu*"), std::vector<std::string>{});
  db->execute("DELETE FROM item WHERE id='b';");
  EXPECT_EQ(search("cry*"), std::vector<std::string>{});
  EXPECT_TRUE(db->integrityCheck());
}

TEST_F(ClipContentTest, TokenCharactersKeepAWordWhole) {
  const std::vector<std::string> words = {"don't",      "don\u2019t", "don\u02BCt", "me@home.org",
                                          "well-known", "snake_case", "c++"};
  for (std::size_t i = 0; i < words.size(); ++i) insertItem(std::to_string(i), words[i]);
  for (std::size_t i = 0; i < words.size(); ++i) {
    SCOPED_TRACE(words[i]);
    // The whole word is one token; its tail alone is none.
    std::string quoted = "\"";
    for (const char c : words[i]) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    quoted += "\"";
    EXPECT_EQ(search(quoted), std::vector<std::string>{std::to_string(i)});
  }
  EXPECT_EQ(search("home"), std::vector<std::string>{});
  EXPECT_EQ(search("known"), std::vector<std::string>{});
  EXPECT_EQ(search("case"), std::vector<std::string>{});
}

TEST_F(SchemaTest, ANewRulesFileHoldsEveryObjectOfVersionThree) {
  auto db = open(ClipDatabase::Schema::rules(), "rules.db");
  EXPECT_EQ(db->schemaVersion(), 3);
  EXPECT_EQ(names(*db, "table"),
            (std::set<std::string>{"schema_version", "app_profile", "word_exception", "transform_chain", "snippet"}));
  EXPECT_EQ(names(*db, "index"),
            (std::set<std::string>{"idx_exception_live", "idx_exception_sync", "idx_profile_sync", "idx_transform_live",
                                   "idx_transform_sync", "idx_snippet_live", "idx_snippet_sync"}));
  const std::string insert =
      "INSERT INTO app_profile(scope_kind, scope_key, policy, created_at, updated_at, origin_device_id) "
      "VALUES(?, 'com.example', 1, 1, 1, 'dev');";
  db->execute(insert, {"0"});
  db->execute(insert, {"1"});
  EXPECT_NE(failureText([&] { db->execute(insert, {"0"}); }).find("UNIQUE constraint failed"), std::string::npos);
}

TEST_F(SchemaTest, ARulesFileAtVersionOneGainsTransformsAndSnippets) {
  auto v1 = ClipDatabase::Schema::rules();
  v1.version = 1;
  open(v1, "rules.db")->close();
  auto db = open(ClipDatabase::Schema::rules(), "rules.db");
  EXPECT_EQ(db->scalar("SELECT group_concat(version) FROM schema_version;"), "1,3");
  EXPECT_EQ(db->scalar("SELECT count(*) FROM sqlite_master WHERE name IN ('transform_chain', 'snippet');"), "2");
}

}  // namespace
}  // namespace morvelt::clip
