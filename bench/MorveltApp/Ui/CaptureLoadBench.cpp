// Copies on a busy machine, through the running program: MORVELT_BENCH_COPIES copies (300 by
// default) at 10 a second, each by a new client that owns the clipboard for 100 ms (until the
// next one takes it) from a hidden window, as xclip does; on a quiet machine and beside two and
// four times the cores in busy loops. Per load: the copies kept (in the history), those the log
// accounts for ("clipboard.ownerGone" with its count, a "clipboard.refused" or
// "clipboard.captureFailed" line), and the silent rest. Targets: silent 0 at every load, every
// copy kept beside twice the cores. The same with owners that go after 50 ms, each leaving the
// clipboard empty until the next copy (a program that copies and quits): the empty clipboard is
// no copy, so the copies the log counts as gone ("missed") are exactly those not kept
// ("unread"), none more. MORVELT_BENCH_PROGRAM names another `morvelt` to measure (an older
// build, for comparison).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "support/ClipboardClient.h"
#include "support/Eventually.h"
#include "support/Process.h"
#include "support/TestDesktop.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace t = morvelt::testing;

int copiesWanted() {
  const char* text = std::getenv("MORVELT_BENCH_COPIES");
  return text != nullptr ? std::max(1, std::atoi(text)) : 300;
}

// The program with its clipboard history on a headless desktop (a window manager, an unlocked
// keyring for its key), its log in a file.
class Rig {
 public:
  static std::unique_ptr<Rig> start(std::string* failure) {
    auto options = t::TestDesktopOptions::threeLanguageKeyboard();
    options.windowManager = true;
    options.keyringPassword = "test";
    auto desktop = t::TestDesktop::start(options);
    if (!desktop) {
      *failure = desktop.error();
      return nullptr;
    }
    std::unique_ptr<Rig> rig(new Rig());
    rig->desktop_ = std::move(desktop.value());
    const auto folder = rig->desktop_->home() / ".config" / "morvelt";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "settings.json") << R"({"onboarding.v1": true, "modules.v1": 3})";
    auto launched = rig->desktop_->launch({t::measuredExecutable()},
                                          {{"LANG", std::string("C.UTF-8")},
                                           {"LANGUAGE", std::string("en")},
                                           {"QT_QPA_PLATFORM", std::string("xcb")},
                                           {"DBUS_SYSTEM_BUS_ADDRESS", std::string("disabled:")},
                                           {"MORVELT_LOG_FILE", rig->logPath().string()}});
    if (!launched) {
      *failure = launched.error();
      return nullptr;
    }
    rig->program_ = launched.value();
    if (!t::eventually([&] { return rig->log().find("clipboard.swept") != std::string::npos; }, 60s)) {
      *failure = "the clipboard history did not start:\n" + rig->log();
      return nullptr;
    }
    return rig;
  }
  ~Rig() {
    if (program_) t::terminate(*program_);
    clients_.clear();
  }

  [[nodiscard]] std::filesystem::path logPath() const { return desktop_->home() / "morvelt.log"; }
  [[nodiscard]] std::string log() const { return t::readWholeFile(logPath()); }

  // The live items of the history, as `--clip-check` counts them beside the running program.
  [[nodiscard]] int kept() const {
    t::EnvironmentChanges changes = desktop_->environment();
    changes.emplace_back("DISPLAY", std::nullopt);
    const auto report = t::runProgram(t::measuredExecutable(), {"--clip-check"}, changes, 60s).output;
    std::smatch found;
    if (!std::regex_search(report, found, std::regex("живих: (\\d+)"))) return -1;
    return std::stoi(found[1]);
  }

  // A new client takes the clipboard with the text; the one before the one it replaced goes
  // (it owns nothing by then, so its end changes nothing). The newest stays.
  bool copy(const std::string& text) {
    auto client = t::ClipboardClient::copy({desktop_->display(), text, std::nullopt, true});
    if (!client) return false;
    clients_.push_back(std::move(client));
    while (clients_.size() > 2) clients_.pop_front();
    return true;
  }
  // The newest client goes while it owns the clipboard, which is left empty.
  void leave() {
    if (!clients_.empty()) clients_.pop_back();
  }

 private:
  Rig() = default;
  std::unique_ptr<t::TestDesktop> desktop_;
  std::optional<t::ProcessRecord> program_;
  std::deque<std::unique_ptr<t::ClipboardClient>> clients_;
};

// What the log says of the copies not kept, from `from` on: changes gone unread (by their
// count), refusals and failed stores. An empty clipboard ("nothingOffered") was no copy.
struct Accounted {
  int missed = 0;  // "clipboard.ownerGone"
  int other = 0;   // refused or not stored
};
Accounted accounted(const std::string& log, std::size_t from) {
  Accounted count;
  std::istringstream lines(log.substr(std::min(from, log.size())));
  const std::regex missed("missed=(\\d+)");
  for (std::string line; std::getline(lines, line);) {
    std::smatch found;
    if (line.find("clipboard.ownerGone") != std::string::npos && std::regex_search(line, found, missed)) {
      count.missed += std::stoi(found[1]);
    } else if ((line.find("clipboard.refused") != std::string::npos &&
                line.find("reason=nothingOffered") == std::string::npos) ||
               line.find("clipboard.captureFailed") != std::string::npos) {
      ++count.other;
    }
  }
  return count;
}

void BM_CopiesUnderLoad(benchmark::State& state) {
  const int perCore = static_cast<int>(state.range(0));
  const bool ownersLeave = state.range(1) != 0;
  const int cores = static_cast<int>(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
  const std::string label = (perCore == 0 ? std::string("quiet") : std::to_string(perCore) + "x the cores busy") +
                            (ownersLeave ? ", owners leave the clipboard empty" : "");
  state.SetLabel(label);
  const int copies = copiesWanted();
  std::string failure;
  auto rig = Rig::start(&failure);
  if (!rig) {
    state.SkipWithError(failure.c_str());
    return;
  }
  for (auto _ : state) {
    const int keptBefore = rig->kept();
    const std::size_t logFrom = rig->log().size();
    int made = 0;
    double seconds = 0;
    {
      t::CpuHogs hogs(perCore * cores);
      std::this_thread::sleep_for(1s);  // the loops spin up
      const auto start = Clock::now();
      for (int i = 0; i < copies; ++i) {
        std::this_thread::sleep_until(start + i * 100ms);
        if (rig->copy("copy " + std::to_string(i) + " under load " + std::to_string(perCore))) ++made;
        if (ownersLeave) {
          std::this_thread::sleep_until(start + i * 100ms + 50ms);
          rig->leave();
        }
      }
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    // Settled once neither the history nor the log has changed for five seconds (a loaded
    // machine stores a backlog of copies for a while after the last one).
    int kept = rig->kept();
    std::size_t logSize = rig->log().size();
    for (auto since = Clock::now(); Clock::now() - since < 5s;) {
      std::this_thread::sleep_for(1s);
      const int now = rig->kept();
      const std::size_t size = rig->log().size();
      if (now != kept || size != logSize) since = Clock::now();
      kept = now;
      logSize = size;
    }
    kept -= keptBefore;
    const Accounted said = accounted(rig->log(), logFrom);
    const int logged = said.missed + said.other;
    state.counters["copies"] = made;
    state.counters["per_second"] = seconds > 0 ? made / seconds : 0;
    state.counters["kept"] = kept;
    state.counters["logged"] = logged;
    state.counters["missed"] = said.missed;
    state.counters["unread"] = std::max(0, made - kept - said.other);
    state.counters["silent"] = std::max(0, made - kept - logged);
    if (made - kept - logged < 0) {
      std::fprintf(stderr, "%s: the log accounts for %d copies more than were lost\n", label.c_str(),
                   kept + logged - made);
    }
    // What the program logged of the clipboard meanwhile, for a run with silent losses.
    if (made - kept - logged > 0 && std::getenv("MORVELT_BENCH_VERBOSE") != nullptr) {
      const std::string log = rig->log();
      std::istringstream lines(log.substr(std::min(logFrom, log.size())));
      for (std::string line; std::getline(lines, line);) {
        if (line.find("clipboard.") != std::string::npos) std::fprintf(stderr, "  %s\n", line.c_str());
      }
    }
  }
}
BENCHMARK(BM_CopiesUnderLoad)
    ->Args({0, 0})
    ->Args({2, 0})
    ->Args({4, 0})
    ->Args({0, 1})
    ->Args({2, 1})
    ->Args({4, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
