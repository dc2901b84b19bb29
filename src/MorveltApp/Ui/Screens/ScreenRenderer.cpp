/*
 * Draws each catalog entry twice, light then dark, in one language, and writes each picture as a
 * PNG. The render function sets up the folder and the language, then builds a fresh scene per
 * theme, draws its widget at double size, encodes it in memory and hands the bytes over for one
 * whole-file replacement. The scene is released before the next is built, and the first failure
 * ends the run.
 */
#include "MorveltApp/Ui/Screens/ScreenRenderer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QLayout>

#include "MorveltApp/Ui/Screens/ScreenCatalog.h"
#include "Platform/Base/TextFile.h"

namespace morvelt::ui {
namespace {

// Several passes, because handling one event can post another, such as a layout request after a
// resize.
void settle() {
  for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

}  // namespace

std::string ScreenRenderer::Failure::describe() const {
  switch (kind) {
    case Kind::language: return "мова «" + payload + "» не з тих, що має сайт (uk, en)";
    case Kind::notDrawn: return payload + ": нічого не намальовано";
    case Kind::fileSystem: return payload;
  }
  return payload;
}

Result<ScreenLanguage, ScreenRenderer::Failure> ScreenRenderer::language(const std::string& code) {
  if (code == "uk") return ScreenLanguage::uk;
  if (code == "en") return ScreenLanguage::en;
  return fail(Failure{Failure::Kind::language, code});
}

std::optional<QImage> ScreenRenderer::draw(QWidget& view) {
  view.ensurePolished();
  if (!view.isVisible()) {
    // Must be set before show(): the widget then gets its show and layout events without appearing
    // on a screen.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
  }
  settle();
  // Applies a pending layout now, so that the size read below is the final one.
  if (view.layout() != nullptr) view.layout()->activate();
  settle();
  const QSize size = view.size();
  if (size.width() <= 0 || size.height() <= 0) return std::nullopt;
  // A 400 by 300 widget gets 800 by 600 pixels; the ratio of 2 keeps painting in points, so the
  // content fills the image instead of its top left quarter.
  QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2.0);
  // A new QImage holds uninitialised memory, which would show wherever the widget paints nothing.
  image.fill(Qt::transparent);
  view.render(&image);
  return image;
}

Result<std::vector<ScreenRenderer::Picture>, ScreenRenderer::Failure> ScreenRenderer::render(
    const std::filesystem::path& folder, ScreenLanguage language) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail(Failure{Failure::Kind::fileSystem, folder.string() + ": " + ec.message()});
  OffscreenStage::useLanguage(language);
  std::vector<Picture> written;
  for (const auto& recipe : screenCatalog()) {
    for (const ScreenTheme theme : {ScreenTheme::light, ScreenTheme::dark}) {
      OffscreenStage::useTheme(theme);
      const std::string file = std::string(recipe.name) + "-" + rawValue(theme) + "-" + rawValue(language) + ".png";
      ScreenShot shot = recipe.build(language);
      if (shot.view == nullptr) return fail(Failure{Failure::Kind::notDrawn, std::string(recipe.name)});
      const auto image = draw(*shot.view);
      if (!image) return fail(Failure{Failure::Kind::notDrawn, file});
      QByteArray bytes;
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      if (!image->save(&buffer, "PNG")) return fail(Failure{Failure::Kind::notDrawn, file});
      const auto path = folder / file;
      if (auto failure = files::replace(path,
                                        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
        return fail(Failure{Failure::Kind::fileSystem, *failure});
      }
      shot = {};
      settle();  // windows closed by their scenes go before the next one is built
      written.push_back(Picture{path, image->width(), image->height(), std::filesystem::file_size(path, ec)});
      // On an error file_size gives the largest uintmax_t; the picture is already written, so its
      // size becomes 0 and the run goes on.
      if (ec) written.back().bytes = 0;
    }
  }
  return written;
}

}  // namespace morvelt::ui
