#include "MorveltApp/Ui/Updates/QtUpdateFetcher.h"

#include <QMetaObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <memory>
#include <utility>

namespace morvelt::ui {
namespace {

constexpr int kTimeoutMs = 15000;

}  // namespace

QtUpdateFetcher::QtUpdateFetcher() : network_(std::make_unique<QNetworkAccessManager>()) {
  network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

QtUpdateFetcher::~QtUpdateFetcher() = default;

void QtUpdateFetcher::fetch(const std::string& address, Completion done) {
  const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QStringLiteral("https") || url.host().isEmpty()) {
    // Answered from the loop like every other outcome, never from inside the caller.
    QMetaObject::invokeMethod(
        network_.get(), [done = std::move(done)] { done(morvelt::fail(Failure::refused)); }, Qt::QueuedConnection);
    return;
  }
  QNetworkRequest request(url);
  request.setTransferTimeout(kTimeoutMs);
  request.setMaximumRedirectsAllowed(5);
  request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Morvelt"));
  QNetworkReply* reply = network_->get(request);
  auto finished = std::make_shared<bool>(false);
  auto completion = std::make_shared<Completion>(std::move(done));
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                   [reply, finished, completion](qint64 received, qint64) {
                     if (*finished || received <= static_cast<qint64>(app::UpdateFeed::maximumSize)) return;
                     *finished = true;
                     reply->abort();
                     (*completion)(morvelt::fail(Failure::tooLarge));
                   });
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, finished, completion] {
    reply->deleteLater();
    if (*finished) return;
    *finished = true;
    if (reply->error() != QNetworkReply::NoError || reply->url().scheme() != QStringLiteral("https")) {
      (*completion)(morvelt::fail(Failure::unreachable));
      return;
    }
    const QByteArray body = reply->read(static_cast<qint64>(app::UpdateFeed::maximumSize) + 1);
    if (body.size() > static_cast<qsizetype>(app::UpdateFeed::maximumSize)) {
      (*completion)(morvelt::fail(Failure::tooLarge));
      return;
    }
    (*completion)(body.toStdString());
  });
}

}  // namespace morvelt::ui
