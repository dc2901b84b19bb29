#pragma once
// The interface font (the desktop's general font) at a size in pixels and a weight: the sizes
// the surfaces give are pixel sizes, so a plate looks the same whatever the desktop's point size.

#include <QFont>

namespace morvelt::ui {

struct SystemFont {
  [[nodiscard]] static QFont of(int pixelSize, QFont::Weight weight = QFont::Normal);
};

}  // namespace morvelt::ui
