#pragma once
// What a screen reader finds for one marked range of a text (a finding of the inspector, a
// row of the compare view): static text with the range's label, placed where the range shows.
// It keeps the view weakly and has no place once the view is gone.

#include <QAccessibleInterface>
#include <QPointer>
#include <QString>

#include "MorveltApp/Core/History/Tools/TextSpan.h"

namespace morvelt::ui {

class MarkedTextView;

class InspectorFindingElement final : public QAccessibleInterface {
 public:
  InspectorFindingElement(MarkedTextView* textView, app::TextSpan range, QString label);

  [[nodiscard]] bool isValid() const override;
  [[nodiscard]] QObject* object() const override;
  [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override;
  [[nodiscard]] QAccessibleInterface* parent() const override;
  [[nodiscard]] QAccessibleInterface* child(int index) const override;
  [[nodiscard]] int childCount() const override;
  [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override;
  [[nodiscard]] QString text(QAccessible::Text kind) const override;
  void setText(QAccessible::Text kind, const QString& text) override;
  [[nodiscard]] QRect rect() const override;
  [[nodiscard]] QAccessible::Role role() const override;
  [[nodiscard]] QAccessible::State state() const override;

  [[nodiscard]] app::TextSpan range() const noexcept { return range_; }

 private:
  QPointer<MarkedTextView> textView_;
  app::TextSpan range_;
  QString label_;
};

}  // namespace morvelt::ui
