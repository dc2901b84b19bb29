#include "MorveltApp/Ui/Tray/TrayMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QFont>
#include <QPalette>
#include <QPixmap>
#include <QTimer>

#include "MorveltApp/Ui/Common/AppIcons.h"

namespace morvelt::ui {
namespace {

QIcon rowIcon(const app::MenuRow& row, bool darkMenu) {
  if (row.iconPNG && !row.iconPNG->empty()) {
    QPixmap pixmap;
    if (pixmap.loadFromData(row.iconPNG->data(), static_cast<uint>(row.iconPNG->size()), "PNG")) return QIcon(pixmap);
  }
  if (!row.symbol.empty()) return AppIcons::symbolIcon(row.symbol, darkMenu);
  return {};
}

// Greyed rows carry the status line: they stay readable (about 5:1 against the menu) instead of
// the faint grey of disabled controls.
void makeGreyedRowsReadable(QMenu& menu) {
  QPalette palette = menu.palette();
  const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
  const QColor back = palette.color(QPalette::Active, QPalette::Window);
  const auto mix = [](int a, int b) { return (a * 58 + b * 42) / 100; };
  const QColor greyed(mix(text.red(), back.red()), mix(text.green(), back.green()), mix(text.blue(), back.blue()));
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::Disabled, role, greyed);
  }
  palette.setColor(QPalette::Disabled, QPalette::Light, back);
  menu.setPalette(palette);
}

void addRows(QMenu& menu, const std::vector<app::MenuRow>& rows, bool darkMenu) {
  for (const auto& row : rows) {
    if (row.isSeparator()) {
      menu.addSeparator();
      continue;
    }
    QAction* action = nullptr;
    if (!row.submenu.empty()) {
      // The submenu belongs to the top menu, which deletes it at its next fill.
      auto* submenu = new QMenu(&menu);
      submenu->setToolTipsVisible(true);
      makeGreyedRowsReadable(*submenu);
      submenu->setTitle(TrayMenu::actionText(row));
      addRows(*submenu, row.submenu, darkMenu);
      action = menu.addMenu(submenu);
    } else {
      action = menu.addAction(TrayMenu::actionText(row));
    }
    action->setEnabled(row.kind == app::MenuRow::Kind::item && row.enabled);
    if (row.kind == app::MenuRow::Kind::header) {
      QFont font = action->font();
      font.setBold(true);
      action->setFont(font);
    }
    if (row.checked) {
      action->setCheckable(true);
      action->setChecked(true);
    }
    if (!row.toolTip.empty()) action->setToolTip(QString::fromStdString(row.toolTip));
    if (const QIcon icon = rowIcon(row, darkMenu); !icon.isNull()) {
      action->setIcon(icon);
      action->setIconVisibleInMenu(true);
    }
    if (row.submenu.empty() && row.action) {
      QObject::connect(action, &QAction::triggered, action, [run = row.action] {
        // Qt is still inside the menu's event and the action's signal here.
        QTimer::singleShot(0, QCoreApplication::instance(), run);
      });
    }
  }
}

}  // namespace

QString TrayMenu::actionText(const app::MenuRow& row) {
  QString text = QString::fromStdString(row.title);
  text.replace(QLatin1Char('&'), QStringLiteral("&&"));
  if (!row.subtitle.empty()) {
    QString subtitle = QString::fromStdString(row.subtitle);
    subtitle.replace(QLatin1Char('&'), QStringLiteral("&&"));
    text += QStringLiteral(" — ") + subtitle;
  }
  // A tab would split the title into the shortcut column.
  text.replace(QLatin1Char('\t'), QLatin1Char(' '));
  if (row.chord) text += QLatin1Char('\t') + QString::fromStdString(row.chord->globalDisplay());
  return text;
}

void TrayMenu::fill(QMenu& menu, const std::vector<app::MenuRow>& rows, bool darkMenu) {
  for (QMenu* old : menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
    menu.removeAction(old->menuAction());
    old->deleteLater();
  }
  menu.clear();
  menu.setToolTipsVisible(true);
  makeGreyedRowsReadable(menu);
  addRows(menu, rows, darkMenu);
}

}  // namespace morvelt::ui
