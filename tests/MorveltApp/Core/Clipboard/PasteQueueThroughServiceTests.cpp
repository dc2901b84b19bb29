// The paste queue joined to the clipboard service as the application joins them (through its
// history): copies are recorded, each press pastes the next entry through paste-back, deleting
// an item through the service takes it off the queue, and the menu's states follow.

#include <gtest/gtest.h>

#include <map>

#include "MorveltApp/Core/Clipboard/ClipboardServiceFixture.h"
#include "MorveltApp/Core/Clipboard/ClipboardServiceHistory.h"
#include "MorveltApp/Core/Clipboard/PasteQueueHooks.h"
#include "MorveltApp/Core/Queue/PasteQueueMenu.h"

namespace morvelt::app::test {
namespace {

using ItemState = PasteQueueItemState;

class PasteQueueThroughService : public ClipboardServiceTest {
 protected:
  void SetUp() override {
    ClipboardServiceTest::SetUp();
    queue = std::make_shared<PasteQueueController>();
    history = std::make_unique<ClipboardServiceHistory>(service);
    PasteQueueHooks::followCopies(*service, queue);
    PasteQueueHooks::connect(queue, [this] { return historyShown ? history.get() : nullptr; });
    service->onCopied = [this, inner = service->onCopied](const std::string& id) {
      copied.push_back(id);
      inner(id);
    };
    queue->plate = [this](const std::string& line) { plates.push_back(line); };
  }
  void TearDown() override {
    history.reset();  // its hold on the service goes first
    ClipboardServiceTest::TearDown();
  }

  // The menu's items as (text, state) after the excerpts the service gives.
  std::vector<std::pair<std::string, ItemState>> menu() {
    std::map<std::string, std::string> excerpts;
    if (queue->queue()) {
      for (const auto& id : queue->queue()->items) {
        if (auto text = answer<std::optional<std::string>>([&](auto reply) { service->excerpt(id, reply); })) {
          excerpts[id] = *text;
        }
      }
    }
    std::vector<std::pair<std::string, ItemState>> out;
    for (const auto& entry : PasteQueueMenu::entries(queue->queue(), excerpts)) {
      if (entry.kind == PasteQueueMenu::Entry::Case::item) out.emplace_back(entry.text, entry.state);
      if (entry.kind == PasteQueueMenu::Entry::Case::header) out.emplace_back(entry.text, ItemState::waiting);
    }
    return out;
  }

  void press() {
    const std::size_t before = plates.size();
    queue->pasteNext();
    ASSERT_TRUE(runUntil([&] { return !queue->busy() && plates.size() > before; }));
  }

  std::shared_ptr<PasteQueueController> queue;
  std::unique_ptr<ClipboardServiceHistory> history;
  bool historyShown = true;  // false: the application has no history (the clipboard module off)
  std::vector<std::string> plates;
};

TEST_F(PasteQueueThroughService, RecordsCopiesAndPastesThemInOrder) {
  start();
  queue->beginRecording();
  EXPECT_EQ(plates.back(), "Recording the queue: copy, Ctrl+Alt+V pastes");
  copyText("alpha");
  copyText("bravo");
  copyText("charlie");
  ASSERT_TRUE(queue->queue());
  ASSERT_EQ(queue->queue()->count(), 3);

  struct Step {
    const char* name;
    std::vector<std::pair<std::string, ItemState>> menu;
    std::string plate;
  };
  const std::vector<Step> steps{
      {"first press",
       {{"Queue · 1 of 3", ItemState::waiting},
        {"alpha", ItemState::pasted},
        {"bravo", ItemState::next},
        {"charlie", ItemState::waiting}},
       "Pasted 1 of 3 · next: bravo"},
      {"second press",
       {{"Queue · 2 of 3", ItemState::waiting},
        {"alpha", ItemState::pasted},
        {"bravo", ItemState::pasted},
        {"charlie", ItemState::next}},
       "Pasted 2 of 3 · next: charlie"},
      {"third press", {}, "The queue is done"},
  };
  std::vector<std::string> pasted;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    const std::size_t writes = board.writes().size();
    press();
    ASSERT_EQ(board.writes().size(), writes + 1);
    const auto written = board.writes().back().items.front();
    pasted.emplace_back(written.front().second.begin(), written.front().second.end());
    EXPECT_EQ(plates.back(), step.plate);
    EXPECT_EQ(menu(), step.menu);
  }
  EXPECT_EQ(pasted, (std::vector<std::string>{"alpha", "bravo", "charlie"}));
  EXPECT_EQ(keyboard.posted().size(), 6u);  // three paste keys, down and up
  // The service's own writes were not recorded as copies.
  EXPECT_EQ(copied.size(), 3u);
  EXPECT_FALSE(queue->queue());
}

TEST_F(PasteQueueThroughService, AnItemDeletedThroughTheServiceLeavesTheQueue) {
  start();
  queue->beginRecording();
  const std::string a = copyText("alpha");
  const std::string b = copyText("bravo");
  ASSERT_TRUE(answer<bool>([&](auto reply) { service->deleteItem(a, reply); }));
  ASSERT_TRUE(queue->queue());
  EXPECT_EQ(queue->queue()->items, std::vector<std::string>{b});

  // An item gone without the service's knowledge is skipped at its turn, and the next one
  // pasted; the last pending entry pasted ends the queue.
  const std::string c = copyText("charlie");
  sql("UPDATE item SET deleted = 1 WHERE id = '" + b + "';");
  press();
  EXPECT_EQ(plates.back(), "The entry is gone from the history — skipped · The queue is done");
  ASSERT_EQ(board.writes().size(), 1u);
  const auto written = board.writes().back().items.front().front().second;
  EXPECT_EQ(std::string(written.begin(), written.end()), "charlie");
  EXPECT_FALSE(queue->queue());

  // Without a running service, or without a history at all, the queue pastes nothing and keeps
  // its entry: the history cannot tell it is gone.
  stop();
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "a stopped service" : "no history");
    historyShown = shown;
    const std::size_t said = plates.size();
    queue->start({c});
    ASSERT_TRUE(runUntil([&] { return !queue->busy(); }));
    ASSERT_TRUE(queue->queue());
    EXPECT_EQ(queue->queue()->next, 0);
    EXPECT_EQ(plates.size(), said);
    EXPECT_EQ(board.writes().size(), 1u);
  }
}

}  // namespace
}  // namespace morvelt::app::test
