/*
 * Looks pictures up by key and, on a miss, fetches, decodes and keeps them without blocking the
 * caller. find starts the fetch, a pool thread runs decode, and a queued call brings the image
 * back to store, which calls ready_ so that the next lookup succeeds. Icons and thumbnails share
 * this path but have separate caches.
 */
#include "MorveltApp/Ui/History/PanelImages.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace morvelt::ui {

PanelImages::PanelImages(Fetch icon, Fetch thumbnail, int side, std::function<void()> ready)
    : side_(side), ready_(std::move(ready)) {
  icons_.fetch = std::move(icon);
  thumbnails_.fetch = std::move(thumbnail);
  thumbnails_.bound = thumbnailBound;
}

QImage PanelImages::decode(const clip::Bytes& data, int side) {
  QImage image;
  if (data.empty() || !image.loadFromData(data.data(), static_cast<int>(data.size()))) return {};
  // Only larger images are scaled: with a side of 42, 1000 x 500 becomes 42 x 21, while 16 x 16
  // stays as it is.
  if (image.width() > side || image.height() > side) {
    image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  return image;
}

const QPixmap* PanelImages::icon(const std::string& bundleID) { return find(icons_, bundleID); }

const QPixmap* PanelImages::thumbnail(const std::string& itemID) { return find(thumbnails_, itemID); }

const QPixmap* PanelImages::find(Kind& kind, const std::string& key) {
  const QString name = QString::fromStdString(key);
  if (const auto it = kind.ready.constFind(name); it != kind.ready.constEnd()) return &it.value();
  // A key stays in asked after a failed fetch or decode, so repeated drawing does not request it
  // again.
  if (kind.asked.contains(name) || !kind.fetch) return nullptr;
  kind.asked.insert(name);
  const double ratio = qApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0;
  // Rounded up to whole device pixels: a side of 15 at ratio 1.25 is 18.75, so 19.
  const int pixels = static_cast<int>(std::ceil(side_ * ratio));
  QPointer<PanelImages> self(this);
  kind.fetch(key, [self, &kind, name, pixels, ratio](std::optional<clip::Bytes> data) {
    if (!self || !data) return;
    // Decoded off the main thread; kept and drawn on it.
    QThreadPool::globalInstance()->start([self, &kind, name, pixels, ratio, data = std::move(*data)] {
      QImage image = decode(data, pixels);
      image.setDevicePixelRatio(ratio);
      // Back on the main thread through the application, which outlives the panel; the
      // panel itself may be gone by then.
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [self, &kind, name, image] {
            if (self) self->store(kind, name, image);
          },
          Qt::QueuedConnection);
    });
  });
  return nullptr;
}

void PanelImages::store(Kind& kind, const QString& key, const QImage& image) {
  if (image.isNull()) return;  // not a picture: the row keeps its initial
  kind.ready.insert(key, QPixmap::fromImage(image));
  kind.order.push_back(key);
  while (kind.bound > 0 && static_cast<int>(kind.order.size()) > kind.bound) {
    kind.ready.remove(kind.order.front());
    // Forgetting the request too lets a dropped picture be fetched again when its row returns.
    // Pictures go in the order they were stored; the 257th thumbnail pushes out the first.
    kind.asked.remove(kind.order.front());
    kind.order.pop_front();
  }
  if (ready_) ready_();
}

}  // namespace morvelt::ui
