/*
 * Builds a pop-up menu from a list of nodes, runs it at a point and turns the action picked back
 * into its option. choose converts the point and calls chooseAt, which builds with menu, waits for
 * the pop-up to close and hands the result to picked. Items and options are linked by number:
 * addOption stores the option's position in Built::options as the action's data. A subtitle
 * travels inside the action's text behind a separator character, and the style that prepare sets
 * splits it off again to measure and draw it.
 */
#include "MorveltApp/Ui/Common/TransformMenu.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QWindow>

#include "MorveltApp/Core/Libraries/TransformMenu.h"
#include "MorveltApp/Ui/Common/ScreenCoordinates.h"

namespace morvelt::ui {
namespace {

// Separates an item's title from its subtitle in the item's text.
constexpr QChar kSubtitleBreak = QChar(0x2028);

// Draws an item whose text carries a subtitle as two lines: the title as usual, the
// subtitle below it, smaller and in the disabled text colour.
class TwoLineItems final : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    // Items without a subtitle, and everything else the style measures, go to the base style
    // unchanged.
    if (type != CT_MenuItem || item == nullptr || !item->text.contains(kSubtitleBreak)) {
      return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
    const auto [title, subtitle] = split(*item);
    QStyleOptionMenuItem first(*item);
    first.text = title;
    QSize total = QProxyStyle::sizeFromContents(type, &first, size, widget);
    const QFontMetrics small(subtitleFont(item->font));
    total.rheight() += small.height();
    // The wider of the two lines decides: with a base width of 120, a subtitle of 150 and a
    // maxIconWidth of 16, the item becomes 150 + 16 + 40 = 206 wide.
    total.setWidth(std::max(total.width(), small.horizontalAdvance(subtitle) + item->maxIconWidth + 40));
    return total;
  }

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element != CE_MenuItem || item == nullptr || !item->text.contains(kSubtitleBreak)) {
      QProxyStyle::drawControl(element, option, painter, widget);
      return;
    }
    const auto [title, subtitle] = split(*item);
    const QFont smallFont = subtitleFont(item->font);
    const int lower = QFontMetrics(smallFont).height();
    // The whole item's background (and highlight), then the title in its upper part.
    QStyleOptionMenuItem whole(*item);
    // Without text the base style paints the background over the item's full height. Drawing only
    // the upper part would leave the subtitle's strip without a highlight.
    whole.text.clear();
    QProxyStyle::drawControl(element, &whole, painter, widget);
    QStyleOptionMenuItem upper(*item);
    upper.text = title;
    upper.rect.setHeight(item->rect.height() - lower);
    QProxyStyle::drawControl(element, &upper, painter, widget);
    // The subtitle, aligned with the title's text: after the check column (at least 20
    // pixels), the item's frame (2), its margin (3) and the text's own margin (3), as the item
    // draws its title.
    const int textLeft = item->rect.left() + std::max(item->maxIconWidth, 20) + 8;
    // For an item 200 wide at left 0 with a maxIconWidth of 16, textLeft is 0 + 20 + 8 = 28 and
    // the line is 199 - 28 - 8 = 163 wide; a longer subtitle is elided to that.
    const QRect line(textLeft, item->rect.bottom() - lower - 2, item->rect.right() - textLeft - 8, lower);
    painter->save();
    painter->setFont(smallFont);
    // A disabled item keeps the dim colour even while it is the current one.
    const bool selected = (item->state & State_Selected) != 0 && (item->state & State_Enabled) != 0;
    painter->setPen(item->palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
    painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      QFontMetrics(smallFont).elidedText(subtitle, Qt::ElideRight, line.width()));
    painter->restore();
  }

 private:
  static std::pair<QString, QString> split(const QStyleOptionMenuItem& item) {
    const auto at = item.text.indexOf(kSubtitleBreak);
    return {item.text.left(at), item.text.mid(at + 1)};
  }
  static QFont subtitleFont(QFont font) {
    // pointSizeF is -1 for a font set in pixels; such a font keeps its size, as scaling would pass
    // on a negative one.
    if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
  }
};

QString escapedTitle(const std::string& text) {
  // A "&" in a chain's name is text, not a mnemonic.
  return QString::fromStdString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void addOption(QMenu& menu, const app::TransformOption& option, std::vector<app::TransformOption>& options) {
  QString text = escapedTitle(option.title);
  // The subtitle needs no "&" doubling, since drawControl paints it with drawText and no mnemonic
  // flag. An empty subtitle adds no break, so the item stays one line high.
  if (option.subtitle && !option.subtitle->empty()) text += kSubtitleBreak + QString::fromStdString(*option.subtitle);
  QAction* action = menu.addAction(text);
  action->setEnabled(option.enabled);
  // The index is taken before the push_back below, so it is the position this option is about to
  // get. Swapping the two steps would shift every tag by one.
  action->setData(static_cast<int>(options.size()));
  if (option.subtitle) action->setToolTip(QString::fromStdString(*option.subtitle));
  options.push_back(option);
}

// One style for every transform menu, living as long as the application.
QStyle* twoLineStyle() {
  // setStyle does not take ownership, so the application is made the parent. The QPointer turns
  // null when the application deletes the style, and a later call then makes a new one instead of
  // returning a dangling pointer.
  static QPointer<TwoLineItems> style;
  if (!style) {
    style = new TwoLineItems();
    style->setParent(qApp);
  }
  return style;
}

void prepare(QMenu& menu) {
  menu.setStyle(twoLineStyle());
  // Otherwise Qt hides leading, trailing and doubled separators, and the menu would no longer show
  // each node it was given.
  menu.setSeparatorsCollapsible(false);
  menu.setToolTipsVisible(true);
}

}  // namespace

TransformMenu::Built TransformMenu::menu(const std::vector<app::TransformMenuNode>& nodes) {
  Built built;
  built.menu = std::make_unique<QMenu>();
  prepare(*built.menu);
  for (const app::TransformMenuNode& node : nodes) {
    switch (node.kind()) {
      case app::TransformMenuNode::Kind::option:
        addOption(*built.menu, std::get<app::TransformOption>(node.payload), built.options);
        break;
      case app::TransformMenuNode::Kind::header:
        built.menu->addSection(escapedTitle(std::get<app::TransformMenuNode::Header>(node.payload).title));
        break;
      case app::TransformMenuNode::Kind::submenu: {
        const auto& submenu = std::get<app::TransformMenuNode::Submenu>(node.payload);
        // Owned by the outer menu.
        QMenu* child = built.menu->addMenu(escapedTitle(submenu.title));
        prepare(*child);
        // Entries of a submenu go into the same list as the outer options, so a tag is unique
        // across the whole tree: two outer options, a submenu of two and one more option get 0, 1,
        // then 2, 3, then 4. The submenu's own item gets no tag.
        for (const app::TransformOption& entry : submenu.entries) addOption(*child, entry, built.options);
        break;
      }
      case app::TransformMenuNode::Kind::separator: built.menu->addSeparator(); break;
    }
  }
  return built;
}

std::optional<app::TransformOption> TransformMenu::picked(const Built& built, const QAction* action) {
  // Null means the menu was dismissed; items that open a submenu, headers and separators carry no
  // option.
  if (action == nullptr || action->menu() != nullptr || !action->data().isValid()) return std::nullopt;
  bool ok = false;
  const int tag = action->data().toInt(&ok);
  // The tag must be checked against this list, as it is used as an index: with 5 options, 0 to 4
  // pass.
  if (!ok || tag < 0 || static_cast<std::size_t>(tag) >= built.options.size()) return std::nullopt;
  return built.options[static_cast<std::size_t>(tag)];
}

std::optional<app::TransformOption> TransformMenu::choose(const std::vector<app::TransformMenuNode>& nodes, double x,
                                                          double y, QWidget* over) {
  return chooseAt(nodes, ScreenCoordinates::toQt(x, y), over);
}

std::optional<app::TransformOption> TransformMenu::chooseAt(const std::vector<app::TransformMenuNode>& nodes,
                                                            QPoint point, QWidget* over) {
  // Menu and options live only for this call; picked returns a copy of the option, which outlasts
  // them.
  const Built built = menu(nodes);
  // The menu belongs to the window, which the desktop then keeps below it.
  if (over != nullptr && over->window()->windowHandle() != nullptr) {
    // winId forces the native window into being. Before that windowHandle is null, and the
    // transient parent has to be set before the menu is shown.
    built.menu->winId();
    if (QWindow* handle = built.menu->windowHandle()) handle->setTransientParent(over->window()->windowHandle());
  }
  // exec runs its own event loop until the menu closes, so other events are handled meanwhile; it
  // also returns actions chosen in a submenu.
  const QAction* chosen = built.menu->exec(point);
  return picked(built, chosen);
}

std::string TransformMenu::title(transform::BuiltinRecipe recipe) { return app::TransformMenu::title(recipe); }

}  // namespace morvelt::ui
