#include "Platform/Linux/Desktop/LinuxDesktop.h"

namespace morvelt::linux_desktop {

LinuxDesktop::LinuxDesktop(Options options) {
  LinuxKeyEventSource::Options source;
  source.display = options.display;
  keyEvents_ = std::make_unique<LinuxKeyEventSource>(source);
  LinuxKeyEventPoster::Options post;
  post.display = options.display;
  poster_ = std::make_unique<LinuxKeyEventPoster>(post);
  LinuxFrontApplication::Options front;
  front.display = options.display;
  front.deliver = options.deliver;
  front_ = std::make_unique<LinuxFrontApplication>(front);
  bus_ = atspi::AtspiBus::connect();
  focus_ = atspi::AtspiFocusWatcher::start(bus_);
  LinuxFrontApplication* f = front_.get();
  reader_ = std::make_unique<atspi::LinuxAccessibilityReader>(
      atspi::LinuxAccessibilityReader::Options{bus_, focus_, [f]() -> std::optional<std::int32_t> {
                                                 const std::int32_t pid = f->frontmostPID();
                                                 return pid > 0 ? std::optional<std::int32_t>(pid) : std::nullopt;
                                               }});
  secure_ = std::make_unique<LinuxSecureInput>(LinuxSecureInput::Options{focus_, front_.get(), true});
  permissions_ = std::make_unique<LinuxInputPermissions>(LinuxInputPermissions::Options{options.display});
}

LinuxDesktop::~LinuxDesktop() {
  // Observers first: secure input watches the focus and the front application.
  secure_.reset();
  reader_.reset();
  focus_.reset();
}

LinuxDesktop& LinuxDesktop::shared() {
  static LinuxDesktop desktop;
  return desktop;
}

}  // namespace morvelt::linux_desktop
