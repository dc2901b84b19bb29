/*
 * Shows the application rules as a scrolling list of cards and passes the user's choices to the
 * controller. The constructor makes the fixed frame; rebuild() then replaces the whole list from
 * the rows it is given, calling build() for each card and keeping the controls in parts_ by bundle
 * ID, where scrollTo() and restyle() find them. Clicks go straight to controller_, which is held
 * by reference and must outlive the window's use. Activating the window asks the controller to
 * refresh, so changes made elsewhere can reach the list.
 */
#include "MorveltApp/Ui/AppRules/AppRulesWindow.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "MorveltApp/Core/AppRules/AppRulesList.h"
#include "MorveltApp/Core/TextDomain.h"
#include "MorveltApp/Ui/AppRules/ApplicationPicker.h"
#include "MorveltApp/Ui/Common/LayerPaint.h"
#include "MorveltApp/Ui/Common/SurfaceViews.h"
#include "MorveltApp/Ui/Common/WindowPlacement.h"
#include "MorveltApp/Ui/Settings/PaneStyle.h"
#include "Platform/Base/Localization.h"

namespace morvelt::ui {

using keytap::AppRuleState;

namespace {

// Takes a widget out of use without destroying it at once: deleteLater() waits for the event loop,
// so a rebuild that starts inside a button's own click does not delete that button while its
// signal is still being delivered. Until then the descendants are kept from emitting and the
// widget is hidden. Null, as on the first rebuild, is ignored.
void retire(QWidget* widget) {
  if (!widget) return;
  for (auto* child : widget->findChildren<QObject*>()) child->blockSignals(true);
  widget->hide();
  widget->deleteLater();
}

// The five rule choices as one control of joined segments, the chosen one in the selection
// colour; drawn from the application's palette now and again whenever it changes.
void paintSegments(QWidget* segments) {
  LayerPaint::keep(segments, [](QWidget* w, app::InkAppearance) {
    const QPalette p = QGuiApplication::palette();
    // Only the first segment has a left border, so neighbours share one line instead of drawing
    // two side by side.
    const QString sheet =
        QStringLiteral(
            "QToolButton { border: 1px solid %1; border-left-width: 0; padding: 3px 9px; background: %2;"
            " color: %3; }"
            "QToolButton#first { border-left-width: 1px; border-top-left-radius: 5px;"
            " border-bottom-left-radius: 5px; }"
            "QToolButton#last { border-top-right-radius: 5px; border-bottom-right-radius: 5px; }"
            "QToolButton:checked { background: %4; color: %5; }"
            "QToolButton:disabled { color: %6; }"
            "QToolButton:focus { border-color: %4; }")
            .arg(p.color(QPalette::Mid).name(), p.color(QPalette::Button).name(), p.color(QPalette::ButtonText).name(),
                 p.color(QPalette::Highlight).name(), p.color(QPalette::HighlightedText).name(),
                 p.color(QPalette::Disabled, QPalette::ButtonText).name());
    // Setting a style sheet sends style change events of its own, so an unchanged sheet is not set
    // again.
    if (w->styleSheet() != sheet) w->setStyleSheet(sheet);
  });
}

}  // namespace

AppRulesWindow::AppRulesWindow(app::AppRulesController& controller)
    : QWidget(nullptr, Qt::Window), controller_(controller) {
  setWindowTitle(localized("App Rules"));
  setObjectName(QStringLiteral("MorveltAppRules"));
  resize(standardWidth, standardHeight);
  setMinimumSize(standardWidth, smallestHeight);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 16, 20, 16);
  layout->setSpacing(8);
  // 648 - 40 = 608, the room between the two 20-pixel side margins.
  captureNote_ = PaneStyle::note(qt(app::AppRulesController::captureNote()), true, this, standardWidth - 40);
  layout->addWidget(captureNote_);

  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  // Content wider than the view could not be reached sideways, which is why rebuild() widens the
  // window when a card needs more room.
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setFocusPolicy(Qt::NoFocus);
  rowsHolder_ = new QWidget(scroll_);
  auto* holder = new QVBoxLayout(rowsHolder_);
  holder->setContentsMargins(0, 0, 0, 0);
  // The stretch stays last and takes the spare height, so a short list keeps its cards at the top.
  holder->addStretch(1);
  scroll_->setWidget(rowsHolder_);
  layout->addWidget(scroll_, 1);

  layout->addSpacing(4);
  add_ = new QPushButton(localized("Add an application…"), this);
  connect(add_, &QPushButton::clicked, this, [this] {
    // The controller supplies the completion and the picker answers it, so this window never
    // handles the picked identifier itself.
    controller_.addApplication([this](app::AppRulesController::PickCompletion done) {
      ApplicationPicker::open(this, controller_.applications, std::move(done));
    });
  });
  layout->addWidget(add_, 0, Qt::AlignLeft);
}

// The window has no Qt parent, so the returned unique_ptr is its only owner.
app::AppRulesController::ViewFactory AppRulesWindow::factory() {
  return [](app::AppRulesController& controller) {
    return std::unique_ptr<app::AppRulesView>(new AppRulesWindow(controller));
  };
}

// Draws the list anew instead of updating cards in place. The bundle IDs must be unique: with a
// repeated one, parts_ would hold the later card alone.
void AppRulesWindow::rebuild(const app::AppRulesShown& shown) {
  captureNote_->setVisible(!shown.captureAvailable);
  retire(rows_);
  // The entries point into the retired widgets, so they go before anything can look them up again.
  parts_.clear();
  rows_ = new QWidget(rowsHolder_);
  auto* layout = new QVBoxLayout(rows_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  for (const auto& row : shown.rows) {
    auto parts = build(row, shown.captureAvailable, rows_);
    layout->addWidget(parts.card);
    parts_[row.bundleID] = std::move(parts);
  }
  auto* holder = static_cast<QVBoxLayout*>(rowsHolder_->layout());
  holder->insertWidget(0, rows_);
  // Tab order: each row's choices and its checkbox, in list order, then "Add an application…".
  QWidget* previous = nullptr;
  for (const auto& row : shown.rows) {
    const auto& parts = parts_.at(row.bundleID);
    for (auto* segment : parts.segments) {
      // Done after the cards are in place, since setTabOrder() needs both widgets in the same
      // window.
      if (previous) setTabOrder(previous, segment);
      previous = segment;
    }
    if (previous) setTabOrder(previous, parts.capture);
    previous = parts.capture;
  }
  if (previous) setTabOrder(previous, add_);

  // Never narrower than the widest card needs, whatever the language: no text is cut.
  rows_->ensurePolished();
  const auto margins = QWidget::layout()->contentsMargins();
  // The list's minimum, the window's side margins, a scroll bar and 4 spare pixels: 640 + 40 + 14
  // + 4 gives 698, above the standard 648, so the minimum becomes 698 and a narrower window is
  // resized. The minimum only grows; a later list with shorter texts leaves it as it is.
  const int needed = rows_->minimumSizeHint().width() + margins.left() + margins.right() +
                     scroll_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
  if (needed > minimumWidth()) {
    setMinimumWidth(needed);
    if (QWidget::width() < needed) resize(needed, QWidget::height());
  }
}

// Makes one card and connects its controls. The handlers copy the bundle ID because `row` belongs
// to the caller and need not outlive the rebuild.
AppRulesWindow::RowParts AppRulesWindow::build(const app::AppRuleRow& row, bool captureAvailable, QWidget* parent) {
  RowParts parts;
  // The card of the shared surface views: its fill and border follow the appearance, and its
  // border the display options (`restyle`).
  auto* body = new QWidget;
  auto* content = new QVBoxLayout(body);
  content->setContentsMargins(0, 0, 0, 0);
  content->setSpacing(6);
  auto* card = SurfaceViews::card(body, controller_.cardStyle());
  // The card belongs to the list widget, so retiring that widget takes every card with it.
  card->setParent(parent);
  card->setObjectName(QStringLiteral("card"));

  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  std::optional<QByteArray> icon;
  if (const auto png = controller_.cachedIcon(row.bundleID)) {
    // This QByteArray constructor copies the bytes, so the icon does not depend on the
    // controller's cache staying unchanged.
    icon = QByteArray(reinterpret_cast<const char*>(png->data()), static_cast<qsizetype>(png->size()));
  }
  header->addWidget(SurfaceViews::glyphChip(qt(row.name), 24, icon));
  auto* name = new QLabel(body);
  QFont font = name->font();
  font.setWeight(QFont::Medium);
  font.setPointSizeF(font.pointSizeF() * 1.05);
  name->setFont(font);
  // Keeps a name that contains markup, such as "<b>", from being rendered as rich text.
  name->setTextFormat(Qt::PlainText);
  // Measured after setFont(), so the cut fits the enlarged font: at most 648 - 140 = 508 pixels.
  name->setText(name->fontMetrics().elidedText(qt(row.name), Qt::ElideRight, standardWidth - 140));
  name->setToolTip(qt(row.bundleID));
  header->addWidget(name, 1);
  content->addLayout(header);

  auto* controls = new QHBoxLayout;
  controls->setSpacing(16);
  auto* segments = new QWidget(body);
  auto* segmentLine = new QHBoxLayout(segments);
  segmentLine->setContentsMargins(0, 0, 0, 0);
  segmentLine->setSpacing(0);
  auto* group = new QButtonGroup(segments);
  group->setExclusive(true);
  paintSegments(segments);
  for (const auto state : keytap::allAppRuleStates) {
    auto* segment = new QToolButton(segments);
    segment->setText(qt(app::AppRulesController::title(state)));
    segment->setCheckable(true);
    // The handler listens to clicked, which setChecked() does not emit, so drawing the rows never
    // reports a decision to the controller.
    segment->setChecked(state == row.state);
    segment->setAutoRaise(false);
    // The sheet's #first and #last rules match these names; they are set before the buttons are
    // first shown, as renaming a styled widget does not restyle it by itself.
    if (state == keytap::allAppRuleStates.front()) segment->setObjectName(QStringLiteral("first"));
    if (state == keytap::allAppRuleStates.back()) segment->setObjectName(QStringLiteral("last"));
    segment->setFocusPolicy(Qt::StrongFocus);
    segment->setAccessibleName(qt(row.name) + QStringLiteral(": ") + segment->text());
    // A row locked to hints loses just the manual and autoApply choices; a locked one that is the
    // row's state still shows as checked.
    const bool locked = row.lockedToHints && (state == AppRuleState::manual || state == AppRuleState::autoApply);
    segment->setEnabled(!locked);
    group->addButton(segment);
    segmentLine->addWidget(segment);
    connect(segment, &QToolButton::clicked, this, [this, state, id = row.bundleID] { controller_.decide(state, id); });
    parts.segments.push_back(segment);
  }
  controls->addWidget(segments);
  parts.capture = new QCheckBox(localized("Keep copied text"), body);
  parts.capture->setChecked(row.captures);
  // While capture is unavailable the box is disabled in all rows but still shows the stored
  // choice.
  parts.capture->setEnabled(captureAvailable && !row.captureLocked);
  if (row.captureLocked) parts.capture->setToolTip(localized("built in: never kept"));
  parts.capture->setAccessibleName(qt(row.name) + QStringLiteral(": ") + parts.capture->text());
  connect(parts.capture, &QCheckBox::clicked, this,
          [this, id = row.bundleID](bool on) { controller_.setCapture(on, id); });
  controls->addWidget(parts.capture);
  controls->addStretch(1);
  content->addLayout(controls);

  for (const auto& note : app::AppRulesList::notes(row)) {
    auto* label = PaneStyle::note(qt(note), false, body);
    parts.notes.push_back(label);
    content->addWidget(label);
  }
  parts.card = card;
  return parts;
}

void AppRulesWindow::scrollTo(const std::string& bundleID) {
  const auto it = parts_.find(bundleID);
  // An identifier that is not in the list leaves the scroll position alone.
  if (it == parts_.end()) return;
  // The list is laid out first, so the card's place is known.
  rowsHolder_->adjustSize();
  scroll_->ensureWidgetVisible(it->second.card, 0, 0);
}

void AppRulesWindow::restyle(const app::SurfaceStyle& style) {
  // The cast relies on each card coming from SurfaceViews::card() in build(); another kind of
  // widget there would break it.
  for (auto& [id, parts] : parts_) SurfaceViews::restyle(static_cast<SurfaceWidget*>(parts.card), style);
}

void AppRulesWindow::present() {
  // Kept for the life of the program: centred on the user's screen the first time, where the
  // user left it afterwards.
  if (!placed_) {
    // Hiding the window does not reset this, so a later present() keeps the user's position.
    placed_ = true;
    WindowPlacement::centreOnPointerScreen(*this);
  }
  show();
  raise();
  activateWindow();
}

bool AppRulesWindow::event(QEvent* e) {
  // present() also leads here through activateWindow(), so showing the window can itself bring
  // about a rebuild.
  if (e->type() == QEvent::WindowActivate) controller_.refreshIfChanged();
  return QWidget::event(e);
}

}  // namespace morvelt::ui
