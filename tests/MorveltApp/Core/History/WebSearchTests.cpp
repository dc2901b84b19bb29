/*
 * Checks how WebSearch turns selected text into an address and hands it to an opener.
 * WebSearch::url trims the text and returns it as a link if it is a well-formed http or https
 * address; other text is percent-encoded after the engine's search page, and blank or invalid
 * UTF-8 text gives nullopt. WebSearch::open checks an address again before calling the opener and
 * encodes nothing itself, so it takes what url returns and refuses raw text.
 */
#include <gtest/gtest.h>

#include "MorveltApp/Core/History/WebSearch.h"

using namespace morvelt::app;

namespace {

const std::string google = "https://www.google.com/search?q=";

std::string repeated(std::string_view piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

struct Row {
  const char* name;
  std::string text;
  std::optional<std::string> address;
};

}  // namespace

TEST(WebSearch, SearchAddresses) {
  // The query is cut at 500 characters. "abcd " 120 times is cut after 100 pieces, and the space
  // at the end of the cut goes too, which leaves 99 joined pieces and a last "abcd". The cut
  // counts visible characters, not bytes or code points: a thumb with a skin tone is two code
  // points and eight bytes, yet 500 of the 501 stay whole. Text that only resembles a link, such
  // as one with port 99999, is searched in full and not repaired.
  const std::vector<Row> table = {
      {"white space collapses to %20", "a  b\n\tc", google + "a%20b%20c"},
      {"plus", "c++ & d", google + "c%2B%2B%20%26%20d"},
      {"unreserved characters stay", "-._~", google + "-._~"},
      {"UTF-8 bytes", "ü", google + "%C3%BC"},
      {"Cyrillic", " привіт ", google + "%D0%BF%D1%80%D0%B8%D0%B2%D1%96%D1%82"},
      {"blank", " \n\t ", std::nullopt},
      {"empty", "", std::nullopt},
      {"invalid UTF-8", "a\xff", std::nullopt},
      {"a cut that ends on a joining space loses it", repeated("abcd ", 120),
       google + repeated("abcd%20", 99) + "abcd"},
      {"an emoji with a skin tone is one character", repeated("👍🏽", 501),
       google + repeated("%F0%9F%91%8D%F0%9F%8F%BD", 500)},
      {"other schemes are searched", "ftp://example.com/file", google + "ftp%3A%2F%2Fexample.com%2Ffile"},
      {"mailto is searched", "mailto:someone@example.com", google + "mailto%3Asomeone%40example.com"},
      {"a link after a word is searched", "see https://example.com", google + "see%20https%3A%2F%2Fexample.com"},
      {"no host", "https://", google + "https%3A%2F%2F"},
      {"no authority", "https:example.com", google + "https%3Aexample.com"},
      {"script", "javascript:alert(1)", google + "javascript%3Aalert%281%29"},
      {"a backslash in the host part", "https://evil.example\\@good.example",
       google + "https%3A%2F%2Fevil.example%5C%40good.example"},
      {"a port out of range", "https://example.com:99999/", google + "https%3A%2F%2Fexample.com%3A99999%2F"},
      {"an empty label", "https://a..b/", google + "https%3A%2F%2Fa..b%2F"},
      {"a control character", "https://example.com/\x01", google + "https%3A%2F%2Fexample.com%2F%01"},
  };
  for (const auto& row : table) {
    EXPECT_EQ(WebSearch::url(row.text, SearchEngine::google), row.address) << row.name;
  }
}

TEST(WebSearch, LinksOpenAsThemselves) {
  // Only what can't stand in an address is encoded. The escape %20 stays, while the percent sign
  // in "100%zz" has no two hex digits after it and becomes %25. The first number sign starts the
  // fragment, so a second one becomes %23. Scheme and host keep their capitals, but an
  // international host turns into its ASCII form.
  const std::vector<Row> table = {
      {"an https link with path and query, trimmed", "  https://example.com/a/b?q=1&x=y#top \n",
       "https://example.com/a/b?q=1&x=y#top"},
      {"scheme in capitals", "HTTPS://Example.com/a?b=c", "HTTPS://Example.com/a?b=c"},
      {"http with a port", "http://localhost:8080/x", "http://localhost:8080/x"},
      {"IPv6 literal", "http://[::1]:631/", "http://[::1]:631/"},
      {"user part", "https://user:pw@example.com/", "https://user:pw@example.com/"},
      {"bare host", "https://example.com", "https://example.com"},
      {"escapes stay", "https://example.com/a%20b?q=%D0%BF", "https://example.com/a%20b?q=%D0%BF"},
      {"the query is encoded", "https://example.com/?q=привіт",
       "https://example.com/?q=%D0%BF%D1%80%D0%B8%D0%B2%D1%96%D1%82"},
      {"quotes and angle brackets are encoded", "http://example.com/a\"b<c>?d={e}|f",
       "http://example.com/a%22b%3Cc%3E?d=%7Be%7D%7Cf"},
      {"a stray percent sign", "https://example.com/100%zz", "https://example.com/100%25zz"},
      {"a second number sign", "https://example.com/a#frag#more", "https://example.com/a#frag%23more"},
      {"an international name in its ASCII form", "https://пример.укр/", "https://xn--e1afmkfd.xn--j1amh/"},
  };
  for (const auto& row : table) {
    // Bing is passed, yet no expected address mentions it: for a link the engine plays no part.
    EXPECT_EQ(WebSearch::url(row.text, SearchEngine::bing), row.address) << row.name;
  }
}

TEST(WebSearch, EnginesAndTheirNames) {
  EXPECT_EQ(WebSearch::url("a", SearchEngine::google), "https://www.google.com/search?q=a");
  EXPECT_EQ(WebSearch::url("a", SearchEngine::duckDuckGo), "https://duckduckgo.com/?q=a");
  EXPECT_EQ(WebSearch::url("a", SearchEngine::bing), "https://www.bing.com/search?q=a");
  for (const auto engine : allSearchEngines) {
    EXPECT_EQ(searchEngine(rawValue(engine)), engine);
    // The encoded query is appended directly, so each search page has to end with its open q=
    // parameter.
    EXPECT_TRUE(WebSearch::searchPage(engine).ends_with("q="));
  }
  EXPECT_EQ(rawValue(SearchEngine::duckDuckGo), "duckDuckGo");
  EXPECT_EQ(displayName(SearchEngine::duckDuckGo), "DuckDuckGo");
  // Raw names are matched exactly, so a different capital is as unknown as an engine that isn't
  // listed.
  EXPECT_EQ(searchEngine("Google"), std::nullopt);
  EXPECT_EQ(searchEngine("yahoo"), std::nullopt);
}

// The opener receives only http and https addresses in their checked form.
TEST(WebSearch, OpensOnlyCheckedWebAddresses) {
  std::vector<std::string> opened;
  const UrlOpener opener = [&](const std::string& address) { opened.push_back(address); };
  for (const char* text : {"a b c", "https://example.com/?q=привіт", "HTTP://example.com", "+"}) {
    // Covers both kinds of result, searches and links, since open has to accept whatever url
    // produces.
    const auto address = WebSearch::url(text, SearchEngine::duckDuckGo);
    ASSERT_TRUE(address) << text;
    EXPECT_TRUE(WebSearch::open(*address, opener)) << *address;
  }
  EXPECT_EQ(opened.size(), 4U);
  // The address with the Cyrillic query was fine as input to url above. Here it is refused because
  // it arrives unencoded, as is the one with a raw space.
  for (const char* address : {"file:///etc/passwd", "https://example.com/a b", "https://example.com/?q=привіт",
                              "javascript:alert(1)", "https://-x\\y/", ""}) {
    EXPECT_FALSE(WebSearch::open(address, opener)) << address;
  }
  // Still the four from before: a refused address never reaches the opener.
  EXPECT_EQ(opened.size(), 4U);
  // An opener that holds no function makes open return false, even for a good address.
  EXPECT_FALSE(WebSearch::open("https://example.com/", UrlOpener{}));
}
