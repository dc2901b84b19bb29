#pragma once
// The Snippets tab: the list of snippets (reordered by dragging) with + and − under it, and the
// selected snippet's name and text, its fields tinted, the status line that names its fields
// or says why something was refused, and the note of a save the library refused. Draws what
// the snippet editor's model says and hands it every change.

#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include "MorveltApp/Core/Preferences/SnippetEditorModel.h"

namespace morvelt::ui {

class SnippetEditorView final : public QWidget {
 public:
  SnippetEditorView(app::SnippetEditorModel& model, QWidget* parent = nullptr);

  // The list, +, −, the name and the text.
  [[nodiscard]] std::vector<QWidget*> keyboardOrder() const;
  [[nodiscard]] QListWidget* list() const noexcept { return list_; }
  [[nodiscard]] QPushButton* addButton() const noexcept { return add_; }
  [[nodiscard]] QPushButton* removeButton() const noexcept { return remove_; }
  [[nodiscard]] QLineEdit* nameField() const noexcept { return name_; }
  [[nodiscard]] QPlainTextEdit* bodyView() const noexcept { return body_; }
  [[nodiscard]] QLabel* statusLabel() const noexcept { return status_; }
  [[nodiscard]] QLabel* saveNote() const noexcept { return saveNote_; }
  [[nodiscard]] QLabel* emptyLabel() const noexcept { return empty_; }
  [[nodiscard]] QWidget* editorGroup() const noexcept { return editorGroup_; }

 protected:
  // The field tint follows the palette, light or dark.
  void changeEvent(QEvent* event) override;

 private:
  void update(unsigned updates);
  void reloadList();
  void showSelection();
  void showStatus();
  void showRow();

  app::SnippetEditorModel& model_;
  QListWidget* list_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* remove_ = nullptr;
  QWidget* editorGroup_ = nullptr;
  QLineEdit* name_ = nullptr;
  QPlainTextEdit* body_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* empty_ = nullptr;
  QLabel* saveNote_ = nullptr;
  class FieldHighlighter* highlighter_ = nullptr;
};

}  // namespace morvelt::ui
