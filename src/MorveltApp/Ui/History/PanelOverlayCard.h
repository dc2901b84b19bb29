#pragma once
// A card laid over the whole history panel: rounded, opaque, its border 1 (2 and in the text
// colour with increased contrast); its header (title at the left, hint at the right) where the
// search field is, and its body below: a scrolling text, an image (decoded off the main thread,
// the fallback text when the data makes no image), a one-line label cut in the middle, or a
// list of two-column rows (keys right-aligned in a monospaced column, then what they do), or
// a tool's own body (the inspector, the comparison, a snippet's fields).

#include <QLabel>
#include <QWidget>

#include "MorveltApp/Core/History/PanelOverlay.h"
#include "MorveltApp/Ui/Common/SurfaceWidget.h"

namespace morvelt::ui {

class PanelOverlayCard final : public SurfaceWidget {
 public:
  // `headerTop` and `headerHeight`: where the search field lies in the panel.
  PanelOverlayCard(const app::PanelOverlay& overlay, int headerTop, int headerHeight, QWidget* parent);

  [[nodiscard]] const app::PanelOverlay& overlay() const noexcept { return overlay_; }
  // The body's widgets, for those who look at them (and tests).
  [[nodiscard]] QLabel* titleLabel() const noexcept { return title_; }
  [[nodiscard]] QLabel* hintLabel() const noexcept { return hint_; }
  [[nodiscard]] QWidget* body() const noexcept { return body_; }
  // Gives the keyboard to the body's first input, when it has inputs (a snippet's fields).
  void focusFirstInput();

 private:
  QWidget* textBody();
  QWidget* imageBody();
  QWidget* labelBody();
  QWidget* rowsBody();
  QWidget* toolBody();

  app::PanelOverlay overlay_;
  QLabel* title_ = nullptr;
  QLabel* hint_ = nullptr;
  QWidget* body_ = nullptr;
};

}  // namespace morvelt::ui
