#pragma once
// Whether an input method stands between the keyboard and an application: the one answer the
// text applier, the give-back of the keys a hold kept and the chord probe ask. A toolkit with an
// input method's module (IBus, Fcitx) hands each key to the input method's daemon and acts on
// its answer later: keys that come faster than the answers are taken out of order (GTK 4 put a
// burst of letters in backwards), and a chord's keys apart from each other (Firefox selected
// less than its Shift+Left presses asked for). Told from the process's environment
// (GTK_IM_MODULE, QT_IM_MODULE, XMODIFIERS); where it names none, by whether the process has
// loaded an input method's module and that input method's daemon owns its name on the session
// bus (a module whose daemon does not run passes the keys on). With IBus running and none named,
// GTK 3 (Mousepad, Firefox, Chromium) and GTK 4 (GNOME Text Editor) load its module and connect
// to the daemon; Qt 5 (KWrite, FeatherPad) and Qt 6 load none and take keys straight from the
// server. GTK 3 loads the IBus module whatever runs, GTK 4 the IBus and Fcitx 5 modules. Chromium and the applications built on it
// (`ChromiumApplications`) take the keys an input method answers late in their order: none stands
// in their path for the program.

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
    // Whether the daemon of the input method `module` ("ibus", "fcitx") owns its name on the
    // session bus now (org.freedesktop.IBus; org.fcitx.Fcitx5 or org.fcitx.Fcitx); asked over the
    // session bus when absent.
    std::function<bool(std::string_view module)> daemonRuns;
    // The names of the files a process has mapped, one a line (/proc/<pid>/maps when absent).
    std::function<std::optional<std::string>(std::int32_t)> mappedFiles;
    // Whether a process is Chromium or built on it (`ChromiumApplications`); none when absent.
    std::function<bool(std::int32_t)> chromium;
  };

  LinuxInputMethods();
  explicit LinuxInputMethods(Options options);

  // From a process's environment block: true when it sends its keys through an input method,
  // false when it names no input method ("simple", "none"), nothing when it names none of the
  // variables (the toolkit's default decides).
  [[nodiscard]] static std::optional<bool> named(std::string_view environment);

  // The input methods whose toolkit modules mapped files, as /proc/<pid>/maps lists them, hold
  // (GTK 3's and GTK 4's IBus and Fcitx modules, Qt's platform input contexts for them).
  struct Modules {
    bool ibus = false;
    bool fcitx = false;
    bool operator==(const Modules&) const = default;
  };
  [[nodiscard]] static Modules modulesIn(std::string_view mappedFiles);

  // Whether the keys typed into the process `pid` go through an input method that may take them
  // out of order. A process's environment is read once, its mapped files until they hold a module
  // (a toolkit loads it as its first field takes the focus) at most every few seconds; the bus is
  // asked at most every few seconds. Any thread.
  [[nodiscard]] bool inPath(std::int32_t pid);

 private:
  Options options_;
  std::mutex lock_;
  struct Process {
    std::optional<bool> named;
    std::optional<Modules> modules;  // nothing: not read yet, or the files cannot be read
    bool mapsReadable = true;
    std::chrono::steady_clock::time_point mapsRead{};
  };
  struct Daemon {
    std::optional<bool> runs;
    std::chrono::steady_clock::time_point asked{};
  };
  // Whether the daemon of `module` runs, asked at most every few seconds (`lock` held, let go of
  // while the bus is asked).
  bool daemonRuns(std::unique_lock<std::mutex>& lock, Daemon& daemon, std::string_view module,
                  std::chrono::steady_clock::time_point now);
  std::map<std::int32_t, Process> processes_;
  Daemon ibus_;
  Daemon fcitx_;
};

}  // namespace morvelt::linux_desktop
