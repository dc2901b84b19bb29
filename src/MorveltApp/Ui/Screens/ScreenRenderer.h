#pragma once
// Draws every screen of the catalog in the light and the dark theme into PNG files named
// "<screen>-<theme>-<language>.png", at twice the size of the screen in points. Each picture
// is built anew from its window's real controller over sample data and drawn off screen; the
// files are replaced whole. Main thread, on the offscreen stage.

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "MorveltApp/Ui/Screens/OffscreenStage.h"
#include "Platform/Base/Result.h"

namespace morvelt::ui {

struct ScreenRenderer {
  ScreenRenderer() = delete;

  struct Failure {
    enum class Kind : std::uint8_t {
      language,    // a language the site does not have (the code)
      notDrawn,    // a screen or a file with nothing drawn (its name)
      fileSystem,  // the folder or a file (the system's description)
    };
    Kind kind = Kind::notDrawn;
    std::string payload;
    // "мова «de» не з тих, що має сайт (uk, en)", "about-dark-uk.png: нічого не намальовано",
    // or the system's description.
    [[nodiscard]] std::string describe() const;
  };

  // One written picture.
  struct Picture {
    std::filesystem::path path;
    int width = 0;  // pixels
    int height = 0;
    std::uintmax_t bytes = 0;
  };

  // The language of a code ("uk", "en").
  [[nodiscard]] static Result<ScreenLanguage, Failure> language(const std::string& code);

  // Makes the folder (with its parents) and writes every screen in both themes in the language;
  // the pictures in the order written, or the first failure (files written before it stay).
  // The stage must exist.
  [[nodiscard]] static Result<std::vector<Picture>, Failure> render(const std::filesystem::path& folder,
                                                                    ScreenLanguage language);

  // The widget drawn at twice its size (shown off screen first when it is not shown);
  // nothing when it has no area.
  [[nodiscard]] static std::optional<QImage> draw(QWidget& view);
};

}  // namespace morvelt::ui
