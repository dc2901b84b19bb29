/*
 * Checks the in-memory pasteboard first and then the writer that fills it. The board is used both
 * as the thing under test, through its change count and its item handles, and as the recorder for
 * the writer, through its list of writes. Captured representations go into the writer with an item
 * id, and the test reads back the grouped items, their type order and the marker. Each writer case
 * gets its own board, so change counts and write records never carry over.
 */
#include <gtest/gtest.h>

#include "ClipCore/PasteboardWriter.h"
#include "Platform/Clipboard/InMemoryPasteboard.h"

namespace morvelt::clip {
namespace {

Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }
std::string text(const std::optional<PasteboardBytes>& b) { return b ? std::string(b->begin(), b->end()) : "<none>"; }

std::vector<std::string> typesOf(const PasteboardWriteItem& item) {
  std::vector<std::string> types;
  for (const auto& [type, data] : item) types.push_back(type);
  return types;
}

TEST(InMemoryPasteboard, ItemsAreLiveHandles) {
  InMemoryPasteboard board;
  EXPECT_TRUE(board.items().empty());
  EXPECT_TRUE(board.boardTypes().empty());
  board.declare({{{"public.utf8-plain-text", bytes("one")}},
                 {{"public.utf8-plain-text", bytes("two")}, {"public.html", bytes("<b>two</b>")}},
                 {{"public.utf8-plain-text", bytes("three")}}});
  // The handles are taken before the board is replaced. Afterwards they read their data by
  // position from the new contents, which hold one item: handle 0 sees "new" and handle 2 finds
  // nothing.
  const auto listed = board.items();
  ASSERT_EQ(listed.size(), 3u);
  board.declareText("public.utf8-plain-text", "new");
  EXPECT_EQ(text(listed[0]->data("public.utf8-plain-text")), "new");
  EXPECT_EQ(listed[2]->data("public.utf8-plain-text"), std::nullopt);
  EXPECT_EQ(listed[2]->availableType({"public.utf8-plain-text"}), std::nullopt);
  // The list of types is the one seen when the handle was made: handle 1 still names both, though
  // the board now has no second item.
  EXPECT_EQ(listed[1]->types(), (std::vector<std::string>{"public.utf8-plain-text", "public.html"}));
  EXPECT_EQ(listed[0]->availableType({"public.html", "public.utf8-plain-text"}), "public.utf8-plain-text");
}

TEST(InMemoryPasteboard, WritesCarryTheMarkerAndCountOneChange) {
  InMemoryPasteboard board(7);
  // Two items in one write move the count by one, from 7 to 8.
  EXPECT_EQ(board.write({{{"public.utf8-plain-text", bytes("a")}, {"public.html", bytes("<i>a</i>")}},
                         {{"public.png", bytes("png")}}},
                        "0190c0de-0000-7000-8000-000000000001"),
            8);
  const auto contents = board.contents();
  ASSERT_EQ(contents.size(), 2u);
  EXPECT_EQ(typesOf(contents[0]),
            (std::vector<std::string>{"public.utf8-plain-text", "public.html", "com.morvelt.fromMorvelt"}));
  EXPECT_EQ(text(board.items()[1]->data("com.morvelt.fromMorvelt")), "0190c0de-0000-7000-8000-000000000001");
  EXPECT_TRUE(board.writes().back().currentHostOnly);

  // Writing no items is still a change: it empties the board and moves the count to 9.
  EXPECT_EQ(board.write({}, "m"), 9);
  EXPECT_TRUE(board.items().empty());
  EXPECT_EQ(board.prepareForNewContents(false), 10);
  EXPECT_EQ(board.lastPreparationHostOnly(), false);

  board.setSwallowWrites(true);
  // A swallowed write reports the unchanged count, 10, which is how a caller can tell that nothing
  // arrived.
  EXPECT_EQ(board.write({{{"public.utf8-plain-text", bytes("lost")}}}, "m"), 10);
  EXPECT_TRUE(board.items().empty());
}

struct WriterCase {
  const char* name;
  std::vector<CapturedRep> reps;
  bool plainTextOnly;
  std::vector<std::vector<std::string>> written;  // empty: nothing written
};

TEST(PasteboardWriter, GroupsFiltersAndOrders) {
  // In the last case indexes 2 and 0 become items 0 and 1: the order follows the index, not the
  // input, and index 1 leaves no empty item.
  const WriterCase cases[] = {
      {"nothing", {}, false, {}},
      {"only a bookmark", {{"com.morvelt.file-bookmark", 0, bytes("b")}}, false, {}},
      {"a file without its bookmark",
       {{"public.file-url", 0, bytes("file:///a")}, {"com.morvelt.file-bookmark", 0, bytes("b")}},
       false,
       {{"public.file-url"}}},
      {"rich text whole",
       {{"public.utf8-plain-text", 0, bytes("t")}, {"public.rtf", 0, bytes("r")}},
       false,
       {{"public.utf8-plain-text", "public.rtf"}}},
      {"rich text as plain text",
       {{"public.utf8-plain-text", 0, bytes("t")}, {"public.rtf", 0, bytes("r")}},
       true,
       {{"public.utf8-plain-text"}}},
      {"an image stays whole as plain text", {{"public.png", 0, bytes("p")}}, true, {{"public.png"}}},
      {"items in index order, gaps closed",
       {{"public.png", 2, bytes("p")}, {"public.utf8-plain-text", 0, bytes("t")}},
       false,
       {{"public.utf8-plain-text"}, {"public.png"}}},
  };
  for (const auto& c : cases) {
    InMemoryPasteboard board(3);
    const PasteboardWriter writer;
    const auto count = writer.write(c.reps, "item-id", c.plainTextOnly, board);
    if (c.written.empty()) {
      // With nothing to write the board must stay untouched, since even an empty write would raise
      // the count from 3 to 4.
      EXPECT_EQ(count, 3) << c.name;
      EXPECT_TRUE(board.writes().empty()) << c.name;
      continue;
    }
    EXPECT_EQ(count, 4) << c.name;
    const auto writes = board.writes();
    ASSERT_EQ(writes.size(), 1u) << c.name;
    const auto& write = writes[0];
    EXPECT_EQ(write.marker, "item-id") << c.name;
    ASSERT_EQ(write.items.size(), c.written.size()) << c.name;
    for (std::size_t i = 0; i < c.written.size(); ++i) {
      auto expected = c.written[i];
      // The marker type comes last in every item, after the representations in their input order.
      expected.push_back("com.morvelt.fromMorvelt");
      EXPECT_EQ(typesOf(write.items[i]), expected) << c.name << " item " << i;
    }
  }
}

}  // namespace
}  // namespace morvelt::clip
