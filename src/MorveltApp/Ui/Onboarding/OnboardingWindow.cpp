/*
 * Shows the first-run steps one page at a time, with the controller holding the state and this
 * window drawing it. render() throws the old page away and builds a new one for the controller's
 * current step; what the user does there goes back to the controller. The maps and pointers to
 * page widgets are valid for the current page alone. present() shows the window and centres it the
 * first time, closing it tells the controller, and dispose() ends its life.
 */
#include "MorveltApp/Ui/Onboarding/OnboardingWindow.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include "MorveltApp/Ui/Common/SystemFont.h"
#include "MorveltApp/Ui/Settings/PaneStyle.h"

namespace morvelt::ui {
namespace {

using Controller = app::OnboardingWindowController;

// The widest a wrapping text runs.
constexpr int textWidth = 500;

QLabel* label(const QString& text, const QFont& font, QWidget* parent) {
  auto* made = new QLabel(text, parent);
  // Plain text keeps Qt from reading a string that looks like markup as rich text.
  made->setTextFormat(Qt::PlainText);
  made->setFont(font);
  return made;
}

QLabel* wrapping(const QString& text, const QFont& font, QWidget* parent) {
  auto* made = label(text, font, parent);
  made->setWordWrap(true);
  // Without a limit a wrapping label would run as wide as the page.
  made->setMaximumWidth(textWidth);
  return made;
}

// The faint colour of the step line and of notes that are not results.
QColor tertiaryText(const QPalette& palette) {
  const auto text = palette.color(QPalette::WindowText);
  const auto window = palette.color(QPalette::Window);
  // Works per channel, 52 parts text to 48 parts window: black text on white gives (0 * 52 + 255 *
  // 48) / 100 = 122, a middle grey. Mixing with the window's colour keeps it faint in dark
  // palettes as well.
  const auto mix = [](int a, int b) { return (a * 52 + b * 48) / 100; };
  return QColor(mix(text.red(), window.red()), mix(text.green(), window.green()), mix(text.blue(), window.blue()));
}

}  // namespace

OnboardingWindow::OnboardingWindow(Controller& controller, HotkeyField::Suspend suspend)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      controller_(controller),
      suspend_(std::move(suspend)) {
  setWindowTitle(localized("Getting started with Morvelt"));
  // A closed window stays alive and can be presented again; dispose() is what deletes it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  setMinimumSize(standardWidth, standardHeight);
  resize(standardWidth, standardHeight);
}

// Rebuilds the whole page from the controller's state. Nothing is carried over from the old page,
// so text typed into the demo is lost.
void OnboardingWindow::render() {
  if (page_ != nullptr) {
    // Hidden, the old page takes no room in the layout while it waits for deletion. Deleting it
    // later lets a click handler of one of its own buttons lead here and still return to a living
    // button.
    page_->hide();
    page_->deleteLater();
  }
  // These point into the old page, so they are emptied before the builders below fill in those the
  // new step has.
  modules_.clear();
  fields_.clear();
  conflicts_.clear();
  notes_.clear();
  demoField_ = nullptr;
  demoResult_ = nullptr;

  page_ = new QWidget(this);
  auto* layout = new QVBoxLayout(page_);
  layout->setContentsMargins(24, 22, 24, 20);
  layout->setSpacing(12);
  layout->setAlignment(Qt::AlignLeft);

  stepLine_ = label(qt(controller_.stepLine()), SystemFont::of(13), page_);
  PaneStyle::paint(stepLine_, tertiaryText(palette()));
  layout->addWidget(stepLine_);

  const auto heading = controller_.heading();
  title_ = label(qt(heading.title), SystemFont::of(25, QFont::DemiBold), page_);
  layout->addWidget(title_);
  auto* body = wrapping(qt(heading.body), SystemFont::of(15), page_);
  PaneStyle::paint(body, PaneStyle::secondaryText(palette()));
  layout->addWidget(body);

  // Each builder appends to the same layout, between the heading and the stretch that pushes the
  // buttons to the bottom.
  switch (controller_.step()) {
    case app::Onboarding::Step::welcomeAndModules: buildModules(layout); break;
    case app::Onboarding::Step::liveDemo: buildDemo(layout); break;
    case app::Onboarding::Step::hotkeys: buildHotkeys(layout); break;
    case app::Onboarding::Step::done: buildDone(layout); break;
  }
  layout->addStretch(1);

  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(10);
  // Stays null on a step without a way back, instead of pointing at the old page's button.
  back_ = nullptr;
  if (controller_.showsBack()) {
    back_ = new QPushButton(localized("Back"), page_);
    connect(back_, &QPushButton::clicked, this, [this] { controller_.retreat(); });
    buttons->addWidget(back_);
  }
  forward_ = new QPushButton(qt(controller_.forwardTitle()), page_);
  forward_->setDefault(true);
  connect(forward_, &QPushButton::clicked, this, [this] { controller_.advance(); });
  buttons->addWidget(forward_);
  buttons->addStretch(1);
  layout->addLayout(buttons);

  this->layout()->addWidget(page_);
  page_->show();
  // On the demo page the user can type at once; elsewhere the keyboard starts on the forward
  // button.
  if (demoField_ != nullptr) demoField_->setFocus(Qt::OtherFocusReason);
  else forward_->setFocus(Qt::OtherFocusReason);
  // Grows for a page (or a language) that needs more room; never jumps smaller between pages.
  resize(size().expandedTo(sizeHint()));
}

void OnboardingWindow::buildModules(QVBoxLayout* layout) {
  auto* group = new QButtonGroup(page_);
  const auto current = controller_.modules().sanitised();
  for (const auto& option : Controller::moduleOptions()) {
    // Each choice with its description right under it.
    auto* choice = new QVBoxLayout();
    choice->setSpacing(2);
    auto* button = new QRadioButton(qt(option.title), page_);
    // Set before the group's signal is connected, so showing the current choice does not report it
    // as a new pick.
    button->setChecked(option.choice == current);
    // The choice's raw value serves as the button's id, and the handler below turns the id back
    // into a choice.
    group->addButton(button, static_cast<int>(option.choice.rawValue));
    modules_[option.choice.rawValue] = button;
    choice->addWidget(button);
    auto* description = label(qt(option.description), SystemFont::of(13), page_);
    description->setContentsMargins(26, 0, 0, 0);
    PaneStyle::paint(description, PaneStyle::secondaryText(palette()));
    choice->addWidget(description);
    layout->addLayout(choice);
  }
  // A choice made with the mouse, the arrow keys or an assistive technology's toggle.
  connect(group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    // A change toggles two buttons, the one let go and the one picked; the first is passed over so
    // that one pick reaches the controller.
    if (checked) controller_.pickModules(app::ModuleChoice(static_cast<std::int64_t>(id)));
  });
}

void OnboardingWindow::buildDemo(QVBoxLayout* layout) {
  demoField_ = new QLineEdit(page_);
  // The length is passed along with the data, so the text needs no terminating zero.
  demoField_->setPlaceholderText(
      QString::fromUtf8(app::Onboarding::demoTyped.data(), static_cast<qsizetype>(app::Onboarding::demoTyped.size())));
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(21);
  demoField_->setFont(mono);
  demoField_->setFixedWidth(300);
  demoField_->setAccessibleName(localized("Try it right here"));
  layout->addWidget(demoField_);
  // A space instead of empty text keeps the line's height from the start, so the page does not
  // shift when the first result appears.
  demoResult_ = label(QStringLiteral(" "), SystemFont::of(26, QFont::Medium), page_);
  // Its text is its accessible name: a screen reader reads the result.
  demoResult_->setAccessibleDescription(localized("What Morvelt makes of it"));
  layout->addWidget(demoResult_);
  // Connected once demoResult_ exists, because showDemo() writes to it without a check.
  connect(demoField_, &QLineEdit::textChanged, this, [this](const QString& text) { showDemo(text); });
}

void OnboardingWindow::showDemo(const QString& typed) {
  const auto line = controller_.demo(utf8(typed));
  demoResult_->setText(qt(line.text));
  switch (line.tone) {
    // Keeps the colour of the line before: after a primary result the text stays in the window's
    // text colour until a secondary one arrives.
    case Controller::DemoLine::Tone::unchanged: break;
    case Controller::DemoLine::Tone::secondary: PaneStyle::paint(demoResult_, tertiaryText(palette())); break;
    case Controller::DemoLine::Tone::primary:
      PaneStyle::paint(demoResult_, palette().color(QPalette::WindowText));
      break;
  }
}

// Makes two lines for each action: its name with the chord field, and under them a label for a
// conflict or refusal. The fields store nothing themselves; chords and refusals go to the
// controller's shortcuts, and the labels are filled from its notes.
void OnboardingWindow::buildHotkeys(QVBoxLayout* layout) {
  auto& pane = controller_.shortcuts();
  for (const auto id : controller_.shortcutActions()) {
    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    auto* name = label(qt(id.title()), font(), page_);
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row->addWidget(name, 1);
    auto* field = new HotkeyField(id, page_);
    // A new field starts with the action's standard chord, which may not be the one in force.
    field->setBinding(pane.current(id));
    field->setSuspend(suspend_);
    // Reports no refusal, so the field emits bindingChanged after every recorded chord. The
    // handler connected below then reads back what the shortcuts really hold.
    field->setDecide([this, id](const app::HotkeyBinding& chord) -> std::optional<std::string> {
      controller_.shortcuts().record(chord, id);
      return std::nullopt;
    });
    field->setReset([this, id]() -> std::optional<std::string> {
      controller_.shortcuts().record(std::nullopt, id);
      return std::nullopt;
    });
    connect(field, &HotkeyField::bindingChanged, this, [this, id, field] {
      // The chord in force: the previous one stays when the desktop refused the new one.
      field->setBinding(controller_.shortcuts().current(id));
      refreshConflicts();
    });
    connect(field, &HotkeyField::messageChanged, this, [this, id](const QString& message) {
      // The field sends an empty message when its last refusal no longer holds; that is passed on
      // as no refusal.
      controller_.shortcuts().refuse(id, message.isEmpty() ? std::nullopt : std::optional(utf8(message)));
      refreshConflicts();
    });
    row->addWidget(field);
    layout->addLayout(row);
    fields_[id] = field;
    auto* conflict = label({}, SystemFont::of(14), page_);
    conflict->setWordWrap(true);
    conflict->setMaximumWidth(textWidth);
    // A hidden label takes no room in the layout, so actions without a note stay close together.
    conflict->hide();
    layout->addWidget(conflict);
    conflicts_[id] = conflict;
  }
  refreshConflicts();
}

// Goes over all the labels, not just the one for the action that changed, since a new chord can
// affect the note of another action.
void OnboardingWindow::refreshConflicts() {
  const auto notes = controller_.shortcuts().notes();
  for (const auto& [id, conflict] : conflicts_) {
    // Relies on notes() having an entry for every action with a field; an entry with empty text
    // hides its label.
    const auto& line = notes.at(id);
    conflict->setText(qt(line.text));
    PaneStyle::paint(conflict, line.tone == app::ChordNotices::Tone::failure ? PaneStyle::failureText(palette())
                                                                             : PaneStyle::warningText(palette()));
    conflict->setVisible(!line.text.empty());
  }
}

void OnboardingWindow::buildDone(QVBoxLayout* layout) {
  for (const auto& note : controller_.closingNotes()) {
    auto* line = wrapping(qt(note), SystemFont::of(15), page_);
    layout->addWidget(line);
    notes_.push_back(line);
  }
}

// Sizes and centres the window on the first call; later calls bring it forward where the user left
// it.
void OnboardingWindow::present() {
  if (!placed_) {
    placed_ = true;
    // Comes before the move, which needs the final size. On an area of 1920 by 1040 at 0, 0 the
    // centre is 959, 519, so a window of 600 by 500 goes to 659, 269.
    resize(size().expandedTo(sizeHint()));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->availableGeometry();
      move(area.center() - QPoint(width() / 2, height() / 2));
    }
  }
  show();
  raise();
  activateWindow();
}

void OnboardingWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  // Once dispose() has run the controller is not called any more, even if a close event arrives
  // before the deletion.
  if (!disposed_) controller_.windowWillClose();
}

void OnboardingWindow::dispose() {
  // Repeated calls do nothing. The deletion waits for the event loop, so this may be called from a
  // handler of the window's own widgets.
  if (disposed_) return;
  disposed_ = true;
  hide();
  deleteLater();
}

}  // namespace morvelt::ui
