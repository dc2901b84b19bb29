#include "MorveltApp/Ui/Tray/TrayMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QTimer>

#include "MorveltApp/Core/Menu/ClipMenuItems.h"
#include "MorveltApp/Ui/Common/AppIcons.h"

namespace morvelt::ui {
namespace {

// The small filled square before each clipboard item, in the menu's text colour.
QIcon glyphChip(bool darkMenu) {
  static QIcon chips[2];
  QIcon& chip = chips[darkMenu ? 1 : 0];
  if (chip.isNull()) {
    for (const int side : {16, 32}) {
      QPixmap pixmap(side, side);
      pixmap.fill(Qt::transparent);
      QPainter painter(&pixmap);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(Qt::NoPen);
      painter.setBrush(darkMenu ? QColor(0xD8, 0xD8, 0xD8, 200) : QColor(0x30, 0x30, 0x30, 170));
      const qreal inset = side / 8.0;
      painter.drawRoundedRect(QRectF(inset, inset, side - 2 * inset, side - 2 * inset), side / 5.0, side / 5.0);
      painter.end();
      chip.addPixmap(pixmap);
    }
  }
  return chip;
}

QIcon rowIcon(const app::MenuRow& row, bool darkMenu) {
  if (row.iconPNG && !row.iconPNG->empty()) {
    QPixmap pixmap;
    if (pixmap.loadFromData(row.iconPNG->data(), static_cast<uint>(row.iconPNG->size()), "PNG")) return QIcon(pixmap);
  }
  if (row.symbol == app::ClipMenuItems::glyphSymbol) return glyphChip(darkMenu);
  if (!row.symbol.empty()) return AppIcons::symbolIcon(row.symbol, darkMenu);
  return {};
}

// The action of a row that also opens a submenu (an item and its alternates), kept on the
// row's QAction.
class RowAction final : public QObject {
 public:
  RowAction(QAction* owner, std::function<void()> run) : QObject(owner), run_(std::move(run)) {}
  void runLater() const { QTimer::singleShot(0, QCoreApplication::instance(), run_); }

 private:
  std::function<void()> run_;
};

const RowAction* rowAction(const QAction& action) {
  for (const QObject* child : action.children()) {
    if (const auto* run = dynamic_cast<const RowAction*>(child)) return run;
  }
  return nullptr;
}

// A click on such a row runs its action (QMenu would only open the submenu); hovering still
// opens the submenu, and the keyboard reaches the action as the submenu's first row.
class RowClicks final : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonRelease) return false;
    auto* menu = qobject_cast<QMenu*>(watched);
    const auto* click = static_cast<QMouseEvent*>(event);
    QAction* action = menu != nullptr ? menu->actionAt(click->position().toPoint()) : nullptr;
    const RowAction* run = action != nullptr ? rowAction(*action) : nullptr;
    if (run == nullptr || !action->isEnabled()) return false;
    // Closes the whole menu, up to the top.
    QMenu* top = menu;
    while (auto* parent = qobject_cast<QMenu*>(top->parent())) top = parent;
    top->close();
    run->runLater();
    return true;
  }
};

void watchRowClicks(QMenu& menu) {
  for (QObject* child : menu.children()) {
    if (dynamic_cast<RowClicks*>(child) != nullptr) return;
  }
  menu.installEventFilter(new RowClicks(&menu));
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
      if (row.action) {
        new RowAction(action, row.action);
        watchRowClicks(menu);
      }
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
  if (row.chord) {
    text += QLatin1Char('\t') + QString::fromStdString(row.chord->globalDisplay());
  } else if (!row.trailing.empty()) {
    text += QLatin1Char('\t') + QString::fromStdString(row.trailing).replace(QLatin1Char('&'), QStringLiteral("&&"));
  }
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
