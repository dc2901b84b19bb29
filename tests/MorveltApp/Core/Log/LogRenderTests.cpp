#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <variant>
#include <vector>

#include "MorveltApp/Core/History/SearchEngine.h"
#include "MorveltApp/Core/HotKeys/HotkeyBinding.h"
#include "MorveltApp/Core/HotKeys/HotkeyID.h"
#include "MorveltApp/Core/Log/LogField.h"
#include "MorveltApp/Core/Log/LogLine.h"
#include "MorveltApp/Core/Log/LogRender.h"
#include "MorveltApp/Core/Log/TextShape.h"
#include "MorveltApp/Core/Onboarding/Onboarding.h"
#include "Platform/Base/Uuid.h"

namespace morvelt::app {
namespace {

using namespace std::chrono_literals;

TEST(TextShape, CountsUtf16UnitsAndCharacters) {
  struct Row {
    std::string_view text;
    std::string_view shape;
  };
  const Row rows[] = {
      {"ghbdsn", "‹6u16 6g›"},
      {"", "‹0u16 0g›"},
      {"\u00E9", "‹1u16 1g›"},                // é precomposed
      {"e\u0301", "‹2u16 1g›"},               // e and a combining acute accent
      {"\U0001F600", "‹2u16 1g›"},            // one scalar outside the basic plane
      {"\U0001F1FA\U0001F1E6", "‹4u16 1g›"},  // a flag: two regional indicators
      {"привіт", "‹6u16 6g›"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(TextShape::of(row.text), row.shape) << row.text;
  }
  EXPECT_EQ(TextShape::of(std::u16string_view(u"e\u0301\U0001F600")), "‹4u16 2g›");
}

// A record named explicitly, to follow the depth limit through nesting.
template <class T>
struct Box {
  T inner;
  friend auto logMembers(const Box& b) { return std::tuple{LogMember{"inner", b.inner}}; }
  friend std::string_view logTypeName(const Box&) { return "Box"; }
};

struct Wide {
  int a = 1, b = 2, c = 3, d = 4, e = 5, f = 6, g = 7, h = 8, i = 9, j = 10;
  friend auto logMembers(const Wide& w) {
    return std::tuple{LogMember{"a", w.a}, LogMember{"b", w.b}, LogMember{"c", w.c}, LogMember{"d", w.d},
                      LogMember{"e", w.e}, LogMember{"f", w.f}, LogMember{"g", w.g}, LogMember{"h", w.h},
                      LogMember{"i", w.i}, LogMember{"j", w.j}};
  }
};

struct Applied {
  int count = 0;
  friend auto logMembers(const Applied& a) { return std::tuple{LogMember{"count", a.count}}; }
};
struct Refused {
  std::string word;
  friend auto logMembers(const Refused& r) { return std::tuple{LogMember{"", r.word}}; }
};

struct Opaque {};

TEST(LogRender, ScalarsAndPlaceholders) {
  EXPECT_EQ(LogRender::structure(std::string("ghbdsn")), "‹6u16 6g›");
  EXPECT_EQ(LogRender::structure(std::string_view("ab")), "‹2u16 2g›");
  const char* cText = "abc";
  EXPECT_EQ(LogRender::structure(cText), "‹3u16 3g›");
  EXPECT_EQ(LogRender::structure(U'й'), "‹1u16 1g›");
  EXPECT_EQ(LogRender::structure(true), "true");
  EXPECT_EQ(LogRender::structure(-42), "-42");
  EXPECT_EQ(LogRender::structure(std::uint8_t{200}), "200");
  EXPECT_EQ(LogRender::structure(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
  EXPECT_EQ(LogRender::structure(0.5), "0.50");
  EXPECT_EQ(LogRender::structure(-1.0f / 3.0f), "-0.33");
  EXPECT_EQ(LogRender::structure(1250ms), "1.250s");
  EXPECT_EQ(LogRender::structure(std::chrono::duration<double>(0.0004)), "0.000s");
  EXPECT_EQ(LogRender::structure(std::vector<std::uint8_t>(128)), "‹128B›");
  EXPECT_EQ(LogRender::structure(std::vector<std::byte>{}), "‹0B›");
  EXPECT_EQ(LogRender::structure(std::array<std::uint8_t, 32>{}), "‹32B›");
  EXPECT_EQ(LogRender::structure(Uuid::random()), "‹uuid›");
  EXPECT_EQ(LogRender::structure(std::chrono::system_clock::now()), "‹date›");
  EXPECT_EQ(LogRender::structure(std::filesystem::path("/home/user/secret.txt")), "‹path›");
  EXPECT_EQ(LogRender::structure(std::error_code(EACCES, std::generic_category())), "error(code: 13)");
  EXPECT_EQ(LogRender::structure(Opaque{}), "‹Opaque›");
}

TEST(LogRender, CollectionsAreCutAtEightItems) {
  EXPECT_EQ(LogRender::structure(std::vector<int>(12, 7)), "‹12 integers›");
  EXPECT_EQ(LogRender::structure(std::set<std::int64_t>{1, 2}), "‹2 integers›");
  EXPECT_EQ(LogRender::structure(std::vector<int>{}), "[]");
  EXPECT_EQ(LogRender::structure(std::vector<std::string>{}), "[]");

  std::vector<std::string> words(10, "ab");
  EXPECT_EQ(LogRender::structure(words),
            "[‹2u16 2g›, ‹2u16 2g›, ‹2u16 2g›, ‹2u16 2g›, ‹2u16 2g›, ‹2u16 2g›, ‹2u16 2g›, ‹2u16 2g›, …+2]");
  EXPECT_EQ(LogRender::structure(std::vector<bool>{true, false}), "[true, false]");
  EXPECT_EQ(LogRender::structure(std::map<std::string, int>{{"a", 1}, {"bc", 2}}),
            "[(key: ‹1u16 1g›, value: 1), (key: ‹2u16 2g›, value: 2)]");
  EXPECT_EQ(LogRender::structure(std::tuple<int, std::string>{1, "ab"}), "(.0: 1, .1: ‹2u16 2g›)");
  EXPECT_EQ(LogRender::structure(std::optional<int>{}), "nil");
  EXPECT_EQ(LogRender::structure(std::optional<std::string>("abc")), "‹3u16 3g›");
}

TEST(LogRender, RecordsEnumerationsAndDepth) {
  EXPECT_EQ(LogRender::structure(HotkeyBinding(40, 0x1800)), "HotkeyBinding(keyCode: 40, carbonModifiers: 6144)");
  EXPECT_EQ(LogRender::structure(Wide{}), "Wide(a: 1, b: 2, c: 3, d: 4, e: 5, f: 6, g: 7, h: 8, …+2)");
  EXPECT_EQ(LogRender::structure(SearchEngine::duckDuckGo), "duckDuckGo");
  EXPECT_EQ(LogRender::structure(Onboarding::Step::liveDemo), "liveDemo");
  EXPECT_EQ(LogRender::structure(HotkeyID(HotkeyID::correct)), "correct");

  // Composite values three levels down still show; the fourth level is cut, scalars never are.
  EXPECT_EQ(LogRender::structure(Box<Box<Box<Box<int>>>>{}), "Box(inner: Box(inner: Box(inner: Box(inner: 0))))");
  EXPECT_EQ(LogRender::structure(Box<Box<Box<Box<Box<int>>>>>{}), "Box(inner: Box(inner: Box(inner: Box(inner: …))))");
  using Lists = std::vector<std::vector<int>>;
  Box<Box<Box<Lists>>> lists;
  lists.inner.inner.inner = Lists{{1, 2}};
  EXPECT_EQ(LogRender::structure(lists), "Box(inner: Box(inner: Box(inner: […])))");

  using Outcome = std::variant<Refused, Applied>;
  EXPECT_EQ(LogRender::structure(Outcome(Applied{2})), "Applied(count: 2)");
  EXPECT_EQ(LogRender::structure(Outcome(Refused{"secret"})), "Refused(‹6u16 6g›)");
  EXPECT_EQ(LogRender::caseName(Outcome(Refused{"secret"})), "Refused");
  EXPECT_EQ(LogRender::caseName(std::optional<SearchEngine>()), "nil");
  EXPECT_EQ(LogRender::caseName(std::optional<SearchEngine>(SearchEngine::bing)), "bing");
  EXPECT_EQ(LogRender::caseName(Opaque{}), "‹Opaque›");
}

TEST(LogField, LiteralsStayAndEverythingElseIsRendered) {
  EXPECT_EQ(LogField("reason", "noEngine").value(), "noEngine");
  EXPECT_EQ(LogField::word("reason", "layoutModuleOff").value(), "layoutModuleOff");
  const std::string typed = "ghbdsn";
  EXPECT_EQ(LogField("word", typed).value(), "‹6u16 6g›");
  EXPECT_EQ(LogField::shape("word", typed).value(), "‹6u16 6g›");
  EXPECT_EQ(LogField("forced", false).value(), "false");
  EXPECT_EQ(LogField("margin", 0.125).value(), "0.12");
  EXPECT_EQ(LogField::caseName("engine", SearchEngine::google).value(), "google");
  EXPECT_EQ(LogField::failure("error", Onboarding::Step::done).value(), "done");
  EXPECT_EQ(LogField::errorCode("error", std::make_error_code(std::errc::permission_denied)).value(),
            "error(code: 13)");
  EXPECT_EQ(LogField::errnoName("errno", ENOENT).value(), "ENOENT");
  EXPECT_EQ(LogField::errnoName("errno", 99999).value(), "errno(code: 99999)");
}

TEST(LogField, AppsAreNamedByTheInstalledResolver) {
  EXPECT_EQ(LogField::app("app", 4242).value(), "pid:4242");
  LogField::setAppResolver([](std::int32_t pid) -> std::optional<std::string> {
    if (pid == 7) return "org.gnome.TextEditor";
    if (pid == 8) return "";
    return std::nullopt;
  });
  EXPECT_EQ(LogField::app("app", 7).value(), "org.gnome.TextEditor");
  EXPECT_EQ(LogField::app("app", 8).value(), "pid:8");
  EXPECT_EQ(LogField::app("app", -1).value(), "pid:-1");
  LogField::setAppResolver(nullptr);
  EXPECT_EQ(LogField::app("app", 7).value(), "pid:7");
}

TEST(LogLine, JoinsTheEventAndItsFields) {
  EXPECT_EQ(LogLine("tap.started").rendered(), "tap.started");
  EXPECT_EQ(LogLine("clipboard.swept", {{"tombstoned", 3}, {"blobsDeleted", 1}, {"bytesReclaimed", 2048}}).rendered(),
            "clipboard.swept tombstoned=3 blobsDeleted=1 bytesReclaimed=2048");
  EXPECT_EQ(LogLine("live.refused", {{"reason", "lexiconVeto"}, {"word", std::string("ghbdsn")}}).rendered(),
            "live.refused reason=lexiconVeto word=‹6u16 6g›");
}

}  // namespace
}  // namespace morvelt::app
