/*
 * Lets the user add words that are never corrected and drop rules or learned penalties, with every
 * change going through the pane. The list is not edited in place: refreshRules() builds a new
 * widget from the pane's current data and retires the old one, after an accepted word as well as
 * after a "Remove" or "Forget" click. Such a click comes from a button inside the list being
 * replaced, which is why the old list is deleted late. The Tab order is set again after each
 * rebuild, since the buttons are new.
 */
#include "MorveltApp/Ui/Settings/ExceptionsPaneView.h"

#include <QHBoxLayout>

#include "MorveltApp/Core/TextDomain.h"
#include "MorveltApp/Ui/Settings/PaneStyle.h"
#include "MorveltApp/Ui/Settings/SettingsGridView.h"
#include "Platform/Base/Localization.h"

namespace morvelt::ui {

namespace {

// Takes the focus out of a list that is about to be replaced and lets it go once its own
// events are done.
void retire(QWidget* widget) {
  // The first refreshRules() has no earlier list to retire.
  if (!widget) return;
  // Buttons in the outgoing list can no longer trigger a removal or another rebuild while they
  // wait for deletion.
  for (auto* child : widget->findChildren<QObject*>()) child->blockSignals(true);
  widget->hide();
  // Deleting at once would destroy the button whose `clicked` handler is still running, along with
  // the captures that handler uses.
  widget->deleteLater();
}

}  // namespace

ExceptionsPaneView::ExceptionsPaneView(app::ExceptionsPane& pane, std::function<void()> openAppRules, QWidget* parent)
    : QWidget(parent), pane_(pane) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(14);

  // The add row.
  auto* addLine = new QWidget(this);
  auto* line = new QHBoxLayout(addLine);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  word_ = new QLineEdit(addLine);
  word_->setPlaceholderText(localized("a word never to correct"));
  word_->setFixedWidth(240);
  word_->setAccessibleName(localized("a word never to correct"));
  add_ = new QPushButton(localized("Add"), addLine);
  line->addWidget(word_);
  line->addWidget(add_);
  connect(word_, &QLineEdit::returnPressed, this, [this] { addWord(); });
  connect(add_, &QPushButton::clicked, this, [this] { addWord(); });
  addError_ = PaneStyle::note({}, true, this);
  // note() has already painted the secondary tone, so the warning tone must be set after it.
  PaneStyle::paint(addError_, PaneStyle::Tone::warning);
  layout->addWidget(SettingsGridView::build({{QString(), addLine}}, {{0, addError_}}, {}, this).grid);
  addError_->hide();

  // The rules.
  rulesHolder_ = new QWidget(this);
  auto* holder = new QVBoxLayout(rulesHolder_);
  holder->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(rulesHolder_);
  // Runs while `appRules_` is still null, so this first call leaves the Tab order alone; the end
  // of the constructor sets it once every control exists.
  refreshRules();

  appRules_ = new QPushButton(localized("App Rules…"), this);
  connect(appRules_, &QPushButton::clicked, this, [open = std::move(openAppRules)] {
    // An empty function is accepted: the button then does nothing, where calling it would throw.
    if (open) open();
  });
  layout->addWidget(appRules_, 0, Qt::AlignLeft);
  layout->addWidget(PaneStyle::note(
      localized(
          "Insistence and the quick per-application switch live in the Morvelt menu: they are changed at the moment "
          "something gets in the way, and they have to be one click away. Every application’s full rule is in App "
          "Rules."),
      true, this));
  const auto order = keyboardOrder();
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

void ExceptionsPaneView::addWord() {
  // A returned value is the reason for a refusal. The typed word then stays in the field to be
  // corrected, and the list is not rebuilt.
  if (const auto rejection = pane_.addWord(utf8(word_->text()))) {
    PaneStyle::setNote(addError_, qt(*rejection));
    addError_->show();
    return;
  }
  word_->clear();
  PaneStyle::setNote(addError_, {});
  addError_->hide();
  refreshRules();
}

void ExceptionsPaneView::refreshRules() {
  // Until the event loop deletes it, the old list remains a child of `rulesHolder_`, but a hidden
  // widget gets no room in the layout.
  retire(rules_);
  rules_ = new QWidget(rulesHolder_);
  auto* layout = new QVBoxLayout(rules_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);

  const auto rules = pane_.rules();
  if (rules.empty()) {
    layout->addWidget(PaneStyle::note(localized("no rules yet"), false, rules_));
  } else {
    std::vector<SettingsGridView::Row> rows;
    for (const auto& rule : rules) {
      auto* remove = new QPushButton(localized("Remove"), rules_);
      remove->setAccessibleDescription(qt(rule.label));
      // The id is copied into the handler because `rules` is gone once this method returns. The
      // handler may rebuild the list it belongs to, as retire() defers the deletion.
      connect(remove, &QPushButton::clicked, this, [this, id = rule.id] {
        pane_.removeRule(id);
        refreshRules();
      });
      rows.push_back({qt(rule.label), remove});
    }
    layout->addWidget(SettingsGridView::build(rows, {}, {}, rules_).grid, 0, Qt::AlignLeft);
  }

  const auto penalties = pane_.penalties();
  if (!penalties.empty()) {
    // An empty note serves as a blank line between the rules and the penalties.
    layout->addWidget(PaneStyle::note({}, false, rules_));
    layout->addWidget(
        PaneStyle::note(localized("Learned from your undos — the words themselves are not stored:"), true, rules_));
    std::vector<SettingsGridView::Row> rows;
    for (const auto& group : penalties) {
      auto* forget = new QPushButton(localized("Forget"), rules_);
      forget->setAccessibleDescription(qt(group.label));
      // Forgetting works on the group's whole scope, not on a single word.
      connect(forget, &QPushButton::clicked, this, [this, scope = group.scope] {
        pane_.clearPenalties(scope);
        refreshRules();
      });
      rows.push_back({qt(group.label), forget});
    }
    layout->addWidget(SettingsGridView::build(rows, {}, {}, rules_).grid, 0, Qt::AlignLeft);
  }
  rulesHolder_->layout()->addWidget(rules_);
  if (appRules_) {
    const auto order = keyboardOrder();
    for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
  }
}

std::vector<QWidget*> ExceptionsPaneView::keyboardOrder() const {
  std::vector<QWidget*> order{word_, add_};
  if (rules_) {
    // The search is recursive, so it finds the buttons wherever the grids placed them. `rules_`
    // already names the new list here, which keeps the retired one's buttons out of the Tab order.
    for (auto* button : rules_->findChildren<QPushButton*>()) order.push_back(button);
  }
  if (appRules_) order.push_back(appRules_);
  return order;
}

}  // namespace morvelt::ui
