// The panel tools' decisions: when each tool runs, refuses or drops a late answer, what its
// card says, and what reaches the paste, the browser or the log.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "MorveltApp/Core/History/PanelModel.h"
#include "MorveltApp/Core/History/Tools/CompareTool.h"
#include "MorveltApp/Core/History/Tools/InspectorTool.h"
#include "MorveltApp/Core/History/Tools/PanelSnippets.h"
#include "MorveltApp/Core/History/Tools/PanelToolCall.h"
#include "MorveltApp/Core/History/Tools/SnippetFields.h"
#include "MorveltApp/Core/History/Tools/TransformTool.h"
#include "MorveltApp/Core/History/Tools/WebSearchTool.h"
#include "MorveltApp/Core/History/WebSearch.h"
#include "MorveltApp/Core/UkrainianMessages.h"

using namespace morvelt;
using namespace morvelt::app;
using clip::ClipKind;
using transform::Snippet;
using transform::SnippetTemplate;
using transform::TransformChain;
using transform::TransformStep;
using Fix = transform::InspectorFix;
using Mode = CompareReport::Mode;

namespace {

// Flattens a step into one string, so that a table row can hold the expected kind and sentence
// together. A step that goes on gives only "next"; its value has to be checked separately.
template <class Next>
std::string describe(const ToolStep<Next>& step) {
  switch (step.kind) {
    case ToolStep<Next>::Kind::drop: return "drop";
    case ToolStep<Next>::Kind::notice: return "notice: " + step.sentence;
    case ToolStep<Next>::Kind::spoken: return "spoken: " + step.sentence;
    case ToolStep<Next>::Kind::next: return "next";
  }
  // Reached only if kind matches no case above, so a kind added later shows up as a mismatch in
  // the tables.
  return "?";
}

// Lists the options in menu order, opening submenus one level deep. Nodes with any other payload
// are passed over, so the result holds only entries that can be picked.
std::vector<TransformOption> options(const std::vector<TransformMenuNode>& nodes) {
  std::vector<TransformOption> out;
  for (const auto& node : nodes) {
    if (const auto* option = std::get_if<TransformOption>(&node.payload)) out.push_back(*option);
    if (const auto* submenu = std::get_if<TransformMenuNode::Submenu>(&node.payload)) {
      out.insert(out.end(), submenu->entries.begin(), submenu->entries.end());
    }
  }
  return out;
}

// Finds an entry by its exact title, at the top level or in a submenu, and returns a copy that a
// test may alter.
TransformOption named(const std::vector<TransformMenuNode>& nodes, const std::string& title) {
  for (auto& option : options(nodes)) {
    if (option.title == title) return option;
  }
  // ASSERT macros cannot be used in a function that returns a value, so a missing title is
  // recorded as a failure and the test carries on with an empty option.
  ADD_FAILURE() << "no entry " << title;
  return {};
}

// The steps run in order. "user id=42   said hi" first becomes "user id=…   said hi", then the
// three spaces collapse into one.
const TransformChain stripIDs{*Uuid::parse("0000abcd-0000-4000-8000-000000000003"),
                              "Strip ids",
                              {TransformStep::replace("id=\\d+", "id=…", true),
                               TransformStep::builtin(transform::BuiltinRecipe::collapseSpaces)}};

// Runs the work on the calling thread with the cancel flag down. The job's deadline is not applied
// here, so a slow machine cannot make the result empty.
std::optional<InspectorReport> runNow(ToolJob<InspectorReport> job) {
  const std::atomic<bool> running{false};
  return job.work(running);
}

// A fixed time keeps date placeholders repeatable: 19000 days after 1 January 1970 is 8 January
// 2022, at midnight UTC. The locale and time zone are pinned for the same reason.
const SnippetMoment moment{std::chrono::system_clock::time_point(std::chrono::hours(24 * 19000)), "en_US", "UTC"};

// The id must be a well-formed UUID, because the parsed value is dereferenced directly.
Snippet snippet(const char* id, std::string name, std::string body) {
  return Snippet{*Uuid::parse(id), std::move(name), std::move(body)};
}

// A redaction other than 0 stands for a blocked text in the row menu test.
PanelRow item(std::string id, ClipKind kind, std::int64_t redaction = 0) {
  PanelRow row;
  row.id = std::move(id);
  row.kind = kind;
  row.redaction = redaction;
  return row;
}

}  // namespace

// ---- Inspector -------------------------------------------------------------------------

TEST(InspectorTool, RunsOnlyForTextWithinItsLimitAndDropsLateAnswers) {
  struct Row {
    const char* name;
    std::optional<std::string> text;
    bool dismissed;
    std::string step;
  };
  // The order of the checks matters: missing text gives its notice even after the panel has
  // closed, while a text that is present is dropped silently. The limit is inclusive and counted
  // in bytes.
  const std::vector<Row> table = {
      {"no text", std::nullopt, false, "notice: Only text can be checked"},
      {"no text after the panel closed", std::nullopt, true, "notice: Only text can be checked"},
      {"the panel closed", "abc", true, "drop"},
      {"exactly the limit", std::string(InspectorTool::inputLimit, 'a'), false, "next"},
      {"one byte over", std::string(InspectorTool::inputLimit + 1, 'a'), false, "notice: Too long to check"},
  };
  for (const auto& row : table)
    EXPECT_EQ(describe(InspectorTool::begin(row.text, row.dismissed)), row.step) << row.name;

  auto job = InspectorTool::begin("a\u00A0b", false).next;
  ASSERT_TRUE(job);
  EXPECT_EQ(job->deadline, std::chrono::milliseconds(250));
  const auto report = runNow(*job);
  ASSERT_TRUE(report);
  // A closed panel wins even over a finished report, so a late answer shows nothing.
  EXPECT_EQ(describe(InspectorTool::end(report, true)), "drop");
  // An empty result means the work did not finish, and it is reported with the same sentence as an
  // input over the limit.
  EXPECT_EQ(describe(InspectorTool::end(std::nullopt, false)), "notice: Too long to check");
  const auto shown = InspectorTool::end(report, false);
  ASSERT_TRUE(shown.goesOn());
  EXPECT_EQ(*shown.next, *report);
}

TEST(InspectorTool, TheCardOffersTheFixesThatChangeTheText) {
  // The accent is a separate combining character, so only NFC, and with it the fix for everything,
  // would change this text.
  const auto report = InspectorReport::of("cafe\u0301");
  EXPECT_EQ(InspectorTool::title(), "What is in this text");
  EXPECT_EQ(InspectorTool::hint(), "Ctrl+1…6 — fix · Esc — close");
  EXPECT_EQ(InspectorTool::announcement(report), "What is in this text. 1 decomposed character");
  std::vector<std::string> names;
  std::vector<bool> offered;
  std::vector<std::string> keys;
  // The three lists are filled in one pass over the same sequence, so position n in each belongs
  // to the same fix and its key is Ctrl+(n+1).
  for (const Fix fix : transform::allInspectorFixes) {
    names.push_back(InspectorTool::fixName(fix));
    offered.push_back(InspectorTool::offers(report, fix));
    keys.push_back(InspectorTool::fixKey(fix));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Letters in one script", "Plain spaces", "Remove invisible characters",
                                             "Line endings as \\n", "Normalise (NFC)", "Fix everything"}));
  EXPECT_EQ(offered, (std::vector<bool>{false, false, false, false, true, true}));
  EXPECT_EQ(keys, (std::vector<std::string>{"Ctrl+1", "Ctrl+2", "Ctrl+3", "Ctrl+4", "Ctrl+5", "Ctrl+6"}));

  // Ctrl+5 and Ctrl+6 pick the offered fixes; Ctrl+1 to Ctrl+4, Ctrl+7 and other keys do nothing.
  EXPECT_EQ(InspectorTool::fixFor(PanelCommand::pasteIndex(5), report), Fix::nfc);
  EXPECT_EQ(InspectorTool::fixFor(PanelCommand::pasteIndex(6), report), Fix::all);
  // A key whose fix is not offered gives nothing instead of a fix that would leave the text as it
  // was; 7 and 9 lie beyond the six fixes.
  for (int n : {1, 2, 3, 4, 7, 9}) EXPECT_EQ(InspectorTool::fixFor(PanelCommand::pasteIndex(n), report), std::nullopt);
  EXPECT_EQ(InspectorTool::fixFor(PanelCommand::pasteSelected(), report), std::nullopt);
  const auto clean = InspectorReport::of("clean");
  EXPECT_EQ(InspectorTool::announcement(clean), "What is in this text. Nothing suspicious");
  // On a text with no findings even Ctrl+6 does nothing, since fixing everything would change
  // nothing either.
  for (int n = 1; n <= 6; ++n) EXPECT_EQ(InspectorTool::fixFor(PanelCommand::pasteIndex(n), clean), std::nullopt);
}

TEST(InspectorTool, AFixEndsInAResultCardOnlyWhileItsInspectorIsOpen) {
  // One text needs three fixes: the Cyrillic letter becomes Latin, the zero width space goes and
  // CR LF becomes a single line feed.
  const auto report = InspectorReport::of("p\u0430y\u200Bpal\r\n");
  const std::atomic<bool> running{false};
  const auto fixed = InspectorTool::fixJob(Fix::all, report).work(running);
  ASSERT_TRUE(fixed);
  EXPECT_EQ(*fixed, "paypal\n");

  // The last two arguments are whether the panel was dismissed and whether the inspector that
  // started the fix is still open. The card appears only for false and true; the two drops below
  // change one of them at a time.
  const auto card = InspectorTool::fixed(fixed, Fix::all, report, false, true);
  ASSERT_TRUE(card.goesOn());
  EXPECT_EQ(card.next->text, "paypal\n");
  EXPECT_EQ(card.next->title, "Fix everything");
  EXPECT_EQ(card.next->fixedFrom, report);
  // The line feed at the end opens a second, empty line, which is why one word counts as 2 lines.
  EXPECT_EQ(card.next->hint(), "2 lines · ↩ paste · Esc — back");
  EXPECT_EQ(describe(InspectorTool::fixed(fixed, Fix::all, report, true, true)), "drop");
  EXPECT_EQ(describe(InspectorTool::fixed(fixed, Fix::all, report, false, false)), "drop");
  EXPECT_EQ(describe(InspectorTool::fixed(std::nullopt, Fix::all, report, false, true)), "notice: Too long to check");
}

TEST(InspectorTool, CountsTheFindingsAScreenReaderIsNotGiven) {
  // The limit is on findings, not characters. This text has 511 characters, but the 500 plain
  // spaces are not findings, so nothing is left unspoken.
  const auto few = InspectorReport::of(std::string(500, ' ') + "x" + std::string(10, '\r'));
  EXPECT_EQ(InspectorTool::unspokenFindings(few), std::nullopt);
  std::string many = "x";
  // 501 findings leave 1 over, so the first 500 are the ones given to the screen reader.
  for (int i = 0; i < 501; ++i) many += "\u200B";
  EXPECT_EQ(InspectorTool::unspokenFindings(InspectorReport::of(many)), "1 more finding");
}

// ---- Compare ---------------------------------------------------------------------------

TEST(CompareTool, RunsForTwoTextsWithinTheLimitAndOpensJSONAsJSON) {
  struct Row {
    const char* name;
    std::optional<std::string> older;
    std::optional<std::string> newer;
    bool dismissed;
    std::string step;
  };
  const std::string limit(CompareTool::inputLimit, 'a');
  // As with the inspector, a missing text is reported before the closed panel is considered. The
  // limit holds for each text on its own: two texts exactly at it still run, and one byte more in
  // the newer one is enough to refuse.
  const std::vector<Row> table = {
      {"no older text", std::nullopt, "b", false, "notice: Mark exactly two text entries"},
      {"no newer text, panel closed", "a", std::nullopt, true, "notice: Mark exactly two text entries"},
      {"the panel closed", "a", "b", true, "drop"},
      {"both at the limit", limit, limit, false, "next"},
      {"one over the limit", limit, limit + "a", false, "notice: Too long to compare"},
  };
  for (const auto& row : table) {
    EXPECT_EQ(describe(CompareTool::begin(row.older, row.newer, row.dismissed)), row.step) << row.name;
  }
  const std::atomic<bool> running{false};
  // Both sides are JSON here, which makes the card open in JSON mode; the plain "a" pair below has
  // no JSON view at all.
  const auto json = CompareTool::begin(R"({"a": 1})", R"({"a": 2})", false).next->work(running);
  const auto text = CompareTool::begin("a", "a", false).next->work(running);
  ASSERT_TRUE(json && text);
  EXPECT_EQ(describe(CompareTool::end(json, true)), "drop");
  EXPECT_EQ(describe(CompareTool::end(std::nullopt, false)), "notice: Too long to compare");

  const auto asJSON = *CompareTool::end(json, false).next;
  EXPECT_EQ(asJSON.mode, Mode::json);
  EXPECT_EQ(CompareTool::title(), "Compare: older → newer");
  // Ctrl+J is in the hint only when there is another view to switch to, so the plain card further
  // down offers just Esc.
  EXPECT_EQ(CompareTool::hint(asJSON), "Ctrl+J · Esc — close");
  EXPECT_EQ(CompareTool::toggleTitle(asJSON), "As text");
  // Field a is on both sides with a different value, so it counts as changed, not as one removed
  // and one added.
  EXPECT_EQ(CompareTool::announcement(asJSON), "Compare: older → newer. +0 fields · −0 · 1 changed");
  // Toggling returns a new card and leaves this one as it was. The counts then come in lines
  // instead of fields: the single line differs, so again 1 changed.
  const auto asText = CompareTool::toggled(asJSON);
  ASSERT_TRUE(asText);
  EXPECT_EQ(asText->mode, Mode::text);
  EXPECT_EQ(CompareTool::toggleTitle(*asText), "As JSON");
  EXPECT_EQ(CompareTool::announcement(*asText), "Compare: older → newer. +0 lines · −0 · 1 changed");

  const auto plain = *CompareTool::end(text, false).next;
  EXPECT_EQ(plain.mode, Mode::text);
  EXPECT_EQ(CompareTool::hint(plain), "Esc — close");
  EXPECT_EQ(CompareTool::toggleTitle(plain), std::nullopt);
  // With no JSON view there is nothing to toggle, and the empty result agrees with the missing
  // toggle title above.
  EXPECT_EQ(CompareTool::toggled(plain), std::nullopt);
  EXPECT_EQ(CompareTool::announcement(plain), "Compare: older → newer. Identical");
}

TEST(CompareTool, CountsTheRowsAScreenReaderIsNotGiven) {
  std::string newer;
  // Against an empty older text 600 lines are new. 100 of them are left over, so 500 are read out,
  // and the line feed after the last line adds no extra row.
  for (int i = 0; i < 600; ++i) newer += "line " + std::to_string(i) + "\n";
  const CompareTool::Card card{CompareReport::of("", newer), Mode::text};
  EXPECT_EQ(CompareTool::unspokenRows(card), "100 more lines");
  EXPECT_EQ(CompareTool::unspokenRows({CompareReport::of("a", "b"), Mode::text}), std::nullopt);
}

// ---- Transform and merge ---------------------------------------------------------------

TEST(TransformTool, AChainTransformsTheItemAndAFailureIsOnlySpoken) {
  const auto texts = TransformTool::forItem("user id=42   said hi");
  // No menu opens when the item has no text or, as the next line checks, when the panel has
  // closed. Both give an empty optional, not an empty list.
  EXPECT_EQ(TransformTool::menu(TransformTool::forItem(std::nullopt), {stripIDs}, false), std::nullopt);
  EXPECT_EQ(TransformTool::menu(texts, {stripIDs}, true), std::nullopt);
  const auto nodes = TransformTool::menu(texts, {stripIDs}, false);
  ASSERT_TRUE(nodes);

  // A chain with a regular expression was not run for the menu: it runs when picked.
  const auto chain = named(*nodes, "Strip ids");
  // Without a stored result, picked() has to run the chain itself on the texts it is given, so it
  // must get the same texts the menu was built from.
  EXPECT_FALSE(chain.result.has_value());
  const auto card = TransformTool::picked(chain, texts, false);
  ASSERT_TRUE(card.goesOn()) << describe(card);
  EXPECT_EQ(card.next->text, "user id=… said hi");
  EXPECT_EQ(card.next->title, "Strip ids");
  EXPECT_FALSE(card.next->isFix());
  EXPECT_EQ(card.next->hint(), "1 line · ↩ paste · Esc — back");

  // A recipe's result computed for the menu is the one used.
  const auto encoded = TransformTool::picked(named(*nodes, "Text → Base64"), texts, false);
  ASSERT_TRUE(encoded.goesOn());
  // The three spaces are still in the encoded text, because each pick starts from the original
  // item and not from the previous card's result.
  EXPECT_EQ(encoded.next->text, "dXNlciBpZD00MiAgIHNhaWQgaGk=");

  // Nothing picked, or the panel closed while the menu was open.
  EXPECT_EQ(describe(TransformTool::picked(std::nullopt, texts, false)), "drop");
  EXPECT_EQ(describe(TransformTool::picked(chain, texts, true)), "drop");

  // A failure is spoken, with no card.
  auto failing = chain;
  // A result set by hand is used as it stands, so the failure is reached without a chain that
  // really fails. The copy keeps the working chain intact.
  failing.result = TransformOutcome(Failure<transform::TransformFailure>{transform::TransformFailure::unchanged()});
  EXPECT_EQ(describe(TransformTool::picked(failing, texts, false)), "spoken: Nothing changed.");
}

TEST(TransformTool, TwoMarkedItemsMerge) {
  // Three marks: two texts and one that can no longer be read, besides one image left out.
  const auto texts = TransformTool::forMarks({"first", std::nullopt, "second"}, 1);
  // Readable texts keep the order of the marks, and the gap left by the unreadable one closes.
  EXPECT_EQ(texts.merging, (std::vector<std::string>{"first", "second"}));
  // One unreadable mark plus the one image passed in as already left out makes 2.
  EXPECT_EQ(texts.skipped, 2U);
  const auto nodes = TransformTool::menu(texts, {stripIDs}, false);
  ASSERT_TRUE(nodes);
  // Saved chains such as "Strip ids" are not offered for several marks. The single node is a
  // submenu, which named() opens to find its entries.
  ASSERT_EQ(nodes->size(), 1U) << "only the merge entries";
  const auto commas = named(*nodes, "with commas");
  ASSERT_TRUE(commas.mergeSeparator);
  const auto card = TransformTool::picked(commas, texts, false);
  ASSERT_TRUE(card.goesOn());
  EXPECT_EQ(card.next->text, "first, second");
  // The card title spells out the whole action, while the menu entry is just "with commas", and
  // the count of skipped items is added so that the user knows the result is not complete.
  EXPECT_EQ(card.next->title, "Merge with commas · skipped: 2");
  EXPECT_EQ(card.next->hint(), "1 line · ↩ paste · Esc — back");

  const auto lines = TransformTool::picked(named(*nodes, "with new lines"), texts, false);
  EXPECT_EQ(lines.next->text, "first\nsecond");
  EXPECT_EQ(lines.next->hint(), "2 lines · ↩ paste · Esc — back");

  // With one text left there is nothing to merge.
  const auto one = TransformTool::forMarks({"only", std::nullopt}, 1);
  // The option came from a menu built for two texts, but the count is checked again when it is
  // picked. Only one text is readable now, so no card appears.
  EXPECT_EQ(describe(TransformTool::picked(commas, one, false)), "drop");
  TransformOption option;
  option.chain.name = "Merge with spaces";
  // With 0 skipped the title is the option's name alone, without the skipped part.
  EXPECT_EQ(TransformTool::merge({"a", "b"}, " ", 0, option)->title, "Merge with spaces");
  EXPECT_EQ(TransformTool::merge({"a"}, " ", 0, option), std::nullopt);
}

TEST(ResultCard, CountsLines) {
  EXPECT_EQ(ResultCard::lineCount(""), 1U);
  EXPECT_EQ(ResultCard::lineCount("one"), 1U);
  // Two breaks make three lines, the last one empty, so a text is counted by its breaks plus one.
  EXPECT_EQ(ResultCard::lineCount("a\nb\n"), 3U);
  // CR LF is a single break, and the line separator and vertical tab are one each: three breaks,
  // four lines.
  EXPECT_EQ(ResultCard::lineCount("a\r\nb\u2028c\vd"), 4U);
  EXPECT_EQ(ResultCard::announcement(), "Result. Return to paste, Escape to go back");
}

// ---- Snippet fields card ---------------------------------------------------------------

TEST(SnippetFields, FillsTheFieldsAndPutsTheCaretWhereTheTemplateSays) {
  SnippetFields fields;
  // {Name} and {name} differ only in case and are one field, labelled as first written, so one
  // input fills both places. {cursor} marks a position and asks for no input.
  const auto letter = snippet("00000000-0000-4000-8000-000000000011", "Greeting",
                              "Dear {Name},\nsee you at {place}.{cursor} Bye, {name}");
  auto opening = fields.open(SnippetCard::of(letter, SnippetTemplate::parse(letter.body), std::nullopt), moment);
  EXPECT_FALSE(opening.pasteNow);
  EXPECT_EQ(opening.card.fields, (std::vector<std::string>{"Name", "place"}));
  EXPECT_EQ(opening.inputs, (std::vector<std::string>{"", ""}));
  // Empty inputs leave empty places in the preview instead of the placeholder names, and the
  // cursor mark is gone as well.
  EXPECT_EQ(opening.preview, "Dear ,\nsee you at . Bye, ");
  EXPECT_EQ(opening.card.title(), "Greeting");
  EXPECT_EQ(SnippetCard::hint(), "Tab · ↩ paste · Esc — back");
  EXPECT_EQ(opening.card.announcement(), "Greeting. Tab to move between fields, Return to paste, Escape to go back");

  EXPECT_EQ(fields.edited(opening.card, {"Olena", "the café"}, moment), "Dear Olena,\nsee you at the café. Bye, Olena");
  const auto paste = fields.paste(opening.card, {"Olena", "the café"}, moment);
  EXPECT_EQ(paste.text, "Dear Olena,\nsee you at the café. Bye, Olena");
  // The caret must move back over what follows {cursor}: " Bye, Olena" is 6 characters up to the
  // name and 5 in it, so 11. The count is made after filling in, since the name changes its
  // length.
  EXPECT_EQ(paste.cursorBack, 11U);
  // The log line holds counts and no pasted text. 43 counts visible characters: 11, the line feed,
  // 20 up to the full stop and 11 after it, with é as one.
  EXPECT_EQ(paste.log.rendered(), "snippet.paste fields=2 graphemes=43 cursorBack=11");

  // Opened again, the card starts with what was typed; another snippet's field of the same
  // name starts empty.
  EXPECT_EQ(fields.open(opening.card, moment).inputs, (std::vector<std::string>{"Olena", "the café"}));
  const auto other = snippet("00000000-0000-4000-8000-000000000012", "", "Hi {name}");
  // Typed values are kept per snippet, not per field name, so a name typed for one letter does not
  // turn up in another.
  EXPECT_EQ(fields.open(SnippetCard::of(other, SnippetTemplate::parse(other.body), std::nullopt), moment).inputs,
            (std::vector<std::string>{""}));
  // A count of inputs unlike the fields reads as no values.
  EXPECT_TRUE(opening.card.values({"only one"}).empty());
}

TEST(SnippetFields, ASnippetWithoutFieldsPastesAtOnce) {
  SnippetFields fields;
  const auto clip = snippet("00000000-0000-4000-8000-000000000013", "Sign", "— Olena, {clipboard}");
  // {clipboard} is filled from the last argument of of(), not by the user. It therefore makes no
  // field, and the snippet can be pasted without a card.
  const auto opening = fields.open(SnippetCard::of(clip, SnippetTemplate::parse(clip.body), std::string("Kyiv")),
                                   moment);
  ASSERT_TRUE(opening.pasteNow);
  EXPECT_EQ(opening.pasteNow->text, "— Olena, Kyiv");
  // No {cursor} in the template means no caret move at all; the log writes that as 0.
  EXPECT_EQ(opening.pasteNow->cursorBack, std::nullopt);
  EXPECT_EQ(opening.pasteNow->log.rendered(), "snippet.paste fields=0 graphemes=13 cursorBack=0");
  const auto dated = snippet("00000000-0000-4000-8000-000000000014", "", "{date}");
  const auto today = fields.open(SnippetCard::of(dated, SnippetTemplate::parse(dated.body), std::nullopt), moment);
  ASSERT_TRUE(today.pasteNow);
  // Day 19000 from the fixed moment, in the short en_US form and in UTC. Using the machine's own
  // clock, locale or zone would make this line fail elsewhere.
  EXPECT_EQ(today.pasteNow->text, "1/8/22");
}

TEST(SnippetFields, TabWrapsAroundTheInputs) {
  // Arguments are the current index, the direction and the number of inputs. Past the last one it
  // wraps: 2 + 1 = 3, which is 0 among three.
  EXPECT_EQ(SnippetFields::focusAfter(2, +1, 3), 0U);
  EXPECT_EQ(SnippetFields::focusAfter(0, -1, 3), 2U);
  EXPECT_EQ(SnippetFields::focusAfter(0, +1, 1), 0U);
  // With nothing focused the step starts from the first input, so forward leads to 1. The index 7
  // below is out of range and treated the same way; plain wrapping would have given 2.
  EXPECT_EQ(SnippetFields::focusAfter(std::nullopt, +1, 3), 1U);
  EXPECT_EQ(SnippetFields::focusAfter(7, +1, 3), 1U);
  // With no inputs there is no index to return, and the empty result also keeps a count of 0 away
  // from the wrapping.
  EXPECT_EQ(SnippetFields::focusAfter(0, +1, 0), std::nullopt);
}

// ---- Snippets in the panel -------------------------------------------------------------

TEST(PanelSnippets, CellsStatusAndWhatPickingASnippetComesTo) {
  // The three bodies lead to the three ways a pick can go: literal text with an escaped brace, a
  // field to type and a need for the clipboard. The last one has no name, so its title must come
  // from the body.
  const std::vector<Snippet> library = {
      snippet("00000000-0000-4000-8000-000000000001", "Braces", "a {{b} c"),
      snippet("00000000-0000-4000-8000-000000000002", "Letter", "Dear {name}"),
      snippet("00000000-0000-4000-8000-000000000003", "", "Signed\n{clipboard}"),
  };
  PanelModel model;
  model.showingSnippets = true;
  EXPECT_EQ(PanelSnippets::statusLine(model), "No snippets yet. Ctrl+E on a history row or Ctrl+, → Snippets");
  EXPECT_EQ(PanelSnippets::spokenResult(model), PanelSnippets::statusLine(model));
  // A query of one space already counts as a search, so the answer changes from the advice for an
  // empty library to nothing found.
  model.query = " ";
  EXPECT_EQ(PanelSnippets::statusLine(model), "nothing found");
  EXPECT_EQ(PanelSnippets::spokenResult(model), "Nothing found");
  // The query is cleared before the library is shown, so that all three rows are listed.
  model.query.clear();
  model.showSnippets(library);
  EXPECT_EQ(PanelSnippets::statusLine(model), "3 · Snippets · Ctrl+/ help");
  EXPECT_EQ(PanelSnippets::spokenResult(model), "3 results");

  const auto first = PanelSnippets::cell(model, 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->title, "Braces");
  EXPECT_EQ(first->time, "");
  EXPECT_EQ(first->hint, "Ctrl+1");
  EXPECT_EQ(first->accessibleValue, "a {{b} c");
  const auto third = PanelSnippets::cell(model, 2);
  EXPECT_EQ(third->title, "Signed");
  // A cell has one line, so the line break in the body is shown as a space. The title takes only
  // the first line of the body.
  EXPECT_EQ(third->source, "Signed {clipboard}");
  // Snippets have no time to show, so this slot carries a sign for placeholders; it stays empty
  // for literal text, as in the first cell. {clipboard} earns the sign too, though it asks for no
  // typing.
  EXPECT_EQ(third->time, "{}");
  EXPECT_EQ(third->accessibleValue, "with fields · Signed {clipboard}");
  EXPECT_EQ(PanelSnippets::cell(model, 3), std::nullopt);
  EXPECT_EQ(PanelSnippets::cell(library[0], 8).hint, "Ctrl+9");
  // Rows count from 0 and keys from 1, so row 8 has Ctrl+9 and row 9 has no digit key left.
  EXPECT_EQ(PanelSnippets::cell(library[0], 9).hint, std::nullopt);
  EXPECT_EQ(PanelSnippets::pasteCommand(2), PanelCommand::pasteIndex(3));

  const auto braces = PanelSnippets::pick(model, library[0].id);
  ASSERT_TRUE(braces);
  EXPECT_EQ(braces->road, PanelSnippets::Pick::Road::pasteNow);
  // "{{" stands for one literal brace, so what follows is not read as a field and the lone "}"
  // stays as it is.
  EXPECT_EQ(braces->text, "a {b} c");
  EXPECT_EQ(PanelSnippets::pick(model, library[1].id)->road, PanelSnippets::Pick::Road::fields);
  // The clipboard has to be read before this snippet can be filled, so the pick carries no
  // finished paste yet.
  EXPECT_EQ(PanelSnippets::pick(model, library[2].id)->road, PanelSnippets::Pick::Road::clipboardFirst);
  EXPECT_EQ(PanelSnippets::pick(model, *Uuid::parse("00000000-0000-4000-8000-000000000009")), std::nullopt);

  EXPECT_TRUE(PanelSnippets::mayOpenAfterClipboard(false, false, true));
  // Only false, false, true lets the card open; this line and the next two each change one
  // argument and are refused.
  EXPECT_FALSE(PanelSnippets::mayOpenAfterClipboard(true, false, true));
  EXPECT_FALSE(PanelSnippets::mayOpenAfterClipboard(false, true, true));
  EXPECT_FALSE(PanelSnippets::mayOpenAfterClipboard(false, false, false));
}

// Return in the snippet view: the model's effect starts the snippet tool at once, which pastes
// a snippet of literal text or opens the fields card for one with fields.
TEST(PanelSnippets, ReturnPastesTheSelectedSnippet) {
  const std::vector<Snippet> library = {snippet("00000000-0000-4000-8000-000000000001", "Plain", "just text"),
                                        snippet("00000000-0000-4000-8000-000000000002", "Letter", "Dear {name}")};
  PanelModel model;
  model.enterSnippets();
  model.showSnippets(library);
  // The selection counts from 0, so this is the second snippet, the one with a field.
  model.selection = 1;
  const auto call = PanelToolCall::of(model.apply(PanelCommand::pasteSelected()));
  ASSERT_TRUE(call);
  EXPECT_EQ(call->tool, PanelToolCall::Tool::pasteSnippet);
  EXPECT_TRUE(call->atOnce);
  EXPECT_EQ(PanelSnippets::pick(model, call->snippetID)->road, PanelSnippets::Pick::Road::fields);
  // pasteIndex counts from 1 and ignores the selection: row 0 is pasted while row 1 is still
  // selected.
  const auto first = PanelToolCall::of(model.apply(PanelCommand::pasteIndex(1)));
  const auto plain = PanelSnippets::pick(model, first->snippetID);
  EXPECT_EQ(plain->road, PanelSnippets::Pick::Road::pasteNow);
  EXPECT_EQ(plain->text, "just text");
}

TEST(PanelSnippets, KeepsAHistoryTextAsASnippetUpTo64KiB) {
  struct Row {
    const char* name;
    std::optional<std::string> text;
    bool dismissed;
    std::string step;
  };
  // The limit is 65,536 bytes inclusive. The first row is also dismissed, which shows that missing
  // text is reported before the closed panel drops the request.
  const std::vector<Row> table = {
      {"no text", std::nullopt, true, "notice: Only text can be a snippet"},
      {"the panel closed", "abc", true, "drop"},
      {"exactly 65,536 bytes", std::string(65536, 'a'), false, "next"},
      {"65,537 bytes", std::string(65537, 'a'), false, "notice: Too long for a snippet"},
  };
  for (const auto& row : table) EXPECT_EQ(describe(PanelSnippets::keep(row.text, row.dismissed)), row.step) << row.name;
  EXPECT_EQ(PanelSnippets::keep("body", false).next, "body");
}

TEST(PanelSnippets, TheRowMenu) {
  PanelModel model;
  // show() takes the value that beginRequest() has just returned and says whether it took the
  // rows, so the test stops here if it did not.
  ASSERT_TRUE(model.show({item("t", ClipKind::text), item("i", ClipKind::image), item("b", ClipKind::text, 1)},
                         model.beginRequest()));
  // Reads the model by reference, so marks set later in the test count. It dereferences the menu
  // directly and is only for rows that have one.
  auto enabled = [&](std::size_t row) {
    std::vector<bool> out;
    for (const auto& entry : *PanelSnippets::rowMenu(model, row, false)) out.push_back(entry.enabled);
    return out;
  };
  const auto menu = PanelSnippets::rowMenu(model, 0, false);
  ASSERT_TRUE(menu);
  std::vector<std::string> titles;
  for (const auto& entry : *menu) titles.push_back(entry.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Make a snippet", "Search in the browser", "Delete"}));
  EXPECT_EQ((*menu)[1].command, PanelCommand::searchSelected());
  EXPECT_EQ(enabled(0), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(enabled(1), (std::vector<bool>{false, false, true})) << "an image";
  // A blocked text may still be kept as a snippet, but it may not be sent to a search engine.
  EXPECT_EQ(enabled(2), (std::vector<bool>{true, false, true})) << "a blocked text";
  // Marks turn off every entry, even Delete on a row that is marked itself. The menu still opens,
  // unlike the three cases below, which give none at all.
  model.marks = {"t", "i"};
  EXPECT_EQ(enabled(0), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(PanelSnippets::rowMenu(model, 0, true), std::nullopt);
  EXPECT_EQ(PanelSnippets::rowMenu(model, 3, false), std::nullopt);
  model.showingSnippets = true;
  EXPECT_EQ(PanelSnippets::rowMenu(model, 0, false), std::nullopt);
}

// ---- Web search ------------------------------------------------------------------------

TEST(WebSearchTool, BuildsTheAddressAndOpensOnlyWebAddresses) {
  const std::string google = "https://www.google.com/search?q=";
  struct Row {
    const char* name;
    std::optional<std::string> text;
    bool dismissed;
    std::string step;
    std::string address;
  };
  std::string words;
  // 600 times "word " is 3,000 characters. The first 500 are 100 words with a space at the end;
  // that space is trimmed, so the expected address ends in "word" and not in "%20".
  for (int i = 0; i < 600; ++i) words += "word ";
  std::string cut;
  for (int i = 0; i < 100; ++i) cut += i ? "%20word" : "word";
  // A plus sign has to be escaped, since in a query string it would be read as a space. A link is
  // trimmed and opened directly instead of being searched for, and white space alone counts as
  // nothing to search.
  const std::vector<Row> table = {
      {"spaces", "a b c", false, "next", google + "a%20b%20c"},
      {"plus", "+", false, "next", google + "%2B"},
      {"cut at 500 characters", words, false, "next", google + cut},
      {"a link opens as itself", " https://example.com/a?b=c ", false, "next", "https://example.com/a?b=c"},
      {"blank", " \n ", false, "notice: Nothing to search", ""},
      {"no text", std::nullopt, false, "notice: Only text can be searched", ""},
      {"the panel closed", "a", true, "drop", ""},
  };
  for (const auto& row : table) {
    const auto step = WebSearchTool::searched(row.text, row.dismissed, SearchEngine::google);
    EXPECT_EQ(describe(step), row.step) << row.name;
    // Only a step that goes on holds a value, so the address is compared for those rows alone.
    if (step.goesOn()) {
      EXPECT_EQ(step.next->address, row.address) << row.name;
    }
  }
  const auto step = WebSearchTool::searched("a b c", false, SearchEngine::duckDuckGo);
  // The log names the engine and the length of the query, 5 for "a b c", but not the words.
  EXPECT_EQ(step.next->log.rendered(), "web.search engine=duckDuckGo graphemes=5");

  // Only http and https addresses reach the opener.
  std::vector<std::string> opened;
  const UrlOpener opener = [&](const std::string& address) { opened.push_back(address); };
  EXPECT_TRUE(WebSearch::open(step.next->address, opener));
  EXPECT_FALSE(WebSearch::open("file:///etc/passwd", opener));
  EXPECT_FALSE(WebSearch::open("javascript:alert(1)", opener));
  // The opener was called once: the two refused addresses returned false without reaching it.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://duckduckgo.com/?q=a%20b%20c"}));
}

// ---- Effects that open the tools ---------------------------------------------------------

TEST(PanelToolCall, EachToolEffectStartsItsTool) {
  using Tool = PanelToolCall::Tool;
  const auto snippetID = *Uuid::parse("00000000-0000-4000-8000-000000000001");
  const auto transform = PanelToolCall::of(PanelEffect::transform("a"));
  EXPECT_EQ(transform->tool, Tool::transform);
  EXPECT_EQ(transform->itemID, "a");
  EXPECT_FALSE(transform->atOnce);
  const auto merge = PanelToolCall::of(PanelEffect::merge({"b", "a"}, 1));
  EXPECT_EQ(merge->tool, Tool::transform);
  EXPECT_EQ(merge->itemID, std::nullopt) << "a merge works on its marks alone";
  // The marks arrive in the order given by the effect, not sorted, because that order decides the
  // merged text.
  EXPECT_EQ(merge->marks, (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(merge->skipped, 1);
  const auto compare = PanelToolCall::of(PanelEffect::compare("old", "new"));
  EXPECT_EQ(compare->older, "old");
  EXPECT_EQ(compare->newer, "new");
  EXPECT_EQ(PanelToolCall::of(PanelEffect::inspect("a"))->tool, Tool::inspect);
  EXPECT_EQ(PanelToolCall::of(PanelEffect::quickLook("a"))->tool, Tool::quickLook);
  EXPECT_EQ(PanelToolCall::of(PanelEffect::makeSnippet("a"))->tool, Tool::makeSnippet);
  EXPECT_EQ(PanelToolCall::of(PanelEffect::search("a"))->tool, Tool::search);
  const auto paste = PanelToolCall::of(PanelEffect::pasteSnippet(snippetID));
  EXPECT_EQ(paste->snippetID, snippetID);
  // atOnce is set for pasting a snippet and for showing help, but not for a transform.
  EXPECT_TRUE(paste->atOnce);
  EXPECT_TRUE(PanelToolCall::of(PanelEffect::plainCase(PanelEffect::Case::showHelp))->atOnce);
  // These effects start no tool. A refused comparison is among them, so it must not open the
  // compare card.
  for (const auto& effect : {PanelEffect::paste("a", false), PanelEffect::reload(), PanelEffect::nothing(),
                             PanelEffect::plainCase(PanelEffect::Case::compareRefused)}) {
    EXPECT_EQ(PanelToolCall::of(effect), std::nullopt) << effect;
  }
}

TEST(PanelTools, TextsInUkrainian) {
  const test::UkrainianMessages ukrainian;
  ASSERT_TRUE(ukrainian.ok());
  EXPECT_EQ(InspectorTool::title(), "Що в тексті");
  EXPECT_EQ(InspectorTool::hint(), "Ctrl+1…6 — виправити · Esc — закрити");
  EXPECT_EQ(CompareTool::title(), "Порівняти: старе → нове");
  // Ukrainian has a separate plural form for 2 to 4, "рядки", so the number has to pass through
  // the plural rules and not just be put before a fixed word.
  EXPECT_EQ(ResultCard::transformed("a\nb", "x").hint(), "2 рядки · ↩ вставити · Esc — назад");
  // The "notice: " prefix comes from describe() in this test and stays English; only the sentence
  // is translated.
  EXPECT_EQ(describe(InspectorTool::begin(std::nullopt, false)), "notice: Перевірити можна лише текст");
}
