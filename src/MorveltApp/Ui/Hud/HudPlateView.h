#pragma once
// The heads-up display's plate: a rounded surface in the display's style with the change (13,
// medium) over the chords it names (11, muted; only when there are any), inset 14 left and
// right and 10 top and bottom. Its colours follow the appearance.

#include <QLabel>

#include "MorveltApp/Core/Appearance/InkColor.h"
#include "MorveltApp/Core/Appearance/SurfaceStyle.h"
#include "MorveltApp/Core/Hud/HUDPlate.h"
#include "MorveltApp/Ui/Common/SurfaceWidget.h"

namespace morvelt::ui {

class HudPlateView final : public SurfaceWidget {
 public:
  // Painted for `appearance` until the application's appearance changes.
  HudPlateView(const app::HUDPlate& plate, const app::SurfaceStyle& style, app::InkAppearance appearance,
               QWidget* parent = nullptr);

  [[nodiscard]] QLabel* titleLabel() const noexcept { return title_; }
  // Null when the plate names no chord.
  [[nodiscard]] QLabel* chordsLabel() const noexcept { return chords_; }

 private:
  QLabel* title_ = nullptr;
  QLabel* chords_ = nullptr;
};

}  // namespace morvelt::ui
