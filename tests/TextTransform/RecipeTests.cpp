/*
 * Runs the built-in recipes through apply(), which takes a recipe and a text and gives either the
 * new text or nothing. Most tests are tables handed to check(), where an empty optional means that
 * the input does not suit the recipe. The Unix time test differs: its result depends on the
 * process-wide ICU locale and time zone, so it sets both first. The JSON and SQL recipes get short
 * tables that cover a normal result and a refusal.
 */
#include <gtest/gtest.h>

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <string>

#include "TextTransform/BuiltinRecipe.h"

using namespace morvelt::transform;
using R = BuiltinRecipe;

namespace {
// An expected empty optional is not the same as an expected empty string; the comparison in
// check() tells them apart.
struct Row {
  BuiltinRecipe recipe;
  std::string input;
  std::optional<std::string> output;  // nothing: no result
};

void check(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    // A failed row does not stop the loop, so the message has to name the recipe and the input.
    EXPECT_EQ(apply(row.recipe, row.input), row.output) << rawValue(row.recipe) << " on «" << row.input << "»";
  }
}
}  // namespace

TEST(BuiltinRecipes, EveryRecipeGivesNothingForAnEmptyText) {
  for (BuiltinRecipe recipe : allBuiltinRecipes) EXPECT_EQ(apply(recipe, ""), std::nullopt) << rawValue(recipe);
}

TEST(BuiltinRecipes, Base64) {
  // One byte fills two characters and needs two pads: "a" is 01100001, cut into 011000 (Y) and
  // 010000 (Q), so "YQ==". Decoding drops whitespace anywhere, even between the pads, before it
  // looks at groups of four.
  check({
      {R::base64Encode, "Привіт, світ!", "0J/RgNC40LLRltGCLCDRgdCy0ZbRgiE="},
      {R::base64Encode, "a", "YQ=="},
      {R::base64Encode, "ab", "YWI="},
      {R::base64Encode, "abc", "YWJj"},
      {R::base64Decode, "0J/RgNC40LLRltGCLCDRgdCy0ZbRgiE=", "Привіт, світ!"},
      {R::base64Decode, "  0J/RgNC4\n  0LLRltGC\r\n  LCDRgdCy\n  0ZbRgiE=\n", "Привіт, світ!"},
      {R::base64Decode, "YQ==", "a"},
      {R::base64Decode, "Y Q = =", "a"},
      {R::base64Decode, "YWI", std::nullopt},       // not whole groups
      {R::base64Decode, "YQ==YQ==", std::nullopt},  // padding before the end
      {R::base64Decode, "/w==", std::nullopt},      // byte FF is not UTF-8
      {R::base64Decode, "### ...", std::nullopt},   // nothing in the alphabet
      {R::base64Decode, "====", std::nullopt},
  });
  for (const char* text : {"x", "hello world", "Ще не вмерла 🇺🇦", "tab\tand\nlines"}) {
    // The inner result is dereferenced unchecked, which holds as long as no text in the list is
    // empty.
    EXPECT_EQ(apply(R::base64Decode, *apply(R::base64Encode, text)), text);
  }
}

TEST(BuiltinRecipes, PercentCoding) {
  // The encoder works on UTF-8 bytes, so "ї" (U+0457) becomes %D1%97, and it escapes even - . _
  // and ~. The decoder takes hex digits in either case and leaves "+" alone instead of making it a
  // space. One malformed escape, or bytes that are not UTF-8, refuses the whole text.
  check({
      {R::urlEncode, "a b", "a%20b"},
      {R::urlEncode, "Az09-._~", "Az09%2D%2E%5F%7E"},
      {R::urlEncode, "ї", "%D1%97"},
      {R::urlDecode, "a%20b%2fc", "a b/c"},
      {R::urlDecode, "%D1%97+1", "ї+1"},
      {R::urlDecode, "plain", "plain"},
      {R::urlDecode, "%G1", std::nullopt},
      {R::urlDecode, "%4", std::nullopt},
      {R::urlDecode, "100%", std::nullopt},
      {R::urlDecode, "%FF", std::nullopt},
  });
}

TEST(BuiltinRecipes, JsonPretty) {
  // Keys are sorted, while 1.50 keeps its zero and the slashes stay unescaped. The text may also
  // be a reply with a fenced block, in which case the prose around it is dropped.
  check({
      {R::jsonPretty, R"({"url": "https://x.org/a", "b": [1, {"c": null}], "a": 1.50})",
       "{\n  \"a\": 1.50,\n  \"b\": [\n    1,\n    {\n      \"c\": null\n    }\n  ],\n  \"url\": \"https://x.org/a\"\n}"},
      {R::jsonPretty, "42", "42"},
      {R::jsonPretty, "Reply: ```json\n{\"k\":[]}\n```", "{\n  \"k\": []\n}"},
      {R::jsonPretty, "no json here", std::nullopt},
  });
}

TEST(BuiltinRecipes, UnixTime) {
  // ICU calls do nothing when the status they get already holds an error, so it has to start as
  // U_ZERO_ERROR.
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("en_US"), status);
  ASSERT_TRUE(U_SUCCESS(status));
  // apply() has no parameter for a locale or a zone, so the defaults must be in place before the
  // first call of shown(). adoptDefault takes ownership of the zone, and both settings stay in
  // force for later tests in the same process.
  icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("UTC"));
  const auto shown = [](const char* text) { return apply(R::unixTime, text).value_or("-"); };
  // 1700000000 s is 2023-11-14 22:13:20 UTC.
  const std::string seconds = shown("1700000000");
  // Matching fragments leaves the separators and the kind of space before PM open.
  EXPECT_NE(seconds.find("Nov 14, 2023"), std::string::npos) << seconds;
  EXPECT_NE(seconds.find("10:13:20"), std::string::npos) << seconds;
  EXPECT_EQ(shown(" 1700000000123\n"), seconds);  // 13 digits: milliseconds
  EXPECT_EQ(shown("+1700000000"), seconds);
  EXPECT_NE(shown("99999999999").find("5138"), std::string::npos);   // 11 digits: still seconds
  EXPECT_NE(shown("100000000000").find("1973"), std::string::npos);  // 12 digits: milliseconds
  EXPECT_NE(shown("-1000000000").find("1938"), std::string::npos);   // 11 with the sign: seconds
  EXPECT_NE(shown("-10000000000").find("1969"), std::string::npos);  // 12 with the sign: milliseconds
  // The twenty nines exceed the range of a 64-bit integer, so they are refused, not wrapped to
  // some date.
  for (const char* bad : {"1700000000.5", "17e8", "", " ", "-", "12 34", "99999999999999999999", "0x10"}) {
    EXPECT_EQ(apply(R::unixTime, bad), std::nullopt) << bad;
  }
}

TEST(BuiltinRecipes, LinesAndWords) {
  // Lines are trimmed and blank ones dropped before joining, so no separator stands next to an
  // empty item. Splitting by comma or semicolon trims and drops in the same way, and line breaks
  // divide items too: "a\r\nb, c" gives three. Words also end at a no-break space or an em space.
  check({
      {R::linesToCommaList, "  apples\n\n\tpears  \r\n \n plums", "apples, pears, plums"},
      {R::linesToCommaList, " \n\t\n", std::nullopt},
      {R::wordsToLines, "one\ttwo\nthree\u00A0four  five", "one\ntwo\nthree\nfour\nfive"},
      {R::wordsToLines, " \u2003\n\t", std::nullopt},
      {R::joinLines, " a \n\n b\r\nc\u2028d ", "a b c d"},
      {R::linesJoinedBySpace, " a \n\n b\r\nc\u2028d ", "a b c d"},
      {R::linesJoinedBySemicolon, "a\nb\n", "a; b"},
      {R::linesJoinedByTab, "a\n  b", "a\tb"},
      {R::linesJoinedByBlankLine, "a\nb\n\n\nc", "a\n\nb\n\nc"},
      {R::linesJoinedBySemicolon, "\n \n", std::nullopt},
      {R::splitByComma, "red, green,,  blue ,\n", "red\ngreen\nblue"},
      {R::splitByComma, "a\r\nb, c", "a\nb\nc"},
      {R::splitBySemicolon, "x; y ;z", "x\ny\nz"},
      {R::splitByTab, "x\ty\t\tz", "x\ny\nz"},
      {R::splitByComma, " , ,", std::nullopt},
  });
  // The two recipes have to agree on less common line breaks as well: U+2029, U+0085 and the
  // vertical tab.
  for (const char* text : {"a\nb", "  x  \r\n\r\n y", "\u2029one\u0085two\vthree"}) {
    EXPECT_EQ(apply(R::joinLines, text), apply(R::linesJoinedBySpace, text)) << text;
  }
}

TEST(BuiltinRecipes, CollapseSpaces) {
  // Leading indentation, line endings and no-break spaces survive. Runs of spaces and tabs inside
  // a line shrink to one space, and those at its end go, which leaves a blank line empty.
  check({
      {R::collapseSpaces, "\tindented   text \t here  \n    \nnext  line\r\nend\u00A0\u00A0x",
       "\tindented text here\n\nnext line\r\nend\u00A0\u00A0x"},
      {R::collapseSpaces, "  \n \n", std::nullopt},
      {R::collapseSpaces, "   a", "   a"},
  });
}

TEST(BuiltinRecipes, UnwrapPDF) {
  // A hyphen at a line's end is removed when a letter stands before it and a lowercase letter
  // follows. "well-\nKnown" and "3-\nspeed" fail one half of that, so they keep the hyphen and get
  // a space. A soft hyphen marks a break by itself and goes. Any number of blank lines becomes one
  // paragraph break.
  check({
      {R::unwrapPDF, "The experi-\nment was long", "The experiment was long"},
      {R::unwrapPDF, "A well-\nKnown fact", "A well- Known fact"},
      {R::unwrapPDF, "Model 3-\nspeed", "Model 3- speed"},
      {R::unwrapPDF, "hyphen\u00AD\nation here", "hyphenation here"},
      {R::unwrapPDF, "пере-\nклад", "переклад"},
      {R::unwrapPDF, "First para\ncontinues.\n\n\n\nSecond one.", "First para continues.\n\nSecond one."},
      {R::unwrapPDF, "  line one  \r\n  line two\r\n\r\nnext\r\n", "line one line two\n\nnext"},
      {R::unwrapPDF, " \n\t\n", std::nullopt},
  });
}

TEST(BuiltinRecipes, Dedent) {
  // The shared indentation of the non-blank lines is removed: 4 of 4 and 4 of 6 spaces leave "a"
  // and "  b". A tab and spaces share nothing. Blank lines do not lower the shared width; the one
  // with three spaces just becomes empty.
  check({
      {R::dedent, "    a\n      b\n    c", "a\n  b\nc"},
      {R::dedent, "\tx\n    y", "\tx\n    y"},  // nothing in common: the text itself
      {R::dedent, "    a\n   \n    b", "a\n\nb"},
      {R::dedent, "  a\r\n \r\n  b\r\n", "a\r\n\r\nb\r\n"},
      {R::dedent, "  \n\t\n", std::nullopt},
  });
}

TEST(BuiltinRecipes, SqlFormat) {
  check({
      {R::sqlFormat, "select a, b from t where x = 1", "SELECT\n  a,\n  b\nFROM t\nWHERE x = 1"},
      {R::sqlFormat, "Please select the best option from the list and update me when you are done.", std::nullopt},
      {R::sqlFormat, "select 'unclosed from t", std::nullopt},
  });
}
