#pragma once
// Whether an input method stands between the keyboard and an application. A toolkit with an
// input method's module (IBus, Fcitx) hands each key to the input method's daemon and acts on
// its answer later: keys that come faster than the answers are taken out of order (GTK 4 put a
// burst of letters in backwards), and a chord's keys apart from each other (Firefox selected
// less than its Shift+Left presses asked for). Told from the process's environment
// (GTK_IM_MODULE, QT_IM_MODULE, XMODIFIERS); where it names none, from an input method's daemon
// on the session bus: GTK takes IBus or Fcitx by default once its module is installed and the
// daemon runs.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace morvelt::linux_desktop {

class LinuxInputMethods {
 public:
  struct Options {
    // The environment block of a process (NAME=value, each ended by a NUL); /proc/<pid>/environ
    // when absent.
    std::function<std::optional<std::string>(std::int32_t)> environment;
    // Whether an input method's daemon owns its name on the session bus now; asked over the
    // session bus when absent.
    std::function<bool()> daemonRuns;
  };

  LinuxInputMethods();
  explicit LinuxInputMethods(Options options);

  // From a process's environment block: true when it sends its keys through an input method,
  // false when it names no input method ("simple", "none"), nothing when it names none of the
  // variables (the toolkit's default decides).
  [[nodiscard]] static std::optional<bool> named(std::string_view environment);

  // Whether the keys typed into the process `pid` go through an input method. A process's
  // environment is read once; the bus is asked at most every few seconds. Any thread.
  [[nodiscard]] bool inPath(std::int32_t pid);

 private:
  Options options_;
  std::mutex lock_;
  std::map<std::int32_t, std::optional<bool>> named_;
  std::optional<bool> daemon_;
  std::chrono::steady_clock::time_point daemonAsked_{};
};

}  // namespace morvelt::linux_desktop
