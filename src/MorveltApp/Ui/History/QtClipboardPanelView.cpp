/*
 * Builds the panel's widgets once and carries traffic both ways between them and the controller.
 * What the user does goes out through the handlers in `events_`, and what the controller decides
 * comes back through the setters, which do nothing until build() has made the part they need. Keys
 * for the search field, the list, the pills and the window all pass through eventFilter(), which
 * asks the controller first and then falls back to editing or searching. `syncing_` keeps a
 * selection set by the controller from being reported back as a click. Whatever changes the pills
 * or the window's size ends in wireTabOrder(), so Tab follows the pills shown.
 */
#include "MorveltApp/Ui/History/QtClipboardPanelView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSizeGrip>
#include <QVBoxLayout>
#include <QWindow>

#include <set>

#include "MorveltApp/Core/Appearance/Ink.h"
#include "MorveltApp/Core/History/PanelCommand.h"
#include "MorveltApp/Core/History/PanelPlacement.h"
#include "MorveltApp/Core/TextDomain.h"
#include "MorveltApp/Ui/Common/KeyEventMapping.h"
#include "MorveltApp/Ui/Common/LayerPaint.h"
#include "MorveltApp/Ui/Common/QtInk.h"
#include "MorveltApp/Ui/Common/ScreenCoordinates.h"
#include "MorveltApp/Ui/Common/SystemFont.h"
#include "MorveltApp/Ui/Common/TransformMenu.h"
#include "Platform/Base/Localization.h"

namespace morvelt::ui {
namespace {

QString text(const char* msgid) { return QString::fromStdString(l10n::localized(app::textDomain, msgid)); }

// The colour is worked out inside the function given to LayerPaint::keep, from the appearance
// passed in, and not fixed at the time of the call. The muted ink is blended over the surface ink
// before it goes into the palette.
void mutedText(QWidget* widget) {
  LayerPaint::keep(widget, [](QWidget* w, app::InkAppearance a) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, QtInk::color(app::Ink::over(app::Ink::muted(a), app::Ink::surface(a))));
    w->setPalette(p);
  });
}

}  // namespace

QtClipboardPanelView::QtClipboardPanelView() = default;

// The card is a child of the window and goes first, if there still is one. The images go before
// the window because their repaint callback uses `list_`, a plain pointer that is not cleared when
// the window deletes the list. A card already handed to deleteLater() is still the window's child
// and goes with it.
QtClipboardPanelView::~QtClipboardPanelView() {
  if (card_) delete card_.data();
  images_.reset();
  window_.reset();
}

void QtClipboardPanelView::setEvents(Events events) { events_ = std::move(events); }

void QtClipboardPanelView::build() {
  // A second call changes nothing, so present() can call this each time.
  if (window_) return;
  window_ = std::make_unique<PanelWindow>();
  window_->setWindowTitle(text("Morvelt clipboard history"));
  window_->setAccessibleName(text("Morvelt clipboard history"));
  window_->setMinimumSize(static_cast<int>(app::PanelPlacement::minimumWidth),
                          static_cast<int>(app::PanelPlacement::minimumHeight));
  window_->resize(static_cast<int>(app::PanelPlacement::defaultWidth),
                  static_cast<int>(app::PanelPlacement::defaultHeight));

  // The layout belongs to the window, and the widgets added to it become the window's children.
  // `search_`, `pills_`, `list_` and `status_` are therefore borrowed pointers, valid as long as
  // `window_` lives.
  auto* layout = new QVBoxLayout(window_.get());
  layout->setContentsMargins(8, searchTop, 8, 4);
  layout->setSpacing(0);

  search_ = new QLineEdit();
  search_->setPlaceholderText(text("Search"));
  search_->setAccessibleName(text("Search the clipboard history"));
  search_->setClearButtonEnabled(false);
  search_->installEventFilter(this);
  // textEdited fires for the user's edits only, not for setText(), so setSearchText() does not
  // send the controller's own text back to it as a query.
  connect(search_, &QLineEdit::textEdited, this, [this](const QString& now) {
    if (events_.query) events_.query(now.toStdString());
  });
  auto* searchRow = new QHBoxLayout();
  searchRow->setContentsMargins(4, 0, 4, 0);
  searchRow->addWidget(search_);
  layout->addLayout(searchRow);
  layout->addSpacing(8);

  pills_ = new PanelPillStrip();
  pills_->onPill = [this](const app::PanelPill& pill) {
    if (events_.pill) events_.pill(pill);
    // After the handler, so the order is built from the pills shown once the controller has
    // reacted.
    wireTabOrder();
  };
  auto* header = new QHBoxLayout();
  header->setContentsMargins(4, 0, 4, 0);
  header->addWidget(pills_);
  layout->addLayout(header);
  layout->addSpacing(6);

  // Made before the delegate, which takes a reference to the images. The list does not exist yet
  // at this point, hence the null check in the repaint callback.
  images_ = std::make_unique<PanelImages>(
      [this](const std::string& bundleID, std::function<void(std::optional<clip::Bytes>)> reply) {
        if (events_.icon) events_.icon(bundleID, std::move(reply));
      },
      [this](const std::string& itemID, std::function<void(std::optional<clip::Bytes>)> reply) {
        if (events_.thumbnail) events_.thumbnail(itemID, std::move(reply));
      },
      PanelRowDelegate::chipSide,
      [this] {
        if (list_ != nullptr) list_->viewport()->update();
      });
  list_ = new PanelListView();
  model_ = new PanelListModel(events_, list_);
  delegate_ = new PanelRowDelegate(*model_, *images_, list_);
  list_->setModel(model_);
  list_->setItemDelegate(delegate_);
  list_->setAccessibleName(text("Clipboard history"));
  list_->installEventFilter(this);
  // showSelection() sets `syncing_` while it moves the selection, and a click reported in that
  // time is dropped.
  list_->onClick = [this](int row) {
    if (!syncing_ && events_.select) events_.select(row);
  };
  list_->onCommandClick = [this](int row) {
    if (events_.commandClick) events_.commandClick(row);
  };
  list_->onRowMenu = [this](std::optional<int> row, std::optional<QPoint> at) {
    if (!events_.rowMenu) return;
    std::optional<ScreenPoint> point;
    if (at) {
      // The conversion works on rectangles, so the point travels as a rectangle of one pixel and
      // only its origin is kept. A missing row or point is passed on as missing.
      const ScreenRect flipped = ScreenCoordinates::fromQt(QRect(*at, QSize(1, 1)));
      point = ScreenPoint{flipped.x, flipped.y};
    }
    events_.rowMenu(row, point);
  };
  list_->rowActionNames = [this](int row) {
    QStringList names;
    if (events_.rowActions) {
      for (const auto& [title, command] : events_.rowActions(row)) names << QString::fromStdString(title);
    }
    return names;
  };
  // The action comes back by its title, so the row's actions are asked for again and the first
  // with that title is run. Two actions of one row with equal titles could not be told apart here.
  // False means no action matched, a handler is not set, or the handler itself returned false.
  list_->rowAction = [this](int row, const QString& name) {
    if (!events_.rowActions || !events_.rowAction) return false;
    for (const auto& [title, command] : events_.rowActions(row)) {
      if (QString::fromStdString(title) == name) return events_.rowAction(row, command);
    }
    return false;
  };
  list_->onDoubleClick = [this](int row) {
    if (events_.activate) events_.activate(row);
  };
  list_->onNearEnd = [this] {
    if (events_.nearEnd) events_.nearEnd();
  };
  // The list alone has a stretch factor in this layout, so it takes the height the other rows
  // leave.
  layout->addWidget(list_, 1);
  layout->addSpacing(4);

  status_ = new QLabel();
  status_->setAccessibleName(text("Status"));
  status_->setTextFormat(Qt::PlainText);
  status_->setWordWrap(true);
  status_->setFont(SystemFont::of(11));
  status_->setTextInteractionFlags(Qt::NoTextInteraction);
  // With the width ignored, a long message wraps inside the footer and does not force the window
  // wider.
  status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // Room for two lines and two spare pixels: a line spacing of 14 gives 2 * 14 + 2 = 30. The font
  // has to be set before this, as the height is measured from it.
  status_->setMaximumHeight(2 * status_->fontMetrics().lineSpacing() + 2);
  mutedText(status_);
  auto* footer = new QHBoxLayout();
  footer->setContentsMargins(4, 0, 0, 0);
  footer->setSpacing(4);
  footer->addWidget(status_, 1, Qt::AlignVCenter);
  auto* grip = new QSizeGrip(window_.get());
  grip->setFixedSize(12, 12);
  footer->addWidget(grip, 0, Qt::AlignBottom | Qt::AlignRight);
  layout->addLayout(footer);

  // Keys that the focused part ignores travel up to the window, and this lets eventFilter() see
  // them there.
  window_->installEventFilter(this);
  window_->onLostActivation = [this] {
    if (events_.lostActivation) events_.lostActivation();
  };
  window_->onResized = [this] { resized(); };
  wireTabOrder();
}

bool QtClipboardPanelView::isVisible() const { return window_ && window_->isVisible(); }

// Before the window is built this is the default size at the origin, so a caller can reckon with a
// size early.
ScreenRect QtClipboardPanelView::frame() const {
  if (!window_) return ScreenRect{0, 0, app::PanelPlacement::defaultWidth, app::PanelPlacement::defaultHeight};
  return ScreenCoordinates::fromQt(window_->geometry());
}

// A pointer on no screen falls back to the primary one, and without that either there is no
// answer. The available geometry leaves out what the desktop reserves, such as its taskbar.
std::optional<ScreenRect> QtClipboardPanelView::screenUnderPointer() const {
  QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return std::nullopt;
  return ScreenCoordinates::fromQt(screen->availableGeometry());
}

// The place is set before the window shows, so it does not appear elsewhere and then jump; without
// a place it keeps the geometry it had. The native handle is asked for after show(), which creates
// it. The closing resized() fits the pills and the tab order even when the size did not change and
// no resize is reported.
void QtClipboardPanelView::present(const std::optional<ScreenRect>& at) {
  build();
  if (at) window_->setGeometry(ScreenCoordinates::toQt(*at));
  window_->show();
  window_->raise();
  window_->activateWindow();
  if (QWindow* handle = window_->windowHandle()) handle->requestActivate();
  search_->setFocus(Qt::ActiveWindowFocusReason);
  resized();
}

// Hides the window and nothing more: the widgets, the search text and the rows stay for the next
// present().
void QtClipboardPanelView::close() {
  if (window_) window_->hide();
}

void QtClipboardPanelView::setSearchText(const std::string& value) {
  if (search_ != nullptr) search_->setText(QString::fromStdString(value));
}

std::string QtClipboardPanelView::searchText() const { return search_ != nullptr ? search_->text().toStdString() : ""; }

void QtClipboardPanelView::setStatus(const std::string& value) {
  if (status_ != nullptr) status_->setText(QString::fromStdString(value));
}

void QtClipboardPanelView::setListLabel(const std::string& label) {
  if (list_ != nullptr) list_->setAccessibleName(QString::fromStdString(label));
}

void QtClipboardPanelView::setPills(const std::vector<app::PanelPill>& pills) {
  if (pills_ == nullptr) return;
  // A pill that had the keyboard goes with the old strip: the keyboard returns to the search
  // field rather than to nowhere.
  QWidget* focused = window_->focusWidget();
  const bool pillHadFocus = focused == nullptr || pills_->isAncestorOf(focused);
  pills_->setPills(pills);
  if (pillHadFocus) search_->setFocus(Qt::OtherFocusReason);
  // A pill that has the keyboard (after Tab) hands the panel's keys on like the search field.
  for (QPushButton* button : pills_->buttons()) button->installEventFilter(this);
  pills_->fit(window_->width() - 16);
  wireTabOrder();
}

void QtClipboardPanelView::rowsReset() {
  if (model_ != nullptr) model_->reset();
}

void QtClipboardPanelView::rowsAppended(int first, int count) {
  if (model_ != nullptr) model_->appended(first, count);
}

// Shows the controller's selection without reporting it back. A row outside the model clears the
// selection: with 5 rows, 4 is the last that can be selected, and 5, -1 or no row at all clears
// it.
void QtClipboardPanelView::showSelection(std::optional<int> selected, const std::vector<int>& marked) {
  if (list_ == nullptr) return;
  syncing_ = true;
  delegate_->setMarked(std::set<int>(marked.begin(), marked.end()));
  QItemSelectionModel* selection = list_->selectionModel();
  if (selected && *selected >= 0 && *selected < model_->rowCount()) {
    const QModelIndex index = model_->index(*selected);
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    list_->scrollTo(index, QAbstractItemView::EnsureVisible);
  } else {
    selection->clearSelection();
  }
  // The marks live in the delegate, outside the model, so a change of marks alone has to ask for
  // the repaint itself.
  list_->viewport()->update();
  syncing_ = false;
}

// At most one card is current, so the old one is taken down first. The card lies over the window
// outside its layout, which is why it gets its geometry here and again in resized().
void QtClipboardPanelView::showOverlay(const app::PanelOverlay& overlay) {
  if (!window_) return;
  hideOverlay();
  card_ = new PanelOverlayCard(overlay, searchTop, search_->sizeHint().height(), window_.get());
  card_->setGeometry(window_->rect());
  card_->show();
  card_->raise();
  // A card with inputs (a snippet's fields) takes the keyboard; the others leave it in the
  // search field, through which the panel's keys reach the card.
  card_->focusFirstInput();
}

void QtClipboardPanelView::hideOverlay() {
  if (card_) {
    // The keyboard goes back to the search field when it was in the card.
    const bool hadFocus = card_->isAncestorOf(QApplication::focusWidget());
    if (hadFocus && search_ != nullptr) search_->setFocus(Qt::OtherFocusReason);
    card_->hide();
    // Deletion waits for the event loop, so a card can be closed from within one of its own
    // events. Clearing `card_` at once keeps resized() and card() from using it meanwhile.
    card_->deleteLater();
    card_ = nullptr;
  }
}

// The bottom-left corner of the row, in the controller's coordinates. There is no anchor for a row
// outside the model or one scrolled wholly out of view; a row partly in view still has one.
std::optional<ScreenPoint> QtClipboardPanelView::rowAnchor(int row) const {
  if (list_ == nullptr || row < 0 || row >= model_->rowCount()) return std::nullopt;
  const QRect visual = list_->visualRect(model_->index(row));
  if (!visual.isValid() || !list_->viewport()->rect().intersects(visual)) return std::nullopt;
  const QPoint corner = list_->viewport()->mapToGlobal(visual.bottomLeft());
  const ScreenRect flipped = ScreenCoordinates::fromQt(QRect(corner, QSize(1, 1)));
  return ScreenPoint{flipped.x, flipped.y};
}

ScreenPoint QtClipboardPanelView::pointer() const {
  const ScreenRect flipped = ScreenCoordinates::fromQt(QRect(QCursor::pos(), QSize(1, 1)));
  return ScreenPoint{flipped.x, flipped.y};
}

// Blocks until the menu closes. Each item adds one action in order, so the action's position is
// the item's index. A dismissed menu returns a null action, which matches none, and the answer is
// empty.
std::optional<std::size_t> QtClipboardPanelView::chooseFromMenu(const std::vector<MenuItem>& items,
                                                                std::optional<ScreenPoint> at) {
  if (!window_ || items.empty()) return std::nullopt;
  QMenu menu(window_.get());
  std::vector<QAction*> actions;
  actions.reserve(items.size());
  for (const auto& item : items) {
    QAction* action = menu.addAction(QString::fromStdString(item.title));
    action->setEnabled(item.enabled);
    actions.push_back(action);
  }
  // The menu belongs to the panel, which the desktop then keeps below it.
  menu.winId();
  if (QWindow* handle = menu.windowHandle(); handle != nullptr && window_->windowHandle() != nullptr) {
    handle->setTransientParent(window_->windowHandle());
  }
  const QPoint point = at ? ScreenCoordinates::toQt(at->x, at->y) : QCursor::pos();
  const QAction* chosen = menu.exec(point);
  for (std::size_t i = 0; i < actions.size(); ++i) {
    if (actions[i] == chosen) return i;
  }
  return std::nullopt;
}

void QtClipboardPanelView::rowMenuFromKeyboard() {
  if (events_.rowMenu) events_.rowMenu(std::nullopt, std::nullopt);
}

std::optional<app::TransformOption> QtClipboardPanelView::chooseTransform(
    const std::vector<app::TransformMenuNode>& nodes, std::optional<ScreenPoint> at) {
  // The given point goes on in the controller's coordinates, unconverted, while the pointer's
  // place below is already in Qt's.
  if (at) return TransformMenu::choose(nodes, at->x, at->y, window_.get());
  return TransformMenu::chooseAt(nodes, QCursor::pos(), window_.get());
}

// Returning true ends the event here; otherwise the watched widget handles it as usual. The order
// matters: the menu keys, the keys a focused pill keeps, the controller's keys, the search field's
// editing chords, and last the typing sent on to the search field.
bool QtClipboardPanelView::eventFilter(QObject* watched, QEvent* event) {
  const bool keyPress = event->type() == QEvent::KeyPress;
  const bool contextMenu = event->type() == QEvent::ContextMenu;
  if (!keyPress && !contextMenu) return QObject::eventFilter(watched, event);
  auto* pill = qobject_cast<QPushButton*>(watched);
  // The window itself sees the keys no part of it took (and those pressed while no part has
  // the keyboard).
  const bool ours = watched == search_ || watched == list_ || watched == window_.get() ||
                    (pill != nullptr && pills_ != nullptr && pills_->isAncestorOf(pill));
  if (!ours) return QObject::eventFilter(watched, event);
  if (contextMenu) {
    // From the keyboard (the menu key, Shift+F10) the selected row's menu, wherever the
    // keyboard is; a right-click on the search field keeps the field's own editing menu.
    if (static_cast<QContextMenuEvent*>(event)->reason() != QContextMenuEvent::Keyboard) {
      return QObject::eventFilter(watched, event);
    }
    rowMenuFromKeyboard();
    return true;
  }
  auto* key = static_cast<QKeyEvent*>(event);
  // The keypad flag is masked out, so it does not spoil the match, while Ctrl+Shift+F10 is not
  // taken for the menu key.
  if (key->key() == Qt::Key_Menu ||
      (key->key() == Qt::Key_F10 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier)) {
    rowMenuFromKeyboard();
    return true;
  }
  // Shift is left out on purpose: Shift+A is still typing, and Shift+Tab, which arrives as
  // Backtab, still moves the focus from a pill.
  const Qt::KeyboardModifiers chord = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  // A focused pill keeps the key that presses it (Space) and those that move the focus; Return
  // stays the panel's.
  if (pill != nullptr && chord == Qt::NoModifier &&
      (key->key() == Qt::Key_Space || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
    return QObject::eventFilter(watched, event);
  }
  // The help chord also by its character, as the footer names it ("Ctrl+/"): where the layout
  // in use types "/" on another key (Shift with the backslash key in Russian), that key is the
  // one pressed. Every other chord goes by the key's position.
  if (key->key() == Qt::Key_Slash && chord == Qt::ControlModifier && events_.key &&
      events_.key(app::PanelKey::slash, KeyEventMapping::windowFlags(Qt::ControlModifier))) {
    return true;
  }
  if (const auto code = KeyEventMapping::virtualKeyCode(*key)) {
    // The controller comes before the editing chords, so a chord it takes never reaches the search
    // field.
    if (events_.key && events_.key(*code, KeyEventMapping::windowFlags(key->modifiers()))) return true;
  }
  if (watched == search_) {
    // The editing chords by key position, so Ctrl+C copies under a Cyrillic layout too.
    if (const auto action = KeyEventMapping::editAction(*key)) {
      switch (*action) {
        case app::EditChord::Action::cut: search_->cut(); break;
        case app::EditChord::Action::copy: search_->copy(); break;
        case app::EditChord::Action::paste: search_->paste(); break;
        case app::EditChord::Action::selectAll: search_->selectAll(); break;
        case app::EditChord::Action::undo: search_->undo(); break;
        case app::EditChord::Action::redo: search_->redo(); break;
      }
      return true;
    }
    return QObject::eventFilter(watched, event);
  }
  // Typing while the list or a pill has the keyboard searches: the text goes to the search
  // field (a lone space there opens the preview).
  if (chord == Qt::NoModifier && !key->text().isEmpty() && key->text().at(0).isPrint()) {
    search_->setFocus(Qt::OtherFocusReason);
    QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                   key->nativeModifiers(), key->text(), key->isAutoRepeat(), static_cast<quint16>(key->count()));
    // The copy is delivered before the call returns, so it can live on the stack. It passes
    // through this filter again, now as the search field's key, and the controller is asked about
    // it once more before the field inserts it.
    QCoreApplication::sendEvent(search_, &copy);
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void QtClipboardPanelView::resized() {
  if (!window_) return;
  if (pills_ != nullptr) pills_->fit(window_->width() - 16);
  if (card_) card_->setGeometry(window_->rect());
  wireTabOrder();
}

// Links the parts into a ring: with pills A and B shown, Tab goes search, A, B, list and back to
// search. Each call places one widget after another, so the links have to be made in this order.
// `pills_` needs no check of its own, as build() makes it before `list_`.
void QtClipboardPanelView::wireTabOrder() {
  if (search_ == nullptr || list_ == nullptr) return;
  QWidget* previous = search_;
  for (QPushButton* pill : pills_->shownButtons()) {
    QWidget::setTabOrder(previous, pill);
    previous = pill;
  }
  QWidget::setTabOrder(previous, list_);
  QWidget::setTabOrder(list_, search_);
}

}  // namespace morvelt::ui
