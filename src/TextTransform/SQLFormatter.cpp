/*
 * Lays SQL text out afresh, with new line breaks, indentation and upper-case keywords, or gives
 * nothing when the text cannot be scanned or does not read as SQL. `format` runs the stages in a
 * fixed order: `tokenize` cuts the bytes into tokens, `looksLikeSQL` judges the list, and `Layout`
 * walks it once to build the output. Tokens hold byte offsets into the input, so the input must
 * stay alive until the layout is finished. `Layout` keeps a stack of frames, one for the statement
 * and one per indented subquery, and a pending break that a later token spends or drops.
 */
#include "TextTransform/SQLFormatter.h"

#include <algorithm>
#include <array>

namespace morvelt::transform {
namespace {

using Token = SQLFormatter::Token;
using Kind = SQLFormatter::Token::Kind;

// Single forward scans with every look-ahead bounds-checked: the bytes are untrusted input.
inline unsigned char at(std::string_view b, std::size_t i) noexcept { return static_cast<unsigned char>(b[i]); }

constexpr bool isAsciiLetter(unsigned char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool isDigitByte(unsigned char c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool isLineBreak(unsigned char c) noexcept { return c == '\n' || c == '\r'; }
constexpr bool isBlank(unsigned char c) noexcept { return c == ' ' || c == '\t'; }
constexpr bool isWhitespace(unsigned char c) noexcept {
  return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}
// Bytes that continue a word (and that keep a separator word from counting).
constexpr bool isWordByte(unsigned char c) noexcept {
  // Bytes from 0x80 up count, so a UTF-8 letter is not cut in two and a name in any script stays
  // one word.
  return isAsciiLetter(c) || isDigitByte(c) || c == '_' || c == '$' || c == '@' || c >= 0x80;
}
// Digits and `$` are left out: `tokenize` tests digits on their own, and takes `$` as a word start
// only after ruling out a dollar quote.
constexpr bool isWordStart(unsigned char c) noexcept { return isAsciiLetter(c) || c == '_' || c == '@' || c >= 0x80; }
constexpr bool isOperatorByte(unsigned char c) noexcept {
  switch (c) {
    case '!':
    case '%':
    case '&':
    case '+':
    case ':':
    case '<':
    case '=':
    case '>':
    case '?':
    case '\\':
    case '^':
    case '|':
    case '~':
    case '-':
    case '/': return true;
    default: return false;
  }
}
// A digit cannot come first, so the parameter `$1` is not taken for the opening of a dollar quote.
constexpr bool isTagByte(unsigned char c, bool first) noexcept {
  return isAsciiLetter(c) || c == '_' || c >= 0x80 || (!first && isDigitByte(c));
}
constexpr unsigned char upperAscii(unsigned char c) noexcept {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// Whether the bytes at `i` spell `word` (ASCII case ignored) and the word ends there.
bool wordAt(std::string_view b, std::size_t i, std::string_view word) noexcept {
  // The subtraction is unsigned, so `i` must not be past the end of `b`.
  if (b.size() - i < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (upperAscii(at(b, i + k)) != upperAscii(static_cast<unsigned char>(word[k]))) return false;
  }
  const std::size_t after = i + word.size();
  return after >= b.size() || !isWordByte(at(b, after));
}

// The result is the index of the line break itself, or the size of the text, so the break stays
// outside the range.
std::size_t lineEnd(std::string_view b, std::size_t i) noexcept {
  while (i < b.size() && !isLineBreak(at(b, i))) ++i;
  return i;
}

std::size_t skipBlanks(std::string_view b, std::size_t i) noexcept {
  while (i < b.size() && isBlank(at(b, i))) ++i;
  return i;
}

std::size_t trimBlanks(std::string_view b, std::size_t start, std::size_t end) noexcept {
  while (end > start && isBlank(at(b, end - 1))) --end;
  return end;
}

// The set stores views, not copies. The words passed in must live as long as the set, as string
// literals do.
std::unordered_set<std::string_view> makeSet(std::initializer_list<std::string_view> words) {
  return std::unordered_set<std::string_view>(words);
}

bool inSet(const std::unordered_set<std::string_view>& set, const std::optional<std::string>& word) {
  return word && set.count(*word) > 0;
}

bool isComment(const Token& t) noexcept { return t.kind == Kind::lineComment || t.kind == Kind::blockComment; }

// A word that spells a keyword but stands next to a dot has no `keyword`, so it counts as plain
// here.
bool isPlainWord(const Token& t) noexcept { return t.kind == Kind::word && !t.keyword; }

std::string_view textOf(const Token& t, std::string_view bytes) noexcept {
  return bytes.substr(static_cast<std::size_t>(t.start), static_cast<std::size_t>(t.end - t.start));
}

bool isStar(const Token& t, std::string_view bytes) noexcept { return t.kind == Kind::op && textOf(t, bytes) == "*"; }

}  // namespace

const char* toString(SQLFormatter::Token::Kind kind) noexcept {
  switch (kind) {
    case Kind::word: return "word";
    case Kind::number: return "number";
    case Kind::string: return "string";
    case Kind::quoted: return "quoted";
    case Kind::lineComment: return "lineComment";
    case Kind::blockComment: return "blockComment";
    case Kind::open: return "open";
    case Kind::close: return "close";
    case Kind::comma: return "comma";
    case Kind::semicolon: return "semicolon";
    case Kind::dot: return "dot";
    case Kind::op: return "op";
    case Kind::other: return "other";
    case Kind::subscriptOpen: return "subscriptOpen";
    case Kind::subscriptClose: return "subscriptClose";
    case Kind::separator: return "separator";
  }
  return "other";
}

// MARK: word sets

const std::unordered_set<std::string_view>& SQLFormatter::keywords() {
  // Lookups use the upper-cased word, so entries must be in upper case. A token's `keyword` is a
  // view of the entry found here, and that entry is what `append` writes.
  static const auto set = makeSet({
      "SELECT",  "FROM",      "WHERE",        "JOIN",      "INNER",      "LEFT",      "RIGHT",      "FULL",
      "OUTER",   "CROSS",     "NATURAL",      "LATERAL",   "ON",         "USING",     "GROUP",      "BY",
      "ORDER",   "HAVING",    "LIMIT",        "OFFSET",    "FETCH",      "ROWS",      "ONLY",       "UNION",
      "ALL",     "INTERSECT", "EXCEPT",       "INSERT",    "INTO",       "VALUES",    "DEFAULT",    "UPDATE",
      "SET",     "DELETE",    "AND",          "OR",        "NOT",        "AS",        "IN",         "IS",
      "NULL",    "LIKE",      "ILIKE",        "BETWEEN",   "EXISTS",     "CASE",      "WHEN",       "THEN",
      "ELSE",    "END",       "DISTINCT",     "WITH",      "RECURSIVE",  "RETURNING", "ASC",        "DESC",
      "NULLS",   "TRUE",      "FALSE",        "CREATE",    "ALTER",      "DROP",      "TABLE",      "VIEW",
      "INDEX",   "IF",        "PRIMARY",      "FOREIGN",   "REFERENCES", "UNIQUE",    "CONSTRAINT", "CHECK",
      "ADD",     "COLUMN",    "CASCADE",      "REPLACE",   "CONFLICT",   "DO",        "NOTHING",    "ANY",
      "OVER",    "PARTITION", "MATERIALIZED", "TEMPORARY", "KEY",        "FOR",       "FUNCTION",   "PROCEDURE",
      "TRIGGER", "SEQUENCE",  "WINDOW",       "SIMILAR",   "TO",
  });
  return set;
}

const std::unordered_set<std::string_view>& SQLFormatter::statementKeywords() {
  // Each word here must also be in `keywords()`, because `looksLikeSQL` first asks for a marked
  // keyword. A word added without a branch of its own there is judged as DDL, by its second word.
  static const auto set = makeSet({"SELECT", "WITH", "INSERT", "UPDATE", "DELETE", "CREATE", "ALTER", "DROP"});
  return set;
}

const std::unordered_set<std::string_view>& SQLFormatter::ddlObjects() {
  // Compared with the second word's upper-case form, not with its keyword mark, so words outside
  // `keywords()` such as SCHEMA work. OR is here for CREATE OR REPLACE, UNIQUE for CREATE UNIQUE
  // INDEX.
  static const auto set = makeSet({
      "TABLE",        "VIEW",      "INDEX",    "UNIQUE", "SCHEMA", "DATABASE", "FUNCTION",
      "PROCEDURE",    "TRIGGER",   "SEQUENCE", "TYPE",   "OR",     "TEMP",     "TEMPORARY",
      "MATERIALIZED", "EXTENSION", "ROLE",     "USER",   "DOMAIN", "POLICY",
  });
  return set;
}

const std::unordered_set<std::string_view>& SQLFormatter::runBreakers() {
  // Without these, `created AT TIME ZONE` would hold three plain words in a row and fail the prose
  // test. TIME sets the count back to 0.
  static const auto set = makeSet({"TIME", "ZONE"});
  return set;
}

// MARK: tokenizer helpers

std::optional<std::size_t> SQLFormatter::separatorEnd(std::string_view b, std::size_t from) noexcept {
  // `from` must be the first non-blank byte of a line. Three forms count: a lone `/`, a DELIMITER
  // line, and GO with an optional count and comment. The end returned leaves out trailing blanks.
  const std::size_t n = b.size();
  if (from >= n) return std::nullopt;
  if (at(b, from) == '/') {
    const std::size_t j = skipBlanks(b, from + 1);
    // A `/` with an operand after it on the line is a division that was wrapped, not a separator.
    if (j >= n || isLineBreak(at(b, j))) return from + 1;
    return std::nullopt;
  }
  if (wordAt(b, from, "delimiter")) {
    // The rest of the line belongs to the separator. Scanned normally, the `$$` of `DELIMITER $$`
    // would open a dollar quote.
    return trimBlanks(b, from, lineEnd(b, from));
  }
  if (!wordAt(b, from, "go")) return std::nullopt;
  // `end` is the last point accepted so far and `j` looks ahead past blanks. For `go 5`, `end`
  // goes from 2 to 4 once the digit is read, and 4 is returned if the line stops there.
  std::size_t end = from + 2;
  std::size_t j = skipBlanks(b, end);
  if (j < n && isDigitByte(at(b, j))) {
    while (j < n && isDigitByte(at(b, j))) ++j;
    end = j;
    j = skipBlanks(b, j);
  }
  if (j + 1 < n && at(b, j) == '-' && at(b, j + 1) == '-') {
    return trimBlanks(b, from, lineEnd(b, j));
  }
  if (j + 1 < n && at(b, j) == '/' && at(b, j + 1) == '*') {
    std::size_t k = j + 2;
    bool closed = false;
    // The block comment has to close on the same line. One that runs on to the next line means
    // this is no separator.
    while (k + 1 < n && !isLineBreak(at(b, k))) {
      if (at(b, k) == '*' && at(b, k + 1) == '/') {
        closed = true;
        break;
      }
      ++k;
    }
    if (!closed) return std::nullopt;
    end = k + 2;
    j = skipBlanks(b, end);
  }
  // Other text left on the line, as in `go home`, makes GO an ordinary word.
  if (j >= n || isLineBreak(at(b, j))) return end;
  return std::nullopt;
}

// End of a quoted run opened at `from` and closed by `closer`, the closer doubled being an
// escape. A single or double quote preceded by a backslash is refused: the text may come from a
// dialect where the backslash escapes, and guessing would split the statement in the wrong place.
std::optional<std::size_t> SQLFormatter::closing(std::string_view b, std::size_t from, char closer) noexcept {
  const std::size_t n = b.size();
  const auto close = static_cast<unsigned char>(closer);
  const bool backslashRule = closer == '\'' || closer == '"';
  std::size_t j = from + 1;
  while (j < n) {
    const unsigned char c = at(b, j);
    if (backslashRule && c == '\\' && j + 1 < n && at(b, j + 1) == close) return std::nullopt;
    // Nested brackets are not a name: `ARRAY [[1,2]]`, with its space, arrives here and is
    // refused, and the whole format with it.
    if (closer == ']' && c == '[') return std::nullopt;
    if (c == close) {
      // In `'it''s'` the quotes at 3 and 4 are a pair, so the scan goes on at 5 and the quote at 6
      // closes, giving 7.
      if (j + 1 < n && at(b, j + 1) == close) {
        j += 2;
        continue;
      }
      return j + 1;
    }
    ++j;
  }
  return std::nullopt;
}

std::optional<std::size_t> SQLFormatter::dollarQuoteEnd(std::string_view b, std::size_t from) noexcept {
  // There are three outcomes: nothing when no dollar quote opens here, 0 when one opens but is
  // never closed, and otherwise the end. 0 cannot be a real end, as that lies past the opening
  // delimiter.
  const std::size_t n = b.size();
  std::size_t j = from + 1;
  while (j < n && isTagByte(at(b, j), j == from + 1)) ++j;
  if (j >= n || at(b, j) != '$') return std::nullopt;
  // The delimiter includes both dollar signs. In `$t$a$t$` it is `$t$`, the search starts at 3,
  // finds it at 4 and returns 7.
  const std::string_view delimiter = b.substr(from, j + 1 - from);
  const std::size_t found = b.find(delimiter, j + 1);
  if (found == std::string_view::npos) return 0;
  return found + delimiter.size();
}

std::size_t SQLFormatter::numberEnd(std::string_view b, std::size_t from) noexcept {
  const std::size_t n = b.size();
  std::size_t j = from;
  while (j < n) {
    const unsigned char c = at(b, j);
    // A sign belongs to the number only between an exponent letter and a digit: `1e-5` is one
    // token, while `1e-x` stops before the minus.
    if ((c == 'e' || c == 'E') && j + 2 < n && (at(b, j + 1) == '+' || at(b, j + 1) == '-') &&
        isDigitByte(at(b, j + 2))) {
      j += 3;
      continue;
    }
    // Deliberately loose, so `0xFF`, `1_000` and `1.5` each stay whole. The bytes are copied as
    // they are, so the number need not be valid.
    if (isDigitByte(c) || isAsciiLetter(c) || c == '_' || c == '.') {
      ++j;
      continue;
    }
    break;
  }
  return j;
}

bool SQLFormatter::subscriptable(const std::vector<Token>& tokens) noexcept {
  // Decides whether a `[` glued to the last token is a subscript or opens a bracketed name.
  if (tokens.empty()) return false;
  const Token& last = tokens.back();
  switch (last.kind) {
    case Kind::number:
    case Kind::quoted:
    case Kind::close:
    case Kind::subscriptClose: return true;
    case Kind::word:
      if (!last.upper) return true;
      // Keyword marks are set only after the scan, so the set is asked directly. After a keyword
      // the bracket opens a name, unless a dot stands before that word: in `t.key[1]`, `key` is a
      // column.
      if (keywords().count(*last.upper) == 0) return true;
      return tokens.size() >= 2 && tokens[tokens.size() - 2].kind == Kind::dot;
    default: return false;
  }
}

// MARK: tokenize

std::optional<std::vector<Token>> SQLFormatter::tokenize(std::string_view b) {
  std::vector<Token> tokens;
  const std::size_t n = b.size();
  tokens.reserve(n / 3);
  int subscriptDepth = 0;
  std::size_t i = 0;

  while (true) {
    bool space = false;
    bool newline = false;
    while (i < n && isWhitespace(at(b, i))) {
      space = true;
      if (isLineBreak(at(b, i))) newline = true;
      ++i;
    }
    if (i >= n) break;

    // A separator needs a line break and at least one token before it. A GO that opens the text is
    // scanned as an ordinary word.
    if (newline && !tokens.empty()) {
      if (auto end = separatorEnd(b, i)) {
        Token t;
        t.kind = Kind::separator;
        t.start = static_cast<std::ptrdiff_t>(i);
        t.end = static_cast<std::ptrdiff_t>(*end);
        t.spaceBefore = true;
        t.newlineBefore = true;
        tokens.push_back(std::move(t));
        i = *end;
        continue;
      }
    }

    const unsigned char c = at(b, i);
    // `next` is 0 at the end of the text, and `hasNext` tells that apart from a real NUL byte.
    const unsigned char next = i + 1 < n ? at(b, i + 1) : 0;
    const bool hasNext = i + 1 < n;
    // The defaults cover a byte that no branch claims, such as `{`: one token of kind `other`, one
    // byte long, so the scan still moves on.
    Kind kind = Kind::other;
    std::size_t end = i + 1;

    auto operatorRun = [&](std::size_t from) {
      std::size_t j = from + 1;
      while (j < n && isOperatorByte(at(b, j))) {
        // The run ends before a comment opener, so `=--x` gives `=` and then a comment.
        if (j + 1 < n && at(b, j) == '-' && at(b, j + 1) == '-') break;
        if (j + 1 < n && at(b, j) == '/' && at(b, j + 1) == '*') break;
        ++j;
      }
      return j;
    };

    // The order of the branches matters. Comments and dollar quotes are tested before operators
    // and words, which would otherwise take their first bytes. An opener without its end abandons
    // the whole scan.
    if (c == '\'') {
      auto close = closing(b, i, '\'');
      if (!close) return std::nullopt;
      kind = Kind::string;
      end = *close;
    } else if (c == '"' || c == '`') {
      auto close = closing(b, i, static_cast<char>(c));
      if (!close) return std::nullopt;
      kind = Kind::quoted;
      end = *close;
    } else if (c == '[') {
      // The contents of a subscript are scanned as normal tokens, while a bracketed name is taken
      // in one piece.
      if (!space && subscriptable(tokens)) {
        kind = Kind::subscriptOpen;
        ++subscriptDepth;
      } else {
        auto close = closing(b, i, ']');
        if (!close) return std::nullopt;
        kind = Kind::quoted;
        end = *close;
      }
    } else if (c == ']') {
      if (subscriptDepth > 0) {
        kind = Kind::subscriptClose;
        --subscriptDepth;
      } else {
        kind = Kind::other;
      }
    } else if (c == '#' && (!hasNext || next == 0 || next == '\t' || next == '\n' || next == '\r' || next == ' ')) {
      // `#` opens a comment only before a blank, a line break, a NUL or the end. `#>` and `#x` go
      // to the operator branch, and `Layout` then keeps their source line together.
      kind = Kind::lineComment;
      end = lineEnd(b, i);
    } else if (std::optional<std::size_t> dollar; c == '$' && (dollar = dollarQuoteEnd(b, i))) {
      if (*dollar == 0) return std::nullopt;
      kind = Kind::string;
      end = *dollar;
    } else if (c == '(') {
      kind = Kind::open;
    } else if (c == ')') {
      kind = Kind::close;
    } else if (c == ',') {
      kind = Kind::comma;
    } else if (c == ';') {
      kind = Kind::semicolon;
    } else if (c == '*') {
      kind = Kind::op;
    } else if (c == '-' && next == '-' && hasNext) {
      kind = Kind::lineComment;
      end = lineEnd(b, i);
    } else if (c == '/' && hasNext && next == '*') {
      const std::size_t close = b.find("*/", i + 2);
      if (close == std::string_view::npos) return std::nullopt;
      kind = Kind::blockComment;
      end = close + 2;
    } else if (c == '.') {
      bool number = false;
      if (hasNext && isDigitByte(next)) {
        // `.5` after a space, at the start of the text or after an operator is a number. Glued to
        // a name or a closing parenthesis, the dot is a token of its own.
        if (space || tokens.empty()) {
          number = true;
        } else {
          const Kind prev = tokens.back().kind;
          number = prev != Kind::word && prev != Kind::number && prev != Kind::quoted && prev != Kind::close;
        }
      }
      if (number) {
        kind = Kind::number;
        end = numberEnd(b, i);
      } else {
        kind = Kind::dot;
      }
    } else if (isDigitByte(c)) {
      kind = Kind::number;
      end = numberEnd(b, i);
    } else if (isOperatorByte(c) || c == '#') {
      kind = Kind::op;
      end = operatorRun(i);
    } else if (isWordStart(c) || c == '$') {
      kind = Kind::word;
      std::size_t j = i + 1;
      while (j < n && isWordByte(at(b, j))) ++j;
      end = j;
    }

    Token t;
    t.kind = kind;
    t.start = static_cast<std::ptrdiff_t>(i);
    t.end = static_cast<std::ptrdiff_t>(end);
    t.spaceBefore = space;
    t.newlineBefore = newline;
    // Only words of up to 16 bytes get an upper-case form. The longest entry in the word sets has
    // 12, and one longer than 16 would never match.
    if (kind == Kind::word && end - i <= 16) {
      std::string upper(b.substr(i, end - i));
      for (char& ch : upper) ch = static_cast<char>(upperAscii(static_cast<unsigned char>(ch)));
      t.upper = std::move(upper);
    }
    tokens.push_back(std::move(t));
    i = end;
  }

  if (subscriptDepth != 0) return std::nullopt;

  // Marking keywords takes a second pass because it depends on the token after the word as well as
  // the one before.
  const auto& keywordSet = keywords();
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    Token& t = tokens[k];
    if (t.kind != Kind::word || !t.upper) continue;
    auto found = keywordSet.find(*t.upper);
    if (found == keywordSet.end()) continue;
    // A name next to a dot keeps its spelling and causes no breaks: `order` in `t.order` or
    // `order.id`.
    if (k > 0 && tokens[k - 1].kind == Kind::dot) continue;
    if (k + 1 < tokens.size() && tokens[k + 1].kind == Kind::dot) continue;
    t.keyword = *found;
  }
  return tokens;
}

// MARK: statement test

bool SQLFormatter::isOneItem(std::span<const Token* const> items) noexcept {
  // Takes the tokens after SELECT when there is no FROM, star or top-level comma. `SELECT now()`
  // and `SELECT 1` pass, but `SELECT carefully` fails, as does `SELECT a (b)` because of its
  // space.
  std::size_t first = 0;
  while (first < items.size() && (items[first]->carries("DISTINCT") || items[first]->carries("ALL"))) ++first;
  if (first == items.size()) return false;
  if (isPlainWord(*items[first])) {
    if (first + 1 == items.size()) return false;
    const Token& after = *items[first + 1];
    if (after.kind != Kind::open || after.spaceBefore) return false;
  }
  for (std::size_t k = first; k + 1 < items.size(); ++k) {
    // Catches text that starts well but goes on as a sentence, such as `SELECT 1 day later`.
    if (isPlainWord(*items[k]) && isPlainWord(*items[k + 1])) return false;
  }
  return true;
}

bool SQLFormatter::looksLikeSQL(const std::vector<Token>& tokens, std::string_view bytes) {
  // 1. Dots lead somewhere and parentheses balance, over the whole text.
  int depth = 0;
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    const Token& t = tokens[k];
    if (t.kind == Kind::dot) {
      if (k + 1 >= tokens.size()) return false;
      const Token& n = tokens[k + 1];
      // A space after a dot is how a sentence ends, so it counts against SQL.
      if (n.spaceBefore) return false;
      const bool named = n.kind == Kind::word || n.kind == Kind::quoted || isStar(n, bytes);
      if (!named) return false;
    } else if (t.kind == Kind::open) {
      ++depth;
    } else if (t.kind == Kind::close) {
      // Testing at each step refuses `)(`, whose total would still come to zero.
      if (--depth < 0) return false;
    }
  }
  if (depth != 0) return false;

  // 2. The first statement, comments left out.
  std::vector<const Token*> statement;
  // Only the first statement is judged by shape. Step 1 has shown the parentheses balance, so
  // `depth` cannot go negative here. The pointers refer to `tokens`, which must not change while
  // they are used.
  depth = 0;
  for (const Token& t : tokens) {
    if (depth == 0 && (t.kind == Kind::semicolon || t.kind == Kind::separator)) break;
    if (t.kind == Kind::open) ++depth;
    if (t.kind == Kind::close) --depth;
    if (isComment(t)) continue;
    statement.push_back(&t);
  }
  if (statement.empty() || !statement.front()->keyword) return false;
  const std::string_view lead = *statement.front()->keyword;
  if (statementKeywords().count(lead) == 0) return false;

  auto has = [&](std::string_view word) {
    return std::any_of(statement.begin(), statement.end(), [&](const Token* t) { return t->carries(word); });
  };
  const auto count = statement.size();

  // 3. The shape of the statement by its first keyword.
  if (lead == "SELECT") {
    // FROM and `*` count at any depth, a comma only outside parentheses. `SELECT f(a, b)`
    // therefore still has to pass as one item.
    bool passed = false;
    int level = 0;
    for (const Token* t : statement) {
      if (t->kind == Kind::open) ++level;
      if (t->kind == Kind::close) --level;
      if (t->carries("FROM") || (t->kind == Kind::comma && level == 0) || isStar(*t, bytes)) {
        passed = true;
        break;
      }
    }
    if (!passed && !isOneItem(std::span<const Token* const>(statement).subspan(1))) return false;
  } else if (lead == "INSERT") {
    if (!has("INTO")) return false;
    if (!(has("VALUES") || has("SELECT") || has("SET") || has("DEFAULT"))) return false;
  } else if (lead == "UPDATE") {
    auto set = std::find_if(statement.begin(), statement.end(), [](const Token* t) { return t->carries("SET"); });
    if (set == statement.end()) return false;
    const bool assigns = std::any_of(set, statement.end(),
                                     [&](const Token* t) { return t->kind == Kind::op && textOf(*t, bytes) == "="; });
    if (!assigns) return false;
  } else if (lead == "DELETE") {
    if (count < 2 || !statement[1]->carries("FROM")) return false;
  } else if (lead == "WITH") {
    bool opens = false;
    // Accepts `AS (`, `AS MATERIALIZED (` and `AS NOT MATERIALIZED (`. An AS followed by something
    // else does not end the search.
    for (std::size_t k = 0; k < count && !opens; ++k) {
      if (!statement[k]->carries("AS")) continue;
      std::size_t j = k + 1;
      while (j < count && (statement[j]->carries("NOT") || statement[j]->carries("MATERIALIZED"))) ++j;
      opens = j < count && statement[j]->kind == Kind::open;
    }
    if (!opens) return false;
  } else {
    // CREATE, ALTER, DROP: the object word decides.
    return count >= 2 && statement[1]->kind == Kind::word && inSet(ddlObjects(), statement[1]->upper);
  }

  // 4. Prose test: three plain words in a row, or a WHEN outside CASE, reads as a sentence.
  int run = 0;
  // Counts the CASE expressions still open; an END with no CASE leaves it at 0.
  int cases = 0;
  const Token* previous = nullptr;
  // In `SELECT please read this` the count reaches 3 at `this`, and the text is refused. In `FROM
  // s.t a`, `s` makes 1, `t` is skipped because it follows a dot, and `a` makes 2.
  for (const Token* t : statement) {
    if (t->kind == Kind::dot) {
      // changes nothing
    } else if (isPlainWord(*t)) {
      if (inSet(runBreakers(), t->upper)) {
        run = 0;
      } else if (previous && previous->kind == Kind::dot) {
        // "a.b" counts once
      } else if (++run >= 3) {
        return false;
      }
    } else {
      run = 0;
      if (t->carries("CASE")) {
        ++cases;
      } else if (t->carries("END")) {
        cases = std::max(0, cases - 1);
      } else if (cases == 0 && (t->carries("WHEN") || t->carries("THEN") || t->carries("ELSE"))) {
        return false;
      }
    }
    previous = t;
  }
  return true;
}

// MARK: layout

const std::unordered_set<std::string_view>& SQLFormatter::Layout::joinOpeners() {
  // Used in both directions: these words break the line when a JOIN follows, and the JOIN then
  // looks back at them so as not to break again. OUTER is handled apart in both places.
  static const auto set = makeSet({"LEFT", "RIGHT", "FULL", "INNER", "CROSS", "NATURAL"});
  return set;
}

SQLFormatter::Layout::Layout(std::vector<Token> tokens, std::string_view bytes)
    : tokens_(std::move(tokens)), bytes_(bytes) {
  // Room for a quarter more than the input, for added breaks and indentation; the string can still
  // grow.
  out_.reserve(bytes_.size() + bytes_.size() / 4);
  // The bottom frame stands for the statement. It is replaced but not popped, so `frames_.back()`
  // is always valid.
  frames_.emplace_back();
}

std::string_view SQLFormatter::Layout::text(const Token& t) const noexcept { return textOf(t, bytes_); }

// Tells whether a token could be read as a batch separator if it stood alone on a line.
bool SQLFormatter::Layout::couldSeparate(const Token& t, std::string_view bytes) noexcept {
  if (t.kind == Kind::op) return textOf(t, bytes) == "/";
  return t.kind == Kind::word && t.upper && *t.upper == "GO";
}

std::optional<std::size_t> SQLFormatter::Layout::nextIndex(std::size_t after) const noexcept {
  for (std::size_t k = after + 1; k < tokens_.size(); ++k) {
    if (!isComment(tokens_[k])) return k;
  }
  return std::nullopt;
}

bool SQLFormatter::Layout::nextCarries(std::size_t index, std::string_view word) const noexcept {
  auto next = nextIndex(index);
  return next && tokens_[*next].carries(word);
}

// Reads the upper-case form, not the keyword mark, so CHARACTER is found although it is not in
// `keywords()`. Comments do not count, because `run` leaves `previous_` alone for them.
std::optional<std::string_view> SQLFormatter::Layout::previousWord() const noexcept {
  if (!previous_ || previous_->kind != Kind::word || !previous_->upper) return std::nullopt;
  return std::string_view(*previous_->upper);
}

void SQLFormatter::Layout::writeBreak(Break b) {
  // Two newlines leave one blank line. The indent is remembered because subqueries and comments
  // are placed relative to the current line.
  out_.append(static_cast<std::size_t>(std::max(0, b.newlines)), '\n');
  out_.append(static_cast<std::size_t>(std::max(0, b.indent)), ' ');
  lineIndent_ = b.indent;
}

std::string SQLFormatter::Layout::run() {
  for (std::size_t i = 0; i < tokens_.size(); ++i) {
    const Token& t = tokens_[i];
    // Comments bypass `place`, so they do not disturb the frames or the previous-word tests.
    if (isComment(t)) {
      if (!out_.empty()) {
        if (t.newlineBefore) {
          // A comment that had its own line keeps it. It takes the pending break, so what follows
          // a block comment can stay on its line.
          writeBreak(pending_ ? *pending_ : Break{1, lineIndent_});
          pending_.reset();
          pendingOpensList_ = false;
          pendingForced_ = false;
          hashLine_ = false;
        } else if (t.spaceBefore) {
          out_.push_back(' ');
        }
      }
      append(t);
      if (t.kind == Kind::lineComment) {
        // What follows a line comment must start a new line or it would become part of the
        // comment. A break already pending keeps its indent: in `SELECT -- x`, the first item
        // still goes to indent 2.
        if (!pending_) pending_ = Break{1, lineIndent_};
        pendingForced_ = true;
        pendingOpensList_ = false;
      }
      continue;
    }
    place(t, i);
    // Both are pointers into `tokens_`, which stays unchanged during the walk.
    beforePrevious_ = previous_;
    previous_ = &t;
  }
  // The output is moved out, so `run` is good for one call.
  return std::move(out_);
}

void SQLFormatter::Layout::place(const Token& t, std::size_t index) {
  // `own` is the break wanted before this token, `listBreak` asks for one after it.
  std::optional<Break> own;
  bool listBreak = false;

  switch (t.kind) {
    case Kind::open: {
      Frame& f = frames_.back();
      // Once 33 frames are stacked, further subqueries count as plain parentheses, which keeps the
      // indent bounded.
      if ((nextCarries(index, "SELECT") || nextCarries(index, "WITH")) && frames_.size() <= 32) {
        f.atStart = false;
        // Emitted before `lineIndent_` is read, since the parenthesis may itself start a line. On
        // a line at indent 2 the subquery gets base 4, and its closing parenthesis returns to 2.
        emit(t, std::nullopt);
        Frame inner;
        inner.base = lineIndent_ + 2;
        inner.openIndent = lineIndent_;
        frames_.push_back(inner);
        return;
      }
      ++f.parens;
      break;
    }
    case Kind::subscriptOpen: ++frames_.back().parens; break;
    case Kind::subscriptClose: {
      Frame& f = frames_.back();
      f.parens = std::max(0, f.parens - 1);
      break;
    }
    case Kind::close: {
      Frame& f = frames_.back();
      // Plain parentheses opened inside the frame are closed first; only at zero does this one end
      // the subquery.
      if (f.parens > 0) {
        --f.parens;
      } else if (frames_.size() >= 2) {
        // A copy, because `pop_back` destroys the frame that `f` refers to.
        const Frame removed = f;
        frames_.pop_back();
        frames_.back().atStart = false;
        emit(t, Break{1, removed.openIndent});
        return;
      }
      break;
    }
    case Kind::comma: {
      const Frame& f = frames_.back();
      // In `SELECT f(a, b), c` the first comma sits at `parens` 1 and stays inline; only the
      // second one breaks.
      if (f.parens == 0 && f.cases == 0 &&
          (f.clause == Clause::select || f.clause == Clause::groupBy || f.clause == Clause::orderBy ||
           f.clause == Clause::set)) {
        listBreak = true;
      }
      break;
    }
    case Kind::semicolon:
      if (frames_.size() == 1 && frames_.back().parens == 0) {
        // `emit` clears the pending break, so the blank line before the next statement is set
        // afterwards.
        emit(t, std::nullopt);
        frames_.back() = Frame{};
        pending_ = Break{2, 0};
        return;
      }
      break;
    case Kind::separator:
      // A semicolon may have left a break of two lines, which `emit` would prefer, putting a blank
      // line before the separator.
      pending_.reset();
      if (frames_.size() == 1 && frames_.back().parens == 0) {
        emit(t, Break{1, 0});
        frames_.back() = Frame{};
        pending_ = Break{2, 0};
      } else {
        emit(t, Break{1, lineIndent_});
        pending_ = Break{1, lineIndent_};
      }
      // The next token may not drop this break, or it would land on the separator's line.
      pendingForced_ = true;
      return;
    case Kind::word: {
      if (!t.keyword) break;
      Frame& f = frames_.back();
      const std::string_view k = *t.keyword;
      // CASE and END are counted before the parenthesis test, so they stay paired at any depth.
      if (k == "CASE") ++f.cases;
      if (k == "END") f.cases = std::max(0, f.cases - 1);
      // Keywords inside plain parentheses do not break the line, as in `EXTRACT(YEAR FROM d)`.
      if (f.parens != 0) break;

      const Break base{1, f.base};
      const auto prev = previousWord();
      auto prevIs = [&](std::initializer_list<std::string_view> words) {
        return prev && std::find(words.begin(), words.end(), *prev) != words.end();
      };

      if (k == "SELECT") {
        own = base;
        f.clause = Clause::select;
        listBreak = true;
      } else if (k == "FROM") {
        // Keeps `DELETE FROM` and `IS DISTINCT FROM` together.
        if (!prevIs({"DELETE", "DISTINCT"})) own = base;
        f.clause = Clause::from;
      } else if (k == "WHERE") {
        own = base;
        f.clause = Clause::where;
      } else if (k == "GROUP" || k == "ORDER") {
        if (nextCarries(index, "BY")) {
          own = base;
          f.clause = k == "GROUP" ? Clause::groupBy : Clause::orderBy;
          // Ties the next BY to this word, so the BY of `PARTITION BY` does not start a broken
          // list.
          f.awaitingBy = true;
        }
      } else if (k == "BY") {
        listBreak = f.awaitingBy;
        f.awaitingBy = false;
      } else if (k == "HAVING") {
        own = base;
        f.clause = Clause::having;
      } else if (k == "LIMIT" || k == "OFFSET" || k == "UNION" || k == "INSERT" || k == "RETURNING") {
        own = base;
        // `other` is not a list clause, so `LIMIT 10, 20` stays on one line.
        f.clause = Clause::other;
      } else if (joinOpeners().count(k) > 0) {
        // LEFT and RIGHT are also functions, so they break only when JOIN follows, with or without
        // OUTER between.
        auto next = nextIndex(index);
        if (next && tokens_[*next].carries("OUTER")) next = nextIndex(*next);
        if (next && tokens_[*next].carries("JOIN")) {
          own = base;
          f.clause = Clause::join;
        }
      } else if (k == "JOIN") {
        if (!(prev && (joinOpeners().count(*prev) > 0 || *prev == "OUTER"))) own = base;
        f.clause = Clause::join;
      } else if (k == "ON") {
        // Only the ON of a join makes a following AND break; `ON CONFLICT` leaves the clause
        // alone.
        if (f.clause == Clause::join) f.clause = Clause::on;
      } else if (k == "VALUES") {
        if (!prevIs({"DEFAULT"})) own = base;
        f.clause = Clause::other;
      } else if (k == "UPDATE") {
        // After these words UPDATE is part of a longer phrase, such as `FOR UPDATE` or `ON
        // DUPLICATE KEY UPDATE`.
        if (!prevIs({"DO", "FOR", "ON", "KEY"})) {
          own = base;
          f.clause = Clause::other;
        }
      } else if (k == "SET") {
        // `ON DELETE SET NULL` and `ON UPDATE SET NULL` stay inline. The word before UPDATE
        // decides: in `DO UPDATE SET` it is DO, so that SET does break.
        const bool inline_ = prevIs({"DELETE", "CHARACTER"}) ||
                             (prevIs({"UPDATE"}) && beforePrevious_ && beforePrevious_->upper &&
                              *beforePrevious_->upper == "ON");
        if (!inline_) {
          own = base;
          f.clause = Clause::set;
          listBreak = true;
        }
      } else if (k == "DELETE") {
        if (nextCarries(index, "FROM")) {
          own = base;
          f.clause = Clause::other;
        }
      } else if (k == "WITH") {
        // Only a WITH that opens its frame starts a clause; the one in `TIMESTAMP WITH TIME ZONE`
        // does not.
        if (f.atStart) {
          own = base;
          f.clause = Clause::other;
        }
      } else if (k == "BETWEEN") {
        // In `x BETWEEN 1 AND 5 AND y = 2` the first AND uses up this flag and stays inline, and
        // the second can break.
        f.between = true;
      } else if (k == "AND" && f.between) {
        f.between = false;
      } else if (k == "AND" || k == "OR") {
        if (f.cases == 0 && (f.clause == Clause::on || f.clause == Clause::where || f.clause == Clause::having)) {
          own = Break{1, f.base + 2};
        }
      } else if ((k == "DISTINCT" || k == "ALL") && pendingOpensList_ && !hashLine_) {
        // Glued to SELECT; the select list's pending break waits for the first item.
        if (t.spaceBefore) out_.push_back(' ');
        // `append` and not `emit`, because `emit` would spend the pending break.
        append(t);
        f.atStart = false;
        return;
      }
      break;
    }
    default: break;
  }

  Frame& f = frames_.back();
  // Cleared only now, after the WITH test has read it.
  f.atStart = false;
  if (couldSeparate(t, bytes_) && !pendingForced_) {
    // A "/" or GO moved to the start of a line would read as a batch separator.
    own.reset();
    pending_.reset();
  }
  emit(t, own);
  // Set after `emit`, which clears the pending break. The next token spends it, or overrides its
  // indent with a break of its own.
  if (listBreak) {
    pending_ = Break{1, frames_.back().base + 2};
    pendingOpensList_ = t.carries("SELECT");
  }
}

void SQLFormatter::Layout::emit(const Token& t, std::optional<Break> own) {
  std::optional<Break> b;
  if (own) {
    b = own;
    // The token's own indent wins, but the larger number of newlines is kept: after a semicolon,
    // SELECT asks for one and gets two.
    if (pending_ && pending_->newlines > b->newlines) b->newlines = pending_->newlines;
  } else {
    b = pending_;
  }
  // While the line holds only GO or `/`, ending it would turn it into a separator, so the break is
  // dropped and the token joins it.
  if (goAlone_ && !pendingForced_ && t.kind != Kind::separator && !(hashLine_ && t.newlineBefore)) {
    b.reset();
  }
  // Some dialects read `#` as a comment even without a blank after it. Whatever shared its source
  // line stays there, and a wanted break waits in `pending_`.
  if (hashLine_) {
    if (!t.newlineBefore) {
      pending_ = b;
      if (t.spaceBefore) out_.push_back(' ');
      append(t);
      return;
    }
    hashLine_ = false;
    // The source started a new line here, so the output must too, or this token could fall into
    // that comment.
    if (!b) b = Break{1, lineIndent_};
  }
  bool wroteBreak = false;
  if (!out_.empty()) {
    if (!b) {
      // Runs of blanks shrink to one space, and none is added where the source had none: `a=b`
      // stays as it is.
      if (t.spaceBefore && lastKind_ != Kind::open && t.kind != Kind::close && t.kind != Kind::comma &&
          t.kind != Kind::semicolon) {
        out_.push_back(' ');
      }
    } else {
      writeBreak(*b);
      wroteBreak = true;
    }
  }
  pending_.reset();
  pendingOpensList_ = false;
  pendingForced_ = false;
  append(t);
  if (t.kind == Kind::op && bytes_[static_cast<std::size_t>(t.start)] == '#') hashLine_ = true;
  // Set after `append`, which works out `goAlone_` again for each token and would clear it.
  if (wroteBreak && couldSeparate(t, bytes_)) goAlone_ = true;
}

void SQLFormatter::Layout::append(const Token& t) {
  const std::string_view bytes = text(t);
  if (t.keyword) {
    // Only keywords and the GO of a separator change their letters; other tokens are copied byte
    // for byte.
    out_.append(*t.keyword);
  } else if (t.kind == Kind::separator && !bytes.empty() && (bytes[0] == 'g' || bytes[0] == 'G')) {
    out_.append("GO");
    // The count and comment after GO are kept, so `go 5` becomes `GO 5`.
    out_.append(bytes.substr(2));
  } else {
    out_.append(bytes);
  }
  if (!lastKind_) {
    goAlone_ = false;
  } else {
    // A count or comment after GO still leaves a valid separator line, so the flag survives them.
    // After `/` it does not, as that form takes nothing behind it. `lastKind_` must still hold the
    // previous token here.
    goAlone_ = goAlone_ && (t.kind == Kind::number || t.kind == Kind::lineComment || t.kind == Kind::blockComment) &&
               *lastKind_ != Kind::op;
  }
  lastKind_ = t.kind;
}

// MARK: entry

std::optional<std::string> SQLFormatter::format(std::string_view text) {
  auto tokens = tokenize(text);
  if (!tokens) return std::nullopt;
  if (!looksLikeSQL(*tokens, text)) return std::nullopt;
  // The tokens are moved only after `looksLikeSQL` has judged them. The layout reads `text`
  // through a view, but the string returned owns its bytes.
  Layout layout(std::move(*tokens), text);
  return layout.run();
}

}  // namespace morvelt::transform
