/*
 * Shows the Clipboard pane's state in widgets and hands the user's changes back to it. The
 * constructor builds the retention grid and the search row, then fills in the two notes. One index
 * ties a retention field together: the pane's text, ceiling and label at i belong to `fields_[i]`,
 * and apply() sends and receives texts in that same order. The usage line is written later, from a
 * callback that may outlive the view.
 */
#include "MorveltApp/Ui/Settings/ClipboardPaneView.h"

#include <QPointer>

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "MorveltApp/Core/TextDomain.h"
#include "MorveltApp/Ui/Settings/PaneStyle.h"
#include "MorveltApp/Ui/Settings/SettingsGridView.h"
#include "Platform/Base/Localization.h"

namespace morvelt::ui {

using app::ClipboardPane;

ClipboardPaneView::ClipboardPaneView(ClipboardPane& pane, QWidget* parent) : QWidget(parent), pane_(pane) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(14);

  // Retention.
  layout->addWidget(PaneStyle::header(localized("History"), this));
  const auto texts = pane_.fieldTexts();
  const auto ceilings = pane_.ceilingNotes();
  std::vector<SettingsGridView::Row> rows;
  // The index doubles as a `Field` value, so the enumerators must run from 0 without gaps, in the
  // order of fieldTexts() and ceilingNotes().
  for (std::size_t i = 0; i < ClipboardPane::fieldCount; ++i) {
    auto* control = new QWidget(this);
    auto* line = new QHBoxLayout(control);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto* field = new QLineEdit(qt(texts[i]), control);
    field->setFixedWidth(80);
    field->setAlignment(Qt::AlignRight);
    field->setAccessibleName(qt(ClipboardPane::label(static_cast<ClipboardPane::Field>(i))));
    fields_[i] = field;
    line->addWidget(field);
    line->addWidget(PaneStyle::note(qt(ceilings[i]), false, control));
    rows.push_back({qt(ClipboardPane::label(static_cast<ClipboardPane::Field>(i))), control});
  }
  apply_ = new QPushButton(qt(l10n::localized(app::textDomain, "Apply")), this);
  connect(apply_, &QPushButton::clicked, this, [this] { apply(); });
  rows.push_back({QString(), apply_});
  // The way out when the keyring lost the history's key; offered only then.
  newHistory_ = new QPushButton(qt(l10n::localized(app::textDomain, "Start a new history…")), this);
  // The click only tells the pane; the button's state and the note change when showNewHistory()
  // next runs.
  connect(newHistory_, &QPushButton::clicked, this, [this] { pane_.startNewHistory(); });
  rows.push_back({QString(), newHistory_});
  usage_ = PaneStyle::note({}, true, this);
  newHistoryNote_ = PaneStyle::note({}, true, this);
  // The notes are keyed by row number: the four fields take rows 0 to 3, "Apply" row 4 and the new
  // history button row 5. A row added above them shifts both keys.
  layout->addWidget(SettingsGridView::build(rows, {{4, usage_}, {5, newHistoryNote_}}, {}, this).grid);
  showUsage();
  showNewHistory();

  // Web search.
  layout->addWidget(PaneStyle::separator(this));
  layout->addWidget(PaneStyle::header(localized("Web search"), this));
  engines_ = new QComboBox(this);
  for (const auto engine : app::allSearchEngines) {
    engines_->addItem(
        QString::fromUtf8(app::displayName(engine).data(), static_cast<int>(app::displayName(engine).size())),
        QString::fromUtf8(app::rawValue(engine).data(), static_cast<int>(app::rawValue(engine).size())));
  }
  // Uses the engine's enum value as a list index, which holds only while `allSearchEngines` lists
  // the engines in enum order from 0.
  engines_->setCurrentIndex(static_cast<int>(pane_.engine()));
  // `activated` fires for the user's choice, not for setCurrentIndex(), so showing the stored
  // engine does not store it again. The raw value travels as item data, independent of the
  // displayed name.
  connect(engines_, &QComboBox::activated, this,
          [this](int index) { pane_.chooseEngine(utf8(engines_->itemData(index).toString())); });
  layout->addWidget(
      SettingsGridView::build({{qt(l10n::localized(app::textDomain, "Search in:")), engines_}}, {}, {}, this).grid);

  const auto order = keyboardOrder();
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

void ClipboardPaneView::apply() {
  std::array<std::string, ClipboardPane::fieldCount> texts;
  for (std::size_t i = 0; i < ClipboardPane::fieldCount; ++i) texts[i] = utf8(fields_[i]->text());
  const auto shown = pane_.apply(texts);
  // Each field is overwritten with the pane's answer, so a text the pane changed does not stay on
  // screen as typed.
  for (std::size_t i = 0; i < ClipboardPane::fieldCount; ++i) fields_[i]->setText(qt(shown[i]));
  showUsage();
}

void ClipboardPaneView::showUsage() {
  // The figures as they are when the measure lands; the pane may be gone by then.
  pane_.measureUsage([view = QPointer<ClipboardPaneView>(this)](const std::string& line) {
    // The label is reached through the guarded pointer rather than captured itself, because it is
    // destroyed along with the view.
    if (view) PaneStyle::setNote(view->usage_, qt(line));
  });
}

void ClipboardPaneView::showNewHistory() {
  newHistory_->setEnabled(pane_.offersNewHistory());
  PaneStyle::setNote(newHistoryNote_, qt(pane_.newHistoryNote()));
}

std::vector<QWidget*> ClipboardPaneView::keyboardOrder() const {
  std::vector<QWidget*> order;
  // The constructor chains this list pair by pair with setTabOrder(), so the order here is the Tab
  // order.
  for (auto* field : fields_) order.push_back(field);
  order.push_back(apply_);
  order.push_back(newHistory_);
  order.push_back(engines_);
  return order;
}

}  // namespace morvelt::ui
