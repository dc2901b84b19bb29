#pragma once
// The Clipboard tab: the four retention fields with their ceilings, "Apply" and the usage line
// under it, "Start a new history…" (enabled only while the keyring has lost the history's key)
// with its note, and the web search engine, through the Clipboard pane.

#include <array>
#include <vector>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "MorveltApp/Core/Preferences/ClipboardPane.h"

namespace morvelt::ui {

class ClipboardPaneView final : public QWidget {
 public:
  ClipboardPaneView(app::ClipboardPane& pane, QWidget* parent = nullptr);

  // Stores the four fields as they read and shows what was stored.
  void apply();
  // Writes the usage line once the history's size is measured.
  void showUsage();
  // Offers "Start a new history…" or not, and writes its note, as things stand now.
  void showNewHistory();

  // The retention fields, "Apply", "Start a new history…", then the engine pop-up.
  [[nodiscard]] std::vector<QWidget*> keyboardOrder() const;
  [[nodiscard]] QLineEdit* field(app::ClipboardPane::Field field) const {
    return fields_[static_cast<std::size_t>(field)];
  }
  [[nodiscard]] QPushButton* applyButton() const noexcept { return apply_; }
  [[nodiscard]] QLabel* usageLabel() const noexcept { return usage_; }
  [[nodiscard]] QPushButton* newHistoryButton() const noexcept { return newHistory_; }
  [[nodiscard]] QLabel* newHistoryNote() const noexcept { return newHistoryNote_; }
  [[nodiscard]] QComboBox* engines() const noexcept { return engines_; }

 private:
  app::ClipboardPane& pane_;
  std::array<QLineEdit*, app::ClipboardPane::fieldCount> fields_{};
  QPushButton* apply_ = nullptr;
  QLabel* usage_ = nullptr;
  QPushButton* newHistory_ = nullptr;
  QLabel* newHistoryNote_ = nullptr;
  QComboBox* engines_ = nullptr;
};

}  // namespace morvelt::ui
