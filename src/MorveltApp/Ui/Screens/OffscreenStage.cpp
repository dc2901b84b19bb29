#include "MorveltApp/Ui/Screens/OffscreenStage.h"
#include "MorveltApp/Ui/Common/ProgramStyle.h"

#include <QFont>
#include <QLocale>
#include <QStyleFactory>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <system_error>
#include <utility>

#include <unistd.h>

#include "MorveltApp/Ui/Common/QtInk.h"

namespace morvelt::ui {
namespace {

ScreenTheme gTheme = ScreenTheme::light;

// Qt's warnings (a focus request on a window that takes none, for one) would reach standard
// error, where console modes print nothing.
void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

// A fontconfig set-up that knows one folder and keeps its cache beside it, in a folder of this
// process under the temporary folder.
std::optional<std::string> isolateFonts() {
  std::error_code ec;
  if (!std::filesystem::is_directory(OffscreenStage::fontFolder, ec)) {
    return std::string("немає шрифтів DejaVu у ") + OffscreenStage::fontFolder + " (пакет fonts-dejavu-core)";
  }
  const auto folder = std::filesystem::temp_directory_path(ec) / ("morvelt-screens-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "cache", ec);
  const auto config = folder / "fonts.conf";
  std::ofstream out(config, std::ios::trunc);
  out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n  <dir>"
      << OffscreenStage::fontFolder << "</dir>\n  <cachedir>" << (folder / "cache").string() << "</cachedir>\n";
  // The generic families Qt asks for (its general font is "Sans Serif", its fixed-width font
  // "monospace") map to the DejaVu family of their kind.
  for (const auto& [generic, family] :
       {std::pair{"sans-serif", "DejaVu Sans"}, std::pair{"Sans Serif", "DejaVu Sans"},
        std::pair{"sans", "DejaVu Sans"}, std::pair{"serif", "DejaVu Serif"},
        std::pair{"monospace", "DejaVu Sans Mono"}, std::pair{"mono", "DejaVu Sans Mono"}}) {
    out << "  <alias><family>" << generic << "</family><prefer><family>" << family << "</family></prefer></alias>\n";
  }
  out << "</fontconfig>\n";
  out.close();
  if (!out) return "не вдалося записати " + config.string();
  ::setenv("FONTCONFIG_FILE", config.c_str(), 1);
  ::unsetenv("FONTCONFIG_PATH");
  // The folder goes with the process.
  static const std::filesystem::path made = folder;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(made, ignored);
  });
  return std::nullopt;
}

}  // namespace

const char* rawValue(ScreenLanguage language) noexcept { return language == ScreenLanguage::uk ? "uk" : "en"; }
const char* rawValue(ScreenTheme theme) noexcept { return theme == ScreenTheme::light ? "light" : "dark"; }

QApplication* OffscreenStage::application(std::string* failure) {
  static std::optional<std::string> refused;
  static QApplication* app = []() -> QApplication* {
    if (auto why = isolateFonts()) {
      refused = std::move(why);
      return nullptr;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    for (const char* name : {"QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "QT_SCALE_FACTOR", "QT_FONT_DPI",
                             "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING"}) {
      ::unsetenv(name);
    }
    ::setenv("TZ", timeZone, 1);
    ::tzset();
    qInstallMessageHandler(dropMessage);
    static int argc = 1;
    static char name[] = "morvelt";
    static char* argv[] = {name, nullptr};
    auto* made = new QApplication(argc, argv);
    ProgramStyle::install(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    QApplication::setQuitOnLastWindowClosed(false);
    return made;
  }();
  if (app == nullptr && failure != nullptr && refused) *failure = *refused;
  return app;
}

void OffscreenStage::useLanguage(ScreenLanguage language) {
  ::setenv("LANGUAGE", rawValue(language), 1);
  // gettext reads LANGUAGE only under a locale other than C, and forgets what it looked up
  // only when the locale changes: setting the same one again would keep the old language.
  std::setlocale(LC_ALL, "C");
  std::setlocale(LC_ALL, "C.UTF-8");
  // Numbers and dates Qt formats follow the language too, not the machine's locale.
  QLocale::setDefault(language == ScreenLanguage::uk ? QLocale(QLocale::Ukrainian, QLocale::Ukraine)
                                                     : QLocale(QLocale::English, QLocale::UnitedStates));
}

QPalette OffscreenStage::palette(ScreenTheme theme) {
  return QtInk::palette(app::InkAppearance{theme == ScreenTheme::dark, false});
}

void OffscreenStage::useTheme(ScreenTheme theme) {
  gTheme = theme;
  QtInk::adopt(app::InkAppearance{theme == ScreenTheme::dark, false});
}

ScreenTheme OffscreenStage::theme() noexcept { return gTheme; }

}  // namespace morvelt::ui
