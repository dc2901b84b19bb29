#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>

#include "MorveltApp/Core/Queue/PasteQueueController.h"
#include "MorveltApp/Core/UkrainianMessages.h"
#include "Platform/Keyboard/KeyEvents.h"

using namespace morvelt;
using namespace morvelt::app;
using clip::PasteDegradeReason;
using clip::PasteOutcome;

namespace {

const std::string skipped = "The entry is gone from the history — skipped";
const std::string done = "The queue is done";

// The clipboard service as the queue sees it: a history of items with their texts, a paste
// outcome, and replies that come at once or wait until the test releases them.
class FakeService {
 public:
  std::map<std::string, std::string> history;  // item → text
  std::optional<PasteOutcome> outcome = PasteOutcome::pastedOutcome();
  bool holdPastes = false;

  std::vector<std::string> pasted;
  std::vector<std::string> plates;
  int changes = 0;
  std::deque<std::function<void()>> held;

  void wire(PasteQueueController& queue) {
    queue.paste = [this](const std::string& id, auto reply) {
      auto answer = [this, id, reply] {
        if (outcome && outcome->isPasted()) pasted.push_back(id);
        reply(outcome);
      };
      if (holdPastes) {
        held.emplace_back(answer);
      } else {
        answer();
      }
    };
    queue.exists = [this](const std::string& id, auto reply) { reply(history.count(id) != 0); };
    queue.excerpt = [this](const std::string& id, auto reply) {
      const auto found = history.find(id);
      reply(found == history.end() ? std::nullopt : std::optional<std::string>(found->second));
    };
    queue.plate = [this](const std::string& line) { plates.push_back(line); };
    queue.changed = [this] { ++changes; };
  }

  void releaseOne() {
    auto next = std::move(held.front());
    held.pop_front();
    next();
  }
};

class PasteQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service.history = {{"A", "alpha"}, {"B", "bravo\nline two"}, {"C", "charlie"}};
    service.wire(queue);
  }

  PasteQueue current() const { return queue.queue().value_or(PasteQueue{{"<none>"}, -1, false}); }

  FakeService service;
  PasteQueueController queue;
};

}  // namespace

TEST_F(PasteQueueTest, RecordsCopiesAndPastesThemInOrder) {
  queue.pasteNext();  // no queue: begins recording
  EXPECT_EQ(current(), (PasteQueue{{}, 0, true}));
  EXPECT_EQ(service.plates.back(), "Recording the queue: copy, Ctrl+Alt+V pastes");
  for (const char* id : {"A", "B", "C"}) queue.didCopy(id);
  EXPECT_EQ(current(), (PasteQueue{{"A", "B", "C"}, 0, true}));

  int before = 0;
  queue.pasteNext([&] { ++before; });
  EXPECT_EQ(service.plates.back(), "Pasted 1 of 3 · next: bravo ⏎ line two");
  queue.pasteNext([&] { ++before; });
  EXPECT_EQ(service.plates.back(), "Pasted 2 of 3 · next: charlie");
  queue.pasteNext([&] { ++before; });
  EXPECT_EQ(service.plates.back(), done);
  EXPECT_EQ(queue.queue(), std::nullopt) << "a recorded queue ends once its last entry is pasted";
  EXPECT_EQ(service.pasted, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(before, 3);
  EXPECT_FALSE(queue.busy());
}

TEST_F(PasteQueueTest, PlateExcerptIsCutAndMissingExcerptLeavesItOut) {
  service.history["B"] = std::string(31, 'x');
  queue.start({"A", "B", "C"});
  EXPECT_EQ(service.plates.back(), "Pasted 1 of 3 · next: " + std::string(30, 'x') + "…");
  queue.excerpt = [](const std::string&, auto reply) { reply(std::nullopt); };
  queue.pasteNext();
  EXPECT_EQ(service.plates.back(), "Pasted 2 of 3");
}

TEST_F(PasteQueueTest, VanishedEntriesAreSkipped) {
  service.history.erase("A");
  int before = 0;
  queue.start({"A", "B"}, [&] { ++before; });
  EXPECT_EQ(before, 1);
  EXPECT_EQ(service.pasted, (std::vector<std::string>{"B"}));
  EXPECT_EQ(service.plates, (std::vector<std::string>{skipped, skipped + " · " + done}));
  EXPECT_EQ(queue.queue(), std::nullopt);
}

TEST_F(PasteQueueTest, AllVanishedEndsAQueueButNotARecording) {
  queue.start({"X", "Y"});
  EXPECT_EQ(service.plates, (std::vector<std::string>{skipped, skipped, skipped + " · " + done}));
  EXPECT_EQ(queue.queue(), std::nullopt);

  service.plates.clear();
  queue.beginRecording();
  queue.didCopy("X");
  service.plates.clear();
  queue.pasteNext();
  EXPECT_EQ(service.plates, (std::vector<std::string>{skipped})) << "no recording reminder after a skip";
  EXPECT_EQ(current(), (PasteQueue{{"X"}, 1, true}));
  queue.pasteNext();  // nothing pending while recording: a reminder
  EXPECT_EQ(service.plates.back(), "Recording the queue: copy, Ctrl+Alt+V pastes");
}

TEST_F(PasteQueueTest, CopyOnlyLeavesTheEntryForTheNextPress) {
  queue.chord = [] { return std::string("Ctrl+Alt+Q"); };
  // A terminal's paste key, named where nothing else said it.
  service.outcome = PasteOutcome::copiedOnly(
      PasteDegradeReason::secureInput,
      clip::PasteKey{clip::PasteKeyResolver::qwertyV, clip::PasteKeyResolver::commandFlags | EventFlags::shift});
  queue.start({"A", "B"});
  EXPECT_EQ(service.plates.back(), "A password field is active — copied, press Ctrl+Shift+V");
  EXPECT_EQ(current().next, 0);
  service.outcome = PasteOutcome::pastedOutcome();
  queue.pasteNext();
  EXPECT_EQ(service.pasted, (std::vector<std::string>{"A"}));
  EXPECT_EQ(current().next, 1);

  service.outcome.reset();  // not attempted: silence
  const auto plates = service.plates.size();
  queue.pasteNext();
  EXPECT_EQ(service.plates.size(), plates);
  EXPECT_EQ(current().next, 1);
  EXPECT_FALSE(queue.busy());
}

// A change of the queue while a paste waits for its reply ends the run without advancing.
TEST_F(PasteQueueTest, ChangesDuringAPasteAreNotOverwritten) {
  service.holdPastes = true;
  queue.start({"A", "B", "C"});
  ASSERT_TRUE(queue.busy());
  ASSERT_EQ(service.held.size(), 1U);

  queue.pasteNext();  // ignored while busy
  queue.start({"C"});
  EXPECT_EQ(service.held.size(), 1U);

  const auto revision = queue.revision();
  queue.remove(0);  // the entry being pasted
  EXPECT_GT(queue.revision(), revision);
  service.releaseOne();
  EXPECT_FALSE(queue.busy());
  EXPECT_EQ(current(), (PasteQueue{{"B", "C"}, 0, false})) << "B was not pasted and stays next";

  // Skipping under a waiting paste: the queue's next position moved, so nothing advances.
  queue.pasteNext();
  queue.skipNext();
  service.releaseOne();
  EXPECT_EQ(current(), (PasteQueue{{"B", "C"}, 1, false}));

  // A new recording while a paste waits.
  queue.pasteNext();
  queue.beginRecording();
  service.releaseOne();
  EXPECT_EQ(current(), (PasteQueue{{}, 0, true}));
  EXPECT_FALSE(queue.busy());
}

TEST_F(PasteQueueTest, LateAndRepeatedRepliesAreIgnored) {
  PasteQueueController::Reply<std::optional<PasteOutcome>> kept;
  queue.paste = [&](const std::string&, auto reply) { kept = reply; };
  queue.start({"A", "B"});
  ASSERT_TRUE(kept);
  kept(PasteOutcome::pastedOutcome());
  EXPECT_EQ(current().next, 1);
  const auto plates = service.plates.size();
  kept(PasteOutcome::pastedOutcome());  // a second answer changes nothing
  EXPECT_EQ(current().next, 1);
  EXPECT_EQ(service.plates.size(), plates);

  auto gone = std::make_unique<PasteQueueController>();
  PasteQueueController::Reply<bool> orphan;
  gone->exists = [&](const std::string&, auto reply) { orphan = reply; };
  gone->start({"A"});
  gone.reset();
  orphan(true);  // after the controller is gone: nothing happens
}

// Replies that come at once take the next step in a loop, not one stack frame per entry.
TEST_F(PasteQueueTest, ManyVanishedEntriesInOneRun) {
  std::vector<std::string> ids(200000, "gone");
  ids.push_back("A");
  queue.plate = [](const std::string&) {};
  queue.start(ids);
  EXPECT_EQ(service.pasted, (std::vector<std::string>{"A"}));
  EXPECT_EQ(queue.queue(), std::nullopt);
}

TEST_F(PasteQueueTest, MovesAmongPendingEntries) {
  queue.beginRecording();
  for (const char* id : {"P0", "P1", "N2", "W3", "W4"}) queue.didCopy(id);
  queue.skipNext();
  queue.skipNext();
  ASSERT_EQ(current().next, 2);

  auto revision = queue.revision();
  const int changes = service.changes;
  queue.move(3, 1);  // the target is done
  EXPECT_EQ(current().items, (std::vector<std::string>{"P0", "P1", "N2", "W3", "W4"}));
  EXPECT_EQ(service.changes, changes);
  queue.move(3, 4);  // two waiting entries: the next entry stays
  EXPECT_EQ(current().items, (std::vector<std::string>{"P0", "P1", "N2", "W4", "W3"}));
  EXPECT_EQ(queue.revision(), revision);
  queue.move(2, 4);  // the next entry moves
  EXPECT_EQ(current().items, (std::vector<std::string>{"P0", "P1", "W4", "W3", "N2"}));
  EXPECT_EQ(queue.revision(), revision + 1);
  EXPECT_EQ(service.changes, changes + 2);
  queue.move(2, 2);
  queue.move(-1, 3);
  queue.move(2, 5);
  EXPECT_EQ(current().items, (std::vector<std::string>{"P0", "P1", "W4", "W3", "N2"}));

  revision = queue.revision();
  queue.remove(0);  // a done entry: next moves down with it
  EXPECT_EQ(current().next, 1);
  EXPECT_EQ(queue.revision(), revision + 1);
  queue.remove(3);  // a waiting entry after next
  EXPECT_EQ(queue.revision(), revision + 1);
  queue.remove(9);
  EXPECT_EQ(current(), (PasteQueue{{"P1", "W4", "W3"}, 1, true}));
}

TEST_F(PasteQueueTest, RemovingTheLastPendingEntry) {
  service.holdPastes = true;
  queue.start({"A", "B"});
  queue.remove(0);
  service.releaseOne();
  service.holdPastes = false;
  ASSERT_EQ(current(), (PasteQueue{{"B"}, 0, false}));
  queue.remove(0);  // not recording: the queue ends
  EXPECT_EQ(queue.queue(), std::nullopt);
  EXPECT_EQ(service.plates.back(), done);

  queue.beginRecording();
  queue.didCopy("A");
  queue.remove(0);  // recording: stays open with nothing pending
  EXPECT_EQ(current(), (PasteQueue{{}, 0, true}));
}

TEST_F(PasteQueueTest, SkipForgetFinishAndCopies) {
  queue.didCopy("A");  // no queue
  EXPECT_EQ(queue.queue(), std::nullopt);
  queue.skipNext();
  queue.finish();
  queue.forget("A");
  EXPECT_EQ(service.plates.size(), 0U);

  queue.beginRecording();
  const auto plates = service.plates.size();
  queue.skipNext();  // nothing pending, even while recording
  EXPECT_EQ(current(), (PasteQueue{{}, 0, true}));
  queue.didCopy("A");
  queue.didCopy("B");
  queue.didCopy("A");
  EXPECT_EQ(service.plates.size(), plates) << "copies show no plate";
  queue.forget("A");  // both entries
  EXPECT_EQ(current(), (PasteQueue{{"B"}, 0, true}));
  queue.skipNext();
  EXPECT_EQ(current(), (PasteQueue{{"B"}, 1, true}));
  queue.finish();
  EXPECT_EQ(queue.queue(), std::nullopt);
  EXPECT_EQ(service.plates.back(), done);

  service.holdPastes = true;
  queue.start({"A", "B", "A"});
  service.releaseOne();  // A pasted, B next
  queue.didCopy("C");    // not recording
  queue.forget("A");
  EXPECT_EQ(current(), (PasteQueue{{"B"}, 0, false}));
  queue.skipNext();  // not recording, nothing left: ends
  EXPECT_EQ(queue.queue(), std::nullopt);
}

TEST_F(PasteQueueTest, StartNeedsEntries) {
  int before = 0;
  queue.start({}, [&] { ++before; });
  EXPECT_EQ(before, 0);
  EXPECT_EQ(queue.queue(), std::nullopt);
  const auto revision = queue.revision();
  queue.beginRecording();
  EXPECT_EQ(queue.revision(), revision + 1);
  queue.pasteNext([&] { ++before; });  // nothing pending: no before
  EXPECT_EQ(before, 0);
}

TEST_F(PasteQueueTest, PlatesInUkrainian) {
  const test::UkrainianMessages ukrainian;
  ASSERT_TRUE(ukrainian.ok());
  queue.beginRecording();
  EXPECT_EQ(service.plates.back(), "Запис черги: копіюйте, Ctrl+Alt+V вставляє");
  queue.didCopy("A");
  queue.didCopy("B");
  queue.pasteNext();
  EXPECT_EQ(service.plates.back(), "Вставлено 1 з 2 · далі: bravo ⏎ line two");
  service.history.erase("B");
  queue.pasteNext();
  EXPECT_EQ(service.plates.back(), "Запису вже немає в історії — пропущено");
  queue.finish();
  EXPECT_EQ(service.plates.back(), "Чергу завершено");
}
