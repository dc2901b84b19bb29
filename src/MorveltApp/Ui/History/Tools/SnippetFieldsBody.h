#pragma once
// The body of the history panel's snippet fields card: one labelled input per field of the
// snippet (scrolling once the fields take more than 60 % of the body), then the live preview
// of the text that will be pasted. Tab and Shift+Tab move between the inputs, wrapping around;
// Return pastes and Escape goes back (through the panel, which knows the card is open);
// Ctrl+Backspace clears an input up to the caret. Every edit asks `edited` for the new preview.

#include <functional>
#include <string>
#include <vector>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QWidget>

#include "MorveltApp/Core/History/Tools/SnippetCard.h"

namespace morvelt::ui {

class SnippetFieldsBody final : public QWidget {
 public:
  struct Callbacks {
    // The inputs' texts in field order, after any change; answers the new preview.
    std::function<std::string(const std::vector<std::string>& inputs)> edited;
    std::function<void()> paste;   // Return in an input
    std::function<void()> escape;  // Escape in an input
  };

  // `inputs`: what each input starts with (SnippetFields::Opening::inputs); `preview`: the
  // first preview.
  SnippetFieldsBody(const app::SnippetCard& card, const std::vector<std::string>& inputs, const std::string& preview,
                    Callbacks callbacks, QWidget* parent = nullptr);

  [[nodiscard]] const std::vector<QLineEdit*>& inputs() const noexcept { return inputs_; }
  // The inputs' texts, in field order.
  [[nodiscard]] std::vector<std::string> values() const;
  [[nodiscard]] QPlainTextEdit* previewView() const noexcept { return preview_; }
  [[nodiscard]] QScrollArea* fieldsArea() const noexcept { return area_; }
  // Gives the first input the keyboard focus (when the card opens).
  void focusFirst();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void edited();
  void fitFieldsArea();

  Callbacks callbacks_;
  std::vector<QLineEdit*> inputs_;
  QScrollArea* area_ = nullptr;
  QWidget* grid_ = nullptr;
  QPlainTextEdit* preview_ = nullptr;
};

}  // namespace morvelt::ui
