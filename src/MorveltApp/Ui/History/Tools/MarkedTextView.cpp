/*
 * Shows a text in a QPlainTextEdit whose long lines are cut by extra line feeds, and paints marks
 * over it through the block layouts. The constructor fills `breaks_` together with the document;
 * startPosition and endPosition use it to turn text offsets into document positions. setMarks and
 * the LayerPaint callback both lead to paint, which resolves the colours and hands the result to
 * apply. setSpoken feeds the accessibility side, where MarkedTextAccessible asks element for
 * interfaces that are made on demand and dropped before their ranges are replaced.
 */
#include "MorveltApp/Ui/History/Tools/MarkedTextView.h"

#include <algorithm>
#include <mutex>
#include <tuple>

#include <QAccessibleWidget>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include "MorveltApp/Core/Appearance/Ink.h"
#include "MorveltApp/Ui/Common/LayerPaint.h"
#include "MorveltApp/Ui/Common/QtInk.h"
#include "MorveltApp/Ui/History/Tools/InspectorFindingElement.h"

namespace morvelt::ui {
namespace {

using app::Ink;
using app::InkAppearance;

// What a screen reader sees of the view: the text itself, then one element per spoken range.
class MarkedTextAccessible final : public QAccessibleWidget {
 public:
  explicit MarkedTextAccessible(MarkedTextView* view) : QAccessibleWidget(view, QAccessible::Grouping) {}

  [[nodiscard]] int childCount() const override { return 1 + static_cast<int>(view()->spoken().size()); }
  // With three spoken ranges childCount is 4: child 0 is the editor, children 1 to 3 are
  // element(0) to element(2), and an index outside that gives null.
  [[nodiscard]] QAccessibleInterface* child(int index) const override {
    if (index == 0) return QAccessible::queryAccessibleInterface(view()->editor());
    if (index < 1 || index >= childCount()) return nullptr;
    return view()->element(index - 1);
  }
  // Finding elements have no QObject, so they are recognised by type and span. Two spoken ranges
  // with the same span both give the index of the first.
  [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override {
    if (child == nullptr) return -1;
    if (child->object() == view()->editor()) return 0;
    if (const auto* element = dynamic_cast<const InspectorFindingElement*>(child)) {
      const auto& spoken = view()->spoken();
      for (std::size_t i = 0; i < spoken.size(); ++i) {
        if (spoken[i].span == element->range()) return static_cast<int>(i) + 1;
      }
    }
    return -1;
  }

 private:
  [[nodiscard]] MarkedTextView* view() const { return static_cast<MarkedTextView*>(widget()); }
};

// The match is on the full class name that Q_OBJECT records, so renaming the class or its
// namespace means changing this string too. Null leaves the object to other factories.
QAccessibleInterface* accessibleOf(const QString& className, QObject* object) {
  if (className == QLatin1String("morvelt::ui::MarkedTextView") && object != nullptr && object->isWidgetType()) {
    return new MarkedTextAccessible(static_cast<MarkedTextView*>(object));
  }
  return nullptr;
}

// The text with every line longer than `limit` units cut into pieces, each ended by a line
// feed after its last space in the second half of the piece (else at the limit, never inside a
// surrogate pair); `breaks` gets the text offsets of the inserted feeds.
QString inPieces(const QString& text, int limit, std::vector<int>& breaks) {
  QString out;
  out.reserve(text.size() + text.size() / limit + 1);
  int lineStart = 0;
  const int size = static_cast<int>(text.size());
  while (lineStart <= size) {
    int lineEnd = static_cast<int>(text.indexOf(QLatin1Char('\n'), lineStart));
    if (lineEnd < 0) lineEnd = size;
    int pieceStart = lineStart;
    // A line of exactly `limit` units stays whole. With a limit of 2000, a line of 4500 units
    // without spaces is cut at 2000 and 4000; if its only space were at offset 1500, the first cut
    // would fall at 1501, just after it.
    while (lineEnd - pieceStart > limit) {
      int cut = pieceStart + limit;
      for (int i = cut; i > pieceStart + limit / 2; --i) {
        if (text.at(i - 1).isSpace()) {
          cut = i;
          break;
        }
      }
      // A feed between the halves of a surrogate pair would break the character, so the whole pair
      // moves to the next piece.
      if (text.at(cut - 1).isHighSurrogate()) --cut;
      out += QStringView(text).mid(pieceStart, cut - pieceStart);
      out += QLatin1Char('\n');
      // Cuts are pushed in rising order, which the binary searches in startPosition and
      // endPosition rely on.
      breaks.push_back(cut);
      pieceStart = cut;
    }
    out += QStringView(text).mid(pieceStart, lineEnd - pieceStart);
    if (lineEnd < size) out += QLatin1Char('\n');
    lineStart = lineEnd + 1;
  }
  return out;
}

}  // namespace

// One mark as the text document paints it: its document positions and format.
struct MarkedTextView::Painted {
  int start = 0;
  int end = 0;
  std::size_t order = 0;  // the mark's place in the list
  QTextCharFormat format;
};

MarkedTextView::MarkedTextView(const std::string& text, const QFont& font, QWidget* parent) : QWidget(parent) {
  // Factories are registered for the whole process, so only the first view does it.
  static std::once_flag installed;
  std::call_once(installed, [] { QAccessible::installFactory(accessibleOf); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  editor_ = new QPlainTextEdit(this);
  editor_->setObjectName(QStringLiteral("markedText"));
  editor_->setReadOnly(true);
  // Selectable with the pointer; the keys stay with the panel, which routes them to the card.
  editor_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  editor_->setFocusPolicy(Qt::NoFocus);
  editor_->setFrameShape(QFrame::NoFrame);
  editor_->setFont(font);
  editor_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  editor_->viewport()->setAutoFillBackground(false);
  editor_->document()->setDocumentMargin(0);
  // fromStdString decodes UTF-8 to UTF-16, the unit that spans count in. The document and
  // `breaks_` must come from the same text: replacing one without the other would shift every mark
  // after the first cut.
  editor_->setPlainText(inPieces(QString::fromStdString(text), blockLimit, breaks_));
  layout->addWidget(editor_);
  LayerPaint::keep(this, [](QWidget* w, InkAppearance a) { static_cast<MarkedTextView*>(w)->paint(a); });
}

// Registered elements belong to Qt's accessibility cache, not to this widget, so they have to be
// deleted by id.
MarkedTextView::~MarkedTextView() { dropElements(); }

// Replaces the whole list and repaints at once; an empty list removes the earlier highlights.
void MarkedTextView::setMarks(std::vector<Mark> marks) {
  marks_ = std::move(marks);
  paint(QtInk::current());
}

// Elements go first: each holds its own copy of a span and label and is cached by index, so one
// kept across the change would speak for an old range.
void MarkedTextView::setSpoken(std::vector<Spoken> spoken, const std::optional<std::string>& more) {
  dropElements();
  spoken_ = std::move(spoken);
  editor_->setAccessibleName(more ? QString::fromStdString(*more) : QString());
}

// Marks hold colour functions rather than colours, so this can run again over the same list for
// another appearance.
void MarkedTextView::paint(InkAppearance appearance) {
  QPalette p = editor_->palette();
  const QColor text = QtInk::color(Ink::over(Ink::text(appearance), Ink::surface(appearance)));
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, Qt::transparent);
  editor_->setPalette(p);
  std::vector<Painted> painted;
  painted.reserve(marks_.size());
  std::vector<std::tuple<std::optional<QColor>, std::optional<QColor>, QTextCharFormat>> formats;
  for (std::size_t i = 0; i < marks_.size(); ++i) {
    const auto& mark = marks_[i];
    // An empty span lying on a cut would map to a start after its end (2001 and 2000 for a cut at
    // 2000), so it is dropped before mapping.
    if (mark.span.length == 0) continue;
    const std::optional<QColor> background = mark.background
                                                 ? std::optional<QColor>(QtInk::color(mark.background(appearance)))
                                                 : std::nullopt;
    const std::optional<QColor> foreground =
        mark.foreground
            ? std::optional<QColor>(QtInk::color(Ink::over(mark.foreground(appearance), Ink::surface(appearance))))
            : std::nullopt;
    // One format per pair of colours, shared by every mark that paints with it.
    auto known = std::find_if(formats.begin(), formats.end(), [&](const auto& f) {
      return std::get<0>(f) == background && std::get<1>(f) == foreground;
    });
    if (known == formats.end()) {
      QTextCharFormat format;
      if (background) format.setBackground(*background);
      if (foreground) format.setForeground(*foreground);
      // Inserting may move the vector's storage, so `known` is taken anew from the result.
      known = formats.insert(formats.end(), {background, foreground, format});
    }
    painted.push_back({startPosition(mark.span.location), endPosition(mark.span.end()), i, std::get<2>(*known)});
  }
  apply(std::move(painted));
}

// Sorts the marks by start so that each block can find its own by binary search instead of
// scanning them all. `painted_` records whether the last pass left formats, so a call without
// marks still makes one pass to clear them.
void MarkedTextView::apply(std::vector<Painted> painted) {
  // Nothing painted before or now: the blocks need no pass.
  if (painted.empty() && !painted_) return;
  painted_ = !painted.empty();
  std::stable_sort(painted.begin(), painted.end(),
                   [](const Painted& a, const Painted& b) { return a.start < b.start; });
  // The longest mark bounds how far back a block must look. With a longest of 50 and a block at
  // 1000, the search begins at start 950, since a mark starting at 949 ends at 999 at the latest.
  int longest = 0;
  for (const auto& p : painted) longest = std::max(longest, p.end - p.start);
  // Each block gets the formats of the marks over it, in the marks' order (a later one paints
  // over an earlier one); the layouts are made when the blocks first show.
  std::vector<std::size_t> here;
  for (QTextBlock block = editor_->document()->begin(); block.isValid(); block = block.next()) {
    const int from = block.position();
    // A block's length counts its closing separator, which is left out here; an empty block has
    // `from` equal to `to` and gets no range.
    const int to = from + block.length() - 1;
    auto it = std::lower_bound(painted.begin(), painted.end(), from - longest,
                               [](const Painted& p, int start) { return p.start < start; });
    here.clear();
    for (; it != painted.end() && it->start < to; ++it) {
      if (it->end > from) here.push_back(static_cast<std::size_t>(it - painted.begin()));
    }
    QList<QTextLayout::FormatRange> ranges;
    if (!here.empty()) {
      // Sorting by start lost the list order that decides which mark paints on top; `order`
      // restores it for this block.
      std::sort(here.begin(), here.end(),
                [&](std::size_t a, std::size_t b) { return painted[a].order < painted[b].order; });
      ranges.reserve(static_cast<qsizetype>(here.size()));
      for (const std::size_t i : here) {
        // A mark may run over several blocks, so each takes only its own part, counted from the
        // block's start as the layout expects.
        const int start = std::max(painted[i].start, from);
        const int end = std::min(painted[i].end, to);
        if (end > start) ranges.push_back({start - from, end - start, painted[i].format});
      }
    }
    // A block that loses its last mark still gets the empty list, which clears it; a block with no
    // formats before or now is left alone.
    if (!ranges.isEmpty() || !block.layout()->formats().isEmpty()) block.layout()->setFormats(ranges);
  }
  editor_->viewport()->update();
}

// Counts the cuts at or before the offset, so a range starting on a cut begins after the inserted
// feed: with a cut at 2000, start 2000 becomes 2001 and start 1999 stays.
int MarkedTextView::startPosition(std::size_t offset) const {
  const auto at = static_cast<int>(offset);
  return at + static_cast<int>(std::upper_bound(breaks_.begin(), breaks_.end(), at) - breaks_.begin());
}

// Counts only the cuts before the offset, so a range ending on a cut stops before the feed: with a
// cut at 2000, end 2000 stays and end 2010 becomes 2011.
int MarkedTextView::endPosition(std::size_t offset) const {
  const auto at = static_cast<int>(offset);
  return at + static_cast<int>(std::lower_bound(breaks_.begin(), breaks_.end(), at) - breaks_.begin());
}

// Reads back what apply left in the block's layout. A mark without a background does not hide one
// beneath it; null means that no range with a background covers the offset.
std::optional<QColor> MarkedTextView::backgroundAt(int offset) const {
  const int position = startPosition(static_cast<std::size_t>(offset));
  const QTextBlock block = editor_->document()->findBlock(position);
  if (!block.isValid()) return std::nullopt;
  const int inBlock = position - block.position();
  std::optional<QColor> found;  // the last range over it paints on top
  for (const auto& range : block.layout()->formats()) {
    if (inBlock >= range.start && inBlock < range.start + range.length &&
        range.format.hasProperty(QTextFormat::BackgroundBrush)) {
      found = range.format.background().color();
    }
  }
  return found;
}

// Null means no mark colours the text here, so the palette's text colour from paint applies.
std::optional<QColor> MarkedTextView::foregroundAt(int offset) const {
  const int position = startPosition(static_cast<std::size_t>(offset));
  const QTextBlock block = editor_->document()->findBlock(position);
  if (!block.isValid()) return std::nullopt;
  const int inBlock = position - block.position();
  std::optional<QColor> found;  // the last range over it paints on top
  for (const auto& range : block.layout()->formats()) {
    if (inBlock >= range.start && inBlock < range.start + range.length &&
        range.format.hasProperty(QTextFormat::ForegroundBrush)) {
      found = range.format.foreground().color();
    }
  }
  return found;
}

QRect MarkedTextView::screenRect(app::TextSpan span) const {
  // The last position a cursor can take; offsets past the end are clamped to it, as QTextCursor
  // refuses positions outside the document.
  const int lastPosition = editor_->document()->characterCount() - 1;
  QTextCursor start(editor_->document());
  start.setPosition(std::min(startPosition(span.location), lastPosition));
  QTextCursor end(editor_->document());
  end.setPosition(std::min(endPosition(span.end()), lastPosition));
  QRect first = editor_->cursorRect(start);
  const QRect last = editor_->cursorRect(end);
  // Equal tops mean the range ends on the line it starts on, and the box spans both carets.
  // Otherwise the box runs from the start to the right edge, covering the first line only.
  if (last.top() == first.top()) {
    first = first.united(last);
  } else {
    first.setRight(editor_->viewport()->width());
  }
  return QRect(editor_->viewport()->mapToGlobal(first.topLeft()), first.size());
}

// Id 0 marks an element not made yet. After dropElements the list is empty, so the size check sets
// up fresh slots for the current ranges.
QAccessibleInterface* MarkedTextView::element(int index) {
  if (index < 0 || index >= static_cast<int>(spoken_.size())) return nullptr;
  if (elements_.size() != spoken_.size()) elements_.assign(spoken_.size(), 0);
  auto& id = elements_[static_cast<std::size_t>(index)];
  if (id == 0) {
    const auto& range = spoken_[static_cast<std::size_t>(index)];
    // Registering hands the new object to Qt's cache, so only its id is kept here.
    id = QAccessible::registerAccessibleInterface(
        new InspectorFindingElement(this, range.span, QString::fromStdString(range.label)));
  }
  return QAccessible::accessibleInterface(id);
}

void MarkedTextView::dropElements() {
  for (const auto id : elements_) {
    if (id != 0) QAccessible::deleteAccessibleInterface(id);
  }
  elements_.clear();
}

}  // namespace morvelt::ui
