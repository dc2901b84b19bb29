#include "MorveltApp/Ui/Common/ProgramStyle.h"

#include <QApplication>
#include <QStyleFactory>

namespace morvelt::ui {

void ProgramStyle::install(QStyle* base) {
  if (base == nullptr) base = QStyleFactory::create(QApplication::style()->name());
  // The application owns the style it is given, and the proxy the style it wraps.
  QApplication::setStyle(new ProgramStyle(base));
}

int ProgramStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const {
  if (hint == SH_EtchDisabledText) return 0;
  return QProxyStyle::styleHint(hint, option, widget, returnData);
}

}  // namespace morvelt::ui
