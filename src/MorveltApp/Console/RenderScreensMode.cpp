#include "MorveltApp/Console/RenderScreensMode.h"

#include <vector>

#include "MorveltApp/Ui/Screens/OffscreenStage.h"
#include "MorveltApp/Ui/Screens/ScreenRenderer.h"

namespace morvelt::console {

int runRenderScreens(std::span<const std::string> arguments, ConsoleOutput& out) {
  using ui::ScreenRenderer;
  if (arguments.empty() || arguments.front().starts_with("-")) {
    out.line("використання: morvelt --render-screens <тека> [--language uk|en]");
    return 2;
  }
  const std::filesystem::path folder = arguments.front();
  const ConsoleArguments args(std::vector<std::string>(arguments.begin() + 1, arguments.end()));
  std::vector<ui::ScreenLanguage> languages{ui::ScreenLanguage::uk, ui::ScreenLanguage::en};
  if (const auto code = args.value("--language")) {
    const auto language = ScreenRenderer::language(*code);
    if (!language) {
      out.line("✘ " + language.error().describe());
      return exitCode(ConsoleStatus::failed);
    }
    languages = {language.value()};
  }
  std::string why;
  if (ui::OffscreenStage::application(&why) == nullptr) {
    out.line("✘ " + why);
    return exitCode(ConsoleStatus::failed);
  }
  for (const auto language : languages) {
    const auto rendered = ScreenRenderer::render(folder, language);
    if (!rendered) {
      out.line("✘ " + rendered.error().describe());
      return exitCode(ConsoleStatus::failed);
    }
    for (const auto& picture : rendered.value()) {
      out.line(picture.path.filename().string() + "  " + std::to_string(picture.width) + "×" +
               std::to_string(picture.height) + " px  " + std::to_string(picture.bytes) + " B");
    }
  }
  return exitCode(ConsoleStatus::ranToEnd);
}

}  // namespace morvelt::console
