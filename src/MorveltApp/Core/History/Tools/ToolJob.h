#pragma once
// A piece of heavy panel work (an inspection, an inspector fix, a comparison) as a value: the
// work itself and how long the panel waits for it. The work runs on a worker thread; it reads
// `cancelled` between its steps and gives up (answering nothing) once the panel stopped
// waiting, so an abandoned job never keeps a core busy for long. ToolWork runs it.

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

namespace morvelt::app {

template <class Value>
struct ToolJob {
  // The panel waits this long for any tool's answer; a later answer is dropped.
  static constexpr std::chrono::milliseconds panelDeadline{250};

  using Work = std::function<std::optional<Value>(const std::atomic<bool>& cancelled)>;

  Work work;
  std::chrono::milliseconds deadline = panelDeadline;
};

}  // namespace morvelt::app
