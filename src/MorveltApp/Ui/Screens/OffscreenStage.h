#pragma once
// Where the console modes build the program's windows without a desktop: one QApplication on
// Qt's offscreen platform that sees a single font family (DejaVu, from its own folder: nothing
// of the machine's fonts), the Fusion style, a fixed light and dark palette, a fixed time zone
// and the message language asked for. Qt's own warnings are dropped: console modes print on
// standard output only. Main thread; the application lives until the process ends.

#include <QApplication>
#include <QPalette>
#include <filesystem>
#include <optional>
#include <string>

namespace morvelt::ui {

// The languages the pictures are made in (those of the product's web site).
enum class ScreenLanguage : std::uint8_t { uk, en };
// "uk", "en".
[[nodiscard]] const char* rawValue(ScreenLanguage language) noexcept;

enum class ScreenTheme : std::uint8_t { light, dark };
// "light", "dark".
[[nodiscard]] const char* rawValue(ScreenTheme theme) noexcept;

class OffscreenStage {
 public:
  // The folder of the DejaVu fonts (fonts-dejavu-core).
  static constexpr const char* fontFolder = "/usr/share/fonts/truetype/dejavu";
  // The time zone every picture is made in.
  static constexpr const char* timeZone = "UTC";

  OffscreenStage() = delete;

  // Makes the application on first use; nothing when the font folder is missing (the text
  // then says why). The font and the platform are set before the application exists.
  static QApplication* application(std::string* failure = nullptr);

  // Texts looked up from now on come in this language.
  static void useLanguage(ScreenLanguage language);
  // The application's palette for the theme; windows built from now on follow it.
  static void useTheme(ScreenTheme theme);
  [[nodiscard]] static QPalette palette(ScreenTheme theme);
  [[nodiscard]] static ScreenTheme theme() noexcept;
};

}  // namespace morvelt::ui
