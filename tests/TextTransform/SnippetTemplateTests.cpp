/*
 * Follows snippet templates from text to parts, from parts to rendered text, and to the ranges of
 * the tokens in the source. Braces that do not form a valid token stay in the text as they are, so
 * parsing has no failure result. Rendering gets the values, the time, the locale, the zone and the
 * clipboard from its caller, which lets the tests fix each of them. The last tests cover the name
 * a snippet is shown under and its JSON form.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TextTransform/SnippetTemplate.h"

using namespace morvelt::transform;
using P = SnippetTemplate::Part;
using Parts = std::vector<P>;

namespace {
// 2024-03-05 14:07:09 UTC.
const auto kNow = std::chrono::system_clock::time_point(std::chrono::seconds(1709647629));

SnippetTemplate::Rendered render(std::string_view body, std::optional<std::string_view> clipboard = "CLIP") {
  // Values are looked up by field key, so the names here are in lower case although a template may
  // say {Name}.
  const SnippetTemplate::Values values{{"first name", "Bo"}, {"name", "Ann"}};
  // createTimeZone hands over ownership, while render() takes a reference, so the zone has to live
  // until the call returns.
  std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone("UTC"));
  return SnippetTemplate::render(SnippetTemplate::parse(body), values, kNow, icu::Locale("en_US"), *utc, clipboard);
}
}  // namespace

TEST(SnippetTemplate, WorkedExamples) {
  const std::string D = "3/5/24";
  // The space before PM is U+202F, a narrow no-break space; a plain space here would not match.
  const std::string T = "2:07\u202FPM";
  struct Row {
    const char* body;
    Parts parts;
    std::string text;
    // The number of characters between the first cursor mark and the end of the text, or nothing
    // without a mark.
    std::optional<std::size_t> cursorBack;
  };
  // In the first row "\nRegards" follows the cursor, so cursorBack is 8. It counts characters as a
  // reader sees them: six letters and one emoji with a skin tone give 7. A doubled brace escapes a
  // token, so "{{name}" shows "{name}", and with three braces the first pair gives "{" and the
  // last opens a field. Neighbouring literal pieces are merged into one part. A field without a
  // value renders as empty text.
  const Row rows[] = {
      {"Dear {Name},\n{cursor}\nRegards",
       {P::literal("Dear "), P::field("Name"), P::literal(",\n"), P::cursor(), P::literal("\nRegards")},
       "Dear Ann,\n\nRegards",
       8},
      {"{date} at {TIME}", {P::date(), P::literal(" at "), P::time()}, D + " at " + T, std::nullopt},
      {"{ Дата }, {час}", {P::date(), P::literal(", "), P::time()}, D + ", " + T, std::nullopt},
      {"{first name}", {P::field("first name")}, "Bo", std::nullopt},
      {"{Name} {name} {NAME}",
       {P::field("Name"), P::literal(" "), P::field("name"), P::literal(" "), P::field("NAME")},
       "Ann Ann Ann",
       std::nullopt},
      {"{буфер}", {P::clipboard()}, "CLIP", std::nullopt},
      {"{cursor}a{cursor}b", {P::cursor(), P::literal("a"), P::cursor(), P::literal("b")}, "ab", 2},
      {"{{name}", {P::literal("{name}")}, "{name}", std::nullopt},
      {"{{{name}", {P::literal("{"), P::field("name")}, "{Ann", std::nullopt},
      {"{}", {P::literal("{}")}, "{}", std::nullopt},
      {"{ }", {P::literal("{ }")}, "{ }", std::nullopt},
      {"{1st}", {P::literal("{1st}")}, "{1st}", std::nullopt},
      {"{a.b}", {P::literal("{a.b}")}, "{a.b}", std::nullopt},
      {"{name", {P::literal("{name")}, "{name", std::nullopt},
      // Further cases.
      {"", {}, "", std::nullopt},
      {"x{cursor}", {P::literal("x"), P::cursor()}, "x", 0},
      {"{cursor}привіт👍🏽", {P::cursor(), P::literal("привіт👍🏽")}, "привіт👍🏽", 7},
      {"{ date }{DATE}{Дата}", {P::date(), P::date(), P::date()}, D + D + D, std::nullopt},
      {"{missing}|{clipboard}", {P::field("missing"), P::literal("|"), P::clipboard()}, "|CLIP", std::nullopt},
      {"{{}}", {P::literal("{}}")}, "{}}", std::nullopt},
      {"a}}b", {P::literal("a}}b")}, "a}}b", std::nullopt},
      {"{", {P::literal("{")}, "{", std::nullopt},
      {"{ab{name}", {P::literal("{ab"), P::field("name")}, "{abAnn", std::nullopt},
      {"{a\tb}{a_b}{a\nb}", {P::literal("{a\tb}{a_b}{a\nb}")}, "{a\tb}{a_b}{a\nb}", std::nullopt},
      {"{d’Artagnan}{ʼx}{'x}{’x}{-x}",
       {P::field("d’Artagnan"), P::field("ʼx"), P::literal("{'x}{’x}{-x}")},
       "{'x}{’x}{-x}",
       std::nullopt},
      {"{item ①}{x½}", {P::field("item ①"), P::literal("{x½}")}, "{x½}", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.body);
    EXPECT_EQ(SnippetTemplate::parse(row.body), row.parts);
    EXPECT_EQ(render(row.body), (SnippetTemplate::Rendered{row.text, row.cursorBack}));
  }
}

TEST(SnippetTemplate, NameLengthLimit) {
  // 1 + 30 + 1 characters are exactly the limit of 32; the "d" added below makes 33, and the
  // braces become plain text.
  const std::string name32 = "a" + std::string(30, 'b') + "c";
  EXPECT_EQ(SnippetTemplate::parse("{" + name32 + "}"), Parts{P::field(name32)});
  EXPECT_EQ(SnippetTemplate::parse("{" + name32 + "d}"), Parts{P::literal("{" + name32 + "d}")});
  // The limit counts characters, spaces before trimming included.
  const std::string cyrillic32 = "щ" + std::string(30, ' ') + "ї";
  EXPECT_EQ(SnippetTemplate::parse("{" + cyrillic32 + "}"), Parts{P::field("щ" + std::string(30, ' ') + "ї")});
  EXPECT_EQ(SnippetTemplate::parse("{ " + cyrillic32 + "}"), Parts{P::literal("{ " + cyrillic32 + "}")});
}

TEST(SnippetTemplate, FieldsShareKeysAcrossCaseAndApostrophes) {
  // Spellings with the same key are one field, listed under the spelling that comes first.
  EXPECT_EQ(SnippetTemplate::fields(SnippetTemplate::parse("{Name} {name} {NAME}")), std::vector<std::string>{"Name"});
  // The key is lower-cased, and both U+2019 and U+02BC become a plain apostrophe. Other
  // punctuation stays, so a space and a hyphen keep two fields apart.
  EXPECT_EQ(SnippetTemplate::fieldKey("D’Artagnan"), SnippetTemplate::fieldKey("d'artagnan"));
  EXPECT_EQ(SnippetTemplate::fieldKey("ДʼЯК"), "д'як");
  EXPECT_NE(SnippetTemplate::fieldKey("first name"), SnippetTemplate::fieldKey("first-name"));
  const auto parts = SnippetTemplate::parse("{d’Artagnan} {date} {d'artagnan} {Other} {cursor}{cursor}");
  // Dates and cursors are not fields, since the user has nothing to fill in for them.
  EXPECT_EQ(SnippetTemplate::fields(parts), (std::vector<std::string>{"d’Artagnan", "Other"}));
  // Both marks are counted, although rendering takes its position from the first.
  EXPECT_EQ(SnippetTemplate::cursorCount(parts), 2u);
  EXPECT_TRUE(SnippetTemplate::isDynamic(parts));
  EXPECT_FALSE(SnippetTemplate::isDynamic(SnippetTemplate::parse("{{plain} text")));
  // The value is stored under the key, not the typed spelling; that is how both variants in the
  // template find it.
  const SnippetTemplate::Values values{{SnippetTemplate::fieldKey("d'artagnan"), "D"}};
  std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone("UTC"));
  EXPECT_EQ(SnippetTemplate::render(SnippetTemplate::parse("{d’Artagnan}/{D'ARTAGNAN}"), values, kNow,
                                    icu::Locale("uk_UA"), *utc, std::nullopt)
                .text,
            "D/D");
  // Without a clipboard the token becomes empty text and does not stay visible.
  EXPECT_EQ(render("[{clipboard}]", std::nullopt).text, "[]");
}

TEST(SnippetTemplate, UkrainianDateAndTime) {
  std::unique_ptr<icu::TimeZone> kyiv(icu::TimeZone::createTimeZone("Europe/Kyiv"));
  const auto rendered = SnippetTemplate::render(SnippetTemplate::parse("{дата} {час}"), {}, kNow, icu::Locale("uk_UA"),
                                                *kyiv, std::nullopt);
  // Kyiv is two hours ahead of UTC in early March, so 14:07 becomes 16:07.
  EXPECT_EQ(rendered.text, "05.03.24 16:07");
}

TEST(SnippetTemplate, TokenRangesInCharactersBytesAndUTF16) {
  using Range = SnippetTemplate::TokenRange;
  // "é" decomposed is one character of three bytes and two UTF-16 units; 👍 is one character of
  // four bytes and two units.
  const std::string body = "e\xCC\x81 {{x} 👍{name}{1}{ date }";
  // Each range holds a start and an exclusive end, first in characters, then bytes, then UTF-16
  // units. Before {name} stand 8 characters: é, a space, the four of "{{x}", a space and the
  // emoji. They take 3 + 1 + 4 + 1 + 4 = 13 bytes and 2 + 1 + 4 + 1 + 2 = 10 units. The escaped
  // {{x} and the invalid {1} get no range, but { date } does, inner spaces included.
  EXPECT_EQ(SnippetTemplate::fieldRanges(body),
            (std::vector<Range>{{8, 14, 13, 19, 10, 16}, {17, 25, 22, 30, 19, 27}}));
  EXPECT_TRUE(SnippetTemplate::fieldRanges("{{a} {} {1}").empty());
}

TEST(Snippet, DisplayName) {
  struct Row {
    const char* name;
    const char* body;
    const char* shown;
  };
  // A name that is not blank is trimmed and shown whole, whatever its length. Otherwise the first
  // non-blank line of the body is trimmed and cut to 40 characters, which is why the first row
  // ends in "ca". If both are blank the result is empty, so a caller needs its own placeholder.
  const Row rows[] = {
      {"", "\n\n   Meeting notes for the weekly planning call with everyone\nsecond line",
       "Meeting notes for the weekly planning ca"},
      {"  Greeting \n", "ignored", "Greeting"},
      {"A name that is much longer than forty characters, shown whole", "",
       "A name that is much longer than forty characters, shown whole"},
      {" \t", " \r\n \u2028 Підпис листа\r\nдалі", "Підпис листа"},
      {"", " \n\t", ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ((Snippet{morvelt::Uuid{}, row.name, row.body}.displayName()), row.shown) << row.name << "|" << row.body;
  }
}

TEST(Snippet, JSONFormNeedsAllThreeKeys) {
  const Snippet snippet{*morvelt::Uuid::parse("a1b2c3d4-e5f6-4718-9a0b-1c2d3e4f5a6b"), "Sig", "Regards,\n{name}"};
  const nlohmann::json j = snippet;
  // The id was parsed from lower case but is written in upper case, so ids should be compared as
  // values, not as typed text.
  EXPECT_EQ(j.at("id"), "A1B2C3D4-E5F6-4718-9A0B-1C2D3E4F5A6B");
  EXPECT_EQ(j.get<Snippet>(), snippet);
  // An absent body is an error and does not become an empty one. The malformed id below fails with
  // the same exception type, so one handler covers both.
  EXPECT_THROW(
      (void)nlohmann::json::parse(R"({"id": "A1B2C3D4-E5F6-4718-9A0B-1C2D3E4F5A6B", "name": ""})").get<Snippet>(),
      nlohmann::json::exception);
  EXPECT_THROW((void)nlohmann::json::parse(R"({"id": "nope", "name": "", "body": ""})").get<Snippet>(),
               nlohmann::json::exception);
}
