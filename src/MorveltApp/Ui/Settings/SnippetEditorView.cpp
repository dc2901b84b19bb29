/*
 * Edits the snippet library through SnippetEditorModel: a list with add and remove buttons on the
 * left, the selected snippet's name and text on the right. User actions go to the model, which
 * answers through onUpdate with a set of bits saying what to redraw. The redraw methods read
 * everything from the model again and block widget signals where a change made by code would
 * otherwise look like one made by the user. List rows carry the snippet's id and display flags in
 * item data, which the selection handler and the row delegate read.
 */
#include "MorveltApp/Ui/Settings/SnippetEditorView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QSyntaxHighlighter>
#include <QTimer>
#include <QVBoxLayout>

#include "MorveltApp/Core/TextDomain.h"
#include "MorveltApp/Ui/Settings/PaneStyle.h"
#include "Platform/Base/Localization.h"
#include "TextTransform/SnippetTemplate.h"

namespace morvelt::ui {

// Tints every field and placeholder of the snippet's text.
class FieldHighlighter final : public QSyntaxHighlighter {
 public:
  explicit FieldHighlighter(QTextDocument* document, QColor tint) : QSyntaxHighlighter(document), tint_(tint) {}

  void setTint(const QColor& tint) {
    // An unchanged tint stops here, as rehighlight() parses the whole document again.
    if (tint == tint_) return;
    tint_ = tint;
    rehighlight();
  }

 protected:
  // Qt calls this for one block of text at a time, so each line is parsed on its own. The parser
  // takes UTF-8 but reports UTF-16 positions, the units QString and setFormat count in: a range
  // from 4 to 10 tints 6 units starting at 4.
  void highlightBlock(const QString& text) override {
    QTextCharFormat format;
    format.setBackground(tint_);
    for (const auto& range : transform::SnippetTemplate::fieldRanges(utf8(text))) {
      setFormat(static_cast<int>(range.utf16Start), static_cast<int>(range.utf16End - range.utf16Start), format);
    }
  }

 private:
  QColor tint_;
};

namespace {

// The delegate reads the fields and untitled flags; the id leads from a list item back to its
// snippet.
constexpr int idRole = Qt::UserRole + 1;
constexpr int fieldsRole = Qt::UserRole + 2;
constexpr int untitledRole = Qt::UserRole + 3;

// The tint of template fields: the accent colour, a quarter strong.
QColor fieldTint(const QPalette& palette) {
  QColor tint = palette.color(QPalette::Highlight);
  tint.setAlphaF(0.25f);
  return tint;
}

// A row: the snippet's name, giving way to the "{}" badge of a snippet with fields. A row is
// never wider than the list, so a long name is cut at its end, before the badge, and the list
// never scrolls sideways; an untitled row reads dim.
class RowDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {1, QStyledItemDelegate::sizeHint(option, index).height()};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool badge = index.data(fieldsRole).toBool();
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    if (index.data(untitledRole).toBool()) {
      item.palette.setColor(QPalette::Text, PaneStyle::secondaryText(option.palette));
    }
    // The row's visible width: the list's, whatever width the row was laid out with.
    if (option.widget != nullptr) {
      if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget)) {
        // QRect's right edge is the last column inside it, hence the minus one: a viewport 150
        // wide ends at 149.
        item.rect.setRight(std::min(item.rect.right(), view->viewport()->width() - 1));
      }
    }
    // Room kept for the badge, or 0 without one. If "{}" measures 10, the badge takes 22, and in a
    // row 150 wide the name is cut to 150 - 22 - 8 = 120.
    const int badgeWidth = badge ? option.fontMetrics.horizontalAdvance(QStringLiteral("{}")) + 12 : 0;
    // The whole row is drawn (its selection included); the name gives way to the badge.
    item.text = item.fontMetrics.elidedText(item.text, Qt::ElideRight, item.rect.width() - badgeWidth - 8);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    if (!badge) return;
    // The painter is shared with the rows drawn after this one, so the badge's font and pen are
    // undone by restore().
    painter->save();
    painter->setFont(PaneStyle::smallFont(option.font));
    const bool selected = option.state & QStyle::State_Selected;
    painter->setPen(selected ? option.palette.color(QPalette::HighlightedText)
                             : PaneStyle::secondaryText(option.palette));
    QRect badgeRect = item.rect;
    badgeRect.setLeft(item.rect.right() - badgeWidth);
    badgeRect.setRight(item.rect.right() - 4);
    painter->drawText(badgeRect, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("{}"));
    painter->restore();
  }
};

QLabel* caption(const QString& text, QWidget* parent) { return PaneStyle::note(text, false, parent); }

}  // namespace

// Builds the widgets, connects them to the model, then fills them from it. The first fill is done
// by hand, list before selection, because a row can become current only once it exists.
SnippetEditorView::SnippetEditorView(app::SnippetEditorModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(20, 20, 20, 20);
  root->setSpacing(12);

  // Left: the list and its buttons.
  auto* left = new QVBoxLayout;
  left->setSpacing(4);
  list_ = new QListWidget(this);
  list_->setFixedSize(160, 400);
  list_->setAccessibleName(localized("Snippets"));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setDragDropMode(QAbstractItemView::InternalMove);
  list_->setDefaultDropAction(Qt::MoveAction);
  list_->setItemDelegate(new RowDelegate(list_));
  list_->setUniformItemSizes(true);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setTextElideMode(Qt::ElideRight);
  left->addWidget(list_);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(0);
  add_ = new QPushButton(QStringLiteral("+"), this);
  add_->setAccessibleName(localized("Add a snippet"));
  add_->setToolTip(localized("Add a snippet"));
  add_->setFixedWidth(32);
  remove_ = new QPushButton(QStringLiteral("−"), this);
  remove_->setAccessibleName(localized("Remove the snippet"));
  remove_->setToolTip(localized("Remove the snippet"));
  remove_->setFixedWidth(32);
  buttons->addWidget(add_);
  buttons->addWidget(remove_);
  buttons->addStretch(1);
  left->addLayout(buttons);
  left->addStretch(1);
  root->addLayout(left);

  // Right: the selected snippet.
  auto* right = new QVBoxLayout;
  right->setSpacing(6);
  editorGroup_ = new QWidget(this);
  auto* group = new QVBoxLayout(editorGroup_);
  group->setContentsMargins(0, 0, 0, 0);
  group->setSpacing(4);
  group->addWidget(caption(localized("Name"), editorGroup_));
  name_ = new QLineEdit(editorGroup_);
  name_->setAccessibleName(localized("Name"));
  group->addWidget(name_);
  group->addSpacing(10);
  group->addWidget(caption(localized("Text"), editorGroup_));
  body_ = new QPlainTextEdit(editorGroup_);
  body_->setAccessibleName(localized("Text"));
  // Tab leaves the text for the next control, so it cannot be typed into a snippet here.
  body_->setTabChangesFocus(true);
  body_->setMinimumHeight(300);
  highlighter_ = new FieldHighlighter(body_->document(), fieldTint(palette()));
  group->addWidget(body_);
  right->addWidget(editorGroup_);
  status_ = PaneStyle::note({}, true, this, 280);
  empty_ = PaneStyle::note(localized("No snippets yet. Press +, or Ctrl+E on a history row in the panel"), true, this,
                           280);
  saveNote_ = PaneStyle::note({}, true, this, 280);
  PaneStyle::paint(saveNote_, PaneStyle::Tone::warning);
  right->addWidget(status_);
  right->addWidget(empty_);
  right->addWidget(saveNote_);
  right->addStretch(1);
  root->addLayout(right, 1);

  connect(add_, &QPushButton::clicked, this, [this] { model_.add(); });
  connect(remove_, &QPushButton::clicked, this, [this] { model_.remove(); });
  // Turns the current item into a snippet id, or no id when there is no current item. The
  // comparison keeps the model from being told to select what it has already selected.
  connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    std::optional<Uuid> id;
    if (item) id = Uuid::parse(utf8(item->data(idRole).toString()));
    if (id != model_.selectedID()) model_.select(id);
  });
  // Both positions use the numbering before the move, and the target is the row the item lands in
  // front of: dragging the first of three rows to the end gives start 0 and row 3.
  connect(list_->model(), &QAbstractItemModel::rowsMoved, this,
          [this](const QModelIndex&, int start, int, const QModelIndex&, int row) {
            // The list moved the row itself while handling the drop; once the drop is done the
            // model decides, and the list is drawn from it again.
            QTimer::singleShot(0, this, [this, start, row] {
              if (list_->signalsBlocked()) return;  // the window is being let go
              // A refused move has already happened on screen, so the list is rebuilt in the
              // model's order.
              if (!model_.move(static_cast<std::size_t>(start), static_cast<std::size_t>(row))) reloadList();
            });
          });
  // textEdited fires for the user's typing only, so setText in showSelection does not come back as
  // an edit. The text field has no such signal: its textChanged also fires for changes made by
  // code, which is why showSelection blocks it.
  connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.nameChanged(utf8(text)); });
  connect(body_, &QPlainTextEdit::textChanged, this, [this] {
    name_->setPlaceholderText(qt(app::SnippetEditorModel::placeholder(utf8(body_->toPlainText()))));
    model_.bodyChanged(utf8(body_->toPlainText()));
  });
  model_.onUpdate = [this](unsigned updates) { update(updates); };
  model_.focusText = [this] {
    if (window()) body_->setFocus(Qt::OtherFocusReason);
  };

  reloadList();
  showSelection();
  showStatus();
  update(app::SnippetEditorModel::saveNoteChanged);

  const auto order = keyboardOrder();
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

void SnippetEditorView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The tint comes from the palette's highlight colour, so it follows a theme change; the null
  // test covers palette events that arrive while there is no highlighter.
  if (event->type() == QEvent::PaletteChange && highlighter_ != nullptr) highlighter_->setTint(fieldTint(palette()));
}

// Several bits can be set in one call. The list is redrawn before the row and the selection, since
// both address list items by the model's index.
void SnippetEditorView::update(unsigned updates) {
  using M = app::SnippetEditorModel;
  if (updates & M::listChanged) reloadList();
  if (updates & M::rowChanged) showRow();
  if (updates & M::selectionChanged) showSelection();
  if (updates & M::statusChanged) showStatus();
  if (updates & M::saveNoteChanged) {
    const auto& note = model_.saveRefusal();
    saveNote_->setText(note ? qt(*note) : QString());
    saveNote_->setVisible(note.has_value());
  }
}

void SnippetEditorView::reloadList() {
  // Without the block, clear() would report that there is no current item, and the selection
  // handler would pass that on to the model as the user's choice.
  const QSignalBlocker block(list_);
  list_->clear();
  for (std::size_t i = 0; i < model_.list().size(); ++i) {
    const auto row = model_.row(i);
    // Giving the list as parent appends the item, so item positions match the model's indices.
    auto* item = new QListWidgetItem(qt(row.title), list_);
    item->setData(idRole, qt(model_.list()[i].id.uppercased()));
    item->setData(fieldsRole, row.hasFields);
    item->setData(untitledRole, row.untitled);
    item->setFlags(item->flags() | Qt::ItemIsDragEnabled);
  }
}

// Updates the selected row in place, which keeps the list's selection and scroll position while a
// name is typed; reloadList would lose them. With no selection, or an index the list has no item
// for, nothing changes.
void SnippetEditorView::showRow() {
  const auto index = model_.selectedIndex();
  if (!index || static_cast<int>(*index) >= list_->count()) return;
  auto* item = list_->item(static_cast<int>(*index));
  const auto row = model_.row(*index);
  item->setText(qt(row.title));
  item->setData(fieldsRole, row.hasFields);
  item->setData(untitledRole, row.untitled);
}

void SnippetEditorView::showSelection() {
  const auto index = model_.selectedIndex();
  {
    const QSignalBlocker block(list_);
    if (index) {
      list_->setCurrentRow(static_cast<int>(*index));
      list_->scrollToItem(list_->item(static_cast<int>(*index)));
    } else {
      // Qt keeps the selected items and the current item apart, so both are cleared.
      list_->clearSelection();
      list_->setCurrentItem(nullptr);
    }
  }
  const auto* snippet = model_.current();
  editorGroup_->setVisible(snippet != nullptr);
  empty_->setVisible(model_.list().empty());
  // These blocks last to the end of the method, so loading a snippet does not reach the model as
  // an edit. The highlighter listens to the document, whose signals stay on, and still tints the
  // new text.
  const QSignalBlocker blockName(name_);
  const QSignalBlocker blockBody(body_);
  name_->setText(snippet ? qt(snippet->name) : QString());
  body_->setPlainText(snippet ? qt(snippet->body) : QString());  // also clears the undo history
  // The body's handler normally keeps the placeholder up to date, but it is blocked here, so the
  // placeholder is set directly.
  name_->setPlaceholderText(qt(app::SnippetEditorModel::placeholder(snippet ? snippet->body : std::string())));
}

// The buttons are refreshed along with the status text, so a change in what the model allows must
// arrive as statusChanged to show on them.
void SnippetEditorView::showStatus() {
  const auto status = model_.status();
  status_->setText(qt(status));
  status_->setVisible(!status.empty());
  add_->setEnabled(model_.addEnabled());
  remove_->setEnabled(model_.removeEnabled());
}

// The order is the same with no snippet selected, when the name and text fields are hidden with
// their group.
std::vector<QWidget*> SnippetEditorView::keyboardOrder() const { return {list_, add_, remove_, name_, body_}; }

}  // namespace morvelt::ui
