/*
 * Checks Unicode text handling against hand-picked strings: clusters, normalisation, case,
 * validity, offsets and character classes. The same text has different lengths in bytes, UTF-16
 * units and clusters, so each expected number belongs to one of these measures. Malformed input is
 * written as raw byte escapes.
 */
#include <gtest/gtest.h>

#include "Platform/Base/Unicode.h"

namespace u = morvelt::unicode;

TEST(Unicode, CountsExtendedGraphemeClusters) {
  struct Row {
    const char* text;
    std::size_t clusters;
  };
  // Several scalars can form one cluster: a letter with its accent, CR LF, emoji joined by U+200D,
  // or two regional indicators making a flag. So "a\r\nb" counts 3, not 4.
  const Row rows[] = {
      {"", 0},
      {"hello", 5},
      {"привіт", 6},
      {"e\u0301", 1},
      {"\r\n", 1},
      {"\U0001F469\u200D\U0001F4BB", 1},
      {"\U0001F1FA\U0001F1E6", 1},
      {"a\r\nb", 3},
  };
  for (const auto& r : rows) EXPECT_EQ(u::graphemeCount(r.text), r.clusters) << r.text;
}

TEST(Unicode, PrefixBytesStopOnClusterBoundaries) {
  // One cluster here is "e" (1 byte) plus U+0301 (2 bytes), so the cut falls at 3 and does not
  // split them.
  EXPECT_EQ(u::graphemePrefixBytes("e\u0301x", 1), 3u);
  // Asking for more clusters than there are gives the whole length.
  EXPECT_EQ(u::graphemePrefixBytes("abc", 9), 3u);
  EXPECT_EQ(u::graphemePrefixBytes("abc", 0), 0u);
}

TEST(Unicode, NormalisesAndComparesCanonically) {
  EXPECT_EQ(u::nfc("e\u0301"), "\u00e9");
  EXPECT_TRUE(u::canonicallyEqual("e\u0301", "\u00e9"));
  EXPECT_FALSE(u::canonicallyEqual("e", "\u00e9"));
  EXPECT_TRUE(u::isNFC("\u00e9"));
  EXPECT_FALSE(u::isNFC("e\u0301"));
}

TEST(Unicode, FullLocaleIndependentCaseMapping) {
  EXPECT_EQ(u::lowercased("ПРИВІТ Hello"), "привіт hello");
  // Full mapping can lengthen the text: one sharp s becomes two letters.
  EXPECT_EQ(u::uppercased("stra\u00dfe"), "STRASSE");
  EXPECT_EQ(u::lowercased("I"), "i");  // no Turkish dotless i
}

TEST(Unicode, DecodesMalformedBytesAsReplacement) {
  EXPECT_TRUE(u::isValidUtf8("привіт \uFFFD"));
  EXPECT_FALSE(u::isValidUtf8("\xC3"));
  EXPECT_FALSE(u::isValidUtf8("\xED\xA0\x80"));  // encoded surrogate
  EXPECT_FALSE(u::isValidUtf8("\xC0\xAF"));      // overlong
}

TEST(Unicode, Utf16LengthsAndRoundTrip) {
  EXPECT_EQ(u::utf16Length("a\U0001F600"), 3u);
  EXPECT_EQ(u::toUtf8(u::toUtf16("ґа\U0001F600")), "ґа\U0001F600");
  // UTF-16 offsets to byte offsets: "a" 1 byte, "ґ" 2, the emoji 4 bytes and 2 units.
  const std::string text = "aґ\U0001F600b";
  // The text has 5 units and 8 bytes. Unit 3 lies between the emoji's two surrogates and moves
  // forward to its end, byte 7; unit 6 is past the end and stops at 8.
  const std::size_t units[] = {0, 1, 2, 3, 4, 5, 6};
  const std::size_t bytes[] = {0, 1, 3, 7, 7, 8, 8};
  for (std::size_t i = 0; i < std::size(units); ++i) EXPECT_EQ(u::utf8Offset(text, units[i]), bytes[i]) << units[i];
}

TEST(Unicode, LetterMeansAlphabeticFirstScalar) {
  EXPECT_TRUE(u::isLetter("ї"));
  EXPECT_TRUE(u::isLetter("e\u0301"));
  EXPECT_FALSE(u::isLetter("1"));
  EXPECT_TRUE(u::isLetter("\u02BC"));  // modifier letter apostrophe is alphabetic
  EXPECT_FALSE(u::isLetter("'"));
  EXPECT_FALSE(u::isLetter(""));
}

TEST(Unicode, PlainTextFastPathsAgreeWithTheFullAlgorithms) {
  // Texts that mix plain scalars with ones that join clusters or need composition.
  struct Row {
    const char* text;
    std::size_t clusters;
    bool nfc;
  };
  // The two properties are independent: U+0483 joins the "a" before it but has no composed form,
  // so that row is one cluster fewer and still NFC. The two Hangul jamo are one cluster and do
  // compose. U+200D between plain letters attaches to "x" without joining "y".
  const Row rows[] = {
      {"привіт", 6, true},        {"i\u0308", 1, false},      {"ї", 1, true},
      {"\u0439", 1, true},        {"\u0438\u0306", 1, false}, {"a\u0483b", 2, true},
      {"\x02\x02п\x03", 4, true}, {"\u02BC\u2019x", 3, true}, {"\u1100\u1161", 1, false},
      {"x\u200Dy", 2, true},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(u::graphemeCount(r.text), r.clusters) << r.text;
    EXPECT_EQ(u::isNFC(r.text), r.nfc) << r.text;
  }
  EXPECT_EQ(u::nfc("\u0438\u0306"), "\u0439");
}

TEST(Unicode, NumericAndPunctuationClasses) {
  EXPECT_TRUE(u::isNumeric(U'7'));
  // Fractions and letter-like numerals count too, not just decimal digits.
  EXPECT_TRUE(u::isNumeric(U'\u00BD'));
  EXPECT_TRUE(u::isNumeric(U'\u2167'));  // roman numeral eight
  EXPECT_FALSE(u::isNumeric(U'x'));
  EXPECT_TRUE(u::isPunctuationOrSymbol(U','));
  EXPECT_TRUE(u::isPunctuationOrSymbol(U'$'));
  EXPECT_TRUE(u::isPunctuationOrSymbol(U'\u00AB'));
  EXPECT_FALSE(u::isPunctuationOrSymbol(U' '));
  EXPECT_FALSE(u::isPunctuationOrSymbol(U'я'));
}
