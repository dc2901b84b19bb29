/*
 * Shows a finished inspection: the summary, the text with its findings tinted, and a button for
 * each known fix. The report is read only while the widget is built, so a changed text needs a new
 * body. The buttons change nothing themselves; they pass their fix to the callback.
 */
#include "MorveltApp/Ui/History/Tools/InspectorBody.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include "MorveltApp/Core/Appearance/Ink.h"
#include "MorveltApp/Core/History/Tools/InspectorTool.h"
#include "MorveltApp/Ui/Common/SystemFont.h"
#include "MorveltApp/Ui/History/Tools/ToolText.h"

namespace morvelt::ui {

using app::InspectorTool;
using ToolText::qt;

InspectorBody::InspectorBody(const app::InspectorReport& report, OnFix onFix, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("inspectorBody"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);

  summary_ = ToolText::label(qt(report.summary()), SystemFont::of(12), false, this);
  summary_->setObjectName(QStringLiteral("summary"));
  summary_->setWordWrap(true);
  summary_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  layout->addWidget(summary_);

  text_ = new MarkedTextView(report.display, SystemFont::of(12), this);
  std::vector<MarkedTextView::Mark> marks;
  marks.reserve(report.marks.size());
  for (const auto& span : report.marks) {
    // An empty span has nothing to tint, but it keeps its spoken label below.
    if (span.length > 0) marks.push_back({span, app::Ink::warningTint, {}});
  }
  text_->setMarks(std::move(marks));
  std::vector<MarkedTextView::Spoken> spoken;
  for (std::size_t i = 0; i < report.marks.size() && i < InspectorTool::spokenFindings; ++i) {
    // Labels are matched to marks by index, so the report must hold a label for each mark spoken
    // here.
    spoken.push_back({report.marks[i], report.labels[i]});
  }
  text_->setSpoken(std::move(spoken), InspectorTool::unspokenFindings(report));
  layout->addWidget(text_, 1);

  auto* grid = new QGridLayout();
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(4);
  QFont small = SystemFont::of(11);
  for (std::size_t i = 0; i < transform::allInspectorFixes.size(); ++i) {
    const auto fix = transform::allInspectorFixes[i];
    auto* button = new QPushButton(qt(InspectorTool::fixName(fix)), this);
    button->setObjectName(QStringLiteral("fix%1").arg(i + 1));
    button->setFont(small);
    button->setToolTip(qt(InspectorTool::fixKey(fix)));
    // A fix the report does not offer stays in its place, greyed out, so the grid looks the same
    // for every report.
    button->setEnabled(InspectorTool::offers(report, fix));
    // Ignoring the titles' widths, with the equal column stretch below, keeps both columns equally
    // wide.
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    button->setFocusPolicy(Qt::NoFocus);
    QObject::connect(button, &QPushButton::clicked, this, [onFix, fix] {
      if (onFix) onFix(fix);
    });
    // Two buttons to a row: the fourth, i = 3, lands in row 1, column 1.
    grid->addWidget(button, static_cast<int>(i / 2), static_cast<int>(i % 2));
    buttons_.push_back(button);
  }
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  layout->addLayout(grid);
}

}  // namespace morvelt::ui
