#include "Platform/Linux/Desktop/LinuxDesktop.h"

#include "Platform/Linux/Atspi/AtspiCaretEvents.h"
#include "Platform/Linux/Atspi/AtspiCaretReader.h"
#include "Platform/Linux/Atspi/AtspiScreenReaderStatus.h"
#include "Platform/Linux/Desktop/LinuxAppearanceSource.h"
#include "Platform/Linux/Desktop/LinuxCaretReader.h"
#include "Platform/Linux/Desktop/SpeechDispatcherOutput.h"
#include "Platform/Linux/Desktop/XInput.h"
#include "Platform/Session/ChromiumApplications.h"

namespace morvelt::linux_desktop {

LinuxDesktop::LinuxDesktop() : LinuxDesktop(Options{}) {}

LinuxDesktop::LinuxDesktop(Options options) : display_(options.display) {
  LinuxKeyEventPoster::Options post;
  post.display = options.display;
  // Keyboards an earlier version of the program added to the server and left there when it was
  // killed: the applications that take keys from the last master keyboard alone (Chromium)
  // would take none of the user's.
  if (auto connection = x11::X11Connection::open(x11::displayName(options.display))) {
    removeLeftoverKeyboards(*connection, "morvelt");
  }
  poster_ = std::make_unique<LinuxKeyEventPoster>(post);
  LinuxKeyEventSource::Options source;
  source.display = options.display;
  // The keys the tap holds during a replacement go after the program's typing.
  source.beforeRelease = [poster = poster_.get()] { poster->sync(); };
  // Typing that a hold's end met stops before the keys go, and resumes once done with.
  source.stopTyping = [poster = poster_.get()] { poster->stopTyping(); };
  source.resumeTyping = [poster = poster_.get()] { poster->resumeTyping(); };
  source.beginTyping = [poster = poster_.get()] { poster->beginTyping(); };
  // Where an input method stands in the key path of the application in front, the keys held go
  // back a key at a time, each once the field's caret moved at the one before: its toolkit module
  // takes a burst out of order.
  source.paceGiveBack = [this]() -> std::int32_t {
    const std::int32_t pid = front_ ? front_->frontmostPID() : 0;
    return pid > 0 && inputMethods_ && inputMethods_->inPath(pid) ? pid : 0;
  };
  source.watchCaret = [this](std::int32_t pid, std::function<void(std::int64_t)> moved) {
    CaretEventSource* events = caretEvents();
    if (events == nullptr) return Registration{};
    return events->watch(pid, [moved = std::move(moved)](std::string_view event, std::int32_t offset) {
      if (event == "object:text-caret-moved") moved(offset);
    });
  };
  source.keysLeftAtStop = std::move(options.keysLeftAtStop);
  keyEvents_ = std::make_unique<LinuxKeyEventSource>(source);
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
  LinuxInputMethods::Options methods;
  methods.chromium = [f](std::int32_t pid) {
    const auto app = f->frontmost();
    return app && app->pid == pid && app->bundleID && ChromiumApplications::contains(*app->bundleID);
  };
  inputMethods_ = std::make_unique<LinuxInputMethods>(std::move(methods));
}

LinuxDesktop::~LinuxDesktop() {
  // Observers first: secure input watches the focus and the front application.
  appearance_.reset();
  screenReader_.reset();
  caretEvents_.reset();
  caretReader_.reset();
  secure_.reset();
  reader_.reset();
  focus_.reset();
}

CaretReading& LinuxDesktop::caretReader() {
  if (!caretReader_) {
    auto accessibility =
        std::make_unique<atspi::AtspiCaretReader>(atspi::LinuxAccessibilityReader::Options{bus_, focus_, {}});
    atspi::AtspiCaretReader& inner = *accessibility;
    caretReader_ = std::make_unique<LinuxCaretReader>(std::move(accessibility), display_);
    inner.setWindowOrigin([outer = caretReader_.get()](std::int32_t pid) { return outer->contentOrigin(pid); });
  }
  return *caretReader_;
}

CaretEventSource* LinuxDesktop::caretEvents() {
  std::lock_guard lock(caretEventsLock_);
  if (!caretEventsTried_) {
    caretEventsTried_ = true;
    caretEvents_ = atspi::AtspiCaretEvents::start(bus_);
  }
  return caretEvents_.get();
}

ScreenReaderStatus& LinuxDesktop::screenReader() {
  if (!screenReader_) screenReader_ = atspi::AtspiScreenReaderStatus::start();
  return *screenReader_;
}

const std::shared_ptr<AppearanceSource>& LinuxDesktop::appearance() {
  if (!appearance_) {
    screenReader();
    appearance_ = LinuxAppearanceSource::start(screenReader_);
  }
  return appearance_;
}

SpeechOutput& LinuxDesktop::speech() {
  if (!speech_) speech_ = std::make_unique<SpeechDispatcherOutput>();
  return *speech_;
}

}  // namespace morvelt::linux_desktop
