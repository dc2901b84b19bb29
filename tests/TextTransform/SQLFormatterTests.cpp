/*
 * Covers the SQL formatter in three layers: tokenize() cuts the text, looksLikeSQL() tells SQL
 * from prose, and format() lays out what passes both. Either of the first two can stop the work,
 * and format() then gives no text. The layout tables compare whole results, so a changed space or
 * line break shows up. Tokens carry offsets into the source instead of text, so a test that wants
 * their spelling needs the source string too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TextTransform/SQLFormatter.h"

namespace {

using morvelt::transform::SQLFormatter;
using Kind = SQLFormatter::Token::Kind;

struct LayoutRow {
  const char* input;
  const char* output;
};

void expectLayouts(const std::vector<LayoutRow>& rows) {
  for (const auto& row : rows) {
    const auto got = SQLFormatter::format(row.input);
    // The fatal form is needed because the next line dereferences the result. It leaves only this
    // function, so the remaining rows of the table are skipped while the calling test goes on.
    ASSERT_TRUE(got.has_value()) << "no result for:\n" << row.input;
    EXPECT_EQ(*got, row.output) << "input:\n" << row.input;
  }
}

TEST(SQLLayout, WorkedExamplesByteForByte) {
  // SELECT, SET, GROUP BY and ORDER BY put each item on an indented line, while FROM, WHERE and
  // VALUES keep what follows beside them. A parenthesis opens an indented block when a SELECT
  // follows it; otherwise its content stays inline, which is why the ORDER BY of a window does not
  // break. In "b between 1 and 2 and c = 3" the first AND belongs to BETWEEN and stays, and the
  // second starts a line. Function names such as sum keep their case.
  expectLayouts({
      {"select a, b from t where x = 1 and y = 2 order by a",
       "SELECT\n  a,\n  b\nFROM t\nWHERE x = 1\n  AND y = 2\nORDER BY\n  a"},
      {"update t set a = 1, b = 2 where id = 3", "UPDATE t\nSET\n  a = 1,\n  b = 2\nWHERE id = 3"},
      {"insert into t (a, b) values (1, 2)", "INSERT INTO t (a, b)\nVALUES (1, 2)"},
      {"delete from t where id in (select id from u)", "DELETE FROM t\nWHERE id IN (\n  SELECT\n    id\n  FROM u\n)"},
      {"with x as (select a from t) select a from x", "WITH x AS (\n  SELECT\n    a\n  FROM t\n)\nSELECT\n  a\nFROM x"},
      {"select a from t left join u on t.id = u.id and u.k = 1",
       "SELECT\n  a\nFROM t\nLEFT JOIN u ON t.id = u.id\n  AND u.k = 1"},
      {"select distinct a, b from t", "SELECT DISTINCT\n  a,\n  b\nFROM t"},
      {"select a from t where b between 1 and 2 and c = 3",
       "SELECT\n  a\nFROM t\nWHERE b BETWEEN 1 AND 2\n  AND c = 3"},
      {"select case when a then b else c end from t", "SELECT\n  CASE WHEN a THEN b ELSE c END\nFROM t"},
      {"select a, sum(b) over (partition by c order by d) from t",
       "SELECT\n  a,\n  sum(b) OVER (PARTITION BY c ORDER BY d)\nFROM t"},
      {"select 1; select 2", "SELECT\n  1;\n\nSELECT\n  2"},
      {"select a from t\nGO\nselect b from u", "SELECT\n  a\nFROM t\nGO\n\nSELECT\n  b\nFROM u"},
      {"select a from t union all select b from u", "SELECT\n  a\nFROM t\nUNION ALL\nSELECT\n  b\nFROM u"},
      {"select a from t order by a desc limit 10 offset 5",
       "SELECT\n  a\nFROM t\nORDER BY\n  a DESC\nLIMIT 10\nOFFSET 5"},
      {"select a from t where a is distinct from b and c = 1",
       "SELECT\n  a\nFROM t\nWHERE a IS DISTINCT FROM b AND c = 1"},
      {"select data #> '{a}' from t", "SELECT\n  data #> '{a}' FROM t"},
      {"select a -- x\n/ b from t", "SELECT\n  a -- x\n  / b\nFROM t"},
  });
}

TEST(SQLLayout, CommentsSeparatorsAndClauseEdges) {
  // The same word can start a clause or be part of another one. UPDATE and SET break the line in a
  // statement of their own, but not in FOR UPDATE or ON UPDATE SET NULL, and after DO UPDATE only
  // SET does. A line comment has to end its line, because anything put after it would become part
  // of the comment. Separator lines stand alone with a blank line after them; GO is upper-cased,
  // while a DELIMITER line loses only its trailing spaces.
  expectLayouts({
      // Already formatted text comes back unchanged.
      {"SELECT\n  a\nFROM t", "SELECT\n  a\nFROM t"},
      // A comment inside a select list stays on its item's line.
      {"select a, -- x\nb from t", "SELECT\n  a, -- x\n  b\nFROM t"},
      // A comment that stood on its own line starts its own line.
      {"select a\n-- note\nfrom t", "SELECT\n  a\n  -- note\nFROM t"},
      {"/* hdr */ select 1", "/* hdr */\nSELECT\n  1"},
      {"select a from t where x = 1; -- end", "SELECT\n  a\nFROM t\nWHERE x = 1; -- end"},
      // Clauses that stay on their line.
      {"select a from t natural left join u", "SELECT\n  a\nFROM t NATURAL\nLEFT JOIN u"},
      {"select a from t left outer join u on a = b", "SELECT\n  a\nFROM t\nLEFT OUTER JOIN u ON a = b"},
      {"insert into t default values", "INSERT INTO t DEFAULT VALUES"},
      {"insert into t (a) values (1) on conflict (a) do update set a = 2",
       "INSERT INTO t (a)\nVALUES (1) ON CONFLICT (a) DO UPDATE\nSET\n  a = 2"},
      {"select a from t for update", "SELECT\n  a\nFROM t FOR UPDATE"},
      {"alter table t add foreign key (a) references u on delete set null",
       "ALTER TABLE t ADD FOREIGN KEY (a) REFERENCES u ON DELETE SET NULL"},
      {"alter table t add foreign key (a) references u on update set null",
       "ALTER TABLE t ADD FOREIGN KEY (a) REFERENCES u ON UPDATE SET NULL"},
      {"create table t (a text) character set utf8", "CREATE TABLE t (a text) character SET utf8"},
      // A keyword next to a dot keeps the user's spelling.
      {"select t.select, t.order from t", "SELECT\n  t.select,\n  t.order\nFROM t"},
      // A semicolon inside parentheses resets nothing.
      {"select (1; select 2)", "SELECT\n  (1; SELECT 2)"},
      {"select a from t group by a having count(*) > 1", "SELECT\n  a\nFROM t\nGROUP BY\n  a\nHAVING count(*) > 1"},
      // Separators: the count is kept, a slash line too, and a DELIMITER line as written.
      {"select 1\ngo 5\nselect 2", "SELECT\n  1\nGO 5\n\nSELECT\n  2"},
      {"select 1\n  /\nselect 2", "SELECT\n  1\n/\n\nSELECT\n  2"},
      {"select 1\ndelimiter $$  \nselect 2", "SELECT\n  1\ndelimiter $$\n\nSELECT\n  2"},
      {"select a from t\r\nwhere b = 1", "SELECT\n  a\nFROM t\nWHERE b = 1"},
  });
}

TEST(SQLLayout, DeepSubSelectsStopOpeningFrames) {
  // 33 nested sub-selects: the root and 32 frames are open when the innermost "(" comes.
  std::string sql = "select 1";
  // Each round wraps the text once more, so it ends with 33 opening parentheses, one more than the
  // frames that may open.
  for (int k = 0; k < 33; ++k) sql = "select (" + sql + ")";
  const auto got = SQLFormatter::format(sql);
  ASSERT_TRUE(got);
  // The innermost sub-select is laid out inline, on the line of its parenthesis.
  EXPECT_NE(got->find("(SELECT 1)"), std::string::npos);
  // An opened frame breaks the line after its "(", so "(SELECT" appears only where a sub-select
  // stayed inline. Both searches ending at the same place show that this is the last one in the
  // text.
  EXPECT_EQ(got->find("(SELECT 1)"), got->rfind("(SELECT"));
  // Two spaces for each of the 32 frames make 64. The search also accepts deeper indentation, so
  // this is a lower bound.
  EXPECT_NE(got->find(std::string(64, ' ') + "SELECT"), std::string::npos);
  EXPECT_EQ(got->front(), 'S');
  EXPECT_NE(got->back(), '\n');
}

struct TestRow {
  const char* text;
  bool sql;
};

TEST(SQLStatementTest, SQLOrProse) {
  // A leading keyword is not enough, since prose can start with "select" or "update" as well. A
  // number, a string, a call or a comma after SELECT counts as evidence, but a single bare word
  // does not. With a FROM, "a b" passes as a column and its alias, while three words in a row do
  // not. UPDATE needs a SET with an assignment, CREATE a known kind of object, and parentheses
  // have to balance. The first statement decides, so "select 1; this is not sql at all" passes.
  const TestRow rows[] = {
      {"select x", false},
      {"select 1", true},
      {"select now()", true},
      {"select now ()", false},
      {"select a, b", true},
      {"select x + 1", false},
      {"select 2*3", true},
      {"select count(*)", true},
      {"select 'a'", true},
      {"select distinct", false},
      {"select a b from t", true},
      {"select a b c from t", false},
      {"Select the best option from the list", false},
      {"select a.b c.d from t", true},
      {"delete from my list", true},
      {"delete my list", false},
      {"update me when you can", false},
      {"update t set a = 1", true},
      {"update t set a", false},
      {"when it rains it pours", false},
      {"insert into t values (1)", true},
      {"insert into t", false},
      {"insert the coin", false},
      {"select case when a then 1 end from t", true},
      {"select case when a then 1 end when b from t", false},
      {"select ts at time zone 'UTC' from t", true},
      {"select 'it''s' from t", true},
      {"select $$body$$ from t", true},
      {"select $1 from t", true},
      {"select arr[1] from t", true},
      {"select [my col] from t", true},
      {"select t.select from t", true},
      {"select a # b from t", false},
      {"select data #> 'k' from t", true},
      {"create schema x", true},
      {"create thing x", false},
      {"alter table t add column c int", true},
      {"drop table t", true},
      {"CREATE OR REPLACE VIEW v AS select 1", true},
      {"with x as (select 1) select * from x", true},
      {"with x as not materialized (select 1) select * from x", true},
      {"with friends as they were", false},
      {"select t.5 from t", false},
      {"select a from t.", false},
      {"select t. a from t", false},
      {"select t.* from t", true},
      {"select (a from t", false},
      {"select a) from (t", false},
      {"", false},
      {"-- just a comment", false},
      {"select (1; select 2)", true},
      {"select 1; this is not sql at all", true},
      {"GO\nselect 1", false},
  };
  for (const auto& row : rows) {
    const auto tokens = SQLFormatter::tokenize(row.text);
    // Every row has to be cuttable, even the prose, so that a false answer comes from
    // looksLikeSQL() and not from the tokenizer.
    ASSERT_TRUE(tokens) << row.text;
    EXPECT_EQ(SQLFormatter::looksLikeSQL(*tokens, row.text), row.sql) << row.text;
    // format() has to reach the same verdict as the direct call, or a caller could get prose laid
    // out as SQL.
    EXPECT_EQ(SQLFormatter::format(row.text).has_value(), row.sql) << row.text;
  }
}

TEST(SQLTokenizer, RefusesWhatCannotBeCutSafely) {
  // SQL dialects disagree on whether a backslash escapes a quote, so a string with a backslash
  // before a quote has no certain end and is refused. The other rows never close what they open:
  // quotes, brackets, a block comment, or a dollar string whose end tag differs from its start
  // tag.
  const char* refused[] = {
      "select 'it\\'s' from t", "select 'abc\\' from t", "select 'open from t", "select \"a\\\"b\" from t",
      "select \"open from t",   "select `open from t",   "select [open from t", "select [a[b] from t",
      "select /* open",         "select $$ from t",      "select $a$ x $b$",    "select arr[1 from t",
  };
  for (const char* text : refused) {
    EXPECT_FALSE(SQLFormatter::tokenize(text)) << text;
    EXPECT_FALSE(SQLFormatter::format(text)) << text;
  }
  // A doubled closing mark stands for the mark itself, in brackets too: [e]]f] is one name.
  EXPECT_TRUE(SQLFormatter::tokenize("select `a``b`, \"c\"\"d\", [e]]f] from t"));
}

// The expected text is the exact source slice of the token, in its original case.
struct TokenRow {
  const char* text;
  std::vector<std::pair<Kind, std::string>> tokens;
};

TEST(SQLTokenizer, CutsTokensByKind) {
  using K = Kind;
  const TokenRow rows[] = {
      {"", {}},
      {"1.5e-3 0x1F 12abc 1..2",
       {{K::number, "1.5e-3"}, {K::number, "0x1F"}, {K::number, "12abc"}, {K::number, "1..2"}}},
      {"1e+", {{K::number, "1e"}, {K::op, "+"}}},
      {"a<=b::c->>d#>>e||f",
       {{K::word, "a"},
        {K::op, "<="},
        {K::word, "b"},
        {K::op, "::"},
        {K::word, "c"},
        {K::op, "->>"},
        {K::word, "d"},
        {K::op, "#>>"},
        {K::word, "e"},
        {K::op, "||"},
        {K::word, "f"}}},
      {"=--x\n**", {{K::op, "="}, {K::lineComment, "--x"}, {K::op, "*"}, {K::op, "*"}}},
      {"a /*/ b */ c", {{K::word, "a"}, {K::blockComment, "/*/ b */"}, {K::word, "c"}}},
      {"# note\n#x", {{K::lineComment, "# note"}, {K::op, "#"}, {K::word, "x"}}},
      {"(.5, .5, t.5)",
       {{K::open, "("},
        {K::number, ".5"},
        {K::comma, ","},
        {K::number, ".5"},
        {K::comma, ","},
        {K::word, "t"},
        {K::dot, "."},
        {K::number, "5"},
        {K::close, ")"}}},
      {"$tag$ a $ b $tag$ $1 $name", {{K::string, "$tag$ a $ b $tag$"}, {K::word, "$1"}, {K::word, "$name"}}},
      {"f(x)[1] \"q\"[2] IN [a] t.select[3]",
       {{K::word, "f"},
        {K::open, "("},
        {K::word, "x"},
        {K::close, ")"},
        {K::subscriptOpen, "["},
        {K::number, "1"},
        {K::subscriptClose, "]"},
        {K::quoted, "\"q\""},
        {K::subscriptOpen, "["},
        {K::number, "2"},
        {K::subscriptClose, "]"},
        {K::word, "IN"},
        {K::quoted, "[a]"},
        {K::word, "t"},
        {K::dot, "."},
        {K::word, "select"},
        {K::subscriptOpen, "["},
        {K::number, "3"},
        {K::subscriptClose, "]"}}},
      {"[x] ] {", {{K::quoted, "[x]"}, {K::other, "]"}, {K::other, "{"}}},
      {"привіт @v _x", {{K::word, "привіт"}, {K::word, "@v"}, {K::word, "_x"}}},
      {"a\nGO -- done  \nGO;\n go /* c */ 3",
       {{K::word, "a"},
        {K::separator, "GO -- done"},
        {K::word, "GO"},
        {K::semicolon, ";"},
        {K::word, "go"},
        {K::blockComment, "/* c */"},
        {K::number, "3"}}},
      // A block comment not closed on the GO line makes that line ordinary text.
      {"a\ngo 7 /* c */\ngo /* open\n*/",
       {{K::word, "a"}, {K::separator, "go 7 /* c */"}, {K::word, "go"}, {K::blockComment, "/* open\n*/"}}},
  };
  for (const auto& row : rows) {
    const auto tokens = SQLFormatter::tokenize(row.text);
    ASSERT_TRUE(tokens) << row.text;
    std::vector<std::pair<Kind, std::string>> got;
    for (const auto& t : *tokens) {
      // start and end are byte offsets, end exclusive, so their difference is the length.
      // Non-ASCII words such as "привіт" depend on both being bytes.
      got.emplace_back(t.kind, std::string(row.text).substr(static_cast<std::size_t>(t.start),
                                                            static_cast<std::size_t>(t.end - t.start)));
    }
    // Equal sizes are required first, because the loop indexes both lists with the same k.
    ASSERT_EQ(got.size(), row.tokens.size()) << row.text;
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].first, row.tokens[k].first)
          << row.text << " token " << k << " is " << morvelt::transform::toString(got[k].first);
      EXPECT_EQ(got[k].second, row.tokens[k].second) << row.text << " token " << k;
    }
  }
}

TEST(SQLTokenizer, FlagsUpperAndKeywords) {
  // Punctuation counts as tokens, so the indexes below run: 0 select, 1 t, 2 dot, 3 order, 4
  // comma, 5 Order, 6 dot, 7 id, 8 comma, 9 the long name, 10 comma, 11 Where.
  const std::string text = "select\n t.order, Order.id, averyveryverylongname1, Where";
  const auto tokens = SQLFormatter::tokenize(text);
  ASSERT_TRUE(tokens);
  const auto& t = *tokens;
  // keyword holds the upper-case form, whatever the case in the text.
  EXPECT_EQ(t[0].keyword, "SELECT");
  EXPECT_FALSE(t[0].spaceBefore);
  // A line break also counts as space, so both flags are set for the token after it.
  EXPECT_TRUE(t[1].newlineBefore && t[1].spaceBefore);
  EXPECT_EQ(t[3].upper, "ORDER");  // t.order: next to a dot, no keyword
  EXPECT_FALSE(t[3].keyword);
  EXPECT_TRUE(t[4].kind == Kind::comma && !t[4].spaceBefore);
  EXPECT_FALSE(t[5].keyword);  // Order.id
  // The name has 22 bytes, so it gets no upper-case form at all.
  EXPECT_FALSE(t[9].upper);    // longer than 16 bytes
  EXPECT_EQ(t[11].keyword, "WHERE");
  EXPECT_TRUE(t[11].spaceBefore && !t[11].newlineBefore);
}

}  // namespace
