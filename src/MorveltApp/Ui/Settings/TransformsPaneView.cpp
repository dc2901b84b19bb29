#include "MorveltApp/Ui/Settings/TransformsPaneView.h"

#include <algorithm>
#include <optional>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "MorveltApp/Core/TextDomain.h"
#include "MorveltApp/Ui/Common/LayerPaint.h"
#include "MorveltApp/Ui/Settings/PaneStyle.h"
#include "Platform/Base/Localization.h"

namespace morvelt::ui {

using app::TransformsPane;
using transform::TransformStep;

namespace {

void retire(QWidget* widget) {
  if (!widget) return;
  for (auto* child : widget->findChildren<QObject*>()) child->blockSignals(true);
  widget->hide();
  widget->deleteLater();
}

QPushButton* smallButton(const QString& title, QWidget* parent) {
  auto* button = new QPushButton(title, parent);
  button->setFont(PaneStyle::smallFont(button->font()));
  return button;
}

}  // namespace

TransformsPaneView::TransformsPaneView(TransformsPane& pane, QWidget* parent) : QWidget(parent), pane_(pane) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(6);

  rowsHolder_ = new QWidget(this);
  auto* holder = new QVBoxLayout(rowsHolder_);
  holder->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(rowsHolder_);

  refusal_ = PaneStyle::note({}, true, this);
  PaneStyle::paint(refusal_, PaneStyle::Tone::warning);
  layout->addWidget(refusal_);

  layout->addSpacing(8);
  layout->addWidget(PaneStyle::header(localized("Preview"), this));
  previewInput_ = new QPlainTextEdit(this);
  previewInput_->setPlaceholderText(localized("paste something to try"));
  previewInput_->setAccessibleName(localized("Preview"));
  previewInput_->setTabChangesFocus(true);
  previewInput_->setFixedHeight(previewInput_->fontMetrics().lineSpacing() * 3 + 12);
  previewInput_->setMaximumWidth(PaneStyle::noteWidth);
  layout->addWidget(previewInput_);
  previewOutput_ = new QPlainTextEdit(this);
  previewOutput_->setReadOnly(true);
  previewOutput_->setTabChangesFocus(true);
  previewOutput_->setFrameShape(QFrame::NoFrame);
  previewOutput_->setFixedHeight(previewOutput_->fontMetrics().lineSpacing() * 5 + 12);
  previewOutput_->setMaximumWidth(PaneStyle::noteWidth);
  previewOutput_->setBackgroundRole(QPalette::AlternateBase);
  previewOutput_->setAccessibleName(localized("Preview result"));
  layout->addWidget(previewOutput_);

  previewTimer_.setSingleShot(true);
  previewTimer_.setInterval(previewDelayMs);
  connect(&previewTimer_, &QTimer::timeout, this, [this] { refreshPreview(); });
  connect(previewInput_, &QPlainTextEdit::textChanged, this, [this] { previewTimer_.start(); });

  render();
}

void TransformsPaneView::act(const std::function<void()>& action) {
  action();
  render();
  refreshPreview();
}

void TransformsPaneView::render() {
  if (!drawn_ || pane_.revision() != drawnRevision_) rebuild();
  const auto& refusal = pane_.refusal();
  refusal_->setText(refusal ? qt(*refusal) : QString());
  refusal_->setVisible(refusal.has_value());
}

void TransformsPaneView::rebuild() {
  drawn_ = true;
  drawnRevision_ = pane_.revision();
  // The control that had the keyboard focus gets it back in the new list, by its place.
  std::optional<std::size_t> focused;
  if (auto* widget = QApplication::focusWidget(); widget && rows_ && rows_->isAncestorOf(widget)) {
    const auto before = keyboardOrder();
    if (const auto it = std::find(before.begin(), before.end(), widget); it != before.end()) {
      focused = static_cast<std::size_t>(it - before.begin());
    }
  }
  retire(rows_);
  rows_ = new QWidget(rowsHolder_);
  auto* layout = new QVBoxLayout(rows_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  const auto rows = pane_.rows();
  if (rows.empty()) layout->addWidget(PaneStyle::note(localized("no chains yet"), false, rows_));
  const auto open = pane_.selectedChain();
  for (const auto& row : rows) {
    layout->addWidget(chainRow(row, rows_));
    if (row.open && open) layout->addWidget(stepsEditor(*open, rows_));
  }
  auto* add = new QPushButton(localized("New chain"), rows_);
  connect(add, &QPushButton::clicked, this, [this] { act([this] { pane_.addChain(); }); });
  layout->addWidget(add, 0, Qt::AlignLeft);
  rowsHolder_->layout()->addWidget(rows_);

  const auto order = keyboardOrder();
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
  if (focused) order[std::min(*focused, order.size() - 1)]->setFocus(Qt::OtherFocusReason);
}

QWidget* TransformsPaneView::chainRow(const TransformsPane::ChainRow& row, QWidget* parent) {
  auto* widget = new QWidget(parent);
  auto* line = new QHBoxLayout(widget);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  const auto id = row.id.uppercased();

  auto* name = new QLineEdit(qt(row.name), widget);
  name->setFixedWidth(150);
  name->setAccessibleName(localized("Chain name"));
  connect(name, &QLineEdit::editingFinished, this, [this, name, id] {
    if (!name->isModified()) return;
    name->setModified(false);
    act([this, id, text = utf8(name->text())] { pane_.renameChain(id, text); });
  });
  line->addWidget(name);

  auto* summary = PaneStyle::note(qt(row.summary), true, widget, 130);
  summary->setMinimumWidth(60);
  line->addWidget(summary, 1);

  auto* edit = new QPushButton(row.open ? localized("Done") : localized("Edit"), widget);
  connect(edit, &QPushButton::clicked, this, [this, id] { act([this, id] { pane_.toggleEdit(id); }); });
  line->addWidget(edit);
  auto* remove = new QPushButton(localized("Remove"), widget);
  connect(remove, &QPushButton::clicked, this, [this, id] { act([this, id] { pane_.removeChain(id); }); });
  line->addWidget(remove);
  return widget;
}

QWidget* TransformsPaneView::stepsEditor(const transform::TransformChain& chain, QWidget* parent) {
  auto* widget = new QWidget(parent);
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(20, 0, 0, 0);
  layout->setSpacing(10);
  for (std::size_t i = 0; i < chain.steps.size(); ++i) layout->addWidget(stepRow(chain.steps[i], i, widget));
  auto* add = smallButton(localized("Add step"), widget);
  connect(add, &QPushButton::clicked, this, [this] { act([this] { pane_.addStep(); }); });
  layout->addWidget(add, 0, Qt::AlignLeft);
  return widget;
}

QWidget* TransformsPaneView::stepRow(const TransformStep& step, std::size_t index, QWidget* parent) {
  auto* widget = new QWidget(parent);
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);

  auto* first = new QHBoxLayout;
  first->setSpacing(6);
  auto* kind = new QComboBox(widget);
  for (const auto& title : TransformsPane::kindTitles()) kind->addItem(qt(title));
  kind->setCurrentIndex(TransformsPane::kindIndex(step));
  kind->setAccessibleName(localized("Step"));
  connect(kind, &QComboBox::activated, this,
          [this, index](int chosen) { act([this, index, chosen] { pane_.changeStepKind(index, chosen); }); });
  first->addWidget(kind);
  auto* remove = smallButton(localized("Remove"), widget);
  connect(remove, &QPushButton::clicked, this, [this, index] { act([this, index] { pane_.removeStep(index); }); });
  first->addWidget(remove);
  first->addStretch(1);
  layout->addLayout(first);

  const auto textField = [&](const std::string& text, const QString& placeholder) {
    auto* field = new QLineEdit(qt(text), widget);
    field->setFixedWidth(150);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    return field;
  };
  const auto onEdit = [this](QLineEdit* field, std::function<void(std::string)> change) {
    connect(field, &QLineEdit::editingFinished, this, [this, field, change = std::move(change)] {
      if (!field->isModified()) return;
      field->setModified(false);
      act([&] { change(utf8(field->text())); });
    });
  };

  if (const auto* split = std::get_if<TransformStep::Split>(&step.payload);
      split || std::get_if<TransformStep::Join>(&step.payload)) {
    const auto& separator = split ? split->by : std::get<TransformStep::Join>(step.payload).with;
    auto* field = textField(separator, qt(l10n::localizedFormat(app::textDomain, "separator — %@ and %@ work",
                                                                {std::string("\\n"), std::string("\\t")})));
    field->setFixedWidth(220);
    onEdit(field, [this, index](std::string text) { pane_.changeSeparator(index, std::move(text)); });
    layout->addWidget(field);
  } else if (const auto* replace = std::get_if<TransformStep::Replace>(&step.payload)) {
    auto* fields = new QHBoxLayout;
    fields->setSpacing(6);
    auto* pattern = textField(replace->pattern, localized("regex pattern"));
    onEdit(pattern, [this, index](std::string text) { pane_.changePattern(index, std::move(text)); });
    auto* with = textField(replace->with, localized("replacement"));
    onEdit(with, [this, index](std::string text) { pane_.changeReplacement(index, std::move(text)); });
    fields->addWidget(pattern);
    fields->addWidget(with);
    fields->addStretch(1);
    layout->addLayout(fields);
    if (TransformsPane::showsInvalidPattern(step)) {
      auto* invalid = PaneStyle::note(localized("invalid pattern — not saved"), false, widget);
      PaneStyle::paint(invalid, PaneStyle::Tone::failure);
      layout->addWidget(invalid);
    }
    auto* caseless = new QCheckBox(localized("Case-insensitive"), widget);
    caseless->setChecked(replace->caseInsensitive);
    connect(caseless, &QCheckBox::clicked, this,
            [this, index](bool on) { act([this, index, on] { pane_.changeCaseInsensitive(index, on); }); });
    layout->addWidget(caseless);
  }
  return widget;
}

void TransformsPaneView::refreshPreview() {
  previewTimer_.stop();
  const auto preview = pane_.preview(utf8(previewInput_->toPlainText()));
  previewOutput_->setPlainText(qt(preview.text));
  // A failure reads dim; the colour follows the application's palette, light or dark.
  LayerPaint::keep(previewOutput_, [failed = preview.failure](QWidget* w, app::InkAppearance) {
    const QPalette application = QGuiApplication::palette();
    QPalette palette = w->palette();
    palette.setColor(QPalette::Text,
                     failed ? PaneStyle::secondaryText(application) : application.color(QPalette::Text));
    w->setPalette(palette);
  });
}

std::vector<QWidget*> TransformsPaneView::keyboardOrder() const {
  std::vector<QWidget*> order;
  if (rows_) {
    for (auto* child : rows_->findChildren<QWidget*>()) {
      if (child->focusPolicy() & Qt::TabFocus) order.push_back(child);
    }
  }
  order.push_back(previewInput_);
  order.push_back(previewOutput_);
  return order;
}

}  // namespace morvelt::ui
