#pragma once
// The history panel's controller over a window without a window and a history in memory whose
// answers the test hands out when it likes: at once, or later and in any order, to show what
// becomes of late answers. Everything the controller asks of the service and the application
// is recorded.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MorveltApp/Core/Announcements/AccessibilityAnnouncer.h"
#include "MorveltApp/Core/History/ClipboardPanelController.h"
#include "MorveltApp/Core/History/InMemoryClipboardPanelView.h"
#include "Platform/Base/InMemoryMainLoop.h"

namespace morvelt::app::test {

inline constexpr std::int64_t kPanelNow = 1'700'000'000'000;

inline PanelRow panelRow(std::string id, clip::ClipKind kind, std::int64_t createdAt, std::string bundle = "org.a",
                         std::int64_t redaction = 0) {
  PanelRow row;
  row.id = std::move(id);
  row.rowid = createdAt;
  row.kind = kind;
  row.createdAt = createdAt;
  row.redaction = redaction;
  row.title = row.id;
  row.time = "12:00";
  row.source = std::make_shared<const PanelRow::Source>(std::move(bundle), std::nullopt);
  return row;
}

class PanelControllerTest : public ::testing::Test {
 public:
  void SetUp() override {
    // A fresh start (tests that run several cases call it again).
    controller.reset();
    view = InMemoryClipboardPanelView{};
    spoken.clear();
    snippets.clear();
    queue.reset();
    queries.clear();
    sourceRequests = 0;
    calls.clear();
    answersWait = false;
    waiting.clear();
    // Newest first: t0..t3 texts, i4 an image, b5 a blocked text, f6 a file; then older texts.
    items = {panelRow("t0", clip::ClipKind::text, 100, "org.a"),  panelRow("t1", clip::ClipKind::text, 99, "org.b"),
             panelRow("t2", clip::ClipKind::html, 98, "org.a"),   panelRow("t3", clip::ClipKind::url, 97, "org.b"),
             panelRow("i4", clip::ClipKind::image, 96, "org.a"),  panelRow("b5", clip::ClipKind::text, 95, "org.a", 1),
             panelRow("f6", clip::ClipKind::fileURL, 94, "org.b")};
    for (int i = 7; i < 60; ++i) items.push_back(panelRow("old" + std::to_string(i), clip::ClipKind::text, 100 - i));
    sources = {{"org.a", "App A"}, {"org.b", "App B"}};
    controller = std::make_unique<ClipboardPanelController>(loop, view, providers(), &announcer);
  }

  ClipboardPanelController::Providers providers() {
    ClipboardPanelController::Providers p;
    p.rows = [this](const ClipboardPanelController::RowQuery& q, auto reply) {
      queries.push_back(q);
      answer([this, q, reply] {
        // The store skips a page a newer request retired before it ran.
        if (q.latest && q.latest->load() != q.generation) return reply(std::nullopt);
        reply(page(q));
      });
    };
    p.knownSources = [this](std::int64_t, auto reply) {
      ++sourceRequests;
      answer([this, reply] { reply(sources); });
    };
    p.preview = [this](const std::string& id, auto reply) {
      answer([id, reply] { reply(ClipboardService::Preview::ofText("text of " + id)); });
    };
    p.queueRow = [this](const std::string& id, std::int64_t, auto reply) {
      answer([this, id, reply] {
        const auto it = std::find_if(items.begin(), items.end(), [&](const PanelRow& r) { return r.id == id; });
        reply(it == items.end() ? std::nullopt : std::optional(*it));
      });
    };
    p.paste = [this](const std::string& id, bool plain, auto reply) {
      calls.push_back(std::string(plain ? "pastePlain " : "paste ") + id + (view.visible ? " (panel open)" : ""));
      reply(clip::PasteOutcome::pastedOutcome());
    };
    p.copyOnly = [this](const std::string& id) { calls.push_back("copyOnly " + id); };
    p.togglePin = [this](const std::string& id, auto reply) {
      calls.push_back("togglePin " + id);
      reply(true);
    };
    p.deleteItem = [this](const std::string& id, auto reply) {
      calls.push_back("delete " + id);
      std::erase_if(items, [&](const PanelRow& r) { return r.id == id; });
      reply(true);
    };
    p.pasteText = [this](const std::string& text, auto reply) {
      calls.push_back("pasteText " + text);
      reply(clip::PasteOutcome::pastedOutcome());
    };
    p.onOpenSettings = [this] { calls.push_back("openSettings"); };
    p.queueChord = [] { return std::string("Ctrl+Alt+V"); };
    p.queueProvider = [this] { return queue; };
    p.moveInQueue = [this](int from, int to) {
      calls.push_back("moveInQueue " + std::to_string(from) + " " + std::to_string(to));
      if (queue) queue->move(from, to);
    };
    p.removeFromQueue = [this](int position) {
      calls.push_back("removeFromQueue " + std::to_string(position));
      if (queue) queue->items.erase(queue->items.begin() + position);
    };
    p.snippetsProvider = [this] { return snippets; };
    p.toolEffect = [this](const PanelEffect& effect) { calls.push_back("tool " + std::string(caseName(effect.kind))); };
    p.now = [] { return kPanelNow; };
    return p;
  }

  // The history's answer: rows whose title holds the query, of the filter's kinds, from the
  // source, after the cursor (its row id is a position here).
  PanelRowPage page(const ClipboardPanelController::RowQuery& q) const {
    std::vector<PanelRow> kept;
    for (const auto& row : items) {
      if (!q.query.empty() && row.title.find(q.query) == std::string::npos) continue;
      if (!admits(q.filter, row.kind)) continue;
      if (q.source && row.sourceBundleID() != q.source) continue;
      kept.push_back(row);
    }
    const std::size_t start = q.after ? static_cast<std::size_t>(q.after->rowid) : 0;
    PanelRowPage out;
    for (std::size_t i = start; i < kept.size() && out.rows.size() < static_cast<std::size_t>(q.limit); ++i) {
      out.rows.push_back(kept[i]);
    }
    const std::size_t end = start + out.rows.size();
    if (end < kept.size()) out.next = clip::ClipListCursor{0, 0, static_cast<std::int64_t>(end)};
    return out;
  }

  // Runs an answer now, or keeps it for later.
  void answer(std::function<void()> reply) {
    if (answersWait) {
      waiting.push_back(std::move(reply));
    } else {
      reply();
    }
  }
  // Hands out the kept answers: one (by its place among those waiting), or all in order.
  void deliver(std::size_t index) {
    auto reply = waiting.at(index);
    waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(index));
    reply();
    loop.runPending();
  }
  void deliverAll() {
    while (!waiting.empty()) deliver(0);
  }

  // Opens the panel and lets its opening run to the end.
  void open() {
    controller->show();
    loop.runPending();
    deliverAll();
  }
  std::vector<std::string> shownIDs() const {
    std::vector<std::string> out;
    for (const auto& row : controller->model().rows) out.push_back(row.id);
    return out;
  }

  InMemoryMainLoop loop;
  InMemoryClipboardPanelView view;
  std::vector<std::string> spoken;
  AccessibilityAnnouncer announcer{loop, [] { return true; },
                                   [this](const std::string& s, SpeechPriority) { spoken.push_back(s); }};
  std::vector<PanelRow> items;
  std::vector<PanelModel::KnownSource> sources;
  std::vector<transform::Snippet> snippets;
  std::optional<PasteQueue> queue;
  std::vector<ClipboardPanelController::RowQuery> queries;
  int sourceRequests = 0;
  std::vector<std::string> calls;
  bool answersWait = false;
  std::deque<std::function<void()>> waiting;
  std::unique_ptr<ClipboardPanelController> controller;
};

}  // namespace morvelt::app::test
