/*
 * Lays out one comparison, fixed when the widget is made: the summary, the switch if the card has
 * one, and the marked text. The rows of the rendered report are turned into colour marks and
 * spoken labels, both given as ranges of the same display text that the view shows. The widget
 * never changes its own mode; a click only calls the callback, and another view needs a new body.
 */
#include "MorveltApp/Ui/History/Tools/CompareBody.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "MorveltApp/Core/Appearance/Ink.h"
#include "MorveltApp/Ui/Common/SystemFont.h"
#include "MorveltApp/Ui/History/Tools/ToolText.h"

namespace morvelt::ui {

using app::CompareReport;
using app::CompareTool;
using app::Ink;
using ToolText::qt;

CompareBody::CompareBody(const CompareTool::Card& card, std::function<void()> onToggle, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("compareBody"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);

  summary_ = ToolText::label(qt(card.report.summary(card.mode)), SystemFont::of(12), false, this);
  summary_->setObjectName(QStringLiteral("summary"));
  summary_->setWordWrap(true);
  summary_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  if (const auto title = CompareTool::toggleTitle(card)) {
    // The switch at the top right; the summary beside it, centred on it.
    auto* top = new QHBoxLayout();
    top->setSpacing(8);
    top->addWidget(summary_, 1, Qt::AlignVCenter);
    toggle_ = new QPushButton(qt(*title), this);
    toggle_->setObjectName(QStringLiteral("toggle"));
    toggle_->setFont(SystemFont::of(11));
    toggle_->setToolTip(qt(CompareTool::toggleKey()));
    // Without focus of its own, the switch leaves the keyboard where it was when clicked.
    toggle_->setFocusPolicy(Qt::NoFocus);
    toggle_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The callback is copied into the connection, so it outlives the constructor's argument; an
    // empty one makes the click do nothing.
    QObject::connect(toggle_, &QPushButton::clicked, this, [onToggle] {
      if (onToggle) onToggle();
    });
    top->addWidget(toggle_, 0, Qt::AlignTop);
    layout->addLayout(top);
  } else {
    layout->addWidget(summary_);
  }

  const CompareReport::Rendered& rendered = card.report.rendered(card.mode);
  text_ = new MarkedTextView(rendered.display, ToolText::monospaced(12), this);
  std::vector<MarkedTextView::Mark> marks;
  // A first guess at the size, not a limit: a row with many changed spans adds more.
  marks.reserve(rendered.rows.size() * 2);
  // The rows' tints first, then the changed characters over them.
  for (const auto& row : rendered.rows) {
    switch (row.kind) {
      case CompareReport::Kind::added:
      case CompareReport::Kind::changedNew: marks.push_back({row.range, Ink::addedTint, {}}); break;
      case CompareReport::Kind::removed:
      case CompareReport::Kind::changedOld: marks.push_back({row.range, Ink::removedTint, {}}); break;
      // Folded rows get a dimmed text colour and no background; unchanged rows, and those of the
      // kind `changed`, get no mark for the whole row.
      case CompareReport::Kind::folded: marks.push_back({row.range, {}, Ink::dim}); break;
      case CompareReport::Kind::same:
      case CompareReport::Kind::changed: break;
    }
  }
  for (const auto& row : rendered.rows) {
    for (const auto& span : row.oldMarks) marks.push_back({span, Ink::removedMark, {}});
    for (const auto& span : row.newMarks) marks.push_back({span, Ink::addedMark, {}});
  }
  text_->setMarks(std::move(marks));
  std::vector<MarkedTextView::Spoken> spoken;
  // Labels stop at the limit, and the number of rows left out is given to the view beside them.
  for (std::size_t i = 0; i < rendered.rows.size() && i < CompareTool::spokenRows; ++i) {
    spoken.push_back({rendered.rows[i].range, CompareReport::label(rendered.rows[i], rendered.display)});
  }
  text_->setSpoken(std::move(spoken), CompareTool::unspokenRows(card));
  layout->addWidget(text_, 1);
}

}  // namespace morvelt::ui
