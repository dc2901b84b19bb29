#pragma once
// The body of the history panel's compare card: the summary of the view shown, the switch
// between the line view and the JSON view (only when both texts are JSON; it names the view it
// switches to), and the rows in a monospaced font: added rows and the new halves of changed
// lines tinted green, removed rows and the old halves red, the changed characters in the
// stronger colours, folded stretches dimmed. A click on the switch calls `onToggle`; the panel
// shows the card again for CompareTool::toggled, as it does for Ctrl+J.

#include <functional>

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "MorveltApp/Core/History/Tools/CompareTool.h"
#include "MorveltApp/Ui/History/Tools/MarkedTextView.h"

namespace morvelt::ui {

class CompareBody final : public QWidget {
 public:
  CompareBody(const app::CompareTool::Card& card, std::function<void()> onToggle, QWidget* parent = nullptr);

  [[nodiscard]] QLabel* summaryLabel() const noexcept { return summary_; }
  [[nodiscard]] MarkedTextView* textView() const noexcept { return text_; }
  // Null without a JSON view.
  [[nodiscard]] QPushButton* toggleButton() const noexcept { return toggle_; }

 private:
  QLabel* summary_ = nullptr;
  MarkedTextView* text_ = nullptr;
  QPushButton* toggle_ = nullptr;
};

}  // namespace morvelt::ui
