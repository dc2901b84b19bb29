#pragma once
// The display options every surface follows: reduce motion, reduce transparency, increase
// contrast, whether a screen reader runs, and the dark colour scheme. Read from the desktop's
// appearance settings at construction and again whenever the desktop says they may have
// changed; one listener (`setOnChange`, the last one set) hears of a real change. Main thread.

#include <functional>
#include <memory>

#include "Platform/Base/MainLoop.h"
#include "Platform/Base/Registration.h"
#include "Platform/Session/AppearanceSource.h"

namespace morvelt::app {

class AppearanceTraits {
 public:
  struct Options {
    bool reduceMotion = false;
    bool reduceTransparency = false;
    bool increaseContrast = false;
    bool voiceOver = false;
    bool dark = false;

    // The desktop's settings, a value it leaves open read as false.
    [[nodiscard]] static Options from(const DesktopAppearance& desktop) noexcept;
    friend bool operator==(const Options&, const Options&) = default;
  };
  using Reader = std::function<Options()>;

  // Reads the options (through `read`, or from `source` without one), then follows the
  // source's change notices: each one re-reads the options on the main loop.
  AppearanceTraits(MainLoop& loop, AppearanceSource& source, Reader read = {});
  ~AppearanceTraits();
  AppearanceTraits(const AppearanceTraits&) = delete;
  AppearanceTraits& operator=(const AppearanceTraits&) = delete;

  [[nodiscard]] bool reduceMotion() const noexcept { return options_.reduceMotion; }
  [[nodiscard]] bool reduceTransparency() const noexcept { return options_.reduceTransparency; }
  [[nodiscard]] bool increaseContrast() const noexcept { return options_.increaseContrast; }
  [[nodiscard]] bool voiceOver() const noexcept { return options_.voiceOver; }
  [[nodiscard]] bool dark() const noexcept { return options_.dark; }
  [[nodiscard]] const Options& options() const noexcept { return options_; }

  // The one listener of changes (replacing any earlier one); empty to have none.
  void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }
  // Reads the options again; tells the listener when any of them differs from before.
  void refresh();

 private:
  Reader read_;
  Options options_;
  std::function<void()> onChange_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  Registration subscription_;
};

}  // namespace morvelt::app
