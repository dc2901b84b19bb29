#pragma once
// The body of the history panel's inspector card: the report's one-line summary, its text
// with every hidden character made visible and each finding highlighted, and the six fix
// buttons (two per row), each enabled when its fix would change the text. A click on a button
// hands its fix to `onFix`; the panel runs it (InspectorTool::fixJob) and shows the result.
// The panel's card frame puts the title and hint above it.

#include <functional>
#include <vector>

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "MorveltApp/Core/History/Tools/InspectorReport.h"
#include "MorveltApp/Ui/History/Tools/MarkedTextView.h"

namespace morvelt::ui {

class InspectorBody final : public QWidget {
 public:
  using OnFix = std::function<void(transform::InspectorFix)>;

  InspectorBody(const app::InspectorReport& report, OnFix onFix, QWidget* parent = nullptr);

  [[nodiscard]] QLabel* summaryLabel() const noexcept { return summary_; }
  [[nodiscard]] MarkedTextView* textView() const noexcept { return text_; }
  // In fix order: one script, plain spaces, invisible, line endings, NFC, everything.
  [[nodiscard]] const std::vector<QPushButton*>& fixButtons() const noexcept { return buttons_; }

 private:
  QLabel* summary_ = nullptr;
  MarkedTextView* text_ = nullptr;
  std::vector<QPushButton*> buttons_;
};

}  // namespace morvelt::ui
