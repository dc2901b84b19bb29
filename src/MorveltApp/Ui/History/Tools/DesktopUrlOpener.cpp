#include "MorveltApp/Ui/History/Tools/DesktopUrlOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace morvelt::ui {

app::UrlOpener DesktopUrlOpener::make() {
  return [](const std::string& address) {
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) ||
        url.host().isEmpty()) {
      return;
    }
    QDesktopServices::openUrl(url);
  };
}

}  // namespace morvelt::ui
