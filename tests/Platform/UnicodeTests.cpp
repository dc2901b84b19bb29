/*
 * Checks the Unicode helpers against short literals that mix Latin, Cyrillic, emoji and combining
 * marks. Sizes come in three units that must not be confused: grapheme clusters, UTF-8 bytes and
 * UTF-16 code units. The tests share no state, so each can run alone.
 */
#include <gtest/gtest.h>

#include "Platform/Unicode.h"

namespace u = morvelt::unicode;

TEST(Unicode, CountsExtendedGraphemeClusters) {
  struct Row { const char* text; std::size_t clusters; };
  const Row rows[] = {
      {"", 0}, {"hello", 5}, {"привіт", 6}, {"e\u0301", 1}, {"\r\n", 1},
      {"\U0001F469\u200D\U0001F4BB", 1}, {"\U0001F1FA\U0001F1E6", 1}, {"a\r\nb", 3},
  };
  for (const auto& r : rows) EXPECT_EQ(u::graphemeCount(r.text), r.clusters) << r.text;
}

TEST(Unicode, PrefixBytesStopOnClusterBoundaries) {
  // One cluster here is e plus U+0301, 1 + 2 = 3 bytes; stopping after the first byte would tear
  // the accent off its letter.
  EXPECT_EQ(u::graphemePrefixBytes("e\u0301x", 1), 3u);
  // Asking for more clusters than there are gives the whole length in bytes.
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
  // Full mapping can lengthen a text: one sharp s becomes two letters.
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
  // One unit for the letter plus a surrogate pair for the emoji.
  EXPECT_EQ(u::utf16Length("a\U0001F600"), 3u);
  EXPECT_EQ(u::toUtf8(u::toUtf16("ґа\U0001F600")), "ґа\U0001F600");
}

TEST(Unicode, LetterMeansAlphabeticFirstScalar) {
  EXPECT_TRUE(u::isLetter("ї"));
  EXPECT_TRUE(u::isLetter("e\u0301"));
  EXPECT_FALSE(u::isLetter("1"));
  EXPECT_TRUE(u::isLetter("\u02BC"));  // modifier letter apostrophe is alphabetic
  EXPECT_FALSE(u::isLetter("'"));
  EXPECT_FALSE(u::isLetter(""));
}
