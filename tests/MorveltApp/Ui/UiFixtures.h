/*
 * Builds the real preferences and App Rules controllers over state kept in memory, so that a test
 * drives the windows through the same controllers as the program. application() has to run first:
 * the theme and the windows need a QApplication. Each scene fills its state, makes its controller
 * and sets the view factory in its constructor; window() then asks the controller for the window.
 * The App Rules callbacks hold the scene's address, so a scene must stay where it was built.
 */
#pragma once
// The windows' fixtures: a Qt application on the offscreen platform with a bundled font, the
// light and dark palettes, the message language, and a settings window and an App Rules window
// filled with believable content.

#include <clocale>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include "MorveltApp/Core/AppRules/AppRulesController.h"
#include "MorveltApp/Core/AppRules/InMemoryApplications.h"
#include "MorveltApp/Core/Preferences/PreferencesFixture.h"
#include "MorveltApp/Ui/AppRules/AppRulesWindow.h"
#include "MorveltApp/Ui/HotKeys/HotkeyChordRecorder.h"
#include "MorveltApp/Ui/Settings/ClipboardPaneView.h"
#include "MorveltApp/Ui/Settings/ExceptionsPaneView.h"
#include "MorveltApp/Ui/Settings/GeneralPaneView.h"
#include "MorveltApp/Ui/Settings/PaneStyle.h"
#include "MorveltApp/Ui/Settings/PreferencesWindow.h"
#include "MorveltApp/Ui/Settings/QtSchedule.h"
#include "MorveltApp/Ui/Settings/ShortcutsPaneView.h"
#include "MorveltApp/Ui/Settings/SnippetEditorView.h"
#include "MorveltApp/Ui/Settings/TransformsPaneView.h"

namespace morvelt::ui::testing {

// One application object for the whole program, on the offscreen platform.
inline QApplication& application() {
  // QApplication keeps references to argc and argv for its whole life, so these have to be static;
  // locals would dangle once this function returned.
  static int argc = 1;
  static char name[] = "morvelt-ui-tests";
  static char* argv[] = {name, nullptr};
  // Made on the first call and never deleted, so no Qt teardown runs among the static destructors
  // at exit.
  static QApplication* app = [] {
    // Qt picks its platform while the QApplication is constructed, so this must come before the
    // new. The 1 overrides a value inherited from the user's session.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    auto* made = new QApplication(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    return made;
  }();
  return *app;
}

// The message language: "en" or "uk".
inline void useLanguage(const std::string& language) {
  // gettext ignores LANGUAGE while the locale is plain "C". C.UTF-8 avoids that without an English
  // or Ukrainian locale being installed. Call this before a window is built, as a string already
  // fetched stays in its old language.
  setenv("LANGUAGE", language.c_str(), 1);
  std::setlocale(LC_ALL, "C.UTF-8");
}

inline QPalette darkPalette() {
  QPalette p;
  const QColor window(0x24, 0x24, 0x26), base(0x3a, 0x3a, 0x3f), text(0xec, 0xec, 0xee);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, QColor(0x2e, 0x2e, 0x32));
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, QColor(0x3c, 0x3c, 0x41));
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::Highlight, QColor(0x2f, 0x7d, 0xd8));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::ToolTipBase, base);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0xa0));
  p.setColor(QPalette::Mid, QColor(0x60, 0x60, 0x66));
  p.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x1a));
  p.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4e));
  // setColor without a group writes the active, inactive and disabled colours alike. These three
  // must therefore follow the plain calls above, which would otherwise paint disabled text as
  // bright as enabled text.
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x85));
  p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x85));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x85));
  return p;
}

inline void useTheme(bool dark) {
  // The light palette is taken afresh from the current style, so the two themes can be switched in
  // any order.
  QApplication::setPalette(dark ? darkPalette() : QApplication::style()->standardPalette());
}

// A settings world with content in every pane.
struct SettingsScene {
  SettingsScene() {
    world.usage = app::ClipboardUsage{1284, 48'351'232};
    // The ids are fixed, so each run shows the same rows. The parse results are dereferenced
    // unchecked, so an edited literal must stay a well-formed UUID. The split step receives a
    // backslash and a t, two characters, not a tab.
    world.chains = {
        {*Uuid::parse("0000abcd-0000-4000-8000-000000000001"),
         "Tabs to commas",
         {transform::TransformStep::split("\\t"), transform::TransformStep::join(", ")}},
        {*Uuid::parse("0000abcd-0000-4000-8000-000000000002"),
         "Tidy JSON",
         {transform::TransformStep::builtin(transform::BuiltinRecipe::jsonPretty)}},
        {*Uuid::parse("0000abcd-0000-4000-8000-000000000003"),
         "Strip ids",
         {transform::TransformStep::replace("id=\\d+", "id=…", true),
          transform::TransformStep::builtin(transform::BuiltinRecipe::collapseSpaces)}},
    };
    // The second snippet has an empty name, so the pane also has to show one that is known by its
    // text alone.
    world.snippets = {
        {*Uuid::parse("0000abcd-0000-4000-8000-000000000011"), "Greeting",
         "Dear {name},\n\nthank you for your letter of {date}.\n{cursor}\n\nKind regards"},
        {*Uuid::parse("0000abcd-0000-4000-8000-000000000012"), "", "Address: 12 Khreshchatyk St, Kyiv"},
        {*Uuid::parse("0000abcd-0000-4000-8000-000000000013"), "Signature", "— Olena, {clipboard}"},
    };
    const auto key = [](const char* word) { return *layout::ExceptionKey::fromString(word); };
    // Skips and biases each come once with an empty application id and once with
    // org.gnome.Terminal, the one id that appName below can name.
    world.exceptions.add(std::vector{
        layout::ExceptionRow::hardSkip(key("ghbdsn"), "", std::string("ghbdsn"), 1'700'000'000'000),
        layout::ExceptionRow::hardSkip(key("iphone"), "org.gnome.Terminal", std::string("iphone"), 1'700'000'100'000),
        layout::ExceptionRow::makeBias(key("ok"), "", 0.4, 2, 1'700'000'000'000),
        layout::ExceptionRow::makeBias(key("ls"), "org.gnome.Terminal", 0.6, 3, 1'700'000'000'000)});
    controller = world.controller();
    controller->snippetSchedule = qtAfter;
    // Other ids get nullopt, so a row added above for another application has no display name
    // until it is listed here.
    controller->appName = [](std::string_view id) -> std::optional<std::string> {
      if (id == "org.gnome.Terminal") return "Terminal";
      return std::nullopt;
    };
    controller->makeView = PreferencesWindow::factory(HotkeyChordRecorder::factory());
  }

  // The cast is unchecked and holds only because makeView is PreferencesWindow's own factory. A
  // test that sets another factory must not call this.
  PreferencesWindow& window() { return static_cast<PreferencesWindow&>(controller->preparedWindow()); }

  // Declared before the controller made from it, and so destroyed after it.
  app::testing::PreferencesWorld world;
  std::unique_ptr<app::PreferencesWindowController> controller;
};

// An App Rules window with overrides, shipped applications and recent ones.
struct AppRulesScene {
  explicit AppRulesScene(const app::AppearanceTraits* traits = nullptr) {
    table.set(keytap::AppPolicyBits::autoApply, "org.telegram.desktop");
    table.set(keytap::AppPolicyBits::excluded, "org.gnome.Terminal");
    // These services work on the scene's own members. Reading the table hands out a copy and
    // saving replaces it whole, so a test finds the window's edits in table.
    controller = std::make_unique<app::AppRulesController>(app::AppRulesController::Services{
        "com.hollowmarsh.morvelt", keytap::ProfileTable::shippedDefaults(), [this] { return table; },
        [this](keytap::ProfileTable changed) { table = std::move(changed); },
        [] {
          return std::vector<std::string>{"org.gnome.Calculator", "org.gnome.TextEditor"};
        },
        [this]() -> std::optional<std::set<std::string>> {
          // An empty optional means no answer, which differs from an empty set, where no
          // application is listed. Setting running to false gives the first.
          if (!running) return std::nullopt;
          return never;
        },
        [this](bool captures, const std::string& id, std::function<void()> done) {
          // Turning capture off for "code" leaves never holding "code" and "org.telegram.desktop";
          // turning it on again removes "code". done runs before this call returns, so the caller
          // must be ready for it at once.
          if (captures) {
            never.erase(id);
          } else {
            never.insert(id);
          }
          done();
        },
        traits});
    // Terminal and Telegram have overrides in table, Text Editor and Calculator are the recent
    // ones, and the other three are in neither group.
    controller->applications = std::make_shared<app::InMemoryApplications>(std::vector<app::InstalledApplication>{
        {"org.gnome.Terminal", "Terminal", "utilities-terminal"},
        {"org.telegram.desktop", "Telegram", "telegram"},
        {"org.keepassxc.KeePassXC", "KeePassXC", "keepassxc"},
        {"code", "Visual Studio Code", "code"},
        {"firefox-esr", "Firefox ESR", "firefox-esr"},
        {"org.gnome.TextEditor", "Text Editor", "org.gnome.TextEditor"},
        {"org.gnome.Calculator", "Calculator", "org.gnome.Calculator"},
    });
    controller->makeView = AppRulesWindow::factory();
  }

  AppRulesWindow& window() { return static_cast<AppRulesWindow&>(controller->assemble()); }

  keytap::ProfileTable table{keytap::ProfileTable::shippedDefaults(), {}};
  bool running = true;
  std::set<std::string> never{"org.telegram.desktop"};
  // Declared last and so destroyed first, while the members its callbacks use still exist.
  std::unique_ptr<app::AppRulesController> controller;
};

}  // namespace morvelt::ui::testing
