/*
 * Passes an address to the browser only if accepted() returns it as a URL; the opener from make()
 * silently drops the rest.
 */
#include "MorveltApp/Ui/History/Tools/DesktopUrlOpener.h"

#include "MorveltApp/Ui/Shell/WebBrowser.h"

namespace morvelt::ui {

std::optional<QUrl> DesktopUrlOpener::accepted(const std::string& address) {
  const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) ||
      url.host().isEmpty()) {
    return std::nullopt;
  }
  return url;
}

app::UrlOpener DesktopUrlOpener::make() {
  return [](const std::string& address) {
    if (const auto url = accepted(address)) (void)WebBrowser::open(*url);
  };
}

}  // namespace morvelt::ui
