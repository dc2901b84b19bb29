// Speed of capture and paste-back: copy to "captured" event at the normal poll, the cost of an
// idle poll tick, paste-back to the posted key without a modifier wait, a paste queue into an
// application whose accessibility answers slowly, and a large image to PNG and thumbnail. Runs in a throw-away data folder over the in-memory pasteboard.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ClipCore/BlobStore.h"
#include "ClipCore/ClipDatabase.h"
#include "ClipCore/ClipStore.h"
#include "ClipCore/ClipboardMonitor.h"
#include "ClipCore/ImagePipeline.h"
#include "ClipCore/PasteBackService.h"
#include "Platform/Accessibility/InMemoryAccessibilityReader.h"
#include "Platform/Accessibility/TerminalCheck.h"
#include "Platform/Clipboard/InMemoryPasteboard.h"
#include "Platform/Linux/Clipboard/LinuxPasteboard.h"
#include "support/TempFolder.h"
#include "support/TestDesktop.h"

namespace fs = std::filesystem;
using namespace morvelt;
using namespace morvelt::clip;

namespace {

constexpr std::string_view kKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
using Clock = std::chrono::steady_clock;

struct Store {
  morvelt::testing::TempFolder temporary{"morvelt-bench-"};  // removed after the store closes
  const fs::path& folder = temporary.path();
  std::shared_ptr<ClipDatabase> database;
  std::shared_ptr<ClipStore> store;

  Store() {
    database = std::make_shared<ClipDatabase>(folder / "clip.db", kKey, "bench", ClipDatabase::Schema::clip());
    auto blobs = BlobStore::open(folder / "Blobs", *crypto::SymmetricKey::fromHex(kKey));
    store = std::make_shared<ClipStore>(database, blobs.value(), "device", "Bench", 1'700'000'000'000);
  }
  ~Store() {
    store.reset();
    database->close();
  }
};

SourceAttribution editor(double, double) {
  return SourceAttribution{RunningAppRef{"org.gnome.TextEditor", "Text Editor", 42}, std::nullopt, false, std::nullopt};
}

// The clipboard monitor as the application sets it up, over a pasteboard and the store.
struct Monitor {
  RichTextExtractor decoder;
  ClipboardMonitor monitor;

  Monitor(PasteboardReading& board, ClipStore& store)
      : monitor(board, store, RepresentationSelector(decoder), CaptureGate(),
                SecretFilter(DetectorSet::bundled(), allDetectorIDSet()), CapturePolicy(), editor) {}
};

std::string sentence(int serial) {
  return "Meeting notes number " + std::to_string(serial) + ": the release build goes out on Friday after review.";
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size()))) - 1;
  return values[std::min(index, values.size() - 1)];
}

// A copy made at a random moment of the 0.3 s poll, until its "captured" event arrives.
void BM_CopyToCapturedEvent(benchmark::State& state) {
  Store s;
  InMemoryPasteboard board;
  Monitor m(board, *s.store);
  ClipboardMonitor& monitor = m.monitor;
  monitor.start();
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> phase(0, 300);
  std::vector<double> latencies;
  int serial = 0;
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::milliseconds(phase(rng)));
    const auto copied = Clock::now();
    board.declareText("public.utf8-plain-text", sentence(++serial));
    while (true) {
      auto event = monitor.events().next(std::chrono::seconds(5));
      if (!event) {
        state.SkipWithError("no event");
        break;
      }
      if (event->kind == ClipCoreEvent::Case::captured) break;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - copied).count();
    latencies.push_back(seconds * 1000.0);
    state.SetIterationTime(seconds);
  }
  monitor.stop();
  state.counters["p50_ms"] = percentile(latencies, 0.50);
  state.counters["p95_ms"] = percentile(latencies, 0.95);
}
BENCHMARK(BM_CopyToCapturedEvent)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

// One poll tick that finds nothing new (the in-memory pasteboard's own cost is tiny).
void BM_IdleTick(benchmark::State& state) {
  Store s;
  InMemoryPasteboard board;
  board.declareText("public.utf8-plain-text", "already there");
  Monitor m(board, *s.store);
  ClipboardMonitor& monitor = m.monitor;
  for (auto _ : state) benchmark::DoNotOptimize(monitor.tick(false));
}
BENCHMARK(BM_IdleTick)->Unit(benchmark::kMicrosecond);

// The same on the X11 clipboard of a private Xvfb, another client holding a copy: the change
// count is a counter and the listing is kept per change, so an idle tick asks the X server
// nothing.
void BM_IdleTickX11(benchmark::State& state) {
  auto desktop = morvelt::testing::TestDesktop::start({});
  if (!desktop) {
    state.SkipWithError("no test desktop");
    return;
  }
  linux_clipboard::LinuxPasteboard::Options options;
  options.display = desktop.value()->display();
  auto owner = linux_clipboard::LinuxPasteboard::open(options);
  auto board = linux_clipboard::LinuxPasteboard::open(options);
  if (!owner || !board) {
    state.SkipWithError("no display");
    return;
  }
  const std::string text = "held by another client";
  owner->write({{{"public.utf8-plain-text", Bytes(text.begin(), text.end())}}}, "other");
  while (board->changeCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  Store s;
  Monitor m(*board, *s.store);
  ClipboardMonitor& monitor = m.monitor;
  (void)board->items();
  for (auto _ : state) benchmark::DoNotOptimize(monitor.tick(false));
}
BENCHMARK(BM_IdleTickX11)->Unit(benchmark::kMicrosecond);

// A desktop that lets the paste go: accessibility granted, events allowed, no password field,
// no modifier held.
PasteBackService::Facilities readyDesktop() {
  PasteBackService::Facilities facilities;
  facilities.accessibility = [](bool) { return true; };
  facilities.canPostEvents = [] { return true; };
  facilities.secureInput = [] { return false; };
  facilities.modifiers = [] { return std::uint64_t{0}; };
  return facilities;
}

// The paste key over `table`, with "v" on the key 9.
std::shared_ptr<PasteKeyResolver> vOnItsKey(std::shared_ptr<ApplicationPasteTable> table) {
  return std::make_shared<PasteKeyResolver>(std::move(table), [](std::string_view c) -> std::optional<std::uint16_t> {
    if (c == "v") return 9;
    return std::nullopt;
  });
}

// Paste-back of a stored item into the application in front: payload, write, expectation,
// preflight and the key, with the modifiers already released.
void BM_PasteBackToKey(benchmark::State& state) {
  Store s;
  InMemoryPasteboard board;
  Monitor m(board, *s.store);
  ClipboardMonitor& monitor = m.monitor;
  const std::string text = sentence(1);
  const auto id = s.store
                      ->insert(CapturedContent(ClipKind::text,
                                               {{"public.utf8-plain-text", 0, Bytes(text.begin(), text.end())}}, text),
                               editor(0, 0), 1'700'000'000'000)
                      .id();
  InMemoryKeyPosting poster;
  const RunningAppRef target{"org.gnome.TextEditor", "Text Editor", 42};
  InMemoryAppActivator activator(target);
  const PasteBackService::Facilities facilities = readyDesktop();
  auto resolver = vOnItsKey(std::make_shared<ApplicationPasteTable>());
  PasteBackService service(*s.store, monitor, board, poster, activator, nullptr, resolver, "com.morvelt.app",
                           facilities);
  for (auto _ : state) {
    const auto outcome = service.paste(id, target, false);
    if (!outcome.isPasted()) state.SkipWithError("not pasted");
  }
}
BENCHMARK(BM_PasteBackToKey)->Unit(benchmark::kMillisecond);

// A paste queue of five items into an application whose accessibility answers each request in
// 20 ms, the terminal check on (as on the desktop): every paste asks the element in focus, its
// role only once while that element keeps the focus. Counter: the bus's requests per paste.
void BM_PasteQueueIntoASlowAccessibleApplication(benchmark::State& state) {
  Store s;
  InMemoryPasteboard board;
  Monitor m(board, *s.store);
  std::vector<std::string> queue;
  for (int i = 0; i < 5; ++i) {
    const std::string text = sentence(i);
    queue.push_back(s.store
                        ->insert(CapturedContent(ClipKind::text,
                                                 {{"public.utf8-plain-text", 0, Bytes(text.begin(), text.end())}},
                                                 text),
                                 editor(0, 0), 1'700'000'000'000 + i)
                        .id());
  }
  InMemoryAccessibilityReader reader;
  reader.addField("document", 42, "", {}).desktopRole = "text";
  reader.focusedByApp = {{42, "document"}};
  reader.beforeAnswer = [](InMemoryAccessibilityReader::Request) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  };
  InMemoryKeyPosting poster;
  const RunningAppRef target{"org.gnome.TextEditor", "Text Editor", 42};
  InMemoryAppActivator activator(target);
  const PasteBackService::Facilities facilities = readyDesktop();
  auto resolver = vOnItsKey(std::make_shared<ApplicationPasteTable>(TerminalCheck::reading(reader, 0.25f)));
  PasteBackService service(*s.store, m.monitor, board, poster, activator, nullptr, resolver, "com.morvelt.app",
                           facilities);
  std::int64_t pastes = 0;
  for (auto _ : state) {
    for (const auto& id : queue) {
      if (!service.paste(id, target, false).isPasted()) state.SkipWithError("not pasted");
      ++pastes;
    }
  }
  state.counters["busRequestsPerPaste"] =
      static_cast<double>(reader.totalRequests()) / static_cast<double>(std::max<std::int64_t>(pastes, 1));
}
BENCHMARK(BM_PasteQueueIntoASlowAccessibleApplication)->Unit(benchmark::kMillisecond)->UseRealTime();

Bytes photo(const char* format) {
  // A smooth picture with some texture, like a photograph compresses.
  QImage image(4000, 3000, QImage::Format_RGB32);
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> noise(-6, 6);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int r = std::clamp(static_cast<int>(128 + 100 * std::sin(x / 300.0)) + noise(rng), 0, 255);
      const int g = std::clamp(static_cast<int>(128 + 100 * std::cos(y / 250.0)) + noise(rng), 0, 255);
      const int b = std::clamp((x + y) / 28 + noise(rng), 0, 255);
      line[x] = qRgb(r, g, b);
    }
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter(&buffer, format).write(image);
  return Bytes(bytes.begin(), bytes.end());
}

// A copied 4000×3000 TIFF becomes its PNG and its thumbnail, as a capture makes them.
void BM_LargeTIFFToPNGAndThumbnail(benchmark::State& state) {
  const Bytes tiff = photo("tiff");
  for (auto _ : state) {
    auto converted = ImagePipeline::canonicalPNGWithThumbnail(tiff, "public.tiff", true, ImagePipeline::thumbnailPixels,
                                                              ImagePipeline::thumbnailQuality);
    if (!converted.png || !converted.thumbnail) state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(converted);
  }
}
BENCHMARK(BM_LargeTIFFToPNGAndThumbnail)->Unit(benchmark::kMillisecond)->UseRealTime();

// A copied 4000×3000 PNG is stored as it is; only its thumbnail is made.
void BM_LargePNGThumbnail(benchmark::State& state) {
  const Bytes png = photo("png");
  for (auto _ : state) {
    auto thumb = ImagePipeline::thumbnailHEIC(png, ImagePipeline::thumbnailPixels, ImagePipeline::thumbnailQuality);
    if (!thumb) state.SkipWithError("thumbnail failed");
    benchmark::DoNotOptimize(thumb);
  }
}
BENCHMARK(BM_LargePNGThumbnail)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
