/*
 * Checks that exception rows survive being saved as JSON and that loading tells an empty list from
 * damaged content. The fixture gives each test its own temporary home, and row() builds rows with
 * either all optional fields or none. Tests go through save and load, or place raw text with
 * write() to see how load takes it. A failed save must leave the earlier file readable.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LayoutCore/ExceptionStore.h"
#include "support/FileText.h"
#include "support/TempHome.h"

namespace morvelt::layout {
namespace {

// `full` gives a hard skip with every optional field set; otherwise the row is a learned penalty
// with those fields absent. Together they cover both stored forms.
ExceptionRow row(std::uint64_t stringHash, bool full) {
  ExceptionRow r;
  // The id is fixed so that two calls with the same arguments give equal rows, which the
  // comparisons after loading rely on.
  r.id = *Uuid::parse("6BA7B810-9DAD-41D1-80B4-00C04FD430C8");
  r.stringHash = stringHash;
  r.kind = full ? ExceptionRow::Kind::hardSkip : ExceptionRow::Kind::bias;
  r.bias = full ? 0 : 1.5;
  r.undoCount = full ? 0 : 2;
  r.createdAt = 1'700'000'000'000;
  r.updatedAt = 1'700'000'000'500;
  if (full) {
    r.scope = "org.example.editor";
    r.keySeq = std::vector<std::uint8_t>{5, 0, 4, 2};
    // All 64 bits are set, so storing the hash as a signed number or a double would change it.
    r.keySeqHash = 0xFFFF'FFFF'FFFF'FFFFULL;
    r.sampleText = "ghbdsn";
    r.windowStart = 1'700'000'000'100;
    r.offeredInWindow = true;
  }
  return r;
}

class FileExceptionStoreTest : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return home.root() / "exceptions.json"; }
  // The temporary stream closes at the end of the statement, so the text is on disk before a store
  // reads it.
  void write(const std::string& text) const { std::ofstream(file(), std::ios::binary) << text; }
  testing::TempHome home;
};

TEST_F(FileExceptionStoreTest, RowsRoundTripFieldForField) {
  // The first hash has its top bit set and lies above the signed range; the second row checks that
  // absent fields stay absent.
  const std::vector<ExceptionRow> rows = {row(0x8000'0000'0000'0001ULL, true), row(42, false)};
  FileExceptionStore store(file());
  ASSERT_TRUE(store.save(rows).ok());
  EXPECT_EQ(store.load().value(), rows);
  // Saving goes through a temporary file beside the target, which must be gone afterwards.
  EXPECT_FALSE(std::filesystem::exists(file().string() + ".tmp"));
}

TEST_F(FileExceptionStoreTest, LoadsEmptyListsAndRefusesWhatIsNotAnArrayOfRows) {
  struct Row {
    const char* name;
    std::optional<std::string> content;  // nothing: no file
    std::optional<ExceptionStoreFailure::Kind> failure;
  };
  // A missing file and one of zero bytes both count as an empty list. Anything else must be an
  // array of valid rows, so a wrong outer type, an unknown kind and cut-off text are refused.
  const std::vector<Row> rows = {
      {"missing", std::nullopt, std::nullopt},
      {"zero bytes", "", std::nullopt},
      {"empty array", "[]", std::nullopt},
      {"an object", "{}", ExceptionStoreFailure::Kind::invalidJSON},
      {"kind 2",
       R"([{"id":"6BA7B810-9DAD-41D1-80B4-00C04FD430C8","scope":"","stringHash":1,"kind":2,"bias":0,)"
       R"("undoCount":0,"createdAt":1,"updatedAt":1}])",
       ExceptionStoreFailure::Kind::invalidJSON},
      {"not JSON", "[{", ExceptionStoreFailure::Kind::invalidJSON},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // Removes what the previous case wrote, so that "missing" really has no file; removing an
    // absent file is no error.
    std::filesystem::remove(file());
    if (r.content) write(*r.content);
    const auto loaded = FileExceptionStore(file()).load();
    if (r.failure) {
      ASSERT_FALSE(loaded.ok());
      EXPECT_EQ(loaded.error().kind, *r.failure);
    } else {
      ASSERT_TRUE(loaded.ok()) << loaded.error().describe();
      EXPECT_TRUE(loaded->empty());
    }
  }
}

TEST_F(FileExceptionStoreTest, WritesOneKeyPerLineInOrderAndKeepsTheOldFileWhenAWriteFails) {
  FileExceptionStore store(file());
  ASSERT_TRUE(store.save({row(7, true)}).ok());
  const std::string text = testing::fileText(file());
  std::vector<std::string> keys;
  // A line break, four blanks and a quote mark the start of a row's key, six characters in all, so
  // the name runs from `at + 6` to the next quote. Finding thirteen names in this way also shows
  // that each key has its own line.
  for (std::size_t at = text.find("\n    \""); at != std::string::npos; at = text.find("\n    \"", at + 1)) {
    keys.push_back(text.substr(at + 6, text.find('"', at + 6) - at - 6));
  }
  EXPECT_EQ(keys,
            (std::vector<std::string>{"bias", "createdAt", "id", "keySeq", "keySeqHash", "kind", "offeredInWindow",
                                      "sampleText", "scope", "stringHash", "undoCount", "updatedAt", "windowStart"}));

  // The temporary file cannot be made: the save fails and the earlier file is untouched.
  std::filesystem::create_directory(file().string() + ".tmp");
  // A directory already holds the temporary name, so the save stops before it reaches the real
  // file.
  EXPECT_FALSE(store.save({row(8, false)}).ok());
  EXPECT_EQ(store.load().value(), std::vector<ExceptionRow>{row(7, true)});
}

TEST_F(FileExceptionStoreTest, TheStandardStoreIsInAFolderNamedAfterTheApplication) {
  const auto store = FileExceptionStore::standard("com.hollowmarsh.morvelt");
  ASSERT_TRUE(store.ok());
  EXPECT_EQ(store->url(), home.dataHome() / "com.hollowmarsh.morvelt" / "exceptions.json");
  // standard() creates the folder, but the file itself appears only with the first save.
  EXPECT_TRUE(std::filesystem::is_directory(store->url().parent_path()));
  EXPECT_FALSE(std::filesystem::exists(store->url()));
  // The name becomes a single folder, so an empty name, a parent reference and a name with a
  // separator are refused.
  for (const char* bad : {"", "..", "a/b"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(FileExceptionStore::standard(bad).ok());
  }
}

}  // namespace
}  // namespace morvelt::layout
