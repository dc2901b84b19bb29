#pragma once
// The appearance the application follows: the desktop's settings, with what they leave open
// filled in by the toolkit (a dark scheme from the palette, reduced transparency when no
// compositor runs). When the desktop states a scheme or asks for high contrast, the matching
// palette is adopted for the whole application, so standard widgets and painted surfaces both
// follow it; when it no longer does, the platform's own palette comes back. Made and used on
// the main thread; `read` may be called from any thread.

#include <QObject>
#include <QPalette>

#include <atomic>
#include <memory>

#include "Platform/Base/ObserverList.h"
#include "Platform/Session/AppearanceSource.h"

namespace morvelt::ui {

class QtAppearanceSource final : public QObject, public AppearanceSource {
 public:
  // `desktop` may be null (nothing stated: the palette decides).
  explicit QtAppearanceSource(std::shared_ptr<AppearanceSource> desktop);
  ~QtAppearanceSource() override;

  [[nodiscard]] DesktopAppearance read() const override;
  Registration observe(std::function<void()> changed) override { return observers_.add(std::move(changed)); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Main thread: reads the toolkit's side, adopts the desktop's palette, tells the observers.
  void update();

  std::shared_ptr<AppearanceSource> desktop_;
  Registration desktopWatch_;
  ObserverList<> observers_;
  std::atomic<bool> paletteDark_{false};
  std::atomic<bool> compositing_{false};
  bool adopting_ = false;
  // The platform's palette from before any adopted one, and whether one is adopted now.
  QPalette platform_;
  bool adopted_ = false;
};

}  // namespace morvelt::ui
