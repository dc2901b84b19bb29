#include "MorveltApp/Ui/Shell/WebBrowser.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include "Platform/Base/UserEnvironment.h"

namespace morvelt::ui {
namespace {

QProcessEnvironment usersEnvironment() {
  QProcessEnvironment environment;
  for (const std::string& entry : UserEnvironment::entries()) {
    const auto equals = entry.find('=');
    environment.insert(QString::fromLocal8Bit(entry.substr(0, equals)),
                       QString::fromLocal8Bit(entry.substr(equals + 1)));
  }
  return environment;
}

// The browser program: xdg-open, else what DEFAULT_BROWSER or BROWSER names; empty when none.
QString browserIn(const QProcessEnvironment& environment) {
  QString found = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (!found.isEmpty()) return found;
  for (const auto* name : {"DEFAULT_BROWSER", "BROWSER"}) {
    const QString named = environment.value(QString::fromLatin1(name));
    if (!named.isEmpty() && !(found = QStandardPaths::findExecutable(named)).isEmpty()) return found;
  }
  return {};
}

}  // namespace

bool WebBrowser::open(const QUrl& address) {
  if (!address.isValid() || (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https"))) {
    return false;
  }
  const QProcessEnvironment environment = usersEnvironment();
  const QString browser = browserIn(environment);
  if (browser.isEmpty()) return false;
  QProcess process;
  process.setProgram(browser);
  process.setArguments({QString::fromLatin1(address.toEncoded())});
  process.setProcessEnvironment(environment);
  process.setStandardInputFile(QProcess::nullDevice());
  return process.startDetached();
}

}  // namespace morvelt::ui
