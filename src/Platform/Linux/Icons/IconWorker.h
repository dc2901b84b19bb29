#pragma once
// Icons are read and drawn off the caller's thread. Other programs' desktop entries name the
// icon files, so a file can be anything: a FIFO nobody writes to, a huge picture, a folder on a
// file system that stops answering. The one worker thread finds an icon's file in the theme,
// reads it only when it is a regular file of at most `fileLimit` bytes (opened without waiting),
// refuses pictures larger than `pixelLimit` on a side before decoding them, and draws the icon
// into a square. The caller waits at most `deadline`: an answer that comes later is kept for
// the next request of the same icon, and while one job holds the worker past its deadline the
// other requests get nothing at once instead of queueing behind it.

#include <any>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace morvelt::linux_icons {

class IconTheme;

class IconWorker {
 public:
  using Png = std::vector<std::uint8_t>;
  static constexpr std::uintmax_t fileLimit = 4 * 1024 * 1024;
  static constexpr int pixelLimit = 4096;
  static constexpr std::chrono::milliseconds deadline{250};

  // The process's worker; its thread starts with the first job and never holds the exit (a job
  // still running then counts busy in the ThreadLedger: the process ends without exit's
  // teardown rather than free the image readers under it).
  static IconWorker& shared();

  // An icon (a theme name, looked up in the theme `themeName`, or an absolute path) drawn into
  // `side` × `side` pixels as PNG; nothing when it cannot be found, read or drawn, or not in time.
  // Any thread.
  [[nodiscard]] std::optional<Png> draw(const std::string& icon, int side, const std::string& themeName,
                                        std::chrono::milliseconds wait = deadline);

  // Runs `job` on the worker under the same deadline (other programs' desktop entries are read
  // there too); its answer is kept under `key`. The job gets the worker's icon theme, set to
  // `themeName`. Nothing when the answer did not come in time. Any thread.
  template <class T>
  [[nodiscard]] std::optional<T> run(const std::string& key, const std::string& themeName,
                                     std::function<T(IconTheme& theme)> job,
                                     std::chrono::milliseconds wait = deadline) {
    auto answer = runAny(
        key, themeName, [job = std::move(job)](IconTheme& theme) { return std::any(job(theme)); }, wait);
    if (!answer) return std::nullopt;
    return std::any_cast<T>(std::move(*answer));
  }

  // On the worker: the icon file (a path, or a name looked up in `theme`) drawn into the square.
  [[nodiscard]] static std::optional<Png> drawNow(const std::string& icon, int side, IconTheme& theme);
  // A picture's bytes drawn into the square; nothing for a picture that is not one, or larger
  // than the limit. `format`: "png", "svg", "xpm" or empty to tell from the bytes.
  [[nodiscard]] static std::optional<Png> drawBytes(const std::string& bytes, const std::string& format, int side);

  IconWorker();
  ~IconWorker();
  IconWorker(const IconWorker&) = delete;
  IconWorker& operator=(const IconWorker&) = delete;

 private:
  using Job = std::function<std::any(IconTheme& theme)>;
  std::optional<std::any> runAny(const std::string& key, const std::string& themeName, Job job,
                                 std::chrono::milliseconds wait);

  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace morvelt::linux_icons
