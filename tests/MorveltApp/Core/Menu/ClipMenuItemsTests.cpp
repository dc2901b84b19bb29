// The clipboard section's item rows: titles, cutting to the menu's width by whole characters,
// tool tips, and the alternates under each row.

#include <gtest/gtest.h>

#include "MorveltApp/Core/Menu/ClipMenuItems.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::app {
namespace {

using clip::ClipItemRow;
using clip::ClipKind;

// Every character 10 points wide, "…" too: a title of the menu's 420 points holds 42.
double tenPerCharacter(std::string_view text) { return 10.0 * static_cast<double>(unicode::graphemeCount(text)); }
const TextMetrics tenEach = TextMetrics::summing(tenPerCharacter);

ClipItemRow item(ClipKind kind, std::optional<std::string> preview, std::int64_t bytes = 0) {
  ClipItemRow row;
  row.id = "item";
  row.kind = kind;
  row.previewText = std::move(preview);
  row.byteSize = bytes;
  return row;
}

std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(ClipMenuItems, TitlesSayWhatAnItemIsAndHowBig) {
  struct Case {
    const char* name;
    ClipItemRow row;
    std::string title;
  };
  auto blocked = item(ClipKind::text, "hunter2");
  blocked.redaction = 1;
  auto blockedWithReason = blocked;
  blockedWithReason.redactionReason = "an API key";
  const Case cases[] = {
      {"preview as it is", item(ClipKind::text, "  two  spaces "), "  two  spaces "},
      // Never less than the image is: bytes under a kilobyte, kilobytes rounded up.
      {"image of 2047 bytes", item(ClipKind::image, std::nullopt, 2047), "image 2 KB"},
      {"image of 1024 bytes", item(ClipKind::image, std::nullopt, 1024), "image 1 KB"},
      {"image of 1023 bytes", item(ClipKind::image, std::nullopt, 1023), "image 1023 B"},
      {"text without a preview", item(ClipKind::text, "", 12), "text, 12 B"},
      {"html without a preview", item(ClipKind::html, std::nullopt, 2048), "html, 2048 B"},
      {"a file", item(ClipKind::fileURL, std::nullopt, 9), "a file"},
      {"a colour", item(ClipKind::color, std::nullopt), "a colour"},
      {"a promised file", item(ClipKind::filePromise, std::nullopt), "a promised file"},
      {"blocked, no reason", blocked, "blocked — looks like a secret"},
      {"blocked with its reason", blockedWithReason, "blocked — looks like an API key"},
  };
  for (const auto& c : cases) EXPECT_EQ(ClipMenuItems::title(c.row), c.title) << c.name;
}

TEST(ClipMenuItems, CutsByWholeCharactersToTheWidth) {
  struct Case {
    const char* name;
    std::string text;
    double width;
    ClipMenuItems::Fitted fitted;
  };
  const Case cases[] = {
      {"fits exactly", repeated("a", 10), 100, {repeated("a", 10), false}},
      {"one too many", repeated("a", 11), 100, {repeated("a", 9) + "…", true}},
      {"blanks before the cut go", "abcd     efghijklmn", 100, {"abcd…", true}},
      {"a cluster is never split", repeated("e\u0301", 12), 100, {repeated("e\u0301", 9) + "…", true}},
      {"flags stay whole", repeated("🇺🇦", 12), 60, {repeated("🇺🇦", 5) + "…", true}},
      {"not one character fits", "abc", 15, {"…", true}},
      {"no room at all", "abc", 0, {"…", true}},
      {"empty", "", 0, {"", false}},
  };
  for (const auto& c : cases) EXPECT_EQ(ClipMenuItems::fitted(c.text, c.width, tenEach), c.fitted) << c.name;
}

TEST(ClipMenuItems, AVeryNarrowTextIsMeasuredWhole) {
  // One point per character: the measured beginning fits, so the whole text decides.
  const auto onePoint =
      TextMetrics::summing([](std::string_view text) { return static_cast<double>(unicode::graphemeCount(text)); });
  EXPECT_EQ(ClipMenuItems::fitted(repeated("i", 500), 420, onePoint),
            (ClipMenuItems::Fitted{repeated("i", 419) + "…", true}));
  EXPECT_EQ(ClipMenuItems::fitted(repeated("i", 300), 420, onePoint),
            (ClipMenuItems::Fitted{repeated("i", 300), false}));
  // A long text that does not fit is cut from its beginning alone, with the same result.
  EXPECT_EQ(ClipMenuItems::fitted(repeated("w", 500), 100, tenEach).text, repeated("w", 9) + "…");
}

TEST(ClipMenuItems, TheAgeTakesItsRoomFromTheTitle) {
  // 404 points less the age's 50 leave 35 characters.
  const auto line = ClipMenuItems::line(repeated("x", 60), "5 min", tenEach);
  EXPECT_EQ(line.text, repeated("x", 34) + "…");
  EXPECT_TRUE(line.cut);
  EXPECT_FALSE(ClipMenuItems::line(repeated("x", 35), "5 min", tenEach).cut);
}

TEST(ClipMenuItems, ToolTipsShowWhatTheRowDoesNot) {
  struct Case {
    const char* name;
    ClipItemRow row;
    bool cut;
    std::optional<std::string> tip;
  };
  const std::string p600 = repeated("w", 600);
  auto exactly = item(ClipKind::text, p600);
  exactly.searchText = repeated("w", 300) + " \n\t " + repeated("w", 299) + "\n";  // 600 once runs are one
  auto longer = item(ClipKind::text, p600);
  longer.searchText = repeated("w", 300) + "  " + repeated("w", 300);  // 601
  auto leading = item(ClipKind::text, p600);
  leading.searchText = "\n\n  " + repeated("w", 600);  // blanks at the start do not count
  auto blocked = item(ClipKind::text, "secret");
  blocked.redaction = 2;
  const Case cases[] = {
      {"fits: none", item(ClipKind::text, "hello"), false, std::nullopt},
      {"cut: the preview", item(ClipKind::text, "hello"), true, "hello"},
      {"full text as long as the preview, cut", exactly, true, p600},
      {"full text as long as the preview, not cut", exactly, false, std::nullopt},
      {"full text goes on", longer, false, p600 + "…"},
      {"leading blanks do not count", leading, false, std::nullopt},
      {"no full text, 511 characters", item(ClipKind::text, repeated("w", 511)), false, repeated("w", 511) + "…"},
      {"no full text, 510 characters", item(ClipKind::text, repeated("w", 510)), false, std::nullopt},
      {"blocked", blocked, true, std::nullopt},
      {"no preview", item(ClipKind::image, std::nullopt, 4096), true, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ClipMenuItems::toolTip(c.row, c.cut), c.tip) << c.name;
  // A preview shorter than the limit holds the whole text.
  EXPECT_FALSE(ClipMenuItems::continues(repeated("w", 510), repeated("w", 900)));
}

TEST(ClipMenuItems, EachRowPastesAndItsSubmenuHoldsTheAlternates) {
  auto text = item(ClipKind::text, repeated("t", 80));
  text.id = "text";
  auto image = item(ClipKind::image, std::nullopt, 5000);
  image.id = "image";
  std::vector<std::string> done;
  ClipMenuItems::Actions actions{
      [&](const std::string& id) { done.push_back("paste " + id); },
      [&](const std::string& id) { done.push_back("view " + id); },
      [&](const std::string& id) { done.push_back("search " + id); },
      [&](const std::string& id) { done.push_back("delete " + id); },
  };
  const auto rows = ClipMenuItems::rows(
      {text, image}, [](const ClipItemRow& row) { return row.id == "text" ? "now" : "2 min"; }, tenEach, actions);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].title, repeated("t", 36) + "…");
  EXPECT_EQ(rows[0].trailing, "now");
  EXPECT_EQ(rows[0].toolTip, repeated("t", 80));
  EXPECT_EQ(rows[0].symbol, ClipMenuItems::glyphSymbol);
  EXPECT_EQ(titles(rows[0].submenu),
            (std::vector<std::string>{"Paste", "View in Full…", "Search: " + repeated("t", 33) + "…",
                                      "Delete: " + repeated("t", 33) + "…"}));
  // An image cannot go to the web search.
  EXPECT_EQ(titles(rows[1].submenu), (std::vector<std::string>{"Paste", "View in Full…", "Delete: image 5 KB"}));
  EXPECT_EQ(rows[1].trailing, "2 min");
  EXPECT_TRUE(rows[1].toolTip.empty());
  rows[0].action();
  for (const auto& row : rows[0].submenu) row.action();
  EXPECT_EQ(done, (std::vector<std::string>{"paste text", "paste text", "view text", "search text", "delete text"}));
}

}  // namespace
}  // namespace morvelt::app
