// Capture driven by the X server's change notices beside capture by the poll alone, in one run,
// on a private Xvfb with xclip as the other client: a copy to the newest row of the store,
// bursts of copies, and the monitor at rest. The poll-only runs see the same clipboard through
// a pasteboard that gives no notices, as on a server without XFixes.
//
// The time of a copy is when the X server made xclip the owner, as another client watching the
// clipboard is told. Targets with notices: copy to row p50 under 40 ms and p95 under 80 ms; 20
// copies 100 ms apart all kept, in order; at rest no tick but the poll's.

#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ClipCore/BlobStore.h"
#include "ClipCore/ClipDatabase.h"
#include "ClipCore/ClipStore.h"
#include "ClipCore/ClipboardMonitor.h"
#include "Platform/Linux/Clipboard/LinuxPasteboard.h"
#include "Platform/Linux/X11/X11Connection.h"
#include "support/Eventually.h"
#include "support/Process.h"
#include "support/TempFolder.h"
#include "support/TestDesktop.h"

namespace fs = std::filesystem;
using namespace morvelt;
using namespace morvelt::clip;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace t = morvelt::testing;

constexpr std::string_view kKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

const char* modeName(std::int64_t mode) { return mode == 0 ? "notices" : "poll only"; }

// The same clipboard without its notices: only the poll sees its changes.
class PolledOnly final : public PasteboardReading {
 public:
  explicit PolledOnly(PasteboardReading& board) : board_(board) {}
  [[nodiscard]] std::int64_t changeCount() const override { return board_.changeCount(); }
  [[nodiscard]] std::set<std::string> boardTypes() const override { return board_.boardTypes(); }
  [[nodiscard]] PasteboardItemList items() const override { return board_.items(); }
  [[nodiscard]] PasteboardAccess accessBehavior() const override { return board_.accessBehavior(); }
  std::int64_t prepareForNewContents(bool currentHostOnly) override {
    return board_.prepareForNewContents(currentHostOnly);
  }
  std::int64_t write(const std::vector<PasteboardWriteItem>& items, std::string_view marker) override {
    return board_.write(items, marker);
  }

 private:
  PasteboardReading& board_;
};

// Another client that copies many times from one window, as a script would: each copy takes the
// clipboard with a new text at once, and a thread of its own serves it (TARGETS, UTF8_STRING).
class OneClient {
 public:
  explicit OneClient(const std::string& display) : connection_(x11::X11Connection::open(display)) {
    if (!connection_) return;
    window_ = connection_->createInputWindow(0);
    clipboard_ = connection_->atom("CLIPBOARD");
    targets_ = connection_->atom("TARGETS");
    utf8_ = connection_->atom("UTF8_STRING");
    thread_ = std::thread([this] { serve(); });
  }
  ~OneClient() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  OneClient(const OneClient&) = delete;
  OneClient& operator=(const OneClient&) = delete;

  [[nodiscard]] bool ready() const { return connection_ && !connection_->broken(); }

  void copy(std::string text) {
    {
      std::lock_guard lock(mutex_);
      text_ = std::move(text);
    }
    xcb_set_selection_owner(connection_->get(), window_, clipboard_, XCB_CURRENT_TIME);
    xcb_flush(connection_->get());
  }

 private:
  void serve() {
    xcb_connection_t* c = connection_->get();
    const int fd = xcb_get_file_descriptor(c);
    while (!stop_ && !connection_->broken()) {
      while (const auto ev = makeUniqueCPtr(xcb_poll_for_event(c))) {
        if ((ev->response_type & 0x7F) == XCB_SELECTION_REQUEST) {
          answer(*reinterpret_cast<xcb_selection_request_event_t*>(ev.get()));
        }
      }
      pollfd pfd{fd, POLLIN, 0};
      (void)::poll(&pfd, 1, 20);
    }
  }

  void answer(const xcb_selection_request_event_t& request) {
    xcb_connection_t* c = connection_->get();
    xcb_atom_t property = request.property;
    if (request.target == targets_) {
      const xcb_atom_t offered[] = {targets_, utf8_};
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32, 2, offered);
    } else if (request.target == utf8_) {
      std::lock_guard lock(mutex_);
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, utf8_, 8,
                          static_cast<std::uint32_t>(text_.size()), text_.data());
    } else {
      property = XCB_ATOM_NONE;
    }
    connection_->answerSelectionRequest(request, property);
  }

  std::unique_ptr<x11::X11Connection> connection_;
  xcb_window_t window_ = 0;
  xcb_atom_t clipboard_ = 0, targets_ = 0, utf8_ = 0;
  std::mutex mutex_;
  std::string text_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size()))) - 1;
  return values[std::min(index, values.size() - 1)];
}

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A private X server, the monitor's clipboard (with or without notices), a store in a throw-away
// folder, and a second client that notes when each new owner took the clipboard.
class Rig {
 public:
  static std::unique_ptr<Rig> make(std::int64_t mode, std::string* failure) {
    auto rig = std::unique_ptr<Rig>(new Rig());
    auto desktop = t::TestDesktop::start({});
    if (!desktop) {
      *failure = desktop.error();
      return nullptr;
    }
    rig->desktop_ = std::move(desktop.value());
    linux_clipboard::LinuxPasteboard::Options options;
    options.display = rig->desktop_->display();
    rig->board_ = linux_clipboard::LinuxPasteboard::open(options);
    rig->watcher_ = linux_clipboard::LinuxPasteboard::open(options);
    if (!rig->board_ || !rig->watcher_) {
      *failure = "no display";
      return nullptr;
    }
    rig->watching_ = rig->watcher_->observeChanges([r = rig.get()](const PasteboardChange&) {
      std::lock_guard lock(r->mutex_);
      r->owners_.push_back(Clock::now());
    });
    if (mode != 0) rig->polled_ = std::make_unique<PolledOnly>(*rig->board_);
    PasteboardReading& seen = rig->polled_ ? static_cast<PasteboardReading&>(*rig->polled_) : *rig->board_;

    rig->database_ = std::make_shared<ClipDatabase>(rig->folder_.path() / "clip.db", kKey, "bench",
                                                    ClipDatabase::Schema::clip());
    auto blobs = BlobStore::open(rig->folder_.path() / "Blobs", *crypto::SymmetricKey::fromHex(kKey));
    rig->store_ = std::make_shared<ClipStore>(rig->database_, blobs.value(), "device", "Bench", 1'700'000'000'000);
    rig->monitor_ = std::make_unique<ClipboardMonitor>(
        seen, *rig->store_, RepresentationSelector(rig->decoder_), CaptureGate(),
        SecretFilter(DetectorSet::bundled(), allDetectorIDSet()), CapturePolicy(), [](double, double) {
          return SourceAttribution{RunningAppRef{"org.gnome.TextEditor", "Text Editor", 42}, std::nullopt, false,
                                   std::nullopt};
        });
    rig->monitor_->start();
    return rig;
  }

  ~Rig() {
    if (monitor_) monitor_->stop();
    monitor_.reset();
    watching_.reset();
    for (auto& copier : copiers_) t::terminate(copier, 500ms);
    store_.reset();
    if (database_) database_->close();
  }

  ClipboardMonitor& monitor() { return *monitor_; }
  ClipStore& store() { return *store_; }

  // A client of the rig's display that copies from one window.
  std::unique_ptr<OneClient> oneClient() { return std::make_unique<OneClient>(desktop_->display()); }

  // xclip takes the clipboard with the text and serves it until another client takes it.
  bool copy(const std::string& text) {
    t::SpawnOptions spawn;
    spawn.arguments = {"xclip", "-quiet", "-selection", "clipboard", "-i"};
    spawn.environment = t::environmentWith(desktop_->environment());
    spawn.standardInput = text;
    auto copier = t::spawn(spawn);
    if (!copier) return false;
    copiers_.push_back(copier->record);
    return true;
  }

  // The times new owners took the clipboard, oldest first.
  std::vector<Clock::time_point> owners() {
    std::lock_guard lock(mutex_);
    return owners_;
  }

  // The first time an owner took the clipboard at or after `since`, waiting for it a while.
  std::optional<Clock::time_point> ownerAfter(Clock::time_point since) {
    std::optional<Clock::time_point> found;
    (void)t::eventually(
        [&] {
          for (const auto at : owners()) {
            if (at >= since) {
              found = at;
              return true;
            }
          }
          return false;
        },
        5s, 1ms);
    return found;
  }

  // Waits until the monitor has finished every change and a second has gone by without one.
  void settle() {
    auto quietSince = Clock::now();
    const auto deadline = Clock::now() + 15s;
    while (Clock::now() < deadline) {
      std::this_thread::sleep_for(50ms);
      if (monitor_->lastSeenChangeCount() != board_->changeCount()) quietSince = Clock::now();
      else if (Clock::now() - quietSince > 1s) return;
    }
  }

 private:
  Rig() = default;

  t::TempFolder folder_{"morvelt-bench-trigger-"};
  std::unique_ptr<t::TestDesktop> desktop_;
  std::unique_ptr<linux_clipboard::LinuxPasteboard> board_;
  std::unique_ptr<linux_clipboard::LinuxPasteboard> watcher_;
  std::unique_ptr<PolledOnly> polled_;
  Registration watching_;
  std::shared_ptr<ClipDatabase> database_;
  std::shared_ptr<ClipStore> store_;
  RichTextExtractor decoder_;
  std::unique_ptr<ClipboardMonitor> monitor_;
  std::vector<t::ProcessRecord> copiers_;
  std::mutex mutex_;
  std::vector<Clock::time_point> owners_;
};

// Another client copies at a random moment of the poll; from the moment it owns the clipboard
// to the newest row of the store being its text (the monitor's event follows the insert).
void BM_CopyToNewestRow(benchmark::State& state) {
  const std::int64_t mode = state.range(0);
  state.SetLabel(modeName(mode));
  std::string failure;
  auto rig = Rig::make(mode, &failure);
  if (!rig) {
    state.SkipWithError(failure.c_str());
    return;
  }
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> phase(0, 300);
  std::vector<double> latencies;
  int serial = 0;
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::milliseconds(phase(rng)));
    const std::string text = "copied by another client, number " + std::to_string(++serial);
    const auto spawned = Clock::now();
    if (!rig->copy(text)) {
      state.SkipWithError("xclip did not start");
      break;
    }
    std::optional<Clock::time_point> stored;
    while (!stored) {
      auto event = rig->monitor().events().next(5s);
      if (!event) break;
      if (event->kind != ClipCoreEvent::Case::captured) continue;
      const auto rows = rig->store().recent(1);
      if (!rows.empty() && rows.front().previewText == text) stored = Clock::now();
    }
    const auto owned = rig->ownerAfter(spawned);
    if (!stored || !owned) {
      state.SkipWithError("the copy did not reach the store");
      break;
    }
    latencies.push_back(milliseconds(*stored - *owned));
    state.SetIterationTime(latencies.back() / 1000.0);
  }
  state.counters["p50_ms"] = percentile(latencies, 0.50);
  state.counters["p95_ms"] = percentile(latencies, 0.95);
  state.counters["max_ms"] = percentile(latencies, 1.0);
}
BENCHMARK(BM_CopyToNewestRow)->Arg(0)->Arg(1)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

// Copies `interval` apart, each by a new xclip (started `interval` after the one before, and not
// before that one owns the clipboard: a loaded machine starts xclip late) or all by one client
// that copies from one window; how many reach the store, whether in the order they were made,
// how many the monitor counted as gone unread, and the shortest and the median time an owner held
// the clipboard. Three bursts; the figures are the worst of them.
void BM_Burst(benchmark::State& state) {
  const std::int64_t mode = state.range(0);
  const auto copies = static_cast<int>(state.range(1));
  const auto interval = std::chrono::milliseconds(state.range(2));
  const bool byXclip = state.range(3) == 0;
  state.SetLabel(std::string(modeName(mode)) + (byXclip ? ", xclip" : ", one client"));
  std::string failure;
  auto rig = Rig::make(mode, &failure);
  if (!rig) {
    state.SkipWithError(failure.c_str());
    return;
  }
  std::unique_ptr<OneClient> client;
  if (!byXclip && !(client = rig->oneClient())->ready()) {
    state.SkipWithError("no client");
    return;
  }
  int keptLeast = copies;
  int keptMost = 0;
  bool allInOrder = true;
  std::int64_t missedMost = 0;
  double shortestHoldMs = 1e9;
  std::vector<double> holds;
  int burst = 0;
  for (auto _ : state) {
    ++burst;
    const std::string prefix = "burst " + std::to_string(burst) + " copy ";
    const auto missedBefore = rig->monitor().counts().missed;
    const auto ownersBefore = rig->owners().size();
    auto next = Clock::now();
    for (int i = 0; i < copies; ++i) {
      std::this_thread::sleep_until(next);
      const auto spawned = Clock::now();
      const auto owners = rig->owners().size();
      if (client) {
        client->copy(prefix + std::to_string(i));
      } else if (!rig->copy(prefix + std::to_string(i))) {
        state.SkipWithError("xclip did not start");
        return;
      }
      // The next copy comes `interval` after this one started, but never before this one owns
      // the clipboard: a loaded machine starts xclip late, and the copies stay in their order.
      (void)t::eventually([&] { return rig->owners().size() > owners; }, 5s, 1ms);
      next = std::max(spawned + interval, Clock::now());
    }
    rig->settle();
    std::vector<int> order;
    auto rows = rig->store().recent(copies + 10);
    std::reverse(rows.begin(), rows.end());
    for (const auto& row : rows) {
      const std::string preview = row.previewText.value_or("");
      if (preview.rfind(prefix, 0) == 0) order.push_back(std::stoi(preview.substr(prefix.size())));
    }
    const int kept = static_cast<int>(order.size());
    keptLeast = std::min(keptLeast, kept);
    keptMost = std::max(keptMost, kept);
    allInOrder = allInOrder && std::is_sorted(order.begin(), order.end()) &&
                 std::adjacent_find(order.begin(), order.end()) == order.end();
    missedMost = std::max(missedMost, rig->monitor().counts().missed - missedBefore);
    const auto owners = rig->owners();
    for (std::size_t i = ownersBefore + 1; i < owners.size(); ++i) {
      holds.push_back(milliseconds(owners[i] - owners[i - 1]));
      shortestHoldMs = std::min(shortestHoldMs, holds.back());
    }
  }
  state.counters["copies"] = copies;
  state.counters["kept_least"] = keptLeast;
  state.counters["kept_most"] = keptMost;
  state.counters["in_order"] = allInOrder ? 1 : 0;
  state.counters["gone_unread_most"] = static_cast<double>(missedMost);
  state.counters["shortest_hold_ms"] = shortestHoldMs;
  state.counters["median_hold_ms"] = percentile(holds, 0.5);
}
BENCHMARK(BM_Burst)
    ->Args({0, 20, 100, 0})
    ->Args({1, 20, 100, 0})
    ->Args({0, 50, 30, 0})
    ->Args({1, 50, 30, 0})
    ->Args({0, 50, 30, 1})
    ->Args({1, 50, 30, 1})
    ->Iterations(3)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The monitor at rest while another client holds a copy, for MORVELT_IDLE_SECONDS (60 by
// default): the notices and ticks a minute, and the processor time of the whole process (the
// monitor, the clipboard's threads, the watcher) as a share of one processor.
void BM_AtRest(benchmark::State& state) {
  const std::int64_t mode = state.range(0);
  state.SetLabel(modeName(mode));
  const char* secondsText = std::getenv("MORVELT_IDLE_SECONDS");
  const int seconds = secondsText != nullptr ? std::max(1, std::atoi(secondsText)) : 60;
  std::string failure;
  auto rig = Rig::make(mode, &failure);
  if (!rig || !rig->copy("held by another client")) {
    state.SkipWithError(rig ? "xclip did not start" : failure.c_str());
    return;
  }
  rig->settle();
  auto cpu = [] {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  };
  for (auto _ : state) {
    const auto before = rig->monitor().counts();
    const double cpuBefore = cpu();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const auto after = rig->monitor().counts();
    const double minutes = seconds / 60.0;
    state.counters["notices_per_min"] = static_cast<double>(after.notices - before.notices) / minutes;
    state.counters["ticks_per_min"] = static_cast<double>(after.ticks - before.ticks) / minutes;
    state.counters["cpu_percent"] = 100.0 * (cpu() - cpuBefore) / seconds;
  }
}
BENCHMARK(BM_AtRest)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
