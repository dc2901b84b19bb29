/*
 * Shows layouts, modules and launch at login as check boxes and stores each click through the pane
 * at once. The pane has the last word: a handler passes the wanted state on, then sets the boxes
 * from the state it gets back. The handlers listen to `clicked`, which setChecked() does not emit,
 * so these corrections never start another change. Boxes are kept in lists in creation order,
 * which serve lookup, redrawing and the Tab order.
 */
#include "MorveltApp/Ui/Settings/GeneralPaneView.h"

#include <QVBoxLayout>
#include <algorithm>

#include "LayoutXkb/XkbLayoutName.h"
#include "MorveltApp/Core/TextDomain.h"
#include "MorveltApp/Ui/Settings/PaneStyle.h"
#include "Platform/Base/Localization.h"

namespace morvelt::ui {

using app::ModuleChoice;

namespace {

// A modelled layout no installed one names (the desktop changed its layouts meanwhile): the
// XKB layout behind the engine's identifier ("ru"), as the desktop's settings list it.
std::string shownName(const std::string& sourceID) {
  const auto layout = xkb::xkbLayoutName(sourceID);
  // An identifier without a known XKB layout is returned unchanged, so the box still has a text.
  return layout ? layout->text() : sourceID;
}

}  // namespace

GeneralPaneView::GeneralPaneView(app::GeneralPane& pane, QWidget* parent) : QWidget(parent), pane_(pane) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(14);

  // Layouts.
  layout->addWidget(PaneStyle::header(localized("Layouts"), this));
  auto* layouts = new QVBoxLayout;
  layouts->setSpacing(6);
  const auto rows = pane_.layoutRows();
  for (const auto& row : rows) {
    // The layout as the desktop names it; the engine's identifier is never shown.
    auto* box = new QCheckBox(qt(row.title == row.sourceID ? shownName(row.sourceID) : row.title), this);
    box->setChecked(row.on);
    connect(box, &QCheckBox::clicked, this, [this, box, id = row.sourceID](bool on) {
      const bool shown = pane_.toggleLayout(id, on);
      // If the click asks for off and the pane answers true, the box is checked again.
      if (shown != box->isChecked()) box->setChecked(shown);
    });
    layoutBoxes_.emplace_back(row.sourceID, box);
    layouts->addWidget(box);
  }
  if (rows.empty()) layouts->addWidget(PaneStyle::note(localized("no modelled layouts"), false, this));
  if (const auto note = pane_.unmodelledNote()) layouts->addWidget(PaneStyle::note(qt(*note), true, this));
  layout->addLayout(layouts);
  layout->addWidget(PaneStyle::separator(this));

  // Modules.
  layout->addWidget(PaneStyle::header(localized("Modules"), this));
  auto* modules = new QVBoxLayout;
  modules->setSpacing(6);
  for (const auto& [module, title] : {std::pair{ModuleChoice::layout, "Layout correction"},
                                      std::pair{ModuleChoice::clipboard, "Clipboard history"}}) {
    auto* box = new QCheckBox(localized(title), this);
    connect(box, &QCheckBox::clicked, this,
            [this, module = module](bool on) { showModules(pane_.toggleModule(module, on)); });
    moduleBoxes_.emplace_back(module.rawValue, box);
    modules->addWidget(box);
  }
  // Must follow the loop, because showModules() only reaches boxes already in `moduleBoxes_`.
  showModules(pane_.modules());
  // A module switched here starts or stops at once: there is no restart to wait for.
  layout->addLayout(modules);
  layout->addWidget(PaneStyle::separator(this));

  // Startup.
  layout->addWidget(PaneStyle::header(localized("Startup"), this));
  loginBox_ = new QCheckBox(localized("Open at login"), this);
  loginNote_ = PaneStyle::note({}, true, this);
  connect(loginBox_, &QCheckBox::clicked, this, [this](bool on) { showLogin(pane_.toggleLogin(on)); });
  layout->addWidget(loginBox_);
  layout->addWidget(loginNote_);
  showLogin(pane_.login());

  // Tab order as the pane lists its controls.
  const auto order = keyboardOrder();
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

void GeneralPaneView::showModules(ModuleChoice stored) {
  // Each box is tested on its own bit: a stored choice holding only the layout bit checks the
  // first box and clears the second.
  for (const auto& [bit, box] : moduleBoxes_) box->setChecked(stored.contains(ModuleChoice(bit)));
}

void GeneralPaneView::showLogin(const app::GeneralPane::Login& login) {
  loginBox_->setChecked(login.on);
  loginNote_->setText(login.note ? qt(*login.note) : QString());
  // The tone is set on every call, or a failure's colour would remain on a later ordinary note.
  PaneStyle::paint(loginNote_, login.noteIsFailure ? PaneStyle::Tone::failure : PaneStyle::Tone::secondary);
  // Without a note the label is hidden, so it leaves no gap in the layout.
  loginNote_->setVisible(login.note.has_value());
}

std::vector<QWidget*> GeneralPaneView::keyboardOrder() const {
  std::vector<QWidget*> order;
  for (const auto& [id, box] : layoutBoxes_) order.push_back(box);
  for (const auto& [bit, box] : moduleBoxes_) order.push_back(box);
  order.push_back(loginBox_);
  return order;
}

// Answers null for an identifier that has no box, so callers must check.
QCheckBox* GeneralPaneView::layoutBox(const std::string& sourceID) const {
  const auto it = std::find_if(layoutBoxes_.begin(), layoutBoxes_.end(),
                               [&](const auto& entry) { return entry.first == sourceID; });
  return it == layoutBoxes_.end() ? nullptr : it->second;
}

QCheckBox* GeneralPaneView::moduleBox(ModuleChoice module) const {
  // Compares whole raw values, not single bits: a choice combining both modules matches no entry
  // and gives null.
  const auto it = std::find_if(moduleBoxes_.begin(), moduleBoxes_.end(),
                               [&](const auto& entry) { return entry.first == module.rawValue; });
  return it == moduleBoxes_.end() ? nullptr : it->second;
}

}  // namespace morvelt::ui
