#pragma once
// The heads-up display's window in Qt: a frameless, always-on-top tool window that does not
// accept the focus and is shown without activating, so the caret stays where the user types.
// The window manager does not manage it (it would frame it, and the frame would catch clicks):
// it is placed exactly where the controller says and never activated.
// Made anew for every plate. It takes the controller's bottom-left coordinates and flips them
// at the primary screen; clicks pass through it while it ignores the mouse. With a compositor
// its corners are transparent and its fill slightly translucent; without one the window is
// opaque and its shape is cut to the plate's rounded rectangle.

#include <QPointer>
#include <QRect>
#include <QWidget>

#include "MorveltApp/Core/Hud/CorrectionHUDView.h"

namespace morvelt::ui {

class QtCorrectionHUDView final : public app::CorrectionHUDView {
 public:
  QtCorrectionHUDView() = default;
  ~QtCorrectionHUDView() override;
  QtCorrectionHUDView(const QtCorrectionHUDView&) = delete;
  QtCorrectionHUDView& operator=(const QtCorrectionHUDView&) = delete;

  app::HUDGeometry::Size fittingSize(const app::HUDPlate& plate, const app::SurfaceStyle& style) override;
  void show(const app::HUDPlate& plate, const app::SurfaceStyle& style, app::InkAppearance appearance,
            const ScreenRect& frame) override;
  void hide() override;
  [[nodiscard]] bool isVisible() const override;
  void setIgnoresMouse(bool ignores) override;
  [[nodiscard]] std::vector<app::HUDScreen> screens() const override;
  Registration watchPointer(std::function<void(ScreenPoint)> moved) override;

  // The window shown now, or null.
  [[nodiscard]] QWidget* window() const { return window_.data(); }
  // How often the pointer is looked at while a plate shows.
  static constexpr int pointerInterval = 50;

  // The primary screen's bottom edge in Qt's (top-left) coordinates: the y the controller's
  // coordinates count up from; 0 without a screen.
  [[nodiscard]] static double primaryMaxY();
  // Bottom-left screen coordinates to Qt's and back.
  [[nodiscard]] static QRect toQt(const ScreenRect& rect);
  [[nodiscard]] static ScreenRect fromQt(const QRect& rect);

 private:
  QPointer<QWidget> window_;
};

}  // namespace morvelt::ui
