/*
 * Checks the two steps that turn a paste queue into menu rows. `entries` takes an optional queue
 * and a map of excerpts and returns a list of entries; `rows` then gives each entry a title, two
 * flags and an action. Expected values are whole lists, so order and absence count as much as
 * content. The last test builds a UkrainianMessages object first and expects translated titles
 * from the same calls.
 */
#include <gtest/gtest.h>

#include "MorveltApp/Core/Queue/PasteQueueMenu.h"
#include "MorveltApp/Core/UkrainianMessages.h"

using namespace morvelt;
using namespace morvelt::app;
using Entry = PasteQueueMenu::Entry;
using Row = PasteQueueMenu::Row;
using Action = PasteQueueMenu::Action;
using State = PasteQueueItemState;

// No queue at all offers a start entry, while a queue that exists but is empty gets a header and a
// finish entry instead.
TEST(PasteQueueMenu, EntriesFollowTheQueue) {
  EXPECT_EQ(PasteQueueMenu::entries(std::nullopt, {}), std::vector<Entry>{Entry::start()});

  const std::map<std::string, std::string> excerpts{{"A", "alpha"}, {"B", "two\r\nlines"}, {"C", "gamma"}};
  struct Case {
    const char* name;
    PasteQueue queue;
    std::vector<Entry> entries;
  };
  // A queue is its items, the number already pasted and whether it is recording. With 1 of 3
  // pasted, item 0 is pasted, item 1 is next and item 2 waits. Skip appears just while some item
  // is next, so 1 of 1 has none.
  const std::vector<Case> table = {
      {"recording, nothing yet", {{}, 0, true}, {Entry::header("Queue · recording"), Entry::finish()}},
      {"recording, nothing pasted",
       {{"A", "B", "C"}, 0, true},
       {Entry::header("Queue · recording"), Entry::item("alpha", State::next),
        Entry::item("two ⏎ lines", State::waiting), Entry::item("gamma", State::waiting), Entry::skip(),
        Entry::finish()}},
      {"recording, one pasted",
       {{"A", "B", "C"}, 1, true},
       {Entry::header("Queue · 1 of 3"), Entry::item("alpha", State::pasted), Entry::item("two ⏎ lines", State::next),
        Entry::item("gamma", State::waiting), Entry::skip(), Entry::finish()}},
      {"started, an item without excerpt",
       {{"A", "Z"}, 0, false},
       {Entry::header("Queue · 0 of 2"), Entry::item("alpha", State::next), Entry::item("…", State::waiting),
        Entry::skip(), Entry::finish()}},
      {"recording, all done",
       {{"A"}, 1, true},
       {Entry::header("Queue · 1 of 1"), Entry::item("alpha", State::pasted), Entry::finish()}},
  };
  for (const auto& row : table) {
    EXPECT_EQ(PasteQueueMenu::entries(row.queue, excerpts), row.entries) << row.name;
  }
  EXPECT_EQ(PasteQueueMenu::header({{"A", "B"}, 0, true}), "Queue · recording") << "whatever the number of items";
}

TEST(PasteQueueMenu, RowsAsTheStatusMenuShowsThem) {
  const std::vector<Entry> entries = {Entry::start(),
                                      Entry::header("Queue · 1 of 3"),
                                      Entry::item("alpha", State::pasted),
                                      Entry::item("bravo", State::next),
                                      Entry::item("charlie", State::waiting),
                                      Entry::skip(),
                                      Entry::finish()};
  // An item row has no action of its own. The first flag is false for the header and for a pasted
  // item, and the second is true for the header alone.
  const std::vector<Row> expected = {
      {"Start the queue", true, false, Action::start},
      {"Queue · 1 of 3", false, true, Action::none},
      {"✓ alpha", false, false, Action::none},
      {"▸ bravo", true, false, Action::none},
      {"charlie", true, false, Action::none},
      {"Skip the next", true, false, Action::skip},
      {"Finish the queue", true, false, Action::finish},
  };
  EXPECT_EQ(PasteQueueMenu::rows(entries), expected);
}

TEST(PasteQueueMenu, Excerpts) {
  struct Case {
    std::string text;
    std::size_t limit;
    std::string excerpt;
  };
  // The limit counts characters as a reader sees them, after each break has become " ⏎ ". "ab\ncd"
  // grows to seven, so limit 4 keeps "ab ⏎", and the ellipsis comes on top of the limit.
  const std::vector<Case> table = {
      {std::string(40, 'a'), 40, std::string(40, 'a')},
      {std::string(41, 'a'), 40, std::string(40, 'a') + "…"},
      {"one\ntwo", 40, "one ⏎ two"},
      {"crlf\r\nis one break", 40, "crlf ⏎ is one break"},
      {"a\u2028b\u0085c\vd\fe", 40, "a ⏎ b ⏎ c ⏎ d ⏎ e"},
      {"ab\ncd", 4, "ab ⏎…"},
      {"👍🏽👍🏽👍🏽", 2, "👍🏽👍🏽…"},
      {"", 40, ""},
  };
  for (const auto& row : table) {
    EXPECT_EQ(PasteQueueMenu::excerpt(row.text, row.limit), row.excerpt) << row.text;
  }
  const std::map<std::string, std::string> excerpts{{"A", std::string(41, 'z')}};
  // Index 1 is the first item, after the header. `entries` cuts at 40 by itself.
  EXPECT_EQ(PasteQueueMenu::entries(PasteQueue{{"A"}, 0, false}, excerpts)[1],
            Entry::item(std::string(40, 'z') + "…", State::next));
}

TEST(PasteQueueMenu, Ukrainian) {
  const test::UkrainianMessages ukrainian;
  ASSERT_TRUE(ukrainian.ok());
  EXPECT_EQ(PasteQueueMenu::header({{}, 0, true}), "Черга · запис");
  EXPECT_EQ(PasteQueueMenu::header({{"A", "B", "C"}, 1, true}), "Черга · 1 з 3");
  const auto rows = PasteQueueMenu::rows({Entry::start(), Entry::skip(), Entry::finish()});
  EXPECT_EQ(rows[0].title, "Почати чергу");
  EXPECT_EQ(rows[1].title, "Пропустити наступний");
  EXPECT_EQ(rows[2].title, "Завершити чергу");
}
