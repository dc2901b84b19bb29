// The raw encrypted connection: one text item inserted per transaction (target: at least 2,000
// a second), and reading the newest rows back.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "ClipCore/ClipDatabase.h"
#include "ClipCore/DatabaseKey.h"
#include "support/TempFolder.h"

namespace morvelt::clip {
namespace {

// Declare it before the database in a benchmark: locals are destroyed in reverse order, so the
// database object goes before the folder that holds its file.
struct Folder : testing::TempFolder {
  Folder() : TempFolder("morvelt-bench-") {}
};

std::string itemText(std::int64_t n) {
  return "Meeting notes " + std::to_string(n) +
         ": the quarterly report draft is due on Friday, "
         "please send comments to the team before noon.";
}

// Writes one item and its representation in a single transaction. The ids come from n, so a caller
// passes a number not yet used in that database: 7 gives "item-7" and "rep-7".
void insertItem(ClipDatabase& db, std::int64_t n) {
  db.withConnection([&](ClipDatabase::Session& s) {
    s.transaction([&] {
      const std::string text = itemText(n);
      // The hash is one byte repeated 32 times, cut from n, so 1 and 257 give the same hash. Both
      // time columns are n itself, which makes a higher number a newer item and gives
      // BM_NewestSixtyRows its order.
      s.execute(
          "INSERT INTO item(id, kind, content_hash, preview_text, search_text, byte_size, rep_count, "
          "created_at, updated_at, origin_device_id, sync_state) "
          "VALUES(?, 'text', ?, ?, ?, ?, 1, ?, ?, 'bench-device', 0);",
          {"item-" + std::to_string(n), Bytes(32, static_cast<std::uint8_t>(n)), text, text,
           static_cast<std::int64_t>(text.size()), n, n});
      // Points back at the item through the same id string, and its byte_size equals the length of
      // inline_data.
      s.execute(
          "INSERT INTO representation(id, item_id, uti, item_index, byte_size, inline_data) "
          "VALUES(?, ?, 'public.utf8-plain-text', 0, ?, ?);",
          {"rep-" + std::to_string(n), "item-" + std::to_string(n), static_cast<std::int64_t>(text.size()),
           Bytes(text.begin(), text.end())});
    });
  });
}

// The key is generated here and not handed back, so this suits benchmarks that keep one
// connection. BM_OpenExistingDatabase reopens its file and therefore holds a key of its own.
std::unique_ptr<ClipDatabase> openClip(const Folder& folder) {
  auto db = std::make_unique<ClipDatabase>(folder.path() / "clip.db", DatabaseKey::generate(), "bench",
                                           ClipDatabase::Schema::clip());
  // insertItem names 'bench-device' as the origin of each item, so that device row is put in
  // first.
  db->execute("INSERT INTO device(id, name, last_seen_at) VALUES('bench-device', 'Bench', 0);");
  return db;
}

void BM_InsertTextItemOneTransactionEach(benchmark::State& state) {
  Folder folder;
  auto db = openClip(folder);
  std::int64_t n = 0;
  // The counter goes up before each insert, so ids start at 1 and the table grows by one item per
  // iteration.
  for (auto _ : state) insertItem(*db, ++n);
  state.SetItemsProcessed(state.iterations());
  db->close();
}
BENCHMARK(BM_InsertTextItemOneTransactionEach)->Unit(benchmark::kMicrosecond);

// The connection's own floor: one small row per transaction, no full-text index involved.
void BM_InsertDeviceRowOneTransactionEach(benchmark::State& state) {
  Folder folder;
  auto db = openClip(folder);
  std::int64_t n = 0;
  for (auto _ : state) {
    ++n;
    db->withConnection([&](ClipDatabase::Session& s) {
      s.transaction([&] {
        // Ids run "d1", "d2" and so on, and cannot meet the 'bench-device' row that openClip
        // added.
        s.execute("INSERT INTO device(id, name, last_seen_at) VALUES(?, 'Bench', ?);", {"d" + std::to_string(n), n});
      });
    });
  }
  state.SetItemsProcessed(state.iterations());
  db->close();
}
BENCHMARK(BM_InsertDeviceRowOneTransactionEach)->Unit(benchmark::kMicrosecond);

void BM_OpenExistingDatabase(benchmark::State& state) {
  Folder folder;
  const std::string key = DatabaseKey::generate();
  // Creates the file and closes it before timing starts, so each iteration opens a database that
  // already exists. The loop must use this same key and schema.
  ClipDatabase(folder.path() / "clip.db", key, "bench", ClipDatabase::Schema::clip()).close();
  for (auto _ : state) {
    ClipDatabase db(folder.path() / "clip.db", key, "bench", ClipDatabase::Schema::clip());
    db.close();
  }
}
BENCHMARK(BM_OpenExistingDatabase)->Unit(benchmark::kMillisecond);

void BM_NewestSixtyRows(benchmark::State& state) {
  Folder folder;
  auto db = openClip(folder);
  // Filling is outside the timed loop. With 5000 items, the sixty highest created_at values are
  // 5000 down to 4941. insertItem doesn't set deleted, so the query's filter relies on the
  // column's default.
  for (std::int64_t n = 1; n <= state.range(0); ++n) insertItem(*db, n);
  for (auto _ : state) {
    auto rows = db->withConnection([](ClipDatabase::Session& s) {
      return s.query(
          "SELECT id, kind, preview_text, created_at FROM item WHERE deleted=0 "
          "ORDER BY created_at DESC LIMIT 60;");
    });
    benchmark::DoNotOptimize(rows);
  }
  db->close();
}
BENCHMARK(BM_NewestSixtyRows)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace morvelt::clip
