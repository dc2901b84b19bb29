// What the menu and the panel show of the history: row titles, times and subtitles, previews,
// the status texts of the monitor's events, and the panel's rows under each kind filter.

#include <gtest/gtest.h>

#include "MorveltApp/Core/Clipboard/ClipboardServiceFixture.h"
#include "MorveltApp/Core/UkrainianMessages.h"

namespace morvelt::app::test {
namespace {

using clip::ClipCoreEvent;
using clip::ClipItemRow;
using clip::ClipKind;
using Preview = ClipboardService::Preview;

// A minimal history row created at kNow. A test changes the fields it cares about, and the byte
// size matters where a title is made from the kind.
ClipItemRow row(ClipKind kind, std::optional<std::string> preview, std::int64_t bytes = 0) {
  ClipItemRow r;
  r.id = "item";
  r.kind = kind;
  r.previewText = std::move(preview);
  r.byteSize = bytes;
  r.createdAt = kNow;
  return r;
}

// A redacted row has no preview, and its reason is optional: without one the title speaks of "a
// secret" in general.
ClipItemRow redacted(std::optional<std::string> reason) {
  ClipItemRow r = row(ClipKind::text, std::nullopt, 30);
  r.redaction = 1;
  r.redactionReason = std::move(reason);
  return r;
}

TEST(ClipboardRows, Titles) {
  struct Case {
    const char* name;
    ClipItemRow row;
    std::string english;
    std::string ukrainian;
  };
  // The rows follow the order in which a title is chosen: redaction first, then a preview that is
  // not empty, then words for the kind. A preview keeps its leading spaces, and an empty one
  // counts as none, so the image with "" is titled by its 5000 bytes.
  const std::vector<Case> cases{
      {"redacted with a reason", redacted("jwt"), "blocked — looks like jwt", "заблоковано — схоже на jwt"},
      {"redacted without one", redacted(std::nullopt), "blocked — looks like a secret",
       "заблоковано — схоже на секрет"},
      {"a preview, as stored", row(ClipKind::html, "  Release notes"), "  Release notes", "  Release notes"},
      {"an empty preview falls to the kind", row(ClipKind::image, "", 5000), "image 5 KB", "зображення 5 КБ"},
      // A 64×64 icon is no "0 KB".
      {"an image under a kilobyte", row(ClipKind::image, std::nullopt, 313), "image 313 B", "зображення 313 Б"},
      {"a file", row(ClipKind::fileURL, std::nullopt, 90), "a file", "файл"},
      {"a colour", row(ClipKind::color, std::nullopt, 12), "a colour", "колір"},
      {"a promised file", row(ClipKind::filePromise, std::nullopt), "a promised file — no longer available",
       "обіцяний файл — більше недоступний"},
      {"any other kind", row(ClipKind::rtf, std::nullopt, 12), "rtf, 12 B", "rtf, 12 Б"},
  };
  // The English pass must come first, because the Ukrainian messages below stay in force until the
  // end of the test.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ClipboardService::rowTitle(c.row), c.english);
  }
  // While this object lives, the same calls to rowTitle answer in Ukrainian. No language is passed
  // to them.
  const morvelt::test::UkrainianMessages ukrainian;
  ASSERT_TRUE(ukrainian.ok());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ClipboardService::rowTitle(c.row), c.ukrainian);
  }
}

TEST(ClipboardRows, SubtitlesAndTimes) {
  struct Case {
    const char* name;
    std::int64_t age;  // milliseconds before now (negative: in the future)
    bool pinned;
    std::int64_t pastes;
    std::string english;
    std::string ukrainian;
  };
  // A part that does not apply is left out: no pastes, no "pasted". When both are there, the pin
  // comes before the count. A time in the future reads "now" rather than a negative age.
  const std::vector<Case> cases{
      {"half a second in the future", -500, false, 0, "now", "зараз"},
      {"seconds", 42'000, false, 0, "42 sec. ago", "42 с тому"},
      {"minutes", 5 * 60'000, false, 0, "5 min. ago", "5 хв тому"},
      {"pinned and pasted three times", 3 * 3'600'000, true, 3, "3 hr. ago · pinned · pasted 3×",
       "3 год тому · закріплено · вставлено 3×"},
      {"days", 2 * kDayMS, false, 1, "2 days ago · pasted 1×", "2 дн. тому · вставлено 1×"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClipItemRow r = row(ClipKind::text, "x");
    // Subtracting the age turns -500 into a creation time half a second after kNow.
    r.createdAt = kNow - c.age;
    r.pinned = c.pinned;
    r.useCount = c.pastes;
    EXPECT_EQ(ClipboardService::rowSubtitle(r, kNow, "en"), c.english);
  }
  const morvelt::test::UkrainianMessages ukrainian;
  ASSERT_TRUE(ukrainian.ok());
  // The interface language follows the messages installed above, and "uk" is also the locale
  // passed to rowSubtitle below.
  EXPECT_EQ(ClipboardService::interfaceLocale(), "uk");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClipItemRow r = row(ClipKind::text, "x");
    r.createdAt = kNow - c.age;
    r.pinned = c.pinned;
    r.useCount = c.pastes;
    EXPECT_EQ(ClipboardService::rowSubtitle(r, kNow, "uk"), c.ukrainian);
  }
}

TEST(ClipboardRows, ShortTimes) {
  // 2023-11-14 22:13:20 UTC is 14:13:20 in Los Angeles.
  struct Case {
    const char* name;
    std::int64_t createdAt;
    const char* locale;
    std::string expected;
  };
  // An hour before kNow is 21:13 in UTC but 13:13 in Los Angeles, so the first row shows that the
  // zone argument is used. One day back is November 13, "Yesterday", and ten days back is November
  // 4, written as a date in the form of the locale.
  const std::vector<Case> cases{
      {"today", kNow - 3'600'000, "uk", "13:13"},
      {"yesterday", kNow - kDayMS, "en", "Yesterday"},
      {"yesterday in Ukrainian", kNow - kDayMS, "uk", "Учора"},
      {"earlier", kNow - 10 * kDayMS, "en", "Nov 4"},
      {"earlier in Ukrainian", kNow - 10 * kDayMS, "uk", "4 лист."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClipItemRow r = row(ClipKind::text, "x");
    r.createdAt = c.createdAt;
    EXPECT_EQ(ClipboardService::rowTime(r, kNow, c.locale, "America/Los_Angeles"), c.expected);
  }
}

TEST(ClipboardRows, PreviewsAndPlainTexts) {
  // The two texts differ, so a preview taken from the wrong representation shows up as "ot"
  // instead of "hi".
  const clip::Bytes hello{'h', 'i'};
  const clip::Bytes other{'o', 't'};
  // These four bytes are no complete picture. They are compared as they are, and the preview hands
  // them on without having to decode them.
  const clip::Bytes png{0x89, 'P', 'N', 'G'};
  struct Case {
    const char* name;
    std::vector<clip::CapturedRep> reps;
    Preview expected;
  };
  // The rows run down the order of choice: the exact plain-text type, another plain-text type, an
  // image, then the type's name with its size. The order of the representations does not decide
  // between text types. The bytes 0xff 0xfe are not valid UTF-8, so that text is passed over and
  // the image is shown.
  const std::vector<Case> cases{
      {"nothing stored", {}, Preview::unavailable()},
      {"the exact plain-text type wins over an earlier one",
       {{"public.plain-text", 0, other}, {"public.utf8-plain-text", 0, hello}},
       Preview::ofText("hi")},
      {"any plain-text type", {{"public.html", 0, other}, {"org.example.plain-text", 0, hello}}, Preview::ofText("hi")},
      {"text that is not UTF-8 falls to the image",
       {{"public.png", 0, png}, {"public.utf8-plain-text", 0, clip::Bytes{0xff, 0xfe}}},
       Preview::ofImage(png)},
      {"an image alone", {{"public.jpeg", 0, png}}, Preview::ofImage(png)},
      {"something else", {{"com.example.drawing", 0, clip::Bytes(40, 1)}}, Preview::ofOther("com.example.drawing", 40)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ClipboardService::previewOf(c.reps), c.expected);
  }
}

TEST(ClipboardRows, StatusTextsOfEvents) {
  using clip::GateVerdict;
  // An empty expectation means that the event changes nothing the user should read, as when our
  // own write is seen again or old items are swept.
  struct Case {
    ClipCoreEvent event;
    std::optional<std::string> expected;
  };
  // The flag of a blocked event tells whether a redacted row was stored, and the text differs:
  // "blocked: looks like jwt" against "blocked and not stored: pem". A failed write gives a
  // general sentence and leaves out the store's own "disk full".
  const std::vector<Case> cases{
      {ClipCoreEvent::captured("a", ClipKind::fileURL, 42), "saved file, 42 B"},
      {ClipCoreEvent::deduped("a"), "already there — moved to the top"},
      {ClipCoreEvent::touchedOwnWrite("a"), std::nullopt},
      {ClipCoreEvent::blocked(clip::DetectorID::jwt, true), "blocked: looks like jwt"},
      {ClipCoreEvent::blocked(clip::DetectorID::pem, false), "blocked and not stored: pem"},
      {ClipCoreEvent::rejected(GateVerdict::abortMarker("x-kde-passwordManagerHint")),
       "the source marked it private (x-kde-passwordManagerHint)"},
      {ClipCoreEvent::rejected(GateVerdict::abortDeniedApp("org.keepassxc.KeePassXC")),
       "the application is on the block list (org.keepassxc.KeePassXC)"},
      {ClipCoreEvent::rejected(GateVerdict::abortSelfWrite(std::nullopt)), "our own paste"},
      {ClipCoreEvent::rejected(GateVerdict::abortNoPermission()), "no permission to read the clipboard"},
      {ClipCoreEvent::rejected(GateVerdict::abortRemoteClipboard()),
       "the clipboard came from another computer — not stored"},
      {ClipCoreEvent::rejected(GateVerdict::proceed()), "—"},
      {ClipCoreEvent::pausedByAccessBehavior(PasteboardAccess::alwaysDeny),
       "the system will not allow reading the clipboard in the background"},
      {ClipCoreEvent::missedWhileSuspended(3), "3 missed while asleep"},
      {ClipCoreEvent::swept({}), std::nullopt},
      {ClipCoreEvent::storeFailed(clip::StoreOperation::insert, "", "disk full"),
       "the copy could not be saved in the history"},
      {ClipCoreEvent::notRead(true), "a copy too large to read was not stored"},
      {ClipCoreEvent::notRead(false), "a copy did not come from its application in time — not stored"},
  };
  for (const auto& c : cases) {
    // These cases have no name, so the event's own description marks a failure.
    SCOPED_TRACE(clip::describe(c.event));
    EXPECT_EQ(ClipboardService::statusText(c.event), c.expected);
  }
}

// The panel's rows: the kind filter is part of the query, so texts older than a page of images
// are still found, by the newest rows and by a search.
TEST_F(ClipboardServiceTest, RowsFilterKindsBeforeTheLimit) {
  std::vector<std::string> texts;
  std::vector<std::string> images;
  std::string file;
  // The items are put into the store before the service starts, with chosen times, so their order
  // does not depend on when the test runs.
  seed([&](clip::ClipStore& store) {
    texts.push_back(store.insert(text("release plan"), from(kEditor), kNow - 300).id());
    texts.push_back(store.insert(text("release notes"), from(kTerminal), kNow - 200).id());
    file = store
               .insert(clip::CapturedContent(ClipKind::fileURL, {{"public.file-url", 0, {'f'}}}, "file:///tmp/release"),
                       from(kEditor), kNow - 100)
               .id();
    // Seventy images, all newer than the texts and the file, are more than the sixty rows one
    // answer holds. If the kind were filtered after the limit, the sixty newest rows would be
    // images and the text filter would find nothing.
    for (int i = 0; i < 70; ++i) {
      images.push_back(store.insert(image(static_cast<std::uint8_t>(i)), from(kEditor), kNow + i).id());
    }
  });
  start();
  // Asks the service and returns the ids alone, newest first, with the optional source as a third
  // condition.
  auto rows = [&](const std::string& query, PanelTypeFilter filter, std::optional<std::string> source = {}) {
    return ids(answer<std::vector<ClipItemRow>>([&](auto reply) { service->rows(query, filter, source, reply); }));
  };
  EXPECT_EQ(rows("", PanelTypeFilter::text), (std::vector<std::string>{texts[1], texts[0]}));
  EXPECT_EQ(rows("release", PanelTypeFilter::text), (std::vector<std::string>{texts[1], texts[0]}));
  // Of the two texts, only "release notes" came from the terminal.
  EXPECT_EQ(rows("", PanelTypeFilter::text, kTerminal.bundleID), std::vector<std::string>{texts[1]});
  EXPECT_EQ(rows("", PanelTypeFilter::files), std::vector<std::string>{file});
  const auto pictures = rows("", PanelTypeFilter::image);
  // Seventy images match and sixty come back, starting with the last one inserted.
  ASSERT_EQ(pictures.size(), 60u);
  EXPECT_EQ(pictures.front(), images.back());
  const auto everything = rows("", PanelTypeFilter::all);
  // Without a filter the sixty newest of the 73 items are the same sixty images.
  EXPECT_EQ(everything, pictures);
  EXPECT_TRUE(rows("nothing like it", PanelTypeFilter::all).empty());

  // The status menu's twelve newest.
  EXPECT_EQ(service->recent().size(), 12u);
  EXPECT_EQ(service->recent().front().id, images.back());

  const auto sources = answer<std::vector<clip::KnownSource>>([&](auto reply) { service->knownSources(10, reply); });
  // The editor made one text, the file and seventy images, which is 72 hits; the terminal made one
  // text. The source with more hits comes first.
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[0].bundleID, kEditor.bundleID);
  EXPECT_EQ(sources[0].hits, 72);
}

// The panel's long list: small rows titled and timed for the panel, page after page, the queue
// view's rows, thumbnails and icons; a page retired before the store got to it is not read.
TEST_F(ClipboardServiceTest, PanelPagesRowsAndTheirPictures) {
  std::vector<std::string> made;
  std::string picture;
  seed([&](clip::ClipStore& store) {
    // Even notes come from the editor and odd ones from the terminal. The last is created at kNow
    // - 971, so the picture at kNow - 10 is the newest item.
    for (int i = 0; i < 30; ++i) {
      made.push_back(
          store.insert(text("note " + std::to_string(i)), from(i % 2 == 0 ? kEditor : kTerminal), kNow - 1000 + i)
              .id());
    }
    // The picture's data and its thumbnail are different single bytes, so a later read can tell
    // which of the two came back.
    picture = store
                  .insert(clip::CapturedContent(ClipKind::image, {{"public.png", 0, {'p'}}}, std::nullopt, std::nullopt,
                                                clip::Bytes{'t'}),
                          from(kEditor), kNow - 10)
                  .id();
    store.storeIcon(clip::Bytes{'i'}, *kEditor.bundleID, kNow - kDayMS);
  });
  start();
  // Shared with each request: it holds the newest generation, and a request whose own generation
  // is older is given up.
  auto latest = std::make_shared<std::atomic<std::uint64_t>>(1);
  auto page = [&](std::string query, std::optional<clip::ClipListCursor> after, std::int64_t limit,
                  std::uint64_t generation = 1) {
    ClipboardService::RowPageRequest request;
    request.query = std::move(query);
    request.after = after;
    request.limit = limit;
    request.nowMS = kNow;
    request.latest = latest;
    request.generation = generation;
    return answer<std::optional<PanelRowPage>>([&](auto reply) { service->rowPage(request, reply); });
  };
  // There are 31 items, thirty notes and the picture. The first page of twenty holds the picture
  // and notes 29 down to 11.
  const auto first = page("", std::nullopt, 20);
  ASSERT_TRUE(first);
  ASSERT_EQ(first->rows.size(), 20u);
  ASSERT_TRUE(first->next);
  const PanelRow& image = first->rows[0];
  EXPECT_EQ(image.id, picture);
  EXPECT_TRUE(image.hasThumbnail);
  // With no preview text, the title comes from the kind and the one byte of data.
  EXPECT_EQ(image.title, "image 1 B");
  EXPECT_EQ(image.sourceBundleID(), kEditor.bundleID);
  EXPECT_EQ(image.sourceName(), kEditor.name);
  EXPECT_FALSE(image.time.empty());
  EXPECT_EQ(first->rows[1].title, "note 29");
  EXPECT_EQ(first->rows[1].sourceBundleID(), kTerminal.bundleID);
  // The rows of one page share their sources.
  EXPECT_EQ(first->rows[1].source.get(), first->rows[3].source.get());

  // The cursor continues after note 11, so 31 - 20 = 11 rows are left, notes 10 to 0. They fit
  // within the limit of 200, and no further cursor is given.
  const auto rest = page("", first->next, 200);
  ASSERT_TRUE(rest);
  EXPECT_EQ(rest->rows.size(), 11u);
  EXPECT_FALSE(rest->next);
  EXPECT_EQ(rest->rows.back().id, made.front());
  const auto found = page("note 1", std::nullopt, 20);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->rows.size(), 11u);  // 1 and 10 to 19

  // A request a newer one retired is skipped, not read.
  latest->store(2);
  // Generation 1 is now behind the stored 2, and the answer is an empty optional, which differs
  // from a page that has no rows.
  EXPECT_FALSE(page("", std::nullopt, 20, 1));

  // Note 4 has an even number, so its source is the editor.
  const auto queued = answer<std::optional<PanelRow>>([&](auto reply) { service->panelRow(made[4], kNow, reply); });
  ASSERT_TRUE(queued);
  EXPECT_EQ(queued->title, "note 4");
  EXPECT_EQ(queued->sourceBundleID(), kEditor.bundleID);
  // An unknown id still gets its reply, an empty one, so a caller is not left waiting.
  EXPECT_FALSE(answer<std::optional<PanelRow>>([&](auto reply) { service->panelRow("no-such-item", kNow, reply); }));
  EXPECT_EQ(answer<std::optional<clip::Bytes>>([&](auto reply) { service->thumbnail(picture, reply); }),
            clip::Bytes{'t'});
  EXPECT_EQ(answer<std::optional<clip::Bytes>>([&](auto reply) { service->sourceIcon(*kEditor.bundleID, reply); }),
            clip::Bytes{'i'});

  stop();
  // The request carries generation 2, the current one, so it is not a retired request. A stopped
  // service must still answer, with a page that has no rows.
  const auto stopped = page("", std::nullopt, 20, 2);
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(stopped->rows.empty());
}

}  // namespace
}  // namespace morvelt::app::test
