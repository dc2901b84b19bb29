/*
 * Runs chains of steps through TextTransform::apply and checks the text or the TransformFailure
 * that comes out, then drives the replace functions beneath it directly. Each step works on the
 * output of the one before; the first failure ends the chain, and a final text equal to the input
 * is reported as unchanged. Tests that need their own size limit, cancel flag or start delay call
 * the detail functions, where compileReplace comes first and its result goes to replaceAll or
 * replaceAllWithin. Size limits are tested at their exact edge where that is cheap, and with
 * inputs that would grow far past them elsewhere.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "TextTransform/RegexReplace.h"
#include "TextTransform/TextTransform.h"

using namespace morvelt::transform;
using Step = TransformStep;
using F = TransformFailure;

namespace {
TransformChain chain(std::vector<TransformStep> steps) {
  return TransformChain{morvelt::Uuid{}, "test", std::move(steps)};
}

// The result text, or the failure printed.
std::string run(const std::vector<TransformStep>& steps, std::string_view text) {
  // Success and failure share one string, so a table row needs a single expected column.
  const auto result = TextTransform::apply(chain(steps), text);
  return result.ok() ? result.value() : "failure: " + testing::PrintToString(result.error());
}

// Has to print exactly as run does, prefix included, or no expected failure in the tables would
// match.
std::string failure(const TransformFailure& f) { return "failure: " + testing::PrintToString(f); }

// (?s) lets the dot cross line breaks, so one match takes the whole text. The empty match that may
// follow adds nothing either.
const Step everythingToNothing = Step::replace("(?s).*", "", false);
}  // namespace

TEST(TextTransform, RunsStepsInOrderAndReportsFailures) {
  struct Row {
    const char* name;
    // Step numbers in failures count from zero: in the row with a bad third step the first two
    // run, and the failure is badSeparator(2). A recipe's failure names the recipe instead of a
    // position. An emptied text is badInput for a recipe that follows, but empty() when the
    // emptying step is the last.
    std::vector<TransformStep> steps;
    // Split and join trim each piece and drop the blank ones, so "red, green, , blue" gives three
    // lines and " , ," leaves nothing, which is the failure empty(). Trimming happens even where
    // the separator does not occur. "\r\n" counts as one line break.
    std::string input;
    // The replace rows fix how a template is read. "$12" with a single group means group 1
    // followed by a literal 2, so "abc" becomes "a2bc". A group that took no part yields nothing.
    // A backslash makes the next character literal, and one at the very end disappears. A
    // reference to a group that does not exist is badPattern even when the pattern matches
    // nowhere.
    std::string expected;
  };
  // An empty text is reported before a missing step. The comparison with the input treats
  // canonically equivalent texts as equal, so swapping "e" plus accent for the single letter is no
  // change. The last row splits its literal after \xFF because a hex escape takes every hex digit
  // that follows, and "b" is one.
  const Row rows[] = {
      {"empty text, no steps", {}, "", failure(F::empty())},
      {"empty text", {Step::builtin(BuiltinRecipe::dedent)}, "", failure(F::empty())},
      {"no steps", {}, "text", failure(F::unchanged())},
      {"encode then decode",
       {Step::builtin(BuiltinRecipe::base64Encode), Step::builtin(BuiltinRecipe::base64Decode)},
       "Привіт",
       failure(F::unchanged())},
      {"first bad pattern wins", {Step::replace("(", "", false), Step::split("")}, "abc", failure(F::badPattern(0))},
      {"third step empty separator",
       {Step::replace("a", "b", false), Step::join("\\n"), Step::split("")},
       "a,b",
       failure(F::badSeparator(2))},
      {"recipe after emptying",
       {everythingToNothing, Step::builtin(BuiltinRecipe::urlEncode)},
       "abc",
       failure(F::badInput(BuiltinRecipe::urlEncode))},
      {"emptying last", {everythingToNothing}, "abc", failure(F::empty())},
      {"recipe without result",
       {Step::builtin(BuiltinRecipe::base64Decode)},
       "###",
       failure(F::badInput(BuiltinRecipe::base64Decode))},
      {"split by comma", {Step::split(",")}, "red, green, , blue", "red\ngreen\nblue"},
      {"split without separator trims", {Step::split(";")}, "  one item \n", "one item"},
      {"split with nothing to do", {Step::split(";")}, "one item", failure(F::unchanged())},
      {"split lines", {Step::split("\\n")}, "a\r\n b \n\nc", "a\nb\nc"},
      {"split at backslash", {Step::split("\\\\")}, "a\\b", "a\nb"},
      {"split at lone backslash", {Step::split("\\")}, "a\\b", "a\nb"},
      {"split leaves nothing", {Step::split(",")}, " , ,", failure(F::empty())},
      {"join with tab", {Step::join("\\t")}, "  one \n\n two\t\n   \nthree  ", "one\ttwo\tthree"},
      {"join Windows lines", {Step::join("|")}, "a\r\nb\r\n\r\nc", "a|b|c"},
      {"join with unknown escape", {Step::join("\\x")}, "a\nb", "a\\xb"},
      {"join leaves nothing", {Step::join(",")}, " \n\t", failure(F::empty())},
      {"replace with groups", {Step::replace("(\\w+)@(\\w+)", "$2 at $1", false)}, "me@home", "home at me"},
      {"replace with escaped dollar", {Step::replace("\\d+", "\\$$0", false)}, "cost 5", "cost $5"},
      {"case-insensitive", {Step::replace("hello", "bye", true)}, "HeLLo there", "bye there"},
      {"case-sensitive", {Step::replace("hello", "bye", false)}, "HeLLo", failure(F::unchanged())},
      {"anchors match the whole text only", {Step::replace("^x|x$", "-", false)}, "x\nx\nx", "-\nx\n-"},
      {"dot stops at line breaks", {Step::replace(".+", "L", false)}, "ab\ncd", "L\nL"},
      {"empty matches", {Step::replace("", "-", false)}, "ab", "-a-b-"},
      {"bad template with no match", {Step::replace("(z)", "$2", false)}, "abc", failure(F::badPattern(0))},
      {"lone dollar", {Step::replace("a", "$", false)}, "abc", failure(F::badPattern(0))},
      {"group that did not take part", {Step::replace("(x)?b", "[$1]", false)}, "abc", "a[]c"},
      {"greedy group digits", {Step::replace("(a)", "$12", false)}, "abc", "a2bc"},
      {"backslash makes the next character literal", {Step::replace("b", "\\u0041\\$1\\", false)}, "abc", "au0041$1c"},
      {"whole match", {Step::replace("[aeiou]", "<$0>", true)}, "Ice", "<I>c<e>"},
      {"canonically equal result",
       {Step::replace("e\xCC\x81", "\xC3\xA9", false)},
       "cafe\xCC\x81",
       failure(F::unchanged())},
      // Reading the text only turns a stray byte into U+FFFD: that is no change the user asked for.
      {"nothing matched in a text with a stray byte",
       {Step::replace("z", "y", false)},
       "a\xFF"
       "b",
       failure(F::unchanged())},
  };
  for (const Row& row : rows) EXPECT_EQ(run(row.steps, row.input), row.expected) << row.name;
}

TEST(TextTransform, InputLimitIsExactAndChecksBeforeAnyStep) {
  const std::string atLimit(TextTransform::inputLimit, 'a');
  // Exactly 262,144 bytes are still accepted. The anchor matches once, so the rest of the text
  // must come through untouched.
  EXPECT_EQ(run({Step::replace("^a", "b", false)}, atLimit), "b" + atLimit.substr(1));
  // A multi-byte character counts by its UTF-8 bytes.
  const std::string overByOne = atLimit.substr(1) + "ї";
  ASSERT_EQ(overByOne.size(), TextTransform::inputLimit + 1);
  // The pattern does not compile and the next chain has no steps, so getting tooLong both times
  // shows that the size is checked before either.
  EXPECT_EQ(run({Step::replace("(", "", false)}, overByOne), failure(F::tooLong(262'144)));
  EXPECT_EQ(run({}, atLimit + "b"), failure(F::tooLong(262'144)));
  // Results between steps may outgrow the input limit.
  const auto grown = TextTransform::apply(chain({Step::builtin(BuiltinRecipe::base64Encode)}), atLimit);
  ASSERT_TRUE(grown.ok());
  // Base64 writes four characters for three bytes, which makes roughly 349,500 here.
  EXPECT_GT(grown.value().size(), TextTransform::inputLimit);
}

TEST(TextTransform, GrowingChainStopsAtTheResultLimit) {
  // Each base64Encode adds a third: 256 KiB passes 16 MiB at the fifteenth step.
  const std::string text(TextTransform::inputLimit, 'x');
  // The parentheses matter: they make twenty copies of the step. Twenty is more than the fifteen
  // needed, so the chain has to stop before its end.
  const auto grown = TextTransform::apply(chain(std::vector(20, Step::builtin(BuiltinRecipe::base64Encode))), text);
  ASSERT_FALSE(grown.ok());
  // tooLong carries the limit that was passed: 16 MiB for a result, 262,144 for an input.
  EXPECT_EQ(grown.error(), F::tooLong(16 * 1024 * 1024));

  detail::ReplaceError error{};
  const auto compiled = detail::compileReplace("a", "0123456789", false, &error);
  ASSERT_TRUE(compiled);
  std::atomic<bool> cancel{false};
  std::string out;
  // Twenty matches of ten characters would make 200, past the limit of 100. Ten matches make
  // exactly 100, which still fits.
  EXPECT_EQ(detail::replaceAll(*compiled, icu::UnicodeString(u"aaaaaaaaaaaaaaaaaaaa"), cancel, 100, out),
            detail::ReplaceStatus::tooLong);
  EXPECT_EQ(detail::replaceAll(*compiled, icu::UnicodeString(u"aaaaaaaaaa"), cancel, 100, out),
            detail::ReplaceStatus::done);
  // The same string went through the refused call above, so a size of 100 also shows that nothing
  // of that call is left in it.
  EXPECT_EQ(out.size(), 100u);
}

TEST(TextTransform, EveryStepStopsAsSoonAsItsTextPassesTheLimit) {
  const F pastResultLimit = F::tooLong(16 * 1024 * 1024);
  // 511 levels of arrays around numbers: pretty-printed, every number's line is indented by
  // 1,022 spaces, some 130 MB in all.
  std::string deep = std::string(511, '[');
  while (deep.size() + 514 < TextTransform::inputLimit) deep += "1,";
  deep += "1" + std::string(511, ']');
  // 131,072 short lines joined by 8,000 bytes would make a gigabyte.
  std::string lines;
  // Two bytes a line make exactly 262,144, the most a chain accepts.
  for (int k = 0; k < 131'072; ++k) lines += "a\n";
  struct Row {
    const char* name;
    std::vector<Step> steps;
    // A reference, so the texts must be declared before the rows and outlive them.
    const std::string& text;
    F expected;
  };
  const std::string ones = "[" + std::string(1000, '1') + "]";
  // Each of the 1000 digits in ones becomes 301 characters. The replace gives about 301,000, more
  // than a chain's input may have but far below the result limit, so it is the recipe that refuses
  // the text.
  const std::string manyOnes = "1," + std::string(299, '1');
  const Row rows[] = {
      {"jsonPretty of a deep document", {Step::builtin(BuiltinRecipe::jsonPretty)}, deep, pastResultLimit},
      {"join with a long separator", {Step::join(std::string(8000, 'x'))}, lines, pastResultLimit},
      // A recipe that parses takes no more than a chain's input, however an earlier step grew it.
      {"jsonPretty after a replace that grew the text",
       {Step::replace("1", manyOnes, false), Step::builtin(BuiltinRecipe::jsonPretty)},
       ones,
       F::tooLong(262'144)},
      {"sqlFormat after a replace that grew the text",
       {Step::replace("1", "select 1;" + std::string(300, ' '), false), Step::builtin(BuiltinRecipe::sqlFormat)},
       ones,
       F::tooLong(262'144)},
  };
  for (const auto& row : rows) {
    const auto result = TextTransform::apply(chain(row.steps), row.text);
    ASSERT_FALSE(result.ok()) << row.name;
    EXPECT_EQ(result.error(), row.expected) << row.name;
  }

  // A template that repeats the whole match multiplies the text within one match: the
  // replacement stops at the piece that passes the limit.
  std::string hundredTimes;
  for (int k = 0; k < 100; ++k) hundredTimes += "$0";
  const auto compiled = detail::compileReplace("(?s).+", hundredTimes, false);
  ASSERT_TRUE(compiled);
  std::atomic<bool> cancel{false};
  std::string out;
  // The pattern matches the ten characters once and the template repeats them a hundred times,
  // making 1000. A limit of 500 is passed inside that single match, while 1000 fits exactly.
  EXPECT_EQ(detail::replaceAll(*compiled, icu::UnicodeString(u"0123456789"), cancel, 500, out),
            detail::ReplaceStatus::tooLong);
  EXPECT_EQ(detail::replaceAll(*compiled, icu::UnicodeString(u"0123456789"), cancel, 1000, out),
            detail::ReplaceStatus::done);

  // A recipe stops at the limit it is given.
  EXPECT_EQ(apply(BuiltinRecipe::linesJoinedBySemicolon, "a\nb\nc", 7).value(), "a; b; c");
  EXPECT_EQ(apply(BuiltinRecipe::linesJoinedBySemicolon, "a\nb\nc", 6).error(), RecipeFailure::tooLong);
  EXPECT_EQ(apply(BuiltinRecipe::jsonPretty, "[[1]]", 8).error(), RecipeFailure::tooLong);
  EXPECT_EQ(apply(BuiltinRecipe::urlEncode, "a b", 4).error(), RecipeFailure::tooLong);
}

TEST(TextTransform, CatastrophicPatternTimesOutAtItsStep) {
  // Nested quantifiers on a long run that cannot match backtrack without end.
  const std::string text = std::string(200'000, 'a') + "!";
  // The first step matches nothing and hands the text on without failing, so the timeout belongs
  // to step 1.
  EXPECT_EQ(run({Step::replace("b", "c", false), Step::replace("(a+)+$", "x", false)}, text), failure(F::timedOut(1)));
  // Without a "b" to end on, the matcher can try every way of cutting the run into "a" and "aa", a
  // number that grows exponentially with its length.
  EXPECT_EQ(run({Step::replace("(a|aa)+b", "x", true)}, std::string(5000, 'a')), failure(F::timedOut(0)));
}

TEST(TextTransform, CancelledWorkStops) {
  const auto compiled = detail::compileReplace("(a+)+$", "x", false);
  ASSERT_TRUE(compiled);
  // Set before the call, so the outcome is stopped although no deadline is passed in.
  std::atomic<bool> cancel{true};
  std::string out;
  EXPECT_EQ(detail::replaceAll(*compiled, icu::UnicodeString::fromUTF8(std::string(100'000, 'a') + "!"), cancel,
                               TextTransform::resultLimit, out),
            detail::ReplaceStatus::stopped);
}

TEST(TextTransform, AStepsDeadlineCountsOnlyTheTimeItsThreadWorks) {
  // A starved machine may start a step's thread late, or run it only now and then: that wait is
  // not the step's. The thread is held here past the whole deadline before it starts.
  using Clock = std::chrono::steady_clock;
  // Twice the deadline: a clock that started with the call would run out before the step began,
  // and the first row could not finish as done.
  const auto hold = 2 * TextTransform::stepDeadline;
  struct Row {
    const char* pattern;
    std::string text;
    detail::ReplaceStatus status;
    std::string result;
  };
  const Row rows[] = {
      {"(\\d)", "1x", detail::ReplaceStatus::done, "<1>x"},
      // A runaway step started late is still stopped, a whole deadline after its start.
      {"(a+)+$", std::string(200'000, 'a') + "!", detail::ReplaceStatus::stopped, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.pattern);
    const auto compiled = detail::compileReplace(row.pattern, "<$1>", false);
    ASSERT_TRUE(compiled);
    const auto start = Clock::now();
    // The last argument is called on the step's thread ahead of the work, which is where the delay
    // is put in.
    const auto outcome = detail::replaceAllWithin(*compiled, row.text, TextTransform::stepDeadline,
                                                  TextTransform::resultLimit, [&] { std::this_thread::sleep_for(hold); });
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(outcome.text, row.result);
    // Only lower bounds are checked, since a busy machine may take longer. The runaway row must
    // last the hold plus one whole deadline, which shows that the wait was not charged to the
    // step.
    EXPECT_GE(Clock::now() - start, row.status == detail::ReplaceStatus::done ? hold : hold + TextTransform::stepDeadline);
  }
}

TEST(TextTransform, ConcurrentCallsAreIndependent) {
  std::vector<std::thread> threads;
  // Sized before any thread starts, so each thread writes its own element without a lock and
  // nothing is reallocated.
  std::vector<std::string> results(6);
  for (std::size_t i = 0; i < results.size(); ++i) {
    // i is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([i, &results] {
      results[i] = run({Step::replace("(\\d)", "<$1>", false), Step::join("+")}, std::to_string(i) + "\n" + "x");
    });
  }
  for (auto& t : threads) t.join();
  for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], "<" + std::to_string(i) + ">+x");
}

TEST(TextTransform, RecipeAsAChainOfOne) {
  // Pretty-printing a bare number gives the same text, and that is a failure here just as in a
  // chain.
  EXPECT_EQ(TextTransform::apply(BuiltinRecipe::jsonPretty, "7").error(), F::unchanged());
  EXPECT_EQ(TextTransform::apply(BuiltinRecipe::urlEncode, "a b").value(), "a%20b");
}
