/*
 * Builds a grid of inputs in a scroll area above a read-only preview, and keeps the preview in
 * step with the inputs. Typing runs edited, which passes all values to the owner's callback and
 * shows the text it answers. Key presses in the inputs go through eventFilter first, which moves
 * the focus or calls the paste and escape callbacks. fitFieldsArea shares the height between
 * fields and preview, once at construction and again on each resize.
 */
#include "MorveltApp/Ui/History/Tools/SnippetFieldsBody.h"

#include <algorithm>

#include <QGridLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "MorveltApp/Core/Appearance/Ink.h"
#include "MorveltApp/Core/History/Tools/SnippetFields.h"
#include "MorveltApp/Ui/Common/LayerPaint.h"
#include "MorveltApp/Ui/Common/QtInk.h"
#include "MorveltApp/Ui/Common/SystemFont.h"
#include "MorveltApp/Ui/History/Tools/ToolText.h"

namespace morvelt::ui {
namespace {

using app::Ink;
using ToolText::qt;

// The field names' column: at most this wide, cut at the tail (wide enough for a two-word
// name such as "номер замовлення" in the desktop's fonts, which run wider than most).
constexpr int labelWidth = 130;
// The share of the body the fields may take before they scroll.
constexpr double fieldsShare = 0.6;

// A right-aligned label that shows its text cut to the column's width and keeps the full text as
// its tooltip.
class FieldName final : public QLabel {
 public:
  FieldName(const QString& text, QWidget* parent) : QLabel(parent), full_(text) {
    setFont(SystemFont::of(12));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextFormat(Qt::PlainText);
    setMaximumWidth(labelWidth);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    // The cut is measured with the label's own metrics, so the font has to be set before this.
    setText(fontMetrics().elidedText(full_, Qt::ElideRight, labelWidth));
    setToolTip(full_);
  }

 private:
  QString full_;
};

}  // namespace

SnippetFieldsBody::SnippetFieldsBody(const app::SnippetCard& card, const std::vector<std::string>& inputs,
                                     const std::string& preview, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)) {
  setObjectName(QStringLiteral("snippetFieldsBody"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  grid_ = new QWidget();
  auto* grid = new QGridLayout(grid_);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(6);
  // `inputs` may be shorter than the card's fields; the inputs left over start empty. The order of
  // `inputs_` is the field order, which values and the focus moves depend on.
  for (std::size_t i = 0; i < card.fields.size(); ++i) {
    const QString name = qt(card.fields[i]);
    auto* label = new FieldName(name, grid_);
    LayerPaint::keep(label, [](QWidget* w, app::InkAppearance a) {
      QPalette p = w->palette();
      p.setColor(QPalette::WindowText, QtInk::color(Ink::over(Ink::muted(a), Ink::surface(a))));
      w->setPalette(p);
    });
    auto* input = new QLineEdit(grid_);
    input->setObjectName(QStringLiteral("field%1").arg(i + 1));
    input->setFont(SystemFont::of(12));
    input->setPlaceholderText(name);
    input->setAccessibleName(name);
    input->setText(i < inputs.size() ? qt(inputs[i]) : QString());
    // The filter sees a key before the line edit does, which lets the body take Tab before Qt
    // moves the focus itself.
    input->installEventFilter(this);
    // setText does not raise textEdited, so filling an input from code does not ask for a preview.
    QObject::connect(input, &QLineEdit::textEdited, this, [this] { edited(); });
    grid->addWidget(label, static_cast<int>(i), 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(input, static_cast<int>(i), 1);
    inputs_.push_back(input);
  }
  grid->setColumnStretch(1, 1);

  area_ = new QScrollArea(this);
  area_->setObjectName(QStringLiteral("fields"));
  // The scroll area takes ownership of the grid, which was made without a parent. The grid's
  // layout is already in place, as setWidget requires.
  area_->setWidget(grid_);
  area_->setWidgetResizable(true);
  area_->setFrameShape(QFrame::NoFrame);
  area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  area_->viewport()->setAutoFillBackground(false);
  // setWidget turns this property on for its widget, so it has to be turned off afterwards.
  grid_->setAutoFillBackground(false);
  layout->addWidget(area_);

  layout->addSpacing(8);
  auto* caption = ToolText::label(qt(app::SnippetCard::previewCaption()), SystemFont::of(11), true, this);
  caption->setObjectName(QStringLiteral("previewCaption"));
  layout->addWidget(caption);
  layout->addSpacing(4);

  preview_ = new QPlainTextEdit(this);
  preview_->setObjectName(QStringLiteral("preview"));
  preview_->setReadOnly(true);
  preview_->setFrameShape(QFrame::NoFrame);
  preview_->setFont(SystemFont::of(12));
  // Keeps the keyboard focus in the inputs when the preview is clicked.
  preview_->setFocusPolicy(Qt::NoFocus);
  preview_->document()->setDocumentMargin(0);
  preview_->viewport()->setAutoFillBackground(false);
  preview_->setAccessibleName(qt(app::SnippetCard::previewCaption()));
  preview_->setPlainText(qt(preview));
  LayerPaint::keep(preview_, [](QWidget* w, app::InkAppearance a) {
    QPalette p = w->palette();
    p.setColor(QPalette::Text, QtInk::color(Ink::over(Ink::text(a), Ink::surface(a))));
    p.setColor(QPalette::Base, Qt::transparent);
    w->setPalette(p);
  });
  // The only stretch in the column, so the preview takes the height that the fields and caption
  // leave.
  layout->addWidget(preview_, 1);
  fitFieldsArea();
}

std::vector<std::string> SnippetFieldsBody::values() const {
  std::vector<std::string> out;
  out.reserve(inputs_.size());
  for (const auto* input : inputs_) out.push_back(input->text().toStdString());
  return out;
}

// Does nothing for a snippet without fields.
void SnippetFieldsBody::focusFirst() {
  if (!inputs_.empty()) inputs_.front()->setFocus(Qt::OtherFocusReason);
}

// Sends every input's text, not just the changed one. Without a callback the preview keeps its
// text.
void SnippetFieldsBody::edited() {
  if (callbacks_.edited) preview_->setPlainText(qt(callbacks_.edited(values())));
}

// Returning true consumes the key; returning the base result lets it go on to the input. Events
// other than key presses, and objects that are not among the inputs, are passed on untouched.
bool SnippetFieldsBody::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  auto* input = qobject_cast<QLineEdit*>(watched);
  const auto found = std::find(inputs_.begin(), inputs_.end(), input);
  if (input == nullptr || found == inputs_.end()) return QWidget::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  const auto index = static_cast<std::size_t>(found - inputs_.begin());
  // Answers true even when focusAfter gives no target, so Tab never falls through to Qt's own
  // focus chain and out of the card. The target is scrolled into view because it may lie outside
  // the visible part of the fields.
  auto moveBy = [&](int step) {
    if (const auto next = app::SnippetFields::focusAfter(index, step, inputs_.size())) {
      QLineEdit* target = inputs_[*next];
      target->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      area_->ensureWidgetVisible(target);
    }
    return true;
  };
  switch (key->key()) {
    // Shift+Tab can arrive as Tab with the Shift modifier or as Backtab; both step back.
    case Qt::Key_Tab: return moveBy(key->modifiers() & Qt::ShiftModifier ? -1 : +1);
    case Qt::Key_Backtab: return moveBy(-1);
    // Return is the main key and Enter the keypad's. The key is consumed even without a callback.
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (callbacks_.paste) callbacks_.paste();
      return true;
    case Qt::Key_Escape:
      if (callbacks_.escape) callbacks_.escape();
      return true;
    case Qt::Key_Backspace:
      if (key->modifiers() & Qt::ControlModifier) {
        // Clears the input up to the caret, as the panel's Ctrl+Backspace would not reach it.
        input->cursorBackward(true, input->cursorPosition());
        input->del();
        edited();
        return true;
      }
      break;
    default: break;
  }
  // The base filter answers false, so the remaining keys, a plain Backspace among them, reach the
  // line edit as usual.
  return QWidget::eventFilter(watched, event);
}

// The fields' cap is a share of the body's height, so it has to be worked out again for each new
// size.
void SnippetFieldsBody::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitFieldsArea();
}

void SnippetFieldsBody::fitFieldsArea() {
  // As tall as the fields, up to 60 % of the body; beyond that the fields scroll.
  const int wanted = grid_->sizeHint().height();
  // In a body 400 high the cap is 240: fields that want 300 get 240 and scroll, fields that want
  // 100 get 100. With no height yet, the wanted height is used uncapped.
  const int most = static_cast<int>(height() * fieldsShare);
  area_->setFixedHeight(std::max(0, height() > 0 ? std::min(wanted, most) : wanted));
}

}  // namespace morvelt::ui
