// Speed and size of the clipboard history store: inserts, searches, the newest rows, sweeps
// and the database's size against the text it holds. Runs in a throw-away data folder.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ClipCore/BlobStore.h"
#include "ClipCore/ClipDatabase.h"
#include "ClipCore/ClipSchema.h"
#include "ClipCore/ClipSearch.h"
#include "ClipCore/ClipStore.h"
#include "ClipCore/ContentHash.h"
#include "ClipCore/RetentionSweeper.h"
#include "ClipCore/TextNormalizer.h"
#include "ClipCore/UUIDv7.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using namespace morvelt;
using namespace morvelt::clip;

namespace {

constexpr std::string_view kKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
// Base time in milliseconds. Row number n is stamped kT0 + n, so rows have distinct, rising times
// and "newest" has one answer: over 5,000 rows the last is at kT0 + 4,999.
constexpr std::int64_t kT0 = 1'700'000'000'000;

const std::vector<std::string>& vocabulary() {
  // Built once, on the first call, and then shared. Several words start with "th", which is what
  // makes the "th" query common; the Cyrillic ones take two bytes a letter in UTF-8, so byte
  // counts run ahead of letter counts.
  static const std::vector<std::string> words = [] {
    std::vector<std::string> w{
        "the",     "this",     "that",       "there",    "then",      "they",       "through",    "thanks",  "meeting",
        "project", "release",  "build",      "server",   "client",    "report",     "invoice",    "address", "street",
        "monday",  "friday",   "review",     "change",   "request",   "deploy",     "config",     "value",   "error",
        "warning", "update",   "version",    "customer", "order",     "shipping",   "payment",    "draft",   "letter",
        "please",  "attached", "schedule",   "minutes",  "agenda",    "привіт",     "дякую",      "зустріч", "проєкт",
        "звіт",    "рахунок",  "адреса",     "вулиця",   "понеділок", "пʼятниця",   "перегляд",   "зміна",   "запит",
        "версія",  "клієнт",   "замовлення", "доставка", "оплата",    "лист",       "будь",       "ласка",   "додаток",
        "розклад", "протокол", "порядок",    "денний",   "привет",    "спасибо",    "встреча",    "отчёт",   "счёт",
        "улица",   "пятница",  "изменение",  "заказ",    "письмо",    "пожалуйста", "расписание", "and",     "for",
        "with",    "from",     "into",       "over",     "under",     "about",      "after",      "before",  "при",
        "про",     "для",      "від",        "на"};
    return w;
  }();
  return words;
}

// A clipboard-like text: a sentence or a paragraph, with one rare ticket number.
std::string makeText(std::mt19937& rng, int serial) {
  const auto& words = vocabulary();
  std::uniform_int_distribution<int> lengthPick(0, 9);
  const int shape = lengthPick(rng);
  // Shapes 0 to 3 give 3, 6, 9 or 12 words, shapes 4 to 7 give 45, 50, 55 or 60, and shapes 8 and
  // 9 give 120: four short texts and four middling ones to two long ones, 48 words on average.
  const int count = shape < 4 ? 3 + shape * 3 : (shape < 8 ? 25 + shape * 5 : 120);
  std::uniform_int_distribution<std::size_t> wordPick(0, words.size() - 1);
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += (i % 17 == 0) ? ".\n" : " ";
    text += words[wordPick(rng)];
  }
  // Starting at 100000 keeps the number at six digits for serials up to 899,999, so no ticket is
  // the beginning of another. It also makes each text of a run unique, even when the same words
  // are drawn.
  text += " ticket-" + std::to_string(100000 + serial);
  return text;
}

struct Bench {
  morvelt::testing::TempFolder temporary{"morvelt-bench-"};  // removed after the store closes
  // Must stay below `temporary`: members are initialized in the order they are declared, and this
  // one reads the folder's path.
  const fs::path& root = temporary.path();
  std::shared_ptr<ClipDatabase> database;
  std::shared_ptr<BlobStore> blobs;
  std::shared_ptr<ClipStore> store;
  std::int64_t textBytes = 0;

  Bench() {
    database = std::make_shared<ClipDatabase>(root / "clip.db", kKey, "bench", ClipDatabase::Schema::clip());
    blobs = *BlobStore::open(root / "Blobs", *crypto::SymmetricKey::fromHex(kKey));
    store = std::make_shared<ClipStore>(database, blobs, "device-bench", "Bench", kT0);
  }
  // Lets go of the store before closing the database under it; the folder goes last, as the first
  // member declared. Whatever is given the store, like the sweeper in BM_Sweep5000, is declared
  // after the Bench so that it is destroyed before this runs.
  ~Bench() {
    store.reset();
    database->close();
  }
  // A copy would close the same database a second time, and its `root` would still refer to the
  // first one's folder.
  Bench(const Bench&) = delete;
  Bench& operator=(const Bench&) = delete;

  // Static, so that a caller can prepare the content outside the timed part. The text goes in both
  // as the bytes of the only representation and as the text itself.
  static CapturedContent capture(const std::string& text) {
    return CapturedContent(ClipKind::text, {{"public.utf8-plain-text", 0, Bytes(text.begin(), text.end())}}, text,
                           TextNormalizer::preview(text, 512));
  }

  // Items inserted through the store, one transaction each.
  void fill(int items, int firstSerial = 0) {
    // The seed follows the first serial, so the same range gives the same texts on each run and
    // another range gives other words.
    std::mt19937 rng(static_cast<std::mt19937::result_type>(firstSerial + 7));
    const SourceAttribution source{RunningAppRef{"org.example.editor", "Editor", 1}, std::nullopt, false, std::nullopt};
    for (int i = 0; i < items; ++i) {
      const std::string text = makeText(rng, firstSerial + i);
      textBytes += static_cast<std::int64_t>(text.size());
      store->insert(capture(text), source, kT0 + firstSerial + i);
    }
  }

  // The same rows as `fill`, written in one transaction (for large histories).
  void bulkFill(int items) {
    // Another seed than `fill` has for serial 0: the rows agree in form, times and ticket numbers,
    // but not in their words.
    std::mt19937 rng(11);
    UUIDv7::Generator ids;
    database->withConnection([&](ClipDatabase::Session& s) {
      // One commit covers the whole history, where `fill` pays for one per item. The SQL below
      // goes around `ClipStore::insert`, so the hash, preview and folded search text are worked
      // out here, and a change to these tables' columns has to be repeated here by hand.
      s.transaction([&] {
        for (int i = 0; i < items; ++i) {
          const std::string text = makeText(rng, i);
          textBytes += static_cast<std::int64_t>(text.size());
          const auto content = capture(text);
          const auto hash = ContentHash::canonical(content);
          // The item and its representation get the same millisecond, so only the bits after the
          // timestamp tell the two ids apart.
          const std::string id = UUIDv7::text(ids.next(static_cast<std::uint64_t>(kT0 + i)));
          const std::string repID = UUIDv7::text(ids.next(static_cast<std::uint64_t>(kT0 + i)));
          // The item goes in first, as the next two rows carry its id. The literal rep_count of 1
          // has to match the single representation inserted below, and 'device-bench' is the
          // device id the store was opened with.
          s.execute(
              "INSERT INTO item(id, kind, content_hash, preview_text, search_text, byte_size, rep_count, "
              "created_at, updated_at, origin_device_id) VALUES(?, 'text', ?, ?, ?, ?, 1, ?, ?, 'device-bench');",
              {id, Bytes(hash.begin(), hash.end()), content.previewText, TextNormalizer::folded(text), content.byteSize,
               kT0 + i, kT0 + i});
          // The bytes go into the row itself whatever their length, so `bulkFill` writes nothing
          // to the blob folder.
          s.execute(
              "INSERT INTO representation(id, item_id, uti, item_index, byte_size, inline_data) "
              "VALUES(?, ?, 'public.utf8-plain-text', 0, ?, ?);",
              {repID, id, content.byteSize, content.reps[0].data});
          s.execute(
              "INSERT INTO item_source(item_id, bundle_id, app_name, first_at, last_at) "
              "VALUES(?, 'org.example.editor', 'Editor', ?, ?);",
              {id, kT0 + i, kT0 + i});
        }
      });
    });
  }
};

// Sorts the caller's samples in place, so their order in time is lost afterwards. With no samples
// it sets no counters.
void reportPercentiles(benchmark::State& state, std::vector<double>& ms) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  auto at = [&](double q) {
    // Takes the sample at the rounded-down q × n. Of 200 samples p50 is index 100 and p95 index
    // 190; of only two, both land on index 1, the slower one.
    return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * static_cast<double>(ms.size())))];
  };
  state.counters["p50_ms"] = at(0.50);
  state.counters["p95_ms"] = at(0.95);
  state.counters["max_ms"] = ms.back();
}

// Runs `f` once and drops what it returns, so callers carry results out through captures. The
// steady clock keeps a change of the system time out of the figure.
template <class F>
double timedMs(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Inserting text items, one transaction each (target: at least 2,000 a second).
void BM_InsertText(benchmark::State& state) {
  Bench bench;
  std::mt19937 rng(3);
  const SourceAttribution source{RunningAppRef{"org.example.editor", "Editor", 1}, std::nullopt, false, std::nullopt};
  int serial = 0;
  for (auto _ : state) {
    // Making the text and its preview is kept out of the measured time. The history grows with
    // each insert, so the result is an average over a growing store.
    state.PauseTiming();
    const auto content = Bench::capture(makeText(rng, serial));
    state.ResumeTiming();
    benchmark::DoNotOptimize(bench.store->insert(content, source, kT0 + serial));
    ++serial;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InsertText)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();

// One search plan over a history of `range(0)` items; range(1): 0 selective, 1 two-letter prefix.
void BM_Search(benchmark::State& state) {
  const auto items = static_cast<int>(state.range(0));
  const bool common = state.range(1) == 1;
  Bench bench;
  // Large histories take the one-transaction path, as this set-up is repeated for each pair of
  // arguments.
  if (items <= 5000) bench.fill(items);
  else bench.bulkFill(items);
  const ClipSearch planner(std::make_shared<IdentityQueryExpander>(), ClipSearch::maxVariants, ClipSearch::maxTerms);
  std::mt19937 rng(5);
  // Both ends are included, so each ticket asked for exists: 100000 to 104999 for 5,000 items.
  std::uniform_int_distribution<int> pick(0, items - 1);
  std::vector<double> ms;
  std::size_t found = 0;
  for (auto _ : state) {
    const std::string query = common ? "th" : "ticket-" + std::to_string(100000 + pick(rng));
    // The search gets the planner, not a finished plan, so planning done inside it is timed too.
    // Adding up the sizes also keeps the result in use.
    ms.push_back(timedMs([&] { found += bench.store->search(query, planner, 60).size(); }));
  }
  reportPercentiles(state, ms);
  state.counters["rows"] = static_cast<double>(found) / static_cast<double>(std::max<std::size_t>(1, ms.size()));
}
// The fixed count gives the percentiles 200 samples and spares the library's trial runs, each of
// which would build the history again.
BENCHMARK(BM_Search)
    ->Args({5000, 0})
    ->Args({5000, 1})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200)
    ->UseRealTime();

// The first page (20 rows) of the history panel's list over `range(0)` items; range(1): 0
// selective, 1 two-letter prefix, 2 no query; then the page after it.
void BM_ListFirstPage(benchmark::State& state) {
  const auto items = static_cast<int>(state.range(0));
  const auto shape = state.range(1);
  Bench bench;
  if (items <= 5000) bench.fill(items);
  else bench.bulkFill(items);
  const ClipSearch planner(std::make_shared<IdentityQueryExpander>(), ClipSearch::maxVariants, ClipSearch::maxTerms);
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> pick(0, items - 1);
  std::vector<double> ms;
  std::vector<double> nextMs;
  std::size_t found = 0;
  for (auto _ : state) {
    const std::string query = shape == 1 ? "th" : (shape == 2 ? "" : "ticket-" + std::to_string(100000 + pick(rng)));
    // Planned before the clock starts, so unlike BM_Search the figures here cover the listing
    // alone.
    const auto plan = planner.matchPlan(query);
    ClipListPage page;
    ms.push_back(timedMs([&] { page = bench.store->listPage(plan, 20); }));
    found += page.rows.size();
    // Only a page that names a next one adds a sample, so next200_p95_ms is missing when no query
    // had a second page.
    if (page.next) {
      nextMs.push_back(
          timedMs([&] { benchmark::DoNotOptimize(bench.store->listPage(plan, 200, {}, std::nullopt, page.next)); }));
    }
  }
  reportPercentiles(state, ms);
  if (!nextMs.empty()) {
    std::sort(nextMs.begin(), nextMs.end());
    // Scaled by n - 1, so the index can't pass the end: 200 samples give 189, one below what
    // reportPercentiles picks.
    state.counters["next200_p95_ms"] = nextMs[static_cast<std::size_t>(0.95 * static_cast<double>(nextMs.size() - 1))];
  }
  state.counters["rows"] = static_cast<double>(found) / static_cast<double>(std::max<std::size_t>(1, ms.size()));
}
BENCHMARK(BM_ListFirstPage)
    ->Args({5000, 0})
    ->Args({5000, 1})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({100000, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200)
    ->UseRealTime();

// The newest 60 rows with their sources (target: under 1 ms).
void BM_Recent60(benchmark::State& state) {
  Bench bench;
  bench.fill(static_cast<int>(state.range(0)));
  std::vector<double> ms;
  for (auto _ : state) {
    ms.push_back(timedMs([&] { benchmark::DoNotOptimize(bench.store->recent(60)); }));
  }
  reportPercentiles(state, ms);
}
// The time column is in microseconds but the counters are in milliseconds, so the 1 ms target
// reads 1000 in one and 1 in the other.
BENCHMARK(BM_Recent60)->Arg(5000)->Unit(benchmark::kMicrosecond)->Iterations(500)->UseRealTime();

// A retention sweep over 5,000 items (target: under 1 s); range(0): 0 nothing to cap, 1 the
// count cap halves the history.
void BM_Sweep5000(benchmark::State& state) {
  std::vector<double> ms;
  for (auto _ : state) {
    // A fresh history each time, since a sweep that caps it leaves less for the next. Filling it
    // counts in the benchmark's own time column; the sweep alone is in the counters.
    Bench bench;
    bench.fill(5000);
    RetentionPolicy policy;
    if (state.range(0) == 1) policy.maxItems = 2500;
    RetentionSweeper sweeper(policy, bench.store, bench.blobs, bench.root / "Blobs");
    SweepReport report;
    // The sweep's "now" is about five seconds after the newest item, so the whole history is at
    // most ten seconds old.
    ms.push_back(timedMs([&] { report = sweeper.sweep(kT0 + 10'000); }));
    state.counters["tombstoned"] = static_cast<double>(report.tombstoned);
  }
  reportPercentiles(state, ms);
}
BENCHMARK(BM_Sweep5000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The database's size against the text it stores (target: at most 5 times). range(0): 0 the
// mixed clipboard texts of the other benchmarks, otherwise texts of that many words.
void BM_SizeRatio(benchmark::State& state) {
  for (auto _ : state) {
    Bench bench;
    if (state.range(0) == 0) {
      bench.fill(5000);
    } else {
      const auto& words = vocabulary();
      std::mt19937 rng(17);
      const SourceAttribution source{RunningAppRef{"org.example.editor", "Editor", 1}, std::nullopt, false,
                                     std::nullopt};
      for (int i = 0; i < 5000; ++i) {
        std::string text;
        for (int w = 0; w < state.range(0); ++w) text += words[rng() % words.size()] + " ";
        text += "ticket-" + std::to_string(i);
        // `fill` keeps this total itself; this loop inserts directly and has to add to it, or the
        // ratio would be wrong.
        bench.textBytes += static_cast<std::int64_t>(text.size());
        bench.store->insert(Bench::capture(text), source, kT0 + i);
      }
    }
    // Comes before both size readings, so db_bytes and ratio describe the same compacted database.
    bench.store->compact();
    state.counters["db_bytes"] = static_cast<double>(bench.store->fileByteSize());
    state.counters["text_bytes"] = static_cast<double>(bench.textBytes);
    // Each text counts once here, though the database also holds its preview and folded search
    // text. A 4 MB file over 1 MB of text gives 4.
    state.counters["ratio"] = static_cast<double>(bench.store->fileByteSize()) /
                              static_cast<double>(std::max<std::int64_t>(1, bench.textBytes));
  }
}
BENCHMARK(BM_SizeRatio)->Arg(0)->Arg(8)->Arg(60)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
