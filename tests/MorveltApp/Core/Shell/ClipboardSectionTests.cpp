// The clipboard section of the status menu, the paste queue's hooks and rows, the history
// panel's seam and a snippet's caret: all over a clipboard history in memory.

#include <gtest/gtest.h>

#include "MorveltApp/Core/Shell/InMemoryClipboardHistory.h"
#include "MorveltApp/Core/UkrainianMessages.h"
#include "Platform/Accessibility/InMemoryScreenReaderStatus.h"
#include "Platform/Accessibility/InMemorySpeechOutput.h"
#include "ShellDesktop.h"

namespace morvelt::app::shelltest {
namespace {

using Titles = std::vector<std::string>;
using State = ClipboardHistory::State;

class RecordingPanel final : public HistoryPanel {
 public:
  explicit RecordingPanel(Titles& calls) : calls_(calls) {}
  void toggle() override { calls_.push_back("toggle"); }
  void showFullPreview(const std::string& itemID) override { calls_.push_back("full " + itemID); }
  void searchWeb(const std::string& itemID) override { calls_.push_back("search " + itemID); }
  [[nodiscard]] std::vector<std::string> markedIDsForQueue() const override { return {}; }
  void dismissForQueue() override { calls_.push_back("dismiss"); }
  void queueChanged() override { calls_.push_back("queueChanged"); }
  void snippetsChanged() override { calls_.push_back("snippetsChanged"); }
  void close() override { calls_.push_back("close"); }

 private:
  Titles& calls_;
};

// A desktop whose user answered the first run long ago, with clipboard history in memory.
struct ClipboardDesktop {
  ClipboardDesktop() {
    desktop.settings->set("true", Settings::Key::onboarding);
    desktop.services.clipboard = [this](AppDelegate&) {
      ++made;
      return history;
    };
  }
  // Adds an item copied `minutesAgo` before the desktop's start.
  void copy(const std::string& id, const std::string& text, int minutesAgo = 0, bool pinned = false) {
    clip::ClipItemRow row;
    row.id = id;
    row.previewText = text;
    row.searchText = text;
    row.byteSize = static_cast<std::int64_t>(text.size());
    row.updatedAt = desktop.clock.wallMilliseconds() - minutesAgo * 60'000LL;
    row.pinned = pinned;
    history->add(row);
  }
  // The rows of the section: from "Show History…" (or the state row) to before "Eagerness".
  Titles section() const {
    Titles out;
    bool in = false;
    for (const auto& row : desktop.views.status.menu) {
      if (row.title == "Eagerness") break;
      if (row.title == "Show History…" || row.title.starts_with("Clipboard history is")) in = true;
      if (in && !row.isSeparator()) out.push_back(row.title);
    }
    return out;
  }

  ShellDesktop desktop;
  std::shared_ptr<InMemoryClipboardHistory> history = std::make_shared<InMemoryClipboardHistory>();
  int made = 0;
};

TEST(ClipboardSection, RowsByTheServicesState) {
  struct Case {
    const char* name;
    State state;
    Titles rows;
  };
  const Case cases[] = {
      {"off", State::off(), {"Clipboard history is off"}},
      {"failed", State::failed("the keyring is locked"), {"Clipboard history is not working: the keyring is locked"}},
      {"running, nothing yet", State::running(), {"Show History…", "Start the queue", "nothing copied yet"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClipboardDesktop d;
    d.history->startAs = c.state;
    auto app = d.desktop.launch();
    EXPECT_EQ(d.section(), c.rows);
  }
  // Without a clipboard service the section is not there at all.
  ShellDesktop without;
  without.settings->set("1", Settings::Key::modules);
  without.launch();
  EXPECT_EQ(findRow(without.views.status.menu, "Show History…"), nullptr);
}

TEST(ClipboardSection, TheNewestItemsWithTheirAgesAndTheClearCommand) {
  ClipboardDesktop d;
  for (int i = 0; i < 14; ++i) d.copy("id" + std::to_string(i), "copy " + std::to_string(i), 14 - i);
  d.history->event = "copied from Text Editor";
  auto app = d.desktop.launch();
  const auto rows = d.section();
  ASSERT_EQ(rows.size(), 1u + 1u + 12u + 2u);
  EXPECT_EQ(rows[0], "Show History…");
  EXPECT_EQ(findRow(d.desktop.views.status.menu, "Show History…")->chord, HotkeyID::clipboardPanel.defaultBinding());
  EXPECT_EQ(rows[1], "Start the queue");
  EXPECT_EQ(rows[2], "copy 13");
  EXPECT_EQ(rows[13], "copy 2");
  EXPECT_EQ(rows[14], "copied from Text Editor");
  EXPECT_EQ(rows[15], "Clear History…");
  EXPECT_EQ(findRow(d.desktop.views.status.menu, "copy 13")->trailing, "1 min");
  EXPECT_FALSE(findRow(d.desktop.views.status.menu, "copied from Text Editor")->enabled);

  // A click pastes; the alternates view, search and delete.
  ASSERT_TRUE(d.desktop.views.status.choose("copy 13"));
  EXPECT_EQ(d.history->pasted, Titles{"id13"});
  ASSERT_TRUE(d.desktop.views.status.choose("Search: copy 13"));
  ASSERT_EQ(d.desktop.views.opened.size(), 1u);
  EXPECT_EQ(d.desktop.views.opened[0], "https://www.google.com/search?q=copy%2013");
  ASSERT_TRUE(d.desktop.views.status.choose("Delete: copy 12"));
  EXPECT_EQ(d.history->deleted, Titles{"id12"});
  EXPECT_EQ(findRow(d.desktop.views.status.menu, "copy 12"), nullptr);
}

TEST(ClipboardSection, ClearingAsksWithTheTrueCountAndReportsIt) {
  ClipboardDesktop d;
  for (int i = 0; i < 30; ++i) d.copy("id" + std::to_string(i), "copy " + std::to_string(i), 30 - i, i < 2);
  auto app = d.desktop.launch();
  app->pasteQueue().beginRecording();

  // Cancelled: nothing goes.
  d.desktop.views.answers = false;
  ASSERT_TRUE(d.desktop.views.status.choose("Clear History…"));
  EXPECT_EQ(d.history->clears, 0);
  // Every unpinned entry goes, not just the twelve the menu shows.
  d.desktop.views.answers = true;
  ASSERT_TRUE(d.desktop.views.status.choose("Clear History…"));
  ASSERT_EQ(d.desktop.views.questions.size(), 2u);
  EXPECT_EQ(d.desktop.views.questions[1],
            "Clear the clipboard history? | 28 entries will be deleted. They cannot be recovered — the content is "
            "erased at once.");
  EXPECT_EQ(app->lastResult(), "history cleared (28)");
  EXPECT_EQ(d.history->items.size(), 2u);
  // The queue of items that are gone ended.
  EXPECT_FALSE(app->pasteQueue().queue());
  EXPECT_EQ(d.section(), (Titles{"Show History…", "Start the queue", "copy 1", "copy 0", "Clear History…"}));

  // Only pinned entries left: nothing to clear.
  ASSERT_TRUE(d.desktop.views.status.choose("Clear History…"));
  EXPECT_EQ(app->lastResult(), "nothing to clear: pinned entries stay");
}

TEST(ClipboardSection, AStoreFailureIsReportedNotHiddenAsSuccess) {
  ClipboardDesktop d;
  d.copy("a", "first");
  auto app = d.desktop.launch();
  d.history->clearFails = true;
  ASSERT_TRUE(d.desktop.views.status.choose("Clear History…"));
  EXPECT_EQ(app->lastResult(), "the clipboard history was not cleared: its store failed");
  EXPECT_EQ(d.history->items.size(), 1u);
  d.history->storeFails = true;
  ASSERT_TRUE(d.desktop.views.status.choose("Clear History…"));
  EXPECT_EQ(app->lastResult(), "the clipboard history could not be read, so nothing was cleared");
  EXPECT_EQ(d.desktop.views.questions.size(), 1u);
}

TEST(ClipboardSection, TheHistoryPanelIsMadeOnceWhileTheServiceRuns) {
  ClipboardDesktop d;
  d.copy("a", "first");
  Titles calls;
  int panels = 0;
  d.desktop.services.historyPanel = [&](AppDelegate&) {
    ++panels;
    return std::make_unique<RecordingPanel>(calls);
  };
  auto app = d.desktop.launch();
  ASSERT_TRUE(d.desktop.views.status.choose("Show History…"));
  ASSERT_TRUE(d.desktop.views.status.choose("Show History…"));
  ASSERT_TRUE(d.desktop.views.status.choose("View in Full…"));
  ASSERT_TRUE(d.desktop.views.status.choose("Search: first"));
  EXPECT_EQ(panels, 1);
  EXPECT_EQ(calls, (Titles{"toggle", "toggle", "full a", "search a"}));
  EXPECT_TRUE(d.desktop.views.opened.empty());

  // A service that stopped working: no panel, and the status line says why.
  d.history->setState(State::failed("gone"));
  app->toggleClipboardPanel();
  EXPECT_EQ(app->lastResult(), "the clipboard is not working");
  EXPECT_EQ(calls.size(), 4u);
}

TEST(ClipboardSection, TheQueueShowsItsEntriesFromCachedExcerpts) {
  ClipboardDesktop d;
  d.copy("a", "first line\nsecond line");
  d.copy("b", "second");
  d.copy("c", "third");
  auto app = d.desktop.launch();
  d.history->deferReplies = true;
  app->startQueue({"a", "b", "c"});
  // The queue shows at once, its excerpts still on their way.
  EXPECT_EQ(d.section(), (Titles{"Show History…", "Queue · 0 of 3", "▸ …", "…", "…", "Skip the next",
                                 "Finish the queue", "third", "second", "first line\nsecond line", "Clear History…"}));
  d.history->flush();
  d.history->deferReplies = false;
  d.history->flush();
  // The first entry was pasted; the excerpts came from the history, one line each.
  EXPECT_EQ(d.history->pasted, Titles{"a"});
  ASSERT_TRUE(app->pasteQueue().queue());
  EXPECT_EQ(app->pasteQueue().queue()->next, 1);
  const Titles rows = d.section();
  const Titles queueRows(rows.begin() + 1, rows.begin() + 7);
  EXPECT_EQ(queueRows, (Titles{"Queue · 1 of 3", "✓ first line ⏎ second line", "▸ second", "third", "Skip the next",
                               "Finish the queue"}));
  EXPECT_EQ(app->queueExcerpts().size(), 3u);
  // The plate goes to the status line while there is no display at the caret.
  EXPECT_EQ(app->lastResult(), "Pasted 1 of 3 · next: second");
  // No database read on a rebuild: the excerpts are not asked again.
  const int asked = d.history->excerptRequests;
  app->refreshMenu();
  EXPECT_EQ(d.history->excerptRequests, asked);

  ASSERT_TRUE(d.desktop.views.status.choose("Finish the queue"));
  EXPECT_FALSE(app->pasteQueue().queue());
  EXPECT_TRUE(app->queueExcerpts().empty());
  EXPECT_EQ(d.section()[1], "Start the queue");
  ASSERT_TRUE(d.desktop.views.status.choose("Start the queue"));
  EXPECT_EQ(d.section()[1], "Queue · recording");
  EXPECT_EQ(app->lastResult(), "Recording the queue: copy, Ctrl+Alt+V pastes");
}

// Without a clipboard history nothing is pasted, and nothing is said to be gone from it: the
// entries stay queued (the history cannot tell), as with a history that cannot read its store.
TEST(ClipboardSection, TheQueueHooksWithoutAServicePasteNothingAndDropNothing) {
  ShellDesktop desktop;
  desktop.settings->set("1", Settings::Key::modules);
  auto app = desktop.launch();
  auto& queue = app->pasteQueue();
  std::optional<std::optional<clip::PasteOutcome>> pasted;
  queue.paste("a", [&](std::optional<clip::PasteOutcome> outcome) { pasted = outcome; });
  ASSERT_TRUE(pasted);
  EXPECT_FALSE(*pasted);
  std::optional<bool> exists;
  queue.exists("a", [&](bool found) { exists = found; });
  EXPECT_EQ(exists, true);
  EXPECT_EQ(queue.chord(), "Ctrl+Alt+V");
  const auto said = app->lastResult();
  queue.start({"a", "b"});
  desktop.loop.runPending();
  ASSERT_TRUE(queue.queue());
  EXPECT_EQ(queue.queue()->next, 0);
  EXPECT_EQ(app->lastResult(), said);
}

TEST(ClipboardSection, AnEntryTheStoreCannotReadIsTriedNotDropped) {
  ClipboardDesktop d;
  d.copy("a", "first");
  auto app = d.desktop.launch();
  d.history->storeFails = true;
  std::optional<bool> exists;
  app->pasteQueue().exists("a", [&](bool found) { exists = found; });
  EXPECT_EQ(exists, true);
}

TEST(ClipboardSection, ASnippetWhoseCaretCannotMoveSaysTheCursorStayedAtTheEnd) {
  ClipboardDesktop d;
  auto app = d.desktop.launch();
  d.history->textPaste = ClipboardHistory::PasteReport{clip::PasteOutcome::pastedOutcome(),
                                                       clip::RunningAppRef{"org.gnome.TextEditor", "Text Editor", 42}};
  // No text applier on this desktop: the caret stays at the end, and the user is told.
  app->pasteSnippet("Dear {cursor} regards", 8);
  EXPECT_EQ(d.history->pastedTexts, Titles{"Dear {cursor} regards"});
  EXPECT_EQ(app->lastResult(), "the cursor stayed at the end");
  // Without a cursor position nothing is said.
  app->setLastResult("before");
  app->pasteSnippet("plain", std::nullopt);
  EXPECT_EQ(app->lastResult(), "before");
}

TEST(ClipboardSection, LinksOpenOnlyForHttpAndHttps) {
  ShellDesktop desktop;
  auto app = desktop.launch();
  const std::pair<const char*, bool> cases[] = {
      {"https://example.org/", true},    {"http://example.org/a?b=c", true}, {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},     {"https://exa mple.org/", false},   {"ftp://example.org/", false},
      {"https://example.org/\n", false}, {"$(touch /tmp/x)", false},
  };
  for (const auto& [address, opens] : cases) EXPECT_EQ(app->openURL(address), opens) << address;
  EXPECT_EQ(desktop.views.opened, (Titles{"https://example.org/", "http://example.org/a?b=c"}));
  // No browser took the address: the user is told, not left with nothing.
  desktop.views.browser = false;
  EXPECT_FALSE(app->openURL("https://example.org/"));
  EXPECT_EQ(app->lastResult(), "No web browser opened");
}

TEST(ClipboardSection, ASnippetsPasteIsSpokenAlsoWhenItCouldOnlyCopy) {
  ClipboardDesktop d;
  InMemoryScreenReaderStatus screenReader(true);
  InMemorySpeechOutput speech;
  d.desktop.corrections.screenReader = &screenReader;
  d.desktop.corrections.speech = &speech;
  auto app = d.desktop.launch();
  d.history->textPaste = ClipboardHistory::PasteReport{
      clip::PasteOutcome::copiedOnly(clip::PasteDegradeReason::secureInput), std::nullopt};
  app->pasteSnippet("Dear friend", std::nullopt);
  d.desktop.loop.runPending();
  ASSERT_FALSE(speech.spoken().empty());
  EXPECT_EQ(speech.spoken().back().sentence, "A password field is active. Copied — press Ctrl+V");
  d.history->textPaste = ClipboardHistory::PasteReport{clip::PasteOutcome::pastedOutcome(), std::nullopt};
  app->pasteSnippet("Dear friend", std::nullopt);
  d.desktop.loop.runPending();
  EXPECT_EQ(speech.spoken().back().sentence, "Pasted");
}

TEST(ClipboardSection, ReadsInUkrainian) {
  test::UkrainianMessages uk;
  ASSERT_TRUE(uk.ok());
  ClipboardDesktop d;
  auto item = clip::ClipItemRow{};
  item.id = "img";
  item.kind = clip::ClipKind::image;
  item.byteSize = 4096;
  d.history->add(item);
  d.desktop.launch();
  EXPECT_NE(findRow(d.desktop.views.status.menu, "Показати історію…"), nullptr);
  EXPECT_NE(findRow(d.desktop.views.status.menu, "зображення 4 КБ"), nullptr);
  EXPECT_NE(findRow(d.desktop.views.status.menu, "Очистити історію…"), nullptr);
  EXPECT_NE(findRow(d.desktop.views.status.menu, "Видалити: зображення 4 КБ"), nullptr);
}

}  // namespace
}  // namespace morvelt::app::shelltest
