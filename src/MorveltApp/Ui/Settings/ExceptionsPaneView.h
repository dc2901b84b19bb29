#pragma once
// The Exceptions tab: the add row with its rejection note, the never-correct rules and the
// learned penalties with their buttons, "App Rules…" and the note on where the other rules
// live; every change through the Exceptions pane.

#include <functional>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "MorveltApp/Core/Preferences/ExceptionsPane.h"

namespace morvelt::ui {

class ExceptionsPaneView final : public QWidget {
 public:
  ExceptionsPaneView(app::ExceptionsPane& pane, std::function<void()> openAppRules, QWidget* parent = nullptr);

  void addWord();
  // Draws the rules and penalties again from the exception index.
  void refreshRules();

  // The word field, "Add", the list's buttons, "App Rules…".
  [[nodiscard]] std::vector<QWidget*> keyboardOrder() const;
  [[nodiscard]] QLineEdit* wordField() const noexcept { return word_; }
  [[nodiscard]] QLabel* addError() const noexcept { return addError_; }
  [[nodiscard]] QWidget* rules() const noexcept { return rules_; }

 private:
  app::ExceptionsPane& pane_;
  QLineEdit* word_ = nullptr;
  QPushButton* add_ = nullptr;
  QLabel* addError_ = nullptr;
  QWidget* rulesHolder_ = nullptr;
  QWidget* rules_ = nullptr;
  QPushButton* appRules_ = nullptr;
};

}  // namespace morvelt::ui
