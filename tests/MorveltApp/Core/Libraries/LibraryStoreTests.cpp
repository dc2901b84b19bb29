/*
 * Checks what the two SQLite stores write and read back, by running one typed suite over snippets
 * and transform chains alike. The side type supplies the item, store, table and content column,
 * while the fixture supplies a new database and a clock that moves only when a test sets it. Tests
 * save through a store, then compare both the loaded list and the raw rows, because tombstones and
 * stamps show only in the rows. Stores are built freely in mid-test, since the state they share
 * lives in the database. A parameterised suite at the end covers the size limits that apply to
 * snippets.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "LibraryFixtures.h"

namespace morvelt::app {
namespace {

using testing::itemID;
using testing::RulesFixture;
using testing::SnippetSide;
using testing::TransformSide;
using transform::Snippet;

// One stored row as the tests read it back.
struct Stored {
  std::string id;
  // Position in the saved list, counted from 0; a tombstoned row keeps the last one it had.
  std::int64_t sortOrder;
  std::int64_t createdAt;
  std::int64_t updatedAt;
  std::string origin;
  std::int64_t deleted;
  // Empty while the row is live, and cleared again when a deleted row is revived.
  std::optional<std::int64_t> deletedAt;
  // Saved rows read 1 here; a row inserted by plain SQL without this column reads 0.
  std::int64_t syncState;
  friend bool operator==(const Stored&, const Stored&) = default;
};

// Shares the anonymous namespace with the struct so that gtest can find it for failure messages.
void PrintTo(const Stored& r, std::ostream* out) {
  *out << "{" << r.id << " order " << r.sortOrder << " created " << r.createdAt << " updated " << r.updatedAt << " "
       << r.origin << " deleted " << r.deleted << " at " << (r.deletedAt ? std::to_string(*r.deletedAt) : "NULL")
       << " sync " << r.syncState << "}";
}

// gtest builds a new fixture for each test, so every test starts with its own database, clock and
// read counter.
template <class Side>
class LibraryStoreTest : public ::testing::Test, protected RulesFixture {
 protected:
  using Item = typename Side::Item;
  using Store = typename Side::Store;

  // A second device is played by passing another name over the same database. The clock refers to
  // this fixture, so a store must not outlive it.
  Store store(std::string device = "device-a") { return Store(database, std::move(device), clock()); }

  static Item item(int n, std::optional<std::string> name = std::nullopt) { return Side::item(n, std::move(name)); }

  // Every row of the table by identifier.
  std::map<std::string, Stored> stored() {
    // Tombstones are included, as the query has no condition on deleted.
    std::map<std::string, Stored> out;
    for (const auto& r : rows(std::string("SELECT id, sort_order, created_at, updated_at, origin_device_id, deleted, "
                                          "deleted_at, sync_state FROM ") +
                              Side::table + ";")) {
      // Only deleted_at may be NULL and stays an optional; the other columns are dereferenced and
      // must hold a value of the type asked for.
      out[*r[0].textValue()] = {*r[0].textValue(), *r[1].intValue(), *r[2].intValue(), *r[3].intValue(),
                                *r[4].textValue(), *r[5].intValue(), r[6].intValue(),  *r[7].intValue()};
    }
    return out;
  }

  // A failed ASSERT leaves only this helper, not the calling test, which runs on. The text after
  // << is built only on failure, so error() is not asked of a good result.
  void saveOK(const Store& s, const std::vector<Item>& list) {
    const auto saved = s.save(list);
    ASSERT_TRUE(saved.ok()) << saved.error().describe();
  }

  // Uses EXPECT because ASSERT needs a function that returns void; a failed load gives an empty
  // list so the test can go on.
  std::vector<Item> loaded(const Store& s) {
    auto result = s.load();
    EXPECT_TRUE(result.ok()) << result.error().describe();
    return result.ok() ? *result : std::vector<Item>{};
  }
};

using Sides = ::testing::Types<SnippetSide, TransformSide>;
class SideNames {
 public:
  template <class T>
  static std::string GetName(int /*index*/) {
    // Becomes the suffix of the suite's name, as in LibraryStoreTest/Snippets.
    return std::is_same_v<T, SnippetSide> ? "Snippets" : "Transforms";
  }
};
TYPED_TEST_SUITE(LibraryStoreTest, Sides, SideNames);

TYPED_TEST(LibraryStoreTest, SavesTheListInOrderAndStampsEveryRow) {
  const auto s = this->store();
  // The order differs from the identifiers' order, so a load sorted by identifier would fail. The
  // fourth item checks that an empty name survives the round trip.
  const std::vector list{this->item(3), this->item(1), this->item(2), this->item(4, "")};
  this->saveOK(s, list);
  EXPECT_EQ(this->loaded(s), list);
  // One clock reading serves the whole save, which is why all four rows carry the same time.
  EXPECT_EQ(this->clockReads, 1);

  const auto t = this->now;
  const auto rows = this->stored();
  ASSERT_EQ(rows.size(), 4u);
  for (std::int64_t i = 0; i < 4; ++i) {
    // Identifiers are stored in upper case, so the lookup key has to be converted too.
    const auto id = list[static_cast<std::size_t>(i)].id.uppercased();
    EXPECT_EQ(rows.at(id), (Stored{id, i, t, t, "device-a", 0, std::nullopt, 1}));
  }
  // The content column holds the item's text as it is (a chain's steps as their JSON form).
  const auto content =
      this->rows(std::string("SELECT ") + TypeParam::content + " FROM " + TypeParam::table + " WHERE sort_order=0;");
  // Position 0 belongs to the first listed item, item 3, and not to the lowest identifier.
  EXPECT_EQ(content.at(0).at(0), clip::SQLValue(TypeParam::contentOf(list[0])));
}

TYPED_TEST(LibraryStoreTest, MovingRemovingAndRevivingKeepTheFirstCreationAndOrigin) {
  const auto a = this->item(1), b = this->item(2), c = this->item(3);
  const std::int64_t t1 = this->now, t2 = t1 + 1000, t3 = t1 + 2000, t4 = t1 + 3000;
  const auto A = a.id.uppercased(), B = b.id.uppercased(), C = c.id.uppercased();

  this->saveOK(this->store(), {a, b, c});
  this->now = t2;
  // Leaving b out deletes it: its row stays with its old position 1 and gets t2 as both updated
  // and deleted time. The other two swap to c at 0 and a at 1 and keep t1 as their creation time.
  this->saveOK(this->store(), {c, a});
  EXPECT_EQ(this->stored(), (std::map<std::string, Stored>{
                                {A, {A, 1, t1, t2, "device-a", 0, std::nullopt, 1}},
                                {B, {B, 1, t1, t2, "device-a", 1, t2, 1}},
                                {C, {C, 0, t1, t2, "device-a", 0, std::nullopt, 1}},
                            }));

  // Another device brings b back under a new name: the same row lives again.
  this->now = t3;
  // The same number gives the same identifier, so this reaches b's tombstone and not a new row.
  auto renamed = this->item(2, "renamed");
  this->saveOK(this->store("device-b"), {renamed});
  this->now = t4;
  // Saving the same list again restamps the live row with t4, but a and c, deleted at t3, keep
  // that time. The revived row still names device-a, although device-b wrote it last.
  this->saveOK(this->store("device-b"), {renamed});
  EXPECT_EQ(this->stored(), (std::map<std::string, Stored>{
                                {A, {A, 1, t1, t3, "device-a", 1, t3, 1}},
                                {B, {B, 0, t1, t4, "device-a", 0, std::nullopt, 1}},
                                {C, {C, 0, t1, t3, "device-a", 1, t3, 1}},
                            }));
  EXPECT_EQ(this->loaded(this->store()), std::vector{renamed});
}

TYPED_TEST(LibraryStoreTest, AnEmptyListTombstonesEveryLiveRow) {
  this->saveOK(this->store(), {this->item(1), this->item(2)});
  // Moves the clock on so that the deletion time cannot be mistaken for the creation time.
  this->now += 5;
  this->saveOK(this->store(), {});
  EXPECT_TRUE(this->loaded(this->store()).empty());
  for (const auto& [id, row] : this->stored()) {
    EXPECT_EQ(row.deleted, 1) << id;
    EXPECT_EQ(row.deletedAt, this->now) << id;
  }
}

// Positions come from the list as given, so the later entry is stored at 2 and nothing live
// remains at 0; loading needs the order, not an unbroken sequence.
TYPED_TEST(LibraryStoreTest, AnIdentifierListedTwiceKeepsTheLaterEntry) {
  const auto first = this->item(1, "first"), other = this->item(2), later = this->item(1, "later");
  this->saveOK(this->store(), {first, other, later});
  EXPECT_EQ(this->loaded(this->store()), (std::vector{other, later}));
  EXPECT_EQ(this->stored().at(first.id.uppercased()).sortOrder, 2);
}

// Rows this build cannot read (written by a newer version, or damaged) are not part of the
// list the user saw, so a save of that list leaves them live and untouched.
TYPED_TEST(LibraryStoreTest, RowsThatDoNotReadAreSkippedAndSurviveSaves) {
  std::vector<std::string> unreadable;
  // Keeps the generated identifiers clear of items 7 and 8, which are saved further down.
  int n = 100;
  // The arguments are SQL literals, quotes included, so that a caller can pass a blob such as
  // X'00'. Text put between single quotes must not contain one itself.
  const auto insert = [&](const std::string& id, const std::string& name, const std::string& content) {
    this->execute(std::string("INSERT INTO ") + TypeParam::table + "(id, name, " + TypeParam::content +
                  ", sort_order, created_at, updated_at, origin_device_id) VALUES(" + id + ", " + name + ", " +
                  content + ", 0, 5, 5, 'newer-device');");
  };
  // Each row is unreadable for one reason only: here the identifier, next the name, then the
  // content. A check that went missing would therefore show up on its own.
  insert("'not-a-uuid'", "'x'", "'" + TypeParam::contentOf(this->item(1)) + "'");
  unreadable.push_back("not-a-uuid");
  const auto blobName = itemID(++n).uppercased();
  insert("'" + blobName + "'", "X'00'", "'" + TypeParam::contentOf(this->item(1)) + "'");
  unreadable.push_back(blobName);
  for (const auto& content : TypeParam::unreadableContents()) {
    const auto id = itemID(++n).uppercased();
    insert("'" + id + "'", "'newer'", content);
    unreadable.push_back(id);
  }

  const auto s = this->store();
  const auto readable = this->item(7);
  this->saveOK(s, {readable});
  EXPECT_EQ(this->loaded(s), std::vector{readable});

  this->now += 1000;
  // Item 7 is missing from this list and becomes a tombstone, so deletion is at work while the
  // unreadable rows must stay as they are.
  this->saveOK(s, {this->item(8)});
  this->saveOK(s, {});
  const auto rows = this->stored();
  for (const auto& id : unreadable) {
    // Every stamp is still the inserted one: times of 5, the foreign device and a sync state of 0.
    EXPECT_EQ(rows.at(id), (Stored{id, 0, 5, 5, "newer-device", 0, std::nullopt, 0})) << id;
  }
  EXPECT_EQ(rows.at(readable.id.uppercased()).deleted, 1);
  EXPECT_TRUE(this->loaded(s).empty());
}

TYPED_TEST(LibraryStoreTest, AFailureMidwayLeavesTheTableAsItWas) {
  const auto s = this->store();
  this->saveOK(s, {this->item(1), this->item(2)});
  this->now += 1000;
  // Leaves item 3 live and items 1 and 2 deleted, so the snapshot holds both kinds of row.
  this->saveOK(s, {this->item(3)});
  const auto before = this->stored();

  // Makes the database itself refuse one row by name, which gives a failure at a chosen point of
  // the save.
  this->execute(std::string("CREATE TRIGGER refuse BEFORE INSERT ON ") + TypeParam::table +
                " WHEN NEW.name = 'boom' BEGIN SELECT RAISE(ABORT, 'disk trouble'); END;");
  std::vector<typename TypeParam::Item> list{this->item(1)};
  for (int n = 10; n < 18; ++n) list.push_back(this->item(n));
  // The refused row comes last, after one revival and eight new rows, so there is earlier work to
  // roll back.
  list.push_back(this->item(99, "boom"));
  this->now += 1000;
  const auto saved = s.save(list);
  ASSERT_FALSE(saved.ok());
  ASSERT_NE(saved.error().database(), nullptr);
  EXPECT_EQ(saved.error().database()->kind(), clip::ClipDatabase::Failure::Kind::sql);
  // The user reads what to do; the database's own words ("disk trouble") are for nobody.
  EXPECT_EQ(saved.error().describe(), "an unexpected error — see: journalctl -t morvelt");
  // The clock moved on before the save, so even a row that was merely restamped would differ from
  // the snapshot.
  EXPECT_EQ(this->stored(), before);
  EXPECT_EQ(this->loaded(s), std::vector{this->item(3)});
}

TYPED_TEST(LibraryStoreTest, AClosedDatabaseFailsLoadAndSaveWithItsDescription) {
  const auto s = this->store();
  // The store was built before the close and shares this database, so it meets the closed state on
  // its next call.
  this->database->close();
  const auto load = s.load();
  ASSERT_FALSE(load.ok());
  EXPECT_EQ(load.error(), LibraryStoreFailure(clip::ClipDatabase::Failure::closed()));
  EXPECT_EQ(load.error().describe(), "the rules database is closed");
  const auto save = s.save({this->item(1)});
  ASSERT_FALSE(save.ok());
  EXPECT_EQ(save.error().describe(), "the rules database is closed");
}

// MARK: Snippet limits

struct LimitCase {
  // Used as the gtest parameter name, so it must be unique and made of letters and digits only.
  const char* name;
  std::size_t count;
  // Positions must be below the count, since they index the list directly.
  std::vector<std::pair<std::size_t, std::size_t>> bodies;  // position, body size in bytes
  // Empty when the list fits and the save must succeed.
  std::optional<SnippetStoreError> expected;
};

void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.name; }

class SnippetLimitTest : public ::testing::TestWithParam<LimitCase>, protected RulesFixture {};

TEST_P(SnippetLimitTest, ListsOverTheLimitsAreRefusedBeforeAnythingIsTouched) {
  const auto& c = GetParam();
  SQLiteSnippetStore store(database, "device-a", clock());
  ASSERT_TRUE(store.save({SnippetSide::item(9999)}).ok());
  // The seeding save above has read the clock; counting from 0 shows whether the tested save reads
  // it.
  clockReads = 0;

  std::vector<Snippet> list;
  // Item i stands at position i, so an error naming itemID(1) means the second entry.
  for (std::size_t i = 0; i < c.count; ++i) list.push_back(SnippetSide::item(static_cast<int>(i)));
  for (const auto& [position, size] : c.bodies) list[position].body = std::string(size, 'x');
  EXPECT_EQ(SnippetStoreError::check(list), c.expected);

  const auto saved = store.save(list);
  if (!c.expected) {
    EXPECT_TRUE(saved.ok()) << saved.error().describe();
    // The seeded item 9999 is not in the new list and has been tombstoned, so the live rows are
    // exactly the listed ones.
    EXPECT_EQ(rows("SELECT count(*) FROM snippet WHERE deleted=0;").at(0).at(0),
              clip::SQLValue(static_cast<std::int64_t>(c.count)));
    return;
  }
  ASSERT_FALSE(saved.ok());
  ASSERT_NE(saved.error().limits(), nullptr);
  EXPECT_EQ(*saved.error().limits(), *c.expected);
  // No clock reading means the refusal came before any row could be stamped.
  EXPECT_EQ(clockReads, 0);
  const auto kept = store.load();
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(*kept, std::vector{SnippetSide::item(9999)});
}

// Both limits are inclusive: 500 entries and 64 x 1024 = 65,536 bytes still fit, and one more of
// either does not. A list that breaks both is reported by its count.
INSTANTIATE_TEST_SUITE_P(
    Limits, SnippetLimitTest,
    ::testing::Values(LimitCase{"FiveHundredFit", 500, {}, std::nullopt},
                      LimitCase{"FiveHundredAndOneAreTooMany", 501, {}, SnippetStoreError::tooMany()},
                      LimitCase{"CountIsCheckedFirst", 501, {{0, 65'537}}, SnippetStoreError::tooMany()},
                      LimitCase{"ABodyOfExactly64KBFits", 3, {{1, 65'536}}, std::nullopt},
                      LimitCase{"OneByteMoreIsTooLarge", 3, {{1, 65'537}}, SnippetStoreError::tooLarge(itemID(1))},
                      LimitCase{"TheFirstOversizedBodyIsNamed",
                                4,
                                {{2, 70'000}, {3, 65'537}},
                                SnippetStoreError::tooLarge(itemID(2))}),
    [](const ::testing::TestParamInfo<LimitCase>& test) { return std::string(test.param.name); });

TEST(SnippetStoreError, DescribesEachLimit) {
  EXPECT_EQ(SnippetStoreError::tooMany().describe(), "there are more than 500 snippets");
  EXPECT_EQ(SnippetStoreError::tooLarge(itemID(1)).describe(), "a snippet is longer than 64 KB");
}

}  // namespace
}  // namespace morvelt::app
