#pragma once
// The Transforms tab: the chain rows (name, summary, Edit/Done, Remove), the open chain's
// steps, "New chain", the refusal note and the preview of the open chain on a sample text,
// which follows the sample as it is typed. Every change through the Transforms pane.

#include <cstdint>
#include <functional>
#include <vector>

#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>

#include "MorveltApp/Core/Preferences/TransformsPane.h"

namespace morvelt::ui {

class TransformsPaneView final : public QWidget {
 public:
  // How long the sample waits after the last keystroke before the preview runs.
  static constexpr int previewDelayMs = 200;

  TransformsPaneView(app::TransformsPane& pane, QWidget* parent = nullptr);

  // Draws the list again when the pane changed it, and the refusal note in any case.
  void render();
  // Runs the open chain on the sample now.
  void refreshPreview();

  [[nodiscard]] std::vector<QWidget*> keyboardOrder() const;
  [[nodiscard]] QWidget* rows() const noexcept { return rows_; }
  [[nodiscard]] QLabel* refusalNote() const noexcept { return refusal_; }
  [[nodiscard]] QPlainTextEdit* previewInput() const noexcept { return previewInput_; }
  [[nodiscard]] QPlainTextEdit* previewOutput() const noexcept { return previewOutput_; }

 private:
  void rebuild();
  // Runs an action of the pane, then draws what changed.
  void act(const std::function<void()>& action);
  QWidget* chainRow(const app::TransformsPane::ChainRow& row, QWidget* parent);
  QWidget* stepsEditor(const transform::TransformChain& chain, QWidget* parent);
  QWidget* stepRow(const transform::TransformStep& step, std::size_t index, QWidget* parent);

  app::TransformsPane& pane_;
  QWidget* rowsHolder_ = nullptr;
  QWidget* rows_ = nullptr;
  QLabel* refusal_ = nullptr;
  QPlainTextEdit* previewInput_ = nullptr;
  QPlainTextEdit* previewOutput_ = nullptr;
  QTimer previewTimer_;
  std::uint64_t drawnRevision_ = 0;
  bool drawn_ = false;
};

}  // namespace morvelt::ui
