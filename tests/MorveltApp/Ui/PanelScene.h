/*
 * Builds a small, unchanging clipboard history and runs the real panel controller and Qt view over
 * it. The constructor fills the rows, icons, thumbnails and source list, then creates the
 * controller with callbacks that read those same members and reply before they return. Because the
 * callbacks look at the members when called, a test can set the queue or the snippets after
 * construction and before open(). Pastes and copies are written to a log instead of being carried
 * out. After a step that changes the panel, settle() has to run so that posted Qt events and
 * deferred deletions take effect before anything is checked or drawn.
 */
#pragma once
// The history panel's Qt window over its controller, with a fixed history in memory that
// answers at once: texts in English and Ukrainian from three applications (with icons), a
// link, an image with its thumbnail, a file, a blocked entry; a paste queue; snippets. For the
// offscreen view tests and the screens a person looks at.

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MorveltApp/Core/Clipboard/RowTimeFormatter.h"
#include "MorveltApp/Core/History/ClipboardPanelController.h"
#include "MorveltApp/Ui/History/QtClipboardPanelView.h"
#include "Platform/Linux/Qt/QtMainLoop.h"

namespace morvelt::ui::testing {

// A square PNG of one colour with a letter, as an application icon or a thumbnail.
inline clip::Bytes samplePng(const QColor& fill, const QString& letter, int side = 64) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  // QImage starts with undefined pixels, so it is cleared first; the corners outside the rounded
  // square then stay transparent.
  image.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the image is saved, so all drawing is finished by
    // then.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(fill);
    painter.setPen(Qt::NoPen);
    // The corner radius grows with the size: at the default side of 64 it is 12.8, and the letter
    // below is 32 pixels high.
    painter.drawRoundedRect(QRectF(0, 0, side, side), side / 5.0, side / 5.0);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(side / 2);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, side, side), Qt::AlignCenter, letter);
  }
  QByteArray data;
  // The buffer writes into data, which must therefore outlive it; the PNG bytes are copied out of
  // data at the end.
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return clip::Bytes(data.begin(), data.end());
}

// The controller's callbacks capture this, so a scene must stay where it was built and outlive its
// controller.
struct PanelScene {
  // Tuesday 14 November 2023, 14:09 UTC.
  static constexpr std::int64_t now = 1'699'970'940'000;

  PanelScene() {
    auto source = [](std::string bundle, std::string name) {
      return std::make_shared<const app::PanelRow::Source>(std::move(bundle), std::optional<std::string>(name));
    };
    const auto editor = source("org.gnome.TextEditor", "Text Editor");
    const auto browser = source("firefox", "Firefox");
    const auto terminal = source("org.gnome.Terminal", "Terminal");
    // The terminal has no entry here, so its icon request is answered with nullopt and the panel's
    // case without an icon is covered too.
    icons = {{"org.gnome.TextEditor", samplePng(QColor(0x35, 0x84, 0xe4), "T")},
             {"firefox", samplePng(QColor(0xe6, 0x61, 0x00), "F")}};
    struct Sample {
      const char* title;  // none: the service's title of the kind
      clip::ClipKind kind;
      std::shared_ptr<const app::PanelRow::Source> source;
      std::int64_t minutesAgo;
      std::int64_t redaction = 0;
      bool thumbnail = false;
    };
    // Minutes in a day, 1440, as minutesAgo counts in minutes: day + 30 is 1470 minutes before
    // now.
    constexpr std::int64_t day = 24 * 60;
    // Newest first, and the position gives the id. The thumbnail below is tied to "item-2", and
    // the screens' queue names rows by id, so a sample inserted in the middle shifts what those
    // ids mean.
    const std::vector<Sample> samples = {
        {"Привіт! Зустріч перенесли на четвер, 14:30, кімната 2", clip::ClipKind::text, editor, 4},
        {"https://example.org/release-notes/2.4#whats-new", clip::ClipKind::url, browser, 17},
        {nullptr, clip::ClipKind::image, browser, 29, 0, true},
        {"git log --oneline --graph --decorate --all | head -40", clip::ClipKind::text, terminal, 112},
        {"Invoice 2024-117: total 1 280,00 EUR, due 15 March", clip::ClipKind::text, editor, 186},
        {nullptr, clip::ClipKind::text, terminal, 201, 1},
        {"Дякую за звіт — поправки внесу до вечора", clip::ClipKind::text, editor, day + 30},
        {nullptr, clip::ClipKind::fileURL, nullptr, day + 95},
        {"The quick brown fox jumps over the lazy dog", clip::ClipKind::text, editor, 3 * day},
        {"SELECT id, name FROM users WHERE active = 1 ORDER BY name;", clip::ClipKind::text, terminal, 4 * day},
        {"вулиця Шевченка, 12, кв. 4, Київ", clip::ClipKind::text, browser, 9 * day},
        {"Release build 2.4.1 is ready for review", clip::ClipKind::text, editor, 10 * day},
    };
    // The interface locale is read here, once, so the language must be chosen before a scene is
    // built. UTC and the fixed now keep the times the same on every machine.
    const app::RowTimeFormatter times(app::ClipboardService::interfaceLocale(), "UTC", now);
    int serial = 0;
    for (const auto& s : samples) {
      app::PanelRow row;
      // The id takes serial before the increment and the rowid after it: the first row is "item-0"
      // with rowid 1.
      row.id = "item-" + std::to_string(serial++);
      row.rowid = serial;
      row.kind = s.kind;
      row.createdAt = now - s.minutesAgo * 60'000;
      row.redaction = s.redaction;
      // The title comes from the service's own function, so a sample without a text gets the title
      // the service gives its kind and redaction, in the current language.
      clip::ClipItemRow titled;
      titled.kind = s.kind;
      titled.byteSize = 186'400;
      titled.redaction = s.redaction;
      if (s.title != nullptr) titled.previewText = s.title;
      row.title = app::ClipboardService::rowTitle(titled);
      row.time = times.format(row.createdAt);
      row.source = s.source;
      row.hasThumbnail = s.thumbnail;
      history.push_back(row);
    }
    thumbnails = {{"item-2", samplePng(QColor(0x2e, 0xc2, 0x7e), "")}};
    sources = {{"org.gnome.TextEditor", "Text Editor"}, {"firefox", "Firefox"}, {"org.gnome.Terminal", "Terminal"}};

    // The members are constructed before this body runs, so loop and view are ready to be handed
    // over.
    controller = std::make_unique<app::ClipboardPanelController>(loop, view, providers());
  }

  // Each callback answers inside the call. None of them changes history, so the rows stay as the
  // constructor made them even after a delete or a pin.
  app::ClipboardPanelController::Providers providers() {
    app::ClipboardPanelController::Providers p;
    p.rows = [this](const app::ClipboardPanelController::RowQuery& q, auto reply) {
      // Counts further pages as well as first ones.
      ++rowRequests;
      std::vector<app::PanelRow> kept;
      for (const auto& row : history) {
        // An empty query keeps every row. The comparison goes through QString so that case is
        // ignored for Cyrillic as well as Latin letters.
        if (!q.query.empty() &&
            QString::fromStdString(row.title).indexOf(QString::fromStdString(q.query), 0, Qt::CaseInsensitive) < 0) {
          continue;
        }
        if (!app::admits(q.filter, row.kind)) continue;
        if (q.source && row.sourceBundleID() != q.source) continue;
        kept.push_back(row);
      }
      // The cursor's rowid carries an offset into the kept rows here, not a row's own rowid. With
      // 12 rows and a limit of 5 the pages start at 0, 5 and 10; the last holds 2 rows, and as 10
      // + 2 is not below 12 it has no next cursor.
      const std::size_t start = q.after ? static_cast<std::size_t>(q.after->rowid) : 0;
      app::PanelRowPage page;
      for (std::size_t i = start; i < kept.size() && page.rows.size() < static_cast<std::size_t>(q.limit); ++i) {
        page.rows.push_back(kept[i]);
      }
      if (start + page.rows.size() < kept.size()) {
        page.next = clip::ClipListCursor{0, 0, static_cast<std::int64_t>(start + page.rows.size())};
      }
      reply(std::move(page));
    };
    p.knownSources = [this](std::int64_t, auto reply) { reply(sources); };
    // An image row gets the first thumbnail whatever its id, so thumbnails must not be empty;
    // other rows get their title, a blank line and longText.
    p.preview = [this](const std::string& id, auto reply) {
      for (const auto& row : history) {
        if (row.id == id && row.kind == clip::ClipKind::image) {
          return reply(app::ClipboardService::Preview::ofImage(thumbnails.begin()->second));
        }
        if (row.id == id) return reply(app::ClipboardService::Preview::ofText(row.title + "\n\n" + longText));
      }
      reply(app::ClipboardService::Preview::unavailable());
    };
    p.queueRow = [this](const std::string& id, std::int64_t, auto reply) {
      for (const auto& row : history) {
        if (row.id == id) return reply(std::optional(row));
      }
      reply(std::nullopt);
    };
    p.paste = [this](const std::string& id, bool plain, auto reply) {
      // A plain paste of the first row is logged as "plain item-0", an ordinary one as "item-0", a
      // copy as "copy item-0".
      pastes.push_back((plain ? "plain " : "") + id);
      reply(clip::PasteOutcome::pastedOutcome());
    };
    p.copyOnly = [this](const std::string& id) { pastes.push_back("copy " + id); };
    p.togglePin = [](const std::string&, auto reply) { reply(true); };
    p.deleteItem = [](const std::string&, auto reply) { reply(true); };
    p.thumbnail = [this](const std::string& id, auto reply) {
      const auto it = thumbnails.find(id);
      reply(it == thumbnails.end() ? std::nullopt : std::optional(it->second));
    };
    p.icon = [this](const std::string& bundleID, auto reply) {
      const auto it = icons.find(bundleID);
      reply(it == icons.end() ? std::nullopt : std::optional(it->second));
    };
    p.queueChord = [] { return std::string("Ctrl+Alt+V"); };
    p.queueProvider = [this] { return queue; };
    p.snippetsProvider = [this] { return snippets; };
    p.now = [] { return now; };
    return p;
  }

  // Opens the panel and lets the rows, the sources and the pictures arrive.
  void open() {
    controller->show();
    settle();
  }
  // Sends deferred deletions explicitly, since processEvents() called outside a running event loop
  // does not carry out deleteLater(). Handling one event can post another, hence several rounds;
  // each stops early when nothing is pending.
  static void settle() {
    for (int i = 0; i < 8; ++i) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
  }

  std::string longText =
      "The preview shows the whole text of an entry, however long, in a card over the list; Esc or Space "
      "closes it again.";
  std::vector<app::PanelRow> history;
  std::vector<app::PanelModel::KnownSource> sources;
  std::map<std::string, clip::Bytes> icons;
  std::map<std::string, clip::Bytes> thumbnails;
  std::optional<app::PasteQueue> queue;
  std::vector<transform::Snippet> snippets;
  std::vector<std::string> pastes;
  int rowRequests = 0;
  // Members are destroyed in reverse order: the controller goes first, while the view, the loop
  // and the data its callbacks read still exist. Keep the controller last.
  linux_qt::QtMainLoop loop;
  QtClipboardPanelView view;
  std::unique_ptr<app::ClipboardPanelController> controller;
};

}  // namespace morvelt::ui::testing
