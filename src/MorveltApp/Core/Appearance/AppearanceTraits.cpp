#include "MorveltApp/Core/Appearance/AppearanceTraits.h"

namespace morvelt::app {

AppearanceTraits::Options AppearanceTraits::Options::from(const DesktopAppearance& desktop) noexcept {
  Options o;
  o.reduceMotion = desktop.reduceMotion.value_or(false);
  o.reduceTransparency = desktop.reduceTransparency.value_or(false);
  o.increaseContrast = desktop.highContrast.value_or(false);
  o.voiceOver = desktop.screenReader;
  o.dark = desktop.dark.value_or(false);
  return o;
}

AppearanceTraits::AppearanceTraits(MainLoop& loop, AppearanceSource& source, Reader read) : read_(std::move(read)) {
  if (!read_) read_ = [&source] { return Options::from(source.read()); };
  options_ = read_();
  // Notices come on the source's own thread; the traits are read and written on the main one.
  subscription_ = source.observe([&loop, alive = std::weak_ptr<bool>(alive_), this] {
    loop.post([alive, this] {
      if (alive.lock()) refresh();
    });
  });
}

AppearanceTraits::~AppearanceTraits() {
  subscription_.reset();
  alive_.reset();
}

void AppearanceTraits::refresh() {
  const Options next = read_();
  const bool changed = next != options_;
  options_ = next;
  if (changed && onChange_) {
    auto listener = onChange_;  // the listener may replace itself
    listener();
  }
}

}  // namespace morvelt::app
