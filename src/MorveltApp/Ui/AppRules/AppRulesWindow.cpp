#include "MorveltApp/Ui/AppRules/AppRulesWindow.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "MorveltApp/Core/AppRules/AppRulesList.h"
#include "MorveltApp/Core/TextDomain.h"
#include "MorveltApp/Ui/AppRules/ApplicationPicker.h"
#include "MorveltApp/Ui/AppRules/GlyphChip.h"
#include "MorveltApp/Ui/Settings/PaneStyle.h"
#include "Platform/Base/Localization.h"

namespace morvelt::ui {

using keytap::AppRuleState;

namespace {

void retire(QWidget* widget) {
  if (!widget) return;
  for (auto* child : widget->findChildren<QObject*>()) child->blockSignals(true);
  widget->hide();
  widget->deleteLater();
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
  captureNote_ = PaneStyle::note(qt(app::AppRulesController::captureNote()), true, this, standardWidth - 40);
  layout->addWidget(captureNote_);

  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setFocusPolicy(Qt::NoFocus);
  rowsHolder_ = new QWidget(scroll_);
  auto* holder = new QVBoxLayout(rowsHolder_);
  holder->setContentsMargins(0, 0, 0, 0);
  holder->addStretch(1);
  scroll_->setWidget(rowsHolder_);
  layout->addWidget(scroll_, 1);

  layout->addSpacing(4);
  add_ = new QPushButton(localized("Add an application…"), this);
  connect(add_, &QPushButton::clicked, this, [this] {
    controller_.addApplication([this](app::AppRulesController::PickCompletion done) {
      ApplicationPicker::open(this, controller_.applications, std::move(done));
    });
  });
  layout->addWidget(add_, 0, Qt::AlignLeft);
}

app::AppRulesController::ViewFactory AppRulesWindow::factory() {
  return [](app::AppRulesController& controller) {
    return std::unique_ptr<app::AppRulesView>(new AppRulesWindow(controller));
  };
}

void AppRulesWindow::rebuild(const app::AppRulesShown& shown) {
  captureNote_->setVisible(!shown.captureAvailable);
  retire(rows_);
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
  const int needed = rows_->minimumSizeHint().width() + margins.left() + margins.right() +
                     scroll_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
  if (needed > minimumWidth()) {
    setMinimumWidth(needed);
    if (QWidget::width() < needed) resize(needed, QWidget::height());
  }
}

AppRulesWindow::RowParts AppRulesWindow::build(const app::AppRuleRow& row, bool captureAvailable, QWidget* parent) {
  RowParts parts;
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("card"));
  const bool strong = controller_.strongBorders();
  const auto border = strong ? palette().color(QPalette::WindowText) : palette().color(QPalette::Mid);
  card->setStyleSheet(QStringLiteral("QFrame#card { border: %1px solid %2; border-radius: 10px; background: %3; }")
                          .arg(strong ? 2 : 1)
                          .arg(border.name(), palette().color(QPalette::Base).name()));
  auto* content = new QVBoxLayout(card);
  content->setContentsMargins(14, 10, 14, 10);
  content->setSpacing(6);

  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  header->addWidget(new GlyphChip(qt(row.name), 24, controller_.cachedIcon(row.bundleID), card));
  auto* name = new QLabel(card);
  QFont font = name->font();
  font.setWeight(QFont::Medium);
  font.setPointSizeF(font.pointSizeF() * 1.05);
  name->setFont(font);
  name->setTextFormat(Qt::PlainText);
  name->setText(name->fontMetrics().elidedText(qt(row.name), Qt::ElideRight, standardWidth - 140));
  name->setToolTip(qt(row.bundleID));
  header->addWidget(name, 1);
  content->addLayout(header);

  auto* controls = new QHBoxLayout;
  controls->setSpacing(16);
  auto* segments = new QWidget(card);
  auto* segmentLine = new QHBoxLayout(segments);
  segmentLine->setContentsMargins(0, 0, 0, 0);
  segmentLine->setSpacing(0);
  auto* group = new QButtonGroup(segments);
  group->setExclusive(true);
  // One control of five joined segments; the chosen one in the selection colour.
  const auto& p = palette();
  segments->setStyleSheet(
      QStringLiteral("QToolButton { border: 1px solid %1; border-left-width: 0; padding: 3px 9px; background: %2;"
                     " color: %3; }"
                     "QToolButton#first { border-left-width: 1px; border-top-left-radius: 5px;"
                     " border-bottom-left-radius: 5px; }"
                     "QToolButton#last { border-top-right-radius: 5px; border-bottom-right-radius: 5px; }"
                     "QToolButton:checked { background: %4; color: %5; }"
                     "QToolButton:disabled { color: %6; }"
                     "QToolButton:focus { border-color: %4; }")
          .arg(p.color(QPalette::Mid).name(), p.color(QPalette::Button).name(), p.color(QPalette::ButtonText).name(),
               p.color(QPalette::Highlight).name(), p.color(QPalette::HighlightedText).name(),
               p.color(QPalette::Disabled, QPalette::ButtonText).name()));
  for (const auto state : keytap::allAppRuleStates) {
    auto* segment = new QToolButton(segments);
    segment->setText(qt(app::AppRulesController::title(state)));
    segment->setCheckable(true);
    segment->setChecked(state == row.state);
    segment->setAutoRaise(false);
    if (state == keytap::allAppRuleStates.front()) segment->setObjectName(QStringLiteral("first"));
    if (state == keytap::allAppRuleStates.back()) segment->setObjectName(QStringLiteral("last"));
    segment->setFocusPolicy(Qt::StrongFocus);
    segment->setAccessibleName(qt(row.name) + QStringLiteral(": ") + segment->text());
    const bool locked = row.lockedToHints && (state == AppRuleState::manual || state == AppRuleState::autoApply);
    segment->setEnabled(!locked);
    group->addButton(segment);
    segmentLine->addWidget(segment);
    connect(segment, &QToolButton::clicked, this, [this, state, id = row.bundleID] { controller_.decide(state, id); });
    parts.segments.push_back(segment);
  }
  controls->addWidget(segments);
  parts.capture = new QCheckBox(localized("Keep copied text"), card);
  parts.capture->setChecked(row.captures);
  parts.capture->setEnabled(captureAvailable && !row.captureLocked);
  if (row.captureLocked) parts.capture->setToolTip(localized("built in: never kept"));
  parts.capture->setAccessibleName(qt(row.name) + QStringLiteral(": ") + parts.capture->text());
  connect(parts.capture, &QCheckBox::clicked, this,
          [this, id = row.bundleID](bool on) { controller_.setCapture(on, id); });
  controls->addWidget(parts.capture);
  controls->addStretch(1);
  content->addLayout(controls);

  for (const auto& note : app::AppRulesList::notes(row)) {
    auto* label = PaneStyle::note(qt(note), false, card);
    parts.notes.push_back(label);
    content->addWidget(label);
  }
  parts.card = card;
  return parts;
}

void AppRulesWindow::scrollTo(const std::string& bundleID) {
  const auto it = parts_.find(bundleID);
  if (it == parts_.end()) return;
  // The list is laid out first, so the card's place is known.
  rowsHolder_->adjustSize();
  scroll_->ensureWidgetVisible(it->second.card, 0, 0);
}

void AppRulesWindow::present() {
  show();
  raise();
  activateWindow();
}

bool AppRulesWindow::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) controller_.refreshIfChanged();
  return QWidget::event(e);
}

}  // namespace morvelt::ui
