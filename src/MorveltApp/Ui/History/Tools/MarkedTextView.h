#pragma once
// A read-only, scrolling text in which ranges are highlighted (a background, and optionally a
// text colour), for the inspector's findings and the compare view's rows. The colours are
// given as Ink colours and follow the appearance. A screen reader finds one element per
// spoken range beside the text (its label, its place on screen), up to the count the caller
// gives, and is told how many more there are.
//
// Ranges are UTF-16 offsets into the text (the report's display). A line longer than
// `blockLimit` units is shown in pieces (broken after a space where one is near), so that only
// the pieces on screen are laid out: a one-line text of 256 KiB shows as fast as a text of
// short lines. Offsets stay those of the text; the view maps them.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QAccessible>
#include <QPlainTextEdit>
#include <QWidget>

#include "MorveltApp/Core/Appearance/InkColor.h"
#include "MorveltApp/Core/History/Tools/TextSpan.h"

namespace morvelt::ui {

class MarkedTextView final : public QWidget {
  Q_OBJECT

 public:
  // One highlighted range: its background and, when given, its text colour, by appearance.
  struct Mark {
    app::TextSpan span;
    std::function<app::InkColor(app::InkAppearance)> background;
    std::function<app::InkColor(app::InkAppearance)> foreground;
  };
  // One range a screen reader is told about.
  struct Spoken {
    app::TextSpan span;
    std::string label;
  };

  // The longest piece of a line shown as one paragraph.
  static constexpr int blockLimit = 2000;

  MarkedTextView(const std::string& text, const QFont& font, QWidget* parent = nullptr);
  ~MarkedTextView() override;

  // Marks later in the list paint over earlier ones where they overlap.
  void setMarks(std::vector<Mark> marks);
  // The elements a screen reader gets, and the text view's label for the ones left out.
  void setSpoken(std::vector<Spoken> spoken, const std::optional<std::string>& more);

  [[nodiscard]] QPlainTextEdit* editor() const noexcept { return editor_; }
  [[nodiscard]] const std::vector<Spoken>& spoken() const noexcept { return spoken_; }
  // The background and text colour painted at a text offset now (for tests).
  [[nodiscard]] std::optional<QColor> backgroundAt(int offset) const;
  [[nodiscard]] std::optional<QColor> foregroundAt(int offset) const;
  // Where a range's first line shows, in screen coordinates; empty when it is not laid out.
  [[nodiscard]] QRect screenRect(app::TextSpan span) const;
  // The accessibility element of spoken range `index`, made on first use.
  [[nodiscard]] QAccessibleInterface* element(int index);

 private:
  struct Painted;
  void paint(app::InkAppearance appearance);
  // Hands each block the formats of the marks over it.
  void apply(std::vector<Painted> painted);
  // The document position of a text offset where a range starts, and where one ends.
  [[nodiscard]] int startPosition(std::size_t offset) const;
  [[nodiscard]] int endPosition(std::size_t offset) const;
  void dropElements();

  QPlainTextEdit* editor_ = nullptr;
  bool painted_ = false;     // some block has formats
  std::vector<int> breaks_;  // text offsets before which a piece of a long line ends
  std::vector<Mark> marks_;
  std::vector<Spoken> spoken_;
  std::vector<QAccessible::Id> elements_;
};

}  // namespace morvelt::ui
