#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "LayoutCore/KeyLayoutDecoder.h"
#include "LayoutCore/LayoutCatalog.h"
#include "LayoutCore/LayoutChangeObserver.h"
#include "LayoutCore/LayoutResolver.h"
#include "LayoutCore/LayoutSnapshot.h"
#include "LayoutXkb/InMemoryLayoutSource.h"
#include "LayoutXkb/XkbLayoutDecoder.h"
#include "Platform/Base/InMemoryNotificationCenter.h"

using namespace morvelt;
using namespace morvelt::layout;
using xkb::InMemoryLayoutSource;

namespace {

constexpr const char* kUS = "com.apple.keylayout.US";
constexpr const char* kABC = "com.apple.keylayout.ABC";
constexpr const char* kRussianWin = "com.apple.keylayout.RussianWin";
constexpr const char* kUkrainianPC = "com.apple.keylayout.Ukrainian-PC";

LayoutTable decoded(const char* layoutText, const char* sourceID) {
  auto t = xkb::decodeLayout(*xkb::XkbLayoutName::parse(layoutText), sourceID);
  EXPECT_TRUE(t.ok()) << layoutText;
  return t.ok() ? *t : LayoutTable{};
}

InstalledLayout installed(const char* layoutText, const char* sourceID, bool enabled = true) {
  return InMemoryLayoutSource::installed(decoded(layoutText, sourceID), enabled);
}

std::vector<std::string> ids(const std::vector<LayoutTable>& tables) {
  std::vector<std::string> out;
  for (const auto& t : tables) out.push_back(t.sourceID());
  return out;
}

}  // namespace

TEST(KeyLayoutData, RoundTripsAndRejectsMalformedData) {
  for (const char* layoutText : {"us", "ua", "ru(phonetic)", "us(intl)"}) {
    const LayoutTable table = decoded(layoutText, "x");
    const auto again = KeyLayoutDecoder::decode(KeyLayoutDecoder::encode(table), "x", table.keyboardType());
    ASSERT_TRUE(again.ok()) << layoutText;
    EXPECT_EQ(*again, table) << layoutText;
  }
  const std::vector<std::uint8_t> good = KeyLayoutDecoder::encode(decoded("us", "x"));
  std::vector<std::uint8_t> badUtf8 = {'M', 'V', 'K', 'L', 1, 50, 0, 0, 1, 0xFF};
  std::vector<std::uint8_t> repeated = {'M', 'V', 'K', 'L', 1, 50, 0, 0, 1, 'a', 50, 0, 0, 1, 'b'};
  const struct {
    std::vector<std::uint8_t> data;
    KeyLayoutDecoder::DecodeFailure::Kind kind;
  } rows[] = {
      {{}, KeyLayoutDecoder::DecodeFailure::Kind::notKeyLayoutData},
      {{'M', 'V', 'K', 'L', 2}, KeyLayoutDecoder::DecodeFailure::Kind::notKeyLayoutData},
      {std::vector<std::uint8_t>(good.begin(), good.end() - 1), KeyLayoutDecoder::DecodeFailure::Kind::truncated},
      {badUtf8, KeyLayoutDecoder::DecodeFailure::Kind::badText},
      {repeated, KeyLayoutDecoder::DecodeFailure::Kind::repeatedKey},
  };
  for (const auto& row : rows) {
    const auto result = KeyLayoutDecoder::decode(row.data, "x", 41);
    ASSERT_FALSE(result.ok()) << row.data.size();
    EXPECT_EQ(result.error().kind, row.kind) << result.error().describe();
  }
}

TEST(LayoutResolver, KeepsModelledLayoutsMergesIdenticalDataInPreferenceOrder) {
  InstalledLayout broken = installed("ru(mac)", "com.apple.keylayout.Russian");
  broken.keyLayoutData.resize(3);
  InMemoryLayoutSource source(
      {
          installed("ua", kUkrainianPC), installed("de", "xkb:de"),  // not modelled, even though it is the active one
          installed("us", kABC, /*enabled=*/true),                   // same key map as US below
          installed("ru", kRussianWin, /*enabled=*/false), installed("us", kUS, /*enabled=*/false),
          broken,  // data that does not decode: left out
      },
      "xkb:de", 41);

  const auto resolved = LayoutResolver::resolve(source);
  ASSERT_EQ(resolved.size(), 3u);
  EXPECT_EQ(resolved[0].table.sourceID(), kUS);
  EXPECT_EQ(resolved[0].aliases, (std::vector<std::string>{kUS, kABC}));
  EXPECT_TRUE(resolved[0].isEnabled);  // ABC is enabled
  EXPECT_EQ(resolved[0].table, decoded("us", kUS));
  EXPECT_EQ(resolved[1].table.sourceID(), kRussianWin);
  EXPECT_FALSE(resolved[1].isEnabled);  // installed but not enabled: still resolved
  EXPECT_EQ(resolved[2].table.sourceID(), kUkrainianPC);
  EXPECT_EQ(resolved[2].aliases, (std::vector<std::string>{kUkrainianPC}));

  EXPECT_EQ(resolved[0].table.keyboardType(), 41u);
  EXPECT_EQ(LayoutResolver::resolve(source, 40)[0].table.keyboardType(), 40u);
  InMemoryLayoutSource empty;
  EXPECT_TRUE(LayoutResolver::resolve(empty).empty());
}

TEST(LayoutSnapshot, AliasesAndSelection) {
  InMemoryLayoutSource source({installed("us", kUS), installed("us", kABC), installed("ua", kUkrainianPC, false)});
  const LayoutSnapshot s = LayoutSnapshot::from(LayoutResolver::resolve(source), kABC, 41, 3);
  EXPECT_EQ(ids(s.candidates), (std::vector<std::string>{kUS}));
  EXPECT_EQ(s.tables.size(), 2u);
  EXPECT_EQ(s.aliases.at(kABC), kUS);
  EXPECT_EQ(s.table(kABC), nullptr);
  ASSERT_NE(s.tableForActive(kABC), nullptr);
  EXPECT_EQ(s.tableForActive(kABC)->sourceID(), kUS);
  EXPECT_EQ(s.representative("xkb:de"), std::nullopt);
  ASSERT_NE(s.activeTable(), nullptr);
  EXPECT_EQ(s.activeTable()->sourceID(), kUS);

  const std::vector<LayoutTable> all{decoded("us", kUS), decoded("ru", kRussianWin), decoded("ua", kUkrainianPC)};
  EXPECT_EQ(ids(LayoutSelection::candidates(all, {})), ids(all));
  EXPECT_EQ(ids(LayoutSelection::candidates(all, {kRussianWin, kABC})), (std::vector<std::string>{kUS, kUkrainianPC}));
  EXPECT_EQ(ids(LayoutSelection::candidates(all, {kABC})), ids(all));  // an alias never matches
  EXPECT_TRUE(LayoutSelection::candidates(all, {kUS, kRussianWin, kUkrainianPC}).empty());
}

TEST(LayoutLease, ResolvesTheTableToUseNow) {
  InMemoryLayoutSource source({installed("us", kUS), installed("us", kABC), installed("ua", kUkrainianPC)});
  const auto resolved = LayoutResolver::resolve(source);
  const auto snapshot = [&](std::optional<std::string> active) {
    return LayoutSnapshot::from(resolved, std::move(active), 41, 7);
  };
  using Opt = std::optional<std::string>;
  const struct {
    const char* what;
    LayoutSnapshot snapshot;
    std::optional<std::string_view> live;
    LayoutLease expected;
  } rows[] = {
      {"no live id, active table", snapshot(kUkrainianPC), std::nullopt, {Opt(kUkrainianPC), false, false, 7}},
      {"no live id, no active table", snapshot(std::nullopt), std::nullopt, {Opt(kUS), false, false, 7}},
      {"live alias of held active", snapshot(kUS), kABC, {Opt(kUS), false, false, 7}},
      {"live differs from held", snapshot(kUS), kUkrainianPC, {Opt(kUkrainianPC), true, false, 7}},
      {"held active unknown", snapshot("xkb:de"), kUS, {Opt(kUS), true, false, 7}},
      {"live supported but missing", snapshot(kUS), kRussianWin, {Opt(kUS), true, true, 7}},
      {"live unsupported, differs", snapshot(kUS), "xkb:de", {Opt(kUS), true, false, 7}},
      {"live unsupported, same", snapshot("xkb:de"), "xkb:de", {Opt(kUS), false, false, 7}},
      {"empty snapshot", LayoutSnapshot{}, kUS, {std::nullopt, true, true, 0}},
      {"empty snapshot, no live id", LayoutSnapshot{}, std::nullopt, {std::nullopt, false, true, 0}},
  };
  for (const auto& row : rows) {
    const LayoutLease lease = LayoutLease::resolve(row.snapshot, row.live);
    EXPECT_EQ(lease, row.expected) << row.what << ": " << lease.activeID.value_or("-") << " refresh "
                                   << lease.needsRefresh << " rebuild " << lease.needsRebuild;
  }
}

TEST(LayoutCatalog, SpendsAGenerationOnlyForChanges) {
  auto source = std::make_shared<InMemoryLayoutSource>();
  LayoutCatalog catalog(source);
  EXPECT_EQ(catalog.snapshot().generation, 0u);
  EXPECT_EQ(catalog.rebuild().generation, 1u);  // first publish, even when nothing is installed
  EXPECT_EQ(catalog.rebuild().generation, 1u);

  source->setLayouts({installed("us", kUS), installed("ua", kUkrainianPC)});
  source->setCurrent(kUS);
  const LayoutSnapshot two = catalog.rebuild();
  EXPECT_EQ(two.generation, 2u);
  EXPECT_EQ(two.activeID, kUS);

  // Switching layouts refreshes only the active identifier, without re-reading the layouts.
  const std::size_t queries = source->installedQueries();
  source->setCurrent(kUkrainianPC);
  const LayoutSnapshot three = catalog.refreshActiveLayout();
  EXPECT_EQ(three.generation, 3u);
  EXPECT_EQ(three.activeID, kUkrainianPC);
  EXPECT_EQ(three.tables, two.tables);
  EXPECT_EQ(source->installedQueries(), queries);
  EXPECT_EQ(catalog.refreshActiveLayout().generation, 3u);  // nothing changed
  source->setCurrent(kUS);
  EXPECT_EQ(catalog.refreshActiveLayout().generation, 4u);

  // A new keyboard type turns a refresh into a rebuild with tables for that type.
  source->setKeyboardType(40);
  const LayoutSnapshot five = catalog.refreshActiveLayout();
  EXPECT_EQ(five.generation, 5u);
  EXPECT_EQ(five.table(kUS)->keyboardType(), 40u);

  // The same layouts listed in another order are the same snapshot.
  source->setLayouts({installed("ua", kUkrainianPC), installed("us", kUS)});
  EXPECT_EQ(catalog.rebuild().generation, 5u);

  // A layout whose key map changed under the same identifier is a change.
  source->setLayouts({installed("ua(winkeys)", kUkrainianPC), installed("us", kUS)});
  const LayoutSnapshot six = catalog.rebuild();
  EXPECT_EQ(six.generation, 6u);
  EXPECT_EQ(six.table(kUkrainianPC)->character({50, 2}), "~");

  // A replaced source is read from the next rebuild on.
  auto other = std::make_shared<InMemoryLayoutSource>(std::vector<InstalledLayout>{installed("ru", kRussianWin)},
                                                      kRussianWin, 40);
  catalog.replaceSource(other);
  EXPECT_EQ(catalog.snapshot().generation, 6u);
  EXPECT_EQ(ids(catalog.rebuild().candidates), (std::vector<std::string>{kRussianWin}));
}

namespace {

// Collects what an observer reports and waits for it.
struct Reports {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<LayoutSnapshot> seen;

  LayoutChangeObserver::OnChange callback() {
    return [this](const LayoutSnapshot& s) {
      std::lock_guard lock(mutex);
      seen.push_back(s);
      changed.notify_all();
    };
  }
  bool waitFor(std::size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(5), [&] { return seen.size() >= count; });
  }
};

// The last work item that held an observer may still be finishing when a report arrives.
bool eventuallyExpired(const std::weak_ptr<LayoutChangeObserver>& weak) {
  for (int i = 0; i < 500 && !weak.expired(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return weak.expired();
}

}  // namespace

TEST(LayoutChangeObserver, ReportsOnlyNewerSnapshots) {
  auto source = std::make_shared<InMemoryLayoutSource>(
      std::vector<InstalledLayout>{installed("us", kUS), installed("ua", kUkrainianPC)}, kUS);
  auto catalog = std::make_shared<LayoutCatalog>(source);
  for (int i = 0; i < 3; ++i) {
    source->setCurrent(i % 2 == 0 ? kUS : kUkrainianPC);
    (void)catalog->rebuild();
  }
  ASSERT_EQ(catalog->snapshot().generation, 3u);

  auto center = std::make_shared<InMemoryNotificationCenter>();
  const auto names = LayoutChangeObserver::Names::carbon();
  Reports reports;
  auto observer = LayoutChangeObserver::create(catalog, center, names, reports.callback());
  observer->start();
  observer->start();
  EXPECT_EQ(center->observerCount(names.everything), 1u);
  EXPECT_EQ(center->observerCount(names.activeOnly), 1u);

  // Nothing changed: no report; then a real switch: one report, newer than what the
  // application already had when the observer started.
  center->post(names.activeOnly);
  source->setCurrent(kUkrainianPC);
  center->post(names.activeOnly);
  ASSERT_TRUE(reports.waitFor(1));
  source->setLayouts({installed("us", kUS), installed("ru", kRussianWin)});
  center->post(names.everything);
  ASSERT_TRUE(reports.waitFor(2));
  ASSERT_EQ(reports.seen.size(), 2u);
  EXPECT_EQ(reports.seen[0].generation, 4u);
  EXPECT_EQ(reports.seen[0].activeID, kUkrainianPC);
  EXPECT_EQ(reports.seen[1].generation, 5u);
  EXPECT_NE(reports.seen[1].table(kRussianWin), nullptr);

  // Stopping unregisters; a stopped observer can start again, and once released it is gone.
  observer->stop();
  EXPECT_EQ(center->observerCount(names.everything), 0u);
  observer->start();
  EXPECT_EQ(center->observerCount(names.activeOnly), 1u);
  observer->stop();
  std::weak_ptr<LayoutChangeObserver> weak = observer;
  observer.reset();
  EXPECT_TRUE(eventuallyExpired(weak));
}

TEST(LayoutChangeObserver, StartedObserverKeepsItselfAlive) {
  auto catalog = std::make_shared<LayoutCatalog>(std::make_shared<InMemoryLayoutSource>());
  auto center = std::make_shared<InMemoryNotificationCenter>();
  Reports reports;
  auto observer = LayoutChangeObserver::create(catalog, center, LayoutChangeObserver::Names::carbon(),
                                               reports.callback());
  std::weak_ptr<LayoutChangeObserver> weak = observer;
  observer->start();
  observer.reset();
  ASSERT_FALSE(weak.expired());
  center->post(LayoutChangeObserver::Names::carbon().everything);
  ASSERT_TRUE(reports.waitFor(1));
  EXPECT_EQ(reports.seen[0].generation, 1u);
  weak.lock()->stop();
  EXPECT_TRUE(eventuallyExpired(weak));
}
