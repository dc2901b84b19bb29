// The closers an editor that closes brackets and quotes as they are typed leaves after a live
// replacement: those of the opening brackets the user typed that the replacement took away, and
// those it added for an opening quote the replacement typed; never a character that was there
// before.

#include <gtest/gtest.h>

#include "KeyTapCore/AutoClosers.h"

namespace morvelt::keytap {
namespace {

TEST(AutoClosers, ClosersOfTheTypedOpenersTheReplacementTookAway) {
  struct Row {
    const char* typed;
    const char* replacement;
    const char* after;
    std::int64_t stray;
  };
  const Row rows[] = {
      // "ghbt[fkb" is "приехали": the editor closed its "[" after the caret.
      {"ghbt[fkb ", "приехали ", "]", 1},
      {"ghbt[fkb ", "приехали ", "]\n", 1},
      // Two brackets in one word, closed innermost first.
      {"[f[k ", "хфхк ", "]]", 2},
      // «"Хорошо",» typed as "@{jhjij@?": the editor closed the "{" of «Х».
      {"@{jhjij@? ", "\"Хорошо\", ", "}", 1},
      // "Є" typed on the English layout is a double quote, which the editor closed.
      {"\"lbybq ", "Єдиний ", "\"", 1},
      // Nothing after the caret, or not the closer: nothing taken.
      {"ghbt[fkb ", "приехали ", "", 0},
      {"ghbt[fkb ", "приехали ", "x]", 0},
      // An opening bracket the replacement keeps keeps its closer, and the ones behind it.
      {"(ghbdsn ", "(привіт ", ")", 0},
      {"([ghbdsn ", "(хпривіт ", "])", 1},
      // A bracket closed within the word is no opener left open.
      {"[fkb] ", "хали] ", "]", 0},
      // A word without an opener.
      {"ghbdsn ", "привіт ", "]", 0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(AutoClosers::strayAfterTyped(row.typed, row.replacement, row.after), row.stray)
        << row.typed << " → " << row.replacement << " before «" << row.after << "»";
  }
}

TEST(AutoClosers, ClosersTheEditorAddedWhileTheReplacementWasTyped) {
  struct Row {
    const char* replacement;
    const char* before;
    const char* now;
    std::int64_t added;
  };
  const Row rows[] = {
      // «"Добре,» typed: the editor closed its quote, before what stood after the caret.
      {"\"Добре, ", "", "\"", 1},
      {"\"Добре, ", "]", "\"]", 1},
      {"\"Добре, ", " next", "\" next", 1},
      // «"Добре".» typed over the word: the editor put the first quote around the selection and
      // did not step over the closing one, which left a quote of its own after the caret.
      {"\"Добре\". ", "", "\"", 1},
      {"\"Хорошо\", ", "}", "\"}", 1},
      // One closer for each opener typed, whichever kind.
      {"(\"Добре\") ", "", "\")", 2},
      {"\"Добре\". ", "", "\"\"\"", 2},
      // An editor that stepped over the closing quote left nothing.
      {"\"Добре\". ", "", "", 0},
      {"\"Добре\". ", "\"", "\"", 0},
      // The read after the typing reaches further than the one before it.
      {"\"Добре, ", "abcdefgh", "\"abcdefghijklmno", 1},
      // Text after the caret shorter than before: something went, nothing is taken.
      {"\"Добре, ", "ab", "\"a", 0},
      // Nothing added, whatever stands there (a quote of the text's own included).
      {"\"Добре, ", "\"", "\"", 0},
      {"привіт ", "]", "]", 0},
      {"[option] ", "", "", 0},
      // Text that changed otherwise is no closer of the editor's.
      {"\"Добре, ", "", "x", 0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(AutoClosers::addedWhileTyping(row.replacement, row.before, row.now), row.added)
        << row.replacement << " «" << row.before << "» → «" << row.now << "»";
  }
}

}  // namespace
}  // namespace morvelt::keytap
