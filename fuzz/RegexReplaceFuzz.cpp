// The replacement of a step from any pattern and template on any text (pattern, "--",
// template, "--", text), in both case modes. The chain runner's deadline is played by a
// watchdog that sets the cancel flag after 20 ms; the replacement must then stop.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "FuzzInput.h"
#include "TextTransform/RegexReplace.h"
#include "TextTransform/TextTransform.h"

using namespace morvelt;
using namespace morvelt::transform;

namespace {

// Sets `cancel` after the delay unless it is destroyed first.
class Watchdog {
 public:
  Watchdog(std::atomic<bool>& cancel, std::chrono::milliseconds delay)
      : thread_([this, &cancel, delay] {
          std::unique_lock lock(mutex_);
          if (!wake_.wait_for(lock, delay, [this] { return done_; })) cancel = true;
        }) {}
  ~Watchdog() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::parts(fuzz::text(data, size), 3);
  const icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(parts[2].data(), static_cast<int32_t>(parts[2].size())));
  for (const bool caseInsensitive : {false, true}) {
    (void)TransformStep::replace(std::string(parts[0]), std::string(parts[1]), caseInsensitive).hasValidPattern();
    const auto compiled = detail::compileReplace(parts[0], parts[1], caseInsensitive);
    if (!compiled) continue;
    std::atomic<bool> cancel{false};
    std::string out;
    detail::ReplaceStatus status{};
    {
      const Watchdog watchdog(cancel, std::chrono::milliseconds(20));
      status = detail::replaceAll(*compiled, text, cancel, TextTransform::resultLimit, out);
    }
    if (status == detail::ReplaceStatus::done) {
      fuzz::require(out.size() <= TextTransform::resultLimit, "a replacement keeps the limit");
    }
  }
  return 0;
}
