#include <gtest/gtest.h>

#include "ClipCore/RichText.h"

namespace morvelt::clip {
namespace {

struct Case {
  const char* name;
  std::string input;
  std::optional<std::string> text;
};

TEST(RichText, RTF) {
  const Case cases[] = {
      {"paragraphs",
       R"({\rtf1\ansi\deff0 {\fonttbl {\f0 Times;}}{\colortbl;\red255\green0\blue0;}\f0 Hello\par World})",
       "Hello\nWorld"},
      {"unicode escapes skip their fallback", R"({\rtf1\ansi\uc1 \u1087?\u1088?\u1080?\u1074?\u1110?\u1090?})",
       "привіт"},
      {"a character beyond the basic plane", R"({\rtf1\uc1 \u-10179?\u-8704? ok})", "\U0001F600 ok"},
      {"code page escapes", R"({\rtf1\ansi\ansicpg1251 \'EF\'F0\'E8\'E2\'B3\'F2})", "привіт"},
      {"escaped braces and backslash, tab, dashes", R"({\rtf1 a\{b\}c\\d\tab e\emdash f\endash g})",
       "a{b}c\\d\te\u2014f\u2013g"},
      {"ignorable destinations and pictures",
       R"({\rtf1 {\*\generator Writer;}{\info {\title T}}x{\pict\pngblip 89504e47}y})", "xy"},
      {"field instructions hidden, results shown",
       R"({\rtf1 {\field{\*\fldinst HYPERLINK "https://example.org"}{\fldrslt link}}})", "link"},
      {"not a document", "plain words", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(RichTextExtractor::rtfToText(c.input), c.text) << c.name;

  const RichTextExtractor extractor;
  const std::string empty = R"({\rtf1 {\fonttbl x}})";
  EXPECT_EQ(extractor.plainText(std::span(reinterpret_cast<const std::uint8_t*>(empty.data()), empty.size()), false),
            std::nullopt);
  // A flattened package holds its text as an RTF document somewhere inside.
  const std::string rtfd = std::string("rtfd\0\0\x03\0", 8) + R"({\rtf1 inner\par})";
  EXPECT_EQ(extractor.plainText(std::span(reinterpret_cast<const std::uint8_t*>(rtfd.data()), rtfd.size()), true),
            "inner\n");
}

TEST(RichText, HTML) {
  const Case cases[] = {
      {"blocks and breaks",
       "<html><head><title>T</title><style>p{color:red}</style></head><body><h1>Title</h1>"
       "<p>First   line<br>second</p><div>third</div></body></html>",
       "Title\nFirst line\nsecond\nthird"},
      {"character references", "<p>a &amp; b &lt;c&gt; &quot;d&quot; &#1087;&#x456; &nbsp;e &hellip; &bogus; f</p>",
       "a & b <c> \"d\" пі \u00A0e \u2026 &bogus; f"},
      {"scripts, comments and remote pictures leave no text",
       "<p>x<script>document.write('<p>evil</p>')</script><!-- note --><img src=\"https://example.org/a.png\">y</p>",
       "xy"},
      {"table cells", "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>", "a\tb\nc"},
      {"preformatted text keeps its spaces", "<pre>a  b\n  c</pre>", "a  b\n  c"},
      {"a quoted > inside an attribute", "<a title=\"x > y\">link</a>", "link"},
      {"nothing visible", "<html><head><style>x{}</style></head><body> </body></html>", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(RichTextExtractor::htmlToText(c.input), c.text.value_or("")) << c.name;

  const RichTextExtractor extractor;
  const std::string blank = "<br><br>";
  EXPECT_EQ(extractor.plainTextOfHTML(std::span(reinterpret_cast<const std::uint8_t*>(blank.data()), blank.size())),
            std::nullopt);
}

}  // namespace
}  // namespace morvelt::clip
