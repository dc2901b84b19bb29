#pragma once
// The SQL formatter behind the `sqlFormat` recipe.
//
// Two halves: the tokenizer and statement test turn a text's UTF-8 bytes into tokens and decide
// whether the text is SQL at all; the layout writes the tokens out again with upper-case keywords,
// one clause per line and indented lists and sub-selects. Everything is a pure function of the
// bytes; the keyword sets are built once and only read afterwards, so any thread may format.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace morvelt::transform {

class SQLFormatter {
 public:
  SQLFormatter() = delete;

  // One lexical token. Its text is not copied: `start` and `end` index the bytes the caller keeps.
  struct Token {
    enum class Kind : std::uint8_t {
      word,
      number,
      string,
      quoted,
      lineComment,
      blockComment,
      open,
      close,
      comma,
      semicolon,
      dot,
      op,
      other,
      subscriptOpen,
      subscriptClose,
      separator,
    };

    Kind kind = Kind::other;
    std::ptrdiff_t start = 0;
    std::ptrdiff_t end = 0;
    bool spaceBefore = false;
    bool newlineBefore = false;
    // A word of at most 16 bytes with ASCII a-z upper-cased; absent otherwise.
    std::optional<std::string> upper;
    // The `upper` text when it is a keyword and the word touches no dot; it views the constant
    // keyword set, so it stays valid for the life of the program.
    std::optional<std::string_view> keyword;

    bool carries(std::string_view word) const noexcept { return keyword && *keyword == word; }
    bool operator==(const Token&) const = default;
  };

  // A line break to write before a token.
  struct Break {
    int newlines = 1;
    int indent = 0;
    bool operator==(const Break&) const = default;
  };

  enum class Clause : std::uint8_t { none, select, from, join, on, where, having, groupBy, orderBy, set, other };

  // One statement level: the statement itself or a sub-select inside parentheses.
  struct Frame {
    int base = 0;
    int openIndent = 0;
    int parens = 0;
    Clause clause = Clause::none;
    int cases = 0;
    bool between = false;
    bool awaitingBy = false;
    bool atStart = true;
  };

  // The state of one layout run over a token list. `bytes` must outlive the layout.
  class Layout {
   public:
    Layout(std::vector<Token> tokens, std::string_view bytes);
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;
    std::string run();

    static const std::unordered_set<std::string_view>& joinOpeners();

   private:
    void place(const Token& t, std::size_t index);
    void emit(const Token& t, std::optional<Break> own);
    void append(const Token& t);
    static bool couldSeparate(const Token& t, std::string_view bytes) noexcept;
    std::optional<std::size_t> nextIndex(std::size_t after) const noexcept;
    void writeBreak(Break b);
    std::optional<std::string_view> previousWord() const noexcept;
    bool nextCarries(std::size_t index, std::string_view word) const noexcept;
    std::string_view text(const Token& t) const noexcept;

    std::vector<Token> tokens_;
    std::string_view bytes_;
    std::string out_;
    std::vector<Frame> frames_;
    std::optional<Break> pending_;
    bool pendingOpensList_ = false;
    int lineIndent_ = 0;
    bool hashLine_ = false;
    bool goAlone_ = false;
    bool pendingForced_ = false;
    std::optional<Token::Kind> lastKind_;
    const Token* previous_ = nullptr;
    const Token* beforePrevious_ = nullptr;
  };

  // The formatted text, or nothing when the text cannot be tokenized or is not SQL.
  static std::optional<std::string> format(std::string_view text);

  // The token list of a text's bytes in text order, or nothing when it cannot be cut safely
  // (an unclosed quote, comment, dollar quote or subscript, or a backslash-escaped quote).
  static std::optional<std::vector<Token>> tokenize(std::string_view bytes);

  // Whether the tokens of `bytes` read as SQL rather than prose.
  static bool looksLikeSQL(const std::vector<Token>& tokens, std::string_view bytes);

  static const std::unordered_set<std::string_view>& keywords();
  static const std::unordered_set<std::string_view>& statementKeywords();
  static const std::unordered_set<std::string_view>& ddlObjects();
  static const std::unordered_set<std::string_view>& runBreakers();

 private:
  static std::optional<std::size_t> separatorEnd(std::string_view bytes, std::size_t from) noexcept;
  static std::optional<std::size_t> closing(std::string_view bytes, std::size_t from, char closer) noexcept;
  static std::optional<std::size_t> dollarQuoteEnd(std::string_view bytes, std::size_t from) noexcept;
  static std::size_t numberEnd(std::string_view bytes, std::size_t from) noexcept;
  static bool subscriptable(const std::vector<Token>& tokens) noexcept;
  static bool isOneItem(std::span<const Token* const> items) noexcept;
};

const char* toString(SQLFormatter::Token::Kind kind) noexcept;

}  // namespace morvelt::transform
