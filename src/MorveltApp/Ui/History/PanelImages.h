#pragma once
// The pictures the history panel's rows show, read and decoded only when a row comes into view:
// the source applications' icons and the images' thumbnails. The bytes come from the
// controller (the clipboard store reads them off the main thread); decoding and scaling run on
// Qt's thread pool; the finished picture is kept (thumbnails up to a bound, the least recently
// drawn dropped first) and `ready` asks for the rows to be drawn again. Main thread.

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "ClipCore/ClipItem.h"

namespace morvelt::ui {

class PanelImages final : public QObject {
 public:
  using Fetch = std::function<void(const std::string& key, std::function<void(std::optional<clip::Bytes>)> reply)>;

  // `side` is the pictures' size in device-independent pixels.
  PanelImages(Fetch icon, Fetch thumbnail, int side, std::function<void()> ready);

  // The picture when it is ready; otherwise nothing, and it is asked for (once).
  [[nodiscard]] const QPixmap* icon(const std::string& bundleID);
  [[nodiscard]] const QPixmap* thumbnail(const std::string& itemID);
  // Thumbnails kept at most.
  static constexpr int thumbnailBound = 256;

  // Decodes image data and scales it to fit a square of `side` (keeping its proportions, never
  // enlarging); a null image when the data makes none. Any thread.
  [[nodiscard]] static QImage decode(const clip::Bytes& data, int side);

 private:
  struct Kind {
    Fetch fetch;
    QHash<QString, QPixmap> ready;
    QSet<QString> asked;
    std::deque<QString> order;  // least recently made first
    int bound = 0;              // 0: no bound
  };
  const QPixmap* find(Kind& kind, const std::string& key);
  void store(Kind& kind, const QString& key, const QImage& image);

  Kind icons_;
  Kind thumbnails_;
  int side_;
  std::function<void()> ready_;
};

}  // namespace morvelt::ui
