// A tray icon with a fixed status menu, for the desktop tests: prints "docked <x> <y> <w> <h>"
// (top-left screen coordinates) whenever the icon's place changes, "menu shown" whenever its
// menu opens, "hovered <row>" for the row the keys or the pointer go to (its title up to the
// shortcut), "chose <row>" for a chosen row and "icon <symbol>" for each icon it sets.

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <string>

#include "MorveltApp/Core/Menu/MenuRow.h"
#include "MorveltApp/Ui/Tray/TrayStatusItem.h"
#include "TrayDockReport.h"

namespace {

using morvelt::app::HotkeyBinding;
using morvelt::app::MenuRow;
using morvelt::app::StatusSymbol;

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void setIcon(morvelt::ui::TrayStatusItem& tray, StatusSymbol symbol) {
  tray.setIcon(symbol, "Mv");
  say("icon " + std::string(morvelt::app::resourceName(symbol)));
}

std::vector<MenuRow> rows(morvelt::ui::TrayStatusItem& tray, bool paused) {
  MenuRow correct = MenuRow::item("Correct the selection", [] { say("chose correct"); });
  correct.chord = HotkeyBinding(0x28, HotkeyBinding::control | HotkeyBinding::option);
  std::vector<MenuRow> out = {MenuRow::info("ready · 3 languages · 3 layouts"), MenuRow::separator(), correct,
                              MenuRow::separator()};
  if (paused) {
    MenuRow resume = MenuRow::item("Resume (15 min left)", [&tray] {
      say("chose resume");
      setIcon(tray, StatusSymbol::menubar);
      tray.setMenu(rows(tray, false));
    });
    resume.checked = true;
    out.push_back(resume);
  } else {
    out.push_back(MenuRow::item("Pause for 15 min", [&tray] {
      say("chose pause");
      setIcon(tray, StatusSymbol::pauseCircle);
      tray.setMenu(rows(tray, true));
    }));
  }
  MenuRow level = MenuRow::menu("Eagerness", {MenuRow::item("Cautious", [] {}), MenuRow::item("Balanced", [] {})});
  level.submenu[1].checked = true;
  out.push_back(level);
  out.push_back(MenuRow::separator());
  out.push_back(MenuRow::item("Quit", [] {
    say("chose quit");
    QApplication::quit();
  }));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  morvelt::ui::TrayStatusItem tray(std::filesystem::path(MORVELT_SOURCE_DIR) / "resources" / "icon");
  setIcon(tray, StatusSymbol::menubar);
  tray.setMenu(rows(tray, false));
  QObject::connect(&tray.menu(), &QMenu::aboutToShow, [] { say("menu shown"); });
  QObject::connect(&tray.menu(), &QMenu::hovered,
                   [](QAction* row) { say("hovered " + row->text().section(QLatin1Char('\t'), 0, 0).toStdString()); });
  tray.show();
  QTimer docking;
  morvelt::ui::reportDocking(docking, tray, say);
  return QApplication::exec();
}
