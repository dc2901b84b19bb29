#pragma once
// The frame every console mode shares: its own arguments, one write per output line to
// standard output (never standard error), exit statuses, and waiting on the main thread for
// work that runs on a detached thread.

#include <exception>
#include <memory>
#include <optional>
#include <semaphore>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "Platform/Base/ThreadLedger.h"

namespace morvelt::console {

// This program's application id (the name of its desktop entry).
inline constexpr std::string_view ownApplicationID = "com.hollowmarsh.morvelt";

// How a console mode ends.
enum class ConsoleStatus : int {
  ranToEnd = 0,  // the mode ran to its end
  failed = 1,    // a failure or a negative verdict
  unusable = 2,  // could not run as asked: the arguments are not the mode's (the usage is printed)
};

[[nodiscard]] constexpr int exitCode(ConsoleStatus status) noexcept { return static_cast<int>(status); }

// Where a console mode prints. Each call is one line; the line feed is added here.
class ConsoleOutput {
 public:
  virtual ~ConsoleOutput() = default;
  virtual void line(std::string_view text) = 0;
};

// Standard output, one write(2) per line, so lines from a mode are never torn apart.
class StandardOutput final : public ConsoleOutput {
 public:
  void line(std::string_view text) override;
};

// Keeps the lines, for tests and for callers that post-process a report.
class CapturedOutput final : public ConsoleOutput {
 public:
  void line(std::string_view text) override { lines_.emplace_back(text); }
  [[nodiscard]] const std::vector<std::string>& lines() const noexcept { return lines_; }
  // Every line followed by "\n", as standard output would hold it.
  [[nodiscard]] std::string text() const;

 private:
  std::vector<std::string> lines_;
};

// A mode's own arguments: options match a whole argument exactly, case-sensitively, wherever
// they stand; an option's value is the argument after its first occurrence, and an option
// with nothing after it counts as absent.
class ConsoleArguments {
 public:
  explicit ConsoleArguments(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}
  ConsoleArguments(std::span<const std::string> arguments) : arguments_(arguments.begin(), arguments.end()) {}

  [[nodiscard]] const std::vector<std::string>& all() const noexcept { return arguments_; }
  [[nodiscard]] bool has(std::string_view option) const;
  // The argument after the first occurrence of the option, when there is one.
  [[nodiscard]] std::optional<std::string> value(std::string_view option) const;
  // Removes the first occurrence of the option and its value, and gives the value; nothing
  // (and no change) when the option is absent or has no value.
  std::optional<std::string> take(std::string_view option);
  // The arguments other than any of these words, in order.
  [[nodiscard]] std::vector<std::string> without(std::initializer_list<std::string_view> words) const;

 private:
  [[nodiscard]] std::optional<std::size_t> firstIndex(std::string_view option) const;
  std::vector<std::string> arguments_;
};

// The description of a failure the storage layer threw: its own words, but a keyring that
// stays locked is said with what to do about it (a console mode never shows its unlock prompt).
[[nodiscard]] std::string described(const std::exception_ptr& error);

// Runs `work` on a detached thread while the calling (main) thread waits for it; gives its
// result. The work must never need the calling thread. An exception thrown by the work is
// rethrown here.
template <class Work>
auto blocking(Work work) -> std::invoke_result_t<Work&> {
  using Value = std::invoke_result_t<Work&>;
  struct Shared {
    std::optional<Value> value;
    std::exception_ptr error;
    std::binary_semaphore done{0};
  };
  auto shared = std::make_shared<Shared>();
  std::thread([shared, work = std::move(work)]() mutable {
    ThreadLedger::Busy busy;
    try {
      shared->value.emplace(work());
    } catch (...) {
      shared->error = std::current_exception();
    }
    shared->done.release();
  }).detach();
  shared->done.acquire();
  if (shared->error) std::rethrow_exception(shared->error);
  return std::move(*shared->value);
}

}  // namespace morvelt::console
