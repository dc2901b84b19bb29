// Cutting text into spans and words, with the word characters that some layout turns into
// letters.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LayoutCore/Tokenizer.h"

using namespace morvelt::layout;

namespace {

std::vector<std::string> texts(const std::vector<Span>& spans) {
  std::vector<std::string> out;
  for (const Span& s : spans) out.push_back(s.text);
  return out;
}

std::vector<std::string> wordsOf(std::string_view text, const CharacterSet& set) {
  return texts(Tokenizer::words(text, {0, text.size()}, set));
}

}  // namespace

TEST(Tokenizer, SpansAreTheRunsBetweenWhitespace) {
  struct Row {
    std::string text;
    std::vector<Span> expected;
  };
  const Row rows[] = {
      {"  ab\tcd  ", {{{2, 4}, "ab"}, {{5, 7}, "cd"}}},
      {"", {}},
      {"   \n ", {}},
      {"one two", {{{0, 3}, "one"}, {{4, 7}, "two"}}},
      // Byte offsets: each Cyrillic letter is two bytes; a no-break space is whitespace.
      {"ab\u00A0привіт\n", {{{0, 2}, "ab"}, {{4, 16}, "привіт"}}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Tokenizer::spans(row.text), row.expected) << '"' << row.text << '"';
  }
}

TEST(Tokenizer, WordsWidenOverWordCharactersAndJoinHyphens) {
  struct Row {
    std::string text;
    CharacterSet set;
    std::vector<std::string> expected;
  };
  const Row rows[] = {
      // Without word characters: the Unicode words, hyphen joining only.
      {"well-known", {}, {"well-known"}},
      {"a-b-c d", {}, {"a-b-c", "d"}},
      {"a--b", {}, {"a", "b"}},
      {"a\u2011b", {}, {"a\u2011b"}},
      {"one, two.", {}, {"one", "two"}},
      {"п'ять пʼять", {}, {"п'ять", "пʼять"}},
      // A comma between two letter runs is absorbed from both sides and the words merge.
      {"ghbdsn,f", {","}, {"ghbdsn,f"}},
      {";jdnbq", {";"}, {";jdnbq"}},
      {"ghbdsn.", {"."}, {"ghbdsn."}},
      // Stand-alone word characters become words of their own, in text order.
      {"; ab", {";"}, {";", "ab"}},
      {"x [] y", {"[", "]"}, {"x", "[]", "y"}},
      {"ab ;", {";"}, {"ab", ";"}},
      // Characters outside the set stay out.
      {"ab? cd", {","}, {"ab", "cd"}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(wordsOf(row.text, row.set), row.expected) << '"' << row.text << '"';
  }
}

TEST(Tokenizer, WordsStayInsideTheGivenRange) {
  const std::string text = ";ab; cd";
  const auto words = Tokenizer::words(text, {1, 3}, {";"});
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0], (Span{{1, 3}, "ab"}));

  // Ranges are positions in the whole text.
  const auto later = Tokenizer::words(text, {5, 7}, {";"});
  EXPECT_EQ(later, (std::vector<Span>{{{5, 7}, "cd"}}));

  // A hyphen at the range's end does not join the word with what follows outside.
  const std::string hyphenated = "ab-cd";
  EXPECT_EQ(texts(Tokenizer::words(hyphenated, {0, 3}, {})), (std::vector<std::string>{"ab"}));
}

TEST(Tokenizer, LineBreaksAndWhitespace) {
  for (const char* c : {"\n", "\r", "\r\n", "\u0085", "\u2028", "\u2029", "\v", "\f"}) {
    EXPECT_TRUE(Tokenizer::isLineBreak(c)) << c;
    EXPECT_TRUE(Tokenizer::isWhitespace(c)) << c;
  }
  for (const char* c : {" ", "\t", "\u00A0"}) {
    EXPECT_FALSE(Tokenizer::isLineBreak(c)) << c;
    EXPECT_TRUE(Tokenizer::isWhitespace(c)) << c;
  }
  EXPECT_FALSE(Tokenizer::isWhitespace("a"));
}
