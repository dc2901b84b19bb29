/*
 * Answers Qt's accessibility queries for a leaf with no QObject and no children, taking its place
 * and validity from the MarkedTextView it points to.
 */
#include "MorveltApp/Ui/History/Tools/InspectorFindingElement.h"

#include <utility>

#include "MorveltApp/Ui/History/Tools/MarkedTextView.h"

namespace morvelt::ui {

InspectorFindingElement::InspectorFindingElement(MarkedTextView* textView, app::TextSpan range, QString label)
    : textView_(textView), range_(range), label_(std::move(label)) {}

// Turns false by itself when the view is destroyed, as QPointer then reads as null.
bool InspectorFindingElement::isValid() const { return !textView_.isNull(); }

QObject* InspectorFindingElement::object() const { return nullptr; }

QAccessibleInterface* InspectorFindingElement::childAt(int, int) const { return nullptr; }

QAccessibleInterface* InspectorFindingElement::parent() const {
  return textView_ ? QAccessible::queryAccessibleInterface(textView_.data()) : nullptr;
}

QAccessibleInterface* InspectorFindingElement::child(int) const { return nullptr; }

int InspectorFindingElement::childCount() const { return 0; }

int InspectorFindingElement::indexOfChild(const QAccessibleInterface*) const { return -1; }

// Only the name is answered; a description, value or help text comes back empty.
QString InspectorFindingElement::text(QAccessible::Text kind) const {
  return kind == QAccessible::Name ? label_ : QString();
}

void InspectorFindingElement::setText(QAccessible::Text, const QString&) {}

// Asked of the view on each call rather than stored, so the place follows scrolling and resizing.
QRect InspectorFindingElement::rect() const { return textView_ ? textView_->screenRect(range_) : QRect(); }

QAccessible::Role InspectorFindingElement::role() const { return QAccessible::StaticText; }

// Without its view the element reports itself invisible, matching the empty rect.
QAccessible::State InspectorFindingElement::state() const {
  QAccessible::State state;
  state.readOnly = true;
  if (!textView_) state.invisible = true;
  return state;
}

}  // namespace morvelt::ui
