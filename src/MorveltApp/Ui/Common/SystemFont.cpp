/*
 * Starts from the desktop's general font and replaces its size and weight, keeping the family.
 */
#include "MorveltApp/Ui/Common/SystemFont.h"

#include <QFontDatabase>

namespace morvelt::ui {

QFont SystemFont::of(int pixelSize, QFont::Weight weight) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  return font;
}

}  // namespace morvelt::ui
