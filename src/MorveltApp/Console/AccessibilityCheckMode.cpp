#include "MorveltApp/Console/AccessibilityCheckMode.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleHints>
#include <QTextEdit>
#include <QWindow>

#include <algorithm>
#include <vector>

#include "MorveltApp/Core/Appearance/SurfaceStyle.h"
#include "MorveltApp/Core/HotKeys/HotkeyID.h"
#include "MorveltApp/Core/Hud/HUDPlate.h"
#include "MorveltApp/Core/Preferences/SettingsTab.h"
#include "MorveltApp/Ui/History/PanelPillStrip.h"
#include "MorveltApp/Ui/History/PanelWindow.h"
#include "MorveltApp/Ui/History/QtClipboardPanelView.h"
#include "MorveltApp/Ui/HotKeys/HotkeyField.h"
#include "MorveltApp/Ui/Hud/QtCorrectionHUDView.h"
#include "MorveltApp/Ui/Screens/OffscreenStage.h"
#include "MorveltApp/Ui/Screens/ScreenScenes.h"
#include "MorveltApp/Ui/Settings/ChordRecorder.h"
#include "MorveltApp/Ui/Settings/ClipboardPaneView.h"
#include "MorveltApp/Ui/Settings/ExceptionsPaneView.h"
#include "MorveltApp/Ui/Settings/GeneralPaneView.h"
#include "MorveltApp/Ui/Settings/ShortcutsPaneView.h"
#include "MorveltApp/Ui/Settings/SnippetEditorView.h"
#include "MorveltApp/Ui/Settings/TransformsPaneView.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Paths.h"
#include "Platform/Linux/Desktop/LinuxFrontApplication.h"

namespace morvelt::console {

namespace AccessibilityCheck {

std::string role(QWidget& widget) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&widget);
  if (face == nullptr) return "unknown";
  switch (face->role()) {
    case QAccessible::EditableText: return face->state().passwordEdit ? "password text" : "text";
    case QAccessible::ComboBox: return "combo box";
    case QAccessible::PushButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown: return "push button";
    case QAccessible::CheckBox: return "check box";
    case QAccessible::RadioButton: return "radio button";
    case QAccessible::PageTab: return "page tab";
    case QAccessible::PageTabList: return "page tab list";
    case QAccessible::SpinBox: return "spin button";
    case QAccessible::Slider: return "slider";
    case QAccessible::List: return "list";
    case QAccessible::Table: return "table";
    case QAccessible::Tree: return "tree";
    case QAccessible::StaticText: return "label";
    default: return "unknown";
  }
}

std::string accessibleName(QWidget& widget) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&widget);
  if (face == nullptr) return {};
  return face->text(QAccessible::Name).trimmed().toStdString();
}

}  // namespace AccessibilityCheck

namespace {

using namespace AccessibilityCheck;

constexpr std::size_t kLoopLimit = 32;

void settle() {
  for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

// The class name without its namespace ("HotkeyField", "QLineEdit").
std::string className(const QWidget& widget) {
  std::string name = widget.metaObject()->className();
  const auto colons = name.rfind("::");
  return colons == std::string::npos ? name : name.substr(colons + 2);
}

// Whether the desktop lets Tab reach every control, buttons included (Qt's tab-focus
// behaviour; the same as full keyboard access), not only text fields and lists.
bool fullKeyboardAccess() { return QGuiApplication::styleHints()->tabFocusBehavior() == Qt::TabFocusAllControls; }

// Whether Tab can stop at a widget of this window, as Qt decides when it moves the focus.
bool takesTab(QWidget& window, QWidget& widget) {
  const auto wanted = fullKeyboardAccess() ? Qt::TabFocus : Qt::StrongFocus;
  return &widget != &window && widget.window() == &window && (widget.focusPolicy() & wanted) == wanted &&
         widget.focusProxy() == nullptr && widget.isVisibleTo(&window) && widget.isEnabled();
}

// The next widget Tab stops at after `from`, along the window's focus chain.
QWidget* nextKeyView(QWidget& window, QWidget* from) {
  for (QWidget* w = from->nextInFocusChain(); w != nullptr && w != from; w = w->nextInFocusChain()) {
    if (takesTab(window, *w)) return w;
  }
  return nullptr;
}

}  // namespace

AccessibilityCheck::KeyLoop AccessibilityCheck::keyViewLoop(QWidget& window) {
  KeyLoop loop;
  QWidget* start = window.focusWidget();
  if (start == nullptr || start == &window || !takesTab(window, *start)) start = nextKeyView(window, &window);
  for (QWidget* w = start; w != nullptr;) {
    loop.views.push_back(w);
    if (loop.views.size() >= kLoopLimit) return loop;
    QWidget* next = nextKeyView(window, w);
    if (next == nullptr) return loop;
    if (std::find(loop.views.begin(), loop.views.end(), next) != loop.views.end()) {
      loop.closes = next == start;
      return loop;
    }
    w = next;
  }
  return loop;
}

namespace {

// Every widget under `root`, depth first: each widget, then what lies under it.
void descendants(QWidget& root, std::vector<QWidget*>& out) {
  for (QObject* child : root.children()) {
    if (auto* w = qobject_cast<QWidget*>(child); w != nullptr && !w->isWindow()) {
      out.push_back(w);
      descendants(*w, out);
    }
  }
}

bool isChordField(QWidget& widget) {
  return qobject_cast<ui::HotkeyField*>(&widget) != nullptr || dynamic_cast<ui::ChordRecorder*>(&widget) != nullptr;
}

// A control the keyboard must reach: a chord field, an editable text field, and — where Tab
// reaches buttons — an enabled button or pop-up list.
bool mustBeReachable(QWidget& widget) {
  if (isChordField(widget)) return true;
  if (!widget.isEnabled()) return false;
  if (auto* line = qobject_cast<QLineEdit*>(&widget)) return !line->isReadOnly();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(&widget)) return !plain->isReadOnly();
  if (auto* rich = qobject_cast<QTextEdit*>(&widget)) return !rich->isReadOnly();
  if (!fullKeyboardAccess()) return false;
  return qobject_cast<QAbstractButton*>(&widget) != nullptr || qobject_cast<QComboBox*>(&widget) != nullptr;
}

// A control as a short text: its class and what it shows ("QLineEdit «word»", "QPushButton «Add»").
std::string describe(QWidget& widget) {
  std::string label;
  if (auto* line = qobject_cast<QLineEdit*>(&widget); line != nullptr && !isChordField(widget)) {
    label = line->placeholderText().toStdString();
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(&widget)) {
    label = plain->placeholderText().toStdString();
  } else if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
    label = button->text().toStdString();
  }
  if (label.empty()) label = accessibleName(widget);
  return label.empty() ? className(widget) : className(widget) + " «" + label + "»";
}

QWidget* paneView(ui::PreferencesWindow& window, app::SettingsTab tab) {
  using app::SettingsTab;
  switch (tab) {
    case SettingsTab::general: return static_cast<QWidget*>(window.general());
    case SettingsTab::shortcuts: return static_cast<QWidget*>(window.shortcuts());
    case SettingsTab::clipboard: return static_cast<QWidget*>(window.clipboard());
    case SettingsTab::exceptions: return static_cast<QWidget*>(window.exceptions());
    case SettingsTab::transforms: return static_cast<QWidget*>(window.transforms());
    case SettingsTab::snippets: return static_cast<QWidget*>(window.snippets());
  }
  return nullptr;
}

// The source pills of the test panel, the first one ("all") selected.
constexpr const char* kPillTitles[] = {"Усе", "Термінал", "Firefox", "Пошта", "Telegram"};

class Check {
 public:
  Check(ConsoleOutput& out, const AccessibilityCheckEnvironment& environment) : out_(out), environment_(environment) {}

  int run() {
    out_.line("програма: " + environment_.program.string());
    const auto front = environment_.frontApplication();
    std::string why;
    if (ui::OffscreenStage::application(&why) == nullptr) {
      out_.line("✘ " + why);
      return exitCode(ConsoleStatus::failed);
    }
    // The windows in Ukrainian, as the report is; what the process read in before comes back after.
    const l10n::LanguageScope language("uk");
    const QLocale locale;
    ui::OffscreenStage::useLanguage(ui::ScreenLanguage::uk);
    ui::OffscreenStage::useTheme(ui::ScreenTheme::light);
    const int status = windows(front);
    QLocale::setDefault(locale);
    return status;
  }

 private:
  int windows(const std::optional<std::string>& front) {
    plate();
    panel();
    settingsWindow();

    out_.line("");
    const auto now = environment_.frontApplication();
    check("передній застосунок не змінився", front == now, front.value_or("—") + " → " + now.value_or("—"));
    settle();
    QWidget* active = QApplication::activeWindow();
    check("жодне вікно програми не активне", active == nullptr,
          active == nullptr ? std::string() : className(*active) + " «" + active->windowTitle().toStdString() + "»");

    out_.line("");
    if (failures_.empty()) {
      out_.line("доступність: у порядку");
      return exitCode(ConsoleStatus::ranToEnd);
    }
    std::string failed;
    for (std::size_t i = 0; i < failures_.size(); ++i) failed += (i == 0 ? "" : ", ") + failures_[i];
    out_.line("доступність: ЗЛАМАНО — " + failed);
    return exitCode(ConsoleStatus::failed);
  }

  void check(const std::string& label, bool passed, const std::string& detail = {}) {
    out_.line((passed ? "  ✔ " : "  ✘ ") + label + (detail.empty() ? "" : " — " + detail));
    if (!passed) failures_.push_back(label);
  }

  // The heads-up display's window, set up as the display shows a plate.
  void plate() {
    out_.line("\nплашка виправлення");
    app::CorrectionHUDModel model;
    model.kind = app::CorrectionHUDModel::Kind::applied;
    model.before = "ghbdsn";
    model.after = "привіт";
    ui::QtCorrectionHUDView view;
    view.show(app::HUDPlate::of(model), app::SurfaceStyle::hud(false, false), app::InkAppearance{},
              ScreenRect{200, 200, 240, 48});
    settle();
    QWidget* window = view.window();
    if (window == nullptr) {
      check("плашку побудовано", false, "вікна немає");
      return;
    }
    const auto flags = window->windowFlags();
    check("не бере клавіатуру", flags.testFlag(Qt::WindowDoesNotAcceptFocus) && window->focusPolicy() == Qt::NoFocus);
    check("не стає головним вікном", window->windowType() != Qt::Window && window->windowType() != Qt::Dialog);
    // Another window of ours has the keyboard (the offscreen platform hands it to every window
    // it shows, the plate included); asking the plate to take it must change nothing.
    QWidget other;
    other.resize(80, 40);
    other.show();
    other.activateWindow();
    settle();
    window->raise();
    window->activateWindow();
    settle();
    check("запит на активацію не віддає їй клавіатуру",
          QApplication::activeWindow() != window && QGuiApplication::focusWindow() != window->windowHandle());
    other.close();
    check("не в дереві доступності", !listedForScreenReaders(*window));
    const QWindow* handle = window->windowHandle();
    check("прозора для миші на старті", handle != nullptr && handle->flags().testFlag(Qt::WindowTransparentForInput));
    QApplicationStateChangeEvent inactive(Qt::ApplicationInactive);
    QCoreApplication::sendEvent(qApp, &inactive);
    settle();
    check("не ховається при деактивації", window->isVisible());
    check("без анімації",
          window->findChildren<QAbstractAnimation*>().isEmpty() && qFuzzyCompare(window->windowOpacity(), 1.0));
    view.hide();
    settle();
  }

  // Whether a screen reader meets the window: the application's accessible object lists it
  // among its own, and it is neither invisible nor without a role there.
  static bool listedForScreenReaders(QWidget& window) {
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    if (application == nullptr) return false;
    for (int i = 0; i < application->childCount(); ++i) {
      QAccessibleInterface* child = application->child(i);
      if (child == nullptr || child->object() != &window) continue;
      return !child->state().invisible && child->role() != QAccessible::NoRole;
    }
    return false;
  }

  // The history panel's window with five source pills: it takes the keyboard, is no main
  // window, stays when the program is deactivated (its controller decides when it goes), and
  // Tab walks from the search field through the pills and the list back to the search field.
  void panel() {
    out_.line("\nпанель історії");
    ui::QtClipboardPanelView view;
    view.build();
    ui::PanelWindow* window = view.window();
    if (window == nullptr) {
      check("панель побудовано", false, "вікна немає");
      return;
    }
    const auto flags = window->windowFlags();
    check("бере клавіатуру", !flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    check("не стає головним вікном", window->windowType() != Qt::Window && window->windowType() != Qt::Dialog);
    check("бере клавіатуру, щойно показана", !window->testAttribute(Qt::WA_ShowWithoutActivating));
    std::vector<app::PanelPill> pills;
    for (const char* title : kPillTitles) {
      pills.push_back(app::PanelPill{pills.empty() ? app::PanelPill::Kind::allSources : app::PanelPill::Kind::source,
                                     title, pills.empty(), static_cast<int>(pills.size())});
    }
    view.setPills(pills);
    // Wide enough for every sample pill: the strip shows only the pills that fit, and the walk
    // is checked through all of them.
    for (int width = 360; width <= 1000; width += 40) {
      view.present(ScreenRect{200, 200, static_cast<double>(width), 480});
      settle();
      if (view.pillStrip()->shownButtons().size() == pills.size()) break;
    }
    QApplicationStateChangeEvent inactive(Qt::ApplicationInactive);
    QCoreApplication::sendEvent(qApp, &inactive);
    settle();
    check("не ховається при деактивації", view.isVisible());

    out_.line("\nобхід по Tab");
    view.searchField()->setFocus(Qt::OtherFocusReason);
    settle();
    const KeyLoop loop = keyViewLoop(*window);
    for (QWidget* v : loop.views) out_.line("    → " + className(*v));
    check("цикл замикається", loop.closes, loop.closes ? std::string() : "обхід не повертається до початку");
    const auto inLoop = [&](QWidget* widget) {
      return widget != nullptr && std::find(loop.views.begin(), loop.views.end(), widget) != loop.views.end();
    };
    check("поле пошуку в обході", inLoop(view.searchField()));
    check("список у обході", inLoop(view.list()));

    out_.line("\nпігулки джерела в обході");
    const auto shown = view.pillStrip()->shownButtons();
    for (const char* title : kPillTitles) {
      const auto button = std::find_if(shown.begin(), shown.end(), [&](QPushButton* pill) {
        return pill->accessibleName() == QString::fromUtf8(title) || pill->text() == QString::fromUtf8(title);
      });
      check("пігулка «" + std::string(title) + "» у ланцюгу", button != shown.end() && inLoop(*button),
            button == shown.end() ? "не показана навіть у широкій панелі" : "");
    }
    check("ланцюг замикається на полі пошуку",
          loop.closes && !loop.views.empty() && loop.views.front() == view.searchField());
    view.close();
    settle();
  }

  void settingsWindow() {
    out_.line("\nвікно налаштувань");
    const bool full = fullKeyboardAccess();
    for (const auto tab : app::allSettingsTabs) {
      const std::string raw(app::rawValue(tab));
      ui::SettingsScene scene(ui::ScreenLanguage::uk, false, tab);
      ui::PreferencesWindow& window = scene.window();
      window.present();
      settle();
      const KeyLoop loop = keyViewLoop(window);
      out_.line("  вкладка «" + raw + "»");
      for (QWidget* view : loop.views) out_.line("    → " + className(*view));

      // The tabs are page tabs of a page tab list, the open one selected.
      std::string tabs;
      for (const auto other : app::allSettingsTabs) {
        QWidget* button = window.tabButton(other);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
        const bool selected = face != nullptr && face->state().selected;
        const std::string list = button->parentWidget() != nullptr ? role(*button->parentWidget()) : "unknown";
        if (role(*button) == "page tab" && list == "page tab list" && !accessibleName(*button).empty() &&
            selected == (other == tab)) {
          continue;
        }
        tabs += (tabs.empty() ? "" : ", ") + std::string(app::rawValue(other)) + " (" + role(*button) + " у " + list +
                (selected ? ", вибрана" : "") + ")";
      }
      check("«" + raw + "»: вкладки — сторінки (page tab) списку вкладок, відкрита вибрана", tabs.empty(), tabs);

      const std::string reached = "«" + raw + "»: щонайменше один вʼюх у обході";
      if (!loop.views.empty()) {
        check(reached, true);
      } else if (full) {
        check(reached, false, "не досягнуто навіть з повною клавіатурною навігацією");
      } else {
        out_.line("    ○ " + reached +
                  " не перевірено: без повної клавіатурної навігації Qt може не пускати в "
                  "обхід жодного елемента цієї вкладки");
      }
      // Every stop of the loop tells a screen reader what it is and what it is called.
      std::string unnamed;
      for (QWidget* view : loop.views) {
        const std::string r = role(*view);
        const bool named = !accessibleName(*view).empty();
        if (r != "unknown" && named) continue;
        unnamed += (unnamed.empty() ? "" : ", ") + describe(*view) + " (" + r + (named ? "" : ", без імені") + ")";
      }
      check("«" + raw + "»: кожен вʼюх обходу має роль та імʼя для читача екрана", unnamed.empty(), unnamed);

      QWidget* pane = paneView(window, tab);
      if (pane == nullptr) continue;
      std::vector<QWidget*> inside;
      for (QObject* child : pane->children()) {
        if (auto* w = qobject_cast<QWidget*>(child); w != nullptr && !w->isWindow()) {
          inside.push_back(w);
          descendants(*w, inside);
        }
      }
      if (tab == app::SettingsTab::shortcuts) {
        const auto fields = std::count_if(inside.begin(), inside.end(), [](QWidget* w) { return isChordField(*w); });
        const auto wanted = static_cast<long>(app::HotkeyID::allCases.size());
        check("усі поля акордів побудовано", fields == wanted, std::to_string(fields) + " з " + std::to_string(wanted));
      }
      std::vector<QWidget*> controls;
      std::vector<QWidget*> candidates = inside;
      for (QWidget* w : window.keyboardControls(tab)) candidates.push_back(w);
      for (QWidget* w : candidates) {
        if (std::find(controls.begin(), controls.end(), w) != controls.end()) continue;
        if (!w->isVisibleTo(&window) || !mustBeReachable(*w)) continue;
        controls.push_back(w);
      }
      if (controls.empty()) {
        out_.line("    ○ «" + raw + "»: нічого, що мусить бути в обході без повної клавіатурної навігації");
        continue;
      }
      for (std::size_t n = 0; n < controls.size(); ++n) {
        QWidget* control = controls[n];
        const bool inLoop = std::find(loop.views.begin(), loop.views.end(), control) != loop.views.end();
        const bool onScreen = std::find(inside.begin(), inside.end(), control) != inside.end();
        check("«" + raw + "»: " + describe(*control) + " (№" + std::to_string(n + 1) + ") у обході", inLoop,
              inLoop     ? std::string()
              : onScreen ? "на екрані, але Tab його минає"
                         : "побудоване, але не на екрані");
      }
    }
    settle();
  }

  ConsoleOutput& out_;
  const AccessibilityCheckEnvironment& environment_;
  std::vector<std::string> failures_;
};

}  // namespace

AccessibilityCheckEnvironment AccessibilityCheckEnvironment::system() {
  AccessibilityCheckEnvironment environment;
  environment.program = paths::programPath();
  auto front = std::make_shared<linux_desktop::LinuxFrontApplication>();
  environment.frontApplication = [front]() -> std::optional<std::string> {
    const auto app = front->frontmost();
    if (!app) return std::nullopt;
    return app->bundleID;
  };
  return environment;
}

int runAccessibilityCheck(ConsoleOutput& out, const AccessibilityCheckEnvironment& environment) {
  return Check(out, environment).run();
}

}  // namespace morvelt::console
