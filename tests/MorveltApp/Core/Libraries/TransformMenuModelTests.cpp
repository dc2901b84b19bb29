/*
 * Checks the menu that TransformMenuModel::build makes from a text, the user's chains and a paste
 * path, and the sentences TransformFailureText gives for failures. A build returns a tree of
 * nodes; the helpers flatten it and look entries up by recipe, so tests of single entries do not
 * depend on positions. Marked items passed to build replace that tree with a single merge submenu.
 * The last test gathers the texts twice, before and after the Ukrainian messages are loaded, and
 * compares them by index, so both passes must collect in the same order.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../UkrainianMessages.h"
#include "MorveltApp/Core/Libraries/TransformFailureText.h"
#include "MorveltApp/Core/Libraries/TransformMenu.h"
#include "MorveltApp/Core/Libraries/TransformMenuModel.h"
#include "TextTransform/TextTransform.h"

namespace morvelt::app {
namespace {

using transform::BuiltinRecipe;
using transform::TransformChain;
using transform::TransformFailure;
using transform::TransformStep;
using Kind = TransformMenuNode::Kind;

// The path decides which results can be delivered: the panel takes several lines and long texts,
// the selection path refuses both. The shortcut given to the selection path is the one its refusal
// subtitles name.
const TransformPath panel = TransformPath::panel();
const TransformPath selection = TransformPath::selection("Ctrl+Shift+V");

// Every option of a tree, top level and submenus alike, in tree order.
std::vector<TransformOption> options(const std::vector<TransformMenuNode>& nodes) {
  std::vector<TransformOption> out;
  // Separators and headers match neither branch and drop out. Submenu entries are inserted where
  // their submenu stands, so the flat order is the order a reader sees from top to bottom.
  for (const auto& node : nodes) {
    if (const auto* option = std::get_if<TransformOption>(&node.payload)) out.push_back(*option);
    if (const auto* submenu = std::get_if<TransformMenuNode::Submenu>(&node.payload)) {
      out.insert(out.end(), submenu->entries.begin(), submenu->entries.end());
    }
  }
  return out;
}

// The entry of one built-in recipe.
TransformOption entry(const std::vector<TransformMenuNode>& nodes, BuiltinRecipe recipe) {
  for (auto& option : options(nodes)) {
    // The whole step list must equal this one built-in step, so a longer chain that merely
    // contains the recipe does not match. The first match wins, and built-in entries come before
    // user chains.
    if (option.chain.steps == std::vector{TransformStep::builtin(recipe)}) return option;
  }
  // ADD_FAILURE marks the test as failed without stopping it, so the caller goes on with a default
  // option.
  ADD_FAILURE() << "no entry for " << transform::rawValue(recipe);
  return {};
}

// Keeps three states apart: "none" for an entry that was not run, the text for a success, and the
// failure's kind for an error. An entry left to run later can thus not pass for one that failed.
std::string describeOutcome(const std::optional<TransformOutcome>& outcome) {
  if (!outcome) return "none";
  if (outcome->ok()) return "text «" + outcome->value() + "»";
  return std::string("failure ") + std::string(transform::rawValue(outcome->error().kind));
}

TEST(TransformMenuModel, TheTreeHoldsTheFourGroupsThenTheUserChains) {
  const auto nodes = TransformMenuModel::build("hello world", {}, panel);
  // These kinds fix the positions other tests index by: the header at 8, the submenus at 13 and
  // 14, and 15 nodes in all, so user chains start after that.
  std::vector<Kind> kinds;
  for (const auto& node : nodes) kinds.push_back(node.kind());
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::option, Kind::option, Kind::option, Kind::option, Kind::option,
                                      Kind::option, Kind::option, Kind::separator, Kind::header, Kind::option,
                                      Kind::option, Kind::option, Kind::option, Kind::submenu, Kind::submenu}));
  EXPECT_EQ(std::get<TransformMenuNode::Header>(nodes[8].payload).title, "Cleanup");

  std::vector<std::string> titles;
  // Submenu entries carry short titles such as "with commas", which make sense only under their
  // submenu's title; the chain name checked below holds the full one.
  for (const auto& option : options(nodes)) titles.push_back(option.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Base64 → text",
                                              "Text → Base64",
                                              "URL encoding → text",
                                              "Text → URL encoding",
                                              "JSON → readable indentation",
                                              "SQL → formatted",
                                              "Unix time → date",
                                              "Collapse extra spaces",
                                              "Remove line breaks from a PDF",
                                              "Join lines into a paragraph",
                                              "Remove indentation",
                                              "with commas",
                                              "with “; ”",
                                              "with spaces",
                                              "with tabs",
                                              "with a blank line",
                                              "at spaces",
                                              "at commas",
                                              "at “;”",
                                              "at tabs"}));
  EXPECT_EQ(std::get<TransformMenuNode::Submenu>(nodes[13].payload).title, "Join lines");
  EXPECT_EQ(std::get<TransformMenuNode::Submenu>(nodes[14].payload).title, "Split into lines");

  // Each recipe entry is a one-step chain named with the recipe's full title, new every build.
  const auto comma = entry(nodes, BuiltinRecipe::splitByComma);
  EXPECT_EQ(comma.chain.name, "Split at commas → lines");
  EXPECT_EQ(comma.mergeSeparator, std::nullopt);
  // The chain's id is part of the comparison, so the same recipe from two builds is unequal.
  // Compare built-in entries field by field, not whole.
  EXPECT_NE(entry(TransformMenuModel::build("hello world", {}, panel), BuiltinRecipe::splitByComma), comma);
  std::set<Uuid> ids;
  for (const auto& option : options(nodes)) ids.insert(option.chain.id);
  // 7 conversions, 4 cleanups, 5 ways to join and 4 ways to split make 20, with no id shared.
  EXPECT_EQ(ids.size(), 20u);
}

// The flag and the outcome are separate because a transform can succeed and its entry still be
// disabled, when the path cannot deliver the text.
struct EntryCase {
  std::string text;
  TransformPath path;
  BuiltinRecipe recipe;
  std::optional<std::string> subtitle;
  bool enabled;
  std::string outcome;  // as describeOutcome gives it
};

TEST(TransformMenuModel, EachEntryShowsItsOutcome) {
  // Base64 turns 3 bytes into 4 characters: 30 bytes give exactly 40, the longest subtitle shown
  // whole. One byte more gives 44 with padding, which is cut to 40 and an ellipsis.
  const std::string thirty(30, 'a');
  // One character over the limit, so the failure comes from the input's length before the recipe's
  // result matters.
  const std::string tooLong(transform::TextTransform::inputLimit + 1, 'a');
  // 255 + 1 + 256 makes 512 units, the most that can be typed; the next string has one more.
  // Joining swaps the line break for a space, so the result is as long as the input and stays on
  // one line, which leaves length as the only ground for refusal.
  const std::string lines512 = std::string(255, 'x') + "\n" + std::string(256, 'y');
  const std::string lines513 = std::string(255, 'x') + "\n" + std::string(257, 'y');
  const std::string joined513 = std::string(255, 'x') + " " + std::string(257, 'y');
  // The first line has 255 characters, so the 40 shown all come from it and the ellipsis follows
  // directly.
  const std::string cut40 = std::string(255, 'x').substr(0, 40) + "…";
  // Rows that differ only in path show that the path changes the subtitle and the flag but not the
  // outcome: "a,b" split on the selection path is disabled yet still holds its two lines.
  const EntryCase cases[] = {
      {"aGVsbG8=", panel, BuiltinRecipe::base64Decode, "hello", true, "text «hello»"},
      {"hello", selection, BuiltinRecipe::base64Decode, "Could not read this Base64 as UTF-8 text.", false,
       "failure badInput"},
      {"hello", panel, BuiltinRecipe::unixTime, "“Unix time → date” cannot read this text.", false, "failure badInput"},
      {"hello", panel, BuiltinRecipe::collapseSpaces, "changes nothing", false, "failure unchanged"},
      {"", selection, BuiltinRecipe::base64Encode, "Add some text to transform.", false, "failure empty"},
      {tooLong, panel, BuiltinRecipe::urlEncode, "This selection is too long to transform.", false, "failure tooLong"},
      // Subtitles show 40 characters; a longer result is cut.
      {thirty, panel, BuiltinRecipe::base64Encode, "YWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFh", true,
       "text «YWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFh»"},
      {thirty + "a", panel, BuiltinRecipe::base64Encode, "YWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFh…", true,
       "text «YWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYQ==»"},
      // Several lines: counted on the panel path, refused on the selection path.
      {"a,b", panel, BuiltinRecipe::splitByComma, "2 lines: a ⏎ b", true, "text «a\nb»"},
      {"a,b", selection, BuiltinRecipe::splitByComma, "more than one line — the Ctrl+Shift+V panel will paste it",
       false, "text «a\nb»"},
      {"one two", panel, BuiltinRecipe::wordsToLines, "2 lines: one ⏎ two", true, "text «one\ntwo»"},
      // Up to 512 UTF-16 units can be typed; more goes through the panel.
      {lines512, selection, BuiltinRecipe::linesJoinedBySpace, cut40, true,
       "text «" + std::string(255, 'x') + " " + std::string(256, 'y') + "»"},
      {lines513, selection, BuiltinRecipe::linesJoinedBySpace, "too long — the Ctrl+Shift+V panel will paste it", false,
       "text «" + joined513 + "»"},
      {lines513, panel, BuiltinRecipe::linesJoinedBySpace, cut40, true, "text «" + joined513 + "»"},
  };
  for (const auto& c : cases) {
    // Only the first 20 bytes go into the trace, since one of the inputs is longer than
    // inputLimit.
    SCOPED_TRACE(std::string(transform::rawValue(c.recipe)) + " on «" + c.text.substr(0, 20) + "»");
    const auto option = entry(TransformMenuModel::build(c.text, {}, c.path), c.recipe);
    EXPECT_EQ(option.subtitle, c.subtitle);
    EXPECT_EQ(option.enabled, c.enabled);
    EXPECT_EQ(describeOutcome(option.result), c.outcome);
  }
}

TEST(TransformMenuModel, UserChainsFollowInOrderAndRegularExpressionsWaitUntilChosen) {
  const TransformChain encode{Uuid::random(), "Encode", {TransformStep::builtin(BuiltinRecipe::base64Encode)}};
  // An unclosed "(" is not a valid pattern, so running this chain would fail. The entry expected
  // below is enabled, with no subtitle and no result, which shows that build did not run it. The
  // regular expression is the second step here, so one anywhere in the chain holds back the whole
  // chain, the plain split included.
  const TransformChain regex{
      Uuid::random(), "Regex", {TransformStep::split(","), TransformStep::replace("(", "x", false)}};
  // A chain without steps gives its input back and is treated like a recipe that changes nothing.
  const TransformChain nothing{Uuid::random(), "Nothing", {}};
  const TransformChain badSplit{Uuid::random(), "Bad split", {TransformStep::split("")}};
  const auto nodes = TransformMenuModel::build("hello", {encode, regex, nothing, badSplit}, selection);

  // 15 built-in nodes, one separator and four chains. ASSERT stops the test here on a mismatch,
  // because the indexing below relies on this size.
  ASSERT_EQ(nodes.size(), 20u);
  EXPECT_EQ(nodes[15].kind(), Kind::separator);
  // Binding the temporary vector to a const reference keeps it alive to the end of the test, so
  // the lambda can use it.
  const auto& chains = std::vector<TransformMenuNode>(nodes.begin() + 16, nodes.end());
  const auto optionAt = [&](std::size_t i) { return std::get<TransformOption>(chains.at(i).payload); };
  // Whole options can be compared here because a user chain keeps the id it came with, unlike the
  // built-in entries.
  EXPECT_EQ(optionAt(0), (TransformOption{encode, "Encode", "aGVsbG8=", true, TransformOutcome("aGVsbG8="), {}}));
  EXPECT_EQ(optionAt(1), (TransformOption{regex, "Regex", std::nullopt, true, std::nullopt, std::nullopt}));
  EXPECT_EQ(optionAt(2).subtitle, "changes nothing");
  EXPECT_FALSE(optionAt(2).enabled);
  // A failing chain stays in the menu, disabled, and names the step at fault; steps are counted
  // from 1 for the reader.
  EXPECT_EQ(optionAt(3).subtitle, "Step 1 has an empty separator.");
  EXPECT_FALSE(optionAt(3).enabled);
}

// merging holds the texts of the marked items and skipping counts the marked items that have none.
// Together they give the number of marked items, which decides whether the merge menu appears at
// all.
struct MergeCase {
  const char* name;
  std::vector<std::string> merging;
  std::size_t skipping;
  // Per separator (new lines, blank line, commas, spaces): subtitle; empty when it cannot merge.
  std::vector<std::string> subtitles;
};

TEST(TransformMenuModel, SeveralMarkedItemsOfferOnlyTheMerges) {
  const std::vector<std::string> cannot(4, "text only");
  // Two marked items are enough for the merge menu, but two texts are needed to enable its
  // entries: one text plus one item without keeps all four entries, each reading "text only". The
  // five skipped items in the last row leave no trace in the merged text. A blank line counts as a
  // line, so two texts joined by it read as 3 lines.
  const MergeCase cases[] = {
      {"one text and one item without", {"a"}, 1, cannot},
      {"two items without text", {}, 2, cannot},
      {"two texts", {"a", "b"}, 0, {"2 lines: a ⏎ b", "3 lines: a ⏎  ⏎ b", "a, b", "a b"}},
      {"three texts", {"a", "b", "c"}, 5, {"3 lines: a ⏎ b ⏎ c", "5 lines: a ⏎  ⏎ b ⏎  ⏎ c", "a, b, c", "a b c"}},
  };
  const std::vector<std::string> separators{"\n", "\n\n", ", ", " "};
  const std::vector<std::string> titles{"with new lines", "with a blank line", "with commas", "with spaces"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With items marked, the text argument plays no part: "ignored" turns up in no expected title,
    // subtitle or result.
    const auto nodes = TransformMenuModel::build("ignored", {}, panel, c.merging, c.skipping);
    ASSERT_EQ(nodes.size(), 1u);
    const auto& merge = std::get<TransformMenuNode::Submenu>(nodes[0].payload);
    EXPECT_EQ(merge.title, "Merge");
    ASSERT_EQ(merge.entries.size(), 4u);
    const bool canMerge = c.merging.size() >= 2;
    for (std::size_t i = 0; i < 4; ++i) {
      const auto& option = merge.entries[i];
      EXPECT_EQ(option.title, titles[i]);
      EXPECT_EQ(option.chain.name, "Merge " + titles[i]);
      // A merge does its work through mergeSeparator and not through steps, the reverse of a
      // recipe entry, which has one step and no separator.
      EXPECT_TRUE(option.chain.steps.empty());
      EXPECT_EQ(option.mergeSeparator, separators[i]);
      EXPECT_EQ(option.subtitle, c.subtitles[i]);
      EXPECT_EQ(option.enabled, canMerge);
      std::string joined;
      // The separator goes before every text but the first, so there is none at either end.
      for (std::size_t k = 0; k < c.merging.size(); ++k) joined += (k > 0 ? separators[i] : "") + c.merging[k];
      EXPECT_EQ(describeOutcome(option.result), canMerge ? "text «" + joined + "»" : "none");
    }
  }
  // One marked text alone is no merge.
  EXPECT_EQ(TransformMenuModel::build("a", {}, panel, {"a"}, 0).size(), 15u);
}

TEST(TransformMenuModel, ExcerptsAndLineCountsGoByCharacters) {
  // Three emoji held together by zero-width joiners: one character on screen but 5 code points and
  // 18 bytes. Counting anything smaller than whole characters would cut 40 families, which must
  // fit the limit of 40 exactly.
  const std::string family = "👨‍👩‍👧";
  std::string families40, families41;
  for (int i = 0; i < 40; ++i) families40 += family;
  families41 = families40 + family;
  struct Case {
    std::string text;
    std::size_t limit;
    std::string excerpt;
    std::size_t lines;
  };
  // Each line break is shown as " ⏎ " and counted once, with "\r\n" as a single break:
  // "a\r\r\nb\n\rc" has four breaks and so five lines. A break at the end opens an empty last
  // line, and empty text is still one line. The limit applies to the text as shown: "abc\nd"
  // becomes "abc ⏎ d", and its first 4 characters are "abc" and a space. A limit of 0 leaves just
  // the ellipsis.
  const Case cases[] = {
      {"", 40, "", 1},
      {std::string(40, 'a'), 40, std::string(40, 'a'), 1},
      {std::string(41, 'a'), 40, std::string(40, 'a') + "…", 1},
      {families40, 40, families40, 1},
      {families41, 40, families40 + "…", 1},
      {"one\n", 40, "one ⏎ ", 2},
      {"a\r\nb", 40, "a ⏎ b", 2},
      {"a\r\r\nb\n\rc", 40, "a ⏎  ⏎ b ⏎  ⏎ c", 5},
      {"a\n\nb", 40, "a ⏎  ⏎ b", 3},
      {"a\vb\fc\u0085d\u2028e\u2029f", 40, "a ⏎ b ⏎ c ⏎ d ⏎ e ⏎ f", 6},
      {"abc\nd", 4, "abc …", 2},
      {"abcd", 0, "…", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TransformMenuModel::excerpt(c.text, c.limit), c.excerpt) << c.text;
    EXPECT_EQ(TransformMenuModel::lineCount(c.text), c.lines) << c.text;
  }
}

TEST(TransformFailureText, WordsEveryFailure) {
  // Step indexes start at 0 in a failure and at 1 in its sentence, so badSeparator(2) speaks of
  // step 3. sqlFormat has no wording of its own and gets the general sentence built around the
  // recipe's title. The number given to tooLong is not shown.
  const std::pair<TransformFailure, const char*> cases[] = {
      {TransformFailure::badInput(BuiltinRecipe::base64Decode), "Could not read this Base64 as UTF-8 text."},
      {TransformFailure::badInput(BuiltinRecipe::urlDecode), "Invalid URL encoding. Check the characters after %."},
      {TransformFailure::badInput(BuiltinRecipe::jsonPretty), "Invalid JSON. Check the quotes, commas, and brackets."},
      {TransformFailure::badInput(BuiltinRecipe::sqlFormat), "“SQL → formatted” cannot read this text."},
      {TransformFailure::badPattern(0), "Step 1 has an invalid pattern."},
      {TransformFailure::badSeparator(2), "Step 3 has an empty separator."},
      {TransformFailure::timedOut(1), "Step 2 took too long and was stopped."},
      {TransformFailure::tooLong(262'144), "This selection is too long to transform."},
      {TransformFailure::empty(), "Add some text to transform."},
      {TransformFailure::notText(), "There is nothing to transform here."},
      {TransformFailure::unchanged(), "Nothing changed."},
  };
  for (const auto& [failure, sentence] : cases) EXPECT_EQ(TransformFailureText::describe(failure), sentence);
}

// Every text of the menu, its titles and its failure sentences has its Ukrainian translation.
TEST(TransformMenuTexts, ReadInUkrainian) {
  // Builds everything anew on each call, so the texts come out in whichever language is active at
  // that moment.
  const auto texts = [] {
    std::vector<std::string> out;
    for (const auto recipe : transform::allBuiltinRecipes) out.push_back(TransformMenu::title(recipe));
    for (const auto& failure :
         {TransformFailure::badInput(BuiltinRecipe::base64Decode), TransformFailure::badInput(BuiltinRecipe::urlDecode),
          TransformFailure::badInput(BuiltinRecipe::jsonPretty), TransformFailure::badInput(BuiltinRecipe::dedent),
          TransformFailure::badPattern(0), TransformFailure::badSeparator(0), TransformFailure::timedOut(0),
          TransformFailure::tooLong(1), TransformFailure::empty(), TransformFailure::notText(),
          TransformFailure::unchanged()}) {
      out.push_back(TransformFailureText::describe(failure));
    }
    const auto tree = TransformMenuModel::build("hello", {}, panel);
    out.push_back(std::get<TransformMenuNode::Header>(tree[8].payload).title);
    for (const auto& node : tree) {
      if (const auto* submenu = std::get_if<TransformMenuNode::Submenu>(&node.payload)) {
        out.push_back(submenu->title);
        for (const auto& option : submenu->entries) out.push_back(option.title);
      }
    }
    // "hello" has no extra spaces, which is what brings up this subtitle.
    out.push_back(*entry(tree, BuiltinRecipe::collapseSpaces).subtitle);  // changes nothing
    // One skipped item goes with both lists, so the single text also reaches two marked items and
    // gets the merge menu. It supplies "text only"; the pair supplies the line counts and
    // excerpts.
    for (const auto& merging : {std::vector<std::string>{"a"}, std::vector<std::string>{"a", "b"}}) {
      const auto merge = TransformMenuModel::build("", {}, panel, merging, 1);
      const auto& submenu = std::get<TransformMenuNode::Submenu>(merge[0].payload);
      out.push_back(submenu.title);
      for (const auto& option : submenu.entries) {
        out.push_back(option.title);
        out.push_back(option.chain.name);
        out.push_back(*option.subtitle);  // "text only", then line counts and excerpts
      }
    }
    const auto split = TransformMenuModel::build("a,b", {}, selection);
    out.push_back(*entry(split, BuiltinRecipe::splitByComma).subtitle);
    // 601 units once joined, over the 512 that can be typed but on one line, so the subtitle gives
    // the length as its reason and not the number of lines.
    const auto wide = TransformMenuModel::build(std::string(300, 'x') + "\n" + std::string(300, 'y'), {}, selection);
    out.push_back(*entry(wide, BuiltinRecipe::linesJoinedBySpace).subtitle);
    return out;
  };
  const auto english = texts();
  // Must come after the English pass, since titles read from here on are Ukrainian.
  test::UkrainianMessages ukrainianMessages;
  ASSERT_TRUE(ukrainianMessages.ok());
  const auto ukrainian = texts();
  // The loop indexes both lists by the same position, so unequal sizes have to stop the test.
  ASSERT_EQ(ukrainian.size(), english.size());
  // These two subtitles are bare excerpts of the merged text with no words around them, so there
  // is nothing to translate.
  const std::set<std::string> sameInBothLanguages{"a, b", "a b"};
  for (std::size_t i = 0; i < english.size(); ++i) {
    if (sameInBothLanguages.contains(english[i])) continue;
    EXPECT_NE(ukrainian[i], english[i]) << english[i];
  }
  // The loop only proves that the texts differ; this pins one actual translation.
  EXPECT_EQ(TransformMenu::title(BuiltinRecipe::base64Decode), "Base64 → текст");
}

}  // namespace
}  // namespace morvelt::app
